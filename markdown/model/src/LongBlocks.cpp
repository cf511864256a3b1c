#include "LongBlocks.h"

#include <algorithm>
#include <cctype>
#include <iterator>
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

// A long block standing on its own: lines [first, last] of the text.
struct Run {
  enum class Kind { paragraph, list, table } kind = Kind::paragraph;
  Line first, last;
  std::string shortened;  // a line of the same kind that stands for it (a table's two)
  int shortenedLines() const { return kind == Kind::table ? 2 : 1; }
  // The lines the shortened text has fewer.
  int removedLines() const { return last.number - first.number + 1 - shortenedLines(); }
};

// A table's delimiter row: cells of dashes with an optional colon at either end, between pipes.
bool isDelimiterRow(std::string_view line) {
  if (line.empty() || line[0] != '|') return false;
  bool dash = false;
  for (char c : line) {
    if (c == '-')
      dash = true;
    else if (c != '|' && c != ':' && c != ' ' && c != '\t')
      return false;
  }
  return dash;
}

// The marker of a list item line at the left edge ("- ", "* ", "+ ", "12. ", "3) ") and
// something after it that makes no thematic break: the bullet or the delimiter, else none.
std::optional<char> itemMarker(std::string_view line) {
  if (line.size() < 3) return std::nullopt;
  std::size_t at = 0;
  char marker = line[0];
  if (marker == '-' || marker == '*' || marker == '+') {
    at = 1;
  } else {
    while (at < line.size() && at < 9 && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == 0 || at >= line.size() || (line[at] != '.' && line[at] != ')')) return std::nullopt;
    marker = line[at];
    ++at;
  }
  if (at + 1 >= line.size() || line[at] != ' ' || line[at + 1] == ' ') return std::nullopt;
  // "- - -" and "* * *" are breaks, not items.
  if (line.find_first_not_of(std::string(1, line[0]) + " ") == std::string_view::npos)
    return std::nullopt;
  return marker;
}

std::vector<Run> candidates(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({at, end, int(lines.size()) + 1});
    at = end + 1;
  }
  auto content = [&](std::size_t i) {
    return text.substr(lines[i].begin, lines[i].end - lines[i].begin);
  };
  auto blank = [&](std::size_t i) { return isBlankLine(content(i)); };
  std::vector<Run> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !blank(i - 1)) continue;
    const std::string_view first = content(i);
    if (const auto marker = itemMarker(first)) {
      std::size_t last = i;
      while (last + 1 < lines.size() && itemMarker(content(last + 1)) == marker) ++last;
      if (lines[last].end - lines[i].begin >= kLongBlock &&
          (last + 1 == lines.size() || blank(last + 1))) {
        const std::size_t markerEnd = first.find(' ');
        found.push_back({Run::Kind::list, lines[i], lines[last],
                         std::string(first.substr(0, markerEnd)) + " x"});
        i = last;
      }
      continue;
    }
    // A table whose lines all begin with a pipe: its header and delimiter row stand for it.
    if (first.size() > 1 && first[0] == '|' && i + 1 < lines.size() &&
        isDelimiterRow(content(i + 1))) {
      std::size_t last = i + 1;
      while (last + 1 < lines.size() && content(last + 1).size() > 0 && content(last + 1)[0] == '|')
        ++last;
      if (lines[last].end - lines[i].begin >= kLongBlock &&
          (last + 1 == lines.size() || blank(last + 1))) {
        found.push_back({Run::Kind::table, lines[i], lines[last],
                         std::string(first) + "\n" + std::string(content(i + 1))});
        i = last;
      }
      continue;
    }
    if (first.size() >= kLongBlock && isLetter(first[0]) && (i + 1 == lines.size() || blank(i + 1)))
      found.push_back({Run::Kind::paragraph, lines[i], lines[i], "x"});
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

// The blocks of `text`, parsed whole: a piece is never cut again.
std::vector<Block> parsedWhole(std::string_view text) {
  const auto document = CommonMarkNode::parse(text, CommonMarkExtension::defaultExtensions(), 0);
  return document ? makeBlocks(*document) : std::vector<Block>{};
}

// The one paragraph `text` is, if it is one.
std::optional<std::vector<Inline>> paragraphOf(std::string_view text) {
  std::vector<Block> blocks = parsedWhole(text);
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

// The items of `lines` (each an item line of one list) a piece at a time: one list block.
std::optional<Block> parseListInPieces(std::string_view lines) {
  std::optional<Block::BulletedList> bulleted;
  std::optional<Block::NumberedList> numbered;
  std::optional<Block::TaskList> tasks;
  std::vector<std::vector<Block>> items;
  std::vector<bool> completed;
  for (std::size_t begin = 0; begin < lines.size();) {
    std::size_t end = std::min(lines.size(), begin + kPiece);
    end = end == lines.size() ? end : lines.find('\n', end);
    if (end == std::string_view::npos) end = lines.size();
    std::vector<Block> blocks = parsedWhole(lines.substr(begin, end - begin));
    if (blocks.size() != 1) return std::nullopt;
    Block& block = blocks.front();
    if (auto* b = std::get_if<Block::BulletedList>(&block.value)) {
      if (!b->tight || numbered) return std::nullopt;
      if (!bulleted) bulleted = Block::BulletedList{true, {}};
      for (auto& item : b->items) {
        items.push_back(std::move(item.blocks));
        completed.push_back(false);
      }
    } else if (auto* n = std::get_if<Block::NumberedList>(&block.value)) {
      if (!n->tight || bulleted) return std::nullopt;
      if (!numbered) numbered = Block::NumberedList{true, n->start, {}};
      for (auto& item : n->items) {
        items.push_back(std::move(item.blocks));
        completed.push_back(false);
      }
    } else if (auto* t = std::get_if<Block::TaskList>(&block.value)) {
      if (!t->tight) return std::nullopt;
      tasks = Block::TaskList{true, {}};
      for (auto& item : t->items) {
        items.push_back(std::move(item.blocks));
        completed.push_back(item.isCompleted);
      }
    } else {
      return std::nullopt;
    }
    begin = end + 1;
  }
  // A list with one task item is a task list, the other items unchecked.
  if (tasks) {
    for (std::size_t i = 0; i < items.size(); ++i)
      tasks->items.push_back(TaskListItem{completed[i], std::move(items[i])});
    return Block(std::move(*tasks));
  }
  if (numbered) {
    for (auto& item : items) numbered->items.push_back(ListItem{std::move(item)});
    return Block(std::move(*numbered));
  }
  if (!bulleted) return std::nullopt;
  for (auto& item : items) bulleted->items.push_back(ListItem{std::move(item)});
  return Block(std::move(*bulleted));
}

// The table of `lines` (its header, its delimiter row, then rows) a piece of rows at a time, each
// piece under the same header: one table block.
std::optional<Block> parseTableInPieces(std::string_view lines) {
  const std::size_t headerEnd = lines.find('\n');
  const std::size_t delimiterEnd = lines.find('\n', headerEnd + 1);
  if (headerEnd == std::string_view::npos || delimiterEnd == std::string_view::npos)
    return std::nullopt;
  const std::string head(lines.substr(0, delimiterEnd + 1));
  std::optional<Block::Table> table;
  for (std::size_t begin = delimiterEnd + 1; begin < lines.size();) {
    std::size_t end = std::min(lines.size(), begin + kPiece);
    end = end == lines.size() ? end : lines.find('\n', end);
    if (end == std::string_view::npos) end = lines.size();
    std::vector<Block> blocks = parsedWhole(head + std::string(lines.substr(begin, end - begin)));
    if (blocks.size() != 1) return std::nullopt;
    auto* piece = std::get_if<Block::Table>(&blocks.front().value);
    if (!piece || piece->rows.empty()) return std::nullopt;
    if (!table) {
      table = std::move(*piece);
    } else {
      if (piece->columnAlignments != table->columnAlignments) return std::nullopt;
      std::move(piece->rows.begin() + 1, piece->rows.end(), std::back_inserter(table->rows));
    }
    begin = end + 1;
  }
  if (!table) return std::nullopt;
  return Block(std::move(*table));
}

}  // namespace

std::optional<ParsedTopLevel> parseWithLongBlocks(std::string_view markdown,
                                                  ParsedTopLevel (*parseWhole)(std::string_view)) {
  // Lines are counted at line feeds alone, as only a text without carriage returns has them.
  if (markdown.size() < kLongBlock || markdown.find('\r') != std::string_view::npos)
    return std::nullopt;
  const std::vector<Run> runs = candidates(markdown);
  if (runs.empty()) return std::nullopt;
  // A definition elsewhere may give a piece's link its destination.
  if (mayDefineLinkReference(markdown)) return std::nullopt;
  // The document with each long block made one short line of its kind, which places them. Each
  // stands on a line of its own: the lines after it are counted from the next run's.
  std::string shortened;
  std::size_t from = 0;
  std::vector<int> lineOf;
  int removed = 0;
  for (const Run& r : runs) {
    shortened.append(markdown.substr(from, r.first.begin - from));
    shortened += r.shortened;
    lineOf.push_back(r.first.number - removed);
    removed += r.removedLines();
    from = r.last.end;
  }
  shortened.append(markdown.substr(from));
  ParsedTopLevel parsed = parseWhole(shortened);
  for (std::size_t n = 0; n < runs.size(); ++n) {
    const Run& r = runs[n];
    // The block of that line alone, if it is one of the run's kind.
    Block* block = nullptr;
    for (std::size_t k = 0; k < parsed.nodes.size(); ++k) {
      const auto& node = parsed.nodes[k];
      // (The parser gives a list the blank line after it.)
      const int lastLine = lineOf[n] + r.shortenedLines() - 1;
      if (node.line != lineOf[n] || node.endLine < lastLine || node.endLine > lastLine + 1)
        continue;
      const std::size_t index = node.blocksBefore;
      if (index < parsed.blocks.size() &&
          (k + 1 == parsed.nodes.size() || parsed.nodes[k + 1].blocksBefore == index + 1))
        block = &parsed.blocks[index];
    }
    if (!block) return std::nullopt;
    const std::string_view text = markdown.substr(r.first.begin, r.last.end - r.first.begin);
    if (r.kind == Run::Kind::paragraph) {
      if (!block->as<Block::Paragraph>()) return std::nullopt;
      auto inlines = parseInPieces(text);
      if (!inlines) return std::nullopt;
      *block = Block::paragraph(std::move(*inlines));
    } else if (r.kind == Run::Kind::table) {
      if (!block->as<Block::Table>()) return std::nullopt;
      auto table = parseTableInPieces(text);
      if (!table) return std::nullopt;
      *block = std::move(*table);
    } else {
      if (!block->as<Block::BulletedList>() && !block->as<Block::NumberedList>() &&
          !block->as<Block::TaskList>())
        return std::nullopt;
      auto list = parseListInPieces(text);
      if (!list) return std::nullopt;
      *block = std::move(*list);
    }
  }
  // The nodes' lines are those of the text parsed: each run's last line is the text's.
  for (auto& node : parsed.nodes) {
    int shift = 0;
    for (std::size_t n = 0; n < runs.size(); ++n) {
      if (lineOf[n] >= node.line) break;
      shift += runs[n].removedLines();
    }
    int endShift = 0;
    for (std::size_t n = 0; n < runs.size(); ++n) {
      if (lineOf[n] > node.endLine) break;
      endShift += runs[n].removedLines();
    }
    node.line += shift;
    node.endLine += endShift;
  }
  return parsed;
}

}  // namespace markdown
