#include "dict/texttable.h"

#include "text/cp1251.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

constexpr std::string_view kUtf16Le = "\xFF\xFE";
constexpr std::string_view kUtf16Be = "\xFE\xFF";

// UTF-16 text without its byte order mark: the NULs every other byte that
// ASCII characters give.
bool looksLikeUtf16(std::string_view text)
{
    const std::string_view head = text.substr(0, 4096);
    const auto nuls = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\0'));
    return head.size() >= 2 && nuls * 3 >= head.size();
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 after its byte order mark, as UTF-8. False, with the line, when it
// is cut off inside a character or holds half a surrogate pair.
bool utf16ToUtf8(std::string_view units, bool bigEndian, std::string& out, std::size_t& badLine)
{
    out.clear();
    out.reserve(units.size() + units.size() / 2);
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(units[i]);
        const auto b = static_cast<unsigned char>(units[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t n = units.size();
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        char32_t cp = unitAt(i);
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            break;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 3 >= n)
                break;
            const char32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                break;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(out, cp);
    }
    if (i == n)
        return true;
    badLine = lineAt(out, out.size());
    return false;
}

// A Russian letter in cp1251: А..я, Ё, ё.
bool cyrillicLetter(unsigned char b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; }

// Bytes above ASCII that Russian text in cp1251 is made of: the letters
// and its punctuation (quotes, dashes, guillemets, the ellipsis, the
// no-break space, "№"...).
bool russianTextByte(unsigned char b)
{
    constexpr std::string_view kPunctuation =
        "\x82\x84\x85\x88\x8B\x91\x92\x93\x94\x95\x96\x97\x99\x9B\xA0\xA7\xA9\xAB\xAE\xB0\xB1\xB7\xB9\xBB";
    return cyrillicLetter(b) || kPunctuation.find(static_cast<char>(b)) != std::string_view::npos;
}

bool asciiLetter(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// Whether text that is not UTF-8 reads as Russian in cp1251: every byte
// above ASCII is one Russian text uses, and its letters stand in words of
// their own. Other code pages put accented letters inside Latin words
// ("café"), which cp1251 would turn into Cyrillic ones.
bool russianInCp1251(std::string_view text)
{
    std::size_t letters = 0, insideLatin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80)
            continue;
        if (!russianTextByte(b))
            return false;
        if (!cyrillicLetter(b))
            continue;
        ++letters;
        if ((i > 0 && asciiLetter(static_cast<unsigned char>(text[i - 1])))
            || (i + 1 < text.size() && asciiLetter(static_cast<unsigned char>(text[i + 1]))))
            ++insideLatin;
    }
    return letters > 0 && insideLatin * 4 <= letters;
}

// The text as UTF-8 in `text`: a view of `bytes` where they are UTF-8
// already, else of `storage`.
bool toUtf8(std::string_view bytes, std::string_view& text, std::string& storage, const Failure& fail)
{
    const bool le = bytes.substr(0, 2) == kUtf16Le;
    if (le || bytes.substr(0, 2) == kUtf16Be) {
        std::size_t badLine = 1;
        if (!utf16ToUtf8(bytes.substr(2), !le, storage, badLine))
            return fail(Kind::Utf16, badLine, "UTF-16 text that is cut off or holds half a character");
        text = storage;
    } else {
        if (looksLikeUtf16(bytes))
            return fail(Kind::Utf16, 1,
                        "UTF-16 text without a byte order mark, which is not read (save the file as UTF-8)");
        text = bytes;
        if (text.substr(0, kBom.size()) == kBom)
            text.remove_prefix(kBom.size());
    }
    // A NUL byte would end the stored file early.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return fail(Kind::Nul, lineAt(text, nul), "a NUL byte, which a dictionary cannot hold");
    if (const std::size_t bad = invalidUtf8(text); bad != std::string_view::npos) {
        if (!russianInCp1251(text))
            return fail(Kind::NotUtf8, lineAt(text, bad),
                        "neither UTF-8 nor Russian text in cp1251 (save the file as UTF-8)");
        storage = lexor::text::decodeCp1251(text);
        text = storage;
    }
    return true;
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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

const char* const kCarriageReturn = "a carriage return inside the line (lines end in LF or CRLF)";

// Calls `take(line, text)` for every line of LF- or CRLF-ended text (its
// number from 1, the text without its line end) until it answers false; a
// carriage return inside a line is refused.
template <typename Take>
bool forEachLine(std::string_view text, const Failure& fail, Take&& take)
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
        if (l.find('\r') != std::string_view::npos)
            return fail(Kind::CarriageReturn, line, kCarriageReturn);
        if (!take(line, l))
            return false;
    }
    return true;
}

bool parseTsv(std::string_view text, std::vector<Row>& rows, const Failure& fail)
{
    return forEachLine(text, fail, [&](std::size_t line, std::string_view l) {
        if (l.empty())
            return true;
        const std::size_t tab = l.find('\t');
        const std::string_view word = l.substr(0, tab);
        const std::string_view translation = tab == std::string_view::npos ? std::string_view() : l.substr(tab + 1);
        return acceptRow(line, word, translation, rows, fail);
    });
}

// Where a "word - translation" line splits, and how long the separator is:
// the first " - ", " – " or " — ".
std::pair<std::size_t, std::size_t> findDash(std::string_view line)
{
    std::pair<std::size_t, std::size_t> first{std::string_view::npos, 0};
    for (const std::string_view dash :
         {std::string_view(" - "), std::string_view(" \xE2\x80\x93 "), std::string_view(" \xE2\x80\x94 ")}) {
        const std::size_t at = line.find(dash);
        if (at < first.first)
            first = {at, dash.size()};
    }
    return first;
}

bool parseLines(std::string_view text, std::vector<Row>& rows, const Failure& fail)
{
    return forEachLine(text, fail, [&](std::size_t line, std::string_view l) {
        // The word window shows an entry with a space on either side.
        if (trimmed(l).empty())
            return true;
        const auto [at, length] = findDash(l);
        const std::string_view word = trimmed(l.substr(0, at));
        const std::string_view translation = at == std::string_view::npos ? std::string_view()
                                                                          : trimmed(l.substr(at + length));
        return acceptRow(line, word, translation, rows, fail);
    });
}

// A spreadsheet in a Russian locale separates with semicolons: so does
// text whose first line holds a semicolon and no comma.
char csvDelimiter(std::string_view text)
{
    std::string_view first = text.substr(0, text.find('\n'));
    return first.find(';') != std::string_view::npos && first.find(',') == std::string_view::npos ? ';' : ',';
}

bool parseCsv(std::string_view text, std::vector<Row>& rows, const Failure& fail)
{
    const char delimiter = csvDelimiter(text);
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
                if (i < n && text[i] != delimiter && !recordEnd(i))
                    return fail(Kind::TextAfterQuote, recordLine, "text after a closing quote");
            } else {
                std::size_t k = i;
                while (k < n && text[k] != delimiter && text[k] != '\n')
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
            if (i < n && text[i] == delimiter) {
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

namespace {

enum class Separators { None, Tabs, Dashes, Commas };

// What separates word and translation in UTF-8 text: a tab anywhere, else a
// dash in a line whose commas (if any) all stand after it, as in
// "cat - кошка, кот", else a comma.
Separators separatorsOf(std::string_view text)
{
    if (text.find('\t') != std::string_view::npos)
        return Separators::Tabs;
    bool dashes = false, commas = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        const std::size_t dash = findDash(line).first;
        const std::size_t comma = line.find(',');
        dashes = dashes || dash != std::string_view::npos;
        commas = commas || comma < dash;
    }
    return commas ? Separators::Commas : dashes ? Separators::Dashes : Separators::None;
}

}  // namespace

TableFormat guessFormat(std::string_view fileName, std::string_view bytes)
{
    if (endsWithNoCase(fileName, ".csv"))
        return TableFormat::Csv;
    std::string storage, error;
    std::string_view text;
    TableProblem problem;
    // Text that cannot be read is refused whatever its format.
    if (!toUtf8(bytes, text, storage, Failure{error, problem}))
        return TableFormat::Tsv;
    switch (separatorsOf(text)) {
    case Separators::Dashes:
        return TableFormat::Lines;
    case Separators::Commas:
        return TableFormat::Csv;
    default:
        return TableFormat::Tsv;
    }
}

bool isDictionary(std::string_view bytes)
{
    if (bytes.empty())
        return true;
    LineReader reader(bytes);
    // As much of line 1 as the header test needs: one byte more than the
    // signature tells a longer line, and a text file may be one long line.
    std::string line1;
    const char storedCr = static_cast<char>(static_cast<unsigned char>('\r' + kShift));
    const char storedLf = static_cast<char>(static_cast<unsigned char>('\n' + kShift));
    for (std::size_t i = 0; i < reader.endOffset() && bytes[i] != storedCr && line1.size() <= kSignature.size(); ++i)
        if (bytes[i] != storedLf)
            line1 += static_cast<char>(static_cast<unsigned char>(bytes[i] - kShift));
    // No text has it: its stored letters are no UTF-8 and hold a DEL. A
    // dictionary with it is kept byte for byte, also text that is not UTF-8.
    if (line1 == kSignature)
        return true;
    if (!headerAccepted(line1))
        return false;
    const std::size_t end = reader.endOffset();
    if (end + 1 < bytes.size())
        return false;  // text after the end mark, which no reader sees
    const std::string_view stored = bytes.substr(0, end);
    // The text, a piece at a time, is UTF-8: no copy of a large file.
    constexpr std::size_t kPiece = 1 << 16;
    for (std::size_t from = 0; from < stored.size();) {
        const std::string piece = unshift(stored.substr(from, kPiece));
        const std::size_t bad = invalidUtf8(piece);
        const bool last = from + piece.size() == stored.size();
        if (bad == std::string::npos)
            from += piece.size();
        else if (!last && bad + 4 > piece.size() && bad > 0)
            from += bad;  // a character cut by the piece: look again from its start
        else
            return false;
    }
    // Line ends, control characters and '#' by their stored bytes.
    const auto storedByte = [](unsigned char c) { return static_cast<char>(static_cast<unsigned char>(c + kShift)); };
    const char cr = storedByte('\r'), lf = storedByte('\n'), tab = storedByte('\t'), hashMark = storedByte('#');
    std::size_t lineEnds = 0, body = std::string::npos;
    bool hash = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char b = stored[i];
        if (b == cr) {
            if (++lineEnds == 3)
                body = i + 1;
        } else if (b == lf) {
            // LF CR, CR LF: a line end; any other line feed is dropped.
            if (!(i > 0 && stored[i - 1] == cr) && !(i + 1 < stored.size() && stored[i + 1] == cr))
                return false;
        } else if (b == hashMark) {
            hash = hash || lineEnds >= 3;
        } else if (static_cast<unsigned char>(b - storedByte(0)) < 32 && b != tab) {
            return false;  // a control character
        }
    }
    // The header alone, with the lenient test, is no evidence of anything,
    // nor are lines of which none holds a translation.
    return body < stored.size() && hash;
}

FileKind classifyFile(std::string_view fileName, std::string_view bytes)
{
    if (isDictionary(bytes))
        return FileKind::Dictionary;
    if (endsWithNoCase(fileName, ".tsv") || endsWithNoCase(fileName, ".csv"))
        return FileKind::Table;
    std::string storage, error;
    std::string_view text;
    TableProblem problem;
    // Text that cannot be read but looks like a table is refused by the
    // import, which says why.
    if (!toUtf8(bytes, text, storage, Failure{error, problem}))
        text = bytes;
    return separatorsOf(text) != Separators::None ? FileKind::Table : FileKind::Other;
}

bool parseTable(std::string_view bytes, TableFormat format, std::vector<Row>& rows, std::string& error,
                TableProblem* problem)
{
    rows.clear();
    TableProblem ignored;
    const Failure fail{error, problem ? *problem : ignored};
    fail.problem = {};
    std::string storage;
    std::string_view text;
    if (!toUtf8(bytes, text, storage, fail))
        return false;
    bool ok = false;
    switch (format) {
    case TableFormat::Csv:
        ok = parseCsv(text, rows, fail);
        break;
    case TableFormat::Lines:
        ok = parseLines(text, rows, fail);
        break;
    case TableFormat::Tsv:
        ok = parseTsv(text, rows, fail);
        break;
    }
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
