// The options window's values in and out of "lexor.ini".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settingskeys.h"

namespace lexor::settings {

// The values the options window shows and saves.
struct OptionsValues {
    std::string font;
    std::int32_t color = 0;  // colour values as colortext.h reads them
    std::int32_t bgColor = 0;
    int size = 0;      // points; the window's boxes (each key's `box`) bring these into range
    int interval = 0;  // minutes
    int delay = 0;     // seconds
    int alpha = 100;   // 0..100
    int style = 0;     // 0..3; anything else is stored as 0
    int position = 3;  // 1..9; anything else leaves the stored key alone
    bool beep = false;
    bool blink = false;
    QString dic;
};

// Reads with the options window's defaults (Reader::Options). A colour
// text that cannot be converted adds its message to `errors` (BgColor
// before Color) and reads as the default colour, so a later save does not
// write a made-up colour over it. Style outside 0..3 reads as 0, Position
// outside 1..9 as 3, Alpha outside 0..100 as 100; Beep and Blink are on
// only when stored as 1.
OptionsValues readOptions(const IniFile& ini, std::vector<std::string>& errors);

// Writes every key the options window owns, in this order: Font, BgColor,
// Color, Size, Interval, Delay, Alpha, Dic, Style, Position, Beep, Blink.
// Other keys, sections and comments stay as they are.
void writeOptions(IniFile& ini, const OptionsValues& values);

}  // namespace lexor::settings
