#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accessibility/KeyEventPoster.h"
#include "accessibility/TextTarget.h"
#include "appkit/Pasteboard.h"
#include "appkit/Workspace.h"

namespace accessibility {

struct X11TextTargetsOptions {
  std::string displayName;  // empty: $DISPLAY
  // How long the owner of the PRIMARY selection may take to answer.
  std::chrono::milliseconds selectionTimeout{300};
  // How long an application that does not answer for its selection is waited for before a
  // paste (a busy one catches up; a stopped one is pasted into and its paste unconfirmed).
  std::chrono::milliseconds slowOwnerWait{1500};
  // How long after Ctrl+V the window's client may take to fetch the answer from the clipboard.
  std::chrono::milliseconds fetchTimeout{3000};
  // How long the client, once it fetched the answer, must have asked for nothing before the
  // clipboard's earlier contents come back: a paste may read the clipboard more than once.
  std::chrono::milliseconds fetchSettle{300};
};

class X11WindowTarget;

// What X11 offers in place of an accessibility interface: the window in front, as a target
// that only a paste reaches.
// - trusted: an X display can be reached;
// - its selection: the PRIMARY selection, only while its owner belongs to that window (the owner
//   lies inside it, shares its client leader, or comes from its process), and only when the
//   window took no input but the hot key, modifier keys and Shift with caret keys (which extend
//   the selection) after the selection was made (the selection's TIMESTAMP against the window's
//   _NET_WM_USER_TIME and the display's key and button presses; not judged without XInput 2 or
//   a user time): the focus may have gone to another field of the window, one that sets no
//   PRIMARY. What another window selected, a stale or refused selection and no owner at all
//   read as empty text. Reading it remembers how the window looks (its title, the owner and
//   TIMESTAMP of PRIMARY) and marks the display's presses so far;
// - its text cannot be read (kAXErrorNoValue);
// - a terminal: a window whose process holds a pseudo-terminal's master side open, or whose
//   class names a terminal emulator;
// - replacing its selection is a paste: the answer goes on the clipboard, the window is brought
//   back and Ctrl+V typed into it, only while it looks as captured and took no key or click
//   since (a key while it was active, a click on it); the clipboard's earlier contents return
//   once the window's client has fetched the answer and then asked for nothing a while, else
//   the answer stays there (unconfirmed).
// The calls wait for other programs (boundedly): call them off the main thread.
class X11TextTargets : public TextTargets {
 public:
  // The clipboard, workspace and key poster must outlive this object and its targets.
  X11TextTargets(appkit::Pasteboard& clipboard, appkit::Workspace& workspace, KeyEventPoster& keys,
                 X11TextTargetsOptions options = {});
  ~X11TextTargets() override;

  bool isProcessTrusted() override;
  Result<std::shared_ptr<TextTarget>> focusedTarget(
      const appkit::RunningApplication& front) override;
  // The same, as the window target it is.
  Result<std::shared_ptr<X11WindowTarget>> windowTarget(const appkit::RunningApplication& front);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// One window as X11 shows it; see X11TextTargets.
class X11WindowTarget : public TextTarget {
 public:
  X11WindowTarget(std::shared_ptr<X11TextTargets::State> state, appkit::RunningApplication window);
  ~X11WindowTarget() override;

  Result<std::string> selection() override;
  void captured(std::string text) override;
  Result<std::string> text() override;
  bool isTerminal() override;
  WriteOutcome check() override;
  WriteOutcome replaceSelection(std::string_view answer) override;
  WriteOutcome paste(std::string_view answer) override;

  // Brings the window back to the front for a write, provided it took no key or click since
  // the capture; `written` when it is there and untouched.
  WriteOutcome bringBack();
  // Remembers the window's look and the display's presses as they are now (a capture that read
  // the selection elsewhere).
  void remember();
  const appkit::RunningApplication& window() const { return window_; }

 private:
  struct Look;
  Look lookNow();
  // The window's selection as a capture would read it now.
  Result<std::string> primaryText();
  WriteOutcome compareLook();
  // Presses that went to the window after the mark: `windowUsed`, else `written`.
  WriteOutcome untouchedSince(std::uint64_t mark, std::uint64_t until);

  std::shared_ptr<X11TextTargets::State> state_;
  appkit::RunningApplication window_;
  std::unique_ptr<Look> captured_;
  std::optional<std::string> capturedText_;
  std::uint64_t capturedMark_ = 0;
};

}  // namespace accessibility
