#include "platform/Platform.h"

#include <QWidget>

#if defined(Q_OS_UNIX)
#include "posix/QuitSignals.h"
#endif

#if defined(LEXOR_HAVE_XCB)
#include "x11/X11Platform.h"
#endif
#if defined(Q_OS_WIN)
#include "windows/WindowsPlatform.h"
#endif

namespace lexor::platform {

namespace {

// Any other desktop: nothing is known about it.
class FallbackPlatform final : public Platform {
public:
    DesktopState queryDesktop() override { return {}; }
};

}  // namespace

void Platform::setTaskbarButton(QWidget* window, bool shown)
{
    // A tool window is the closest the toolkit offers; a window keeps its
    // button by default.
    if (!shown)
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

std::vector<BusyLook> busyLooks()
{
#if defined(Q_OS_WIN)
    // The shell's notification state and the last input's time: always
    // there.
    return {{"fullscreen look", true}, {"idle and screen-saver looks", true}};
#else
#if defined(LEXOR_HAVE_XCB)
    constexpr bool x11 = true;
#else
    constexpr bool x11 = false;
#endif
#if defined(LEXOR_HAVE_XCB_SCREENSAVER_HEADER)
    constexpr bool saver = true;
#else
    constexpr bool saver = false;
#endif
    return {{"fullscreen look on X11", x11}, {"idle and screen-saver looks", saver}};
#endif
}

std::unique_ptr<Platform> create()
{
#if defined(Q_OS_WIN)
    return windows::create();
#endif
#if defined(LEXOR_HAVE_XCB)
    if (std::unique_ptr<Platform> x11 = x11::create())
        return x11;
#endif
    return std::make_unique<FallbackPlatform>();
}

Platform& current()
{
    static const std::unique_ptr<Platform> platform = create();
    return *platform;
}

#if defined(Q_OS_UNIX)
void Platform::installQuitSignals(std::function<void()> quit) { posix::installQuitSignals(std::move(quit)); }
#else
void Platform::installQuitSignals(std::function<void()>) {}
#endif

}  // namespace lexor::platform
