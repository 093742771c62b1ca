// The quit signals on Unix, for Platform::installQuitSignals.
#pragma once

#include <functional>

namespace lexor::platform::posix {

// Calls `quit` on the event loop after SIGTERM, SIGINT or SIGHUP: the
// handler only writes a byte into a socket pair, which the loop reads.
// Needs the QGuiApplication.
void installQuitSignals(std::function<void()> quit);

}  // namespace lexor::platform::posix
