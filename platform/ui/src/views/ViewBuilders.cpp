// Views made of other views: none, one of two, built by a closure or from the environment, and
// a view given an identity.
#include <utility>

#include "MakeView.h"
#include "tree/IdView.h"
#include "tree/Markers.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// Shows one of two views. Its only child is the chosen branch, laid out at the proposal and placed
// at the origin.
class ConditionalView final : public Primitive {
 public:
  ConditionalView(bool c, AnyView then, AnyView otherwise)
      : c_(c), then_(std::move(then)), else_(std::move(otherwise)) {}
  std::string name() const override { return "If"; }
  // Reports what its child reports.
  bool ignoresProposedHeight(const Node& node) const override {
    return childrenIgnoreProposedHeight(node);
  }
  bool passesTraits() const override { return true; }
  std::vector<ChildSpec> children(Node&, const Environment&) const override {
    auto spec = childSpec(c_ ? then_ : else_, Identity(0));
    // A branch that is an empty view gives no child.
    if (!spec.view) return {};
    // The branch's identity is paired with 1 or 0, so the two branches never share an identity.
    spec.id = Identity::pair(Identity(c_ ? 1 : 0), spec.id);
    return {std::move(spec)};
  }
  void placeChildren(Node& node, Size, ProposedSize p) const override {
    if (auto* c = node.child(0)) {
      c->layout(p);
      c->setOrigin({0, 0});
    }
  }

 private:
  bool c_;
  AnyView then_, else_;
};

// Builds its body by calling the closure with the build context each time.
class ClosureView final : public View {
 public:
  explicit ClosureView(std::function<AnyView(BuildContext&)> body) : body_(std::move(body)) {}
  AnyView body(BuildContext& context) const override { return body_(context); }

 private:
  std::function<AnyView(BuildContext&)> body_;
};

// Like ClosureView, but the closure sees only the environment.
class EnvironmentReaderView final : public View {
 public:
  explicit EnvironmentReaderView(std::function<AnyView(const Environment&)> body)
      : body_(std::move(body)) {}
  AnyView body(BuildContext& context) const override { return body_(context.environment()); }

 private:
  std::function<AnyView(const Environment&)> body_;
};

}  // namespace

}  // namespace detail

using namespace detail;

// An AnyView with no view, which a conditional turns into no child.
AnyView EmptyView() {
  return {};
}
AnyView If(bool condition, AnyView then, AnyView otherwise) {
  return makeView<ConditionalView>(condition, std::move(then), std::move(otherwise));
}
AnyView ViewBuilder(std::function<AnyView(BuildContext&)> body) {
  return makeView<ClosureView>(std::move(body));
}
AnyView EnvironmentReader(std::function<AnyView(const Environment&)> body) {
  return makeView<EnvironmentReaderView>(std::move(body));
}
// Wraps this view in an IdView that carries the given identity.
AnyView AnyView::id(Identity identity) const {
  return AnyView(
      std::shared_ptr<const View>(std::make_shared<const IdView>(std::move(identity), *this)));
}

}  // namespace ui
