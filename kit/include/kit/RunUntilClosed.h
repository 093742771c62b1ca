// Runs a non-modal window until it closes, without blocking the tray menu:
// an application-modal run would make the tray ignore right clicks.
#pragma once

class QWidget;

namespace lexor::kit {

// Shows `window` and returns once it has been hidden by a close (or the
// application is quitting). The window is not deleted.
void RunUntilClosed(QWidget* window);

}  // namespace lexor::kit
