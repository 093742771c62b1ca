// The terminal the tool writes to. Windows' console shows bytes in its own
// code page and turns "\n" into "\r\n": while the tool runs, the console
// takes UTF-8 and standard output goes out byte for byte, so exported text
// is the same file on every system. Elsewhere there is nothing to do.
#pragma once

namespace lexor::dict::tool {

class Console {
public:
#ifdef _WIN32
    Console();
    ~Console();

private:
    unsigned outputCodePage_ = 0;
    unsigned inputCodePage_ = 0;
#endif
};

}  // namespace lexor::dict::tool
