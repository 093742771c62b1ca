#include "console.h"

namespace lexor::dict::tool {

// A terminal here takes the bytes as they are.
Console::Console() = default;
Console::~Console() = default;

}  // namespace lexor::dict::tool
