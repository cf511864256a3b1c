#include "LongParagraphs.h"

#include <cctype>
#include <string>
#include <vector>

#include "markdown/GrowingMarkdown.h"

namespace markdown {
namespace {

// A piece is parsed from about this many bytes on.
constexpr std::size_t kPiece = 16 * 1024;
// A piece that leaves something open is grown this many times before the rest of the line is
// parsed whole.
constexpr int kGrowths = 4;

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

struct Line {
  std::size_t begin = 0, end = 0;  // without its line break
  int number = 0;                  // from 1
};

// The lines that may stand as long paragraphs: long, at the left edge, beginning with a letter
// (no block begins so), one line alone between blank lines or the text's edges.
std::vector<Line> candidates(std::string_view text) {
  std::vector<Line> lines;
  std::vector<Line> found;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({at, end, int(lines.size()) + 1});
    at = end + 1;
  }
  auto blank = [&](std::size_t i) {
    return isBlankLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.end - l.begin < kLongParagraphLine || !isLetter(text[l.begin])) continue;
    if ((i == 0 || blank(i - 1)) && (i + 1 == lines.size() || blank(i + 1))) found.push_back(l);
  }
  return found;
}

// Whether a piece's paragraph leaves open what a later piece could close: an unmatched opening
// bracket, code span, emphasis or tag among the text of its top level (what stands inside a
// link, emphasis or code was closed there). Errs towards yes.
bool leavesOpen(const std::vector<Inline>& inlines) {
  std::string flat;
  for (const auto& i : inlines) {
    if (const auto* text = i.as<Inline::Text>())
      flat += text->text;
    else
      flat += 'a';
  }
  int brackets = 0;
  for (std::size_t i = 0; i < flat.size();) {
    const char c = flat[i];
    const char before = i > 0 ? flat[i - 1] : ' ';
    std::size_t run = i + 1;
    while (run < flat.size() && flat[run] == c) ++run;
    const char after = run < flat.size() ? flat[run] : ' ';
    const bool followedBySpace = std::isspace(static_cast<unsigned char>(after)) != 0;
    switch (c) {
      case '`':
        return true;
      case '[':
        brackets += int(run - i);
        break;
      case ']':
        brackets = std::max(0, brackets - int(run - i));
        break;
      case '*':
      case '~':
        if (!followedBySpace) return true;
        break;
      case '_':
        if (!followedBySpace && !(std::isalnum(static_cast<unsigned char>(before)) &&
                                  std::isalnum(static_cast<unsigned char>(after))))
          return true;
        break;
      case '<':
        if (isLetter(after) || after == '/' || after == '!' || after == '?') return true;
        break;
      default:
        break;
    }
    i = run;
  }
  return brackets > 0;
}

// Where the piece from `begin` may end: at the first run of spaces from `begin` + kPiece on
// that a letter follows (the next piece begins as a paragraph would), none before the line's
// end.
std::size_t pieceEnd(std::string_view line, std::size_t begin) {
  for (std::size_t at = begin + kPiece; at < line.size(); ++at) {
    at = line.find(' ', at);
    if (at == std::string_view::npos) break;
    std::size_t after = at;
    while (after < line.size() && line[after] == ' ') ++after;
    if (after < line.size() && isLetter(line[after]) && line[at - 1] != '\\') return at;
    at = after;
  }
  return line.size();
}

// The one paragraph `text` is, if it is one.
std::optional<std::vector<Inline>> paragraphOf(std::string_view text) {
  std::vector<Block> blocks = parseMarkdown(text);
  if (blocks.size() != 1 || !blocks.front().as<Block::Paragraph>()) return std::nullopt;
  return std::move(std::get<Block::Paragraph>(blocks.front().value).inlines);
}

// Appends a piece's inlines after `spaces`, joining text to text as the parser does.
void join(std::vector<Inline>& into, std::string_view spaces, std::vector<Inline> piece) {
  std::string between(spaces);
  std::size_t from = 0;
  if (!piece.empty())
    if (const auto* text = piece.front().as<Inline::Text>()) {
      between += text->text;
      from = 1;
    }
  if (!into.empty())
    if (auto* last = std::get_if<Inline::Text>(&into.back().value)) {
      last->text += between;
      between.clear();
    }
  if (!between.empty()) into.push_back(Inline::text(std::move(between)));
  for (std::size_t i = from; i < piece.size(); ++i) into.push_back(std::move(piece[i]));
}

// The paragraph of one long line, a piece at a time.
std::optional<std::vector<Inline>> parseInPieces(std::string_view line) {
  std::vector<Inline> inlines;
  std::size_t begin = 0;
  std::string_view spaces;
  while (begin < line.size()) {
    std::size_t end = pieceEnd(line, begin);
    std::optional<std::vector<Inline>> piece;
    for (int growth = 0;; ++growth) {
      piece = paragraphOf(line.substr(begin, end - begin));
      if (!piece) return std::nullopt;
      if (end == line.size() || !leavesOpen(*piece)) break;
      // What the piece left open may close further on: the rest goes whole.
      end = growth < kGrowths ? pieceEnd(line, end) : line.size();
    }
    join(inlines, spaces, std::move(*piece));
    if (end == line.size()) break;
    std::size_t next = end;
    while (line[next] == ' ') ++next;
    spaces = line.substr(end, next - end);
    begin = next;
  }
  return inlines;
}

}  // namespace

std::optional<ParsedTopLevel> parseWithLongParagraphs(
    std::string_view markdown, ParsedTopLevel (*parseWhole)(std::string_view)) {
  // Lines are counted at line feeds alone, as only a text without carriage returns has them.
  if (markdown.size() < kLongParagraphLine || markdown.find('\r') != std::string_view::npos)
    return std::nullopt;
  // A definition elsewhere may give a piece's link its destination.
  if (mayDefineLinkReference(markdown)) return std::nullopt;
  const std::vector<Line> lines = candidates(markdown);
  if (lines.empty()) return std::nullopt;
  // The document with each long line as a short one of the same kind, which places them.
  std::string shortened;
  std::size_t from = 0;
  for (const Line& l : lines) {
    shortened.append(markdown.substr(from, l.begin - from));
    shortened += 'x';
    from = l.end;
  }
  shortened.append(markdown.substr(from));
  ParsedTopLevel parsed = parseWhole(shortened);
  for (const Line& l : lines) {
    // The paragraph of that line alone, if it is one.
    Block* paragraph = nullptr;
    for (std::size_t k = 0; k < parsed.nodes.size(); ++k) {
      const auto& node = parsed.nodes[k];
      if (node.line != l.number || node.endLine != l.number) continue;
      const std::size_t index = node.blocksBefore;
      if (index < parsed.blocks.size() && parsed.blocks[index].as<Block::Paragraph>() &&
          (k + 1 == parsed.nodes.size() || parsed.nodes[k + 1].blocksBefore == index + 1))
        paragraph = &parsed.blocks[index];
    }
    if (!paragraph) return std::nullopt;
    auto inlines = parseInPieces(markdown.substr(l.begin, l.end - l.begin));
    if (!inlines) return std::nullopt;
    *paragraph = Block::paragraph(std::move(*inlines));
  }
  return parsed;
}

}  // namespace markdown
