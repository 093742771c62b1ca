// Memory the program has freed, given back to the system.
#pragma once

namespace lexor::platform {

// Gives the free memory of the C library's heaps back to the system now,
// not at exit: the program runs on in the tray after a large dictionary is
// closed. From any thread; on a worker thread it reaches that thread's own
// heap as well. Nothing happens where the C library keeps no such blocks
// or has no call for it.
void returnFreedMemory();

}  // namespace lexor::platform
