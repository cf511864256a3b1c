#include "markdown/BlockView.h"

#include <algorithm>
#include <limits>

#include "markdown/BlockSequence.h"
#include "markdown/CodeBlockView.h"
#include "markdown/ImageViews.h"
#include "markdown/InlineText.h"
#include "markdown/KebabCase.h"
#include "markdown/ListViews.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/TableView.h"
#include "ui/State.h"

namespace markdown {
namespace {

// The theme's style for the block, read where the block stands (as ApplyBlockStyle does, without
// a node of its own: a long answer has thousands of blocks).
struct Styler {
  const Theme& theme;
  ui::AnyView operator()(BlockSlot slot, ui::AnyView label) const {
    return theme.blockStyle(slot).body(BlockConfiguration{{std::move(label)}});
  }
};

// Levels outside 1...6 only come from content built in code; they take the nearest style.
int clampedLevel(std::int64_t level) {
  return static_cast<int>(std::clamp<std::int64_t>(level, 1, 6));
}

}  // namespace

std::size_t lengthWithoutFinalLineFeed(std::string_view content) {
  return content.size() - (content.ends_with('\n') ? 1 : 0);
}

ui::AnyView ParagraphContent(std::shared_ptr<const std::vector<Inline>> inlines) {
  if (auto image = ImageView::make(*inlines)) return *image;
  if (auto flow = ImageFlow::make(*inlines)) return *flow;
  return InlineText(std::move(inlines));
}

ui::AnyView BlockView::body(ui::BuildContext& context) const {
  const Block& b = *block_;
  const Theme& theme = context.environment().get<ThemeKey>();
  const Styler styled{theme};
  // What a block holds is shared with it, not copied: a list may have tens of thousands of items.
  auto shared = [this](const auto& part) {
    return std::shared_ptr<const std::decay_t<decltype(part)>>(block_, &part);
  };
  if (auto* q = b.as<Block::Blockquote>())
    return styled(BlockSlot::blockquote, BlockSequence(shared(q->blocks)));
  if (auto* t = b.as<Block::TaskList>())
    return styled(BlockSlot::list, TaskListView(t->tight, shared(t->items)));
  if (auto* l = b.as<Block::BulletedList>())
    return styled(BlockSlot::list, BulletedListView(l->tight, shared(l->items)));
  if (auto* n = b.as<Block::NumberedList>())
    return styled(BlockSlot::list, NumberedListView(n->tight, n->start, shared(n->items)));
  if (auto* c = b.as<Block::CodeBlock>()) {
    return CodeBlock(c->info, shared(c->content), lengthWithoutFinalLineFeed(c->content),
                     [&](ui::AnyView code) { return styled(BlockSlot::codeBlock, code); });
  }
  if (auto* h = b.as<Block::HTMLBlock>())
    return styled(BlockSlot::paragraph,
                  HTMLBlockView(shared(h->text), lengthWithoutFinalLineFeed(h->text)));
  if (auto* p = b.as<Block::Paragraph>())
    return styled(BlockSlot::paragraph, ParagraphContent(std::shared_ptr<const std::vector<Inline>>(
                                            block_, &p->inlines)));
  if (auto* h = b.as<Block::Heading>())
    return theme.heading(clampedLevel(h->level))
        .body(BlockConfiguration{{InlineText(shared(h->text))}})
        .accessibilityHeading(clampedLevel(h->level))
        .id(kebabCased(plainText(h->text)));
  if (auto* t = b.as<Block::Table>())
    return styled(BlockSlot::table, TableView(t->columnAlignments, shared(t->rows)));
  return theme.thematicBreak().body();
}

}  // namespace markdown
