// Which Qt platform the program asks for, from the environment it sees.
#pragma once

#include <optional>
#include <string>

namespace lexor::platform {

struct Environment {
    std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM
    std::optional<std::string> sessionType;     // XDG_SESSION_TYPE
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> x11Display;      // DISPLAY
};

enum class PlatformChoice {
    AsIs,            // not a Wayland session, or the user chose a platform
    UseXcb,          // Wayland session with XWayland: place the window through X11
    WaylandUnplaced  // Wayland without XWayland: runs, but cannot place the word window
};

PlatformChoice choosePlatform(const Environment& env);

}  // namespace lexor::platform
