#pragma once

#include <optional>
#include <string_view>

#include "markdown/CommonMark.h"

namespace markdown {

// The parse of a document with lines of at least this many bytes standing as paragraphs of their
// own (blank lines around them): each such line is parsed a piece at a time, so that a paragraph
// of megabytes never has its whole tree of inline nodes, which takes some twenty times its text,
// in memory at once. The pieces are cut at spaces where nothing the piece opened (emphasis, a
// link, code, a tag) may close later on, so that the paragraph is the one a whole parse gives.
inline constexpr std::size_t kLongParagraphLine = 64 * 1024;

// None when `markdown` has no such line or one of them is no paragraph after all (a line of a
// code block, say): it is then parsed whole. `parseWhole` parses the text with those lines
// made short.
std::optional<ParsedTopLevel> parseWithLongParagraphs(
    std::string_view markdown, ParsedTopLevel (*parseWhole)(std::string_view));

}  // namespace markdown
