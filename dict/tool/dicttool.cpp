/*
 * Converts dictionary files to and from tab- or comma-separated UTF-8 text and counts their
 * entries, driven by arguments and streams that the caller passes in. run picks the command and
 * checks the number of files; the command reads its whole input into memory, turns it into rows
 * and writes the result in one go. The parsers and the formatter leave a message without a file
 * name, and the command adds the name and prints it to err. An output file is written only after
 * all the input has been converted, so bad input leaves an existing one as it was.
 */
#include "dict/tool/dicttool.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace lexor::dict::tool {

namespace {

// U+FEFF as UTF-8. It holds no line feed, so dropping it does not shift the line numbers in
// messages.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The text starts right after the opening parenthesis, so that no blank line is printed first.
constexpr std::string_view kHelp =
    R"(lexor-dict: converts and checks Lexor dictionaries (.lofw files).

Usage:
  lexor-dict export FILE.lofw [OUT.tsv]
  lexor-dict import [--tsv | --csv] IN.tsv|IN.csv|IN.txt OUT.lofw
  lexor-dict check FILE.lofw
  lexor-dict --help

export  Writes the dictionary as UTF-8 text, one "word<TAB>translation" line
        per entry, to OUT, or to standard output when OUT is "-" or missing.
        A word holding a tab cannot be written this way, so export refuses
        such a dictionary. Tabs in a translation are kept.
import  Reads UTF-8 text and writes the dictionary OUT, replacing that file.
        Tab-separated text: the word, a tab, the translation; the text after
        the first tab is all translation; a line without a tab is a word
        without translation. A line holding just a tab is an empty entry.
        Comma-separated text: used when IN ends in ".csv", when --csv is
        given, or when no line holds a tab but some line holds a comma.
        A record is the word and the translation; a field may be quoted as
        "..." with "" standing for a quote; spaces around unquoted fields are
        dropped; further fields must be empty; records without text are
        skipped. --tsv and --csv override the guess.
        Both forms: a UTF-8 byte order mark is skipped, lines end in LF or
        CRLF, empty lines are skipped. Refused with nothing written: text that
        is not UTF-8, a NUL byte, a line break inside a quoted field, a
        carriage return inside a line, and a '#' in a word (a dictionary line
        splits at its first '#'; a '#' in a translation is kept).
check   Reads a dictionary and prints "ok: N entries".

export then import gives the same words and translations back.
Exit status: 0 done, 1 the command failed (nothing was written),
2 the command line is wrong.
)";

// Offset of the first byte that does not start a well-formed UTF-8 sequence,
// or npos.
std::size_t invalidUtf8(std::string_view s)
{
    // The offset returned is that of the lead byte, also when a later byte of the sequence is the
    // bad one.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // min is the smallest code point that needs len bytes. For E2 82 AC, cp starts as 2,
        // becomes 0x82 and then 0x20AC, which is not below 0x800 and passes.
        std::size_t len = 0;
        std::uint32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
            return i;
        }
        // Must come before the loop below, which would read past the end when the text stops in
        // the middle of a character.
        if (s.size() - i < len)
            return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below
        // its min of 0x80, and F4 90 80 80 to 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

std::size_t lineAt(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

std::string lineError(std::size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// The last check of both parsers before a row is stored. Only the word is tested: "a#b" with
// translation "c" would be saved as "a#b#c" and read back as "a" and "b#c", while a '#' in the
// translation stays behind the first one and does no harm.
bool acceptRow(std::size_t line, std::string_view word, std::string_view translation, std::vector<Row>& rows,
               std::string& error)
{
    if (word.find('#') != std::string_view::npos) {
        error = lineError(line, "the word \"" + std::string(word)
                                    + "\" holds '#', which a dictionary uses between word and translation");
        return false;
    }
    rows.push_back({std::string(word), std::string(translation)});
    return true;
}

// Line ends are left out on purpose: the CSV parser skips blanks with this and must not run on
// into the next record.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, so it is valid only as long as that text; a string of
// blanks gives an empty view.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Refused because a dictionary line ends at a carriage return, so one inside a cell would split
// the entry in two.
const char* const kCarriageReturn = "a carriage return inside the line (lines end in LF or CRLF)";

// Appends one row per line that is not empty and stops at the first bad one, leaving the earlier
// rows in place; parseTable clears them.
bool parseTsv(std::string_view text, std::vector<Row>& rows, std::string& error)
{
    std::size_t pos = 0, line = 0;
    while (pos < text.size()) {
        // Counted before empty lines are skipped, so that messages give the line number an editor
        // shows.
        ++line;
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view l = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Takes off one carriage return only, that of a CRLF end. In "a\r\r\n" the other one
        // remains and is refused below.
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.empty())
            continue;
        if (l.find('\r') != std::string_view::npos) {
            error = lineError(line, kCarriageReturn);
            return false;
        }
        // Only the first tab splits: "a\tb\tc" gives the word "a" and the translation "b\tc".
        // Without a tab, substr(0, npos) takes the whole line as the word. A line of just a tab is
        // not empty and becomes an empty row.
        const std::size_t tab = l.find('\t');
        const std::string_view word = l.substr(0, tab);
        const std::string_view translation = tab == std::string_view::npos ? std::string_view() : l.substr(tab + 1);
        if (!acceptRow(line, word, translation, rows, error))
            return false;
    }
    return true;
}

// Reads one record per turn of the outer loop and one field per turn of the inner one, with i as
// the only read position. Like parseTsv, it may leave rows behind when it fails.
bool parseCsv(std::string_view text, std::vector<Row>& rows, std::string& error)
{
    const std::size_t n = text.size();
    std::size_t i = 0, line = 1;
    // True when position k ends a record: LF, CR LF or the end of the text.
    auto recordEnd = [&](std::size_t k) {
        return k >= n || text[k] == '\n' || (text[k] == '\r' && k + 1 < n && text[k + 1] == '\n');
    };
    while (i < n) {
        // No field can span lines, so the line where the record starts is right for every message
        // about it.
        const std::size_t recordLine = line;
        std::vector<std::string> fields;
        for (;;) {
            std::string field;
            // Looks past blanks for an opening quote without moving i, since an unquoted field is
            // read from i. A quote later in a field is plain text: a"b stays as it is.
            std::size_t j = i;
            while (j < n && isBlank(text[j]))
                ++j;
            if (j < n && text[j] == '"') {
                i = j + 1;
                for (;;) {
                    if (i >= n) {
                        error = lineError(recordLine, "a quoted field is not closed");
                        return false;
                    }
                    const char c = text[i];
                    if (c == '"') {
                        // A doubled quote stands for one, so "a""b" in the file gives a"b. It has
                        // to be tested before the quote is taken as the closing one.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n' || c == '\r') {
                        error = lineError(recordLine, "a quoted field holds a line break, which a dictionary line cannot");
                        return false;
                    }
                    field += c;
                    ++i;
                }
                // Blanks between the closing quote and the comma are dropped, while those inside
                // the quotes are kept. What follows must be a comma or the end of the record.
                while (i < n && isBlank(text[i]))
                    ++i;
                if (i < n && text[i] != ',' && !recordEnd(i)) {
                    error = lineError(recordLine, "text after a closing quote");
                    return false;
                }
            } else {
                // An unquoted field runs to the next comma, line feed or end of text. A carriage
                // return is swept in with it, then removed if it belongs to the line end and
                // refused if it does not.
                std::size_t k = i;
                while (k < n && text[k] != ',' && text[k] != '\n')
                    ++k;
                std::string_view raw = text.substr(i, k - i);
                if (!raw.empty() && raw.back() == '\r' && (k == n || text[k] == '\n'))
                    raw.remove_suffix(1);
                if (raw.find('\r') != std::string_view::npos) {
                    error = lineError(recordLine, kCarriageReturn);
                    return false;
                }
                field = trimmed(raw);
                i = k;
            }
            fields.push_back(std::move(field));
            // The comma promises another field, even at the end of the text: "a," gives two
            // fields, the second empty.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            // Only a quoted field can leave i on a carriage return, and recordEnd has then made
            // sure that a line feed follows.
            if (i < n && text[i] == '\r')
                ++i;
            if (i < n && text[i] == '\n') {
                ++i;
                ++line;
            }
            break;
        }

        // Skips empty lines and records such as ",,". Position and line have already moved past
        // the record, so continue is enough.
        const bool anyText = std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); });
        if (!anyText)
            continue;
        // The min keeps the start within the vector when there is a single field. "a,b,," passes,
        // as its extra fields are empty; "a,b,c" is refused with "3 fields".
        const bool extraText = std::any_of(fields.begin() + std::min<std::size_t>(fields.size(), 2), fields.end(),
                                           [](const std::string& f) { return !f.empty(); });
        if (extraText) {
            error = lineError(recordLine, std::to_string(fields.size())
                                              + " fields; expected a word and a translation "
                                                "(quote a field that holds a comma)");
            return false;
        }
        if (!acceptRow(recordLine, fields[0], fields.size() > 1 ? fields[1] : std::string(), rows, error))
            return false;
    }
    return true;
}

// Only s is lowered, and only its ASCII letters, so the suffix has to be passed in lower case:
// "X.CSV" ends with ".csv".
bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    if (s.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

// Canonical paths have links and ".." resolved, so two spellings of one file compare equal. Qt
// returns an empty path for a file that does not exist; the test for it keeps two missing files
// from counting as the same.
bool sameFile(const std::string& a, const std::string& b)
{
    const QString ca = QFileInfo(QString::fromUtf8(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(QString::fromUtf8(b)).canonicalFilePath();
}

// Reads and decodes a dictionary; on failure reports it and returns false.
bool loadDictionary(const std::string& path, std::vector<Row>& rows, std::ostream& err)
{
    // The system's reason is printed rather than the full message, which is in Russian. decodeRows
    // replaces rows only when it succeeds, so they are unchanged on failure.
    std::string bytes;
    const FileResult r = readFile(path, bytes);
    if (r.status == FileStatus::OpenFailed) {
        err << "lexor-dict: cannot open " << path << ": " << r.reason << '\n';
        return false;
    }
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot read " << path << ": " << r.reason << '\n';
        return false;
    }
    if (decodeRows(bytes, rows) != LoadResult::Ok) {
        err << "lexor-dict: " << path << " is not a Lexor dictionary (its first line is not the signature)\n";
        return false;
    }
    return true;
}

bool writeOut(const std::string& path, std::string_view bytes, std::ostream& err)
{
    const FileResult r = writeFileAtomic(path, bytes);
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot write " << path << ": " << r.reason << '\n';
        return false;
    }
    return true;
}

int usage(std::ostream& err, const std::string& what)
{
    err << "lexor-dict: " << what << " (see lexor-dict --help)\n";
    return 2;
}

// An empty outPath, which run passes when no output is named, means standard output, as "-" does.
int exportCommand(const std::string& in, const std::string& outPath, std::ostream& out, std::ostream& err)
{
    const bool toStdout = outPath.empty() || outPath == "-";
    // Without this test the text would replace the dictionary it was made from.
    if (!toStdout && sameFile(in, outPath)) {
        err << "lexor-dict: " << outPath << " is the dictionary itself; choose another output file\n";
        return 1;
    }
    std::vector<Row> rows;
    if (!loadDictionary(in, rows, err))
        return 1;
    // Formats everything before any output, so a word with a tab in the last row still leaves
    // nothing written.
    std::string text, error;
    if (!formatTsv(rows, text, error)) {
        err << "lexor-dict: " << in << ": " << error << '\n';
        return 1;
    }
    if (toStdout) {
        out << text;
        return 0;
    }
    return writeOut(outPath, text, err) ? 0 : 1;
}

// A null forced means that the format is guessed from the file name and the text.
int importCommand(const std::string& in, const std::string& outPath, const TableFormat* forced, std::ostream& out,
                  std::ostream& err)
{
    if (sameFile(in, outPath)) {
        err << "lexor-dict: " << outPath << " is the input file; choose another output file\n";
        return 1;
    }
    std::string bytes;
    const FileResult r = readFile(in, bytes);
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot " << (r.status == FileStatus::OpenFailed ? "open " : "read ") << in << ": "
            << r.reason << '\n';
        return 1;
    }
    const TableFormat format = forced ? *forced : guessFormat(in, bytes);
    std::vector<Row> rows;
    std::string error;
    if (!parseTable(bytes, format, rows, error)) {
        err << "lexor-dict: " << in << ": " << error << '\n';
        return 1;
    }
    // Reached only with every row accepted. The count is printed after the write has succeeded, so
    // "ok" is never shown for a failed one.
    if (!writeOut(outPath, encodeRows(rows), err))
        return 1;
    out << "ok: " << rows.size() << " entries written to " << outPath << '\n';
    return 0;
}

int checkCommand(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<Row> rows;
    if (!loadDictionary(path, rows, err))
        return 1;
    out << "ok: " << rows.size() << " entries\n";
    return 0;
}

}  // namespace

// The name decides first, so a ".csv" file with tabs in it is still read as comma-separated. In
// other files a single tab anywhere makes the text tab-separated, however many commas it holds;
// text with neither is a plain list of words.
TableFormat guessFormat(std::string_view fileName, std::string_view text)
{
    if (endsWithNoCase(fileName, ".csv"))
        return TableFormat::Csv;
    if (text.find('\t') == std::string_view::npos && text.find(',') != std::string_view::npos)
        return TableFormat::Csv;
    return TableFormat::Tsv;
}

// The checks on the whole text come first because the parsers search byte by byte: in well-formed
// UTF-8 a comma, tab or line feed byte is never part of a longer character. On failure rows is
// empty and error is set.
bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error)
{
    rows.clear();
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());
    // A NUL byte would end the stored file early.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = lineError(lineAt(text, nul), "a NUL byte, which a dictionary cannot hold");
        return false;
    }
    // A NUL is well-formed UTF-8 and would pass here, hence its own test above.
    if (const std::size_t bad = invalidUtf8(text); bad != std::string_view::npos) {
        error = lineError(lineAt(text, bad), "not UTF-8 text (save the file as UTF-8)");
        return false;
    }
    const bool ok = format == TableFormat::Csv ? parseCsv(text, rows, error) : parseTsv(text, rows, error);
    if (!ok)
        rows.clear();
    return ok;
}

// Tabs matter only in the word, as parseTsv splits at the first one. The tab is written even
// without a translation, so an empty row becomes a line with just a tab and not an empty line,
// which import would skip.
bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error)
{
    text.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].word.find('\t') != std::string::npos) {
            // Entries are numbered from 1. The text built so far is dropped, so a caller never
            // gets half a table.
            error = "entry " + std::to_string(i + 1) + ": the word \"" + rows[i].word
                    + "\" holds a tab, which tab-separated text cannot carry";
            text.clear();
            return false;
        }
        text += rows[i].word;
        text += '\t';
        text += rows[i].translation;
        text += '\n';
    }
    return true;
}

// Returns the exit status: 0 done, 1 the command failed, 2 a wrong command line, which is found
// before any file is touched.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Help wins wherever it stands, so "export --help" prints it and does nothing else.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; })
        != args.end()) {
        out << kHelp;
        return 0;
    }
    if (args.empty())
        return usage(err, "no command given");

    const std::string& command = args[0];
    std::vector<std::string> files;
    TableFormat forcedFormat = TableFormat::Tsv;
    bool forced = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The format options belong to import; elsewhere they fall through and are reported as
        // unknown. If both are given, the last one counts. A lone "-" is taken as a file name,
        // which export reads as standard output.
        if (command == "import" && (a == "--tsv" || a == "--csv")) {
            forced = true;
            forcedFormat = a == "--csv" ? TableFormat::Csv : TableFormat::Tsv;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage(err, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }

    if (command == "export") {
        if (files.empty() || files.size() > 2)
            return usage(err, "export takes a dictionary file and at most one output file");
        return exportCommand(files[0], files.size() == 2 ? files[1] : std::string(), out, err);
    }
    if (command == "import") {
        if (files.size() != 2)
            return usage(err, "import takes a text file and a dictionary file");
        // The pointer refers to a local variable, which outlives the call.
        return importCommand(files[0], files[1], forced ? &forcedFormat : nullptr, out, err);
    }
    if (command == "check") {
        if (files.size() != 1)
            return usage(err, "check takes one dictionary file");
        return checkCommand(files[0], out, err);
    }
    return usage(err, "unknown command " + command);
}

}  // namespace lexor::dict::tool
