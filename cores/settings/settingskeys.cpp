/*
 * Turns the text of an ini file into typed settings and back. A Key supplies the section, name,
 * fallback and, for numbers, the accepted range, so the small readers and writers hold no defaults
 * of their own. The readers for the word window and the extras are built from them, adding unit
 * conversion and rules that join two keys. Bad values do not stop a read: numbers fall back to a
 * default, and a bad colour is also reported as a message.
 */
#include "settings/settingskeys.h"

#include <algorithm>
#include <charconv>

#include "settings/colortext.h"
#include "text/text.h"

namespace lexor::settings {

std::string readText(const IniFile& ini, const Key& key) { return ini.readString(key.section, key.name, key.text); }

// An out-of-range value is replaced by the default, not clamped to the nearest bound. The default
// depends on the reader, so the same bad line can give two readers different numbers.
int readNumber(const IniFile& ini, const Key& key, Reader reader)
{
    const int def = key.numberFor(reader);
    const int v = ini.readInteger(key.section, key.name, def);
    return key.valid.contains(v) ? v : def;
}

// A stored 1 means on; other numbers such as 2 or -1 read as off.
bool readFlag(const IniFile& ini, const Key& key) { return ini.readInteger(key.section, key.name, key.number) == 1; }

// On failure the message is appended, keeping earlier ones, and nullopt leaves the choice of a
// substitute colour to the caller.
std::optional<std::int32_t> readColor(const IniFile& ini, const Key& key, std::vector<std::string>& errors)
{
    const std::string text = readText(ini, key);
    auto color = colorFromText(text);
    if (!color)
        errors.push_back(badColorMessage(key, text));
    return color;
}

// Units below 1 count as 1, so a timer never gets zero. Dividing before multiplying keeps the
// product within int: at 1000 ms per unit, 2147483 units still fit and 2147484 give INT_MAX.
// msPerUnit must not be zero.
int milliseconds(const Key& key, long long units)
{
    const long long n = std::max(units, 1LL);
    if (n > INT_MAX / key.msPerUnit)
        return INT_MAX;
    return static_cast<int>(n * key.msPerUnit);
}

void writeText(IniFile& ini, const Key& key, std::string_view value) { ini.writeString(key.section, key.name, value); }

void writeNumber(IniFile& ini, const Key& key, int value) { ini.writeInteger(key.section, key.name, value); }

void writeFlag(IniFile& ini, const Key& key, bool on) { writeNumber(ini, key, on ? 1 : 0); }

void writeColor(IniFile& ini, const Key& key, std::int32_t value) { writeText(ini, key, colorToText(value)); }

std::string defaultText(const Key& key, Reader reader)
{
    if (key.form == Form::Text || key.form == Form::Colour)
        return std::string(key.text);
    return std::to_string(key.numberFor(reader));
}

WordWindowSettings readWordWindowSettings(const IniFile& ini)
{
    constexpr Reader r = Reader::WordWindow;
    WordWindowSettings s;
    s.dic = QString::fromStdString(readText(ini, kDic));
    s.size = readNumber(ini, kSize, r);
    // A bad colour leaves only that colour unset; the other keys still apply.
    s.color = readColor(ini, kColor, s.errors);
    s.bgColor = readColor(ini, kBgColor, s.errors);
    s.font = readText(ini, kFont);
    s.wordCount = readNumber(ini, kWordCount, r);
    s.intervalMs = milliseconds(kInterval, readNumber(ini, kInterval, r));
    s.delayMs = milliseconds(kDelay, readNumber(ini, kDelay, r));
    // Out of range: the font keeps the style it has; no number: the default.
    const int style = ini.readInteger(kStyle.section, kStyle.name, kStyle.number);
    if (kStyle.valid.contains(style))
        s.style = style;
    s.position = readNumber(ini, kPosition, r);
    return s;
}

// The number must fill the whole trimmed text: "0,9" parses as 0.9, while "0.9x" gives the
// default. Both bounds are accepted, and a parsed "nan" fails the comparisons and so also ends as
// the default.
double readRetention(std::string_view text)
{
    // A decimal point or, as Russian writes it, a comma.
    std::string t(lexor::text::trimBlanks(text));
    std::replace(t.begin(), t.end(), ',', '.');
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty())
        return learn::kDefaultRetention;
    return v >= learn::kMinRetention && v <= learn::kMaxRetention ? v : learn::kDefaultRetention;
}

Extras readExtras(const IniFile& ini)
{
    Extras e;
    e.pauseItem = readFlag(ini, kPauseItem);
    // A stored pause has no effect while the pause item is off.
    e.paused = e.pauseItem && readFlag(ini, kPaused);
    e.quietWhenBusy = readFlag(ini, kQuietWhenBusy);
    // Zero must be caught here, because milliseconds() would raise it to one unit.
    const int reveal = readNumber(ini, kRevealAfter, Reader::WordWindow);
    // Bounded as Delay is: a reveal can wait no longer than a timer can.
    if (reveal > 0)
        e.revealAfterMs = milliseconds(kRevealAfter, reveal);
    e.speak = readText(ini, kSpeak);
    e.adapt = readFlag(ini, kAdapt);
    e.retention = readRetention(readText(ini, kRetention));
    return e;
}

std::string badColorMessage(const Key& key, std::string_view text)
{
    // A garbage line can be huge; the message stays readable.
    constexpr std::size_t kMaxShown = 80;
    // The cut may fall below 80 bytes to keep a character whole; comparing sizes tells whether
    // dots are due.
    std::string shown(lexor::text::utf8Prefix(text, kMaxShown));
    if (shown.size() < text.size())
        shown += "...";
    return "Неверный цвет \"" + shown + "\" в настройке [" + std::string(key.section) + "] " + std::string(key.name)
           + ".";
}

}  // namespace lexor::settings
