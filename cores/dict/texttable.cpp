#include "dict/texttable.h"

#include "text/text.h"

#include <algorithm>
#include <cstdint>

namespace lexor::dict {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::size_t lineAt(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

using Kind = TableProblem::Kind;

// The message for the caller, and what went wrong for one that words it
// itself.
struct Failure {
    std::string& error;
    TableProblem& problem;
    bool operator()(Kind kind, std::size_t line, const std::string& what) const
    {
        error = "line " + std::to_string(line) + ": " + what;
        problem = {kind, line};
        return false;
    }
};

// UTF-16 text: its byte order mark, or the NULs every other byte that
// ASCII characters give.
bool looksLikeUtf16(std::string_view text)
{
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return true;
    const std::string_view head = text.substr(0, 4096);
    const auto nuls = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\0'));
    return head.size() >= 2 && nuls * 3 >= head.size();
}

bool acceptRow(std::size_t line, std::string_view word, std::string_view translation, std::vector<Row>& rows,
               const Failure& fail)
{
    if (word.find('#') != std::string_view::npos)
        return fail(Kind::HashInWord, line,
                    "the word \"" + std::string(word)
                        + "\" holds '#', which a dictionary uses between word and translation");
    rows.push_back({std::string(word), std::string(translation)});
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

const char* const kCarriageReturn = "a carriage return inside the line (lines end in LF or CRLF)";

bool parseTsv(std::string_view text, std::vector<Row>& rows, const Failure& fail)
{
    std::size_t pos = 0, line = 0;
    while (pos < text.size()) {
        ++line;
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view l = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.empty())
            continue;
        if (l.find('\r') != std::string_view::npos)
            return fail(Kind::CarriageReturn, line, kCarriageReturn);
        const std::size_t tab = l.find('\t');
        const std::string_view word = l.substr(0, tab);
        const std::string_view translation = tab == std::string_view::npos ? std::string_view() : l.substr(tab + 1);
        if (!acceptRow(line, word, translation, rows, fail))
            return false;
    }
    return true;
}

bool parseCsv(std::string_view text, std::vector<Row>& rows, const Failure& fail)
{
    const std::size_t n = text.size();
    std::size_t i = 0, line = 1;
    // True when position k ends a record: LF, CR LF or the end of the text.
    auto recordEnd = [&](std::size_t k) {
        return k >= n || text[k] == '\n' || (text[k] == '\r' && k + 1 < n && text[k + 1] == '\n');
    };
    while (i < n) {
        const std::size_t recordLine = line;
        std::vector<std::string> fields;
        for (;;) {
            std::string field;
            std::size_t j = i;
            while (j < n && isBlank(text[j]))
                ++j;
            if (j < n && text[j] == '"') {
                i = j + 1;
                for (;;) {
                    if (i >= n)
                        return fail(Kind::UnclosedQuote, recordLine, "a quoted field is not closed");
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n' || c == '\r') {
                        // With no quote left to close it, the quote was
                        // never meant to span lines: it is just not closed.
                        if (text.find('"', i) == std::string_view::npos)
                            return fail(Kind::UnclosedQuote, recordLine, "a quoted field is not closed");
                        return fail(Kind::LineBreakInQuote, recordLine,
                                    "a quoted field holds a line break, which a dictionary line cannot");
                    }
                    field += c;
                    ++i;
                }
                while (i < n && isBlank(text[i]))
                    ++i;
                if (i < n && text[i] != ',' && !recordEnd(i))
                    return fail(Kind::TextAfterQuote, recordLine, "text after a closing quote");
            } else {
                std::size_t k = i;
                while (k < n && text[k] != ',' && text[k] != '\n')
                    ++k;
                std::string_view raw = text.substr(i, k - i);
                if (!raw.empty() && raw.back() == '\r' && (k == n || text[k] == '\n'))
                    raw.remove_suffix(1);
                if (raw.find('\r') != std::string_view::npos)
                    return fail(Kind::CarriageReturn, recordLine, kCarriageReturn);
                field = trimmed(raw);
                i = k;
            }
            fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < n && text[i] == '\r')
                ++i;
            if (i < n && text[i] == '\n') {
                ++i;
                ++line;
            }
            break;
        }

        const bool anyText = std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); });
        if (!anyText)
            continue;
        const bool extraText = std::any_of(fields.begin() + std::min<std::size_t>(fields.size(), 2), fields.end(),
                                           [](const std::string& f) { return !f.empty(); });
        if (extraText)
            return fail(Kind::ExtraFields, recordLine,
                        std::to_string(fields.size())
                            + " fields; expected a word and a translation (quote a field that holds a comma)");
        if (!acceptRow(recordLine, fields[0], fields.size() > 1 ? fields[1] : std::string(), rows, fail))
            return false;
    }
    return true;
}

}  // namespace

// Offset of the first byte that does not start a well-formed UTF-8 sequence,
// or npos.
std::size_t invalidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            return i;
        }
        if (s.size() - i < len)
            return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && text::equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}


TableFormat guessFormat(std::string_view fileName, std::string_view text)
{
    if (endsWithNoCase(fileName, ".csv"))
        return TableFormat::Csv;
    if (text.find('\t') == std::string_view::npos && text.find(',') != std::string_view::npos)
        return TableFormat::Csv;
    return TableFormat::Tsv;
}

FileKind classifyFile(std::string_view fileName, std::string_view bytes)
{
    if (bytes.empty())
        return FileKind::Dictionary;
    LineReader reader(bytes);
    std::string line1;
    reader.readLine(line1);
    if (line1 == kSignature)
        return FileKind::Dictionary;
    if (headerAccepted(line1) && invalidUtf8(bytes) != std::string_view::npos) {
        std::vector<Row> rows;
        if (decodeRows(bytes, rows) == LoadResult::Ok && !rows.empty())
            return FileKind::Dictionary;
    }
    const bool separated = bytes.find('\t') != std::string_view::npos || bytes.find(',') != std::string_view::npos;
    if (separated || endsWithNoCase(fileName, ".tsv") || endsWithNoCase(fileName, ".csv"))
        return FileKind::Table;
    return FileKind::Other;
}

bool parseTable(std::string_view text, TableFormat format, std::vector<Row>& rows, std::string& error,
                TableProblem* problem)
{
    rows.clear();
    TableProblem ignored;
    const Failure fail{error, problem ? *problem : ignored};
    fail.problem = {};
    if (looksLikeUtf16(text))
        return fail(Kind::Utf16, 1, "UTF-16 text, which is not read (save the file as UTF-8)");
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());
    // A NUL byte would end the stored file early.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return fail(Kind::Nul, lineAt(text, nul), "a NUL byte, which a dictionary cannot hold");
    if (const std::size_t bad = invalidUtf8(text); bad != std::string_view::npos)
        return fail(Kind::NotUtf8, lineAt(text, bad), "not UTF-8 text (save the file as UTF-8)");
    const bool ok = format == TableFormat::Csv ? parseCsv(text, rows, fail) : parseTsv(text, rows, fail);
    if (!ok)
        rows.clear();
    return ok;
}

bool formatTsv(const std::vector<Row>& rows, std::string& text, std::string& error)
{
    text.clear();
    // Reading skips one byte order mark at the start: a first word that
    // begins with U+FEFF keeps it only behind a mark of its own.
    if (!rows.empty() && rows[0].word.substr(0, kBom.size()) == kBom)
        text += kBom;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto refuse = [&](const std::string& why) {
            error = "entry " + std::to_string(i + 1) + ": " + why;
            text.clear();
            return false;
        };
        if (rows[i].word.find('\t') != std::string::npos)
            return refuse("the word \"" + rows[i].word + "\" holds a tab, which tab-separated text cannot carry");
        // The text is UTF-8 and is read back as such: anything else would
        // come out, but not go back in.
        if (invalidUtf8(rows[i].word) != std::string::npos || invalidUtf8(rows[i].translation) != std::string::npos)
            return refuse("not UTF-8 text, which is all the text form holds");
        text += rows[i].word;
        text += '\t';
        text += rows[i].translation;
        text += '\n';
    }
    return true;
}

}  // namespace lexor::dict
