#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DataModel.h"
#include "foundation/ObservableObject.h"
#include "panel/AnswerActions.h"
#include "panel/FloatingView.h"
#include "panel/FloatingViewState.h"
#include "panel/KeyCommands.h"
#include "panel/ModelReactions.h"
#include "ui/TextMeasurer.h"
#include "ui/ViewHost.h"

namespace panel {

struct FloatingViewOptions {
  // The standard user defaults when null.
  foundation::UserDefaults* defaults = nullptr;
  std::shared_ptr<const ui::TextMeasurer> measurer;
  AnswerServices answerServices;
  // Finished answers as Markdown; MarkdownAnswer when empty.
  MarkdownRenderer markdown;
  // Told of every change of the model's isOnTopBinding (the pin), to pass on to the window.
  std::function<void(bool)> isOnTopBindingChanged;
};

// The panel content: makes FloatingView for the window to host, keeps its state and its key
// commands, and reacts to the model's changes (preset search, focus requests, scrolling to what
// changed, the pin, what a screen reader is told). Lives as long as the panel. Main thread only.
class FloatingViewController {
 public:
  FloatingViewController(std::shared_ptr<core::DataModel> model, FloatingViewOptions options);
  ~FloatingViewController();
  FloatingViewController(const FloatingViewController&) = delete;
  FloatingViewController& operator=(const FloatingViewController&) = delete;

  // The panel content, for the window to host.
  ui::AnyView view() const { return view_; }
  FloatingViewState& state() { return *state_; }
  PanelCommands& commands() { return *commands_; }
  AnswerActions& answerActions() { return *actions_; }

  // Runs the reactions to the model's changes that are due now rather than on the main
  // queue's next turn (the panel was just shown).
  void runDueReactions();
  // The least height the content needs at `width`.
  double minimumHeight(double width) const;

  // Return in a fill-in field: on to the next field, or send from the last one.
  void fillInSubmitted(std::int64_t field);

  // The control that gets the keyboard as soon as it is on screen.
  void requestFocus(std::int64_t field);
  // The row last asked to be scrolled into view.
  std::optional<ui::Identity> scrollTarget() const { return scrollTarget_; }

 private:
  void watch();
  void commandChanged(const std::string& text);
  void focusRequested();
  // Tells a screen reader that the answer is complete, or the error, once per change.
  void announceRequest(bool requestEnded);
  void scrollTo(ui::Identity id, std::optional<ui::UnitPoint> anchor = std::nullopt);

  std::shared_ptr<core::DataModel> model_;
  FloatingViewOptions options_;
  std::shared_ptr<FloatingViewState> state_;
  std::unique_ptr<AnswerActions> actions_;
  std::unique_ptr<PanelCommands> commands_;
  ui::AnyView view_;
  std::unique_ptr<ModelReactions> reactions_;
  bool focusClearScheduled_ = false;
  std::optional<ui::Identity> scrollTarget_;
  std::optional<std::string> announcedThisTurn_;
  std::shared_ptr<std::optional<ui::ScrollViewProxy>> scroller_ =
      std::make_shared<std::optional<ui::ScrollViewProxy>>();
  // Cleared when the controller goes, so queued work finds it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace panel
