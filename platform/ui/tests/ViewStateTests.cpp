/*
 * Tests how a view host keeps per-view state across rebuilds. State lives as long as a view's
 * identity, which comes from its kind, its position, and explicit or ForEach ids. Views are built
 * into a test Host, rebuilt by setRoot followed by update, and checked through the host's dump,
 * frames and stats. Other tests cover state objects made once per identity, tasks tied to appear
 * and disappear, environment values taken from the nearest setting, and views that rebuild only
 * when an observed value changes.
 */
#include <gtest/gtest.h>

#include <string>

#include <foundation/DispatchQueue.h>
#include <foundation/ObservableObject.h>

#include "ViewTestSupport.h"

namespace ui {
namespace {
using testing::Host;
using testing::T;

// Shows a count that a click raises; the count is view-local state.
struct Counter final : View {
  explicit Counter(std::string n) : name(std::move(n)) {}
  std::string name;
  AnyView body(BuildContext& ctx) const override {
    // ctx.state keeps the count with this view's identity, so it starts at 0 only on the
    // identity's first build. The tap closure captures the handle, and set marks this view dirty.
    auto count = ctx.state<int>(0);
    return T(name + "=" + std::to_string(*count))
        .onTapGesture([count] { count.set(*count + 1); })
        .accessibilityIdentifier(name);
  }
};

// ForEach makes each counter's name its identity, so when names are reordered the state moves with
// them, not with their position.
AnyView Counters(const std::vector<std::string>& names) {
  return VStack(HAlign::leading, 0,
                ForEach(
                    names, [](const std::string& n) { return Identity(n); },
                    [](const std::string& n) { return Counter(n); }));
}

// True when the dump holds the text in double quotes, which is how text contents appear there.
bool shows(const Host& h, const std::string& text) {
  return h.host.dump().find("\"" + text + "\"") != std::string::npos;
}

TEST(ViewState, SurvivesRebuildsWhileIdentityIsKept) {
  Host h(Counters({"a", "b", "c"}));
  h.click("b");
  h.click("b");
  EXPECT_TRUE(shows(h, "b=2"));
  // Reordered: ids keep the state.
  h.host.setRoot(Counters({"c", "b", "a"}));
  h.host.update();
  EXPECT_TRUE(shows(h, "b=2")) << h.host.dump();
  // With no spacing and b now second, b starts at y 12, one row height down.
  EXPECT_EQ(h.frame("b").y, 12);
  // Removed and added back: a new identity starts afresh.
  h.host.setRoot(Counters({"a", "c"}));
  h.host.update();
  h.host.setRoot(Counters({"a", "b", "c"}));
  h.host.update();
  EXPECT_TRUE(shows(h, "b=0"));
}

TEST(ViewState, DroppedWhenKindPositionOrExplicitIdChanges) {
  auto tree = [](int id, bool branch) {
    // x carries an explicit id, and y sits in one of the two branches of If. Both branches hold
    // the same kind but count as different positions.
    return VStack({AnyView(Counter("x")).id(id), If(branch, Counter("y"), Counter("y"))});
  };
  Host h(tree(1, true));
  h.click("x");
  h.click("y");
  EXPECT_TRUE(shows(h, "x=1") && shows(h, "y=1"));
  h.host.setRoot(tree(1, true));
  h.host.update();
  EXPECT_TRUE(shows(h, "x=1") && shows(h, "y=1"));
  // Changing the id to 2 and taking the other branch resets both counters.
  h.host.setRoot(tree(2, false));
  h.host.update();
  EXPECT_TRUE(shows(h, "x=0") && shows(h, "y=0")) << h.host.dump();
  // Type erasure with a different kind at the same position resets too.
  h.click("x");
  // A frame with texts in the same slots drops the counter state, so the counters built after it
  // start from 0.
  h.host.setRoot(VStack({AnyView(T("x")).padding(0), If(false, T("y"), T("y"))}));
  h.host.update();
  h.host.setRoot(tree(2, false));
  h.host.update();
  EXPECT_TRUE(shows(h, "x=0"));
}

TEST(ViewState, AWriteRebuildsOnlyTheDirtyView) {
  std::vector<std::string> names;
  // 200 counters, so the dirty one is a small part of the tree.
  for (int i = 0; i < 200; ++i) names.push_back("n" + std::to_string(i));
  Host h(Counters(names), {300, {}});
  // Clears the stats so they count only the work caused by the click.
  h.host.resetStats();
  h.click("n150");
  // The write dirties only n150, so exactly one body is evaluated.
  EXPECT_EQ(h.host.stats().bodiesEvaluated, 1u);
  EXPECT_LE(h.host.stats().nodesUpdated, 5u);  // the counter and its four modifiers
  EXPECT_TRUE(shows(h, "n150=1"));
  // No change, no frame.
  EXPECT_EQ(h.host.update(), 0);
}

struct Model final : foundation::ObservableObject {
  // A published value the view reads; assigning it makes the host need an update, as the test
  // checks.
  foundation::Published<int> value{this, 0};
};

struct ModelView final : View {
  ModelView(std::shared_ptr<int> m, std::shared_ptr<std::shared_ptr<Model>> e)
      : made(std::move(m)), exposed(std::move(e)) {}
  // Counts how many times the factory ran.
  std::shared_ptr<int> made;
  // Lets the test reach the model the view holds.
  std::shared_ptr<std::shared_ptr<Model>> exposed;
  AnyView body(BuildContext& ctx) const override {
    // The factory runs on the first build of this identity; later builds get the same object.
    auto model = ctx.stateObject<Model>([made = made] {
      ++*made;
      return std::make_shared<Model>();
    });
    *exposed = model;
    return T("v" + std::to_string(model->value.get()));
  }
};

TEST(ViewState, StateObjectsAreMadeOncePerIdentityAndRebuildOnChange) {
  auto made = std::make_shared<int>(0);
  auto exposed = std::make_shared<std::shared_ptr<Model>>();
  auto root = [&] { return AnyView(ModelView(made, exposed)); };
  Host h(root());
  h.host.setRoot(root());
  h.host.update();
  // Two builds of the same view, one model made.
  EXPECT_EQ(*made, 1);
  (*exposed)->value = 5;
  EXPECT_TRUE(h.host.needsUpdate());
  h.host.update();
  EXPECT_TRUE(shows(h, "v5"));
  // The view gone, the object goes with it and its changes rebuild nothing.
  std::weak_ptr<Model> weak = *exposed;
  // The test drops its own reference, so replacing the root is what frees the model.
  exposed->reset();
  h.host.setRoot(T("other"));
  h.host.update();
  EXPECT_TRUE(weak.expired());
}

TEST(ViewState, TasksStartOnAppearAndAreCancelledOnDisappear) {
  auto starts = std::make_shared<std::vector<std::string>>();
  auto token = std::make_shared<std::shared_ptr<std::atomic<bool>>>();
  auto tree = [&](bool shown, int id) {
    // The task is keyed by the id, so a changed id restarts it. Each run records its start and
    // hands out its cancellation flag.
    AnyView task = T("t").task(Identity(id), [starts, token, id](TaskContext& t) {
      starts->push_back("start " + std::to_string(id));
      *token = t.cancellation();
    });
    return VStack({If(shown, task.onDisappear([starts] { starts->push_back("gone"); }))});
  };
  Host h(tree(true, 1));
  ASSERT_EQ(*starts, std::vector<std::string>{"start 1"});
  // Keeps the first run's flag before a later run overwrites the token.
  auto first = *token;
  h.host.setRoot(tree(true, 1));
  h.host.update();
  EXPECT_EQ(starts->size(), 1u);
  // A new id restarts the task and cancels the old one.
  h.host.setRoot(tree(true, 2));
  h.host.update();
  // The old run's flag is set once the id changes.
  EXPECT_TRUE(first->load());
  EXPECT_EQ(starts->back(), "start 2");
  auto second = *token;
  h.host.setRoot(tree(false, 2));
  h.host.update();
  // Hiding the view sets the running task's flag and runs onDisappear.
  EXPECT_TRUE(second->load());
  EXPECT_EQ(starts->back(), "gone");
}

TEST(ViewState, TaskResultsPostedAfterCancellationAreDropped) {
  auto state = std::make_shared<std::vector<int>>();
  auto tree = [&](bool shown) {
    return VStack({If(shown, T("t").task([state](TaskContext& t) {
      t.onMain([state] { state->push_back(1); });
    }))});
  };
  Host kept(tree(true));
  // Waits up to two seconds for the posted push to run on the main loop.
  foundation::MainRunLoop::runUntil([&] { return !state->empty(); }, std::chrono::seconds(2));
  EXPECT_EQ(state->size(), 1u);
  state->clear();
  Host dropped(tree(true));
  // The view is removed before the posted work gets to run, so that work is dropped.
  dropped.host.setRoot(tree(false));
  dropped.host.update();
  // Gives any stray post 20 ms to land.
  foundation::MainRunLoop::runFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(state->empty());
}

TEST(ViewState, EnvironmentNearestSettingWinsAndIsCopiedOnWrite) {
  // An environment key: its value type and the default used when no ancestor sets it.
  struct Level {
    using Value = int;
    static int defaultValue() { return 0; }
  };
  auto reader = [](std::string id) {
    return EnvironmentReader([id](const Environment& e) {
      return T(id + std::to_string(e.get<Level>())).accessibilityIdentifier(id);
    });
  };
  // a sees 1 from the outer stack, and b sees 1 plus 2 from the transform. c's own setting of 7 is
  // nearest, so it wins over the transformed 3.
  Host h(VStack({reader("a"), VStack({reader("b"), reader("c").environment<Level>(7)})
                                  .transformEnvironment<Level>([](int& v) { v += 2; })})
             .environment<Level>(1));
  EXPECT_TRUE(shows(h, "a1"));
  EXPECT_TRUE(shows(h, "b3"));
  EXPECT_TRUE(shows(h, "c7"));
  // with returns a changed copy and leaves the original at its default, and environments holding
  // equal values compare equal.
  Environment base;
  Environment changed = base.with<Level>(4);
  EXPECT_EQ(base.get<Level>(), 0);
  EXPECT_EQ(changed.get<Level>(), 4);
  EXPECT_TRUE(changed == base.with<Level>(4));
  EXPECT_FALSE(changed == base);
}

class Source : public foundation::ObservableObject {
 public:
  foundation::Published<std::string> word{this, "ab"};
};

TEST(ViewState, AViewFollowsWhatItReadsAndASizeThatHoldsStopsTheLayoutThere) {
  Source source;
  int wordBuilds = 0, emptyBuilds = 0;
  AnyView word = ViewBuilder([&](BuildContext& b) {
    ++wordBuilds;
    // Observes the whole word, so any change to it rebuilds this view.
    b.observe(source.word);
    return T(source.word.get()).accessibilityIdentifier("word");
  });
  AnyView empty = ViewBuilder([&](BuildContext& b) {
    ++emptyBuilds;
    // Observes only whether the word is empty, so this view rebuilds only when that answer
    // changes.
    return T(b.observe(source.word, [](const std::string& w) { return w.empty(); }) ? "none"
                                                                                    : "some");
  });
  Host h(VStack({HStack({std::move(word), std::move(empty)}), T("below")}));
  // Writes the next word, runs one frame, and returns how many nodes were measured in it.
  auto measuredAfter = [&](std::string next) {
    h.host.resetStats();
    source.word = std::move(next);
    h.host.update();
    return h.host.stats().nodesMeasured;
  };
  // A word of the same size: the word alone is built, and measured; its ancestors keep theirs.
  const auto sameSize = measuredAfter("cd");
  EXPECT_EQ(wordBuilds, 2);
  EXPECT_EQ(emptyBuilds, 1);
  EXPECT_NE(h.host.dump().find("\"cd\""), std::string::npos);
  // A longer one: the stacks around it are measured again.
  const auto otherSize = measuredAfter("a longer word");
  EXPECT_LT(sameSize, otherSize);
  EXPECT_GT(h.frame("word").width, 2 * 8.0);
  measuredAfter("");
  EXPECT_EQ(emptyBuilds, 2);
  EXPECT_NE(h.host.dump().find("\"none\""), std::string::npos);
  // Stored and stored back before the frame: nothing to build; a change after that still builds.
  source.word = "x";
  measuredAfter("");
  EXPECT_EQ(emptyBuilds, 2);
  measuredAfter("y");
  EXPECT_EQ(emptyBuilds, 3);
  EXPECT_NE(h.host.dump().find("\"some\""), std::string::npos);
}

}  // namespace
}  // namespace ui
