#include "platform/Memory.h"

namespace lexor::platform {

// Windows' heap decommits large free ranges by itself; nothing more is asked
// of it.
void returnFreedMemory() {}

}  // namespace lexor::platform
