#pragma once

namespace foundation {

// Whether the environment names a session bus: its address (other than libdbus's "disabled:"),
// or the bus socket in the runtime folder. Without one libdbus starts a bus of its own through
// dbus-launch, where no other program of the desktop is (its accessibility always off): callers
// leave the bus alone then.
bool sessionBusNamed();

}  // namespace foundation
