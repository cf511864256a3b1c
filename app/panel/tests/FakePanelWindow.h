/*
 * Test double for appkit::PanelWindow that keeps each call's effect in public fields, and appends
 * frame, show, key and close calls to `calls`, so tests can check both state and order. Frames are
 * saved by name in `saved`, and setFrameUsingName restores one only when it overlaps `screens`.
 * close and activateOther call the lost-activation handler only while the window is visible.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "appkit/PanelWindow.h"
#include "appkit/WindowFrame.h"

namespace panel::testing {

// A window that records what it is asked, in order. Closing it while it is shown reports a
// lost activation, as a window manager would hand the focus on.
class FakePanelWindow : public appkit::PanelWindow {
 public:
  void setTitle(const std::string& t) override { title = t; }
  void setAccessibleName(const std::string& name) override { accessibleName = name; }
  void setContent(ui::AnyView c) override { content = std::move(c); }
  void setMinimumSize(ui::Size s) override { minimumSize = s; }
  ui::Rect frame() const override { return currentFrame; }
  void setFrame(ui::Rect f) override {
    calls.push_back("setFrame");
    currentFrame = f;
  }
  void center() override {
    calls.push_back("center");
    // Centres on a fixed 1920x1080 screen: the default 612x90 frame goes to x 654, y 495.
    currentFrame.x = (1920 - currentFrame.width) / 2;
    currentFrame.y = (1080 - currentFrame.height) / 2;
  }
  void saveFrame(const std::string& name) override {
    calls.push_back("saveFrame");
    saved[name] = currentFrame;
  }
  bool setFrameUsingName(const std::string& name) override {
    calls.push_back("setFrameUsingName");
    auto it = saved.find(name);
    // An unknown name, or a saved frame off every screen, leaves the frame as it was and returns
    // false.
    if (it == saved.end() || !appkit::framesOverlap(it->second, screens)) return false;
    currentFrame = it->second;
    return true;
  }
  void orderFront() override {
    calls.push_back("orderFront");
    visible = true;
  }
  void makeKey(std::uint32_t time) override {
    calls.push_back("makeKey");
    userTime = time;
  }
  void close() override {
    calls.push_back("close");
    // visible is read before it is cleared, so a second close reports no lost activation.
    const bool wasVisible = visible;
    visible = false;
    if (wasVisible && lostActivation) lostActivation();
  }
  bool isVisible() const override { return visible; }
  void setLostActivationHandler(std::function<void()> handler) override {
    lostActivation = std::move(handler);
  }

  // Another window became active.
  void activateOther() {
    if (visible && lostActivation) lostActivation();
  }
  std::optional<ui::Rect> savedFrame(const std::string& name) const {
    auto it = saved.find(name);
    return it == saved.end() ? std::nullopt : std::optional<ui::Rect>(it->second);
  }

  std::string title;
  std::string accessibleName;
  ui::AnyView content;
  ui::Size minimumSize;
  ui::Rect currentFrame{0, 0, 612, 90};
  std::map<std::string, ui::Rect> saved;
  // One 1920x1080 screen by default; tests can replace it so that a saved frame falls off every
  // screen.
  std::vector<ui::Rect> screens{{0, 0, 1920, 1080}};
  std::vector<std::string> calls;
  std::uint32_t userTime = 0;
  bool visible = false;
  std::function<void()> lostActivation;
};

}  // namespace panel::testing
