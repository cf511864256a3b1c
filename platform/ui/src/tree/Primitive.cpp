/*
 * Supplies the default behaviour of a primitive node and the helpers primitives share for drawing
 * and placing children. The defaults hand measurement and guides to the first child, give every
 * child the node's full size, and render children in paint order. renderChildren brackets the
 * children with a clip and a translation, narrows the visible rect to match, and skips any child
 * whose ink cannot reach it. It restores origin and visible rect before the pops, so push and pop
 * items in the display list stay paired. The alignment and number-formatting helpers serve stacks
 * and text dumps.
 */
#include "ui/node/Primitive.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ui::detail {

// With no child the size is zero by zero; otherwise it is the first child's size at the same
// proposal.
Size Primitive::sizeThatFits(Node& node, ProposedSize proposal) const {
  if (auto* c = node.child(0)) return c->measure(proposal);
  return {};
}

// Every child is proposed the node's full size and placed at the origin, so children overlap; the
// node's own proposal is not used.
void Primitive::placeChildren(Node& node, Size size, ProposedSize) const {
  for (auto& c : node.children()) {
    c->layout(ProposedSize::of(size));
    c->setOrigin({0, 0});
  }
}

// The first child's guide shifted by its y; with no child, firstLineCenter is half the height and
// every other guide is the full height.
double Primitive::guide(const Node& node, VAlign g) const {
  if (auto* c = node.child(0)) return c->frame().y + c->guide(g);
  return g == VAlign::firstLineCenter ? node.size().height / 2 : node.size().height;
}

void Primitive::render(const Node& node, RenderContext& context) const {
  renderChildren(node, context);
}

// The node's whole frame at its local origin counts as ink, even when it draws nothing.
std::optional<Rect> Primitive::ownInk(const Node& node) const {
  return Rect{0, 0, node.size().width, node.size().height};
}

namespace {
// Antialiased edges and pixel-aligned clips reach a little past the geometry.
constexpr double kInkMargin = 2;
}  // namespace

// Out of sight only when provably so: non-finite geometry always draws.
bool RenderContext::mayShow(const Rect& r) const {
  // With no visible rect nothing is culled. The margin widens the test by 2 on each side: a rect
  // ending at x=98 still shows when the visible rect starts at x=100. Comparisons with NaN are
  // false, so NaN geometry is never culled.
  if (!visible) return true;
  const Rect& v = *visible;
  return !(r.maxX() + kInkMargin < v.x || r.x - kInkMargin > v.maxX() ||
           r.maxY() + kInkMargin < v.y || r.y - kInkMargin > v.maxY());
}

namespace {
// Keeps a clip with infinite or NaN bounds from narrowing the visible rect.
bool finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

// `visible` narrowed to a clip's bounds, in the same coordinates.
Rect narrowed(const std::optional<Rect>& visible, const Rect& clip) {
  // The intersection of the two rects; width and height clamp at zero when they do not overlap,
  // e.g. visible x 0..100 and clip x 150..200 give x=150, width 0.
  if (!visible) return clip;
  const double x = std::max(visible->x, clip.x), y = std::max(visible->y, clip.y);
  return {x, y, std::max(0.0, std::min(visible->maxX(), clip.maxX()) - x),
          std::max(0.0, std::min(visible->maxY(), clip.maxY()) - y)};
}
}  // namespace

// Children in stored order, so later children paint over earlier ones; hit testing walks the same
// order backwards.
std::vector<const Node*> defaultPaintOrder(const Node& node) {
  std::vector<const Node*> order;
  order.reserve(node.children().size());
  for (const auto& c : node.children()) order.push_back(c.get());
  return order;
}

std::vector<const Node*> Primitive::paintOrder(const Node& node) const {
  return defaultPaintOrder(node);
}

Rect windowRect(const Node& node, const RenderContext& context) {
  return node.frame().offsetBy(context.origin.x, context.origin.y);
}

// The identity comes from the node's handle, not its view, so a node made anew for the same view
// gets a different one.
Identity nodeFocusId(const Node& node) {
  return Identity::pair(
      "node", static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(node.handle().get())));
}

void renderChildren(const Node& node, RenderContext& context) {
  const Rect r = windowRect(node, context);
  const auto* p = node.primitive();
  const Point t = p ? p->childTranslation(node) : Point{};
  const auto clip = p ? p->childClip(node) : std::nullopt;
  // Saved so that siblings drawn after this node cull against the parent's rect again.
  const std::optional<Rect> savedVisible = context.visible;
  if (clip) {
    const Path windowClip = clip->translated(r.x, r.y);
    // The visible rect narrows only when the clip's box is finite; the clip item itself is pushed
    // in any case.
    if (const Rect box = windowClip.boundingRect(); finite(box))
      context.visible = narrowed(context.visible, box);
    context.list.add(DisplayItem::PushClip{windowClip});
  }
  const bool translated = t.x != 0 || t.y != 0;
  if (translated) context.list.add(DisplayItem::PushTransform{t.x, t.y});
  // The visible rect moves opposite to the translation, into the coordinates the children's frames
  // are in.
  if (translated && context.visible) context.visible = context.visible->offsetBy(-t.x, -t.y);
  const Point saved = context.origin;
  // Child frames are relative to this node, so its window origin becomes theirs.
  context.origin = r.origin();
  auto draw = [&](const Node* c) {
    if (context.visible) {
      const auto ink = c->inkBounds();
      // Ink is relative to the child's frame, hence the offset by this node's window origin plus
      // the child's position; a child with no ink at all is skipped.
      if (!ink || !context.mayShow(ink->offsetBy(r.x + c->frame().x, r.y + c->frame().y))) return;
    }
    if (c->primitive())
      c->primitive()->render(*c, context);
    else
      renderChildren(*c, context);
  };
  // A composite view's only child needs no paint order (and no list made for it).
  if (p) {
    for (const Node* c : p->paintOrder(node)) draw(c);
  } else {
    for (const auto& c : node.children()) draw(c.get());
  }
  // Undone in reverse order of setup: origin and visible rect, then the transform, then the clip.
  context.origin = saved;
  context.visible = savedVisible;
  if (translated) context.list.add(DisplayItem::PopTransform{});
  if (clip) context.list.add(DisplayItem::PopClip{});
}

// True for a node with no children.
bool childrenIgnoreProposedHeight(const Node& node) {
  for (const auto& c : node.children())
    if (!c->ignoresProposedHeight()) return false;
  return true;
}

// Whole numbers below 1e15 print without a decimal point; others print with two decimals and
// trailing zeros dropped, so 2.5 gives "2.5" and 0.125 gives "0.13".
std::string fmt(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (std::nearbyint(value) == value && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Offset of content within its container: 40 centred in 100 starts at 30; the offset goes negative
// when the content is larger.
double alignedOffset(HAlign alignment, double container, double content) {
  switch (alignment) {
    case HAlign::leading:
      return 0;
    case HAlign::center:
      return (container - content) / 2;
    case HAlign::trailing:
      return container - content;
  }
  return 0;
}

// Every VAlign other than top and bottom, the text guides included, centres.
double alignedOffset(VAlign alignment, double container, double content) {
  switch (alignment) {
    case VAlign::top:
      return 0;
    case VAlign::bottom:
      return container - content;
    default:
      return (container - content) / 2;
  }
}

// The origin comes from the measured size before layout runs; layout at the same proposal can then
// answer from the measure cache.
void placeAligned(Node& child, Size container, ProposedSize proposal, Alignment alignment) {
  const Size m = child.measure(proposal);
  child.setOrigin({alignedOffset(alignment.h, container.width, m.width),
                   alignedOffset(alignment.v, container.height, m.height)});
  child.layout(proposal);
}

}  // namespace ui::detail
