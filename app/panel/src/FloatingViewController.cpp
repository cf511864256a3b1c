#include "panel/FloatingViewController.h"

#include <chrono>

#include "foundation/DispatchQueue.h"
#include "panel/ConversationContent.h"
#include "panel/FillInForm.h"
#include "panel/InputLine.h"
#include "panel/ListRows.h"
#include "panel/MarkdownAnswer.h"

namespace panel {

namespace {
constexpr std::chrono::milliseconds kFocusRequestLifetime{50};
constexpr std::chrono::milliseconds kFormLeftFocusDelay{100};
}  // namespace

FloatingViewController::FloatingViewController(std::shared_ptr<core::DataModel> model,
                                               FloatingViewOptions options)
    : model_(std::move(model)), options_(std::move(options)) {
  foundation::UserDefaults& defaults =
      options_.defaults ? *options_.defaults : foundation::UserDefaults::standard();
  state_ = std::make_shared<FloatingViewState>(defaults);
  actions_ = std::make_unique<AnswerActions>(*model_, options_.answerServices);
  commands_ = std::make_unique<PanelCommands>(*model_, *state_, *actions_);

  FloatingViewContext context;
  context.model = model_;
  context.state = state_;
  context.markdown = options_.markdown ? options_.markdown : cachedMarkdownAnswers();
  context.conversationScroller = scroller_;
  std::weak_ptr<bool> alive = alive_;
  context.runCommand = [this, alive](PanelCommand command) {
    return !alive.expired() && commands_->run(command);
  };
  context.fillInSubmitted = [this, alive](std::int64_t field) {
    if (!alive.expired()) fillInSubmitted(field);
  };
  view_ = FloatingView(context);

  // The content comes on screen with the presets of the current kind.
  model_->refreshPromptList();
  watch();
  // A focus request standing at creation is served like a new one.
  if (model_->didFocus) focusRequested();
}

// Only the properties the reactions read: an answer that grows, or any other change of the
// model, costs the panel no reactions at all (the views follow the model on their own).
void FloatingViewController::watch() {
  auto& m = *model_;
  std::weak_ptr<bool> alive = alive_;
  reactions_ = std::make_unique<ModelReactions>([alive, this] {
    // Once whatever changed the model is done with it.
    foundation::DispatchQueue::main().async([alive, this] {
      if (!alive.expired() && reactions_->isDue()) reactions_->run();
    });
  });
  reactions_->on<bool>(m.isOnTopBinding, m.isOnTopBinding, [this](bool, bool now) {
    if (options_.isOnTopBindingChanged) options_.isOnTopBindingChanged(now);
  });
  reactions_->on<std::string>(
      m.command, m.command,
      [this](const std::string&, const std::string& now) { commandChanged(now); });
  reactions_->on<bool>(m.isLoading, m.isLoading, [this](bool, bool now) {
    if (now) {
      // A new answer (sent, regenerated, continued) comes at the top of the list: that is
      // where the user must look, however far down the last one was read.
      scrollTo(ui::Identity(std::string(kMessageListId)), ui::UnitPoint::top);
      return;
    }
    model_->didFocus = true;
    announceRequest(true);
    // A request that ends with an error says so where the user looks, not above the answer
    // the user was reading: the error line comes into view.
    if (!model_->error->empty()) scrollTo(std::string(kErrorLineId));
  });
  reactions_->on<bool>(m.nonContextPrompt, m.nonContextPrompt, [this, alive](bool, bool now) {
    if (now) {
      // The form takes the keyboard in its first field, once it is on screen.
      foundation::DispatchQueue::main().async([this, alive] {
        if (alive.expired()) return;
        if (auto first = firstFillInField(model_->extractedTexts.get())) requestFocus(*first);
      });
    } else {
      foundation::DispatchQueue::main().asyncAfter(kFormLeftFocusDelay, [this, alive] {
        if (!alive.expired() && !model_->nonContextPrompt) requestFocus(kInputLineFocus);
      });
    }
  });
  reactions_->on<int>(m.selectedIndex, m.selectedIndex,
                      [this](int, int now) { scrollTo(presetRowId(now)); });
  reactions_->on<int>(m.keyHistorySelected, m.keyHistorySelected,
                      [this](int, int now) { scrollTo(historyRowId(now)); });
  reactions_->on<bool>(m.didFocus, m.didFocus, [this](bool, bool now) {
    if (now) focusRequested();
  });
  reactions_->on<std::string>(m.error, m.error, [this](const std::string&, const std::string& now) {
    if (!model_->isLoading) announceRequest(false);
    if (!now.empty()) scrollTo(std::string(kErrorLineId));
  });
}

void FloatingViewController::announceRequest(bool requestEnded) {
  auto said = requestAnnouncement(*model_, requestEnded);
  // The end of a request and its error are stored by one operation: one announcement.
  if (!said || said == announcedThisTurn_) return;
  state_->announce(*said);
  if (!announcedThisTurn_) {
    std::weak_ptr<bool> alive = alive_;
    foundation::DispatchQueue::main().async([this, alive] {
      if (!alive.expired()) announcedThisTurn_.reset();
    });
  }
  announcedThisTurn_ = std::move(said);
}

FloatingViewController::~FloatingViewController() {
  reactions_.reset();
  alive_.reset();
  actions_->waitUntilIdle();
}

void FloatingViewController::commandChanged(const std::string& text) {
  model_->resetSelection();
  if (text.empty()) {
    model_->refreshPromptList();
  } else if (text.front() != ':') {
    model_->searchPrompts(text);
  }
}

void FloatingViewController::focusRequested() {
  std::weak_ptr<bool> alive = alive_;
  foundation::DispatchQueue::main().async([this, alive] {
    if (!alive.expired()) requestFocus(kInputLineFocus);
  });
  if (focusClearScheduled_) return;
  focusClearScheduled_ = true;
  foundation::DispatchQueue::main().asyncAfter(kFocusRequestLifetime, [this, alive] {
    if (alive.expired()) return;
    focusClearScheduled_ = false;
    model_->didFocus = false;
  });
}

void FloatingViewController::scrollTo(ui::Identity id, std::optional<ui::UnitPoint> anchor) {
  scrollTarget_ = id;
  if (*scroller_) (*scroller_)->scrollTo(std::move(id), anchor);
}

void FloatingViewController::requestFocus(std::int64_t field) {
  const ui::Identity id(field);
  if (!(state_->focusField.get() == std::optional<ui::Identity>(id))) {
    state_->focusField = id;
    return;
  }
  // Asked again (the panel reopened, an answer ended): the keyboard may have gone elsewhere
  // meanwhile. The field is let go for a frame, then asked for again.
  state_->focusField = std::nullopt;
  std::weak_ptr<bool> alive = alive_;
  foundation::DispatchQueue::main().async([this, alive, id] {
    if (!alive.expired()) state_->focusField = id;
  });
}

void FloatingViewController::runDueReactions() {
  if (reactions_->isDue()) reactions_->run();
}

double FloatingViewController::minimumHeight(double width) const {
  // Proposed almost no height, every region shrinks to its least; measure what they cover.
  ui::ViewHost measuring(view_, options_.measurer);
  measuring.setProposal({width, 1.0});
  measuring.update();
  const auto top = measuring.frameOf("panel.topArea");
  const auto toolbar = measuring.frameOf("panel.toolbar");
  if (!top || !toolbar) return 0;
  return toolbar->maxY() - top->minY() + 2 * kPanelPadding;
}

void FloatingViewController::fillInSubmitted(std::int64_t field) {
  if (auto next = fillInFieldAfter(model_->extractedTexts.get(), field)) {
    requestFocus(*next);
  } else {
    model_->sendPrompt();
  }
}

}  // namespace panel
