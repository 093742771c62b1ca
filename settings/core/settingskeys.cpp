/*
 * Reads the word window's settings and the learning aids from the ini file, giving a missing key
 * its default. Colour texts go through readColor, which collects messages instead of stopping, so
 * one call can report both colours. Times and the position pass through the helpers shared with
 * the options window's reader.
 */
#include "settings/core/settingskeys.h"

#include "settings/core/colortext.h"
#include "settings/core/optionvalues.h"
#include "text/core/text.h"

namespace lexor::settings {

std::optional<std::int32_t> readColor(const IniFile& ini, std::string_view key,
                                      std::string_view def, std::vector<std::string>& errors) {
    const std::string text = ini.readString(kTextOut, key, def);
    auto color = colorFromText(text);
    // The message quotes the text as read, which is the default when the key is missing.
    if (!color) errors.push_back(badColorMessage(key, text));
    return color;
}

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
    // The default of 5 minutes becomes 300000 ms, and the default delay of 1 second becomes 1000
    // ms.
    s.intervalMs = intervalMs(ini.readInteger(kTextOut, kInterval, d.interval));
    s.delayMs = delayMs(ini.readInteger(kTextOut, kDelay, d.delay));
    const int style = ini.readInteger(kTextOut, kStyle, d.style);
    // Outside 0 to 3 the style stays nullopt, unlike readOptions, which falls back to 0.
    if (style >= 0 && style <= 3) s.style = style;
    s.position = positionCode(ini.readInteger(kTextOut, kPosition, d.position));
    return s;
}

Extras readExtras(const IniFile& ini) {
    Extras e;
    e.pauseItem = ini.readInteger(kExtras, kPauseItem, 0) == 1;
    // Needs pauseItem from the line above: a stored Paused=1 does not count while the tray offers
    // no pause item.
    e.paused = e.pauseItem && ini.readInteger(kStatus, kPaused, 0) == 1;
    e.quietWhenBusy = ini.readInteger(kExtras, kQuietWhenBusy, 0) == 1;
    // Zero and below must skip delayMs, which would raise them to one second and so switch the aid
    // on.
    const int reveal = ini.readInteger(kExtras, kRevealAfter, 0);
    // Same bounds as Delay: a reveal can wait no longer than a timer can.
    if (reveal > 0) e.revealAfterMs = delayMs(reveal);
    e.speak = ini.readString(kExtras, kSpeak, "");
    return e;
}

std::string badColorMessage(std::string_view key, std::string_view text) {
    // A garbage line can be huge; the message stays readable.
    constexpr std::size_t kMaxShown = 80;
    // The cut goes through utf8Prefix because a plain byte cut could split a Cyrillic letter; the
    // dots are added just when something was dropped.
    std::string shown(lexor::text::utf8Prefix(text, kMaxShown));
    if (shown.size() < text.size()) shown += "...";
    return "Неверный цвет \"" + shown + "\" в настройке [" + std::string(kTextOut) + "] " +
           std::string(key) + ".";
}

}  // namespace lexor::settings
