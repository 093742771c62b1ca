// What depends on the desktop the program runs on, in one place.
#pragma once

#include <functional>

#include "platformcore/attention.h"

class QWidget;

namespace lexor::platform {

// Whether `window` gets a button in the taskbar (and a place in Alt+Tab).
// Call before the window is shown.
void SetTaskbarButton(QWidget* window, bool shown);

// Calls `quit` on the event loop when the process is asked to end
// (SIGTERM, SIGINT, SIGHUP), so that it ends in order.
void InstallQuitSignals(std::function<void()> quit);

// Asks the desktop whether the active window is fullscreen, whether the
// screen saver is on and how long the user has been idle. Off X11 every
// part stays unanswered. The screen-saver library is loaded on the first
// call, so a program that never asks does not load it.
DesktopState QueryDesktop();

}  // namespace lexor::platform
