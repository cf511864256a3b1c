// Modifiers that size and place their content: padding, frames, offsets, layers, clips and
// layout priority.
#include <algorithm>
#include <utility>

#include "MakeView.h"
#include "tree/Markers.h"
#include "ui/Shapes.h"
#include "ui/Stacks.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// Subtracts an inset total from an optional proposal: an absent proposal stays absent, and the
// result never drops below zero, so a proposed width of 10 with insets totalling 16 gives 0 rather
// than -6.
std::optional<double> shrink(std::optional<double> v, double by) {
  if (!v) return std::nullopt;
  return std::max(0.0, *v - by);
}

// Grows its content by fixed insets. The child is proposed the space left after the insets, and
// the padding reports the child's answer plus the insets. For example, with insets of 8 all round
// and a proposal of 100×50, the child is proposed 84×34; if it answers 60×20, the padding reports
// 76×36.
class PaddingView final : public Modifier {
 public:
  PaddingView(AnyView content, EdgeInsets insets) : Modifier(std::move(content)), in_(insets) {}
  std::string name() const override { return "Padding"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  std::string describe(const Node&) const override {
    return "insets=" + fmt(in_.top) + "," + fmt(in_.leading) + "," + fmt(in_.bottom) + "," +
           fmt(in_.trailing);
  }
  ProposedSize inner(ProposedSize p) const {
    return {shrink(p.width, in_.leading + in_.trailing), shrink(p.height, in_.top + in_.bottom)};
  }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    // With no child, the insets are still added, to a default-constructed Size.
    Size s = node.child(0) ? node.child(0)->measure(inner(p)) : Size{};
    return {s.width + in_.leading + in_.trailing, s.height + in_.top + in_.bottom};
  }
  void placeChildren(Node& node, Size, ProposedSize p) const override {
    if (auto* c = node.child(0)) {
      // The child sits at the leading/top inset inside the padding's own space, and is laid out
      // with the same reduced proposal that measuring used.
      c->setOrigin({in_.leading, in_.top});
      c->layout(inner(p));
    }
  }
  // Guides are measured from the padding's top edge, so the child's guide is shifted by its
  // frame's y. With no child, the top inset stands in.
  double guide(const Node& node, VAlign g) const override {
    if (auto* c = node.child(0)) return c->frame().y + c->guide(g);
    return in_.top;
  }

 private:
  EdgeInsets in_;
};

// Fixes either axis, or both, to a given length. A fixed axis replaces both the proposal to the
// child and the reported size; an unset axis passes the proposal through and reports the child's
// answer. For example, with width 200, a proposal of 300×100 and a child answering 120×40, the
// frame reports 200×40 and aligns the child inside it.
class FixedFrameView final : public Modifier {
 public:
  FixedFrameView(AnyView content, std::optional<double> w, std::optional<double> h, Alignment a)
      : Modifier(std::move(content)), w_(w), h_(h), a_(a) {}
  std::string name() const override { return "Frame"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  std::string describe(const Node&) const override {
    // Unset axes print as "nil".
    return "width=" + (w_ ? fmt(*w_) : "nil") + " height=" + (h_ ? fmt(*h_) : "nil");
  }
  ProposedSize inner(ProposedSize p) const { return {w_ ? w_ : p.width, h_ ? h_ : p.height}; }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    Size s = node.child(0) ? node.child(0)->measure(inner(p)) : Size{};
    return {w_.value_or(s.width), h_.value_or(s.height)};
  }
  void placeChildren(Node& node, Size size, ProposedSize p) const override {
    if (auto* c = node.child(0)) {
      // The child is laid out with the same proposal it was measured with, then placed within the
      // frame's size by a_.
      placeAligned(*c, size, inner(p), a_);
    }
  }

 private:
  std::optional<double> w_, h_;
  Alignment a_;
};

// Bounds each axis with optional minimum, ideal and maximum lengths. The child is measured with
// the proposal clamped into the bounds, while the frame's own size is resolved against the outer
// proposal, so the frame can be larger or smaller than its child.
class FlexFrameView final : public Modifier {
 public:
  FlexFrameView(AnyView content, FrameBounds b, Alignment a)
      : Modifier(std::move(content)), b_(b), a_(a) {}
  std::string name() const override { return "FlexFrame"; }
  // Height bounds resolve against the proposed height.
  bool ignoresProposedHeight(const Node& node) const override {
    return !b_.minHeight && !b_.idealHeight && !b_.maxHeight && contentIgnoresProposedHeight(node);
  }

  // With no proposal, the child is offered the ideal, which may itself be absent. Otherwise the
  // proposal is raised to lo and then lowered to hi, so hi wins when lo > hi: p=50, lo=80, hi=60
  // gives 80, then 60.
  static std::optional<double> clampProposal(std::optional<double> p, std::optional<double> ideal,
                                             std::optional<double> lo, std::optional<double> hi) {
    if (!p) return ideal;
    double v = *p;
    if (lo) v = std::max(v, *lo);
    if (hi) v = std::min(v, *hi);
    return v;
  }
  // With no bounds on this axis, the frame hugs the child, or takes the ideal when unproposed.
  // With bounds, the steps below clamp in order. For example, child 40, p 300, lo 100, hi 200: the
  // lo step gives max(100, min(40, 300)) = 100, the hi step gives min(200, max(100, 300)) = 200,
  // and the final step keeps 200.
  static double resolve(double child, std::optional<double> p, std::optional<double> ideal,
                        std::optional<double> lo, std::optional<double> hi) {
    if (!lo && !hi) {
      if (!p && ideal) return *ideal;
      return child;
    }
    double r = child;
    if (!p && ideal) r = *ideal;
    // A child larger than the proposal is cut back to it before the floor applies. With no
    // proposal, the infinity leaves r untouched.
    if (lo) r = std::max(*lo, std::min(r, p.value_or(kInfinity)));
    // Growing to the proposal makes a maximum bound fill all proposed space up to hi. With no
    // proposal, minus infinity leaves r as is.
    if (hi) r = std::min(*hi, std::max(r, p.value_or(-kInfinity)));
    // Applying lo last lets the minimum win when it exceeds the maximum.
    if (lo) r = std::max(r, *lo);
    return r;
  }
  ProposedSize inner(ProposedSize p) const {
    return {clampProposal(p.width, b_.idealWidth, b_.minWidth, b_.maxWidth),
            clampProposal(p.height, b_.idealHeight, b_.minHeight, b_.maxHeight)};
  }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    Size s = node.child(0) ? node.child(0)->measure(inner(p)) : Size{};
    return {resolve(s.width, p.width, b_.idealWidth, b_.minWidth, b_.maxWidth),
            resolve(s.height, p.height, b_.idealHeight, b_.minHeight, b_.maxHeight)};
  }
  void placeChildren(Node& node, Size size, ProposedSize p) const override {
    if (auto* c = node.child(0)) {
      placeAligned(*c, size, inner(p), a_);
    }
  }

 private:
  FrameBounds b_;
  Alignment a_;
};

// On each flagged axis the child is proposed nothing, so it answers its own ideal size there. The
// view reports exactly the child's size.
class FixedSizeView final : public Modifier {
 public:
  FixedSizeView(AnyView content, bool h, bool v) : Modifier(std::move(content)), h_(h), v_(v) {}
  std::string name() const override { return "FixedSize"; }
  // Fixed vertically, the content is always proposed no height.
  bool ignoresProposedHeight(const Node& node) const override {
    return v_ || contentIgnoresProposedHeight(node);
  }
  ProposedSize inner(ProposedSize p) const {
    return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height};
  }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    return node.child(0) ? node.child(0)->measure(inner(p)) : Size{};
  }
  void placeChildren(Node& node, Size, ProposedSize p) const override {
    if (auto* c = node.child(0)) {
      // The size argument is ignored; the child already has the view's size, so it just sits at
      // the origin.
      c->layout(inner(p));
      c->setOrigin({0, 0});
    }
  }

 private:
  bool h_, v_;
};

// Overrides no sizing or placement; it only returns (x, y) from childTranslation for the child.
class OffsetView final : public Modifier {
 public:
  OffsetView(AnyView content, double x, double y) : Modifier(std::move(content)), x_(x), y_(y) {}
  std::string name() const override { return "Offset"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  std::string describe(const Node&) const override { return "by=" + fmt(x_) + "," + fmt(y_); }
  Point childTranslation(const Node&) const override { return {x_, y_}; }

 private:
  double x_, y_;
};

// Holds up to two children. The primary alone sizes the view and sits at its origin; the secondary
// is laid out in the primary's resulting size and aligned by a_. overlay_ decides only the name
// and whether the secondary paints above or below.
class LayerView final : public Primitive {
 public:
  LayerView(AnyView primary, AnyView secondary, Alignment a, bool overlay)
      : primary_(std::move(primary)), secondary_(std::move(secondary)), a_(a), overlay_(overlay) {}
  std::string name() const override { return overlay_ ? "Overlay" : "Background"; }
  // The secondary is proposed the primary's size.
  bool ignoresProposedHeight(const Node& node) const override {
    const Node* p = primary(node);
    // With no primary child, the view reports true.
    return !p || p->ignoresProposedHeight();
  }
  bool passesTraits() const override { return true; }
  // Either spec may be left out, so the node has zero, one or two children; primary() and
  // secondary() map to those indices.
  std::vector<ChildSpec> children(Node&, const Environment&) const override {
    std::vector<ChildSpec> out;
    auto p = childSpec(primary_, Identity(0));
    auto s = childSpec(secondary_, Identity(1));
    if (p.view) out.push_back(std::move(p));
    if (s.view) {
      // Keep the secondary distinct from the primary whatever ids they carry.
      s.id = Identity::pair(Identity("layer"), s.id);
      out.push_back(std::move(s));
    }
    return out;
  }
  Node* primary(const Node& node) const { return primary_ ? node.child(0) : nullptr; }
  Node* secondary(const Node& node) const {
    // The secondary is child 1 after a primary and child 0 without one. This assumes primary_ is
    // set exactly when its spec produced a child.
    return secondary_ ? node.child(primary_ ? 1 : 0) : nullptr;
  }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    auto* c = primary(node);
    // Only the primary is measured, so the secondary never changes the layer's size.
    return c ? c->measure(p) : Size{};
  }
  void placeChildren(Node& node, Size size, ProposedSize p) const override {
    if (auto* c = primary(node)) {
      c->layout(p);
      c->setOrigin({0, 0});
    }
    if (auto* s = secondary(node)) {
      placeAligned(*s, size, ProposedSize::of(size), a_);
    }
  }
  double guide(const Node& node, VAlign g) const override {
    if (auto* c = primary(node)) return c->frame().y + c->guide(g);
    return Primitive::guide(node, g);
  }
  // A background paints the secondary first, beneath the primary; an overlay paints it last, on
  // top.
  std::vector<const Node*> paintOrder(const Node& node) const override {
    std::vector<const Node*> order;
    const Node* p = primary(node);
    const Node* s = secondary(node);
    if (!overlay_ && s) order.push_back(s);
    if (p) order.push_back(p);
    if (overlay_ && s) order.push_back(s);
    return order;
  }

 private:
  AnyView primary_, secondary_;
  Alignment a_;
  bool overlay_;
};

class ClipView final : public Modifier {
 public:
  ClipView(AnyView content, Shape shape) : Modifier(std::move(content)), shape_(std::move(shape)) {}
  std::string name() const override { return "Clip"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // The clip is rebuilt on each call from the node's current size, as the shape's path over its
  // local bounds starting at (0, 0).
  std::optional<Path> childClip(const Node& node) const override {
    return shape_.path(Rect{0, 0, node.size().width, node.size().height});
  }

 private:
  Shape shape_;
};

class PriorityView final : public Modifier {
 public:
  PriorityView(AnyView content, double p) : Modifier(std::move(content)), p_(p) {}
  std::string name() const override { return "LayoutPriority"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // Only reports the priority; whatever lays out the siblings decides how to use it.
  std::optional<double> priority() const override { return p_; }

 private:
  double p_;
};

}  // namespace

GridColumnAlignmentView::GridColumnAlignmentView(AnyView content, HAlign a)
    : Modifier(std::move(content)), alignment(a) {}

}  // namespace detail

using namespace detail;

AnyView AnyView::padding(std::optional<double> length) const {
  return padding(EdgeSet::all(), length);
}
AnyView AnyView::padding(EdgeSet edges, std::optional<double> length) const {
  // An absent length falls back to kDefaultPadding, and edges outside the set get 0. For example,
  // edges {top, bottom} with length 4 give insets top 4, leading 0, bottom 4, trailing 0.
  const double l = length.value_or(kDefaultPadding);
  return padding(
      EdgeInsets{edges.contains(Edge::top) ? l : 0, edges.contains(Edge::leading) ? l : 0,
                 edges.contains(Edge::bottom) ? l : 0, edges.contains(Edge::trailing) ? l : 0});
}
AnyView AnyView::padding(EdgeInsets insets) const {
  return makeView<PaddingView>(*this, insets);
}
AnyView AnyView::frame(std::optional<double> width, std::optional<double> height,
                       Alignment alignment) const {
  return makeView<FixedFrameView>(*this, width, height, alignment);
}
AnyView AnyView::frame(FrameBounds bounds, Alignment alignment) const {
  return makeView<FlexFrameView>(*this, bounds, alignment);
}
AnyView AnyView::fixedSize(bool horizontal, bool vertical) const {
  return makeView<FixedSizeView>(*this, horizontal, vertical);
}
AnyView AnyView::offset(double x, double y) const {
  return makeView<OffsetView>(*this, x, y);
}
AnyView AnyView::overlay(AnyView content, Alignment alignment) const {
  // The receiver becomes the primary, so it alone decides the size. The argument becomes the
  // secondary, painted above.
  return makeView<LayerView>(*this, std::move(content), alignment, true);
}
AnyView AnyView::background(AnyView content, Alignment alignment) const {
  // Same layering as overlay, but the added content paints beneath the receiver.
  return makeView<LayerView>(*this, std::move(content), alignment, false);
}
AnyView AnyView::background(const std::optional<Color>& color) const {
  // An absent colour adds no layer and returns the view unchanged.
  if (!color) return *this;
  return background(ColorView(*color));
}
AnyView AnyView::clipShape(const Shape& shape) const {
  return makeView<ClipView>(*this, shape);
}
AnyView AnyView::clipped() const {
  // A rectangle clip cuts the content at the view's own bounds.
  return clipShape(Rectangle());
}
AnyView AnyView::layoutPriority(double priority) const {
  return makeView<PriorityView>(*this, priority);
}
AnyView AnyView::gridColumnAlignment(HAlign alignment) const {
  return makeView<GridColumnAlignmentView>(*this, alignment);
}

}  // namespace ui
