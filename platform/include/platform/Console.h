// A Windows GUI program gets no console: started from one with an option
// (--help, --version, --autostart), it writes its answer into that console
// all the same. Elsewhere standard output is there already.
#pragma once

namespace lexor::platform {

#if defined(_WIN32)
void useParentConsole();
#else
inline void useParentConsole() {}
#endif

}  // namespace lexor::platform
