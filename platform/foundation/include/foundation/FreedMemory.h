#pragma once

namespace foundation {

// Gives the memory the allocator keeps from freed blocks back to the system (every thread's
// arena). It takes a moment: call it once much was freed (a long answer shown and put away),
// not per frame.
void returnFreedMemory();

// Unmaps from this process the pages of the program's own file that only hold code and
// constants as the file has them; the kernel keeps them in its page cache and maps again, on
// first use, those that run later. Meant for once the start is over: a program that then waits
// stops holding the code that only its start ran. Mappings with any written page (relocations,
// a debugger's breakpoints) are left as they are.
void releaseProgramPages();

}  // namespace foundation
