// Plain tab- or comma-separated text of words and translations: what
// lexor-dict imports and exports and what the editor copies and pastes.
#pragma once

#include "dict/dictcodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace lexor::dict {

enum class TableFormat { Tsv, Csv };

// The format of text to import: ".csv" names are comma-separated; other text
// is tab-separated, unless no line holds a tab and some line holds a comma.
TableFormat guessFormat(std::string_view fileName, std::string_view text);

// Why parseTable refused text, for callers that word the reason themselves.
struct TableProblem {
    enum class Kind {
        None,
        Nul,             // a NUL byte
        Utf16,           // UTF-16 text (a UTF-16 byte order mark, or NULs between characters)
        NotUtf8,
        CarriageReturn,  // a CR that does not end a line
        UnclosedQuote,
        LineBreakInQuote,
        TextAfterQuote,
        ExtraFields,     // a CSV record with text beyond two fields
        HashInWord,
    };
    Kind kind = Kind::None;
    std::size_t line = 0;
};

// Parses UTF-8 text (BOM skipped, LF or CRLF lines, empty lines skipped) into
// rows. Returns false with a one-line message naming the line on bad input,
// and what was wrong in `problem` when given.
bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error,
                TableProblem* problem = nullptr);

// "word<TAB>translation\n" per row, behind a byte order mark when the first
// word begins with U+FEFF (parseTable drops one). Returns false when a word
// holds a tab or a cell is not UTF-8, which the text form cannot carry.
bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error);

// What a file given to the editor holds, judged by its content (and by its
// name only where the content leaves it open).
enum class FileKind {
    Dictionary,  // a dictionary, or an empty file
    Table,       // text to import: it holds a tab or a comma, or is named .tsv or .csv
    Other,       // neither: nothing to show
};
// A dictionary's first line is the signature, or passes the lenient header
// test in a file that gives entries and is not UTF-8 text (every dictionary
// with the signature is not: its stored letters are no UTF-8). Text that
// merely sorts low enough to pass the header test is therefore no dictionary.
FileKind classifyFile(std::string_view fileName, std::string_view bytes);

// Offset of the first byte that does not start a well-formed UTF-8 sequence,
// or npos.
std::size_t invalidUtf8(std::string_view s);

bool endsWithNoCase(std::string_view s, std::string_view suffix);

}  // namespace lexor::dict
