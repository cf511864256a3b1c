#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accessibility/Result.h"
#include "appkit/Workspace.h"

namespace accessibility {

// How a write into another program's text ended. Only `written` and `unconfirmed` may have
// left anything there.
enum class WriteOutcome {
  written,           // the answer stands in place of the captured selection
  unconfirmed,       // pasted, but the application has not fetched it: it stays on the clipboard
  terminal,          // a terminal: nothing is typed there
  windowGone,        // the window, or the text in it, is gone
  windowChanged,     // the window shows another document or another selection than captured
  windowUsed,        // the window took a key, a click or the focus since the capture
  selectionChanged,  // the text no longer holds the captured selection where it was
  selectionNotCaptured,  // the capture found no selection; the text shows one now
  notAnswering,          // the application did not answer in time
  refused,               // the application did not take the text; it is as it was
  noPlace,               // the text tells no caret or selection to write at
  putBack,               // the text became neither the old one nor the answer: the old one is back
  // Not open to a write of the text itself (read-only over the bus, or the application kept its
  // text while saying it took it): only a paste reaches it. Nothing was changed.
  pasteOnly,
};

// A text in another program: the focused text of the window in front as the capture found it,
// or that window itself where only a paste reaches it. Text is UTF-8 throughout. The capture
// reads the selection, which the target remembers; a write replaces exactly that, and only
// while the text still holds it and the window took no input since.
// Thread-safe. The calls wait for other programs (boundedly): keep them off the main thread.
class TextTarget {
 public:
  virtual ~TextTarget() = default;

  // The selection now (empty text: none, a caret), remembered as what was captured.
  virtual Result<std::string> selection() = 0;
  // Remembers `text`, found another way (the copy keystroke), as what was captured.
  virtual void captured(std::string text) = 0;
  // The whole text; kAXErrorNoValue where it cannot be read (a window seen from X11).
  virtual Result<std::string> text() = 0;
  // A terminal emulator: Ctrl+C there interrupts, Ctrl+V is taken literally.
  virtual bool isTerminal() = 0;
  // Whether a write could go there now, without writing: `written` when it could.
  virtual WriteOutcome check() = 0;
  // Replaces the captured selection with `answer`, the text itself where it can be written,
  // else by a paste into its window.
  virtual WriteOutcome replaceSelection(std::string_view answer) = 0;
  // Pastes `answer` into the target's window (Ctrl+V), in place of the selection there.
  virtual WriteOutcome paste(std::string_view answer) = 0;
};

// The texts of the desktop's applications.
class TextTargets {
 public:
  virtual ~TextTargets() = default;

  // Whether this program may read other programs' texts at all.
  virtual bool isProcessTrusted() = 0;
  // The focused text of the window in front (`front`), else that window. kAXErrorNoValue when
  // there is nothing to read there.
  virtual Result<std::shared_ptr<TextTarget>> focusedTarget(
      const appkit::RunningApplication& front) = 0;
};

}  // namespace accessibility
