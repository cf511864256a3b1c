#include "accessibility/X11TextTargets.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "TerminalProcess.h"
#include "X11InputHistory.h"
#include "X11WindowRelations.h"
#include "appkit/x11/SelectionReader.h"

namespace accessibility {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPrimary = "PRIMARY";
constexpr auto kFetchPollInterval = 10ms;
constexpr auto kSlowOwnerPollInterval = 100ms;

}  // namespace

struct X11TextTargets::State {
  State(appkit::Pasteboard& clipboard, appkit::Workspace& workspace, KeyEventPoster& keys,
        X11TextTargetsOptions given)
      : clipboard(clipboard),
        workspace(workspace),
        keys(keys),
        options(std::move(given)),
        reader(options.displayName.empty() ? nullptr : options.displayName.c_str(),
               options.selectionTimeout),
        windows(options.displayName.empty() ? nullptr : options.displayName.c_str()),
        input(options.displayName) {}

  appkit::Pasteboard& clipboard;
  appkit::Workspace& workspace;
  KeyEventPoster& keys;
  const X11TextTargetsOptions options;
  appkit::x11::SelectionReader reader;
  std::mutex windowsMutex;  // guards `windows`
  appkit::x11::Connection windows;
  x11::X11InputHistory input;
  std::mutex pasteMutex;  // one paste at a time
};

// What a window showed when its text was captured: what must still hold for a paste to land
// in the same document, at the same selection.
struct X11WindowTarget::Look {
  bool exists = false;
  std::string title;
  xcb_window_t primaryOwner = XCB_NONE;
  std::optional<std::uint32_t> primaryTime;
  // The owner belongs to the window but did not tell the time: it is busy, or stopped.
  bool primaryUnanswered = false;
  // The owner is this program (the panel's own text): it says nothing of the window, and a new
  // selection there leaves the one in the window as it was.
  bool primaryOurs = false;
};

X11TextTargets::X11TextTargets(appkit::Pasteboard& clipboard, appkit::Workspace& workspace,
                               KeyEventPoster& keys, X11TextTargetsOptions options)
    : state_(std::make_shared<State>(clipboard, workspace, keys, std::move(options))) {}

X11TextTargets::~X11TextTargets() = default;

bool X11TextTargets::isProcessTrusted() {
  return state_->reader.ok();
}

Result<std::shared_ptr<X11WindowTarget>> X11TextTargets::windowTarget(
    const appkit::RunningApplication& front) {
  if (!isProcessTrusted()) return kAXErrorAPIDisabled;
  if (front.windowId == 0) return kAXErrorNoValue;
  auto target = std::make_shared<X11WindowTarget>(state_, front);
  // The target is the window as it is now: a write goes only where it still looks so.
  target->remember();
  return target;
}

Result<std::shared_ptr<TextTarget>> X11TextTargets::focusedTarget(
    const appkit::RunningApplication& front) {
  auto target = windowTarget(front);
  if (!target.ok()) return target.error();
  return std::shared_ptr<TextTarget>(std::move(target.value()));
}

X11WindowTarget::X11WindowTarget(std::shared_ptr<X11TextTargets::State> state,
                                 appkit::RunningApplication window)
    : state_(std::move(state)), window_(window) {}

X11WindowTarget::~X11WindowTarget() = default;

X11WindowTarget::Look X11WindowTarget::lookNow() {
  auto& state = *state_;
  const auto window = static_cast<xcb_window_t>(window_.windowId);
  Look look;
  look.primaryOwner = state.reader.owner(kPrimary);
  std::unique_lock lock(state.windowsMutex);
  look.exists = x11::windowExists(state.windows, window);
  if (!look.exists) return look;
  look.title = x11::windowTitle(state.windows, window);
  // Only the window's own selection is asked when it was made; another program's owner is
  // not bothered.
  const bool own =
      x11::belongsToWindow(state.windows, look.primaryOwner, window, window_.processIdentifier);
  if (look.primaryOwner != XCB_NONE) {
    const auto pid = state.windows.cardinalProperty(look.primaryOwner, "_NET_WM_PID");
    look.primaryOurs = pid ? static_cast<int>(*pid) == ::getpid()
                           : x11::clientProcess(state.windows, look.primaryOwner) == ::getpid();
  }
  lock.unlock();
  if (own && !look.primaryOurs) {
    const auto stamp = state.reader.convert(kPrimary, "TIMESTAMP");
    if (stamp.ok() && stamp.value().format == 32 && stamp.value().bytes.size() >= 4) {
      std::uint32_t time = 0;
      stamp.value().bytes.copy(reinterpret_cast<char*>(&time), 4);
      // CurrentTime tells nothing of when it was selected.
      if (time != XCB_CURRENT_TIME) look.primaryTime = time;
    } else if (!stamp.ok() && stamp.error() == appkit::x11::SelectionError::TimedOut) {
      look.primaryUnanswered = true;
    }
  }
  return look;
}

void X11WindowTarget::remember() {
  auto look = std::make_unique<Look>(lookNow());
  const auto mark = state_->input.mark();
  std::lock_guard lock(state_->pasteMutex);
  captured_ = std::move(look);
  capturedMark_ = mark;
}

Result<std::string> X11WindowTarget::primaryText() {
  auto& state = *state_;
  const auto window = static_cast<xcb_window_t>(window_.windowId);
  auto belongs = [&] {
    const xcb_window_t owner = state.reader.owner(kPrimary);
    std::lock_guard lock(state.windowsMutex);
    return x11::belongsToWindow(state.windows, owner, window, window_.processIdentifier);
  };
  // What another window selected last is not this one's selection.
  if (!belongs()) return std::string();
  std::optional<std::uint32_t> selected;
  if (const auto stamp = state.reader.convert(kPrimary, "TIMESTAMP");
      stamp.ok() && stamp.value().format == 32 && stamp.value().bytes.size() >= 4) {
    std::uint32_t time = 0;
    stamp.value().bytes.copy(reinterpret_cast<char*>(&time), 4);
    if (time != XCB_CURRENT_TIME) selected = time;
  }
  auto text = state.reader.text(kPrimary);
  if (text.ok()) {
    // The owner may have changed while it was asked.
    if (!belongs()) return std::string();
    if (selected) {
      std::optional<std::uint32_t> input;
      x11::SelectionKeeping keeping;
      {
        std::lock_guard lock(state.windowsMutex);
        input = x11::userTime(state.windows, window);
        keeping.modifiers = x11::modifierKeycodes(state.windows);
        keeping.shifts = x11::shiftKeycodes(state.windows);
        keeping.caretKeys = x11::caretKeycodes(state.windows);
      }
      // The hot key started this capture: its presses never reach the window, yet some
      // toolkits take their time as the window's user time all the same.
      keeping.latestChord = true;
      // The window took input after the selection was made. The hot key's own modifiers are
      // such input and change nothing, and so are Shift and a caret key, which extend the
      // selection that the application owns already, and the hot key itself; any other key or
      // click may have moved the focus to another field of the window, which then shows no
      // selection of its own. Without the display's presses (no XInput 2) the selection is
      // taken as it stands.
      if (input && x11::laterThan(*input, *selected) && state.input.ok() &&
          state.input.pressedBetween(*selected, *input, keeping).value_or(true))
        return std::string();
    }
    return std::move(text.value());
  }
  switch (text.error()) {
    case appkit::x11::SelectionError::NoOwner:
    case appkit::x11::SelectionError::Refused:
      // Nothing selected, or nothing that is text.
      return std::string();
    case appkit::x11::SelectionError::TimedOut:
    case appkit::x11::SelectionError::NoDisplay:
      break;
  }
  return kAXErrorCannotComplete;
}

Result<std::string> X11WindowTarget::selection() {
  if (!state_->reader.ok()) return kAXErrorAPIDisabled;
  auto text = primaryText();
  remember();
  std::lock_guard lock(state_->pasteMutex);
  if (text.ok()) capturedText_ = text.value();
  return text;
}

void X11WindowTarget::captured(std::string text) {
  remember();
  std::lock_guard lock(state_->pasteMutex);
  capturedText_ = std::move(text);
}

Result<std::string> X11WindowTarget::text() {
  return kAXErrorNoValue;
}

bool X11WindowTarget::isTerminal() {
  const auto window = static_cast<xcb_window_t>(window_.windowId);
  std::optional<int> process;
  {
    std::lock_guard lock(state_->windowsMutex);
    if (x11::isTerminalWindow(state_->windows, window)) return true;
    process = x11::clientProcess(state_->windows, window);
  }
  if (window_.processIdentifier > 0 && holdsPseudoTerminal(window_.processIdentifier)) return true;
  return process && *process != window_.processIdentifier && holdsPseudoTerminal(*process);
}

WriteOutcome X11WindowTarget::untouchedSince(std::uint64_t mark, std::uint64_t until) {
  if (!state_->input.ok()) return WriteOutcome::written;  // not known without XInput 2
  const auto pressed =
      state_->input.windowPressedBetween(static_cast<xcb_window_t>(window_.windowId), mark, until);
  // Forgotten: too much went on to tell.
  return pressed.value_or(true) ? WriteOutcome::windowUsed : WriteOutcome::written;
}

WriteOutcome X11WindowTarget::compareLook() {
  std::unique_ptr<Look> captured;
  {
    std::lock_guard lock(state_->pasteMutex);
    if (captured_) captured = std::make_unique<Look>(*captured_);
  }
  if (!captured || !captured->exists) return WriteOutcome::windowGone;
  auto now = lookNow();
  // A busy application is given a while to tell the time of its selection.
  const auto deadline = std::chrono::steady_clock::now() + state_->options.slowOwnerWait;
  while (now.exists && now.primaryUnanswered && !captured->primaryUnanswered &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kSlowOwnerPollInterval);
    now = lookNow();
  }
  if (!now.exists) return WriteOutcome::windowGone;
  if (now.title != captured->title) return WriteOutcome::windowChanged;
  // A selection made in this program's own windows leaves the window's as it was.
  if (now.primaryOurs || captured->primaryOurs) return WriteOutcome::written;
  if (now.primaryOwner != captured->primaryOwner) return WriteOutcome::windowChanged;
  // Still silent: nothing went to the window since (checked apart), and a stopped
  // application changes nothing; its paste will tell whether it arrived.
  if (now.primaryUnanswered || captured->primaryUnanswered) return WriteOutcome::written;
  return now.primaryTime == captured->primaryTime ? WriteOutcome::written
                                                  : WriteOutcome::windowChanged;
}

WriteOutcome X11WindowTarget::check() {
  if (!state_->reader.ok()) return WriteOutcome::refused;
  // Ctrl+V there is a keystroke for the shell: it takes the next key literally.
  if (isTerminal()) return WriteOutcome::terminal;
  std::uint64_t since = 0;
  bool known = false;
  {
    std::lock_guard lock(state_->pasteMutex);
    since = capturedMark_;
    known = capturedText_.has_value();
  }
  if (const auto look = compareLook(); look != WriteOutcome::written) return look;
  if (const auto used = untouchedSince(since, state_->input.mark()); used != WriteOutcome::written)
    return used;
  // A capture that found nothing must not cost a selection that shows now.
  bool capturedNothing = !known;
  {
    std::lock_guard lock(state_->pasteMutex);
    capturedNothing = capturedNothing || capturedText_->empty();
  }
  if (capturedNothing) {
    const auto now = primaryText();
    if (now.ok() && !now.value().empty()) return WriteOutcome::selectionNotCaptured;
  }
  return WriteOutcome::written;
}

WriteOutcome X11WindowTarget::bringBack() {
  std::uint64_t since = 0;
  {
    std::lock_guard lock(state_->pasteMutex);
    since = capturedMark_;
  }
  const auto before = state_->input.mark();
  if (const auto used = untouchedSince(since, before); used != WriteOutcome::written) return used;
  if (!state_->workspace.activate(window_)) {
    std::lock_guard lock(state_->windowsMutex);
    return x11::windowExists(state_->windows, static_cast<xcb_window_t>(window_.windowId))
               ? WriteOutcome::refused
               : WriteOutcome::windowGone;
  }
  // Its own activation is no use of the window; a key the user typed into it meanwhile is.
  const auto after = state_->input.mark();
  if (const auto used = untouchedSince(before, after); used != WriteOutcome::written) return used;
  std::lock_guard lock(state_->pasteMutex);
  capturedMark_ = after;
  return WriteOutcome::written;
}

WriteOutcome X11WindowTarget::replaceSelection(std::string_view answer) {
  return paste(answer);
}

WriteOutcome X11WindowTarget::paste(std::string_view answer) {
  if (const auto checked = check(); checked != WriteOutcome::written) return checked;
  auto& state = *state_;
  std::lock_guard pasting(state.pasteMutex);
  const appkit::PasteboardSnapshot snapshot = state.clipboard.saveAll();
  if (!state.clipboard.setString(answer)) return WriteOutcome::refused;
  const auto offered = state.clipboard.changeCount();
  auto putBack = [&] {
    // A clipboard that changed since holds something the user copied: it is left alone.
    if (state.clipboard.changeCount() == offered) state.clipboard.restore(snapshot);
  };
  std::uint64_t since = capturedMark_;
  const auto before = state.input.mark();
  if (untouchedSince(since, before) != WriteOutcome::written) {
    putBack();
    return WriteOutcome::windowUsed;
  }
  if (!state.workspace.activate(window_)) {
    putBack();
    std::lock_guard lock(state.windowsMutex);
    return x11::windowExists(state.windows, static_cast<xcb_window_t>(window_.windowId))
               ? WriteOutcome::refused
               : WriteOutcome::windowGone;
  }
  // Bringing it back took a while: it is looked at again just before the keystroke. Its own
  // activation is no use of it; a key typed into it meanwhile is.
  {
    const auto look = lookNow();
    if (!look.exists) {
      putBack();
      return WriteOutcome::windowGone;
    }
    if (captured_ && look.title != captured_->title) {
      putBack();
      return WriteOutcome::windowChanged;
    }
  }
  const auto after = state.input.mark();
  if (untouchedSince(before, after) != WriteOutcome::written) {
    putBack();
    return WriteOutcome::windowUsed;
  }
  capturedMark_ = after;
  // Some applications fetch what a new owner offers as soon as it takes the clipboard: only a
  // fetch after the keystroke is the paste's.
  std::size_t seen = state.clipboard.requests().size();
  if (!state.keys.postKeyStroke(kVirtualKeyV, kEventFlagMaskControl)) {
    putBack();
    return WriteOutcome::refused;
  }
  // The window's client asks for the clipboard some time after the keystroke, and some ask
  // more than once for one paste (Chromium reads the text to check it, then again to insert
  // it): the answer stays until the client has fetched it and then asked nothing for a while.
  // One that does not fetch it in time (busy, stopped) may still paste it later: the answer
  // stays.
  std::optional<int> client;
  {
    std::lock_guard lock(state.windowsMutex);
    client = x11::clientProcess(state.windows, static_cast<xcb_window_t>(window_.windowId));
  }
  std::map<std::uint32_t, bool> clients;
  auto ofClient = [&](std::uint32_t requestor) {
    if (!client) return true;  // the server does not tell whose windows are whose
    const auto known = clients.find(requestor);
    if (known != clients.end()) return known->second;
    std::lock_guard lock(state.windowsMutex);
    const bool is = x11::clientProcess(state.windows, requestor) == client;
    clients.emplace(requestor, is);
    return is;
  };
  const auto posted = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> fetched;
  std::chrono::steady_clock::time_point lastAsked = posted;
  for (;;) {
    const auto requests = state.clipboard.requests();
    for (std::size_t i = std::min(seen, requests.size()); i < requests.size(); ++i) {
      if (!ofClient(requests[i].requestor)) continue;
      lastAsked = std::max(lastAsked, requests[i].at);
      if (requests[i].data && !fetched) fetched = requests[i].at;
    }
    seen = requests.size();
    const auto now = std::chrono::steady_clock::now();
    // Someone copied something meanwhile: it stays, and so does whatever the client got.
    if (state.clipboard.changeCount() != offered)
      return fetched ? WriteOutcome::written : WriteOutcome::unconfirmed;
    if (!fetched && now - posted >= state.options.fetchTimeout) return WriteOutcome::unconfirmed;
    // A client that never stops asking watches the clipboard: its paste had its time.
    if (fetched && (now - lastAsked >= state.options.fetchSettle ||
                    now - *fetched >= state.options.fetchTimeout))
      break;
    std::this_thread::sleep_for(kFetchPollInterval);
  }
  putBack();
  return WriteOutcome::written;
}

}  // namespace accessibility
