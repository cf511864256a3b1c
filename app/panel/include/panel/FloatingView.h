#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/DataModel.h"
#include "core/GrowingText.h"
#include "panel/FloatingViewState.h"
#include "panel/KeyCommands.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace panel {

// Draws an answer as Markdown at the given body size. A text that grew from one drawn before
// may be drawn from what that one left.
using MarkdownRenderer =
    std::function<ui::AnyView(const core::GrowingText& markdown, double fontSize)>;

// What the panel's views read and call.
struct FloatingViewContext {
  std::shared_ptr<core::DataModel> model;
  std::shared_ptr<FloatingViewState> state;
  std::function<bool(PanelCommand)> runCommand;
  MarkdownRenderer markdown;
  // Return in the fill-in field with this id.
  std::function<void(std::int64_t)> fillInSubmitted;
  // Where the conversation scroller hands its proxy, for scrolling rows into view.
  std::shared_ptr<std::optional<ui::ScrollViewProxy>> conversationScroller;
};

inline constexpr double kTopAreaMaximumHeight = 300;
inline constexpr double kConversationMinimumSide = 200;
inline constexpr double kToolbarHeight = 20;
inline constexpr double kPanelCornerRadius = 10;
inline constexpr double kPanelPadding = 10;

// The panel content: input line, conversation and toolbar over the panel's background. The
// key commands are offered every key the focused view leaves.
ui::AnyView FloatingView(const FloatingViewContext& context);

}  // namespace panel
