#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accessibility/Result.h"
#include "accessibility/TextTarget.h"
#include "appkit/Workspace.h"

namespace accessibility {

// Where the desktop's accessibility bus (AT-SPI 2) stands.
enum class AccessibilityBus {
  absent,    // no session bus, or nobody there serves org.a11y.Bus
  disabled,  // there, with assistive technologies switched off (org.a11y.Status.IsEnabled)
  enabled,
};

struct AtspiOptions {
  // Bound of every call to another program over the bus; a hung application costs this much.
  std::chrono::milliseconds callTimeout{150};
};

// A text's selection as the bus shows it: characters of the text, at the bus's edge only.
struct BusSelection {
  std::string text;  // what is selected (UTF-8); empty for a caret
  int start = 0, end = 0;
  // It goes on into the neighbouring paragraphs (a word processor's document): `text` is the
  // whole of it, the pieces joined by line breaks, and no range of this text holds it.
  bool acrossParagraphs = false;
  // No selection and no caret told (-1): there is no place to write at.
  bool caretUnknown = false;
  bool operator==(const BusSelection&) const = default;
};

// The applications that expose themselves on the accessibility bus, through libatspi. libatspi
// is not thread-safe: one thread of this object's own makes every call, and the operations wait
// for it (boundedly), so they may be called from any thread but never from the main one.
// libatspi is also one per process: make one of these in a process.
//
// It connects to the bus as soon as it is made, on that thread, and follows the bus's switch
// from then on: asking where the bus stands costs nothing after the first look.
//
// Texts are the accessibles it found focused, remembered (a few at a time) by an id of their
// own; they stay the same object whatever has the focus later. One that has gone while its
// application still answers (the tab of a document that was closed) answers every read with
// kAXErrorInvalidUIElement.
class AtspiAccessibility {
 public:
  explicit AtspiAccessibility(AtspiOptions options = {});
  ~AtspiAccessibility();
  AtspiAccessibility(const AtspiAccessibility&) = delete;
  AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

  // Where the bus stands, as it last announced. Off the main thread this waits (boundedly) for
  // the first look at start to end; on the main thread it never waits, and is `absent` until
  // then. A missing session bus is looked for again now and then, in the background.
  AccessibilityBus bus();
  // `told` runs once the first look at start has ended: at once on the calling thread when it
  // has, else on this object's thread.
  void whenFirstLooked(std::function<void(AccessibilityBus)> told);
  // Switches the bus on for every application (org.a11y.Status.IsEnabled, the desktop's own
  // switch, which it keeps). `done` runs on this object's thread, told whether the bus is on;
  // not at all when this object goes first.
  void enable(std::function<void(bool enabled)> done);

  // The focused text of `front`'s window in front; a word processor's paragraph that holds the
  // document's selection where the focused one holds none. kAXErrorNoValue when the bus is
  // absent, the application is not on it or nothing with text has the focus;
  // kAXErrorCannotComplete when the application did not answer in time.
  Result<std::uint64_t> focusedText(const appkit::RunningApplication& front);
  // The same, asked now and answered when what it returns is called (once, from any thread
  // but the main one): the caller does other work while the application answers.
  std::function<Result<std::uint64_t>()> askFocusedText(const appkit::RunningApplication& front);
  // The window the text was found in.
  std::optional<appkit::RunningApplication> windowOf(std::uint64_t text);
  // Its selection now, or its caret as an empty one.
  Result<BusSelection> selection(std::uint64_t text);
  // Its whole text.
  Result<std::string> text(std::uint64_t text);
  // Whether it is a terminal's.
  Result<bool> isTerminal(std::uint64_t text);
  // Replaces `captured`, a selection of this text read earlier, with `answer` through the
  // editable-text interface, in one go on the bus: the selection is read just before and the
  // text changed only while it is still `captured`; then the text is read back until the
  // answer stands in its place (caret put before it, nothing selected), for a while. A text
  // that became something else gets back what was deleted (`putBack`). `pasteOnly` when the
  // text cannot be edited over the bus, the application kept its text while saying it took the
  // answer, or the selection goes on into other paragraphs: nothing was changed, and the
  // selection is still the captured one.
  WriteOutcome replace(std::uint64_t text, const BusSelection& captured, std::string_view answer);

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace accessibility
