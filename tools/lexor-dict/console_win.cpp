#include "console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace lexor::dict::tool {

Console::Console()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    outputCodePage_ = ::GetConsoleOutputCP();
    inputCodePage_ = ::GetConsoleCP();
    // Zero without a console (output to a file or pipe): nothing to set.
    if (outputCodePage_ != 0)
        ::SetConsoleOutputCP(CP_UTF8);
    if (inputCodePage_ != 0)
        ::SetConsoleCP(CP_UTF8);
}

Console::~Console()
{
    // The console's own code page again, for what runs in it next.
    std::fflush(stdout);
    std::fflush(stderr);
    if (outputCodePage_ != 0)
        ::SetConsoleOutputCP(outputCodePage_);
    if (inputCodePage_ != 0)
        ::SetConsoleCP(inputCodePage_);
}

}  // namespace lexor::dict::tool
