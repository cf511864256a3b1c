#include "markdown/ReadableText.h"

#include <algorithm>

#include "markdown/MarkdownContent.h"

namespace markdown {
namespace {

// The bullets of the list levels, as ListMarkers draws them: disc, circle, then square.
constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA"};
constexpr std::string_view kTaskDone = "\u2611";
constexpr std::string_view kTaskOpen = "\u2610";

class Reader {
 public:
  std::string take() { return std::move(out_); }

  void blocks(const std::vector<Block>& blocks, int listLevel) {
    for (const Block& b : blocks) block(b, listLevel);
  }

 private:
  // Starts a line of its own, unless the last one is empty.
  void newLine() {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }
  void line(std::string_view text) {
    newLine();
    out_ += text;
  }
  // The item's blocks, its marker before the first line.
  template <class Item>
  void item(std::string_view marker, const Item& it, int level) {
    newLine();
    out_ += marker;
    out_ += ' ';
    const std::size_t start = out_.size();
    blocks(it.blocks, level);
    // The first block began a line of its own after the marker: it goes on the marker's line.
    if (out_.size() > start && out_.compare(start, 1, "\n") == 0) out_.erase(start, 1);
  }

  void block(const Block& b, int listLevel) {
    if (auto* q = b.as<Block::Blockquote>()) return blocks(q->blocks, listLevel);
    if (auto* l = b.as<Block::BulletedList>()) {
      const auto bullet = kBullets[std::size_t(std::clamp(listLevel, 0, 2))];
      for (const auto& i : l->items) item(bullet, i, listLevel + 1);
      return;
    }
    if (auto* n = b.as<Block::NumberedList>()) {
      std::int64_t number = n->start;
      for (const auto& i : n->items) item(std::to_string(number++) + ".", i, listLevel + 1);
      return;
    }
    if (auto* t = b.as<Block::TaskList>()) {
      for (const auto& i : t->items) item(i.isCompleted ? kTaskDone : kTaskOpen, i, listLevel + 1);
      return;
    }
    if (auto* c = b.as<Block::CodeBlock>()) {
      std::string_view code = c->content;
      if (!code.empty() && code.back() == '\n') code.remove_suffix(1);
      return line(code);
    }
    if (auto* h = b.as<Block::HTMLBlock>()) {
      std::string_view html = h->text;
      if (!html.empty() && html.back() == '\n') html.remove_suffix(1);
      return line(html);
    }
    if (auto* p = b.as<Block::Paragraph>()) return line(plainText(p->inlines));
    if (auto* h = b.as<Block::Heading>()) return line(plainText(h->text));
    if (auto* t = b.as<Block::Table>()) {
      for (const auto& row : t->rows) {
        newLine();
        for (std::size_t c = 0; c < row.size(); ++c) {
          if (c > 0) out_ += '\t';
          out_ += plainText(row[c]);
        }
      }
      return;
    }
    // A thematic break draws a line and reads as none.
  }

  std::string out_;
};

}  // namespace

std::string readableText(const std::vector<Block>& blocks) {
  Reader reader;
  reader.blocks(blocks, 0);
  return reader.take();
}

std::string readableText(std::string_view markdown) {
  return readableText(MarkdownContent(markdown).blocks);
}

}  // namespace markdown
