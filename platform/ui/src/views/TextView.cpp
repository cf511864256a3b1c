/*
 * Draws attributed text as a primitive node and lets the user select it, follow its links by
 * pointer or keyboard, and copy what is selected. The view flattens its text once into runs and a
 * plain string. Each node keeps its own state in TextLayouts: layouts by width, the placed layout,
 * the selection and the focused link. sizeThatFits and placeChildren fill that state, and
 * rendering, hit-testing, selection and accessibility read the placed layout, so they do nothing
 * before placement. With a TextSelectionGroup in the environment, the selection is a range of the
 * group's text shifted by TextSelectionOffsetKey, so several rows select as one text.
 */
#include <foundation/UTF8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "TextLayoutOfNode.h"
#include "ui/FakeTextMeasurer.h"
#include "ui/SystemEnvironment.h"
#include "ui/TextSelectionGroup.h"
#include "ui/TextValue.h"
#include "ui/node/Primitive.h"

namespace ui {
namespace detail {
namespace {

// A text selection: byte offsets where it started and where it is now.
struct Selection {
  // anchor stays where the press landed and focus follows the drag, so either may be the smaller;
  // begin and end order them (anchor 8, focus 3 gives begin 3, end 8).
  std::size_t anchor = 0, focus = 0;
  // Set for drags, double-click words and triple-click selections; a release after such a
  // selection does not open a link.
  bool dragged = false;
  std::size_t begin() const { return std::min(anchor, focus); }
  std::size_t end() const { return std::max(anchor, focus); }
};

// Laid-out text by proposed width, so measuring and placing share one layout.
struct TextLayouts {
  struct Entry {
    std::optional<double> width;
    TextLayout layout;
  };
  // At most four entries, oldest first; a width of nullopt is the unconstrained layout.
  std::vector<Entry> entries;
  // The layout drawn, kept apart: measuring at other widths must not evict it.
  std::optional<TextLayout> placed;
  // Used only when no TextSelectionGroup is in the environment; a group keeps its own selection.
  Selection selection;
  // The link that has the keyboard, while the text has it.
  int focusedLink = -1;
};

class TextView final : public Primitive {
 public:
  explicit TextView(Text text) : text_(std::move(text)) {}
  // Its runs point into its text.
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;
  std::string name() const override { return "Text"; }
  std::string describe(const Node&) const override {
    std::string s = text_.plainText();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return "\"" + s + "\"";
  }
  bool equals(const View& other) const override {
    auto* o = dynamic_cast<const TextView*>(&other);
    // Only the text is compared, so two TextViews with equal text count as equal.
    return o && o->text_ == text_;
  }
  // Every cached layout was made from the old text, so all are dropped, the placed one too, until
  // the next layout pass.
  void didUpdate(Node& node) const override {
    auto& cache = node.local<TextLayouts>();
    cache.entries.clear();
    cache.placed.reset();
    // A selection outlives text changes (a streamed answer grows) but not its end.
    const std::size_t size = flat().plain.size();
    // Clamping to the new size: a selection 10..20 over a text now 15 bytes long becomes 10..15.
    cache.selection.anchor = std::min(cache.selection.anchor, size);
    cache.selection.focus = std::min(cache.selection.focus, size);
  }

  // Looks up an exact width match; on a miss it lays out with the environment's measurer. The
  // returned reference lasts only until the next call on this node, because a push may move the
  // entries.
  const TextLayout& layoutFor(Node& node, std::optional<double> width) const {
    auto& cache = node.local<TextLayouts>();
    for (const auto& e : cache.entries)
      if (e.width == width) return e.layout;
    // With four entries cached, the oldest is evicted before the new one is added.
    if (cache.entries.size() >= 4) cache.entries.erase(cache.entries.begin());
    const auto& measurer = node.environment().get<TextMeasurerKey>();
    cache.entries.push_back(
        {width, measurer->layout(text_, defaultsOf(node.environment()), width)});
    return cache.entries.back().layout;
  }
  // Null until placeChildren has run on this node, and again after didUpdate.
  const TextLayout* placed(const Node& node) const {
    auto* cache = node.localIfAny<TextLayouts>();
    return cache && cache->placed ? &*cache->placed : nullptr;
  }

  Size sizeThatFits(Node& node, ProposedSize p) const override {
    return layoutFor(node, p.width).size;
  }
  // The layout depends on the proposed width only.
  bool ignoresProposedHeight(const Node&) const override { return true; }
  void placeChildren(Node& node, Size, ProposedSize p) const override {
    // Copied out of the cache, so later measuring at other widths cannot evict what is drawn.
    node.local<TextLayouts>().placed = layoutFor(node, p.width);
  }
  double guide(const Node& node, VAlign g) const override {
    return textGuide(*this, node, placed(node), g);
  }

  // The selection highlight and the link ring go into the list before the glyphs, so text draws
  // over them.
  void render(const Node& node, RenderContext& context) const override {
    const TextLayout* layout = placed(node);
    if (!layout) return;
    const Rect box = windowRect(node, context);
    const auto& runs = flat().runs;
    const std::string& plain = flat().plain;
    const Color foreground = resolvedForeground(node.environment());
    renderSelection(node, context, *layout, box);
    renderLinkRing(node, context, box);
    const Color tint = node.environment().get<TintKey>();
    for (const auto& f : layout->fragments) {
      // A fragment whose run index is out of range is skipped.
      if (f.run >= runs.size()) continue;
      const auto& run = runs[f.run];
      const Rect frame = f.frame.offsetBy(box.x, box.y);
      // Fragments whose glyph ink the context will not show are skipped.
      if (!context.mayShow(glyphInk(frame))) continue;
      const auto& a = run.attributes;
      // The run's own colour wins, then the tint for a link, then the environment's foreground.
      const Color color = a.foregroundColor.value_or(a.link ? tint : foreground);
      if (run.image) {
        // Symbols take the text's colour; pictures keep their own.
        std::optional<Rgba> tint;
        if (run.image->kind() == Image::Kind::symbol) tint = color.resolve(context.scheme);
        context.list.add(DisplayItem::DrawImage{*run.image, frame, tint});
        continue;
      }
      DisplayItem::TextRun item;
      item.text = plain.substr(f.begin, f.end - f.begin);
      item.font = f.font;
      item.color = color.resolve(context.scheme);
      item.frame = frame;
      // Fragment baselines are relative to the text, so the box's top is added.
      item.baseline = box.y + f.baseline;
      if (a.backgroundColor) item.background = a.backgroundColor->resolve(context.scheme);
      // A decoration without its own colour takes the run's colour.
      auto decoration = [&](const std::optional<LineStyle>& style) {
        std::optional<DisplayItem::Decoration> d;
        if (style)
          d = DisplayItem::Decoration{style->pattern,
                                      style->color.value_or(color).resolve(context.scheme)};
        return d;
      };
      item.underline = decoration(a.underlineStyle);
      item.strikethrough = decoration(a.strikethroughStyle);
      item.kern = a.kern.value_or(0);
      item.tracking = a.tracking.value_or(0);
      context.list.add(std::move(item));
    }
  }

  std::optional<Rect> ownInk(const Node& node) const override {
    // Starts from the node's bounds and grows to the lines, the glyph ink and the focus ring with
    // its stroke, since these can reach past the frame.
    Rect ink{0, 0, node.size().width, node.size().height};
    if (const TextLayout* layout = placed(node)) {
      for (const auto& line : layout->lines) ink = ink.united(line.frame);
      for (const auto& f : layout->fragments) ink = ink.united(glyphInk(f.frame));
    }
    if (auto ring = linkRing(node))
      ink = ink.united(ring->insetBy(-kFocusRingWidth, -kFocusRingWidth));
    return ink;
  }

  // Links are reached by Tab, one after the other, the one with the keyboard ringed; Return or
  // Space opens it.
  bool hasLinks() const {
    // True as soon as any run carries a link.
    for (const auto& r : flat().runs)
      if (r.attributes.link) return true;
    return false;
  }
  // -1 means no link has the keyboard, which also holds when the node has no cache yet.
  static int focusedLinkOf(const Node& node) {
    auto* cache = node.localIfAny<TextLayouts>();
    return cache ? cache->focusedLink : -1;
  }
  std::optional<Identity> focusId(const Node& node) const override {
    // Focusable only with at least one link and while enabled.
    if (!hasLinks() || !node.environment().get<IsEnabledKey>()) return std::nullopt;
    return nodeFocusId(node);
  }
  // A click opens a link and leaves the keyboard where it is.
  bool focusesOnPress(const Node&) const override { return false; }
  void focusChanged(Node& node, bool focused, FocusMove move) const override {
    const int count = int(accessibleLinks(node).size());
    node.local<TextLayouts>().focusedLink =
        !focused || count == 0 ? -1 : (move == FocusMove::backward ? count - 1 : 0);
    node.invalidateInk();
  }
  int focusedPart(const Node& node) const override { return focusedLinkOf(node); }
  bool focusPart(Node& node, int part) const override {
    // An index outside the links returns false, so Tab past either end leaves key unhandled.
    if (part < 0 || part >= int(accessibleLinks(node).size())) return false;
    // Re-focusing the same link is a success that needs no redraw.
    if (node.local<TextLayouts>().focusedLink == part) return true;
    node.local<TextLayouts>().focusedLink = part;
    node.invalidateInk();
    node.host().setNeedsFrame();
    node.host().accessibilityFocusMoved();
    return true;
  }
  bool key(Node& node, const KeyEvent& event) const override {
    const int current = focusedLinkOf(node);
    // Keys are taken only while one of this text's links has the keyboard.
    if (current < 0) return false;
    const auto& mods = event.modifiers;
    if (event.key == Key::tab && !mods.control && !mods.alt && !mods.super)
      return focusPart(node, mods.shift ? current - 1 : current + 1);
    // Enter or Space with no modifiers opens the link; the key counts as handled even when there
    // is no open action.
    if ((event.key == Key::enter || event.key == Key::space) && mods.none()) {
      const auto links = accessibleLinks(node);
      if (current < int(links.size()) && links[std::size_t(current)].open)
        links[std::size_t(current)].open();
      return true;
    }
    return false;
  }
  // The ring around the focused link, in the text's coordinates.
  std::optional<Rect> linkRing(const Node& node) const {
    const int current = focusedLinkOf(node);
    if (current < 0) return std::nullopt;
    const auto links = accessibleLinks(node);
    if (current >= int(links.size())) return std::nullopt;
    // The outset grows by half the stroke width, so the stroke's inner edge sits kFocusRingOutset
    // beyond the link's frame.
    const double out = kFocusRingOutset + kFocusRingWidth / 2;
    return links[std::size_t(current)].frame.insetBy(-out, -out);
  }
  void renderLinkRing(const Node& node, RenderContext& context, const Rect& box) const {
    const auto ring = linkRing(node);
    if (!ring) return;
    StrokeStyle style;
    style.lineWidth = kFocusRingWidth;
    // The link frame is in text coordinates, so it is shifted by the window box.
    context.list.add(DisplayItem::StrokePath{
        Path::roundedRect(ring->offsetBy(box.x, box.y), kButtonCornerRadius + kFocusRingOutset),
        Color::accent().resolve(context.scheme), style});
  }

  // Links take clicks (the environment's open-URL action opens them); selectable text takes
  // presses and drags.
  static bool selectable(const Node& node) {
    return node.environment().get<TextSelectabilityKey>() == TextSelectability::enabled;
  }
  bool takesPointer(const Node& node) const override {
    // Selectable text takes every press; otherwise only text with a link does.
    if (selectable(node)) return true;
    for (const auto& r : flat().runs)
      if (r.attributes.link) return true;
    return false;
  }
  std::optional<std::size_t> linkAt(const Node& node, Point local) const {
    const TextLayout* layout = placed(node);
    if (!layout) return std::nullopt;
    // Hit-testing uses the placed layout; the run must exist and carry a link.
    const auto run = layout->runAt(local);
    const auto& runs = flat().runs;
    if (run && *run < runs.size() && runs[*run].attributes.link) return run;
    return std::nullopt;
  }
  std::optional<CursorShape> cursor(const Node& node, Point local) const override {
    // A link's hand wins over the selection I-beam.
    if (linkAt(node, local)) return CursorShape::pointingHand;
    if (selectable(node)) return CursorShape::iBeam;
    return std::nullopt;
  }

  // The x of a byte offset inside a fragment: the width of the fragment's text before it.
  double xOf(const Node& node, const TextLayout::Fragment& f, std::size_t offset) const {
    // Offsets before or after the fragment clamp to its edges; an image run has no positions
    // inside it.
    if (offset <= f.begin) return f.frame.x;
    if (offset >= f.end) return f.frame.maxX();
    const auto& runs = flat().runs;
    if (f.run >= runs.size() || runs[f.run].image) return f.frame.x;
    const std::string& plain = flat().plain;
    // Spaces as no-break spaces: trailing spaces would hang outside the measured width.
    std::string piece;
    // Measures the fragment's text up to the offset with the run's attributes, unconstrained, and
    // adds that width to the fragment's x.
    for (char c : plain.substr(f.begin, offset - f.begin)) {
      if (c == ' ')
        piece += "\xC2\xA0";
      else
        piece += c;
    }
    const Text prefix = Text::attributed(AttributedString(piece, runs[f.run].attributes));
    const auto& measurer = node.environment().get<TextMeasurerKey>();
    return f.frame.x +
           measurer->layout(prefix, defaultsOf(node.environment()), std::nullopt).size.width;
  }

  // The byte offset nearest to a point: the closest character boundary on the line under it.
  std::size_t offsetAt(const Node& node, Point p) const {
    const TextLayout* layout = placed(node);
    if (!layout || layout->lines.empty()) return 0;
    // The line is the first whose bottom lies below the point, else the last line.
    std::size_t line = 0;
    while (line + 1 < layout->lines.size() && p.y >= layout->lines[line].frame.maxY()) ++line;
    const auto& l = layout->lines[line];
    // Above the first line gives its start and below the last gives its end, so drags past the
    // text select to its edges.
    if (p.y < layout->lines.front().frame.y) return layout->lines.front().begin;
    if (p.y >= layout->lines.back().frame.maxY()) return layout->lines.back().end;
    // Starts from the line's begin at its left edge, then tries each character boundary of each
    // fragment on the line and keeps the first nearest one. Each try lays out a prefix through
    // xOf.
    std::size_t best = l.begin;
    double bestDistance = std::abs(p.x - l.frame.x);
    const std::string& plain = flat().plain;
    for (const auto& f : layout->fragments) {
      if (f.line != line) continue;
      for (std::size_t o = f.begin; o <= f.end && o <= l.end;) {
        const double d = std::abs(p.x - xOf(node, f, o));
        if (d < bestDistance) {
          bestDistance = d;
          best = o;
        }
        if (o == f.end) break;
        // Steps by the decoded UTF-8 length, at least one byte, so the loop always advances and
        // stops only on character boundaries.
        o += std::max<std::size_t>(1, foundation::utf8::decode(plain, o).length);
      }
    }
    return best;
  }

  // The word (letters and digits) or the run of other characters around an offset.
  std::pair<std::size_t, std::size_t> wordAt(std::size_t offset) const {
    const std::string& plain = flat().plain;
    // Any byte of 0x80 or above counts as a word byte, so non-ASCII characters join words, as do
    // underscore and apostrophe.
    auto isWordByte = [&](std::size_t i) {
      const unsigned char c = static_cast<unsigned char>(plain[i]);
      return c >= 0x80 || std::isalnum(c) || c == '_' || c == '\'';
    };
    if (plain.empty()) return {0, 0};
    // An offset at the end uses the last byte. In "hi there", offset 1 gives 0..2 ("hi") and
    // offset 2, the space, gives 2..3.
    std::size_t at = std::min(offset, plain.size() - 1);
    const bool word = isWordByte(at);
    // Grows both ways while bytes keep the same class, never across a line break.
    std::size_t begin = at, end = at;
    while (begin > 0 && isWordByte(begin - 1) == word && plain[begin - 1] != '\n') --begin;
    while (end < plain.size() && isWordByte(end) == word && plain[end] != '\n') ++end;
    return {begin, end};
  }

  void pointer(Node& node, PointerPhase phase, const PointerEvent& event,
               bool inside) const override {
    // Presses and moves of selectable text never reach the link code; a release after a drag is
    // swallowed, while a plain click falls through to open a link.
    if (selectable(node)) {
      if (phase == PointerPhase::pressed) {
        press(node, event);
        node.host().setNeedsFrame();
        return;
      }
      if (phase == PointerPhase::moved) {
        drag(node, event.location);
        return;
      }
      if (phase == PointerPhase::released && selectionIn(node).dragged) return;  // no link
    }
    // A link opens only on a release inside the text, on a run that has a link.
    if (phase != PointerPhase::released || !inside) return;
    if (const auto run = linkAt(node, event.location))
      node.environment().get<OpenURLKey>()(*flat().runs[*run].attributes.link);
  }

  // A press starts a selection: a caret, a word (double click) or everything (triple click).
  void press(Node& node, const PointerEvent& event) const {
    const std::size_t size = flat().plain.size();
    const std::size_t at = offsetAt(node, event.location);
    Selection sel{at, at, false};
    // A double click selects the word under the press; a triple click is settled below, per group
    // or not.
    if (event.clickCount == 2) {
      const auto [b, e] = wordAt(at);
      sel = {b, e, true};
    }
    const auto& group = node.environment().get<TextSelectionGroupKey>();
    if (!group) {
      // Without a group a triple click selects this whole text.
      if (event.clickCount >= 3) sel = {0, size, true};
      node.host().selectionStarted(node);
      node.local<TextLayouts>().selection = sel;
      return;
    }
    node.host().selectionStarted(group);
    const std::size_t offset = node.environment().get<TextSelectionOffsetKey>();
    if (event.clickCount >= 3)
      group->select({0, group->length(), true});
    else
      group->select({offset + sel.anchor, offset + sel.focus, sel.dragged});
  }

  // Without a group only the focus moves within this text; with one, groupOffsetAt lets the drag
  // reach other rows. Redraws only when the focus changes.
  void drag(Node& node, Point location) const {
    const auto& group = node.environment().get<TextSelectionGroupKey>();
    if (!group) {
      auto& sel = node.local<TextLayouts>().selection;
      const std::size_t at = offsetAt(node, location);
      if (at == sel.focus) return;
      sel.focus = at;
      sel.dragged = true;
      node.host().setNeedsFrame();
      return;
    }
    const std::size_t at = groupOffsetAt(node, location);
    const auto& sel = group->selection();
    if (at == sel.focus) return;
    group->select({sel.anchor, at, true});
    node.host().setNeedsFrame();
  }

  // Where a point (in this row's coordinates) falls in the group's text: in this row, or in the
  // row of the group laid out nearest to it.
  std::size_t groupOffsetAt(Node& node, Point local) const {
    const auto& group = node.environment().get<TextSelectionGroupKey>();
    const std::size_t offset = node.environment().get<TextSelectionOffsetKey>();
    // A point within this row's height resolves in this row alone.
    if (local.y >= 0 && local.y < node.size().height) return offset + offsetAt(node, local);
    // The rows are the texts of the group below the outermost node inside it.
    Node* root = &node;
    // The walk stops at the outermost ancestor still in the same group; its subtree holds every
    // row that has a node.
    while (root->parent() && root->parent()->environment().get<TextSelectionGroupKey>() == group)
      root = root->parent();
    const Point origin = windowOrigin(node);
    const Point point{origin.x + local.x, origin.y + local.y};
    Node* nearest = &node;
    double nearestDistance = std::numeric_limits<double>::infinity();
    Point nearestOrigin = origin;
    // Depth-first over that subtree, keeping the placed TextView of the group nearest in y (0 when
    // the point is inside); ties keep the one found first. Rows without nodes are never
    // candidates.
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
      Node* n = pending.back();
      pending.pop_back();
      for (const auto& child : n->children()) pending.push_back(child.get());
      const auto* text = dynamic_cast<const TextView*>(n->primitive());
      if (!text || !text->placed(*n) || n->environment().get<TextSelectionGroupKey>() != group)
        continue;
      const Point o = windowOrigin(*n);
      const double top = o.y, bottom = o.y + n->size().height;
      const double distance = point.y < top       ? top - point.y
                              : point.y >= bottom ? point.y - bottom
                                                  : 0;
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearest = n;
        nearestOrigin = o;
      }
    }
    // nearest is either this node or a node already checked to be a TextView.
    const auto* text = static_cast<const TextView*>(nearest->primitive());
    // The row's group offset plus the offset of the point moved into that row's coordinates.
    return nearest->environment().get<TextSelectionOffsetKey>() +
           text->offsetAt(*nearest, {point.x - nearestOrigin.x, point.y - nearestOrigin.y});
  }

  // A node's origin in the window, with the scrolling of the views around it.
  static Point windowOrigin(const Node& node) {
    // Adds each ancestor's frame origin and child translation, so scrolled content reports where
    // it shows.
    Point p{node.frame().x, node.frame().y};
    for (const Node* a = node.parent(); a; a = a->parent()) {
      const Point t = a->primitive() ? a->primitive()->childTranslation(*a) : Point{};
      p.x += a->frame().x + t.x;
      p.y += a->frame().y + t.y;
    }
    return p;
  }

  // A text reads as its characters, without the stand-ins of inline images.
  static std::string readable(std::string text) {
    // Removes every occurrence, not just the first.
    for (std::size_t i; (i = text.find(Text::kImagePlaceholder)) != std::string::npos;)
      text.erase(i, Text::kImagePlaceholder.size());
    return text;
  }
  AccessibilityTraits accessibilityTraits(const Node&) const override {
    std::string text = readable(flat().plain);
    // Text with no readable characters reports no traits.
    if (text.empty()) return {};
    return {.role = AccessibilityRole::staticText, .label = std::move(text)};
  }
  // Neighbouring runs with one destination (a bold word inside a link) make one link.
  std::vector<AccessibleLink> accessibleLinks(const Node& node) const override {
    std::vector<AccessibleLink> links;
    const auto& runs = flat().runs;
    const std::string& plain = flat().plain;
    const TextLayout* layout = placed(node);
    std::optional<foundation::URL> current;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const auto& link = runs[i].attributes.link;
      if (!link) {
        current.reset();
        continue;
      }
      // Run bounds are clamped to the plain text.
      const std::size_t b = std::min(runs[i].begin, plain.size());
      const std::string piece = plain.substr(b, std::min(runs[i].end, plain.size()) - b);
      std::optional<Rect> frame;
      // A link's frame is the union of its run's fragments, or an empty rect when it is not
      // placed.
      if (layout)
        for (const auto& f : layout->fragments)
          if (f.run == i) frame = frame ? frame->united(f.frame) : f.frame;
      // A run with the same URL as the run just before continues its link; any run without a link
      // ends the chain.
      if (current && *current == *link && !links.empty()) {
        links.back().name += piece;
        if (frame) links.back().frame = links.back().frame.united(*frame);
        continue;
      }
      current = link;
      // Each link captures the environment's open action.
      auto open = node.environment().get<OpenURLKey>();
      links.push_back({piece, frame.value_or(Rect{}), [open, url = *link] { open(url); }});
    }
    // Placeholders are removed after merging, so a link's name holds only readable characters.
    for (auto& l : links) l.name = readable(std::move(l.name));
    return links;
  }

  // The selection in this text's own offsets: its own, or the part of its group's in it.
  Selection selectionIn(const Node& node) const {
    // The group's selection is clamped to this text's range: with offset 100, 50 bytes and a group
    // selection of 80..120, this text sees 0..20. A selection elsewhere collapses to empty.
    if (const auto& group = node.environment().get<TextSelectionGroupKey>()) {
      const std::size_t offset = node.environment().get<TextSelectionOffsetKey>();
      const std::size_t end = offset + flat().plain.size();
      const auto& whole = group->selection();
      auto local = [&](std::size_t o) { return std::clamp(o, offset, end) - offset; };
      return {local(whole.anchor), local(whole.focus), whole.dragged};
    }
    auto* cache = node.localIfAny<TextLayouts>();
    return cache ? cache->selection : Selection{};
  }
  std::optional<std::string> selectedText(const Node& node) const override {
    const Selection sel = selectionIn(node);
    // An empty selection copies nothing.
    if (sel.begin() == sel.end()) return std::nullopt;
    const std::string& plain = flat().plain;
    const std::size_t b = std::min(sel.begin(), plain.size());
    std::string out = plain.substr(b, std::min(sel.end(), plain.size()) - b);
    // Inline images stand for nothing in copied text.
    for (std::size_t i; (i = out.find(Text::kImagePlaceholder)) != std::string::npos;)
      out.erase(i, Text::kImagePlaceholder.size());
    return out;
  }
  void clearSelection(Node& node) const override {
    auto* cache = node.localIfAny<TextLayouts>();
    // Clears only this text's own selection and asks for a frame only when something was selected.
    if (cache && cache->selection.begin() != cache->selection.end()) {
      node.local<TextLayouts>().selection = {};
      node.host().setNeedsFrame();
    }
  }
  void renderSelection(const Node& node, RenderContext& context, const TextLayout& layout,
                       const Rect& box) const {
    const Selection sel = selectionIn(node);
    if (sel.begin() == sel.end()) return;
    const Rgba color = Color::accent().opacity(0.35).resolve(context.scheme);
    for (const auto& f : layout.fragments) {
      // Each fragment gets the part of the selection inside it, highlighted across the full height
      // of its line.
      const std::size_t b = std::max(f.begin, sel.begin()), e = std::min(f.end, sel.end());
      if (b >= e) continue;
      const double x0 = xOf(node, f, b), x1 = xOf(node, f, e);
      const auto& line = layout.lines[f.line];
      context.list.add(DisplayItem::FillPath{
          Path::rect(Rect{x0, line.frame.y, x1 - x0, line.frame.height}.offsetBy(box.x, box.y)),
          color});
    }
  }

 private:
  // A run of the text as Text::runs() gives it, its attributes and image left where the text
  // keeps them: a long text has thousands of runs, and a container of attributes is large.
  struct Run {
    std::size_t begin = 0, end = 0;
    // A reference into text_, which is why a TextView cannot be copied.
    const AttributeContainer& attributes;
    // Null for runs of characters.
    const Image* image = nullptr;
  };
  // The runs and characters, worked out once: every frame draws every text again.
  struct Flattened {
    std::vector<Run> runs;
    std::string plain;
  };
  // Built on the first call and kept; offsets run through the segments in order, each image
  // counting as the placeholder's byte length.
  const Flattened& flat() const {
    if (flat_) return *flat_;
    auto made = std::make_shared<Flattened>();
    std::size_t offset = 0;
    for (const auto& segment : text_.segments()) {
      if (const auto* string = std::get_if<AttributedString>(&segment)) {
        for (const auto& run : string->runs())
          made->runs.push_back({offset + run.begin, offset + run.end, run.attributes});
        offset += string->size();
      } else {
        const auto& image = std::get<Text::InlineImage>(segment);
        made->runs.push_back(
            {offset, offset + Text::kImagePlaceholder.size(), image.attributes, &image.image});
        offset += Text::kImagePlaceholder.size();
      }
    }
    made->plain = text_.plainText();
    flat_ = std::move(made);
    return *flat_;
  }

  Text text_;
  // Mutable so that const methods can fill the cache; it is never reset, since text_ does not
  // change.
  mutable std::shared_ptr<const Flattened> flat_;
};

}  // namespace
}  // namespace detail

// A Text becomes a view by wrapping it in a TextView.
AnyView::AnyView(const Text& text) : view_(std::make_shared<detail::TextView>(text)) {}

// With no measurer in the environment, text is measured by a FakeTextMeasurer.
TextMeasurerKey::Value TextMeasurerKey::defaultValue() {
  return std::make_shared<FakeTextMeasurer>();
}

}  // namespace ui
