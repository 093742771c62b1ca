// The terminal the tool writes to. Windows' console shows bytes in its own
// code page and turns "\n" into "\r\n": while the tool runs, the console
// takes UTF-8 and standard output goes out byte for byte, so exported text
// is the same file on every system (console_win.cpp). Elsewhere there is
// nothing to do (console_posix.cpp).
#pragma once

namespace lexor::dict::tool {

// One for the tool's run.
class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
};

}  // namespace lexor::dict::tool
