// The desktop's platform on X11.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace lexor::platform::x11 {

// Null unless Qt runs on X11 ("xcb") with a connection to the server.
std::unique_ptr<Platform> create();

}  // namespace lexor::platform::x11
