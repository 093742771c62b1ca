#include "settings/optionvalues.h"

#include "settings/colortext.h"

namespace lexor::settings {

namespace {

constexpr Reader kReader = Reader::Options;

// A colour that cannot be converted shows as the default, so a later save
// does not write a made-up colour over it.
std::int32_t readColorOrDefault(const IniFile& ini, const Key& key, std::vector<std::string>& errors)
{
    return readColor(ini, key, errors).value_or(colorFromText(key.text).value_or(0));
}

}  // namespace

OptionsValues readOptions(const IniFile& ini, std::vector<std::string>& errors)
{
    OptionsValues v;
    v.font = readText(ini, kFont);
    v.bgColor = readColorOrDefault(ini, kBgColor, errors);
    v.color = readColorOrDefault(ini, kColor, errors);
    v.size = readNumber(ini, kSize, kReader);
    v.interval = readNumber(ini, kInterval, kReader);
    v.delay = readNumber(ini, kDelay, kReader);
    v.style = readNumber(ini, kStyle, kReader);
    v.position = readNumber(ini, kPosition, kReader);
    v.beep = readFlag(ini, kBeep);
    v.blink = readFlag(ini, kBlink);
    v.alpha = readNumber(ini, kAlpha, kReader);
    v.dic = QString::fromStdString(readText(ini, kDic));
    return v;
}

void writeOptions(IniFile& ini, const OptionsValues& v)
{
    writeText(ini, kFont, v.font);
    writeColor(ini, kBgColor, v.bgColor);
    writeColor(ini, kColor, v.color);
    writeNumber(ini, kSize, v.size);
    writeNumber(ini, kInterval, v.interval);
    writeNumber(ini, kDelay, v.delay);
    writeNumber(ini, kAlpha, v.alpha);
    writeText(ini, kDic, v.dic.toStdString());
    // No style chosen is the default; no position chosen keeps the stored one.
    writeNumber(ini, kStyle, kStyle.valid.contains(v.style) ? v.style : kStyle.optionsNumber);
    if (kPosition.valid.contains(v.position))
        writeNumber(ini, kPosition, v.position);
    writeFlag(ini, kBeep, v.beep);
    writeFlag(ini, kBlink, v.blink);
}

}  // namespace lexor::settings
