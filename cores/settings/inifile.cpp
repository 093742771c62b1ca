/*
 * Keeps an INI file as a list of its lines and works out what each line means afresh on every read
 * or write, so no parsed copy can fall out of step with the text. Loading or constructing splits
 * the text and settles its encoding; reads then find the section, the key and its value. A write
 * changes or adds lines in memory only, and nothing reaches the disk until save() is called. The
 * encoding flag must always match the bytes held, so a write converts the new text, or the whole
 * file, before storing it.
 */
#include "settings/inifile.h"

#include "fileio/wholefile.h"
#include "settings/cp1251.h"
#include "settings/settingsplace.h"

#include <cstdint>

#include "text/text.h"

namespace lexor::settings {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

enum class LineKind { Blank, Comment, Section, Key, Other };

// The views point into the line that was classified, so they hold only while that string is
// neither changed nor moved.
struct Line {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // key value, trimmed, quotes still on
};

// The order of the tests decides: ";a=b" is a comment and "[a=b]" a section, though both contain
// '='.
Line classify(std::string_view raw)
{
    const std::string_view s = text::trimBlanks(raw);
    if (s.empty())
        return {LineKind::Blank, {}, {}};
    if (s.front() == ';')
        return {LineKind::Comment, {}, {}};
    // The bracket must close the line: "[A] ; note" is no section and does not end the one before
    // it.
    if (s.front() == '[' && s.back() == ']' && s.size() >= 2)
        return {LineKind::Section, text::trimBlanks(s.substr(1, s.size() - 2)), {}};
    // The first '=' splits, so "a=b=c" is key "a" with value "b=c".
    const auto eq = s.find('=');
    if (eq != std::string_view::npos)
        return {LineKind::Key, text::trimBlanks(s.substr(0, eq)), text::trimBlanks(s.substr(eq + 1))};
    return {LineKind::Other, {}, {}};
}

// The first section of that name: its header line and the line after its
// last line. Later sections of the same name are not looked at, so reading
// and writing agree on which one counts.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<std::string>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line l = classify(lines[i]);
        if (l.kind != LineKind::Section || !text::equalsIgnoringCase(l.name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && classify(lines[end]).kind != LineKind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::string_view unquote(std::string_view v)
{
    // The length test keeps a lone quote mark from serving as both ends. One pair is removed at
    // most, and "" in quotes gives an empty value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A line break inside a value would split it into lines of its own.
std::string oneLine(std::string_view value)
{
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that isHexDigit() accepts; 'F' becomes 'f' and gives 15.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return text::lowerAscii(c) - 'a' + 10;
}

}  // namespace

std::optional<int> parseInteger(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '$') {
        const std::string_view digits = text.substr(1);
        // Eight digits fill 32 bits exactly, so the shifts below lose nothing.
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (char c : digits) {
            if (!isHexDigit(c))
                return std::nullopt;
            v = (v << 4) | static_cast<std::uint32_t>(hexValue(c));
        }
        // "$1F" gives 31; with the top bit set the result is negative, "$FFFFFFFF" giving -1.
        return static_cast<std::int32_t>(v);
    }
    return lexor::text::parseDecimal32(text);
}

IniFile::IniFile(std::string_view text) { parse(text); }

void IniFile::parse(std::string_view text)
{
    lines_.clear();
    bom_ = text.substr(0, kBom.size()) == kBom;
    if (bom_)
        text.remove_prefix(kBom.size());
    // A byte order mark says UTF-8 whatever follows.
    cp1251_ = !bom_ && !isUtf8(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines_.emplace_back(text.substr(start, i - start));
        // CR LF is one line end; counted as two it would add an empty line after every line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only an unfinished last line is left to add: "a\n" yields one line, so repeated loading and
    // saving does not grow the file.
    if (start < text.size())
        lines_.emplace_back(text.substr(start));
}

bool IniFile::load(const QString& path, std::string* error, bool* missing)
{
    // Cleared before reading, so a failed load leaves nothing of an earlier file behind.
    lines_.clear();
    bom_ = false;
    cp1251_ = false;
    std::string data;
    const fileio::Result r = fileio::readWhole(path, data, kSettingsLimit);
    if (missing)
        *missing = r.status == fileio::Status::Missing;
    if (r.ok() || r.status == fileio::Status::Missing) {
        parse(data);
        return true;
    }
    if (error)
        *error = "Не удалось прочитать файл настроек \"" + nativePath(path).toStdString()
                 + "\": " + fileio::russianReason(r) + ".";
    return false;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto range = findSection(lines_, section);
    if (!range)
        return std::nullopt;
    // The first matching key counts. writeString() replaces that same one, so a duplicate further
    // down cannot hide a new value.
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line l = classify(lines_[i]);
        if (l.kind != LineKind::Key || !text::equalsIgnoringCase(l.name, key))
            continue;
        if (cp1251_)
            return decodeCp1251(unquote(l.value));
        return std::string(unquote(l.value));
    }
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    // A key stored with nothing after '=' is present: it gives an empty string, not the default.
    if (auto v = value(section, key))
        return *std::move(v);
    return std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    return parseInteger(*v).value_or(def);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line = std::string(key) + "=" + oneLine(value);
    std::string header = "[" + std::string(section) + "]";
    // From here on the new line, the header and lines_ share one encoding.
    encode(line, header);
    const auto range = findSection(lines_, section);
    if (!range) {
        // Separates the new section from the text above, unless that already ends in a blank line
        // or there is none.
        if (!lines_.empty() && !text::trimBlanks(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
        return;
    }
    // Blank lines and comments after the last key stay where they are: they
    // usually close the section or introduce the next one.
    std::size_t insertAt = range->header + 1;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line l = classify(lines_[i]);
        if (l.kind != LineKind::Key)
            continue;
        if (text::equalsIgnoringCase(l.name, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and any spaces
            // around '=' go.
            lines_[i] = std::move(line);
            return;
        }
        // With the header at 0, keys at 1 and 2 and a blank line at 3, a new key goes in at 3,
        // before the blank. A section without keys takes it right after its header.
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::encode(std::string& line, std::string& header)
{
    if (!cp1251_)
        return;
    auto l = encodeCp1251(line);
    auto h = encodeCp1251(header);
    // Both or neither: a single text that does not fit moves the file to UTF-8, and line and
    // header then stay as they were passed.
    if (l && h) {
        line = *std::move(l);
        header = *std::move(h);
        return;
    }
    // Two encodings in one file would garble one of them: the file is
    // UTF-8 from now on, its text unchanged.
    for (std::string& each : lines_)
        each = decodeCp1251(each);
    cp1251_ = false;
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

std::string IniFile::text() const
{
    std::string out;
    if (bom_)
        out += kBom;
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(const QString& path, std::string* error) const
{
    // The limit is checked on the bytes to be written: 600000 bare LFs can be loaded, but come out
    // as 1200000 bytes, above the 1048576 allowed.
    const std::string out = text();
    // CR LF line ends and new keys can take a file read under the limit
    // beyond it; written, it would be refused at the next start for good.
    if (out.size() > kSettingsLimit) {
        if (error)
            *error = "Не удалось записать файл настроек \"" + nativePath(path).toStdString() + "\": он стал бы больше "
                     + fileio::sizeText(kSettingsLimit) + ", а такой файл Lexor не читает. Файл оставлен как был.";
        return false;
    }
    const fileio::Result r = fileio::writeWhole(path, out);
    if (r.ok())
        return true;
    if (error)
        *error = "Не удалось записать файл настроек \"" + nativePath(path).toStdString()
                 + "\": " + fileio::russianReason(r) + ".";
    return false;
}

}  // namespace lexor::settings
