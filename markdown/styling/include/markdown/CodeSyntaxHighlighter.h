#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/TextValue.h"

namespace markdown {

// Colours the text of code blocks.
class CodeSyntaxHighlighter {
 public:
  virtual ~CodeSyntaxHighlighter() = default;
  virtual ui::Text highlightCode(const std::string& code,
                                 const std::optional<std::string>& language) const = 0;

  // Where colouring stands between two rows of a long code block; only the highlighter that made
  // it reads it. None at the code's start.
  using RowState = std::shared_ptr<const void>;
  // A long code block is coloured a row at a time, each row from where the row above left the
  // colouring: `row` is a stretch of the code, and a line break that no row holds follows it when
  // `lineBreakFollows`. Moves `state` past the row (and that break). By default each row is
  // coloured as code of its own.
  virtual ui::Text highlightCodeRow(std::string_view row, bool lineBreakFollows,
                                    const std::optional<std::string>& language,
                                    RowState& state) const;
  // Moves `state` past a row without colouring it (for the rows above those shown).
  virtual void skipCodeRow(std::string_view row, bool lineBreakFollows,
                           const std::optional<std::string>& language, RowState& state) const;
};

// The code verbatim, whatever the language.
class PlainTextCodeSyntaxHighlighter final : public CodeSyntaxHighlighter {
 public:
  ui::Text highlightCode(const std::string& code,
                         const std::optional<std::string>& language) const override;
  static std::shared_ptr<const CodeSyntaxHighlighter> plainText();
};

}  // namespace markdown
