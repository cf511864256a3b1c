/*
 * Builds the floating panel from two parts: a FloatingViewPanel that shows and hides the window,
 * and a FloatingViewController that supplies its content. The window is then sized to that content
 * and the panel is registered on the shared model. The on-top callback in the options is wrapped
 * so the panel learns the new state first and the caller's own callback runs after it.
 */
#include "panel/FloatingPanel.h"

#include <algorithm>

#include "appkit/Panel.h"

namespace panel {

FloatingPanel::FloatingPanel(std::shared_ptr<core::DataModel> model,
                             std::shared_ptr<appkit::PanelWindow> window,
                             FloatingViewOptions options)
    : model_(std::move(model)) {
  panel_ = std::make_shared<FloatingViewPanel>(window);
  // A weak pointer, so the callback kept in the options never keeps the panel alive.
  options.isOnTopBindingChanged = [panel = std::weak_ptr<FloatingViewPanel>(panel_),
                                   next = std::move(options.isOnTopBindingChanged)](bool isOntop) {
    if (auto p = panel.lock()) p->setIsOntop(isOntop);
    if (next) next(isOntop);
  };
  content_ = std::make_unique<FloatingViewController>(model_, std::move(options));
  // Asked for 612 × 90; the content's least height wins.
  const double minimum = content_->minimumHeight(kPanelWidth);
  // If the content needs 120 but less was requested, the frame is 120 tall; otherwise the
  // requested height is used.
  const double height = std::max(kPanelRequestedHeight, minimum);
  window->setMinimumSize({kConversationMinimumSide + 2 * kPanelPadding, minimum});
  window->setFrame({0, 0, kPanelWidth, height});
  window->setContent(content_->view());
  model_->FloatingViewPanel = panel_;
}

FloatingPanel::~FloatingPanel() {
  // Another panel may have replaced this one on the model meanwhile; only this panel's own
  // registration is cleared.
  if (model_->FloatingViewPanel.get() == panel_) model_->FloatingViewPanel = nullptr;
}

void FloatingPanel::toggle(std::uint32_t userTime) {
  panel_->toggle(*model_, userTime);
  // Toggling sets didFocus, so the due reactions run now instead of waiting for the main queue.
  content_->runDueReactions();
}

void FloatingPanel::prepareToOpen() {
  if (!panel_->isOpen()) panel_->window().prepareToShow();
}

std::unique_ptr<FloatingPanel> createFloatingPanel(std::shared_ptr<core::DataModel> model,
                                                   std::shared_ptr<appkit::PanelWindow> window,
                                                   FloatingViewOptions options) {
  return std::make_unique<FloatingPanel>(std::move(model), std::move(window), std::move(options));
}

std::unique_ptr<FloatingPanel> createFloatingPanel(std::shared_ptr<core::DataModel> model,
                                                   FloatingViewOptions options) {
  // This size is only a start; the constructor sets the frame again from the content.
  auto window = std::make_shared<appkit::Panel>(ui::Rect{0, 0, kPanelWidth, kPanelRequestedHeight});
  return createFloatingPanel(std::move(model), std::move(window), std::move(options));
}

}  // namespace panel
