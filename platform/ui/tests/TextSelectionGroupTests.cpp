#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "ui/LazyVStack.h"
#include "ui/TextSelectionGroup.h"

namespace ui::testing {
namespace {

// 300 lines "line N" in rows of 5, one text to select, in a scroll view 120 high: lines are 12
// high, so ten show.
struct RowsOfOneText : Host {
  static std::string text() {
    std::string t;
    for (int i = 0; i < 300; ++i) t += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    return t;
  }
  // Row r holds lines 5r to 5r + 4; the line break after a row belongs to neither.
  static std::pair<std::size_t, std::size_t> rowRange(std::size_t r) {
    const std::string t = text();
    std::size_t begin = 0;
    for (std::size_t line = 0; line < 5 * r; ++line) begin = t.find('\n', begin) + 1;
    std::size_t end = begin;
    for (int line = 0; line < 5; ++line) end = std::min(t.find('\n', end + 1), t.size());
    return {begin, end};
  }
  static AnyView view(std::shared_ptr<TextSelectionGroup> group) {
    const std::string t = text();
    AnyView rows = LazyVStack(HAlign::leading, 0.0, 60, {}, [t](std::size_t r) {
      const auto [b, e] = rowRange(r);
      return AnyView(TV(t.substr(b, e - b)))
          .environment<TextSelectionOffsetKey>(b)
          .accessibilityIdentifier("row" + std::to_string(r));
    });
    return VStack(HAlign::leading, 0,
                  {ScrollView(rows.environment<TextSelectionGroupKey>(group).textSelection(
                                  TextSelectability::enabled))
                       .frame(300, 120),
                   AnyView(TV("elsewhere"))
                       .textSelection(TextSelectability::enabled)
                       .accessibilityIdentifier("other")});
  }
  explicit RowsOfOneText(std::shared_ptr<TextSelectionGroup> group)
      : Host(view(group), {300, 200}), group(std::move(group)) {
    host.setCopyHandler([this](const std::string& s) { copied.push_back(s); });
  }
  bool copy() { return host.keyPressed(KeyEvent::typing("c", {.control = true})); }

  std::shared_ptr<TextSelectionGroup> group;
  std::vector<std::string> copied;
};

std::shared_ptr<TextSelectionGroup> groupOf(const std::string& text) {
  return std::make_shared<TextSelectionGroup>(
      text.size(), [text](std::size_t b, std::size_t e) { return text.substr(b, e - b); });
}

TEST(TextSelectionGroup, RowsOfOneTextAreSelectedAsOneAlsoWhereTheyAreNotLaidOut) {
  const std::string text = RowsOfOneText::text();
  RowsOfOneText r(groupOf(text));
  ASSERT_FALSE(r.host.frameOf("row40").has_value()) << "rows far below are not made";
  // A drag from "line 1" in the first row to the line under the view's bottom edge, in the
  // third row: the text between, the line breaks between rows included.
  const Rect first = r.frame("row0");
  r.host.pointerPressed(PointerEvent::at({first.x + 1, 12 + 6}));
  r.host.pointerMoved(PointerEvent::at({first.x + 200, 12 * 11 + 6}));
  r.host.pointerReleased(PointerEvent::at({first.x + 200, 12 * 11 + 6}));
  r.host.update();
  const std::size_t from = text.find("line 1\n");
  const std::size_t to = text.find("line 11\n") + 7;
  EXPECT_EQ(r.host.selectedText(), text.substr(from, to - from));
  // The rows in the middle show it.
  EXPECT_GE(r.host.render().itemsOf<DisplayItem::FillPath>().size(), 10u);

  // Scrolled on, the first rows go; what was selected is still copied whole.
  r.host.scrolled({10, 10}, 0, 12 * 200);
  r.host.update();
  EXPECT_FALSE(r.host.frameOf("row0").has_value());
  EXPECT_TRUE(r.copy());
  EXPECT_EQ(r.copied.back(), text.substr(from, to - from));

  // A triple click selects all of it, a press in another text none of it.
  const Rect row = r.frame("row41");
  r.host.pointerPressed(PointerEvent::at({row.x + 1, row.y + 1}, 3));
  r.host.pointerReleased(PointerEvent::at({row.x + 1, row.y + 1}, 3));
  EXPECT_EQ(r.host.selectedText(), text);
  r.click("other");
  EXPECT_EQ(r.host.selectedText(), std::nullopt);
  EXPECT_FALSE(r.copy());
  // A double click takes a word of the row, at its place in the whole.
  r.host.pointerPressed(PointerEvent::at({row.x + 1, row.y + 1}, 2));
  r.host.pointerReleased(PointerEvent::at({row.x + 1, row.y + 1}, 2));
  EXPECT_EQ(r.host.selectedText(), "line");
  EXPECT_EQ(r.group->selection().begin(), RowsOfOneText::rowRange(41).first);
}

TEST(TextSelectionGroup, ASelectionKeepsWhatItCanWhenTheTextChanges) {
  TextSelectionGroup group(
      10, [](std::size_t b, std::size_t e) { return std::string("0123456789").substr(b, e - b); });
  group.select({2, 8, true});
  EXPECT_EQ(group.selectedText(), "234567");
  group.setText(5,
                [](std::size_t b, std::size_t e) { return std::string("01234").substr(b, e - b); });
  EXPECT_EQ(group.selectedText(), "234");
  EXPECT_TRUE(group.clear());
  EXPECT_FALSE(group.clear());
  EXPECT_EQ(group.selectedText(), std::nullopt);
}

// Rows in a box that scrolls sideways, below a tall box, in a view that scrolls up and down.
TEST(LazyVStackInside, ABoxThatScrollsSidewaysMakesItsRowsAsTheViewAroundScrolls) {
  AnyView rows = LazyVStack(HAlign::leading, 0.0, 1000, {},
                            [](std::size_t i) { return Box(600, 20, "row" + std::to_string(i)); });
  Host h(
      ScrollView(VStack(HAlign::leading, 0,
                        {Box(100, 500, "above"), ScrollView(ScrollAxes::horizontal, true, rows)})),
      {300, 300});
  EXPECT_FALSE(h.host.frameOf("row100").has_value()) << "far below what shows";
  EXPECT_LT(h.host.nodeCount(), 200u);
  h.host.scrolled({10, 10}, 0, 500 + 20 * 400);
  h.host.update();
  EXPECT_FALSE(h.host.frameOf("row10").has_value());
  ASSERT_TRUE(h.host.frameOf("row400").has_value());
  EXPECT_EQ(h.frame("row400").y, 0);
  EXPECT_LT(h.host.nodeCount(), 200u);
}

}  // namespace
}  // namespace ui::testing
