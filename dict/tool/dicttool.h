// lexor-dict: moves dictionaries between the ".lofw" format and plain
// tab- or comma-separated text, and checks dictionary files.
#pragma once

#include "dict/core/dictcodec.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace lexor::dict::tool {

enum class TableFormat { Tsv, Csv };

// The format of text to import: ".csv" names are comma-separated; other text
// is tab-separated, unless no line holds a tab and some line holds a comma.
TableFormat guessFormat(std::string_view fileName, std::string_view text);

// Parses UTF-8 text (BOM skipped, LF or CRLF lines, empty lines skipped) into
// rows. Returns false with a one-line message naming the line on bad input.
bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error);

// "word<TAB>translation\n" per row. Returns false when a word holds a tab,
// which the text form cannot carry.
bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error);

// Runs one command line (without the program name); returns the exit code:
// 0 done, 1 the command failed, 2 the command line is wrong.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lexor::dict::tool
