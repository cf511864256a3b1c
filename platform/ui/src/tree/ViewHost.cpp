/*
 * Runs a tree of nodes for one root view: it builds and lays the tree out in frames, renders it to
 * a display list, and routes pointer, key, text and scroll input to nodes through hit testing and
 * focus. Impl is the HostServices that every node reports to and holds the state kept between
 * calls: weak handles to the pressed, watching, hovered, focused and selection-owning nodes, plus
 * pending appear hooks, focus bindings and scroll requests. update repeats build, layout and
 * preference collection until nothing is dirty or the pass limit is reached. After that it applies
 * focus bindings, scroll requests and appear hooks, in that order, to the settled tree.
 */
#include "ui/ViewHost.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include <foundation/MainThread.h>

#include "layout/Viewport.h"
#include "tree/Markers.h"
#include "ui/SystemEnvironment.h"
#include "ui/TextSelectionGroup.h"
#include "ui/node/Modifier.h"

namespace ui {
using namespace detail;

namespace {

// Wraps the user's root view; it ignores a proposed height exactly when its content does.
class HostRoot final : public Modifier {
 public:
  using Modifier::Modifier;
  std::string name() const override { return "Root"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
};

// Falls back to the mangled name when demangling fails; std::free accepts the null result.
std::string demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// The offset a node applies to its children's content; zero for composite nodes.
Point translationOf(const Node& n) {
  return n.primitive() ? n.primitive()->childTranslation(n) : Point{};
}

// The node's frame in window coordinates, translations of its ancestors included.
Rect windowFrame(const Node& node) {
  // Each ancestor adds its own position and the translation it gives its children, so a node
  // inside content translated by -50 lands 50 higher.
  Rect r = node.frame();
  for (const Node* p = node.parent(); p; p = p->parent()) {
    const Point t = translationOf(*p);
    r = r.offsetBy(p->frame().x + t.x, p->frame().y + t.y);
  }
  return r;
}

// Visits the nodes under `p` (in the coordinates of n's parent's content) front to back,
// children before their parent, skipping what a clip hides; stops when `visit` returns true.
// The one hit-testing path for presses, hover, scrolling, cursors and focus.
template <class Visit>
Node* visitHits(Node& n, Point p, const Visit& visit) {
  // The point arrives in the parent's content coordinates: subtracting the frame gives the node's
  // local point, and subtracting the translation gives its children's.
  const Point local{p.x - n.frame().x, p.y - n.frame().y};
  const Rect bounds{0, 0, n.size().width, n.size().height};
  const Primitive* prim = n.primitive();
  const auto clip = prim ? prim->childClip(n) : std::nullopt;
  // Outside its clip no child can be hit, but the node itself still can.
  if (!clip || clip->boundingRect().contains(local)) {
    const Point t = translationOf(n);
    const Point inner{local.x - t.x, local.y - t.y};
    std::vector<const Node*> order = prim ? prim->paintOrder(n) : defaultPaintOrder(n);
    // Reverse paint order asks the frontmost child first; the first hit found deeper down returns
    // at once.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (Node* hit = visitHits(const_cast<Node&>(**it), inner, visit)) return hit;
  }
  // The node is asked only after its children; a visit returning false lets the search go on to
  // the siblings behind it.
  if (bounds.contains(local) && visit(n, local)) return &n;
  return nullptr;
}

// The frontmost node under `p` that satisfies `pred`.
template <class Pred>
Node* hitTest(Node& root, Point p, const Pred& pred) {
  // Composite nodes never match, so pred may use the node's primitive.
  return visitHits(root, p, [&](Node& n, Point) { return n.primitive() && pred(n); });
}

// Composite nodes show every child.
bool shows(const Node& n, const Node& child) {
  return !n.primitive() || n.primitive()->showsChild(n, child);
}

// The nodes on screen, depth first.
template <class F>
void forEachNode(Node& n, const F& f) {
  // A hidden child is skipped together with its whole subtree.
  f(n);
  for (auto& c : n.children())
    if (shows(n, *c)) forEachNode(*c, f);
}

}  // namespace

struct ViewHost::Impl final : HostServices {
  AnyView rootView;
  Environment baseEnvironment;
  std::shared_ptr<const TextMeasurer> measurer;
  std::shared_ptr<WidgetFactory> factory;
  std::function<void(const std::string&)> copyHandler;
  std::function<void()> accessibilityFocusHandler;
  std::function<void(const std::string&)> announcementHandler;
  // Rows that became selected in the last frame, and whether they appeared so.
  std::vector<std::pair<std::weak_ptr<NodeHandle>, bool>> selectedInFrame;
  ProposedSize proposal;
  std::unique_ptr<Node> root;
  // Forces the root to be updated from a fresh HostRoot; set by setRoot, setEnvironment and the
  // making of a root node.
  bool rootChanged = true;
  // Starts true so that the first update runs.
  bool needsFrame = true;
  std::function<void()> handler;
  // How many passes the last update took.
  int passes = 0;
  // Nodes waiting for their appear hooks at the end of the frame; nodes destroyed meanwhile are
  // skipped.
  std::vector<std::weak_ptr<NodeHandle>> pendingAppear;
  std::vector<std::weak_ptr<NodeHandle>> focusBindingNodes;
  // The node that took the current press; it gets no more events once a watcher takes the gesture
  // over.
  std::weak_ptr<NodeHandle> pressed;
  // The node watching the current press and whether it took the gesture over.
  std::weak_ptr<NodeHandle> watcher;
  bool watcherTookOver = false;
  std::vector<std::weak_ptr<NodeHandle>> hovered;
  std::weak_ptr<NodeHandle> selectionOwner;
  // Or the group whose rows hold the selection: it outlives the rows that come and go.
  std::weak_ptr<TextSelectionGroup> selectionGroup;
  // Focus is held as an identity, so it stays with a new node that shows the same focus id after a
  // rebuild.
  std::optional<Identity> focused;
  // The node that holds `focused`, kept so that a key does not walk the whole tree to find it.
  std::weak_ptr<NodeHandle> focusedHandle;
  // The frame in which no node held `focused`: it is not looked for again until a new frame.
  std::optional<std::uint64_t> focusMissedInFrame;
  // How many items the last frame drew: the next one is much the same.
  std::size_t renderedItems = 0;
  struct ScrollRequest {
    std::weak_ptr<NodeHandle> within;
    Identity id;
    std::optional<UnitPoint> anchor;
    bool waitedForRow = false;
  };
  std::vector<ScrollRequest> scrollRequests;

  // Only the first request between frames reaches the handler.
  void setNeedsFrame() override {
    if (needsFrame) return;
    needsFrame = true;
    if (handler) handler();
  }
  // Focus binding nodes are recorded as they appear so that focusBindings need not walk the tree.
  void nodeAppeared(Node& node) override {
    pendingAppear.push_back(node.handle());
    if (dynamic_cast<const FocusBindingView*>(node.primitive()))
      focusBindingNodes.push_back(node.handle());
  }
  WidgetFactory* widgetFactory() override { return factory.get(); }
  void requestScroll(std::weak_ptr<NodeHandle> within, Identity id,
                     std::optional<UnitPoint> anchor) override {
    scrollRequests.push_back({std::move(within), std::move(id), anchor});
    setNeedsFrame();
  }
  void requestFocus(const Identity& id) override {
    // Asking for the focused id again does nothing; an id no node holds clears the focus.
    if (!(focused == std::optional<Identity>(id))) setFocus(nodeWithFocusId(id));
  }
  void accessibilitySelected(Node& node, bool appeared) override {
    selectedInFrame.emplace_back(node.handle(), appeared);
  }
  void accessibilityFocusMoved() override {
    revealFocus();
    if (accessibilityFocusHandler) accessibilityFocusHandler();
  }
  // Scrolls the containers around the focused node (a focused link: the link) so that it shows,
  // as Tab moves the keyboard through what lies out of view.
  void revealFocus() {
    Node* target = focusedNode();
    if (!target) return;
    Rect rect{0, 0, target->size().width, target->size().height};
    // A part index within the node's links narrows the rect to that link; an index past them keeps
    // the whole node.
    if (const int part = target->primitive()->focusedPart(*target); part >= 0) {
      const auto links = target->primitive()->accessibleLinks(*target);
      if (part < int(links.size())) rect = links[std::size_t(part)].frame;
    }
    rect = rect.offsetBy(target->frame().x, target->frame().y);
    // The rect climbs into each ancestor's coordinates; the translation is read after
    // scrollToReveal, so a container that just scrolled passes on the moved rect.
    for (Node* a = target->parent(); a; a = a->parent()) {
      if (a->primitive()) a->primitive()->scrollToReveal(*a, rect, std::nullopt);
      const Point t = translationOf(*a);
      rect = rect.offsetBy(t.x + a->frame().x, t.y + a->frame().y);
    }
  }
  void announce(const std::string& message) override {
    if (announcementHandler) announcementHandler(message);
  }
  void selectionStarted(Node& node) override {
    // A selection has one owner at a time: starting one clears any group selection and any other
    // node's selection.
    clearGroupSelection();
    Node* before = alive(selectionOwner);
    if (before && before != &node) before->primitive()->clearSelection(*before);
    selectionOwner = node.handle();
  }
  void selectionStarted(const std::shared_ptr<TextSelectionGroup>& group) override {
    if (Node* before = alive(selectionOwner)) before->primitive()->clearSelection(*before);
    selectionOwner.reset();
    // Another group's selection is cleared; the same group keeps its own.
    if (selectionGroup.lock() != group) clearGroupSelection();
    selectionGroup = group;
  }
  void clearGroupSelection() {
    // A frame is asked for only when the group reports it cleared something.
    if (auto group = std::exchange(selectionGroup, {}).lock(); group && group->clear())
      setNeedsFrame();
  }

  Environment environment() const {
    // A set text measurer overrides any measurer in the base environment.
    return measurer ? baseEnvironment.with<TextMeasurerKey>(measurer) : baseEnvironment;
  }

  // Null both for an expired handle and for a handle whose node has been destroyed.
  Node* alive(const std::weak_ptr<NodeHandle>& h) const {
    auto locked = h.lock();
    return locked ? locked->node : nullptr;
  }

  static std::optional<Identity> focusIdOf(const Node& n) {
    return n.primitive() ? n.primitive()->focusId(n) : std::nullopt;
  }
  // Only nodes on screen, in depth-first tree order; this is the order Tab steps through.
  std::vector<Node*> focusables(Node* within = nullptr) {
    std::vector<Node*> out;
    if (!within) within = root.get();
    if (within)
      forEachNode(*within, [&](Node& n) {
        if (focusIdOf(n)) out.push_back(&n);
      });
    return out;
  }
  Node* nodeWithFocusId(const Identity& id) {
    for (Node* n : focusables())
      if (*focusIdOf(*n) == id) return n;
    return nullptr;
  }
  // The cached handle answers first. On a miss the tree is searched, but a search that failed is
  // not repeated within the same frame.
  Node* focusedNode() override {
    if (!focused) return nullptr;
    if (Node* n = alive(focusedHandle); n && focusIdOf(*n) == focused && onScreen(n)) return n;
    // The node went, or no longer holds the focus: another may hold it now.
    if (focusMissedInFrame == frame) return nullptr;
    Node* found = nodeWithFocusId(*focused);
    focusedHandle = found ? found->handle() : std::weak_ptr<NodeHandle>{};
    focusMissedInFrame = found ? std::nullopt : std::optional<std::uint64_t>(frame);
    return found;
  }
  // Every link up to the root must show its child; a node under a hidden child is off screen.
  static bool onScreen(const Node* n) {
    for (; n->parent(); n = n->parent())
      if (!shows(*n->parent(), *n)) return false;
    return true;
  }
  static bool isWithin(const Node* n, const Node* ancestor) {
    for (; n; n = n->parent())
      if (n == ancestor) return true;
    return false;
  }

  // The one place the focus changes: hosted widgets follow it and focus bindings learn it.
  void setFocus(Node* target, FocusMove move = FocusMove::other) {
    // Read before `focused` changes, since focusedNode looks the old node up by it.
    Node* before = focusedNode();
    focused = target ? focusIdOf(*target) : std::nullopt;
    focusedHandle = target ? target->handle() : std::weak_ptr<NodeHandle>{};
    focusMissedInFrame.reset();
    // Focusing the same node refreshes the stored id and handle but notifies nobody.
    if (before == target) return;
    if (before) {
      before->primitive()->focusChanged(*before, false, move);
      if (HostedWidget* w = before->primitive()->hostedWidget(*before)) w->focusMoved(false, move);
    }
    if (target) {
      target->primitive()->focusChanged(*target, true, move);
      if (HostedWidget* w = target->primitive()->hostedWidget(*target)) w->focusMoved(true, move);
    }
    publishFocus(target);
    setNeedsFrame();
    if (accessibilityFocusHandler) accessibilityFocusHandler();
  }

  // The live focus bindings in tree order. Kept as they appear, so a frame does not walk the
  // whole tree (a streamed Markdown answer has tens of thousands of nodes).
  std::vector<Node*> focusBindings() {
    std::vector<Node*> out;
    // Handles of destroyed nodes and of nodes that no longer show a focus binding are dropped;
    // off-screen bindings are kept but not returned.
    std::erase_if(focusBindingNodes, [&](const std::weak_ptr<NodeHandle>& h) {
      Node* n = alive(h);
      if (!n || !dynamic_cast<const FocusBindingView*>(n->primitive())) return true;
      if (onScreen(n)) out.push_back(n);
      return false;
    });
    if (out.size() > 1) {
      // treePath vectors compare lexicographically, so a parent sorts before its children and
      // siblings by child index; unique removes a node recorded more than once.
      std::sort(out.begin(), out.end(),
                [](const Node* a, const Node* b) { return treePath(a) < treePath(b); });
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
  }
  // Child positions from the root down to `n`.
  static std::vector<std::size_t> treePath(const Node* n) {
    // Each step up records the node's index among its siblings; reversing gives root-first order.
    std::vector<std::size_t> path;
    for (; n->parent(); n = n->parent()) {
      const auto& siblings = n->parent()->children();
      for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == n) path.push_back(i);
    }
    std::reverse(path.begin(), path.end());
    return path;
  }
  void publishFocus(Node* target) {
    for (Node* n : focusBindings()) {
      auto* b = static_cast<const FocusBindingView*>(n->primitive());
      // A binding containing the target takes its `equals` value; one that held `equals` without
      // containing it becomes empty. Seen is written first so that applyFocusBindings does not
      // take this write for a model change.
      const std::optional<Identity> current = b->binding.get();
      std::optional<Identity> next = current;
      if (target && isWithin(target, n))
        next = b->equals;
      else if (current == std::optional<Identity>(b->equals))
        next = std::nullopt;
      n->local<FocusBindingView::Seen>() = {true, next};
      if (!(next == current)) b->binding.set(next);
    }
  }
  // Bindings the model changed since the last look move the focus.
  void applyFocusBindings() {
    for (Node* n : focusBindings()) {
      auto* b = static_cast<const FocusBindingView*>(n->primitive());
      auto& seen = n->local<FocusBindingView::Seen>();
      const std::optional<Identity> value = b->binding.get();
      // A value unchanged since last seen is skipped; the first look at a binding always counts as
      // a change.
      if (seen.any && seen.value == value) continue;
      seen = {true, value};
      Node* current = focusedNode();
      const bool inside = current && isWithin(current, n);
      // Set to `equals` while focus lies outside: focus the first focusable inside, if any.
      // Cleared while focus lies inside: clear the focus. Any other value leaves it.
      if (value == std::optional<Identity>(b->equals) && !inside) {
        auto candidates = focusables(n);
        if (!candidates.empty()) setFocus(candidates.front());
      } else if (!value && inside) {
        setFocus(nullptr);
      }
    }
  }

  void applyScrollRequests() {
    // Taken out first, so a request queued again below waits for the next frame instead of being
    // met again here.
    auto requests = std::exchange(scrollRequests, {});
    for (auto& r : requests) {
      Node* within = alive(r.within);
      if (!within) continue;
      Node* target = nullptr;
      forEachNode(*within, [&](Node& n) {
        // Only explicit ids match, and only in shown nodes.
        if (!target && n.hasExplicitId() && n.id() == r.id) target = &n;
      });
      if (!target) {
        // A lazy stack makes the row first; the request waits for the frame that lays it out.
        if (!r.waitedForRow && makeRowForScrollRequest(*within, r.id)) {
          r.waitedForRow = true;
          scrollRequests.push_back(r);
        }
        continue;
      }
      Rect rect = target->frame();
      // The climb stops after `within` has had its chance to scroll.
      for (Node* a = target->parent(); a && a != within->parent(); a = a->parent()) {
        if (a->primitive()) a->primitive()->scrollToReveal(*a, rect, r.anchor);
        const Point t = translationOf(*a);
        rect = rect.offsetBy(t.x + a->frame().x, t.y + a->frame().y);
      }
    }
  }

  // The node handling a key first: the focused one, or with nothing focused the innermost
  // node of the root's single-child chain.
  std::vector<Node*> keyChain() { return keyChain(focusedNode()); }
  // The same from `focused`, found already (finding it walks the tree).
  std::vector<Node*> keyChain(Node* focused) {
    std::vector<Node*> chain;
    Node* start = focused;
    if (start) {
      // The focused view's own content first (a control under `.focusable`).
      std::vector<Node*> inner;
      // The descent stops after the first primitive that does not pass traits, that node included.
      // Chain order is these inner nodes top-down, then the focused node, then its ancestors up to
      // the root.
      for (Node* n = start->child(0); n; n = n->child(0)) {
        inner.push_back(n);
        if (n->primitive() && !n->primitive()->passesTraits()) break;
      }
      for (Node* n : inner) chain.push_back(n);
    } else if (root) {
      // With no focus, the start descends while a node has exactly one child.
      start = root.get();
      while (start->children().size() == 1) start = start->child(0);
    }
    for (Node* n = start; n; n = n->parent()) chain.push_back(n);
    return chain;
  }
};

ViewHost::ViewHost(AnyView root, std::shared_ptr<const TextMeasurer> measurer)
    : impl_(std::make_unique<Impl>()) {
  impl_->rootView = std::move(root);
  impl_->measurer = std::move(measurer);
}

ViewHost::~ViewHost() {
  if (impl_->root) {
    // Disappear hooks run while the tree is still whole.
    impl_->root->reconcile({}, impl_->environment());
    impl_->root.reset();
  }
}

void ViewHost::setRoot(AnyView root) {
  impl_->rootView = std::move(root);
  impl_->rootChanged = true;
  impl_->setNeedsFrame();
}

void ViewHost::setEnvironment(Environment environment) {
  impl_->baseEnvironment = std::move(environment);
  impl_->rootChanged = true;
  impl_->setNeedsFrame();
}

void ViewHost::setProposal(ProposedSize proposal) {
  // An equal proposal asks for no frame.
  if (impl_->proposal == proposal) return;
  impl_->proposal = proposal;
  impl_->setNeedsFrame();
}

int ViewHost::update(bool force) {
  foundation::assertMainThread();
  Impl& d = *impl_;
  // Without force, nothing asked for a frame and 0 passes are reported.
  if (!force && !d.needsFrame && !d.rootChanged) return 0;
  d.needsFrame = true;  // state written while the frame runs needs no extra request
  ++d.frame;
  d.selectedInFrame.clear();
  int pass = 0;
  // Layout or preference collection may dirty nodes again; the loop repeats for them, up to
  // kMaxFramePasses.
  while (pass < kMaxFramePasses) {
    ++pass;
    if (!d.root) {
      d.root = std::make_unique<Node>(d, nullptr, Identity(0), std::type_index(typeid(HostRoot)));
      d.rootChanged = true;
    }
    if (d.rootChanged) {
      d.rootChanged = false;
      // The whole tree updates from the root view with the current environment.
      d.root->update(std::make_shared<HostRoot>(d.rootView), d.environment());
    } else if (d.root->needsRebuild()) {
      // Otherwise only dirty subtrees rebuild.
      d.root->updateDirtyDescendants();
    }
    d.root->layout(d.proposal);
    d.root->setOrigin({0, 0});
    d.root->collectPreferences();
    if (!d.root->needsRebuild()) break;
  }
  d.passes = pass;
  d.needsFrame = false;
  // Runs after layout, so bindings and scroll requests see settled, on-screen nodes.
  d.applyFocusBindings();
  d.applyScrollRequests();
  // Appear hooks run on the settled tree; what they change goes into the next frame.
  auto appearing = std::exchange(d.pendingAppear, {});
  // Composite nodes only get their appeared flag set; primitives run their hook.
  for (const auto& h : appearing) {
    if (Node* n = d.alive(h)) {
      if (n->primitive())
        n->primitive()->appeared(*n);
      else
        n->appeared = true;
    }
  }
  if (d.root->needsRebuild()) {
    // needsFrame is reset first so that setNeedsFrame calls the handler for what these hooks
    // dirtied.
    d.needsFrame = false;
    d.setNeedsFrame();
  }
  return pass;
}

bool ViewHost::needsUpdate() const {
  return impl_->needsFrame || impl_->rootChanged;
}
void ViewHost::setNeedsUpdateHandler(std::function<void()> handler) {
  impl_->handler = std::move(handler);
}
int ViewHost::lastPassCount() const {
  return impl_->passes;
}
std::uint64_t ViewHost::frameCount() const {
  return impl_->frame;
}
Size ViewHost::rootSize() const {
  return impl_->root ? impl_->root->size() : Size{};
}

Size ViewHost::sizeThatFits(ProposedSize proposal) const {
  Impl& d = *impl_;
  if (!d.root) return {};
  const Size size = d.root->measure(proposal);
  // At the host's own proposal the current frames already stand.
  if (proposal == d.proposal) return size;
  // Measuring may lay children out at other proposals (stacks aligned by text guides):
  // put the frame back as it was.
  d.root->invalidateLayout();
  d.root->layout(d.proposal);
  d.root->setOrigin({0, 0});
  d.root->collectPreferences();
  return size;
}

DisplayList ViewHost::render(std::optional<Rect> visible) const {
  DisplayList list;
  if (!impl_->root) return list;
  // Reserved from the last frame's count to spare the list regrowth.
  list.reserve(impl_->renderedItems);
  if (!visible) {
    const Size root = impl_->root->size();
    // Without a visible rect, the proposal's size is used, or the root's size along an unproposed
    // axis.
    visible = Rect{0, 0, impl_->proposal.width.value_or(root.width),
                   impl_->proposal.height.value_or(root.height)};
  }
  RenderContext context{list, {0, 0}, impl_->root->environment().get<ColorSchemeKey>(), visible};
  impl_->root->primitive()->render(*impl_->root, context);
  impl_->renderedItems = list.items().size();
  return list;
}

std::string ViewHost::dump() const {
  std::ostringstream out;
  std::function<void(const Node&, int, Point)> visit = [&](const Node& n, int depth, Point at) {
    // Positions are in window coordinates, parent translations included, indented two spaces per
    // depth; HostRoot's own line is left out.
    const Rect r = n.frame().offsetBy(at.x, at.y);
    out << std::string(depth * 2, ' ');
    if (n.primitive()) {
      out << n.primitive()->name();
    } else {
      const auto& view = n.view();
      out << demangled(typeid(view));
    }
    out << " (" << fmt(r.x) << ", " << fmt(r.y) << ", " << fmt(r.width) << ", " << fmt(r.height)
        << ")";
    if (n.primitive()) {
      const std::string extra = n.primitive()->describe(n);
      if (!extra.empty()) out << " " << extra;
    }
    out << "\n";
    const Point t = translationOf(n);
    for (const auto& c : n.children())
      if (shows(n, *c)) visit(*c, depth + 1, {r.x + t.x, r.y + t.y});
  };
  if (impl_->root)
    for (const auto& c : impl_->root->children()) visit(*c, 0, {});
  return out.str();
}

namespace {
const AccessibilityView* accessibilityOf(const Node& n) {
  return dynamic_cast<const AccessibilityView*>(n.primitive());
}
}  // namespace

std::optional<Rect> ViewHost::frameOf(std::string_view identifier) const {
  std::optional<Rect> found;
  if (impl_->root)
    forEachNode(*impl_->root, [&](Node& n) {
      auto* a = accessibilityOf(n);
      // The first match in depth-first order, among shown nodes only.
      if (!found && a && a->identifier == identifier) found = windowFrame(n);
    });
  return found;
}

std::optional<std::string> ViewHost::accessibilityLabelOf(std::string_view identifier) const {
  std::optional<std::string> found;
  if (impl_->root)
    forEachNode(*impl_->root, [&](Node& n) {
      auto* a = accessibilityOf(n);
      if (found || !a || a->identifier != identifier) return;
      // The nearest label at or below the identified view.
      forEachNode(n, [&](Node& m) {
        auto* l = accessibilityOf(m);
        if (!found && l && l->traits.label) found = l->traits.label;
      });
    });
  return found;
}

AccessibleElement ViewHost::accessibleRoot() const {
  return impl_->root ? AccessibleElement::rootOf(*impl_->root) : AccessibleElement{};
}

AccessibleElement ViewHost::focusedAccessibleElement() const {
  Node* focused = impl_->focusedNode();
  if (!focused) return {};
  const int part = focused->primitive()->focusedPart(*focused);
  // A focused link part answers with that part's own element.
  return part >= 0 ? accessiblePartAt(*focused, part) : accessibleElementAt(*focused);
}

void ViewHost::setAccessibilityFocusHandler(std::function<void()> handler) {
  impl_->accessibilityFocusHandler = std::move(handler);
}

void ViewHost::setAccessibilityAnnouncementHandler(
    std::function<void(const std::string&)> handler) {
  impl_->announcementHandler = std::move(handler);
}

std::vector<ViewHost::AccessibilitySelection> ViewHost::accessibilitySelectionsOfLastFrame() const {
  std::vector<AccessibilitySelection> out;
  for (const auto& [handle, appeared] : impl_->selectedInFrame)
    if (Node* n = impl_->alive(handle))
      if (AccessibleElement row = accessibleElementAt(*n); row.isValid())
        out.push_back({std::move(row), appeared});
  return out;
}

std::string ViewHost::accessibilityDump() const {
  std::ostringstream out;
  std::function<void(const AccessibleElement&, int)> visit = [&](const AccessibleElement& e,
                                                                 int depth) {
    const AccessibilityDescription d = e.describe();
    out << std::string(depth * 2, ' ') << roleName(d.role);
    if (!d.name.empty()) out << " \"" << d.name << "\"";
    if (!d.value.empty()) out << " value=\"" << d.value << "\"";
    if (d.headingLevel) out << " level=" << d.headingLevel;
    if (d.checked) out << (*d.checked ? " checked" : " unchecked");
    if (d.selected && *d.selected) out << " selected";
    if (d.focused) out << " focused";
    if (!d.enabled) out << " disabled";
    if (d.hasText) {
      std::string t = e.text();
      // Text longer than 40 characters is cut to 37 plus "...".
      if (t.size() > 40) t = t.substr(0, 37) + "...";
      out << " text=\"" << t << "\"";
    }
    out << "\n";
    for (const auto& c : e.children()) visit(c, depth + 1);
  };
  for (const auto& c : accessibleRoot().children()) visit(c, 0);
  return out.str();
}

namespace {
PointerEvent localized(const PointerEvent& e, const Rect& frame) {
  PointerEvent local = e;
  // The location becomes relative to the frame's origin.
  local.location = {e.location.x - frame.x, e.location.y - frame.y};
  return local;
}
}  // namespace

bool ViewHost::pointerPressed(const PointerEvent& event) {
  Impl& d = *impl_;
  if (!d.root) return false;
  const Point p = event.location;
  // A node taking the pointer in front gets the press alone: focus, selection and watchers are
  // left untouched.
  if (Node* bar = visitHits(*d.root, p, [](Node& n, Point local) {
        return n.primitive() && n.primitive()->takesPointerInFront(n, local);
      })) {
    d.pressed = bar->handle();
    d.watcher.reset();
    d.watcherTookOver = false;
    bar->primitive()->pointer(*bar, PointerPhase::pressed, localized(event, windowFrame(*bar)),
                              true);
    return true;
  }
  Node* focusable = hitTest(*d.root, p, [](const Node& n) {
    return Impl::focusIdOf(n).has_value() && n.primitive()->focusesOnPress(n);
  });
  // Focus moves before the press is delivered, so the target sees itself focused.
  if (focusable) d.setFocus(focusable);
  Node* target = hitTest(*d.root, p, [](const Node& n) { return n.primitive()->takesPointer(n); });
  // A press elsewhere clears another node's selection; a group selection is cleared on every such
  // press.
  if (Node* owner = d.alive(d.selectionOwner); owner && owner != target) {
    owner->primitive()->clearSelection(*owner);
    d.selectionOwner.reset();
  }
  d.clearGroupSelection();
  d.pressed = target ? target->handle() : std::weak_ptr<NodeHandle>{};
  Node* watcher =
      hitTest(*d.root, p, [](const Node& n) { return n.primitive()->watchesPointer(n); });
  d.watcher = watcher ? watcher->handle() : std::weak_ptr<NodeHandle>{};
  d.watcherTookOver = false;
  // The watcher hears the press before the target does.
  if (watcher)
    watcher->primitive()->watchPointer(*watcher, PointerPhase::pressed,
                                       localized(event, windowFrame(*watcher)), true);
  if (target)
    target->primitive()->pointer(*target, PointerPhase::pressed,
                                 localized(event, windowFrame(*target)), true);
  return target || focusable || watcher;
}

void ViewHost::pointerMoved(const PointerEvent& event) {
  Impl& d = *impl_;
  if (!d.root) return;
  const Point p = event.location;
  if (Node* w = d.alive(d.watcher)) {
    const Rect r = windowFrame(*w);
    // The last argument tells whether the pointer is still inside the node's frame.
    const bool takes =
        w->primitive()->watchPointer(*w, PointerPhase::moved, localized(event, r), r.contains(p));
    // The first time the watcher claims the gesture, the pressed node is cancelled and gets no
    // further events.
    if (takes && !d.watcherTookOver) {
      d.watcherTookOver = true;
      if (Node* n = d.alive(d.pressed)) {
        d.pressed.reset();
        n->primitive()->pointer(*n, PointerPhase::cancelled, localized(event, windowFrame(*n)),
                                false);
      }
    }
  }
  if (Node* n = d.alive(d.pressed)) {
    const Rect r = windowFrame(*n);
    n->primitive()->pointer(*n, PointerPhase::moved, localized(event, r), r.contains(p));
  }
  std::vector<Node*> now;
  // Returning false collects every hover taker under the point, front to back, not just the first.
  visitHits(*d.root, p, [&](Node& n, Point) {
    if (n.primitive() && n.primitive()->takesHover(n)) now.push_back(&n);
    return false;
  });
  std::vector<Node*> before;
  for (const auto& h : d.hovered)
    if (Node* n = d.alive(h)) before.push_back(n);
  // Leaves go before enters; a node hovered both before and now gets no call.
  for (Node* n : before)
    if (std::find(now.begin(), now.end(), n) == now.end()) n->primitive()->hover(*n, false);
  for (Node* n : now)
    if (std::find(before.begin(), before.end(), n) == before.end()) n->primitive()->hover(*n, true);
  d.hovered.clear();
  for (Node* n : now) d.hovered.push_back(n->handle());
}

void ViewHost::pointerLeft() {
  Impl& d = *impl_;
  // Taken out first, so a hover handler that moves the pointer state does not act on a list being
  // walked.
  auto hovered = std::exchange(d.hovered, {});
  for (const auto& h : hovered)
    if (Node* n = d.alive(h)) n->primitive()->hover(*n, false);
}

void ViewHost::pointerReleased(const PointerEvent& event) {
  Impl& d = *impl_;
  // The focused key chain hears of the release before the watcher and the pressed node.
  if (Node* focused = d.focusedNode())
    for (Node* n : d.keyChain(focused))
      if (n->primitive())
        n->primitive()->pointerReleasedWhileFocused(*n, localized(event, windowFrame(*n)));
  if (Node* w = d.alive(d.watcher)) {
    // Reset before the call, so a nested event does not reach the watcher again.
    d.watcher.reset();
    const Rect r = windowFrame(*w);
    w->primitive()->watchPointer(*w, PointerPhase::released, localized(event, r),
                                 r.contains(event.location));
  }
  Node* n = d.alive(d.pressed);
  d.pressed.reset();
  if (!n) return;
  const Rect r = windowFrame(*n);
  n->primitive()->pointer(*n, PointerPhase::released, localized(event, r),
                          r.contains(event.location));
}

bool ViewHost::scrolled(Point p, double dx, double dy) {
  Impl& d = *impl_;
  if (!d.root) return false;
  // Starts at the frontmost scroll taker and bubbles up until one consumes the scroll.
  Node* n = hitTest(*d.root, p, [](const Node& m) { return m.primitive()->takesScroll(m); });
  for (; n; n = n->parent())
    if (n->primitive() && n->primitive()->takesScroll(*n) && n->primitive()->scroll(*n, dx, dy))
      return true;
  return false;
}

CursorShape ViewHost::cursorAt(Point p) const {
  std::optional<CursorShape> shape;
  if (impl_->root)
    visitHits(*impl_->root, p, [&](Node& n, Point local) {
      if (n.primitive()) shape = n.primitive()->cursor(n, local);
      return shape.has_value();
    });
  return shape.value_or(CursorShape::arrow);
}

bool ViewHost::keyPressed(const KeyEvent& event) {
  Impl& d = *impl_;
  // Escape cancels a gesture the watcher took over and goes no further.
  if (Node* w = d.alive(d.watcher); w && d.watcherTookOver && event.key == Key::escape) {
    d.watcher.reset();
    w->primitive()->watchPointer(*w, PointerPhase::cancelled, PointerEvent{}, false);
    return true;
  }
  for (Node* n : d.keyChain())
    if (n->primitive() && n->primitive()->key(*n, event)) return true;
  // Tab the chain left unhandled moves the focus, backward with Shift; Control or Alt leave it
  // alone.
  if (event.key == Key::tab && !event.modifiers.control && !event.modifiers.alt)
    return event.modifiers.shift ? focusPrevious() : focusNext();
  if (event.isControl('c')) {
    Node* f = d.focusedNode();
    if (f && f->primitive()->hostedWidget(*f)) return false;  // the widget copies its own
    if (auto text = selectedText(); text && d.copyHandler) {
      d.copyHandler(*text);
      return true;
    }
  }
  return false;
}

bool ViewHost::textInput(const TextInputEvent& event) {
  for (Node* n : impl_->keyChain())
    if (n->primitive() && n->primitive()->textInput(*n, event)) return true;
  return false;
}

std::optional<Identity> ViewHost::focusedId() const {
  // The id is reported only while a live node holds it.
  return impl_->focusedNode() ? impl_->focused : std::nullopt;
}

bool ViewHost::focus(const Identity& id) {
  Node* n = impl_->nodeWithFocusId(id);
  if (!n) return false;
  impl_->setFocus(n);
  return true;
}

void ViewHost::clearFocus() {
  impl_->setFocus(nullptr);
}

bool ViewHost::focusNext() {
  auto all = impl_->focusables();
  if (all.empty()) return false;
  auto it = std::find(all.begin(), all.end(), impl_->focusedNode());
  // Wraps around: from the last node, or with nothing focused, focus goes to the first.
  impl_->setFocus((it == all.end() || it + 1 == all.end()) ? all.front() : *(it + 1),
                  FocusMove::forward);
  impl_->revealFocus();
  return true;
}

bool ViewHost::focusPrevious() {
  auto all = impl_->focusables();
  if (all.empty()) return false;
  auto it = std::find(all.begin(), all.end(), impl_->focusedNode());
  // From the first node, or with nothing focused, focus goes to the last.
  impl_->setFocus((it == all.end() || it == all.begin()) ? all.back() : *(it - 1),
                  FocusMove::backward);
  impl_->revealFocus();
  return true;
}

void ViewHost::setWidgetFactory(std::shared_ptr<WidgetFactory> factory) {
  impl_->factory = std::move(factory);
}

void ViewHost::setCopyHandler(std::function<void(const std::string&)> handler) {
  impl_->copyHandler = std::move(handler);
}

std::optional<std::string> ViewHost::selectedText() const {
  // A node's selection takes precedence over a group's.
  if (Node* owner = impl_->alive(impl_->selectionOwner))
    return owner->primitive()->selectedText(*owner);
  if (auto group = impl_->selectionGroup.lock()) return group->selectedText();
  return std::nullopt;
}

ViewHost::Stats ViewHost::stats() const {
  return {impl_->bodiesEvaluated, impl_->nodesUpdated, impl_->nodesMeasured, impl_->nodesCreated};
}
void ViewHost::resetStats() {
  impl_->bodiesEvaluated = impl_->nodesUpdated = impl_->nodesMeasured = impl_->nodesCreated = 0;
}
std::size_t ViewHost::nodeCount() const {
  // Counts every node, the root and hidden children included.
  std::function<std::size_t(const Node&)> count = [&](const Node& n) {
    std::size_t sum = 1;
    for (const auto& c : n.children()) sum += count(*c);
    return sum;
  };
  return impl_->root ? count(*impl_->root) : 0;
}

}  // namespace ui
