#pragma once

#include <optional>
#include <string_view>

#include "markdown/CommonMark.h"

namespace markdown {

// The parser's tree of a block's nodes takes some twenty times the block's text: a block of
// megabytes would have it all in memory at once. Such a block, standing on its own between blank
// lines, is parsed a piece at a time instead, and the pieces joined into the block a whole parse
// gives:
// - a line of kLongBlock bytes or more that begins with a letter, a paragraph: cut at spaces
//   where nothing a piece opened (emphasis, a link, code, a tag) may close later on;
// - kLongBlock bytes or more of lines that each are an item of one list (the same bullet, or
//   numbers with the same delimiter, at the left edge, nothing between them): cut between items;
// - kLongBlock bytes or more of a table whose lines all begin with a pipe: cut between rows, each
//   piece parsed under the table's header and delimiter row.
inline constexpr std::size_t kLongBlock = 64 * 1024;

// None when `markdown` has no such block, or one of them is another block after all (lines of a
// code block, say): it is then parsed whole. `parseWhole` parses the text with those blocks
// made short.
std::optional<ParsedTopLevel> parseWithLongBlocks(std::string_view markdown,
                                                  ParsedTopLevel (*parseWhole)(std::string_view));

}  // namespace markdown
