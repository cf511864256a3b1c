/*
 * Tests list markers and list layout. A recording marker style logs each configuration it receives
 * and labels its "n." text "m<n>", so that tests can check both the numbers handed over and the
 * frames. The expected widths take 7.8 points per character from the fake text measurer. Numbered
 * markers share one right-aligned column as wide as the widest number. Bulleted markers keep their
 * own widths. Numbers and levels saturate at their maximums, tight spacing is decided per list,
 * and a long list in a scroll view makes only the items near the visible area.
 */
#include <limits>

#include "MarkdownTestSupport.h"
#include "markdown/EnvironmentKeys.h"
#include "markdown/ListViews.h"
#include "ui/ScrollView.h"

namespace markdown {
namespace {

using Markers = std::vector<ListMarkerConfiguration>;

// Number markers "n." named "m<n>", recording what they were given.
BlockStyle<ListMarkerConfiguration> recordingMarker(std::shared_ptr<Markers> seen) {
  return BlockStyle<ListMarkerConfiguration>([seen](const ListMarkerConfiguration& c) {
    seen->push_back(c);
    const std::string n = std::to_string(c.itemNumber);
    return ui::AnyView(ui::Text::verbatim(n + ".")).accessibilityIdentifier("m" + n);
  });
}

// "10." sets the column at 3 × 7.8 = 23.4; "8." is 15.6 wide, so it starts at 7.8 and ends at
// 23.4, as "10." does.
TEST(Lists, NumbersStartWhereTheListDoesInOneRightAlignedColumn) {
  auto seen = std::make_shared<Markers>();
  testing::Rendered r(markdownNumberedListMarker(
      Markdown(std::string_view("8. eight\n9. nine\n10. ten\n")), recordingMarker(seen)));
  const ui::Rect eight = r.frame("m8"), nine = r.frame("m9"), ten = r.frame("m10");
  EXPECT_EQ(ten.x, 0);
  EXPECT_EQ(ten.width, 3 * 7.8);
  EXPECT_NEAR(eight.x, 7.8, 1e-9) << "right-aligned under \"10.\"";
  EXPECT_EQ(eight.maxX(), ten.maxX());
  EXPECT_EQ(nine.maxX(), ten.maxX());
  // The shared column width must settle within two layout passes.
  EXPECT_LE(r.host.lastPassCount(), 2);

  // A list that starts at 0 passes 0 as the first item number rather than some default.
  seen->clear();
  testing::Rendered zero(markdownNumberedListMarker(
      Markdown(std::string_view("0. a\n1. b\n2. c\n")), recordingMarker(seen)));
  ASSERT_GE(seen->size(), 3u);
  EXPECT_EQ(seen->at(0).itemNumber, 0);
  EXPECT_EQ(seen->at(2).itemNumber, 2);
}

TEST(Lists, BulletsGetItemNumbersAndLevelsAndKeepTheirOwnWidth) {
  auto seen = std::make_shared<Markers>();
  testing::Rendered r(markdownBulletedListMarker(
      Markdown(std::string_view("- a\n- b\n  - inner\n- c\n")), recordingMarker(seen)));
  // In "- a / - b / - inner / - c", "c" is item 3 at level 1 and "inner" is item 1 at level 2.
  std::vector<std::pair<int, std::int64_t>> got;
  for (const auto& c : *seen) got.emplace_back(c.listLevel, c.itemNumber);
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(1, std::int64_t{3})), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(2, std::int64_t{1})), got.end());
  // Bulleted markers are never framed to a common width: "1." of the nested list and "3."
  // stand at their own widths.
  EXPECT_EQ(r.frame("m3").x, 0);
}

// Starting at max - 1, the second item reaches max and the third stays at max. A list inside level
// INT_MAX still reports INT_MAX.
TEST(Lists, NumbersAndLevelsSaturateInsteadOfOverflowing) {
  const auto max = std::numeric_limits<std::int64_t>::max();
  auto seen = std::make_shared<Markers>();
  MarkdownContent content(std::vector<Block>{
      Block::numberedList(true, max - 1, {ListItem{{}}, ListItem{{}}, ListItem{{}}})});
  testing::Rendered r(markdownNumberedListMarker(Markdown(content), recordingMarker(seen))
                          .environment<ListLevelKey>(std::numeric_limits<int>::max()));
  ASSERT_GE(seen->size(), 3u);
  EXPECT_EQ(seen->at(0).itemNumber, max - 1);
  EXPECT_EQ(seen->at(1).itemNumber, max);
  EXPECT_EQ(seen->at(2).itemNumber, max);
  EXPECT_EQ(seen->at(0).listLevel, std::numeric_limits<int>::max());
}

// A numbered list with no items lays out to a zero size.
TEST(Lists, AnEmptyListShowsNothing) {
  testing::Rendered r(ui::AnyView(NumberedListView(true, 1, std::vector<ListItem>{}))
                          .accessibilityIdentifier("list"));
  EXPECT_EQ(r.frame("list").size(), ui::Size{});
}

// Four paragraphs are read in document order. The outer list is tight, so "a" sees true. The inner
// list has a blank line between its items, so it is loose and "loose one" sees false.
TEST(Lists, TightnessReachesTheItemsAndNestedListsSetTheirOwn) {
  auto tightOf = std::make_shared<std::vector<bool>>();
  Theme recording = Theme::basic().paragraph([tightOf](const BlockConfiguration::Label& label) {
    return ui::EnvironmentReader([tightOf, label](const ui::Environment& env) {
      tightOf->push_back(env.get<TightSpacingEnabledKey>());
      return label.body;
    });
  });
  testing::Rendered r(markdownTheme(
      Markdown(std::string_view("- a\n- b\n  - loose one\n\n  - loose two\n")), recording));
  ASSERT_EQ(tightOf->size(), 4u);
  EXPECT_TRUE(tightOf->at(0));
  EXPECT_FALSE(tightOf->at(2));
}

// Completion is passed in item order, [x] as true and [ ] as false, and each item is still framed
// by the listItem slot.
TEST(Lists, TaskItemsUseTheTaskMarkerAndTheListItemStyle) {
  auto done = std::make_shared<std::vector<bool>>();
  ui::AnyView view = markdownTheme(
      markdownTaskListMarker(
          Markdown(std::string_view("- [x] done\n- [ ] open\n")),
          BlockStyle<TaskListMarkerConfiguration>([done](const TaskListMarkerConfiguration& c) {
            done->push_back(c.isCompleted);
            return ui::AnyView(ui::Text::verbatim("[ ]"));
          })),
      testing::taggedTheme());
  testing::Rendered r(view);
  ASSERT_GE(done->size(), 2u);
  EXPECT_EQ(std::vector<bool>(done->begin(), done->begin() + 2), (std::vector<bool>{true, false}));
  EXPECT_TRUE(r.host.frameOf("slot:listItem"));
}

}  // namespace
}  // namespace markdown

namespace markdown {
namespace {

// The scroll view is 300 points tall, so of 1000 items only those near the top are made, and item
// 900 has no frame.
TEST(Lists, ALongListMakesItsItemsNearWhatShowsInAColumnAsWideAsItsLastNumber) {
  std::string text;
  for (int i = 1; i <= 1000; ++i) text += std::to_string(i) + ". item\n";
  auto seen = std::make_shared<Markers>();
  ui::ViewHost host(ui::ScrollView(markdownNumberedListMarker(Markdown(std::string_view(text)),
                                                              recordingMarker(seen))
                                       .accessibilityIdentifier("list")),
                    std::make_shared<ui::FakeTextMeasurer>());
  host.setProposal(ui::ProposedSize::of({400, 300}));
  host.update();
  EXPECT_LT(host.nodeCount(), 1500u) << "not a thousand items";
  EXPECT_FALSE(host.frameOf("m900").has_value());
  // "1." stands right-aligned under the widest number, "1000.", which is not made.
  const auto one = host.frameOf("m1"), list = host.frameOf("list");
  ASSERT_TRUE(one && list);
  // The column is as wide as "1000." (5 × 7.8 = 39); "1." is 15.6 wide, so it sits 39 − 15.6 =
  // 23.4 in from the list's edge.
  EXPECT_NEAR(one->x - list->x, 3 * 7.8, 1e-9);
}

}  // namespace
}  // namespace markdown
