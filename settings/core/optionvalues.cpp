/*
 * Moves the options window's values between the ini file and OptionsValues, and turns stored units
 * into timer milliseconds. readOptions replaces a style, position, alpha or colour it cannot use,
 * so its caller gets values in range for these; writeOptions checks style and position again
 * before storing them. intervalMs, delayMs and positionCode also serve the word window's reader,
 * so both apply the same bounds.
 */
#include "settings/core/optionvalues.h"

#include <algorithm>
#include <climits>

#include "settings/core/colortext.h"
#include "settings/core/settingskeys.h"

namespace lexor::settings {

namespace {

int clampedMs(long long units, long long msPerUnit)
{
    const long long n = std::max(units, 1LL);
    // Dividing the limit first keeps the product from overflowing int. For minutes the quotient is
    // 35791: that many give 2147460000 ms, and 35792 gives INT_MAX. Zero and negative counts were
    // already raised to 1.
    if (n > INT_MAX / msPerUnit)
        return INT_MAX;
    return static_cast<int>(n * msPerUnit);
}

bool validStyle(int style) { return style >= 0 && style <= 3; }
bool validPosition(int position) { return position >= 1 && position <= 9; }

std::int32_t readColorOrDefault(const IniFile& ini, std::string_view key, std::string_view def,
                                std::vector<std::string>& errors)
{
    // A bad colour text still adds its message to errors; the default's colour then stands in, or
    // 0 if the default does not convert either.
    return readColor(ini, key, def, errors).value_or(colorFromText(def).value_or(0));
}

}  // namespace

int intervalMs(long long minutes) { return clampedMs(minutes, 60000); }
int delayMs(long long seconds) { return clampedMs(seconds, 1000); }
int positionCode(int stored) { return validPosition(stored) ? stored : 3; }

OptionsValues readOptions(const IniFile& ini, std::vector<std::string>& errors)
{
    const Defaults& d = kOptionsDefaults;
    OptionsValues v;
    v.font = ini.readString(kTextOut, kFont, d.font);
    v.bgColor = readColorOrDefault(ini, kBgColor, d.bgColor, errors);
    v.color = readColorOrDefault(ini, kColor, d.color, errors);
    v.size = ini.readInteger(kTextOut, kSize, d.size);
    v.interval = ini.readInteger(kTextOut, kInterval, d.interval);
    v.delay = ini.readInteger(kTextOut, kDelay, d.delay);
    const int style = ini.readInteger(kTextOut, kStyle, d.style);
    v.style = validStyle(style) ? style : 0;
    v.position = positionCode(ini.readInteger(kTextOut, kPosition, d.position));
    // Just 1 means on; a stored 2 or -1 reads as off.
    v.beep = ini.readInteger(kTextOut, kBeep, d.beep) == 1;
    v.blink = ini.readInteger(kTextOut, kBlink, d.blink) == 1;
    const int alpha = ini.readInteger(kTextOut, kAlpha, d.alpha);
    // Both ends are allowed, so 0 stays 0, while 101 or -1 becomes 100.
    v.alpha = alpha >= 0 && alpha <= 100 ? alpha : 100;
    v.dic = ini.readString(kGeneral, kDic, d.dic);
    return v;
}

void writeOptions(IniFile& ini, const OptionsValues& v)
{
    ini.writeString(kTextOut, kFont, v.font);
    ini.writeString(kTextOut, kBgColor, colorToText(v.bgColor));
    ini.writeString(kTextOut, kColor, colorToText(v.color));
    ini.writeInteger(kTextOut, kSize, v.size);
    ini.writeInteger(kTextOut, kInterval, v.interval);
    ini.writeInteger(kTextOut, kDelay, v.delay);
    ini.writeInteger(kTextOut, kAlpha, v.alpha);
    ini.writeString(kGeneral, kDic, v.dic);
    ini.writeInteger(kTextOut, kStyle, validStyle(v.style) ? v.style : 0);
    // An invalid position is not written, so the entry already in ini stays; an invalid style, by
    // contrast, is stored as 0.
    if (validPosition(v.position))
        ini.writeInteger(kTextOut, kPosition, v.position);
    ini.writeInteger(kTextOut, kBeep, v.beep ? 1 : 0);
    ini.writeInteger(kTextOut, kBlink, v.blink ? 1 : 0);
}

}  // namespace lexor::settings
