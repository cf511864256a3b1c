/*
 * Lays out bulleted, numbered and task lists. Each list pushes the next list level and its
 * tight-spacing flag into the environment, and each item is a Label whose icon is a theme marker
 * and whose title is the item's blocks. Every marker reports its own width through
 * ColumnWidthPreference. A numbered list keeps the largest reported width in state and passes it
 * back to each item as the marker column's width. Lists longer than kLazyElements also get a
 * hidden marker for the last number, measured from the start.
 */
#include "markdown/ListViews.h"

#include "StyleFont.h"

#include <algorithm>
#include <limits>

#include "markdown/BlockSequence.h"
#include "markdown/EnvironmentKeys.h"
#include "markdown/FontProperties.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/TextStyleAttributesReader.h"
#include "ui/Controls.h"
#include "ui/State.h"
#include "ui/SystemEnvironment.h"

namespace markdown {
namespace {

// Nested lists and items read ListLevelKey as their own level, one deeper than the list's
// container.
ui::AnyView listEnvironment(ui::AnyView list, int level, bool tight) {
  return list.accessibilityRole(ui::AccessibilityRole::list)
      .environment<ListLevelKey>(nextListLevel(level))
      .environment<TightSpacingEnabledKey>(tight);
}

// The item in the theme's list-item style (what ApplyBlockStyle would show, without a node of
// its own: answers hold many list items).
ui::AnyView styledItem(ui::AnyView item, const ui::Environment& env) {
  return env.get<ThemeKey>()
      .listItem()
      .body(BlockConfiguration{{std::move(item)}})
      .accessibilityRole(ui::AccessibilityRole::listItem);
}

// The marker reporting its own width for the marker column.
ui::AnyView reportingWidth(const ui::AnyView& marker) {
  // Reports under column 0; `reduce` keeps the largest width any marker reports.
  return marker.transformPreferencesWith(
      [](ui::PreferenceValues& values, const ui::Anchor& bounds) {
        values.transform<ColumnWidthPreference>([&](ColumnWidthPreference::Value& widths) {
          ColumnWidthPreference::reduce(widths, {{0, bounds.localRect().width}});
        });
      });
}

// A marker measured for the column and not shown.
class MeasuredMarker final : public ui::View {
 public:
  MeasuredMarker(BlockStyle<ListMarkerConfiguration> style, std::int64_t number)
      : style_(std::move(style)), number_(number) {}
  ui::AnyView body(ui::BuildContext& context) const override;

 private:
  BlockStyle<ListMarkerConfiguration> style_;
  std::int64_t number_;
};

}  // namespace

// Missing columns are added, and existing ones keep the larger width. For example, {0: 18} reduced
// with {0: 24} gives {0: 24}.
void ColumnWidthPreference::reduce(Value& value, const Value& next) {
  for (const auto& [column, width] : next) {
    auto [it, inserted] = value.emplace(column, width);
    if (!inserted) it->second = std::max(it->second, width);
  }
}

int nextListLevel(int level) {
  // Stays at the maximum instead of overflowing.
  return level == std::numeric_limits<int>::max() ? level : level + 1;
}

ui::AnyView BulletedListView::body(ui::BuildContext& context) const {
  // Bullets pass no marker width, so each marker frame sizes to its own marker.
  const ui::Environment& env = context.environment();
  return listEnvironment(
      ListItemSequence(items_, 1, env.get<ThemeKey>().bulletedListMarker(), std::nullopt),
      env.get<ListLevelKey>(), tight_);
}

ui::AnyView NumberedListView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // The first build lays markers out at their own widths. Once the widths are reported, the state
  // triggers a rebuild with the widest.
  auto markerWidth = context.state<std::optional<double>>(std::nullopt);
  return listEnvironment(ListItemSequence(items_, start_, env.get<ThemeKey>().numberedListMarker(),
                                          *markerWidth),
                         env.get<ListLevelKey>(), tight_)
      .onPreferenceChange<ColumnWidthPreference>(
          [markerWidth](const ColumnWidthPreference::Value& widths) {
            // If no marker reported column 0, the width goes back to none.
            auto column = widths.find(0);
            markerWidth.set(column == widths.end() ? std::nullopt
                                                   : std::optional<double>(column->second));
          });
}

ui::AnyView TaskListView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // A task item needs no number, so the index is ignored.
  ui::AnyView items = BlockSequenceView<TaskListItem>(
      items_, [](std::int64_t, const TaskListItem& item) { return TaskListItemView(item); });
  return listEnvironment(items.labelStyle(ui::LabelStyle::titleAndIcon), env.get<ListLevelKey>(),
                         tight_);
}

ui::AnyView ListItemSequence(SharedItems<ListItem> items, std::int64_t start,
                             BlockStyle<ListMarkerConfiguration> markerStyle,
                             std::optional<double> markerWidth) {
  const std::size_t count = items->size();
  ui::AnyView sequence =
      ui::AnyView(BlockSequenceView<ListItem>(std::move(items), [start, markerStyle, markerWidth](
                                                                    std::int64_t index,
                                                                    const ListItem& item) {
        return ListItemView(item, ListMarkerConfiguration::itemNumberFor(start, index), markerStyle,
                            markerWidth);
      })).labelStyle(ui::LabelStyle::titleAndIcon);
  // Short lists are returned as they are.
  if (count <= kLazyElements) return sequence;
  // The items of a long list are made only near what shows: the last item's marker, the widest
  // in most fonts, is measured for the column from the start, out of sight.
  const std::int64_t last =
      ListMarkerConfiguration::itemNumberFor(start, static_cast<std::int64_t>(count) - 1);
  return sequence.background(ui::AnyView(MeasuredMarker(markerStyle, last)),
                             ui::Alignment::topLeading);
}

ui::AnyView MeasuredMarker::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // Its natural width is kept by fixedSize and reported, while the zero frame, clipping, zero
  // opacity and accessibility hiding keep it from showing or being read.
  return reportingWidth(inStyleFont(style_.body({env.get<ListLevelKey>(), number_}), env))
      .fixedSize()
      .frame(0.0, 0.0, ui::Alignment::topLeading)
      .clipped()
      .opacity(0)
      .accessibilityHidden();
}

ui::AnyView ListItemView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // ListLevelKey here is already the level that the enclosing list set for its items.
  const ListMarkerConfiguration configuration{env.get<ListLevelKey>(), number_};
  // Measured before the column frame, so the report is the marker's own width.
  ui::AnyView marker = reportingWidth(inStyleFont(markerStyle_.body(configuration), env));
  // The marker reports its width before this frame is applied. The frame then sets every marker to
  // the column width, aligned to the trailing edge, so numbers line up on the right.
  return styledItem(ui::Label(BlockSequence(item_.blocks),
                              marker.frame(markerWidth_, std::nullopt, ui::Alignment::trailing)),
                    env);
}

ui::AnyView TaskListItemView::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  // The marker shows the item's completion state.
  const ui::AnyView marker =
      env.get<ThemeKey>().taskListMarker().body(TaskListMarkerConfiguration{item_.isCompleted});
  return styledItem(ui::Label(BlockSequence(item_.blocks), inStyleFont(marker, env)), env);
}

}  // namespace markdown
