#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/PanelWindow.h"
#include "ui/Geometry.h"
#include "ui/View.h"

namespace foundation {
class UserDefaults;
}

namespace appkit {

// The floating panel: a frameless utility window that stays above other applications' windows,
// stays off the taskbar and pager, and opens on the current desktop. Its background is the dark
// visual-effect material, clipped to rounded corners (radius 10): translucent where a compositor
// runs, opaque with a rounded window shape where none does. It is dragged by its background and
// resized by grips along its edges. Closing hides it; the object and its content live on.
// Needs an Application. Main thread only.
class Panel final : public PanelWindow {
 public:
  static constexpr double cornerRadius = 10;

  // The content rectangle's size is the panel's first size; its origin is where it first opens
  // unless center() or a saved frame moves it.
  explicit Panel(ui::Rect contentRect);
  ~Panel() override;
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  void setTitle(const std::string& title) override;  // not shown; the window's name
  std::string title() const;
  // What a screen reader calls it (the title when none is given).
  void setAccessibleName(const std::string& name) override;
  void setContent(ui::AnyView content) override;
  void setMinimumSize(ui::Size size) override;

  // Builds, while nothing waits for it, what the first show would otherwise build: the native
  // window, the content's layout and controls, the fonts and glyphs it draws (it is painted
  // once off screen) and the window's backing store. Nothing is shown. Does nothing while the
  // panel is shown.
  void prepare();
  // Shows the panel in front on the current desktop and gives it the keyboard: orderFront(),
  // then makeKey().
  void show(std::uint32_t userTime = 0);
  void prepareToShow() override;
  // Shows the panel in front on the current desktop.
  void orderFront() override;
  // Gives the shown panel the keyboard. `userTime` is the X server time of the input that asked
  // for it (the hot key's), so that the window manager's focus-stealing prevention lets it
  // through; 0 when unknown.
  void makeKey(std::uint32_t userTime = 0) override;
  // Hides it. Never reports a lost activation.
  void close() override;
  bool isVisible() const override;
  // Whether the panel has the keyboard.
  bool isKey() const;

  // Called (on a later turn of the event loop) when the panel was active and another window
  // became active: another application's, or another window of ours, but not one of the
  // panel's own popups. Not called for the panel's own close(). The handler may close the
  // panel; a loss reported while the handler runs is dropped.
  void setLostActivationHandler(std::function<void()> handler) override;

  // Screen pixels, outer frame.
  ui::Rect frame() const override;
  void setFrame(ui::Rect frame) override;
  // Centres the panel on the screen the pointer is on.
  void center() override;
  // The work areas of the screens, the one the pointer is on first.
  static std::vector<ui::Rect> screens();
  // Keeps the current frame in the defaults under `name`.
  void saveFrame(const std::string& name, foundation::UserDefaults& defaults);
  void saveFrame(const std::string& name) override;
  // Moves the panel to the frame saved under `name`, clamped to the visible screens; false (and
  // nothing moves) when there is none, or it lies off every screen (left on a monitor that is
  // gone: the panel opens where it was put instead).
  bool setFrameUsingName(const std::string& name, const foundation::UserDefaults& defaults);
  bool setFrameUsingName(const std::string& name) override;

  // The X11 window; 0 while it has none or without X11.
  std::uint32_t windowId() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace appkit
