// What depends on the desktop the program runs on, in one place.
#pragma once

class QWidget;

namespace lexor::ui {

// Whether `window` gets a button in the taskbar (and a place in Alt+Tab).
// Call before the window is shown.
void SetTaskbarButton(QWidget* window, bool shown);

}  // namespace lexor::ui
