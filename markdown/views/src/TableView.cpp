/*
 * Lays out a markdown table as a grid of styled cells through `TableLayout`, which fits column
 * widths between each column's ideal width and its longest word. Each `TableCell` reports its
 * bounds as an anchor under its row and column; background and overlay layers resolve those
 * anchors in a geometry reader into `TableBounds` and draw fills and border lines from the
 * environment's styles. A table with more than `kLazyElements` rows goes through `longTable`,
 * where a hidden sample of the first rows reports column widths through
 * `TableColumnWidthsPreference` into view state. Until that state holds one width per column, each
 * band of `kBandRows` rows measures itself and draws no background or border; once it does, every
 * band uses those widths and its layers draw.
 */
#include "markdown/TableView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "StyleFont.h"
#include "markdown/BlockSequence.h"
#include "markdown/EnvironmentKeys.h"
#include "markdown/FontProperties.h"
#include "markdown/Hasher.h"
#include "markdown/ImageViews.h"
#include "markdown/InlineText.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/TextStyle.h"
#include "ui/LazyVStack.h"
#include "ui/Shapes.h"
#include "ui/Stacks.h"
#include "ui/State.h"
#include "ui/node/Modifier.h"

namespace markdown {
namespace {

// A row's or column's minimum before any cell frame sets it: `makeTableBounds` starts from it so
// the first `std::min` takes the frame's value, and `isReported` tests for it.
constexpr double kUnreported = std::numeric_limits<double>::max();

// True only for finite coordinates and a non-negative size; `TableBorderView` skips border
// rectangles that fail it.
bool finite(const ui::Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height) && r.width >= 0 && r.height >= 0;
}

// NaN, infinite, zero and negative line widths all become 0, so the border width used for padding
// and spacing is never negative, and at 0 no border is drawn.
double usableWidth(double w) {
  return std::isfinite(w) && w > 0 ? w : 0;
}

// Only space and tab count; other whitespace is left in place.
bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

// The text with a line break at every space, so that its widest line is its longest word.
std::string oneWordPerLine(std::string text) {
  // "a b" becomes "a\nb"; a run of spaces gives empty lines, which add height but no width.
  std::replace_if(text.begin(), text.end(), isSpace, '\n');
  return text;
}

// Declared ahead because the single-inline overload below recurses into lists of children.
std::vector<Inline> oneWordPerLine(const std::vector<Inline>& inlines);

// Images are left out: they load with the cell itself.
std::optional<Inline> oneWordPerLine(const Inline& i) {
  // Each kind is rebuilt with its emphasis, strong, strikethrough or link wrapper intact, so the
  // measure is set in the same fonts as the real cell and only the line breaks differ.
  switch (i.kind()) {
    case Inline::Kind::text:
      return Inline::text(oneWordPerLine(i.as<Inline::Text>()->text));
    case Inline::Kind::code:
      return Inline::code(oneWordPerLine(i.as<Inline::Code>()->text));
    case Inline::Kind::html:
      return Inline::html(oneWordPerLine(i.as<Inline::HTML>()->text));
    case Inline::Kind::softBreak:
    case Inline::Kind::lineBreak:
      // Soft breaks become hard breaks too, so no break joins two words on one line.
      return Inline::lineBreak();
    case Inline::Kind::emphasis:
      return Inline::emphasis(oneWordPerLine(i.as<Inline::Emphasis>()->children));
    case Inline::Kind::strong:
      return Inline::strong(oneWordPerLine(i.as<Inline::Strong>()->children));
    case Inline::Kind::strikethrough:
      return Inline::strikethrough(oneWordPerLine(i.as<Inline::Strikethrough>()->children));
    case Inline::Kind::link: {
      const auto* link = i.as<Inline::Link>();
      return Inline::link(link->destination, oneWordPerLine(link->children));
    }
    case Inline::Kind::image:
      return std::nullopt;
  }
  // Reached only for a kind value the switch does not name.
  return std::nullopt;
}

std::vector<Inline> oneWordPerLine(const std::vector<Inline>& inlines) {
  std::vector<Inline> out;
  for (const Inline& i : inlines)
    if (auto piece = oneWordPerLine(i)) out.push_back(std::move(*piece));
  return out;
}

// Laid out only to be measured: draws nothing, takes no input, and tells its ancestors
// nothing.
class MeasuredOnly final : public ui::detail::Modifier {
 public:
  using Modifier::Modifier;
  // The overrides together paint nothing, hit nothing and report nothing; only the node's measured
  // size is used.
  std::string name() const override { return "MeasuredOnly"; }
  std::vector<const ui::detail::Node*> paintOrder(const ui::detail::Node&) const override {
    return {};
  }
  void render(const ui::detail::Node&, ui::detail::RenderContext&) const override {}
  std::optional<ui::Rect> ownInk(const ui::detail::Node&) const override { return std::nullopt; }
  void transformPreferences(ui::detail::Node&, ui::PreferenceValues& values) const override {
    // Every preference value from inside is discarded, so the measure adds nothing to what the
    // table's layers or ancestors read.
    values = ui::PreferenceValues();
  }
  // Nor is it there for focus or a screen reader: the table reads once.
  bool showsChild(const ui::detail::Node&, const ui::detail::Node&) const override { return false; }
};

// A cell styled as the table styles it, one word a line: its ideal width is the least the
// cell can have without breaking a word.
ui::AnyView WordMeasure(int row, int column, const std::vector<Inline>& inlines) {
  // A cell that `ImageFlow` turns into an image flow gets an empty view in place of a word
  // measure.
  if (ImageFlow::make(inlines)) return ui::EmptyView();
  // Built through the same table cell slot and the same row and column as the real cell, so a
  // style that varies by position styles the measure alike.
  return ui::AnyView(std::make_shared<const MeasuredOnly>(
      ApplyBlockStyle(tableCellSlot(),
                      TableCellConfiguration{row, column, {InlineText(oneWordPerLine(inlines))}})));
}

// The first rows of a long table laid out only to be measured, like `MeasuredOnly`, telling
// its ancestors nothing but its columns' widths, each its widest cell's.
class MeasuredColumns final : public ui::detail::Modifier {
 public:
  // `columns` fixes how many widths are reported; a cell whose column index is negative or not
  // below it is ignored.
  MeasuredColumns(ui::AnyView content, std::size_t columns)
      : Modifier(std::move(content)), columns_(columns) {}
  std::string name() const override { return "MeasuredColumns"; }
  std::vector<const ui::detail::Node*> paintOrder(const ui::detail::Node&) const override {
    return {};
  }
  void render(const ui::detail::Node&, ui::detail::RenderContext&) const override {}
  std::optional<ui::Rect> ownInk(const ui::detail::Node&) const override { return std::nullopt; }
  void transformPreferences(ui::detail::Node&, ui::PreferenceValues& values) const override {
    // Only the sample's real `TableCell`s report anchors here, so each width is the laid-out width
    // of a cell; for example cells 40 and 55 wide in column 0 give widths[0] = 55, and a column
    // with no reported cell stays 0.
    std::vector<double> widths(columns_, 0.0);
    if (const auto* cells = values.find<TableCellBoundsPreference>())
      for (const auto& [index, anchor] : *cells)
        if (index.column >= 0 && static_cast<std::size_t>(index.column) < columns_)
          widths[index.column] = std::max(widths[index.column], anchor.localRect().width);
    // All other values are dropped, so only the widths reach `longTable`'s change handler.
    values = ui::PreferenceValues();
    values.set<TableColumnWidthsPreference>(std::move(widths));
  }
  bool showsChild(const ui::detail::Node&, const ui::detail::Node&) const override { return false; }

 private:
  std::size_t columns_;
};

const std::vector<Inline>& cellInlines(const std::vector<Block::Row>& rows, std::size_t r,
                                       std::size_t c) {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<Inline> kEmptyCell;
  // A row shorter than the column count is padded with empty cells; cells past the column count
  // are never asked for.
  return c < rows[r].size() ? rows[r][c] : kEmptyCell;
}

// The cells of rows [first, last) row by row, then, with `measures`, the word measures of the
// same cells in the same order.
std::vector<ui::AnyView> gridCells(const std::vector<Block::Row>& rows, std::size_t first,
                                   std::size_t last, std::size_t columns, bool measures) {
  // The order is what `TableLayout::metrics` indexes: cell (r, c) at (r - first) * columns + c,
  // and its measure one whole grid later; the views still carry absolute row numbers for styling
  // and anchors.
  std::vector<ui::AnyView> cells;
  cells.reserve((measures ? 2 : 1) * (last - first) * columns);
  for (std::size_t r = first; r < last; ++r)
    for (std::size_t c = 0; c < columns; ++c)
      cells.push_back(TableCell(static_cast<int>(r), static_cast<int>(c), cellInlines(rows, r, c)));
  if (measures)
    for (std::size_t r = first; r < last; ++r)
      for (std::size_t c = 0; c < columns; ++c)
        cells.push_back(
            WordMeasure(static_cast<int>(r), static_cast<int>(c), cellInlines(rows, r, c)));
  return cells;
}

// Rows a band of a long table holds: few enough that a band costs little, many enough that a
// screenful takes a few bands.
constexpr std::size_t kBandRows = 16;

// The table a band of rows [first, last) is part of, in the band's own space: its rows as laid
// out, the columns as wide as given, and a row beyond each edge that the table goes on past,
// so that the border styles draw the lines between bands as between rows. The band draws the
// line above its first row, the one before it none below its last.
TableBounds bandBounds(std::size_t first, std::size_t last, const std::vector<double>& widths,
                       const TableCellBoundsPreference::Value& anchors,
                       const ui::GeometryProxy& proxy, double w) {
  // Band cells report absolute rows; only those in [first, last) are kept, shifted so the band's
  // first row is row 0.
  std::map<TableCellIndex, ui::Rect> frames;
  for (const auto& [index, anchor] : anchors)
    if (index.row >= static_cast<int>(first) && index.row < static_cast<int>(last))
      frames[{index.row - static_cast<int>(first), index.column}] = proxy[anchor];
  // Rows come from the cell frames; the columns found here are then replaced by the given widths.
  TableBounds t = makeTableBounds(last - first, widths.size(), frames, proxy.localFrame());
  // Column c starts after c + 1 border widths and the widths before it: widths {100, 60} with w =
  // 1 give columns at x 1 and 102.
  double x = w;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    t.columns[c] = {x, widths[c]};
    x += widths[c] + w;
  }
  return t;
}

// An empty band, or one whose last row has no frame yet, is returned unchanged.
TableBounds withRowsBeyond(TableBounds t, bool rowAbove, bool rowBelow, double w) {
  if (t.rows.empty() || !isReported(t.rows.back())) return t;
  const double top = t.bounds.minY(), bottom = t.rows.back().minY + t.rows.back().height;
  if (rowAbove) {
    // A row 1 high just above the first row, with the table's outer edge one border width above
    // it, so the border style draws the first row's top line as a line between rows.
    t.rows.insert(t.rows.begin(), {top - 1, 1});
    t.bounds.y = top - 1 - w;
    t.bounds.height += 1 + w;
  }
  if (rowBelow) {
    // Likewise below: with the last row at y 50 and 20 high and w = 1, the extra row sits at y 71
    // and the bounds end at 73.
    t.rows.push_back({bottom + w, 1});
    t.bounds.height = bottom + w + 1 + w - t.bounds.y;
  }
  return t;
}

ui::AnyView TableBand(std::shared_ptr<const std::vector<Block::Row>> rows, std::size_t first,
                      std::size_t last, std::vector<ui::HAlign> alignments, double w,
                      std::optional<std::vector<double>> widths) {
  // The column count comes from the alignments; rows are padded or cut to it.
  const std::size_t columns = alignments.size();
  const bool lastBand = last == rows->size();
  // Builds the background (false) or border (true) layer; everything is captured by value because
  // the closures outlive this call.
  auto layer = [first, last, lastBand, widths, w](bool border) {
    return [first, last, lastBand, widths, w,
            border](const TableCellBoundsPreference::Value& anchors) {
      return ui::GeometryReader([=](const ui::GeometryProxy& proxy) -> ui::AnyView {
        // Until the sample's widths arrive, a band draws neither fills nor lines.
        if (!widths) return ui::EmptyView();
        const TableBounds bounds = bandBounds(first, last, *widths, anchors, proxy, w);
        // `first` is passed so the background style is asked about absolute row numbers, and a
        // pattern by row carries on across bands.
        if (!border) return TableBackgroundView(bounds, static_cast<int>(first));
        // Rows beyond are added only on the sides where the table goes on, and clipping keeps the
        // lines drawn for them out of sight.
        return TableBorderView(withRowsBeyond(bounds, first > 0, !lastBand, w)).clipped();
      });
    };
  };
  // With widths, no word measures are made; without them, the band measures itself. The bottom
  // padding only on the last band leaves one border width between bands, as between rows. The
  // cleared preference keeps band anchors from reaching anything above their own layers.
  return ui::CustomLayout(std::make_shared<TableLayout>(last - first, alignments, w, widths),
                          gridCells(*rows, first, last, columns, !widths))
      .padding(ui::EdgeInsets{w, w, lastBand ? w : 0.0, w})
      .backgroundPreferenceValue<TableCellBoundsPreference>(layer(false))
      .overlayPreferenceValue<TableCellBoundsPreference>(layer(true))
      .transformPreference<TableCellBoundsPreference>(
          [](TableCellBoundsPreference::Value& cells) { cells.clear(); });
}

}  // namespace

void TableCellBoundsPreference::reduce(Value& value, const Value& next) {
  // Entries from `next` overwrite those with the same index; cells from different subtrees merge.
  for (const auto& [index, anchor] : next) value[index] = anchor;
}

// Reported once some cell frame has set the minimum and both values are finite.
bool isReported(const TableBounds::Row& row) {
  return row.minY != kUnreported && std::isfinite(row.minY) && std::isfinite(row.height);
}
bool isReported(const TableBounds::Column& column) {
  return column.minX != kUnreported && std::isfinite(column.minX) && std::isfinite(column.width);
}

TableBounds makeTableBounds(std::size_t rowCount, std::size_t columnCount,
                            const std::map<TableCellIndex, ui::Rect>& frames, ui::Rect bounds) {
  TableBounds t;
  t.bounds = bounds;
  // Rows and columns with no frame keep `kUnreported` and size 0.
  t.rows.assign(rowCount, {kUnreported, 0});
  t.columns.assign(columnCount, {kUnreported, 0});
  for (std::size_t r = 0; r < rowCount; ++r) {
    for (std::size_t c = 0; c < columnCount; ++c) {
      auto found = frames.find({static_cast<int>(r), static_cast<int>(c)});
      if (found == frames.end()) continue;
      const ui::Rect& f = found->second;
      // A row takes its cells' least top and greatest height: cells at y 10 with height 20 and at
      // y 12 with height 18 give a row at 10, 20 high.
      t.rows[r].minY = std::min(t.rows[r].minY, f.minY());
      t.rows[r].height = std::max(t.rows[r].height, f.height);
      t.columns[c].minX = std::min(t.columns[c].minX, f.minX());
      t.columns[c].width = std::max(t.columns[c].width, f.width);
    }
  }
  return t;
}

TableBounds makeTableBounds(std::size_t rowCount, std::size_t columnCount,
                            const TableCellBoundsPreference::Value& anchors,
                            const ui::GeometryProxy& proxy) {
  std::map<TableCellIndex, ui::Rect> frames;
  // Each anchor is resolved into the reader's local space, the space the layers draw in.
  for (const auto& [index, anchor] : anchors) frames[index] = proxy[anchor];
  return makeTableBounds(rowCount, columnCount, frames, proxy.localFrame());
}

ui::HAlign horizontalAlignment(const std::optional<TextTableColumnAlignment>& alignment) {
  // No alignment, and any value other than center or trailing, means leading.
  if (!alignment) return ui::HAlign::leading;
  switch (*alignment) {
    case TextTableColumnAlignment::center:
      return ui::HAlign::center;
    case TextTableColumnAlignment::trailing:
      return ui::HAlign::trailing;
    default:
      return ui::HAlign::leading;
  }
}

TableLayout::Metrics TableLayout::metrics(ui::ProposedSize proposal,
                                          const ui::LayoutSubviews& subviews) const {
  Metrics m;
  const std::size_t columns = alignments_.size();
  // Rows are cut to the subviews present: `rows_` 3 with 2 columns and 5 subviews gives 2 rows; no
  // columns gives none and an empty size.
  const std::size_t rows = columns == 0 ? 0 : std::min(rows_, subviews.size() / columns);
  if (rows == 0 || columns == 0) return m;
  // Cells are row-major, `columns` to a row.
  auto cell = [&](std::size_t r, std::size_t c) -> const ui::LayoutSubview& {
    return subviews[r * columns + c];
  };
  // Given widths, as for the bands of a long table, are used as they are, padded with 0 or cut to
  // the column count; each row is as tall as its tallest cell at those widths.
  if (columnWidths_) {
    m.proposedWidths = *columnWidths_;
    m.proposedWidths.resize(columns, 0.0);
    m.columnWidths = m.proposedWidths;
    m.rowHeights.assign(rows, 0);
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t c = 0; c < columns; ++c)
        m.rowHeights[r] = std::max(
            m.rowHeights[r], cell(r, c).sizeThatFits({m.proposedWidths[c], std::nullopt}).height);
    m.size = {std::accumulate(m.columnWidths.begin(), m.columnWidths.end(), 0.0) +
                  spacing_ * double(columns - 1),
              std::accumulate(m.rowHeights.begin(), m.rowHeights.end(), 0.0) +
                  spacing_ * double(rows - 1)};
    return m;
  }
  // Word measures are used only when a full second grid follows a full first one; otherwise each
  // cell's width at a zero proposal stands in for its longest word.
  const bool measured = subviews.size() >= 2 * rows_ * columns && rows == rows_;
  std::vector<double> ideal(columns, 0), words(columns, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      ideal[c] = std::max(ideal[c], cell(r, c).idealSize().width);
      const double least = measured ? subviews[(rows + r) * columns + c].idealSize().width
                                    : cell(r, c).sizeThatFits({0.0, std::nullopt}).width;
      words[c] = std::max(words[c], least);
    }
  }
  // A column never needs more room for its longest word than its ideal width.
  for (std::size_t c = 0; c < columns; ++c) words[c] = std::min(words[c], ideal[c]);
  // Spacing lies only between columns; the outer border width is padding added by the caller.
  const double spacing = spacing_ * double(columns - 1);
  m.proposedWidths = ideal;
  // Without a finite proposed width, every column keeps its ideal width.
  if (proposal.width && std::isfinite(*proposal.width)) {
    const double available = std::max(0.0, *proposal.width - spacing);
    const double idealSum = std::accumulate(ideal.begin(), ideal.end(), 0.0);
    const double wordSum = std::accumulate(words.begin(), words.end(), 0.0);
    // Columns only shrink, and only when the ideals do not fit; they are never widened past their
    // ideal.
    if (idealSum > available) {
      if (wordSum >= available) {
        // Words must break somewhere: each column gives up its share of the shortfall.
        for (std::size_t c = 0; c < columns; ++c)
          m.proposedWidths[c] = wordSum > 0 ? words[c] * available / wordSum : 0;
      } else {
        // Every column keeps its longest word; the room left goes to the columns that wrap.
        const double flexible = idealSum - wordSum;
        // `flexible` is positive here, as idealSum > available > wordSum. Ideals {100, 50}, words
        // {40, 30} and 110 available leave 40 of 80 flexible points: widths 70 and 40.
        for (std::size_t c = 0; c < columns; ++c)
          m.proposedWidths[c] = words[c] + (ideal[c] - words[c]) * (available - wordSum) / flexible;
      }
    }
  }
  // A column's final width is its widest cell at the proposed width, which can fall below it, or
  // pass it when a word cannot break.
  m.columnWidths.assign(columns, 0);
  m.rowHeights.assign(rows, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const ui::Size s = cell(r, c).sizeThatFits({m.proposedWidths[c], std::nullopt});
      m.columnWidths[c] = std::max(m.columnWidths[c], s.width);
      m.rowHeights[r] = std::max(m.rowHeights[r], s.height);
    }
  }
  m.size = {
      std::accumulate(m.columnWidths.begin(), m.columnWidths.end(), 0.0) + spacing,
      std::accumulate(m.rowHeights.begin(), m.rowHeights.end(), 0.0) + spacing_ * double(rows - 1)};
  return m;
}

// Metrics are recomputed on every call; nothing is cached between sizing and placing.
ui::Size TableLayout::sizeThatFits(ui::ProposedSize proposal,
                                   const ui::LayoutSubviews& subviews) const {
  return metrics(proposal, subviews).size;
}

void TableLayout::placeSubviews(ui::Rect bounds, ui::ProposedSize proposal,
                                const ui::LayoutSubviews& subviews) const {
  // The same metrics as sizing, given the same proposal, so cells land where their sizes were
  // computed.
  const Metrics m = metrics(proposal, subviews);
  const std::size_t columns = alignments_.size();
  double y = bounds.minY();
  for (std::size_t r = 0; r < m.rowHeights.size(); ++r) {
    double x = bounds.minX();
    for (std::size_t c = 0; c < columns; ++c) {
      const auto& cell = subviews[r * columns + c];
      // Each cell is placed with the width it was measured at, so it lays out the same lines
      // again.
      const ui::ProposedSize p{m.proposedWidths[c], std::nullopt};
      const ui::Size s = cell.sizeThatFits(p);
      double dx = 0;
      // Center splits the spare room: a 50-wide cell in an 80-wide column moves 15 right. Cells
      // are centered vertically in their row.
      if (alignments_[c] == ui::HAlign::center) dx = (m.columnWidths[c] - s.width) / 2;
      if (alignments_[c] == ui::HAlign::trailing) dx = m.columnWidths[c] - s.width;
      cell.place({x + dx, y + (m.rowHeights[r] - s.height) / 2}, ui::UnitPoint::topLeading, p);
      x += m.columnWidths[c] + spacing_;
    }
    y += m.rowHeights[r] + spacing_;
  }
  // The word measures are never drawn: placed as measured, the layout made for measuring
  // serves. Cells beyond the table's shape (never made by TableView) are kept out of sight.
  const std::size_t measures = std::min(subviews.size(), 2 * rows_ * columns);
  // This starts after the rows the metrics used, so when fewer rows than `rows_` fitted the
  // subviews, the leftover cells get a zero size here as well.
  for (std::size_t i = m.rowHeights.size() * columns; i < subviews.size(); ++i) {
    const bool measure = i >= rows_ * columns && i < measures;
    subviews[i].place({bounds.minX(), bounds.minY()}, ui::UnitPoint::topLeading,
                      measure ? ui::ProposedSize::unspecified() : ui::ProposedSize{0.0, 0.0});
  }
}

// The rows move into shared ownership so each band of a long table can hold them without copying.
TableView::TableView(std::vector<std::optional<TextTableColumnAlignment>> columnAlignments,
                     std::vector<Block::Row> rows)
    : TableView(std::move(columnAlignments),
                std::make_shared<const std::vector<Block::Row>>(std::move(rows))) {}

TableView::TableView(std::vector<std::optional<TextTableColumnAlignment>> columnAlignments,
                     std::shared_ptr<const std::vector<Block::Row>> rows)
    : rows_(std::move(rows)) {
  // One alignment per column; its length, not the rows, fixes the column count.
  for (const auto& a : columnAlignments) alignments_.push_back(horizontalAlignment(a));
}

// The content is an image flow when the inlines make one, else text; the cell then reports its
// bounds under its absolute row and column for the table's layers and for `MeasuredColumns`.
ui::AnyView TableCell(int row, int column, const std::vector<Inline>& inlines) {
  ui::AnyView content;
  if (auto flow = ImageFlow::make(inlines))
    content = *flow;
  else
    content = InlineText(inlines);
  return ApplyBlockStyle(tableCellSlot(), TableCellConfiguration{row, column, {content}})
      .accessibility(
          {.role = ui::AccessibilityRole::tableCell, .cell = ui::TableCellPosition{row, column}})
      .transformAnchorPreference<TableCellBoundsPreference>(
          [row, column](TableCellBoundsPreference::Value& value, const ui::Anchor& bounds) {
            value[{row, column}] = bounds;
          });
}

ui::AnyView TableView::body(ui::BuildContext& context) const {
  // The border width serves as padding and as spacing between cells, so each line has its own room
  // between rows and columns.
  const double w =
      usableWidth(context.environment().get<TableBorderStyleKey>().strokeStyle.lineWidth);
  const std::size_t columns = alignments_.size();
  const std::size_t rows = rows_->size();
  // Past `kLazyElements` rows the table is built lazily in bands.
  if (rows > kLazyElements) return longTable(context, w);
  // A short table lays out every cell with word measures, and both layers read every cell's
  // anchor.
  std::vector<ui::AnyView> cells = gridCells(*rows_, 0, rows, columns, true);
  auto layer = [rows, columns](bool border) {
    return [rows, columns, border](const TableCellBoundsPreference::Value& anchors) {
      return ui::GeometryReader([rows, columns, border, anchors](const ui::GeometryProxy& proxy) {
        const TableBounds bounds = makeTableBounds(rows, columns, anchors, proxy);
        return border ? TableBorderView(bounds) : TableBackgroundView(bounds);
      });
    };
  };
  return ui::CustomLayout(std::make_shared<TableLayout>(rows, alignments_, w), std::move(cells))
      .accessibilityRole(ui::AccessibilityRole::table)
      .padding(w)
      .backgroundPreferenceValue<TableCellBoundsPreference>(layer(false))
      .overlayPreferenceValue<TableCellBoundsPreference>(layer(true));
}

ui::AnyView TableView::longTable(ui::BuildContext& context, double w) const {
  const ui::Environment& env = context.environment();
  const std::size_t columns = alignments_.size();
  const std::size_t rows = rows_->size();
  // The measured widths live in view state, so they survive rebuilds; empty until the sample
  // reports.
  auto measured = context.state<std::vector<double>>({});
  std::optional<std::vector<double>> widths;
  // Widths are used only with one per column; any other count leaves bands measuring themselves.
  if (measured->size() == columns) widths = *measured;
  const std::size_t sampleRows = std::min(rows, kLazyElements);
  // At most `kLazyElements` rows are laid out with word measures; zero height, clipping and hiding
  // from accessibility leave only the widths it reports. Rows after the sample are laid out at
  // those widths.
  ui::AnyView sample =
      ui::AnyView(std::make_shared<const MeasuredColumns>(
                      ui::CustomLayout(std::make_shared<TableLayout>(sampleRows, alignments_, w),
                                       gridCells(*rows_, 0, sampleRows, columns, true)),
                      columns))
          .frame(std::nullopt, 0.0, ui::Alignment::topLeading)
          .clipped()
          .accessibilityHidden();
  // Rounded up: 40 rows make 3 bands, of 16, 16 and 8 rows.
  const std::size_t bands = (rows + kBandRows - 1) / kBandRows;
  auto band = [rows = rows_, alignments = alignments_, w, widths](std::size_t i) {
    const std::size_t first = i * kBandRows;
    return TableBand(rows, first, std::min(rows->size(), first + kBandRows), alignments, w, widths);
  };
  const double fontSize = styleFontSize(env);
  ui::LazyRowHints hints;
  // The key mixes the band index with the widths, so a band cached before the widths arrived, or
  // under other widths, is not reused.
  hints.key = [widths](std::size_t i) -> std::uint64_t {
    Hasher hasher;
    hasher.combine(static_cast<std::uint64_t>(i));
    if (widths)
      for (double width : *widths) hasher.combine(width);
    return hasher.finalize();
  };
  hints.estimate = [rows, fontSize, w](std::size_t i, double) {
    // The last band holds only the rows left over.
    const std::size_t held = std::min(kBandRows, rows - i * kBandRows);
    // Each row is guessed at 1.25 times the font size plus one border width, plus the top border:
    // 16 rows in a 16-point font with w = 1 come to 337.
    return double(held) * (1.25 * fontSize + w) + w;
  };
  ui::AnyView lazy = ui::LazyVStack(
      ui::HAlign::leading, 0.0, bands, [](std::size_t i) { return ui::Identity(i); },
      std::move(band), std::move(hints));
  return ui::VStack(ui::HAlign::leading, 0.0, {std::move(sample), std::move(lazy)})
      .accessibilityRole(ui::AccessibilityRole::table)
      .onPreferenceChange<TableColumnWidthsPreference>([measured](const std::vector<double>& now) {
        // Setting the state only for a non-empty change rebuilds the table with fixed widths once,
        // not on every report.
        if (!now.empty() && now != measured.get()) measured.set(now);
      });
}

// One fill per cell whose row and column both have frames, colored by the style's background
// function for the absolute row and column, or clear when the style has none; ids by row and
// column keep each fill's identity across updates.
ui::AnyView TableBackgroundView(const TableBounds& bounds, int firstRow) {
  return ui::EnvironmentReader([bounds, firstRow](const ui::Environment& env) {
    const auto& style = env.get<TableBackgroundStyleKey>();
    std::vector<ui::AnyView> fills;
    for (std::size_t r = 0; r < bounds.rows.size(); ++r) {
      if (!isReported(bounds.rows[r])) continue;
      for (std::size_t c = 0; c < bounds.columns.size(); ++c) {
        if (!isReported(bounds.columns[c])) continue;
        const ui::Rect cell = bounds.cell(r, c);
        const ui::Color fill =
            style.background ? style.background(firstRow + int(r), int(c)) : ui::Color::clear();
        fills.push_back(ui::Rectangle()
                            .fill(fill)
                            .frame(cell.width, cell.height)
                            .offset(cell.x, cell.y)
                            .id(ui::Identity::pair(ui::Identity(r), ui::Identity(c))));
      }
    }
    return ui::ZStack(ui::Alignment::topLeading, std::move(fills));
  });
}

ui::AnyView TableBorderView(const TableBounds& bounds) {
  return ui::EnvironmentReader([bounds](const ui::Environment& env) {
    const auto& style = env.get<TableBorderStyleKey>();
    const double w = usableWidth(style.strokeStyle.lineWidth);
    std::vector<ui::AnyView> lines;
    // An empty table, a zero width or a row or column not laid out yet draws nothing.
    const bool drawable = w > 0 && !bounds.rows.empty() && !bounds.columns.empty() &&
                          style.visibleBorders.rectangles &&
                          std::all_of(bounds.rows.begin(), bounds.rows.end(),
                                      [](const auto& r) { return isReported(r); }) &&
                          std::all_of(bounds.columns.begin(), bounds.columns.end(),
                                      [](const auto& c) { return isReported(c); });
    if (!drawable) return ui::ZStack(ui::Alignment::topLeading, {});
    // The border style decides which lines show, as rectangles in the table's space for this line
    // width.
    const auto rects = style.visibleBorders.rectangles(bounds, w);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const ui::Rect& r = rects[i];
      if (!finite(r)) continue;
      ui::AnyView line;
      if (r.height <= w || r.width <= w) {
        // A strip one line wide: one stroke along its middle, flat ends, covering it exactly.
        const bool horizontal = r.height <= w;
        ui::StrokeStyle stroke = style.strokeStyle;
        stroke.cap = ui::StrokeStyle::Cap::butt;
        line = ui::Shape::custom([horizontal](ui::Rect in) {
                 ui::Path path;
                 if (horizontal) {
                   path.moveTo({in.minX(), in.midY()});
                   path.lineTo({in.maxX(), in.midY()});
                 } else {
                   path.moveTo({in.midX(), in.minY()});
                   path.lineTo({in.midX(), in.maxY()});
                 }
                 return path;
               }).stroke(style.color, stroke);
      } else {
        // A larger rectangle is outlined with the stroke inset by half its width, so the whole
        // stroke stays inside the rectangle.
        line = ui::Rectangle().inset(w / 2).stroke(style.color, style.strokeStyle);
      }
      // Ids by index keep each line's identity while the set of rectangles stays the same.
      lines.push_back(line.frame(r.width, r.height).offset(r.x, r.y).id(ui::Identity(i)));
    }
    return ui::ZStack(ui::Alignment::topLeading, std::move(lines));
  });
}

}  // namespace markdown
