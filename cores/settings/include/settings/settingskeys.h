// The keys of "lexor.ini": one row per key with its place, its defaults,
// its limits and the form it is written in. The word window's reader, the
// options window and its writer take all of it from here, so a new key is
// one row below (and its use).
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "learn/fsrs.h"
#include "settings/inifile.h"

namespace lexor::settings {

inline constexpr std::string_view kFileName = "lexor.ini";

inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kTextOut = "TextOut";
inline constexpr std::string_view kStatus = "Status";
inline constexpr std::string_view kExtras = "Extras";

// How a value is written, and so how it is read.
enum class Form {
    Text,    // as it is
    Number,  // decimal (read also as "$" hexadecimal)
    Colour,  // a colour text (colortext.h)
    Flag,    // 1 on, 0 off; anything read but 1 is off
};

// Whose default a read takes: the word window's and the options window's
// differ in Size and Delay.
enum class Reader { WordWindow, Options };

struct Range {
    int min = INT_MIN;
    int max = INT_MAX;
    constexpr bool contains(int v) const { return v >= min && v <= max; }
};

struct Key {
    std::string_view section;
    std::string_view name;
    Form form = Form::Text;
    std::string_view text{};     // default of a Text or Colour key
    int number = 0;              // default of a Number or Flag key
    int optionsNumber = number;  // the options window's default, where it has its own
    Range valid{};               // a stored number outside reads as the default
    Range box = valid;           // what the options window's control offers
    int msPerUnit = 0;           // a timer's key: milliseconds in one unit

    constexpr int numberFor(Reader r) const { return r == Reader::Options ? optionsNumber : number; }
};

inline constexpr Key kDic{kGeneral, "Dic", Form::Text, "main.lofw"};
inline constexpr Key kFont{kTextOut, "Font", Form::Text, "Tahoma"};
inline constexpr Key kColor{kTextOut, "Color", Form::Colour, "clWhite"};
inline constexpr Key kBgColor{kTextOut, "BgColor", Form::Colour, "$00C08000"};
// Points; the word window brings what it applies into a size it can draw.
inline constexpr Key kSize{
    .section = kTextOut, .name = "Size", .form = Form::Number, .number = 16, .optionsNumber = 18, .box = {6, 72}};
// Minutes and seconds: a timer runs at least one unit, at most INT_MAX ms.
inline constexpr Key kInterval{
    .section = kTextOut, .name = "Interval", .form = Form::Number, .number = 5, .box = {1, 60}, .msPerUnit = 60000};
inline constexpr Key kDelay{.section = kTextOut,
                            .name = "Delay",
                            .form = Form::Number,
                            .number = 1,
                            .optionsNumber = 15,
                            .box = {1, 360},
                            .msPerUnit = 1000};
// 0 regular, 1 italic, 2 bold, 3 bold italic.
inline constexpr Key kStyle{.section = kTextOut, .name = "Style", .form = Form::Number, .number = 0, .valid = {0, 3}};
// 1..9 row by row from the top left; 3 is the top right.
inline constexpr Key kPosition{
    .section = kTextOut, .name = "Position", .form = Form::Number, .number = 3, .valid = {1, 9}};
// Kept for the options window; the word window does not use them yet.
inline constexpr Key kAlpha{
    .section = kTextOut, .name = "Alpha", .form = Form::Number, .number = 100, .valid = {0, 100}};
inline constexpr Key kBeep{.section = kTextOut, .name = "Beep", .form = Form::Flag};
inline constexpr Key kBlink{.section = kTextOut, .name = "Blink", .form = Form::Flag};
// The line shown next; 2 is the first line.
inline constexpr Key kWordCount{.section = kStatus, .name = "WordCount", .form = Form::Number, .number = 2};
inline constexpr Key kPaused{.section = kStatus, .name = "Paused", .form = Form::Flag};
// [Extras]: learning aids, all off unless the user switches them on.
inline constexpr Key kPauseItem{.section = kExtras, .name = "PauseItem", .form = Form::Flag};
inline constexpr Key kQuietWhenBusy{.section = kExtras, .name = "QuietWhenBusy", .form = Form::Flag};
// Seconds; 0 (or less) is off.
inline constexpr Key kRevealAfter{.section = kExtras, .name = "RevealAfter", .form = Form::Number, .msPerUnit = 1000};
// A language code; empty is off.
inline constexpr Key kSpeak{kExtras, "Speak", Form::Text};
// Learning that adapts: clicks answer, due words come first.
inline constexpr Key kAdapt{.section = kExtras, .name = "Adapt", .form = Form::Flag};
// The target retention, a decimal fraction within learn::kMinRetention..
// learn::kMaxRetention.
inline constexpr Key kRetention{kExtras, "Retention", Form::Text, "0.9"};

// Reading. A Text or Colour key: the stored text, or the default.
std::string readText(const IniFile& ini, const Key& key);
// A Number or Flag key: the stored integer when it lies in `valid`, else
// that reader's default.
int readNumber(const IniFile& ini, const Key& key, Reader reader);
// A Flag key: on only when stored as 1.
bool readFlag(const IniFile& ini, const Key& key);
// A Colour key; a text that cannot be converted adds its message to
// `errors` and reads as nullopt.
std::optional<std::int32_t> readColor(const IniFile& ini, const Key& key, std::vector<std::string>& errors);
// A timer's key: `units` in milliseconds, at least one unit, at most INT_MAX.
int milliseconds(const Key& key, long long units);

// Writing, in each key's form.
void writeText(IniFile& ini, const Key& key, std::string_view value);
void writeNumber(IniFile& ini, const Key& key, int value);  // Number, or a Flag as 0 or 1
void writeFlag(IniFile& ini, const Key& key, bool on);
void writeColor(IniFile& ini, const Key& key, std::int32_t value);

// The default as the file would hold it.
std::string defaultText(const Key& key, Reader reader);

// The learning aids as the word window applies them. With none of the keys
// present every aid is off and the word window behaves as it always has.
struct Extras {
    bool pauseItem = false;                       // PauseItem=1: the tray menu offers "Пауза"
    bool paused = false;                          // [Status] Paused=1, honoured only with pauseItem
    bool quietWhenBusy = false;                   // QuietWhenBusy=1
    int revealAfterMs = 0;                        // RevealAfter seconds; 0 (or less) is off
    std::string speak;                            // language code, empty: off
    bool adapt = false;                           // Adapt=1
    double retention = learn::kDefaultRetention;  // Retention, within its range
};
Extras readExtras(const IniFile& ini);
// Retention's text as a fraction; the default when it is no number within
// learn::kMinRetention..learn::kMaxRetention.
double readRetention(std::string_view text);

// What the word window applies, read with its own defaults.
struct WordWindowSettings {
    QString dic;  // as stored; settingsplace.h's dictionaryFile() finds the file
    std::string font;
    std::optional<std::int32_t> color;    // nullopt: the text could not be converted
    std::optional<std::int32_t> bgColor;  // nullopt: likewise
    int size = 16;
    int intervalMs = 0;        // Interval minutes * 60000, at least one minute, at most INT_MAX
    int delayMs = 0;           // Delay seconds * 1000, at least one second, at most INT_MAX
    std::optional<int> style;  // 0..3, nullopt leaves the font style as it was
    int position = 3;          // 1..9 (anything else read counts as 3)
    int wordCount = 2;
    // One Russian message per colour text that could not be converted.
    std::vector<std::string> errors;
};
WordWindowSettings readWordWindowSettings(const IniFile& ini);

// Message for a colour text that cannot be converted.
std::string badColorMessage(const Key& key, std::string_view text);

}  // namespace lexor::settings
