/*
 * Adapts the platform's floating panel to the PanelWindow interface. Each inline override passes
 * its call straight to the owned appkit::Panel, so window behaviour is the platform's own. panel()
 * exposes that panel for callers that need more than the interface offers.
 */
#pragma once

#include <memory>

#include "appkit/Panel.h"
#include "panel/PanelWindow.h"

namespace panel {

// The panel's window on the desktop: the platform's floating panel.
class AppKitPanelWindow final : public PanelWindow {
 public:
  explicit AppKitPanelWindow(ui::Rect contentRect);

  void setTitle(const std::string& title) override { panel_.setTitle(title); }
  void setAccessibleName(const std::string& name) override { panel_.setAccessibleName(name); }
  void setContent(ui::AnyView content) override { panel_.setContent(std::move(content)); }
  void setMinimumSize(ui::Size size) override { panel_.setMinimumSize(size); }
  ui::Rect frame() const override { return panel_.frame(); }
  void setFrame(const ui::Rect& frame) override { panel_.setFrame(frame); }
  void center() override { panel_.center(); }
  void saveFrame(const std::string& name) override { panel_.saveFrame(name); }
  bool setFrameUsingName(const std::string& name) override;
  void orderFront() override { panel_.orderFront(); }
  // The key press time goes to the platform unchanged; as elsewhere in the panel, 0 stands for an
  // unknown time.
  void makeKey(std::uint32_t userTime) override { panel_.makeKey(userTime); }
  void close() override { panel_.close(); }
  bool isVisible() const override { return panel_.isVisible(); }
  void setLostActivationHandler(std::function<void()> handler) override {
    panel_.setLostActivationHandler(std::move(handler));
  }

  // The reference is valid only while this window object lives.
  appkit::Panel& panel() { return panel_; }

 private:
  // Held by value, so the platform panel is created and destroyed together with this wrapper.
  appkit::Panel panel_;
};

}  // namespace panel
