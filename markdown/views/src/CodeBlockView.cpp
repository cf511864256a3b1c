/*
 * Draws code blocks and HTML blocks in the style font, and lays a copy button over the top
 * trailing corner of each code block. Short text becomes a single highlighted or verbatim text.
 * Text that CodeRows::isLong accepts is cut into rows shown by a lazy stack. The view keeps a
 * CodeRows and a TextSelectionGroup in its state, so the rows, the highlighter states and the
 * selection survive rebuilds. The copy button copies the first `length` bytes to the pasteboard
 * from the environment, then shows a confirmation that a delayed task on the main queue clears.
 */
#include "markdown/CodeBlockView.h"

#include "CodeRows.h"

#include <foundation/DispatchQueue.h>
#include <foundation/ObservableObject.h>

#include "StyleFont.h"
#include "appkit/Pasteboard.h"
#include "markdown/FontProperties.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/TextStyle.h"
#include "markdown/TextStyleAttributesReader.h"
#include "ui/Controls.h"
#include "ui/ImageView.h"
#include "ui/LazyVStack.h"
#include "ui/Shapes.h"
#include "ui/Stacks.h"
#include "ui/State.h"
#include "ui/SystemEnvironment.h"
#include "ui/TextSelectionGroup.h"
#include "ui/TextValue.h"

namespace markdown {
namespace {

// Whether the copy button confirms a copy. Owned by the view's identity; the delayed reset
// holds it weakly, so a block gone within the two seconds is left alone.
class CopyButtonState final : public foundation::ObservableObject {
 public:
  // Published, so flipping it rebuilds the button and swaps its icon and label; it starts false.
  foundation::Published<bool> justCopied{this, false};
};

}  // namespace

// The pasteboard used when no view above sets PasteboardKey.
PasteboardKey::Value PasteboardKey::defaultValue() {
  return appkit::Pasteboard::general();
}

namespace {

// Long code as a lazy stack of its rows, one text to select.
ui::AnyView CodeInRows(ui::BuildContext& context, const std::shared_ptr<CodeRows>& rows,
                       const std::shared_ptr<ui::TextSelectionGroup>& group) {
  // Each row carries its own offset into the whole text, so the rows together act as one
  // selectable text backed by `group`.
  const ui::Environment& env = context.environment();
  const double spacing = env.get<ui::LineSpacingKey>();
  const double fontSize = styleFontSize(env);
  ui::LazyRowHints hints;
  // The key lets the stack tell one row's code from another across rebuilds.
  hints.key = [rows](std::size_t i) { return rows->key(i); };
  // Code does not wrap: a row is as tall as its lines.
  hints.estimate = [rows, fontSize, spacing](std::size_t i, double) {
    // The width argument is ignored. For 3 lines at font size 13 with spacing 2: 3 × 1.2 × 13 + 2
    // × 2 = 50.8.
    const double lines = double(rows->row(i).lines);
    return lines * 1.2 * fontSize + (lines - 1) * spacing;
  };
  hints.firstRowsByEstimate = true;
  hints.unchangedRows = rows->unchangedRows();
  return ui::LazyVStack(
             ui::HAlign::leading, spacing, rows->count(), {},
             [rows](std::size_t i) {
               // The row's byte offset in the whole code maps a selection inside the row onto the
               // group's text.
               return ui::AnyView(rows->coloured(i))
                   .environment<ui::TextSelectionOffsetKey>(rows->row(i).begin);
             },
             std::move(hints))
      .environment<ui::TextSelectionGroupKey>(group);
}

}  // namespace

ui::AnyView CodeBlockView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  const auto& highlighter = env.get<CodeSyntaxHighlighterKey>();
  // The CodeRows is created on the first build only; each later build gets the same object back
  // from state.
  const auto rows = *context.state<std::shared_ptr<CodeRows>>(std::make_shared<CodeRows>());
  const auto group = *context.state<std::shared_ptr<ui::TextSelectionGroup>>(
      std::make_shared<ui::TextSelectionGroup>(0, nullptr));
  ui::AnyView code;
  if (CodeRows::isLong(content())) {
    // `use` compares its inputs with the previous call, so an unchanged block keeps its rows and
    // colouring states.
    rows->use(code_, length_, highlighter, info_);
    // The getter captures the shared code, so it can read bytes [b, e) of the first `length` bytes
    // after this view is gone.
    group->setText(length_, [code = code_, length = length_](std::size_t b, std::size_t e) {
      return std::string(std::string_view(*code).substr(0, length).substr(b, e - b));
    });
    code = CodeInRows(context, rows, group);
  } else {
    const std::string content(this->content());
    // Verbatim when no highlighter is set, so the code shows exactly as written.
    code = highlighter ? highlighter->highlightCode(content, info_) : ui::Text::verbatim(content);
  }
  // Adds 20 points at the top above the padding, and a 4-point gray bar along the leading edge.
  return inStyleFont(code, env)
      .padding()
      .padding(ui::EdgeSet(ui::Edge::top), 20.0)
      .overlay(ui::Rectangle().fill(ui::Color::gray()).frame(4.0, std::nullopt),
               ui::Alignment::leading);
}

ui::AnyView CodeBlockCopyButton::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // Created once per view identity and kept across rebuilds.
  auto state =
      context.stateObject<CopyButtonState>([] { return std::make_shared<CopyButtonState>(); });
  // Captures the state weakly, so a click arriving after the block is gone does nothing.
  auto copy = [weak = std::weak_ptr<CopyButtonState>(state), pasteboard = env.get<PasteboardKey>(),
               code = code_, length = length_] {
    auto strong = weak.lock();
    if (!strong || !pasteboard) return;
    pasteboard->clearContents();
    // "Copied" only when the text is really on the pasteboard.
    if (!pasteboard->setString(code->substr(0, length))) return;
    strong->justCopied = true;
    // After kCopiedDuration the label goes back, but only if the state still exists.
    foundation::DispatchQueue::main().asyncAfter(kCopiedDuration, [weak] {
      if (auto s = weak.lock()) s->justCopied = false;
    });
  };
  // Read at build time; the published change is what triggers the rebuild that shows "Copied".
  const bool copied = state->justCopied;
  ui::AnyView label =
      ui::HStack(ui::VAlign::center, std::nullopt,
                 {ui::SystemImage(copied ? "checkmark" : "doc.on.doc"),
                  ui::AnyView(ui::Text::localized(copied ? "Copied" : "Copy code"))});
  // Reached by Tab like a link of the answer; a click leaves the keyboard where it is.
  return ui::Button(std::move(copy), std::move(label))
      .focusable()
      .fixedSize()
      .accessibilityIdentifier("copy-code");
}

// The button and the view share the same code pointer and length, so the copy holds exactly what
// is shown. `style` wraps only the code view, and the button overlays the styled block.
ui::AnyView CodeBlock(std::optional<std::string> info, std::shared_ptr<const std::string> code,
                      std::size_t length, const std::function<ui::AnyView(ui::AnyView)>& style) {
  CodeBlockCopyButton button(code, length);
  return style(CodeBlockView(std::move(info), std::move(code), length))
      .overlay(button, ui::Alignment::topTrailing);
}

// Uses the same row path as code blocks, but with no highlighter, so the rows are plain verbatim
// text.
ui::AnyView HTMLBlockView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  const auto rows = *context.state<std::shared_ptr<CodeRows>>(std::make_shared<CodeRows>());
  const auto group = *context.state<std::shared_ptr<ui::TextSelectionGroup>>(
      std::make_shared<ui::TextSelectionGroup>(0, nullptr));
  // The state is still created for short HTML, so it already exists if the text later grows past
  // the threshold.
  if (!CodeRows::isLong(content()))
    return inStyleFont(ui::AnyView(ui::Text::verbatim(std::string(content()))), env);
  // A null highlighter and no language make `coloured` return each row verbatim.
  rows->use(html_, length_, nullptr, std::nullopt);
  group->setText(length_, [html = html_, length = length_](std::size_t b, std::size_t e) {
    return std::string(std::string_view(*html).substr(0, length).substr(b, e - b));
  });
  return inStyleFont(CodeInRows(context, rows, group), env);
}

}  // namespace markdown
