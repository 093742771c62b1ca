// Plain tab- or comma-separated text of words and translations: what
// lexor-dict imports and exports and what the editor copies and pastes.
#pragma once

#include "dict/dictcodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace lexor::dict {

// Lines: "word - translation", as the word window shows an entry; a line
// splits at its first " - ", " – " or " — ".
enum class TableFormat { Tsv, Csv, Lines };

// The format of text to import (in any encoding parseTable reads): ".csv"
// names are comma-separated; other text is tab-separated when a line holds a
// tab, else comma-separated when a comma stands before any dash of its line,
// else lines of word and translation when a line holds " - " (" – ", " — "),
// else tab-separated.
TableFormat guessFormat(std::string_view fileName, std::string_view text);

// Why parseTable refused text, for callers that word the reason themselves.
struct TableProblem {
    enum class Kind {
        None,
        Nul,             // a NUL byte
        Utf16,           // UTF-16 text without a byte order mark (NULs between characters), or broken
        NotUtf8,         // neither UTF-8 nor Russian text in cp1251
        CarriageReturn,  // a CR that does not end a line
        UnclosedQuote,
        LineBreakInQuote,
        TextAfterQuote,
        ExtraFields,  // a CSV record with text beyond two fields
        HashInWord,
    };
    Kind kind = Kind::None;
    std::size_t line = 0;
};

// Parses text into rows: UTF-8 with or without its byte order mark, UTF-16
// with one, or else Russian text in cp1251 (Windows' Cyrillic code page);
// LF or CRLF lines, empty lines skipped. Returns false with a one-line
// message naming the line on bad input, and what was wrong in `problem`
// when given.
bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error,
                TableProblem* problem = nullptr);

// "word<TAB>translation\n" per row, behind a byte order mark when the first
// word begins with U+FEFF (parseTable drops one). Returns false when a word
// holds a tab or a cell is not UTF-8, which the text form cannot carry.
bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error);

// What a file given to the editor holds, judged by its content (and by its
// name only where the content leaves it open).
enum class FileKind {
    Dictionary,  // a dictionary (isDictionary), or an empty file
    Table,       // text to import: it holds a tab, a comma or " - ", or is named .tsv or .csv
    Other,       // neither: nothing to show
};
FileKind classifyFile(std::string_view fileName, std::string_view bytes);

// Whether stored bytes are a dictionary: its first line is the signature,
// or the file reads back exactly as one. That is, its first line passes the
// lenient header test, entries follow the three header lines (one at least
// with the '#' before a translation), and its text is UTF-8 with no control
// character but tab and line ends, every line feed beside a carriage return
// (a reader drops any other) and nothing after an end mark. An empty file is
// one too: it has nothing to lose. Text passes the lenient test easily (an
// apostrophe is a stored line end, most letters sort below the signature)
// but hardly ever the rest.
bool isDictionary(std::string_view bytes);

// Offset of the first byte that does not start a well-formed UTF-8 sequence,
// or npos.
std::size_t invalidUtf8(std::string_view s);

bool endsWithNoCase(std::string_view s, std::string_view suffix);

}  // namespace lexor::dict
