/*
 * Writes an accepted answer back into the target's selection and turns each outcome into the short
 * status the toolbar shows.
 */
#include "panel/WriteBack.h"

namespace panel {

std::string_view writeBackStatus(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::written:
      // An empty status means nothing to report; refused and pasteOnly below share one message.
      return {};
    case WriteOutcome::unconfirmed:
      return "Unconfirmed: answer on clipboard";
    case WriteOutcome::terminal:
      return "Terminal: copy it";
    case WriteOutcome::windowGone:
      return "Window closed";
    case WriteOutcome::windowChanged:
      return "Window changed";
    case WriteOutcome::windowUsed:
      return "Window used since";
    case WriteOutcome::selectionChanged:
      return "Selection changed";
    case WriteOutcome::selectionNotCaptured:
      return "Selection not captured";
    case WriteOutcome::notAnswering:
      return "App not answering";
    case WriteOutcome::refused:
    case WriteOutcome::pasteOnly:
      return "App refused the text";
    case WriteOutcome::noPlace:
      return "No caret to write at";
    case WriteOutcome::putBack:
      return "Text changed: put back";
  }
  return {};
}

bool wroteAnything(WriteOutcome outcome) {
  // Only a full write or an unconfirmed paste count as text written.
  return outcome == WriteOutcome::written || outcome == WriteOutcome::unconfirmed;
}

WriteOutcome writeAnswerBack(accessibility::TextTarget& target, std::string_view answer) {
  // The paste into a terminal would be a keystroke there; what it does is the shell's.
  if (target.isTerminal()) return WriteOutcome::terminal;
  // check must return written before the selection is replaced; any other outcome is returned as
  // it is and nothing is written.
  if (const auto checked = target.check(); checked != WriteOutcome::written) return checked;
  return target.replaceSelection(answer);
}

}  // namespace panel
