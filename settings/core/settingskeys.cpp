#include "settings/core/settingskeys.h"

#include "settings/core/colortext.h"

#include <climits>

namespace lexor::settings {

namespace {

// At least one unit; milliseconds beyond the timer's range are held at its top.
int clampedMs(long long units, long long msPerUnit) {
    if (units < 1) units = 1;
    const long long ms = units * msPerUnit;  // |units| < 2^31, no overflow
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::optional<std::int32_t> readColor(const IniFile& ini, std::string_view key,
                                      std::string_view def, std::vector<std::string>& errors) {
    const std::string text = ini.readString(kTextOut, key, def);
    auto color = colorFromText(text);
    if (!color) errors.push_back(badColorMessage(key, text));
    return color;
}

}  // namespace

WordWindowSettings readWordWindowSettings(const IniFile& ini) {
    const Defaults& d = kWordWindowDefaults;
    WordWindowSettings s;
    s.dic = ini.readString(kGeneral, kDic, d.dic);
    s.size = ini.readInteger(kTextOut, kSize, d.size);
    // A bad colour leaves only that colour unset; the other keys still apply.
    s.color = readColor(ini, kColor, d.color, s.errors);
    s.bgColor = readColor(ini, kBgColor, d.bgColor, s.errors);
    s.font = ini.readString(kTextOut, kFont, d.font);
    s.wordCount = ini.readInteger(kStatus, kWordCount, d.wordCount);
    s.intervalMs = clampedMs(ini.readInteger(kTextOut, kInterval, d.interval), 60000);
    s.delayMs = clampedMs(ini.readInteger(kTextOut, kDelay, d.delay), 1000);
    const int style = ini.readInteger(kTextOut, kStyle, d.style);
    if (style >= 0 && style <= 3) s.style = style;
    const int position = ini.readInteger(kTextOut, kPosition, d.position);
    s.position = (position >= 1 && position <= 9) ? position : 3;
    return s;
}

std::string badColorMessage(std::string_view key, std::string_view text) {
    // A garbage line can be huge; the message stays readable.
    constexpr std::size_t kMaxShown = 80;
    std::string shown(text.substr(0, kMaxShown));
    if (text.size() > kMaxShown) {
        // Do not cut a UTF-8 sequence in half.
        while (!shown.empty() && (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80)
            shown.pop_back();
        shown += "...";
    }
    return "Неверный цвет \"" + shown + "\" в настройке [" + std::string(kTextOut) + "] " +
           std::string(key) + ".";
}

}  // namespace lexor::settings
