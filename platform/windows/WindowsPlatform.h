// The desktop's platform on Windows.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace lexor::platform::windows {

std::unique_ptr<Platform> create();

}  // namespace lexor::platform::windows
