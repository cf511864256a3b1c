/*
 * Adapts a glow highlighter, built with the given theme and a Swift grammar, to markdown's code
 * highlighter interface. Whole blocks are highlighted at once. Row by row, the grammar state is
 * carried between rows in an opaque shared pointer, so a row that starts inside a multi-line
 * construct goes on with it.
 */
#include "panel/GlowCodeSyntaxHighlighter.h"

#include <utility>

namespace panel {

GlowCodeSyntaxHighlighter::GlowCodeSyntaxHighlighter(glow::Theme theme)
    : syntaxHighlighter(TextOutputFormat{std::move(theme)}, glow::SwiftGrammar()) {}

ui::Text GlowCodeSyntaxHighlighter::highlightCode(const std::string& code,
                                                  const std::optional<std::string>&) const {
  return syntaxHighlighter.highlight(code);
}

namespace {

using GrammarState = glow::SwiftGrammar::State;

GrammarState stateOf(const markdown::CodeSyntaxHighlighter::RowState& state) {
  // An empty state means the first row, so it starts from the grammar's default state; a set one
  // must have come from this class.
  return state ? *static_cast<const GrammarState*>(state.get()) : GrammarState{};
}

}  // namespace

ui::Text GlowCodeSyntaxHighlighter::highlightCodeRow(std::string_view row, bool lineBreakFollows,
                                                     const std::optional<std::string>&,
                                                     RowState& state) const {
  GrammarState grammar = stateOf(state);
  ui::Text text = syntaxHighlighter.highlight(row, grammar, lineBreakFollows);
  // A new pointer for each row leaves the earlier row's state untouched for a caller that kept it.
  state = std::make_shared<const GrammarState>(std::move(grammar));
  return text;
}

void GlowCodeSyntaxHighlighter::skipCodeRow(std::string_view row, bool lineBreakFollows,
                                            const std::optional<std::string>&,
                                            RowState& state) const {
  GrammarState grammar = stateOf(state);
  // Advances the grammar state over a row without producing text.
  syntaxHighlighter.skip(row, grammar, lineBreakFollows);
  state = std::make_shared<const GrammarState>(std::move(grammar));
}

}  // namespace panel
