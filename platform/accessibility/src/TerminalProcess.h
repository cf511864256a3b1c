#pragma once

namespace accessibility {

// Whether the process holds the master side of a pseudo-terminal open (/dev/ptmx among its open
// files): a terminal emulator, whatever its window calls itself. False when that cannot be told
// (the process is gone or not ours to look into).
bool holdsPseudoTerminal(int processIdentifier);

}  // namespace accessibility
