/*
 * Shows and hides the panel window, and closes it when it loses activation unless it is pinned on
 * top. While a show or close is under way, a busy flag set through BusyScope makes the window's
 * lost-activation callback ignore what the panel's own calls cause.
 */
#include "panel/FloatingViewPanel.h"

#include <utility>

namespace panel {

namespace {
// Marks a section during which the window's own callbacks are ignored.
class BusyScope {
 public:
  // The earlier value is kept, so a nested scope restores the flag instead of clearing it.
  explicit BusyScope(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~BusyScope() { flag_ = before_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};
}  // namespace

FloatingViewPanel::FloatingViewPanel(std::shared_ptr<appkit::PanelWindow> window)
    : window_(std::move(window)) {
  window_->setTitle(kPanelTitle);
  window_->setAccessibleName(kPanelAccessibleName);
  window_->setLostActivationHandler([this] { lostActivation(); });
}

FloatingViewPanel::~FloatingViewPanel() {
  window_->setLostActivationHandler({});
}

void FloatingViewPanel::hide() {
  BusyScope scope(busy_);
  window_->close();
}

void FloatingViewPanel::resignMainWindow() {
  // A pinned panel stays open when activation goes elsewhere; otherwise its frame is saved for the
  // next opening.
  if (isOntop_ || busy_) return;
  BusyScope scope(busy_);
  window_->saveFrame(kSavedFrameName);
  isOpen_ = false;
  window_->close();
}

void FloatingViewPanel::lostActivation() {
  if (busy_ || !window_->isVisible()) return;
  resignMainWindow();
}

void FloatingViewPanel::toggle(core::DataModel& model, std::uint32_t userTime) {
  if (isOpen_) {
    isOpen_ = false;
    hide();
    return;
  }
  BusyScope scope(busy_);
  isOpen_ = true;
  window_->center();
  // It is centered first, so without a saved frame the window opens centered.
  window_->setFrameUsingName(kSavedFrameName);
  // This is what makes the controller put the keyboard in the input line.
  model.didFocus = true;
  window_->orderFront();
  window_->makeKey(userTime);
}

}  // namespace panel
