// Plain tab- or comma-separated text of words and translations: what
// lexor-dict imports and exports and what the editor copies and pastes.
#pragma once

#include "dict/core/dictcodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace lexor::dict {

enum class TableFormat { Tsv, Csv };

// The format of text to import: ".csv" names are comma-separated; other text
// is tab-separated, unless no line holds a tab and some line holds a comma.
TableFormat guessFormat(std::string_view fileName, std::string_view text);

// Parses UTF-8 text (BOM skipped, LF or CRLF lines, empty lines skipped) into
// rows. Returns false with a one-line message naming the line on bad input.
bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error);

// "word<TAB>translation\n" per row, behind a byte order mark when the first
// word begins with U+FEFF (parseTable drops one). Returns false when a word
// holds a tab or a cell is not UTF-8, which the text form cannot carry.
bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error);

// Offset of the first byte that does not start a well-formed UTF-8 sequence,
// or npos.
std::size_t invalidUtf8(std::string_view s);

bool endsWithNoCase(std::string_view s, std::string_view suffix);

}  // namespace lexor::dict
