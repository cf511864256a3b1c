// Modifiers that take input: taps, hover, the keyboard focus, key presses and pointer releases.
#include <utility>

#include "MakeView.h"
#include "tree/Markers.h"
#include "ui/State.h"
#include "ui/SystemEnvironment.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// Runs its action on a release inside the content. A count of 1 or less fires on every such
// release, and a larger count fires only when the press carried that many clicks.
class TapView final : public Modifier {
 public:
  TapView(AnyView content, int count, std::function<void()> action)
      : Modifier(std::move(content)), count_(count), action_(std::move(action)) {}
  std::string name() const override { return "TapGesture"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  bool takesPointer(const Node& node) const override {
    // A disabled environment stops the view taking the pointer at all.
    return node.environment().get<IsEnabledKey>();
  }
  // Click count seen at the last press, kept per node because the release is checked against the
  // count the press carried.
  struct Press {
    int clicks = 0;
  };
  // What takes a click is a button unless it says otherwise; a double click is no press.
  AccessibilityTraits accessibilityTraits(const Node& node) const override {
    // Multi-click taps give no role and cannot be performed by a screen reader.
    if (count_ > 1) return {};
    return {.role = AccessibilityRole::button,
            .actionable = node.environment().get<IsEnabledKey>()};
  }
  bool accessibilityPerform(Node& node) const override {
    // Returns whether the action ran. It is false for multi-click taps, a missing action or a
    // disabled view.
    if (count_ > 1 || !action_ || !node.environment().get<IsEnabledKey>()) return false;
    action_();
    return true;
  }
  void pointer(Node& node, PointerPhase phase, const PointerEvent& event,
               bool inside) const override {
    // Recorded before any forwarding, so this node's count is current when its own release is
    // checked.
    if (phase == PointerPhase::pressed) node.local<Press>().clicks = event.clickCount;
    // Stacked tap gestures on one view (single and double) all see the press; a single tap
    // fires on each press of a double-click, before the double tap.
    if (count_ > 1) forward(node, phase, event, inside);
    // With count_ 2, a first press of clickCount 1 stores 1 and its release does nothing. The
    // second press stores 2 and its release inside fires.
    if (phase == PointerPhase::released && inside && action_ &&
        (count_ <= 1 || node.local<Press>().clicks == count_))
      action_();
    // Because a multi-click tap forwards first and a single tap forwards after acting, the single
    // tap fires first whichever of the two is nested inside the other.
    if (count_ <= 1) forward(node, phase, event, inside);
  }
  static void forward(Node& node, PointerPhase phase, const PointerEvent& event, bool inside) {
    // Walks up only through parents whose primitive passes traits. It delivers to the nearest
    // TapView alone, and that view forwards in turn, so a stack of taps hands the event along one
    // link at a time.
    for (Node* p = node.parent(); p && p->primitive() && p->primitive()->passesTraits();
         p = p->parent()) {
      if (dynamic_cast<const TapView*>(p->primitive())) {
        p->primitive()->pointer(*p, phase, event, inside);
        return;
      }
    }
  }

 private:
  int count_;
  std::function<void()> action_;
};

class HoverView final : public Modifier {
 public:
  HoverView(AnyView content, std::function<void(bool)> action)
      : Modifier(std::move(content)), action_(std::move(action)) {}
  std::string name() const override { return "Hover"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // Takes hover even without an action, which then ignores enter and leave.
  bool takesHover(const Node&) const override { return true; }
  void hover(Node&, bool inside) const override {
    if (action_) action_(inside);
  }

 private:
  std::function<void(bool)> action_;
};

class FocusView final : public Modifier {
 public:
  FocusView(AnyView content, std::optional<Identity> id)
      : Modifier(std::move(content)), id_(std::move(id)) {}
  std::string name() const override { return "Focusable"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  std::optional<Identity> focusId(const Node& node) const override {
    // A disabled control offers no focus id, so it cannot be focused.
    if (!node.environment().get<IsEnabledKey>()) return std::nullopt;
    // An explicit id wins; otherwise the id is derived from the node itself.
    return id_ ? *id_ : nodeFocusId(node);
  }
  // A control known by no name is a stop for Tab only: a click leaves the keyboard where it is.
  bool focusesOnPress(const Node&) const override { return id_.has_value(); }
  struct Focus {
    bool focused = false;
  };
  void focusChanged(Node& node, bool focused, FocusMove) const override {
    // Stored per node, because the view is immutable and must know at render time whether it has
    // the focus.
    node.local<Focus>().focused = focused;
    // Redraw is needed so the ring appears or disappears.
    node.invalidateInk();
  }
  static bool focused(const Node& node) {
    // localIfAny avoids creating state for nodes that were never focused and reports them as
    // unfocused.
    auto* f = node.localIfAny<Focus>();
    return f && f->focused;
  }
  std::string describe(const Node& node) const override { return focused(node) ? "focused" : ""; }
  // A painted control shows its focus with a ring; a hosted widget draws its own.
  bool ringed(const Node& node) const {
    // Ringed only when focused and the first child is not a hosted widget.
    return focused(node) && !(node.child(0) && node.child(0)->primitive() &&
                              node.child(0)->primitive()->hostedWidget(*node.child(0)));
  }
  std::optional<Rect> ownInk(const Node& node) const override {
    if (!ringed(node)) return std::nullopt;
    // The ring's bounds grow by outset plus width on every side. With a sum of 5, a 100×30 node
    // gives {-5,-5,110,40}.
    const double out = kFocusRingOutset + kFocusRingWidth;
    return Rect{-out, -out, node.size().width + 2 * out, node.size().height + 2 * out};
  }
  void render(const Node& node, RenderContext& context) const override {
    // Children are drawn first so the ring paints over them.
    renderChildren(node, context);
    if (!ringed(node)) return;
    // A negative inset grows the rect so the stroke is centred at outset plus half the width. Its
    // outer edge then meets the ink bound above.
    const double inset = -(kFocusRingOutset + kFocusRingWidth / 2);
    const Rect ring = windowRect(node, context).insetBy(inset, inset);
    StrokeStyle style;
    style.lineWidth = kFocusRingWidth;
    context.list.add(
        DisplayItem::StrokePath{Path::roundedRect(ring, kButtonCornerRadius + kFocusRingOutset),
                                Color::accent().resolve(context.scheme), style});
  }

 private:
  std::optional<Identity> id_;
};

}  // namespace

FocusBindingView::FocusBindingView(AnyView content, Binding<std::optional<Identity>> binding,
                                   Identity equals)
    : Modifier(std::move(content)), binding(std::move(binding)), equals(std::move(equals)) {}

KeyPressView::KeyPressView(AnyView content, std::function<bool(const KeyEvent&)> handler)
    : Modifier(std::move(content)), handler_(std::move(handler)) {}

PointerReleaseView::PointerReleaseView(AnyView content,
                                       std::function<void(const PointerEvent&, Size)> handler)
    : Modifier(std::move(content)), handler_(std::move(handler)) {}

}  // namespace detail

using namespace detail;

AnyView AnyView::onTapGesture(std::function<void()> action) const {
  return makeView<TapView>(*this, 1, std::move(action));
}
AnyView AnyView::onTapGesture(int count, std::function<void()> action) const {
  return makeView<TapView>(*this, count, std::move(action));
}
AnyView AnyView::onHover(std::function<void(bool)> action) const {
  return makeView<HoverView>(*this, std::move(action));
}
AnyView AnyView::focusable(Identity focusId) const {
  return makeView<FocusView>(*this, std::optional<Identity>(std::move(focusId)));
}
AnyView AnyView::focusable() const {
  return makeView<FocusView>(*this, std::nullopt);
}
AnyView AnyView::focused(Binding<std::optional<Identity>> binding, Identity equals) const {
  // The binding and the identity it is compared against are handed to the FocusBindingView.
  return makeView<FocusBindingView>(*this, std::move(binding), std::move(equals));
}
// The handler returns a bool for each key event it receives.
AnyView AnyView::onKeyPress(std::function<bool(const KeyEvent&)> handler) const {
  return makeView<KeyPressView>(*this, std::move(handler));
}
AnyView AnyView::onPointerReleaseWhileFocused(
    std::function<void(const PointerEvent&, Size)> handler) const {
  // The handler receives the pointer event and a Size.
  return makeView<PointerReleaseView>(*this, std::move(handler));
}

}  // namespace ui
