#pragma once

#include <string_view>

#include "accessibility/TextTarget.h"

namespace panel {

using accessibility::WriteOutcome;

// What the panel says when an answer was not written, or not surely (short: it stands in the
// toolbar); empty for `written`.
std::string_view writeBackStatus(WriteOutcome outcome);

// Whether the outcome left the answer where it was to go (or on its way there, unconfirmed).
bool wroteAnything(WriteOutcome outcome);

// Puts `answer` in place of the selection the capture found in `target`: never into whatever
// has the focus now, never into a terminal, and only while the target still shows what was
// captured (the window untouched, the selection where it was), checked before and again as it
// is written. It waits for other programs: call it off the main thread.
WriteOutcome writeAnswerBack(accessibility::TextTarget& target, std::string_view answer);

}  // namespace panel
