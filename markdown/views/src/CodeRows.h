#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/CodeSyntaxHighlighter.h"
#include "ui/TextRowCuts.h"
#include "ui/TextValue.h"

namespace markdown {

// A long code block's text in rows of lines (ui::TextRowCuts), each coloured from where the
// highlighter stood at the end of the row above: the states between rows are worked out as far
// as the rows asked for, and kept.
class CodeRows {
 public:
  // Whether code is long enough to be shown in rows.
  static bool isLong(std::string_view code);

  // Takes `code` (its first `length` bytes), coloured by `highlighter` as `language`. A code that
  // begins with the last one up to its last row keeps the rows and states up to there.
  void use(std::shared_ptr<const std::string> code, std::size_t length,
           std::shared_ptr<const CodeSyntaxHighlighter> highlighter,
           std::optional<std::string> language);

  std::size_t count() const { return rows_.count(); }
  const ui::TextRow& row(std::size_t i) const { return rows_.row(i); }
  std::string_view text() const { return std::string_view(*code_).substr(0, length_); }
  // Tells row i's code from any other these rows held.
  std::size_t key(std::size_t i) const { return rows_.key(i); }
  // How many leading rows the last `use` kept as they were.
  std::size_t unchangedRows() const { return unchanged_; }

  // Row i, coloured.
  ui::Text coloured(std::size_t i);

 private:
  std::string_view rowText(std::size_t i) const { return rows_.text(text(), i); }

  std::shared_ptr<const std::string> code_ = std::make_shared<const std::string>();
  std::size_t length_ = 0;
  std::shared_ptr<const CodeSyntaxHighlighter> highlighter_;
  std::optional<std::string> language_;
  ui::TextRowCuts rows_;
  // The highlighter's state at the start of each row, for the first rows.
  std::vector<CodeSyntaxHighlighter::RowState> states_;
  std::size_t unchanged_ = 0;
};

}  // namespace markdown
