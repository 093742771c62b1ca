// What depends on the desktop the program runs on, behind one interface:
// X11 in x11/, Windows in windows/, and a fallback that answers nothing for
// other desktops. The lock of one copy per folder and the logon entry have a
// file for Unix in posix/ and one for Windows in windows/; the quit signals
// are Unix's, in posix/.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platformcore/attention.h"

class QWidget;

namespace lexor::platform {

class Platform {
public:
    virtual ~Platform() = default;

    // Whether `window` gets a button in the taskbar (and a place in Alt+Tab).
    // Call before the window is shown. By default a tool window, which
    // Windows and most desktops keep out of the taskbar.
    virtual void setTaskbarButton(QWidget* window, bool shown);

    // Asks the desktop whether the active window is fullscreen, whether the
    // screen saver is on and how long the user has been idle; a part the
    // desktop cannot tell stays unanswered. The screen-saver library is
    // loaded on the first call, so a program that never asks does not load
    // it.
    virtual DesktopState queryDesktop() = 0;

    // Calls `quit` on the event loop when the process is asked to end
    // (SIGTERM, SIGINT, SIGHUP on Unix), so that it ends in order.
    virtual void installQuitSignals(std::function<void()> quit);
};

// One of QuietWhenBusy's looks and whether this build's desktop code has it.
struct BusyLook {
    const char* name;  // in English, as `lexor --help` lists it
    bool built;
};

// The looks the desktop code of this build answers (queryDesktop), for
// `lexor --help`; needs no application object.
std::vector<BusyLook> busyLooks();

// The platform of the desktop Qt runs on: X11 on "xcb", else the fallback.
// Needs the QGuiApplication.
std::unique_ptr<Platform> create();

// The program's one platform, made by create() on first use.
Platform& current();

}  // namespace lexor::platform
