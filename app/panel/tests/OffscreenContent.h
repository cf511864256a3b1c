#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "panel/FloatingViewController.h"
#include "ui/TextMeasurer.h"
#include "ui/ViewHost.h"

namespace panel::testing {

// The panel content in a view host of its own, where no window hosts it: tests, screenshots and
// benchmarks. Input goes to the host; after each input, and on update(), the model's reactions
// that are due run, then a frame when one is needed, as a window's would. Frames the host asks
// for run on the main queue. Goes before the content it does not hold. Main thread only.
class OffscreenContent {
 public:
  OffscreenContent(FloatingViewController& content,
                   std::shared_ptr<const ui::TextMeasurer> measurer,
                   std::shared_ptr<ui::WidgetFactory> widgets = nullptr)
      : content_(content), host_(std::make_unique<ui::ViewHost>(content.view(), measurer)) {
    follow(std::move(widgets));
  }
  // The same, holding the content.
  OffscreenContent(std::unique_ptr<FloatingViewController> content,
                   std::shared_ptr<const ui::TextMeasurer> measurer)
      : owned_(std::move(content)),
        content_(*owned_),
        host_(std::make_unique<ui::ViewHost>(content_.view(), measurer)) {
    follow(nullptr);
  }
  OffscreenContent(const OffscreenContent&) = delete;
  OffscreenContent& operator=(const OffscreenContent&) = delete;

  FloatingViewController& controller() { return content_; }
  ui::ViewHost& host() { return *host_; }

  void update() {
    content_.runDueReactions();
    host_->update();
  }
  void setSize(ui::Size size) {
    host_->setProposal(ui::ProposedSize::of(size));
    update();
  }
  // A key goes to the focused view (the input line routes its own), then to the panel's key
  // commands, then to a hosted widget. The reactions to what came before run first (Escape
  // reads the pin).
  bool keyPressed(const ui::KeyEvent& event) {
    content_.runDueReactions();
    const bool handled = host_->keyPressed(event);
    update();
    return handled;
  }
  void pointerMoved(const ui::PointerEvent& event) {
    host_->pointerMoved(event);
    update();
  }
  void pointerPressed(const ui::PointerEvent& event) {
    host_->pointerPressed(event);
    update();
  }
  void pointerReleased(const ui::PointerEvent& event) {
    host_->pointerReleased(event);
    update();
  }
  bool scrolled(ui::Point p, double dx, double dy) {
    const bool moved = host_->scrolled(p, dx, dy);
    update();
    return moved;
  }
  std::optional<ui::Identity> focusedId() const { return host_->focusedId(); }

  // The content's own, for the callers' brevity.
  FloatingViewState& state() { return content_.state(); }
  AnswerActions& answerActions() { return content_.answerActions(); }
  PanelCommands& commands() { return content_.commands(); }
  ui::AnyView view() const { return content_.view(); }
  std::optional<ui::Identity> scrollTarget() const { return content_.scrollTarget(); }
  void requestFocus(std::int64_t field) { content_.requestFocus(field); }

 private:
  void follow(std::shared_ptr<ui::WidgetFactory> widgets) {
    if (widgets) host_->setWidgetFactory(std::move(widgets));
    std::weak_ptr<bool> alive = alive_;
    host_->setNeedsUpdateHandler([this, alive] {
      foundation::DispatchQueue::main().async([this, alive] {
        if (!alive.expired()) update();
      });
    });
    // Ctrl+C on selected text of the conversation.
    host_->setCopyHandler([this, alive](const std::string& text) {
      if (!alive.expired()) content_.answerActions().copyText(text);
    });
  }

  std::unique_ptr<FloatingViewController> owned_;
  FloatingViewController& content_;
  std::unique_ptr<ui::ViewHost> host_;
  // Cleared first when this goes, so that queued frames find it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace panel::testing
