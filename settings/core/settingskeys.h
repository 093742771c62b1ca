// The keys of "lexor.ini" and what each reader takes when one is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/core/inifile.h"

namespace lexor::settings {

inline constexpr std::string_view kFileName = "lexor.ini";

inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kTextOut = "TextOut";
inline constexpr std::string_view kStatus = "Status";
inline constexpr std::string_view kExtras = "Extras";

inline constexpr std::string_view kDic = "Dic";
inline constexpr std::string_view kFont = "Font";
inline constexpr std::string_view kColor = "Color";
inline constexpr std::string_view kBgColor = "BgColor";
inline constexpr std::string_view kSize = "Size";
inline constexpr std::string_view kInterval = "Interval";
inline constexpr std::string_view kDelay = "Delay";
inline constexpr std::string_view kStyle = "Style";
inline constexpr std::string_view kPosition = "Position";
inline constexpr std::string_view kAlpha = "Alpha";
inline constexpr std::string_view kBeep = "Beep";
inline constexpr std::string_view kBlink = "Blink";
inline constexpr std::string_view kWordCount = "WordCount";
inline constexpr std::string_view kPaused = "Paused";

// [Extras]: learning aids, all off unless the user switches them on.
inline constexpr std::string_view kPauseItem = "PauseItem";
inline constexpr std::string_view kQuietWhenBusy = "QuietWhenBusy";
inline constexpr std::string_view kRevealAfter = "RevealAfter";
inline constexpr std::string_view kSpeak = "Speak";

// The learning aids as the word window applies them. With none of the keys
// present every aid is off and the word window behaves as it always has.
struct Extras {
    bool pauseItem = false;      // PauseItem=1: the tray menu offers "Пауза"
    bool paused = false;         // [Status] Paused=1, honoured only with pauseItem
    bool quietWhenBusy = false;  // QuietWhenBusy=1
    int revealAfterMs = 0;       // RevealAfter seconds; 0 (or less) is off
    std::string speak;           // language code, empty: off
};
Extras readExtras(const IniFile& ini);

// Defaults of the word window's loader and of the options window: they differ
// in Size and Delay.
struct Defaults {
    std::string_view dic = "main.lofw";
    std::string_view font = "Tahoma";
    std::string_view color = "clWhite";
    std::string_view bgColor = "$00C08000";
    int size;
    int interval = 5;
    int delay;
    int style = 0;
    int position = 3;
    int alpha = 100;
    int beep = 0;
    int blink = 0;
    int wordCount = 2;
};
inline constexpr Defaults kWordWindowDefaults{.size = 16, .delay = 1};
inline constexpr Defaults kOptionsDefaults{.size = 18, .delay = 15};

// What the word window applies, read with its own defaults.
struct WordWindowSettings {
    std::string dic;
    std::string font;
    std::optional<std::int32_t> color;    // nullopt: the text could not be converted
    std::optional<std::int32_t> bgColor;  // nullopt: likewise
    int size = 16;
    int intervalMs = 0;  // Interval minutes * 60000, at least one minute, at most INT_MAX
    int delayMs = 0;     // Delay seconds * 1000, at least one second, at most INT_MAX
    std::optional<int> style;  // 0..3, nullopt leaves the font style as it was
    int position = 3;          // 1..9 (anything else read counts as 3)
    int wordCount = 2;
    // One Russian message per colour text that could not be converted.
    std::vector<std::string> errors;
};
WordWindowSettings readWordWindowSettings(const IniFile& ini);

// A colour key of [TextOut]; a text that cannot be converted adds its
// message to `errors` and reads as nullopt.
std::optional<std::int32_t> readColor(const IniFile& ini, std::string_view key,
                                      std::string_view def, std::vector<std::string>& errors);

// Message for a colour text that cannot be converted.
std::string badColorMessage(std::string_view key, std::string_view text);

}  // namespace lexor::settings
