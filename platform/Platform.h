// What depends on the desktop the program runs on, in one place.
#pragma once

#include <functional>

class QWidget;

namespace lexor::platform {

// Whether `window` gets a button in the taskbar (and a place in Alt+Tab).
// Call before the window is shown.
void SetTaskbarButton(QWidget* window, bool shown);

// Calls `quit` on the event loop when the process is asked to end
// (SIGTERM, SIGINT, SIGHUP), so that it ends in order.
void InstallQuitSignals(std::function<void()> quit);

}  // namespace lexor::platform
