/*
 * Tests that a host turns a view tree into an accessibility tree. Controls, texts and images get
 * roles and names, while plain layout stacks add no elements. Each test builds views into a test
 * Host, then compares the host's text dump of the tree or queries single elements found by name
 * with find. Rebuilds call setRoot with a freshly built tree and then update, so the checks see
 * the state after one frame. Later tests cover the selections a frame reports, announcements, and
 * keyboard focus moving through the links inside attributed text.
 */
#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "ui/LazyVStack.h"

namespace ui {
namespace {
using testing::Host;
using testing::T;

// The first element of the tree (depth first) whose name is `name`.
AccessibleElement find(const AccessibleElement& from, const std::string& name) {
  // Preorder search: a child's own name is checked first, then the search recurses into that child
  // before the next sibling is tried. So a match nested inside an earlier child wins over a later
  // sibling with the same name.
  for (const auto& c : from.children()) {
    if (c.describe().name == name) return c;
    if (auto inside = find(c, name); inside.isValid()) return inside;
  }
  // A default-constructed element means not found, and callers test it with isValid.
  return {};
}

TEST(ViewAccessibility, ControlsTextsAndImagesHaveRolesAndNamesWhileLayoutShowsThrough) {
  bool on = false;
  int pressed = 0;
  // A factory rather than one tree, so the same window can be built again after the toggle changes
  // and handed to setRoot.
  auto window = [&] {
    return VStack(
        HAlign::leading, 4,
        {HStack({T("Model"), Spacer()}),
         Button([&] { ++pressed; }, HStack({SystemImage("gear"), T("Open Prompt Editor")}))
             .padding(2)
             .focusable("open"),
         Toggle(Binding<bool>([&] { return on; }, [&](bool v) { on = v; }),
                T("Use an alternative method")),
         SystemImage("clock"),  // decoration: no name, not read
         SystemImage("photo").accessibilityLabel("A cat"),
         Button([] {}, T("x")).accessibilityLabel("Clear"), T("hidden").opacity(0),
         T("also hidden").accessibilityHidden()});
  };
  Host h(window());
  // Only named, visible leaves appear. The stacks, the spacer, the unlabeled clock and gear
  // images, the zero-opacity text and the accessibilityHidden text are all absent. The first
  // button is named by its inner text, and the second button's label replaces its own text x.
  EXPECT_EQ(h.host.accessibilityDump(),
            "label \"Model\"\n"
            "button \"Open Prompt Editor\"\n"
            "check box \"Use an alternative method\" unchecked\n"
            "image \"A cat\"\n"
            "button \"Clear\"\n");

  // Pressing and toggling through the elements works the controls.
  const auto root = h.host.accessibleRoot();
  const auto button = find(root, "Open Prompt Editor");
  ASSERT_TRUE(button.isValid());
  EXPECT_TRUE(button.describe().actionable);
  EXPECT_TRUE(button.describe().focusable);
  // perform runs the button's action closure, raising pressed from 0 to 1.
  EXPECT_TRUE(button.perform());
  EXPECT_EQ(pressed, 1);
  // Performing the toggle goes through the Binding setter, so on becomes true; the rebuild below
  // is what the checked value is then read from.
  EXPECT_TRUE(find(root, "Use an alternative method").perform());
  EXPECT_TRUE(on);
  // The rebuilt window's binding getter reads the new value of on, and update runs the frame that
  // refreshes the elements.
  h.host.setRoot(window());
  h.host.update();
  EXPECT_EQ(find(h.host.accessibleRoot(), "Use an alternative method").describe().checked,
            std::optional<bool>(true));
  // A label has no action, so perform returns false. root is the handle taken before the rebuild,
  // and it still answers for the label's parent.
  EXPECT_FALSE(find(root, "Model").perform());
  EXPECT_EQ(find(root, "Model").parent(), root);
}

TEST(ViewAccessibility, ListsHeadingsAndLinksAndTheWholeTextOfAMessage) {
  AttributeContainer link;
  link.link = foundation::URL::parse("https://example.org/docs");
  AttributedString paragraph("Read ");
  paragraph.append("the docs", link);
  paragraph.append(" first.");
  std::vector<std::string> opened;
  // The text given to accessibilityText is the whole raw message, heading mark included, which the
  // element reports in place of what the stack draws.
  auto message = std::make_shared<const std::string>("# Title\nRead the docs first.\nAnd more");
  // A 400-wide host with no fixed height.
  Host h(VStack({
                    VStack({HStack({T("⌨️"), T("Use typed command")})
                                .accessibilityRole(AccessibilityRole::listItem),
                            HStack({T("😀"), T("Summarize")})
                                .accessibilityRole(AccessibilityRole::listItem)
                                .accessibilitySelected(true)})
                        .accessibilityRole(AccessibilityRole::list),
                    VStack({T("Title").accessibilityHeading(1),
                            AnyView(Text::attributed(paragraph)).font(Font::system(10))})
                        .accessibilityText([message] { return *message; }),
                })
             .environment<OpenURLKey>(OpenURLAction(
                 [&](const foundation::URL& url) { opened.push_back(url.absoluteString()); })),
         {400, {}});
  // Each list item is named by its children's names joined with a space, and the selected item is
  // marked selected. The link is a child of the paragraph's label, and the outer stacks add
  // nothing.
  EXPECT_EQ(h.host.accessibilityDump(),
            "list\n"
            "  list item \"⌨️ Use typed command\"\n"
            "    label \"⌨️\"\n"
            "    label \"Use typed command\"\n"
            "  list item \"😀 Summarize\" selected\n"
            "    label \"😀\"\n"
            "    label \"Summarize\"\n"
            "text text=\"# Title\nRead the docs first.\nAnd more\"\n"
            "  heading \"Title\" level=1\n"
            "  label \"Read the docs first.\"\n"
            "    link \"the docs\"\n");
  // Because the outer VStack adds no element, the list is the root's first child and the text
  // element its second.
  const auto text = h.host.accessibleRoot().children()[1];
  EXPECT_TRUE(text.describe().hasText);
  EXPECT_EQ(text.text(), *message);  // not what is drawn of it
  const auto docs = find(text, "the docs");
  ASSERT_TRUE(docs.isValid());
  EXPECT_EQ(docs.parent(), find(text, "Read the docs first."));
  const auto frame = docs.frame();
  ASSERT_TRUE(frame);
  // The link starts 30 past the paragraph, after the five characters of "Read ", and its eight
  // characters span 48. Both give 6 per character at this font.
  EXPECT_EQ(frame->x - find(text, "Read the docs first.").frame()->x, 30);  // after "Read "
  EXPECT_EQ(frame->width, 48);
  // Performing a link calls the OpenURLAction from the environment with the link's URL.
  EXPECT_TRUE(docs.perform());
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/docs"});
}

TEST(ViewAccessibility, TheFocusedElementAndTheFocusHandler) {
  int moves = 0;
  Host h(VStack({Button([] {}, T("One")).focusable("one"),
                 Toggle(Binding<bool>::constant(true), T("Two")).focusable("two")}));
  // The handler runs once for each focus move.
  h.host.setAccessibilityFocusHandler([&] { ++moves; });
  // Nothing is focused until the first focusNext.
  EXPECT_FALSE(h.host.focusedAccessibleElement().isValid());
  // focusNext goes to the first focusable view in tree order, the button One.
  h.host.focusNext();
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(h.host.focusedAccessibleElement().describe().name, "One");
  EXPECT_TRUE(h.host.focusedAccessibleElement().describe().focused);
  // Focusing through the element moves the layer's focus.
  EXPECT_TRUE(find(h.host.accessibleRoot(), "Two").focus());
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(h.host.focusedId(), std::optional<Identity>(Identity("two")));
  // The dump marks the constant-true toggle checked and the focused element focused.
  EXPECT_EQ(h.host.accessibilityDump(), "button \"One\"\ncheck box \"Two\" checked focused\n");
}

TEST(ViewAccessibility, ElementsGoWithTheirViewsAndALazyStackListsOnlyWhatItMade) {
  auto window = [](bool shown) {
    // A lazy stack of 1000 rows, each identified by its index and built from it.
    return ScrollView(LazyVStack(
                          HAlign::leading, 0, 1000,
                          [](std::size_t i) { return Identity(std::int64_t(i)); },
                          [](std::size_t i) { return T("Chat " + std::to_string(i)); }))
        .accessibilityRole(AccessibilityRole::list)
        .overlay(If(shown, Button([] {}, T("Stop"))));
  };
  // A 200 by 120 host, small enough that only a handful of rows are made.
  Host h(window(true), {200, 120});
  // The scroll view given the list role is the root's first child, and its children are the rows
  // the lazy stack made.
  const auto list = h.host.accessibleRoot().children().front();
  const auto rows = list.children();
  EXPECT_GT(rows.size(), 5u);
  EXPECT_LT(rows.size(), 50u);  // ten rows fit, and a few around them; not a thousand
  const auto stop = find(h.host.accessibleRoot(), "Stop");
  ASSERT_TRUE(stop.isValid());
  h.host.setRoot(window(false));
  h.host.update();
  // The handle taken before the rebuild goes invalid once its view is gone, and perform on it
  // returns false. The list stayed, so its handle is still valid.
  EXPECT_FALSE(stop.isValid());
  EXPECT_FALSE(stop.perform());
  EXPECT_TRUE(list.isValid());
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {
using testing::Host;
using testing::T;

// Three list items named Row 0 to Row 2. Only the one at index selected is marked, so an index
// outside 0 to 2, such as -1, selects none.
AnyView Rows(int selected) {
  std::vector<AnyView> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(HStack({T("Row " + std::to_string(i))})
                       .accessibilityRole(AccessibilityRole::listItem)
                       .accessibilitySelected(i == selected));
  return VStack(std::move(rows)).accessibilityRole(AccessibilityRole::list);
}

// Reduces the selections reported for the last frame to each row's name, paired with whether that
// row appeared in the frame.
std::vector<std::pair<std::string, bool>> selections(const ViewHost& host) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& s : host.accessibilitySelectionsOfLastFrame())
    out.emplace_back(s.row.describe().name, s.appeared);
  return out;
}

TEST(ViewAccessibility, ARowThatBecomesTheSelectedOneIsToldForItsFrame) {
  Host h(Rows(0));
  using Told = std::vector<std::pair<std::string, bool>>;
  // The first frame reports Row 0 with appeared true, since the row arrived already selected.
  EXPECT_EQ(selections(h.host), (Told{{"Row 0", true}})) << "came selected";
  h.host.setRoot(Rows(2));
  h.host.update();
  // Moving the selection to Row 2 reports that row with appeared false, since it already existed.
  EXPECT_EQ(selections(h.host), (Told{{"Row 2", false}}));
  h.host.setRoot(Rows(2));
  h.host.update();
  EXPECT_EQ(selections(h.host), Told{}) << "a frame that moved nothing tells nothing";
  h.host.setRoot(Rows(-1));
  h.host.update();
  EXPECT_EQ(selections(h.host), Told{}) << "none selected: nothing to tell";
}

TEST(ViewAccessibility, AnAnnouncementIsSaidWhenANewOneComesNotWhenTheViewAppears) {
  std::vector<std::string> said;
  auto window = [](Announcement a) { return T("panel").accessibilityAnnouncement(std::move(a)); };
  // The handler is set after the host is built, so the announcement present when the view appears
  // is never passed on.
  Host h(window({3, "standing"}));
  h.host.setAccessibilityAnnouncementHandler([&](const std::string& m) { said.push_back(m); });
  // Same id and message as before, so nothing is said.
  h.host.setRoot(window({3, "standing"}));
  h.host.update();
  // A new id 4 is said, and id 5 with the same message is said again. What counts is a new id, not
  // new text, and repeating 5 says nothing.
  h.host.setRoot(window({4, "Answer complete"}));
  h.host.update();
  h.host.setRoot(window({5, "Answer complete"}));
  h.host.update();
  h.host.setRoot(window({5, "Answer complete"}));
  h.host.update();
  EXPECT_EQ(said, (std::vector<std::string>{"Answer complete", "Answer complete"}));
}

TEST(ViewAccessibility, TabReachesEachLinkOfATextAndControlsKnownByNoName) {
  AttributeContainer one, two;
  one.link = foundation::URL::parse("https://example.org/one");
  two.link = foundation::URL::parse("https://example.org/two");
  AttributedString paragraph("See ");
  paragraph.append("one", one);
  paragraph.append(" and ");
  paragraph.append("two", two);
  std::vector<std::string> opened;
  int copied = 0, moves = 0;
  Host h(VStack({Button([] {}, T("First")).focusable("first"),
                 AnyView(Text::attributed(paragraph)).font(Font::system(10)),
                 Button([&] { ++copied; }, T("Copy")).focusable()})
             .environment<OpenURLKey>(OpenURLAction(
                 [&](const foundation::URL& url) { opened.push_back(url.absoluteString()); })),
         {400, {}});
  h.host.setAccessibilityFocusHandler([&] { ++moves; });
  // Returns the focused element's role name and name, and checks along the way that the element
  // reports itself focused.
  auto focused = [&] {
    const auto e = h.host.focusedAccessibleElement();
    const auto d = e.describe();
    EXPECT_TRUE(d.focused) << d.name;
    return roleName(d.role) + " " + d.name;
  };
  // Presses tab, or shift-tab when back is true, and expects the host to take the key. It then
  // runs a frame and returns what is now focused.
  auto tab = [&](bool back = false) {
    KeyEvent k = KeyEvent::of(Key::tab);
    k.modifiers.shift = back;
    EXPECT_TRUE(h.host.keyPressed(k));
    h.host.update();
    return focused();
  };
  // Focus starts on the first button, so the first tab moves into the paragraph's links.
  h.host.focus("first");
  EXPECT_EQ(tab(), "link one");
  EXPECT_EQ(tab(), "link two");
  // Enter on a focused link opens it through the environment's action.
  EXPECT_TRUE(h.host.keyPressed(KeyEvent::of(Key::enter)));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/two"});
  EXPECT_EQ(tab(), "button Copy");
  // Space presses the focused button.
  EXPECT_TRUE(h.host.keyPressed(KeyEvent::of(Key::space)));
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(tab(true), "link two");
  EXPECT_EQ(tab(true), "link one");
  EXPECT_EQ(tab(true), "button First");
  // Seven moves: the explicit focus on first plus six tabs.
  EXPECT_EQ(moves, 7);
  // A click opens a link or presses the button and leaves the keyboard where it is.
  const Rect copy = *h.host.accessibleRoot().children()[2].frame();
  h.click({copy.midX(), copy.midY()});
  EXPECT_EQ(copied, 2);
  // The click pressed Copy but left focus on first, where the shift-tabs had put it.
  EXPECT_EQ(h.host.focusedId(), std::optional<Identity>(Identity("first")));
}

}  // namespace
}  // namespace ui
