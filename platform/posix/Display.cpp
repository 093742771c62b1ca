#include "platform/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(LEXOR_HAVE_XCB)
#include "../x11/X11Platform.h"
#endif

namespace lexor::platform {

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool x11Reachable()
{
    if (env("DISPLAY").empty())
        return false;
#if defined(LEXOR_HAVE_XCB)
    // A display that is gone, or one that refuses us, fails as in Qt.
    return x11::displayReachable();
#else
    return true;  // without libxcb, a display that is named is believed
#endif
}

// Where libwayland looks: WAYLAND_DISPLAY (default "wayland-0"), a name in
// XDG_RUNTIME_DIR or an absolute path; or a socket handed over.
bool waylandReachable()
{
    if (!env("WAYLAND_SOCKET").empty())
        return true;
    std::string path = env("WAYLAND_DISPLAY");
    if (path.empty())
        path = "wayland-0";
    if (path.front() != '/') {
        const std::string runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;  // no answer either way: left to Qt
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

bool graphicalSessionFound()
{
    bool x11 = false;
    bool wayland = false;
    const std::string chosen = env("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        // Qt tries X11, and Wayland in a Wayland session.
        x11 = true;
        wayland = env("XDG_SESSION_TYPE") == "wayland" || !env("WAYLAND_DISPLAY").empty();
    } else {
        // "name:options;name:options", tried in turn.
        std::string_view rest = chosen;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string_view name = rest.substr(0, std::min(rest.find(':'), end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (name == "xcb")
                x11 = true;
            else if (name.substr(0, 7) == "wayland")
                wayland = true;
            else if (!name.empty())
                return true;
        }
    }
    return (x11 && x11Reachable()) || (wayland && waylandReachable());
}

}  // namespace lexor::platform
