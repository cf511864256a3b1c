#include "accessibility/AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AccessibilityBusWatch.h"
#include "foundation/MainThread.h"
#include "foundation/ThreadName.h"
#include "foundation/UTF8.h"

namespace accessibility {
namespace {

// How many found elements stay known; the capture needs only the last.
constexpr std::size_t kRememberedElements = 8;
// Bounds of the walk for the focus where an application offers no collection interface.
constexpr int kMaximumDepth = 40;
constexpr int kMaximumVisits = 4000;
// Matches asked for the focus: the accessibles on its chain, which is short.
constexpr int kFocusChain = 16;
// How long an application that said it took the text may take to show it: one that still shows
// its old text has ignored it; one that shows a part of the change is on its way.
constexpr auto kWriteShowsWithin = std::chrono::milliseconds(1500);
constexpr auto kWriteCompletesWithin = std::chrono::milliseconds(3000);
constexpr auto kReadBackInterval = std::chrono::milliseconds(20);

// The first step of a write: how it went, and the whole text from just before.
struct BusEdit {
  BusEdit(WriteOutcome outcome = WriteOutcome::refused, std::string before = {})
      : outcome(outcome), before(std::move(before)) {}
  WriteOutcome outcome;
  std::string before;
};

struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
  explicit operator bool() const { return error != nullptr; }
};

// Unreferences a GObject on scope exit.
template <class T>
struct Ref {
  T* object = nullptr;
  Ref() = default;
  explicit Ref(T* o) : object(o) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  ~Ref() {
    if (object) g_object_unref(object);
  }
  T* get() const { return object; }
  explicit operator bool() const { return object != nullptr; }
};

// A peer that went away, hung or refused: either way the operation could not be done.
AXError failureOf(const GErrorHolder& error) {
  return error ? kAXErrorCannotComplete : kAXErrorFailure;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), state);
}

// The worker's main context, where every connection of libatspi's belongs; null while there is
// no worker. libatspi is one per process, and so is this.
std::atomic<GMainContext*> workerContext{nullptr};

}  // namespace

// libatspi attaches the connections it opens to applications (their own buses, asked for as
// their trees are read) to the default main context, which Qt's main thread dispatches: libdbus
// then read and dispatched a connection there while the worker called through it, and crashed.
// libatspi makes that call through this exported name, which this program defines in its
// place: every connection of libatspi's goes to the worker's context.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection,
                                                        GMainContext* context) {
  using Setup = void (*)(DBusConnection*, GMainContext*);
  static const auto library =
      reinterpret_cast<Setup>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
  if (GMainContext* own = workerContext.load();
      own && (context == nullptr || context == g_main_context_default()))
    context = own;
  if (library) library(connection, context);
}

struct AtspiAccessibility::Worker {
  explicit Worker(AtspiOptions given)
      : options(given), thread([this] {
          foundation::setCurrentThreadName("quill-atspi");
          run();
        }) {}

  static GMainContext* ownContext() {
    // Every connection of libdbus's may be used from several threads (the bus watch's here,
    // Qt's own on its threads).
    dbus_threads_init_default();
    GMainContext* context = g_main_context_new();
    workerContext = context;
    return context;
  }
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    g_main_context_wakeup(context);
    thread.join();
  }

  // Runs `task` on the worker and waits for its answer; a worker still busy with an earlier
  // call that hangs longer than every bound allows answers `timedOut`. A task given up on
  // before it began never runs later. One already under way is waited for when `changes`
  // the element (its bus calls are bounded), so a write is never told failed and done anyway.
  template <class T>
  T call(std::function<T()> task, T timedOut, bool changes = false) {
    return ask(std::move(task), std::move(timedOut), changes)();
  }

  // The same as call(), the waiting left to the caller: it calls what this returns (once).
  template <class T>
  std::function<T()> ask(std::function<T()> task, T timedOut, bool changes = false) {
    struct Pending {
      std::promise<T> answer;
      bool started = false, abandoned = false;
    };
    auto pending = std::make_shared<Pending>();
    auto answer = std::make_shared<std::future<T>>(pending->answer.get_future());
    {
      std::lock_guard lock(mutex);
      tasks.push_back([this, task = std::move(task), pending] {
        {
          std::lock_guard lock(mutex);
          if (pending->abandoned) return;
          pending->started = true;
        }
        pending->answer.set_value(task());
      });
    }
    g_main_context_wakeup(context);
    return [this, pending, answer, timedOut = std::move(timedOut), changes]() -> T {
      const auto bound = options.callTimeout * 40 + std::chrono::seconds(1);
      if (answer->wait_for(bound) == std::future_status::ready) return answer->get();
      {
        std::lock_guard lock(mutex);
        if (!pending->started) pending->abandoned = true;
        if (pending->abandoned || !changes) return timedOut;
      }
      return answer->get();
    };
  }

  // Queues `task` on the worker without waiting for it.
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    g_main_context_wakeup(context);
  }

  // Until the look at start has ended (boundedly); never on the main thread.
  void awaitFirstLook() {
    if (foundation::isMainThread()) return;
    std::unique_lock lock(mutex);
    firstLook.wait_for(lock, options.callTimeout * 40 + std::chrono::seconds(1),
                       [this] { return firstLookEnded; });
  }

  // A session bus that was missing is looked for again, without anyone waiting for it.
  void tryAgainIfMissing() {
    if (!watch.sessionMissing() || !watch.mayTryAgain() || retryQueued.exchange(true)) return;
    post([this] {
      retryQueued = false;
      lookAtBus();
    });
  }

  // ---- worker thread only from here on ----

  void run() {
    g_main_context_push_thread_default(context);
    // Connected before anyone asks: the first capture after start finds the bus ready.
    lookAtBus();
    std::vector<std::function<void(AccessibilityBus)>> told;
    {
      std::lock_guard lock(mutex);
      firstLookEnded = true;
      told.swap(firstLookListeners);
    }
    firstLook.notify_all();
    for (auto& listener : told) listener(watch.state());
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        if (!tasks.empty()) {
          task = std::move(tasks.front());
          tasks.pop_front();
        }
      }
      if (task) task();
      // Signals of the bus arrive in between; nobody else may dispatch them.
      while (g_main_context_iteration(context, FALSE)) {
      }
      {
        std::lock_guard lock(mutex);
        if (stopping || !tasks.empty()) continue;
      }
      // Asleep until the bus has something or a task or the end wakes the context; a wake-up
      // that came since the check above ends this wait at once.
      g_main_context_iteration(context, TRUE);
    }
    for (auto& remembered : elements) forget(remembered);
    elements.clear();
    if (initialised) atspi_exit();
    watch.close();
    workerContext = nullptr;
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  void lookAtBus() {
    watch.look();
    if (watch.state() != AccessibilityBus::absent) ensureInitialised();
  }

  // The launcher's signals arrive in the worker's own dispatch: what they call for comes next.
  void busChanged() {
    post([this] {
      if (watch.lookDue())
        lookAtBus();
      else if (watch.state() != AccessibilityBus::absent)
        ensureInitialised();
    });
  }

  bool ensureInitialised() {
    if (initialised) return true;
    if (unreachable || watch.state() == AccessibilityBus::absent) return false;
    // 1: the library was set up already. Any other answer leaves it without a bus, and its
    // next call would end the program: it is not called again.
    if (const int result = atspi_init(); result != 0 && result != 1) {
      unreachable = true;
      return false;
    }
    initialised = true;
    atspi_set_main_context(context);
    const int timeout = static_cast<int>(options.callTimeout.count());
    atspi_set_timeout(timeout, timeout);
    // The library asks the registry for the desktop on first use: now, not on the first capture.
    if (AtspiAccessible* desktop = atspi_get_desktop(0)) g_object_unref(desktop);
    return true;
  }

  struct Remembered {
    std::uint64_t id;
    AtspiAccessible* accessible;
    AtspiAccessible* application;  // the one it was found in
    appkit::RunningApplication window;
  };

  Remembered* find(std::uint64_t id) {
    for (auto& remembered : elements)
      if (remembered.id == id) return &remembered;
    return nullptr;
  }

  static void forget(Remembered& remembered) {
    g_object_unref(remembered.accessible);
    g_object_unref(remembered.application);
  }

  std::uint64_t remember(AtspiAccessible* accessible, AtspiAccessible* application,
                         const appkit::RunningApplication& window) {
    if (elements.size() >= kRememberedElements) {
      forget(elements.front());
      elements.erase(elements.begin());
    }
    const std::uint64_t id = nextId++;
    elements.push_back({id, static_cast<AtspiAccessible*>(g_object_ref(accessible)),
                        static_cast<AtspiAccessible*>(g_object_ref(application)), window});
    return id;
  }

  // The focused accessible below `root`, by the collection interface where there is one. The
  // focus is on a chain of accessibles (a word processor's document panel, then its paragraph):
  // the innermost that offers text, else the innermost.
  Ref<AtspiAccessible> focusedBelow(AtspiAccessible* root, bool& timedOut) {
    if (Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(root)); collection) {
      GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
      const AtspiStateType focused = ATSPI_STATE_FOCUSED;
      g_array_append_val(wanted, focused);
      Ref<AtspiStateSet> states(atspi_state_set_new(wanted));
      g_array_free(wanted, TRUE);
      Ref<AtspiMatchRule> rule(atspi_match_rule_new(
          states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
          ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
      GErrorHolder error;
      GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(),
                                                     ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                     kFocusChain, TRUE, error.out());
      if (matches) {
        Ref<AtspiAccessible> found;
        for (guint i = matches->len; i-- > 0 && !found;) {
          auto* match = static_cast<AtspiAccessible*>(g_array_index(matches, gpointer, i));
          if (Ref<AtspiText> text(atspi_accessible_get_text_iface(match)); text)
            found = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(match)));
        }
        if (!found && matches->len > 0) {
          found = Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(
              g_object_ref(g_array_index(matches, gpointer, matches->len - 1))));
        }
        for (guint i = 0; i < matches->len; ++i)
          g_object_unref(g_array_index(matches, gpointer, i));
        g_array_free(matches, TRUE);
        return found;
      }
      // An application that does not answer is not walked either.
      if (error) {
        timedOut = true;
        return {};
      }
    }
    int visits = 0;
    return walkForFocus(root, 0, visits, timedOut);
  }

  Ref<AtspiAccessible> walkForFocus(AtspiAccessible* node, int depth, int& visits, bool& timedOut) {
    if (depth > kMaximumDepth || ++visits > kMaximumVisits || timedOut) return {};
    if (depth > 0 && hasState(node, ATSPI_STATE_FOCUSED)) {
      // One inside it may hold the focus too.
      if (Ref<AtspiText> text(atspi_accessible_get_text_iface(node)); !text) {
        GErrorHolder error;
        const int count = atspi_accessible_get_child_count(node, error.out());
        for (int i = 0; i < count && !error && visits <= kMaximumVisits; ++i) {
          GErrorHolder childError;
          Ref<AtspiAccessible> child(
              atspi_accessible_get_child_at_index(node, i, childError.out()));
          if (!child) continue;
          if (auto inner = walkForFocus(child.get(), depth + 1, visits, timedOut)) return inner;
        }
      }
      return Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(node)));
    }
    GErrorHolder error;
    const int count = atspi_accessible_get_child_count(node, error.out());
    if (error) {
      timedOut = true;
      return {};
    }
    for (int i = 0; i < count && visits <= kMaximumVisits; ++i) {
      GErrorHolder childError;
      Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, childError.out()));
      if (!child) continue;
      if (auto found = walkForFocus(child.get(), depth + 1, visits, timedOut)) return found;
    }
    return {};
  }

  Result<std::uint64_t> focusedText(const appkit::RunningApplication& front) {
    if (front.processIdentifier <= 0 || !ensureInitialised()) return kAXErrorNoValue;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return kAXErrorNoValue;
    Ref<AtspiAccessible> desktopRef(desktop);
    // What the library remembers of the tree is only as fresh as the events it was told.
    atspi_accessible_clear_cache(desktop);
    GErrorHolder countError;
    const int applications = atspi_accessible_get_child_count(desktop, countError.out());
    bool timedOut = false;
    for (int i = 0; i < applications; ++i) {
      GErrorHolder error;
      Ref<AtspiAccessible> application(
          atspi_accessible_get_child_at_index(desktop, i, error.out()));
      if (!application) continue;
      GErrorHolder pidError;
      const guint pid = atspi_accessible_get_process_id(application.get(), pidError.out());
      if (pidError || static_cast<int>(pid) != front.processIdentifier) continue;
      // Its states and children change without the library hearing of it here.
      atspi_accessible_clear_cache(application.get());
      GErrorHolder windowsError;
      const int windows = atspi_accessible_get_child_count(application.get(), windowsError.out());
      if (windowsError) {
        timedOut = true;
        continue;
      }
      for (int w = 0; w < windows; ++w) {
        GErrorHolder windowError;
        Ref<AtspiAccessible> window(
            atspi_accessible_get_child_at_index(application.get(), w, windowError.out()));
        if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE)) continue;
        Ref<AtspiAccessible> focused = focusedBelow(window.get(), timedOut);
        if (!focused) continue;
        Ref<AtspiText> text(atspi_accessible_get_text_iface(focused.get()));
        if (!text) return kAXErrorNoValue;
        if (auto selected = selectedParagraphBeside(focused.get(), text.get()))
          return remember(selected.get(), application.get(), front);
        return remember(focused.get(), application.get(), front);
      }
    }
    return timedOut ? kAXErrorCannotComplete : kAXErrorNoValue;
  }

  // A word processor tells the paragraph the caret was last moved in as focused, also when a
  // click selected a word in another: the paragraph beside `focused` that holds the document's
  // selection, where `focused` holds none.
  Ref<AtspiAccessible> selectedParagraphBeside(AtspiAccessible* focused, AtspiText* text) {
    GErrorHolder roleError;
    if (atspi_accessible_get_role(focused, roleError.out()) != ATSPI_ROLE_PARAGRAPH) return {};
    GErrorHolder selectionsError;
    if (atspi_text_get_n_selections(text, selectionsError.out()) != 0 || selectionsError) return {};
    GErrorHolder parentError;
    Ref<AtspiAccessible> parent(atspi_accessible_get_parent(focused, parentError.out()));
    if (!parent) return {};
    GErrorHolder countError;
    const int count =
        std::min(atspi_accessible_get_child_count(parent.get(), countError.out()), kMaximumVisits);
    for (int i = 0; i < count && !countError; ++i) {
      GErrorHolder childError;
      Ref<AtspiAccessible> child(
          atspi_accessible_get_child_at_index(parent.get(), i, childError.out()));
      if (!child || child.get() == focused) continue;
      GErrorHolder childRoleError;
      if (atspi_accessible_get_role(child.get(), childRoleError.out()) != ATSPI_ROLE_PARAGRAPH)
        continue;
      Ref<AtspiText> childText(atspi_accessible_get_text_iface(child.get()));
      if (!childText) continue;
      GErrorHolder childSelectionsError;
      if (atspi_text_get_n_selections(childText.get(), childSelectionsError.out()) <= 0) continue;
      AXError failure = kAXErrorFailure;
      if (const auto range = selection(childText.get(), failure);
          range && range->second > range->first)
        return child;
    }
    return {};
  }

  // The element's whole text; absent when it cannot be read.
  std::optional<std::string> wholeText(AtspiText* text, AXError& failure) {
    GErrorHolder error;
    gchar* all = atspi_text_get_text(text, 0, -1, error.out());
    if (!all) {
      failure = failureOf(error);
      return std::nullopt;
    }
    std::string out(all);
    g_free(all);
    return out;
  }

  // The first selection in characters, or the caret as an empty one.
  std::optional<std::pair<int, int>> selection(AtspiText* text, AXError& failure) {
    GErrorHolder countError;
    const int count = atspi_text_get_n_selections(text, countError.out());
    if (countError) {
      failure = failureOf(countError);
      return std::nullopt;
    }
    if (count > 0) {
      GErrorHolder error;
      AtspiRange* range = atspi_text_get_selection(text, 0, error.out());
      if (!range) {
        failure = failureOf(error);
        return std::nullopt;
      }
      std::pair<int, int> out{std::min(range->start_offset, range->end_offset),
                              std::max(range->start_offset, range->end_offset)};
      g_free(range);
      return out;
    }
    GErrorHolder caretError;
    const int caret = atspi_text_get_caret_offset(text, caretError.out());
    if (caretError) {
      failure = failureOf(caretError);
      return std::nullopt;
    }
    // -1: the text tells no caret; that is no place to write at, least of all its start.
    return std::pair<int, int>{caret, caret};
  }

  // Characters in the element's text; -1 when it cannot be told.
  static int characterCount(AtspiText* text) {
    GErrorHolder error;
    const int count = atspi_text_get_character_count(text, error.out());
    return error ? -1 : count;
  }

  // An application that exposes each paragraph as a text of its own (a word processor) shows a
  // selection over several as one piece in each. The selected text of the run of paragraphs
  // around `accessible` that the selection covers, joined by line breaks; absent when the
  // selection lies within `accessible` alone. Only a run that reads as one selection counts:
  // consecutive paragraphs, the first selected to its end, the last from its start, those in
  // between whole. Other fields of a window keep selections of their own, which are not the
  // user's now.
  std::optional<std::string> selectionAcrossParagraphs(AtspiAccessible* accessible) {
    GErrorHolder roleError;
    if (atspi_accessible_get_role(accessible, roleError.out()) != ATSPI_ROLE_PARAGRAPH)
      return std::nullopt;
    GErrorHolder parentError;
    Ref<AtspiAccessible> parent(atspi_accessible_get_parent(accessible, parentError.out()));
    if (!parent) return std::nullopt;
    GErrorHolder countError;
    const int count =
        std::min(atspi_accessible_get_child_count(parent.get(), countError.out()), kMaximumVisits);
    if (countError) return std::nullopt;
    struct Piece {
      int index;
      int start, end, length;
      std::string text;
      bool focused;
    };
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i) {
      GErrorHolder childError;
      Ref<AtspiAccessible> child(
          atspi_accessible_get_child_at_index(parent.get(), i, childError.out()));
      if (!child) continue;
      GErrorHolder childRoleError;
      if (atspi_accessible_get_role(child.get(), childRoleError.out()) != ATSPI_ROLE_PARAGRAPH)
        continue;
      Ref<AtspiText> text(atspi_accessible_get_text_iface(child.get()));
      if (!text) continue;
      GErrorHolder selectionsError;
      if (atspi_text_get_n_selections(text.get(), selectionsError.out()) <= 0) continue;
      AXError failure = kAXErrorFailure;
      const auto range = selection(text.get(), failure);
      if (!range || range->second <= range->first) continue;
      GErrorHolder textError;
      gchar* selected =
          atspi_text_get_text(text.get(), range->first, range->second, textError.out());
      if (!selected) return std::nullopt;
      pieces.push_back({i, range->first, range->second, characterCount(text.get()), selected,
                        child.get() == accessible});
      g_free(selected);
    }
    if (pieces.size() < 2) return std::nullopt;
    bool holdsFocused = false;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const auto& piece = pieces[p];
      holdsFocused = holdsFocused || piece.focused;
      if (p > 0 && piece.index != pieces[p - 1].index + 1) return std::nullopt;
      if (p + 1 < pieces.size() && piece.end != piece.length) return std::nullopt;
      if (p > 0 && piece.start != 0) return std::nullopt;
    }
    if (!holdsFocused) return std::nullopt;
    std::string joined;
    for (const auto& piece : pieces) {
      if (!joined.empty()) joined += '\n';
      joined += piece.text;
    }
    return joined;
  }

  // Removes the selections and puts the caret at `start`; `narrowing` first shrinks the
  // selection to nothing there, for those that cannot remove one.
  static void collapseAt(AtspiText* text, int start, bool narrowing) {
    GErrorHolder countError;
    const int count = atspi_text_get_n_selections(text, countError.out());
    if (narrowing && count > 0) {
      GErrorHolder narrowError;
      atspi_text_set_selection(text, 0, start, start, narrowError.out());
    }
    for (int i = count - 1; i >= 0; --i) {
      GErrorHolder removeError;
      atspi_text_remove_selection(text, i, removeError.out());
    }
    GErrorHolder caretError;
    atspi_text_set_caret_offset(text, start, caretError.out());
  }

  static bool caretStandsAt(AtspiText* text, int start) {
    GErrorHolder caretError;
    if (atspi_text_get_caret_offset(text, caretError.out()) != start || caretError) return false;
    GErrorHolder countError;
    const int count = atspi_text_get_n_selections(text, countError.out());
    if (countError) return false;
    for (int i = 0; i < count; ++i) {
      GErrorHolder error;
      AtspiRange* range = atspi_text_get_selection(text, i, error.out());
      if (!range) return false;
      const bool empty = range->start_offset == range->end_offset;
      g_free(range);
      if (!empty) return false;
    }
    return true;
  }

  // Whether the accessible has gone while its application still answers: the window closed
  // what it was (a document's tab). A hung application is not taken for that.
  static bool gone(const Remembered& remembered) {
    atspi_accessible_clear_cache(remembered.accessible);
    if (!hasState(remembered.accessible, ATSPI_STATE_DEFUNCT)) return false;
    atspi_accessible_clear_cache(remembered.application);
    GErrorHolder countError;
    atspi_accessible_get_child_count(remembered.application, countError.out());
    return !countError;
  }

  // A failure on an accessible that has gone is the window's going.
  static bool goneAfter(AXError failure, const Remembered& remembered) {
    const bool failed = failure != kAXErrorSuccess && failure != kAXErrorIllegalArgument &&
                        failure != kAXErrorNoValue;
    return failed && gone(remembered);
  }

  // What the text's selection is now: its text, where it lies, and whether it goes on into the
  // neighbouring paragraphs.
  Result<BusSelection> selectionOf(Remembered& remembered) {
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered.accessible));
    if (!text) return kAXErrorAttributeUnsupported;
    AXError failure = kAXErrorFailure;
    if (auto across = selectionAcrossParagraphs(remembered.accessible))
      return BusSelection{std::move(*across), 0, 0, true};
    const auto range = selection(text.get(), failure);
    if (!range) return failure;
    BusSelection out{{}, range->first, range->second, false, range->first < 0};
    if (range->second > range->first) {
      GErrorHolder error;
      gchar* selected = atspi_text_get_text(text.get(), range->first, range->second, error.out());
      if (!selected) return failureOf(error);
      out.text = selected;
      g_free(selected);
    }
    return out;
  }

  Result<BusSelection> selectionOf(std::uint64_t id) {
    Remembered* remembered = find(id);
    if (!remembered) return kAXErrorInvalidUIElement;
    auto out = selectionOf(*remembered);
    if (!out.ok() && goneAfter(out.error(), *remembered)) return kAXErrorInvalidUIElement;
    return out;
  }

  Result<std::string> textOf(std::uint64_t id) {
    Remembered* remembered = find(id);
    if (!remembered) return kAXErrorInvalidUIElement;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered->accessible));
    if (!text) return kAXErrorAttributeUnsupported;
    AXError failure = kAXErrorFailure;
    auto all = wholeText(text.get(), failure);
    if (!all) return goneAfter(failure, *remembered) ? kAXErrorInvalidUIElement : failure;
    return std::move(*all);
  }

  Result<bool> isTerminal(std::uint64_t id) {
    Remembered* remembered = find(id);
    if (!remembered) return kAXErrorInvalidUIElement;
    GErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(remembered->accessible, error.out());
    if (error) return failureOf(error);
    return role == ATSPI_ROLE_TERMINAL;
  }

  // Why the text's selection now is not the one captured; `written` when it is.
  static WriteOutcome compared(const BusSelection& captured, const BusSelection& now) {
    if (captured.caretUnknown) return WriteOutcome::noPlace;
    if (now == captured) return WriteOutcome::written;
    // A capture that found nothing must not cost a selection that shows now.
    if (captured.text.empty() && !now.text.empty()) return WriteOutcome::selectionNotCaptured;
    return WriteOutcome::selectionChanged;
  }

  // The first step of a write, with nothing else on the bus in between: the text is read just
  // before it is changed, and changed only where it still holds what was captured there.
  BusEdit edit(std::uint64_t id, const BusSelection& captured, const std::string& answer) {
    BusEdit out;
    Remembered* remembered = find(id);
    if (!remembered) return {WriteOutcome::windowGone};
    auto failed = [&](AXError failure) {
      if (goneAfter(failure, *remembered)) return BusEdit{WriteOutcome::windowGone};
      return BusEdit{failure == kAXErrorCannotComplete ? WriteOutcome::notAnswering
                                                       : WriteOutcome::refused};
    };
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered->accessible));
    if (!text) return {WriteOutcome::refused};
    const auto now = selectionOf(*remembered);
    if (!now.ok()) return failed(now.error());
    if (const auto differs = compared(captured, now.value()); differs != WriteOutcome::written)
      return {differs};
    Ref<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(remembered->accessible));
    // Choosing or replacing a range here would undo or cut the selection of the other
    // paragraphs; a text that cannot be edited over the bus takes a paste.
    if (captured.acrossParagraphs || !editable) return {WriteOutcome::pasteOnly};
    AXError failure = kAXErrorFailure;
    const auto before = wholeText(text.get(), failure);
    if (!before) return failed(failure);
    out.before = *before;
    if (captured.end > captured.start) {
      GErrorHolder error;
      if (!atspi_editable_text_delete_text(editable.get(), captured.start, captured.end,
                                           error.out()))
        return failed(failureOf(error));
    }
    if (!answer.empty()) {
      GErrorHolder error;
      if (!atspi_editable_text_insert_text(editable.get(), captured.start, answer.c_str(),
                                           static_cast<gint>(answer.size()), error.out())) {
        // What was deleted goes back where it was.
        if (captured.end > captured.start) {
          GErrorHolder restoreError;
          atspi_editable_text_insert_text(editable.get(), captured.start, captured.text.c_str(),
                                          static_cast<gint>(captured.text.size()),
                                          restoreError.out());
        }
        return failed(failureOf(error));
      }
    }
    out.outcome = WriteOutcome::written;
    return out;
  }

  // Where the text stands after a write of `answer` over `captured`: `written` when the answer
  // stands in its place, `refused` when the text is as before, `putBack` otherwise.
  WriteOutcome landed(std::uint64_t id, const BusSelection& captured, const std::string& answer,
                      const std::string& before) {
    Remembered* remembered = find(id);
    if (!remembered) return WriteOutcome::windowGone;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered->accessible));
    if (!text) return WriteOutcome::windowGone;
    AXError failure = kAXErrorFailure;
    const auto now = wholeText(text.get(), failure);
    if (!now)
      return goneAfter(failure, *remembered) ? WriteOutcome::windowGone
                                             : WriteOutcome::notAnswering;
    const int answerLength = static_cast<int>(foundation::utf8::characterCount(answer));
    if (pieceAt(text.get(), captured.start, answerLength) == answer) return WriteOutcome::written;
    if (*now == before) return WriteOutcome::refused;
    return WriteOutcome::putBack;
  }

  std::optional<std::string> pieceAt(AtspiText* text, int start, int length) {
    GErrorHolder error;
    gchar* piece = atspi_text_get_text(text, start, start + length, error.out());
    if (!piece) return std::nullopt;
    std::string out(piece);
    g_free(piece);
    return out;
  }

  // After a write that went wrong: what was deleted goes back where it was, unless it is there.
  void putBack(std::uint64_t id, const BusSelection& captured, const std::string& answer) {
    Remembered* remembered = find(id);
    if (!remembered || captured.text.empty()) return;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered->accessible));
    Ref<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(remembered->accessible));
    if (!text || !editable) return;
    const int capturedLength = captured.end - captured.start;
    if (pieceAt(text.get(), captured.start, capturedLength) == captured.text) return;
    // The answer, where part of it stands there, gives way to it.
    const int answerLength = static_cast<int>(foundation::utf8::characterCount(answer));
    if (answerLength > 0 && pieceAt(text.get(), captured.start, answerLength) == answer) {
      GErrorHolder error;
      atspi_editable_text_delete_text(editable.get(), captured.start, captured.start + answerLength,
                                      error.out());
    }
    GErrorHolder error;
    atspi_editable_text_insert_text(editable.get(), captured.start, captured.text.c_str(),
                                    static_cast<gint>(captured.text.size()), error.out());
  }

  // The caret to `start`, with nothing selected: the next key must not replace the answer.
  void placeCaret(std::uint64_t id, int start) {
    Remembered* remembered = find(id);
    if (!remembered) return;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(remembered->accessible));
    if (!text) return;
    // Some applications answer without moving the caret, or leave the text selected: looked
    // at, and tried once more with the selection collapsed.
    for (int attempt = 0; attempt < 2; ++attempt) {
      collapseAt(text.get(), start, attempt > 0);
      if (caretStandsAt(text.get(), start)) return;
    }
  }

  AtspiOptions options;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
  // Dispatched on the worker thread only; others only wake it.
  GMainContext* context = ownContext();

  bool firstLookEnded = false;
  std::condition_variable firstLook;
  std::vector<std::function<void(AccessibilityBus)>> firstLookListeners;
  std::atomic<bool> retryQueued{false};
  AccessibilityBusWatch watch{context, options.callTimeout, [this] { busChanged(); }};

  // Worker thread only.
  bool initialised = false;
  // The launcher answered, its bus did not.
  bool unreachable = false;
  std::vector<Remembered> elements;
  std::uint64_t nextId = 1;

  std::thread thread;  // last: starts once everything above exists
};

AtspiAccessibility::AtspiAccessibility(AtspiOptions options)
    : worker_(std::make_unique<Worker>(options)) {}

AtspiAccessibility::~AtspiAccessibility() = default;

AccessibilityBus AtspiAccessibility::bus() {
  worker_->awaitFirstLook();
  worker_->tryAgainIfMissing();
  return worker_->watch.state();
}

void AtspiAccessibility::whenFirstLooked(std::function<void(AccessibilityBus)> told) {
  {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->firstLookEnded) {
      worker_->firstLookListeners.push_back(std::move(told));
      return;
    }
  }
  told(worker_->watch.state());
}

void AtspiAccessibility::enable(std::function<void(bool enabled)> done) {
  worker_->post([w = worker_.get(), done = std::move(done)] {
    const bool enabled = w->watch.enable();
    if (enabled) w->ensureInitialised();
    if (done) done(enabled);
  });
}

Result<std::uint64_t> AtspiAccessibility::focusedText(const appkit::RunningApplication& front) {
  return askFocusedText(front)();
}

std::function<Result<std::uint64_t>()> AtspiAccessibility::askFocusedText(
    const appkit::RunningApplication& front) {
  return worker_->ask<Result<std::uint64_t>>(
      [w = worker_.get(), front] { return w->focusedText(front); },
      Result<std::uint64_t>(kAXErrorCannotComplete));
}

std::optional<appkit::RunningApplication> AtspiAccessibility::windowOf(std::uint64_t text) {
  return worker_->call<std::optional<appkit::RunningApplication>>(
      [w = worker_.get(), text]() -> std::optional<appkit::RunningApplication> {
        const auto* remembered = w->find(text);
        if (!remembered) return std::nullopt;
        return remembered->window;
      },
      std::nullopt);
}

Result<BusSelection> AtspiAccessibility::selection(std::uint64_t text) {
  return worker_->call<Result<BusSelection>>(
      [w = worker_.get(), text] { return w->selectionOf(text); },
      Result<BusSelection>(kAXErrorCannotComplete));
}

Result<std::string> AtspiAccessibility::text(std::uint64_t text) {
  return worker_->call<Result<std::string>>([w = worker_.get(), text] { return w->textOf(text); },
                                            Result<std::string>(kAXErrorCannotComplete));
}

Result<bool> AtspiAccessibility::isTerminal(std::uint64_t text) {
  return worker_->call<Result<bool>>([w = worker_.get(), text] { return w->isTerminal(text); },
                                     Result<bool>(kAXErrorCannotComplete));
}

WriteOutcome AtspiAccessibility::replace(std::uint64_t text, const BusSelection& captured,
                                         std::string_view answer) {
  const std::string written(answer);
  const auto edit = worker_->call<BusEdit>(
      [w = worker_.get(), text, captured, written] { return w->edit(text, captured, written); },
      BusEdit{WriteOutcome::notAnswering}, /*changes=*/true);
  if (edit.outcome != WriteOutcome::written) return edit.outcome;
  // An application may answer that it took the text and keep its own, or show the change bit
  // by bit (gedit shows the deletion first and, on a busy desktop, the insertion a second
  // later): read back until the answer stands in its place, for a while.
  const auto start = std::chrono::steady_clock::now();
  WriteOutcome now = WriteOutcome::refused;
  for (;;) {
    now = worker_->call<WriteOutcome>(
        [w = worker_.get(), text, captured, written, before = edit.before] {
          return w->landed(text, captured, written, before);
        },
        WriteOutcome::notAnswering);
    if (now == WriteOutcome::written || now == WriteOutcome::windowGone) break;
    const auto waited = std::chrono::steady_clock::now() - start;
    // Unchanged: it ignored the write, and a paste may go in its place. Anything else: it
    // is on its way, or something else changed the text.
    if (waited >= (now == WriteOutcome::refused ? kWriteShowsWithin : kWriteCompletesWithin)) break;
    std::this_thread::sleep_for(kReadBackInterval);
  }
  switch (now) {
    case WriteOutcome::written:
      worker_->call<bool>(
          [w = worker_.get(), text, at = captured.start] {
            w->placeCaret(text, at);
            return true;
          },
          false, /*changes=*/true);
      return WriteOutcome::written;
    case WriteOutcome::refused:
      return WriteOutcome::pasteOnly;
    case WriteOutcome::windowGone:
      return WriteOutcome::windowGone;
    default:
      // Neither the text from before nor the answer in its place: what was deleted goes back.
      worker_->call<bool>(
          [w = worker_.get(), text, captured, written] {
            w->putBack(text, captured, written);
            return true;
          },
          false, /*changes=*/true);
      return WriteOutcome::putBack;
  }
}

}  // namespace accessibility
