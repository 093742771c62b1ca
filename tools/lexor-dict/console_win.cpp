#include "console.h"

#include <windows.h>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace lexor::dict::tool {

namespace {
// The console's own code pages, put back at the end; zero without a console.
unsigned outputCodePage = 0;
unsigned inputCodePage = 0;
}  // namespace

Console::Console()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    outputCodePage = ::GetConsoleOutputCP();
    inputCodePage = ::GetConsoleCP();
    // Zero without a console (output to a file or pipe): nothing to set.
    if (outputCodePage != 0)
        ::SetConsoleOutputCP(CP_UTF8);
    if (inputCodePage != 0)
        ::SetConsoleCP(CP_UTF8);
}

Console::~Console()
{
    // The console's own code page again, for what runs in it next.
    std::fflush(stdout);
    std::fflush(stderr);
    if (outputCodePage != 0)
        ::SetConsoleOutputCP(outputCodePage);
    if (inputCodePage != 0)
        ::SetConsoleCP(inputCodePage);
}

}  // namespace lexor::dict::tool
