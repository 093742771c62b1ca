#include "platformcore/platformchoice.h"

namespace lexor::platform {

namespace {
bool set(const std::optional<std::string>& v) { return v && !v->empty(); }
}  // namespace

PlatformChoice choosePlatform(const Environment& env)
{
    // A platform the user chose is never overridden.
    if (set(env.qtPlatform))
        return PlatformChoice::AsIs;
    const bool wayland = (env.sessionType && *env.sessionType == "wayland") || set(env.waylandDisplay);
    if (!wayland)
        return PlatformChoice::AsIs;
    // Under Wayland a program cannot place its own window; XWayland can.
    return set(env.x11Display) ? PlatformChoice::UseXcb : PlatformChoice::WaylandUnplaced;
}

}  // namespace lexor::platform
