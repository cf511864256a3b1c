#include <map>

#include "MarkdownTestSupport.h"
#include "appkit/FakePasteboard.h"
#include "markdown/CodeBlockView.h"
#include "markdown/CodeSyntaxHighlighter.h"
#include "ui/ScrollView.h"

namespace markdown {
namespace {

// A document in a scroll view of 400 by 300 points, its text selectable.
struct Scrolled {
  explicit Scrolled(ui::AnyView document)
      : host(ui::ScrollView(
                 document.textSelection(ui::TextSelectability::enabled)
                     .frame(ui::FrameBounds{.maxWidth = ui::kInfinity}, ui::Alignment::topLeading)),
             std::make_shared<ui::FakeTextMeasurer>()) {
    host.setEnvironment(ui::Environment().with<PasteboardKey>(pasteboard));
    host.setProposal(ui::ProposedSize::of({400, 300}));
    host.update();
  }
  void scroll(double dy) {
    host.scrolled({200, 150}, 0, dy);
    host.update();
    host.update();
  }
  // The text runs drawn, by their text.
  std::map<std::string, ui::Rect> runs() {
    std::map<std::string, ui::Rect> out;
    for (const auto& run : host.render().itemsOf<ui::DisplayItem::TextRun>())
      out.emplace(run.text, run.frame);
    return out;
  }
  std::shared_ptr<appkit::FakePasteboard> pasteboard = std::make_shared<appkit::FakePasteboard>();
  ui::ViewHost host;
};

// Colours nothing; records the rows it was asked for and hands on, as its state, how many rows
// it has passed.
struct CountingHighlighter final : CodeSyntaxHighlighter {
  mutable std::vector<std::size_t> coloured;  // the state each coloured row began with
  mutable std::size_t skipped = 0;
  ui::Text highlightCode(const std::string& code,
                         const std::optional<std::string>&) const override {
    return ui::Text::verbatim(code);
  }
  static std::size_t passed(const RowState& state) {
    return state ? *static_cast<const std::size_t*>(state.get()) : 0;
  }
  ui::Text highlightCodeRow(std::string_view row, bool, const std::optional<std::string>&,
                            RowState& state) const override {
    coloured.push_back(passed(state));
    state = std::make_shared<const std::size_t>(passed(state) + 1);
    return ui::Text::verbatim(std::string(row));
  }
  void skipCodeRow(std::string_view, bool, const std::optional<std::string>&,
                   RowState& state) const override {
    ++skipped;
    state = std::make_shared<const std::size_t>(passed(state) + 1);
  }
};

TEST(LongBlocks, ALongCodeBlockIsMadeInRowsNearWhatShowsAndCopiedWhole) {
  std::string code;
  for (int i = 0; i < 3000; ++i)
    code += "let value" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  const auto highlighter = std::make_shared<CountingHighlighter>();
  Scrolled scrolled(markdownCodeSyntaxHighlighter(
      Markdown(std::string_view("```swift\n" + code + "```\n")), highlighter));
  // The first rows of 32 lines, not all 94, each coloured from where the row above left the
  // highlighter.
  ASSERT_FALSE(highlighter->coloured.empty());
  EXPECT_LT(highlighter->coloured.size(), 30u);
  for (std::size_t i = 0; i < highlighter->coloured.size(); ++i)
    EXPECT_EQ(highlighter->coloured[i], i);
  EXPECT_TRUE(scrolled.runs().count("let value0 = 0"));
  // Lines stand as evenly across a row's edge as within a row.
  scrolled.scroll(400);
  auto runs = scrolled.runs();
  ASSERT_TRUE(runs.count("let value33 = 33"));
  EXPECT_NEAR(runs["let value32 = 32"].y - runs["let value31 = 31"].y,
              runs["let value31 = 31"].y - runs["let value30 = 30"].y, 1e-9);

  // Far down, the rows there are coloured from the state the rows above them leave.
  scrolled.scroll(2000 * 20);
  runs = scrolled.runs();
  EXPECT_FALSE(runs.count("let value0 = 0"));
  EXPECT_GT(highlighter->skipped, 20u);
  EXPECT_GT(highlighter->coloured.back(), 50u);

  // "Copy code" copies all of it, wherever it is scrolled.
  scrolled.scroll(-1e9);
  scrolled.host.update();
  const auto button = scrolled.host.frameOf("copy-code");
  ASSERT_TRUE(button);
  scrolled.host.pointerPressed(ui::PointerEvent::at({button->midX(), button->midY()}));
  scrolled.host.pointerReleased(ui::PointerEvent::at({button->midX(), button->midY()}));
  EXPECT_TRUE(scrolled.pasteboard->string() == code.substr(0, code.size() - 1));
}

TEST(LongBlocks, ALongParagraphIsMadeInRowsThatTogetherAreItsText) {
  std::string paragraph, plain;
  for (int i = 0; i < 440; ++i) {
    const std::string n = std::to_string(i);
    paragraph += "Sentence " + n + " has *emphasis " + n + "* and more words. ";
    plain += "Sentence " + n + " has emphasis " + n + " and more words. ";
  }
  paragraph.pop_back();
  plain.pop_back();
  Scrolled scrolled{Markdown(std::string_view(paragraph))};
  // Rows of its own inside the document's.
  const std::string dump = scrolled.host.dump();
  EXPECT_NE(dump.find("LazyVStack", dump.find("LazyVStack") + 1), std::string::npos);
  // Styled as a whole paragraph is, also in a row after the first.
  scrolled.scroll(800);
  bool italic = false;
  for (const auto& run : scrolled.host.render().itemsOf<ui::DisplayItem::TextRun>())
    if (run.text.starts_with("emphasis ")) italic = italic || run.font.italic;
  EXPECT_TRUE(italic);
  // All of it, selected with a triple click in a row, is the paragraph's text.
  scrolled.host.pointerPressed(ui::PointerEvent::at({20, 150}, 3));
  scrolled.host.pointerReleased(ui::PointerEvent::at({20, 150}, 3));
  EXPECT_TRUE(scrolled.host.selectedText() == plain);
}

}  // namespace
}  // namespace markdown

namespace markdown {
namespace {

TEST(LongBlocks, ALongListMakesOnlyTheItemsNearWhatShows) {
  std::string list;
  for (int i = 0; i < 3000; ++i) list += "- item " + std::to_string(i) + " with *words*\n";
  Scrolled scrolled{Markdown(std::string_view(list))};
  EXPECT_LT(scrolled.host.nodeCount(), 2000u) << scrolled.host.dump().substr(0, 3000);
}

// A table of `rows` rows whose cells are as wide in every row.
std::string tableOf(int rows) {
  std::string table = "| Name | Value | Note |\n|:--|--:|:-:|\n";
  for (int i = 1000; i < 1000 + rows; ++i) {
    const std::string n = std::to_string(i);
    table += "| item " + n + " | " + n + " | *note* " + n + " |\n";
  }
  return table;
}

TEST(LongBlocks, ALongTableMakesOnlyTheRowsNearWhatShowsInColumnsThatLineUp) {
  Scrolled whole{Markdown(std::string_view(tableOf(100)))};
  Scrolled banded{Markdown(std::string_view(tableOf(3000)))};
  EXPECT_LT(banded.host.nodeCount(), 2 * whole.host.nodeCount());
  // What shows first is drawn as the table laid out whole draws it.
  auto shown = [](const std::map<std::string, ui::Rect>& runs) {
    std::map<std::string, ui::Rect> out;
    for (const auto& [text, frame] : runs)
      if (frame.maxY() < 300) out.emplace(text, frame);
    return out;
  };
  const auto first = shown(banded.runs());
  ASSERT_TRUE(first.count("item 1000"));
  EXPECT_EQ(first, shown(whole.runs()));
  // Rows far down stand in the same columns.
  banded.scroll(20000);
  const auto later = banded.runs();
  auto row = later.begin();
  while (row != later.end() && row->first.rfind("item ", 0) != 0) ++row;
  ASSERT_NE(row, later.end());
  const std::string n = row->first.substr(5);
  EXPECT_GT(std::stoi(n), 1300);
  EXPECT_EQ(row->second.minX(), first.at("item 1000").minX());
  ASSERT_TRUE(later.count(n));
  EXPECT_EQ(later.at(n).maxX(), first.at("1000").maxX());
}

}  // namespace
}  // namespace markdown

namespace markdown {
namespace {

TEST(LongBlocks, ALongHTMLBlockIsMadeInRowsAndSelectedWhole) {
  std::string html = "<div>\n";
  for (int i = 0; i < 3000; ++i) html += "<p>line " + std::to_string(i) + "</p>\n";
  html += "</div>";
  Scrolled scrolled{Markdown(std::string_view(html + "\n"))};
  EXPECT_LT(scrolled.host.nodeCount(), 2000u);
  scrolled.host.pointerPressed(ui::PointerEvent::at({20, 20}, 3));
  scrolled.host.pointerReleased(ui::PointerEvent::at({20, 20}, 3));
  EXPECT_TRUE(scrolled.host.selectedText() == html);
}

}  // namespace
}  // namespace markdown
