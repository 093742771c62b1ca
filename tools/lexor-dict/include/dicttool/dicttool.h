// lexor-dict: moves dictionaries between the ".lofw" format and plain
// tab- or comma-separated text, and checks dictionary files.
#pragma once

#include "dict/dictcodec.h"
#include "dict/texttable.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace lexor::dict::tool {

using dict::formatTsv;
using dict::guessFormat;
using dict::parseTable;
using dict::TableFormat;

// Runs one command line (without the program name); returns the exit code:
// 0 done, 1 the command failed, 2 the command line is wrong.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lexor::dict::tool
