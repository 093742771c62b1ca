// The desktop's platform on X11.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace lexor::platform::x11 {

// Null unless Qt runs on X11 ("xcb") with a connection to the server.
std::unique_ptr<Platform> create();

// Whether the X server that DISPLAY names takes a connection, as Qt's
// "xcb" platform would ask it. Needs no QGuiApplication.
bool displayReachable();

}  // namespace lexor::platform::x11
