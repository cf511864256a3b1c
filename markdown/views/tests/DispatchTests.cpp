/*
 * Tests which view and style each markdown block is given. Paragraphs made only of images become
 * an ImageView or an ImageFlow, and any other paragraph becomes InlineText. Rendered documents use
 * a theme that tags each slot, so a test can find a block kind's frame in the host, or its place
 * in the host's dump. The tests also cover link and image URL resolution, images tied to the other
 * colour scheme, the default and caller-given font size, and that showing unchanged text again
 * builds next to nothing.
 */
#include "MarkdownTestSupport.h"
#include "markdown/BlockView.h"
#include "markdown/ImageViews.h"
#include "markdown/InlineText.h"
#include "markdown/TextStyleAttributesReader.h"

namespace markdown {
namespace {

// Returns null when the view holds some other kind, so ASSERT_TRUE on it checks which view a
// paragraph was dispatched to.
template <class V>
const V* as(const ui::AnyView& view) {
  return dynamic_cast<const V*>(view.get());
}

// Parses the text and takes the inlines of its first block, read as a paragraph; `at(0)` throws if
// the text makes no blocks.
std::vector<Inline> inlinesOf(std::string_view markdown) {
  MarkdownContent content(markdown);
  return content.blocks.at(0).as<Block::Paragraph>()->inlines;
}

TEST(Dispatch, ParagraphsOfImagesTakeImageViewsOrFlows) {
  const auto single = ParagraphContent(inlinesOf("![a](x)"));
  ASSERT_TRUE(as<ImageView>(single));
  EXPECT_EQ(as<ImageView>(single)->source(), "x");
  EXPECT_EQ(as<ImageView>(single)->alt(), "a");
  // An image outside any link has no destination.
  EXPECT_FALSE(as<ImageView>(single)->destination());

  // A link around a lone image still gives one ImageView, which carries the link's target.
  const auto linked = ParagraphContent(inlinesOf("[![a](x)](d)"));
  ASSERT_TRUE(as<ImageView>(linked));
  EXPECT_EQ(as<ImageView>(linked)->destination(), "d");

  // Any text beside an image sends the whole paragraph to InlineText.
  EXPECT_TRUE(as<InlineText>(ParagraphContent(inlinesOf("![a](x) and text"))));
  // A soft break between two images gives a flow of 2 items, the images alone; a hard break gives
  // 3, so the break is kept as an item of its own.
  const auto soft = ParagraphContent(inlinesOf("![a](x)\n![b](y)"));
  ASSERT_TRUE(as<ImageFlow>(soft));
  EXPECT_EQ(as<ImageFlow>(soft)->items().size(), 2u);
  const auto hard = ParagraphContent(inlinesOf("![a](x)\\\n![b](y)"));
  ASSERT_TRUE(as<ImageFlow>(hard));
  EXPECT_EQ(as<ImageFlow>(hard)->items().size(), 3u);
  // A space between images, given as a text inline, is not taken as a break: the paragraph falls
  // back to InlineText.
  EXPECT_TRUE(as<InlineText>(
      ParagraphContent({Inline::image("x", {}), Inline::text(" "), Inline::image("y", {})})));
}

// Only one line feed is dropped: "a\n\n" keeps 2 of its 3 bytes, and text without one keeps its
// length, 0 for empty text.
TEST(Dispatch, CodeAndHTMLBlocksLoseOneFinalLineFeed) {
  EXPECT_EQ(lengthWithoutFinalLineFeed("a\n"), 1u);
  EXPECT_EQ(lengthWithoutFinalLineFeed("a\n\n"), 2u);
  EXPECT_EQ(lengthWithoutFinalLineFeed("a"), 1u);
  EXPECT_EQ(lengthWithoutFinalLineFeed(""), 0u);
}

// Each block kind in the text has its slot's frame; heading2 is not checked because the text has
// none.
TEST(Dispatch, EachBlockKindUsesItsThemeSlot) {
  const char* text =
      "# One\n\n### Three\n\npara\n\n<div>x</div>\n\n> quote\n\n- a\n\n1. b\n\n- [ ] c\n\n"
      "```\ncode\n```\n\n| h |\n|---|\n| c |\n";
  testing::Rendered r(markdownTheme(Markdown(std::string_view(text)), testing::taggedTheme()));
  for (const char* slot : {"slot:heading1", "slot:heading3", "slot:paragraph", "slot:blockquote",
                           "slot:list", "slot:listItem", "slot:codeBlock", "slot:table"})
    EXPECT_TRUE(r.host.frameOf(slot)) << slot;
  // The HTML block is styled as a paragraph, the three lists as lists.
  const std::string dump = r.host.dump();
  // The search includes the line feed so that "id=slot:listItem" is not counted; the three matches
  // are the bulleted, numbered and task lists.
  std::size_t lists = 0, paragraphsWithHTML = 0;
  for (std::size_t at = dump.find("id=slot:list\n"); at != std::string::npos;
       at = dump.find("id=slot:list\n", at + 1))
    ++lists;
  EXPECT_EQ(lists, 3u);
  const auto html = dump.find("markdown::HTMLBlockView");
  ASSERT_NE(html, std::string::npos);
  // Searching backwards from the HTML view finds a paragraph slot earlier in the dump.
  paragraphsWithHTML = dump.rfind("id=slot:paragraph", html) != std::string::npos;
  EXPECT_TRUE(paragraphsWithHTML);
}

// Level 0 takes the heading1 style and the largest int64 level takes heading6.
TEST(Dispatch, HeadingLevelsOutsideOneToSixTakeTheNearestStyle) {
  MarkdownContent content(std::vector<Block>{
      Block::heading(0, {Inline::text("zero")}),
      Block::heading(std::numeric_limits<std::int64_t>::max(), {Inline::text("huge")})});
  testing::Rendered r(markdownTheme(Markdown(content), testing::taggedTheme()));
  EXPECT_TRUE(r.host.frameOf("slot:heading1"));
  EXPECT_TRUE(r.host.frameOf("slot:heading6"));
}

TEST(Dispatch, LinksResolveAgainstTheBaseAndImagesAgainstTheImageBase) {
  // Shared so that the provider and the open action can record into them; each render clears both
  // first.
  auto images = std::make_shared<std::vector<std::optional<foundation::URL>>>();
  auto opened = std::make_shared<std::vector<std::string>>();
  auto provider = AnyImageProvider([images](const std::optional<foundation::URL>& url) {
    images->push_back(url);
    return ui::AnyView();
  });
  auto render = [&](std::optional<foundation::URL> imageBase) {
    images->clear();
    opened->clear();
    ui::AnyView view =
        markdownTheme(Markdown(std::string_view("[link](page)\n\n![i](img.png)\n"),
                               foundation::URL::parse("https://b.org/docs/"), imageBase),
                      testing::taggedTheme());
    testing::Rendered r(
        markdownImageProvider(view, provider), 600,
        ui::Environment().with<ui::OpenURLKey>(ui::OpenURLAction(
            [opened](const foundation::URL& u) { opened->push_back(u.absoluteString()); })));
    // The press and release land 2 points in from the paragraph's left edge, on the link text.
    const ui::Rect link = r.frame("slot:paragraph");
    r.host.pointerPressed(ui::PointerEvent::at({link.x + 2, link.midY()}));
    r.host.pointerReleased(ui::PointerEvent::at({link.x + 2, link.midY()}));
    ASSERT_FALSE(images->empty());
    ASSERT_TRUE(images->back());
    EXPECT_EQ(*opened, std::vector<std::string>{"https://b.org/docs/page"});
  };
  render(std::nullopt);
  EXPECT_EQ(images->back()->absoluteString(), "https://b.org/docs/img.png");
  render(foundation::URL::parse("https://i.org/"));
  EXPECT_EQ(images->back()->absoluteString(), "https://i.org/img.png");
}

// The paragraph style reads the font properties that the text attributes carry when the block is
// built.
TEST(Dispatch, BlocksSeeTheCallersSizeOrThirteenPoints) {
  auto seen = std::make_shared<std::optional<FontProperties>>();
  Theme theme = Theme::basic().paragraph([seen](const BlockConfiguration::Label& label) {
    return TextStyleAttributesReader([seen, label](const ui::AttributeContainer& a) {
      // Records nullopt when no font properties attribute is present, so the ASSERT_TRUE below
      // also checks that one was set.
      const FontProperties* p = a.get<FontPropertiesAttribute>();
      *seen = p ? std::optional<FontProperties>(*p) : std::nullopt;
      return label.body;
    });
  });
  {
    testing::Rendered r(markdownTheme(Markdown(std::string_view("text")), theme));
    ASSERT_TRUE(*seen);
    EXPECT_EQ((*seen)->size, 13);
  }
  {
    testing::Rendered r(
        markdownTextStyle(markdownTheme(Markdown(std::string_view("text")), theme), FontSize(20)));
    ASSERT_TRUE(*seen);
    EXPECT_EQ((*seen)->size, 20);
    EXPECT_EQ((*seen)->scale, 1);
  }
}

TEST(Dispatch, ImagesForTheOtherAppearanceAreLeftOut) {
  auto requested = std::make_shared<std::vector<std::string>>();
  // Requested URLs are recorded in order, with an empty string for an absent URL.
  auto provider = AnyImageProvider([requested](const std::optional<foundation::URL>& url) {
    requested->push_back(url ? url->absoluteString() : "");
    return ui::AnyView();
  });
  const std::string_view text =
      "![d](https://i/dark.png#gh-dark-mode-only)\n\n![l](https://i/light.png#gh-light-mode-only)"
      "\n\n![a](https://i/any.png)\n";
  auto shown = [&](ui::ColorScheme scheme) {
    requested->clear();
    testing::Rendered r(markdownImageProvider(Markdown(text), provider), 600,
                        ui::Environment().with<ui::ColorSchemeKey>(scheme));
    return *requested;
  };
  // Under light, the dark-only image is never requested, and the reverse under dark; the fragment
  // stays in the URL handed to the provider.
  EXPECT_EQ(
      shown(ui::ColorScheme::light),
      (std::vector<std::string>{"https://i/light.png#gh-light-mode-only", "https://i/any.png"}));
  EXPECT_EQ(
      shown(ui::ColorScheme::dark),
      (std::vector<std::string>{"https://i/dark.png#gh-dark-mode-only", "https://i/any.png"}));
}

// Setting a root with equal text after a full update must re-evaluate at most one body.
TEST(Dispatch, ShowingTheSameTextAgainBuildsNothing) {
  ui::ViewHost host(Markdown(std::string_view("# A\n\nText\n")),
                    std::make_shared<ui::FakeTextMeasurer>());
  host.setProposal({600.0, std::nullopt});
  host.update();
  host.resetStats();
  host.setRoot(Markdown(std::string_view("# A\n\nText\n")));
  host.update();
  EXPECT_LE(host.stats().bodiesEvaluated, 1u);
}

}  // namespace
}  // namespace markdown
