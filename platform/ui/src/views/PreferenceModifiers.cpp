// Modifiers that pass values up the tree: preferences set, read and shown beside the content.
#include <utility>

#include "MakeView.h"
#include "ui/Preference.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// A modifier that lets the caller's edit function change the preference values passing up through
// this node. The anchor it is given names this node by handle, with a rect at origin (0, 0) sized
// to the node's current size.
class PreferenceTransformView final : public Modifier {
 public:
  PreferenceTransformView(AnyView content, std::function<void(PreferenceValues&, const Anchor&)> f)
      : Modifier(std::move(content)), f_(std::move(f)) {}
  std::string name() const override { return "Preference"; }
  // The modifier adds no layout of its own, so its height behaviour is the content's.
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  void transformPreferences(Node& node, PreferenceValues& values) const override {
    f_(values, Anchor(node.handle(), Rect{0, 0, node.size().width, node.size().height}));
  }

 private:
  std::function<void(PreferenceValues&, const Anchor&)> f_;
};

using Erased = std::shared_ptr<const void>;

// Runs `action_` when the value that `select_` picks from the collected preferences differs from
// the last one acted on. Values are type-erased as `shared_ptr<const void>`, so `same_` supplies
// the comparison.
class PreferenceChangeView final : public Modifier {
 public:
  PreferenceChangeView(AnyView content, std::function<Erased(const PreferenceValues&)> select,
                       std::function<bool(const Erased&, const Erased&)> same,
                       std::function<void(const Erased&)> action)
      : Modifier(std::move(content)),
        select_(std::move(select)),
        same_(std::move(same)),
        action_(std::move(action)) {}
  std::string name() const override { return "OnPreferenceChange"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  // Per-node record of the value last handed to `action_`. It starts null, so the first collection
  // always fires the action.
  struct Last {
    Erased value;
  };
  void preferencesCollected(Node& node, const PreferenceValues& values) const override {
    Erased now = select_(values);
    auto& last = node.local<Last>();
    // A null last value skips the comparison. The action then runs, and it keeps running on every
    // collection for as long as `select_` returns null.
    if (last.value && same_(last.value, now)) return;
    // The value is stored before the action runs, so a collection reached from inside the action
    // compares against `now` and does not fire it again.
    last.value = now;
    action_(now);
  }

 private:
  std::function<Erased(const PreferenceValues&)> select_;
  std::function<bool(const Erased&, const Erased&)> same_;
  std::function<void(const Erased&)> action_;
};

// Secondary content made from the primary's combined preferences, rebuilt during layout
// whenever they change, so the reader sees this pass's values.
class PreferenceLayerView final : public Primitive {
 public:
  PreferenceLayerView(AnyView primary, std::function<AnyView(const PreferenceValues&)> content,
                      Alignment a, bool overlay)
      : primary_(std::move(primary)), content_(std::move(content)), a_(a), overlay_(overlay) {}
  std::string name() const override {
    return overlay_ ? "OverlayPreferenceValue" : "BackgroundPreferenceValue";
  }
  // The secondary is proposed the primary's size.
  bool ignoresProposedHeight(const Node& node) const override {
    return !node.child(0) || node.child(0)->ignoresProposedHeight();
  }
  bool passesTraits() const override { return true; }
  // The preference values the secondary was last built from. They start empty, so the first build
  // of the secondary sees empty values until placement finds the real ones.
  struct Seen {
    PreferenceValues values;
    bool built = false;
  };
  ChildSpec secondarySpec(const PreferenceValues& values) const {
    auto spec = childSpec(content_(values), Identity(1));
    // Wrapping the id with a "layer" tag keeps the secondary's identity apart from the primary's.
    spec.id = Identity::pair(Identity("layer"), spec.id);
    return spec;
  }
  std::vector<ChildSpec> children(Node& node, const Environment&) const override {
    std::vector<ChildSpec> out;
    auto p = childSpec(primary_, Identity(0));
    // A primary that yields no view is replaced by an empty leaf at identity 0. This keeps the
    // primary at index 0, so index 1 is always the secondary.
    out.push_back(p.view ? std::move(p) : ChildSpec{Identity(0), std::make_shared<EmptyLeaf>()});
    auto& seen = node.local<Seen>();
    auto s = secondarySpec(seen.values);
    if (s.view) out.push_back(std::move(s));
    seen.built = true;
    return out;
  }
  Size sizeThatFits(Node& node, ProposedSize p) const override {
    return node.child(0) ? node.child(0)->measure(p) : Size{};
  }
  // Lays out the primary first, because its collected preferences are only known after layout. The
  // secondary is rebuilt only when those values differ from the ones in `Seen`.
  void placeChildren(Node& node, Size size, ProposedSize p) const override {
    Node* primary = node.child(0);
    if (!primary) return;
    primary->layout(p);
    primary->setOrigin({0, 0});
    auto& seen = node.local<Seen>();
    const PreferenceValues& now = primary->collectPreferences();
    if (!(now == seen.values)) {
      seen.values = now;
      auto spec = secondarySpec(now);
      // The host's `layoutBarrier` points at this node only for the rebuild. The previous value is
      // restored afterwards, so a layer nested inside another leaves the outer one's setting in
      // place.
      Node* saved = node.host().layoutBarrier;
      node.host().layoutBarrier = &node;
      if (spec.view)
        node.rebuildChild(1, std::move(spec), node.environment());
      else if (node.child(1))
        node.rebuildChild(1, ChildSpec{}, node.environment());
      node.host().layoutBarrier = saved;
    }
    if (auto* s = node.child(1)) {
      // The secondary gets this node's size as its proposal, which `sizeThatFits` took from the
      // primary, and is aligned within it by `a_`.
      placeAligned(*s, size, ProposedSize::of(size), a_);
    }
  }
  void transformPreferences(Node& node, PreferenceValues& values) const override {
    // Only the primary's values travel on; the reader's content is not part of the subtree.
    values = node.child(0) ? node.child(0)->collectPreferences() : PreferenceValues{};
  }
  double guide(const Node& node, VAlign g) const override {
    // The primary sits at y = 0, so this is normally the primary's own guide. The frame offset
    // keeps it right if the primary's frame moves.
    if (auto* c = node.child(0)) return c->frame().y + c->guide(g);
    return Primitive::guide(node, g);
  }
  std::vector<const Node*> paintOrder(const Node& node) const override {
    std::vector<const Node*> order;
    // A background paints the secondary before the primary, so it lies underneath; an overlay
    // paints it last.
    if (!overlay_ && node.child(1)) order.push_back(node.child(1));
    if (node.child(0)) order.push_back(node.child(0));
    if (overlay_ && node.child(1)) order.push_back(node.child(1));
    return order;
  }

 private:
  AnyView primary_;
  std::function<AnyView(const PreferenceValues&)> content_;
  Alignment a_;
  bool overlay_;
};

}  // namespace

}  // namespace detail

using namespace detail;

// Wraps this view in a modifier whose edit function adjusts the preferences rising from it.
AnyView AnyView::transformPreferencesWith(
    std::function<void(PreferenceValues&, const Anchor&)> edit) const {
  return makeView<PreferenceTransformView>(*this, std::move(edit));
}
AnyView AnyView::onPreferencesChangeWith(
    std::function<ErasedValue(const PreferenceValues&)> select,
    std::function<bool(const ErasedValue&, const ErasedValue&)> same,
    std::function<void(const ErasedValue&)> action) const {
  return makeView<PreferenceChangeView>(*this, std::move(select), std::move(same),
                                        std::move(action));
}
// Puts `content`, built from this view's collected preferences, behind or over it, depending on
// `overlay`.
AnyView AnyView::preferenceValueLayer(std::function<AnyView(const PreferenceValues&)> content,
                                      Alignment alignment, bool overlay) const {
  return makeView<PreferenceLayerView>(*this, std::move(content), alignment, overlay);
}

}  // namespace ui
