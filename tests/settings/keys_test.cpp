// The settings keys as the word window reads them, and the two sets of defaults.
#include "settings/core/settingskeys.h"

#include "settings/core/colortext.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

using namespace lexor::settings;

namespace {

// Compares field by field so that a failure names the field that differs. A field added to the
// settings must be added here too, or a difference in it goes unnoticed.
void expectSameSettings(const WordWindowSettings& a, const WordWindowSettings& b) {
    EXPECT_EQ(a.dic, b.dic);
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.bgColor, b.bgColor);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.intervalMs, b.intervalMs);
    EXPECT_EQ(a.delayMs, b.delayMs);
    EXPECT_EQ(a.style, b.style);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.wordCount, b.wordCount);
    EXPECT_EQ(a.errors, b.errors);
}

}  // namespace

TEST(SettingsKeys, WordWindowDefaultsOnEmptyFile) {
    const auto s = readWordWindowSettings(IniFile());
    EXPECT_EQ(s.dic, "main.lofw");
    EXPECT_EQ(s.font, "Tahoma");
    EXPECT_EQ(s.color, 0x00FFFFFF);
    // Red is the low byte, as clRed reading as 0xFF shows further down, so this is blue C0, green
    // 80, red 00.
    EXPECT_EQ(s.bgColor, 0x00C08000);
    EXPECT_EQ(s.size, 16);
    EXPECT_EQ(s.intervalMs, 5 * 60000);
    EXPECT_EQ(s.delayMs, 1000);
    EXPECT_EQ(s.style, 0);
    EXPECT_EQ(s.position, 3);
    EXPECT_EQ(s.wordCount, 2);
    EXPECT_TRUE(s.errors.empty());
}

// The options window reads the same keys with its own defaults: a missing or
// unreadable Size is 16 points in the word window but 18 in the options window.
TEST(SettingsKeys, TwoSetsOfDefaults) {
    // The second text has both keys, one with letters and one with nothing after the equals sign;
    // neither is an integer, so each falls back as if the key were missing.
    for (const char* text : {"", "[TextOut]\nSize=abc\nDelay=\n"}) {
        SCOPED_TRACE(text);
        const IniFile ini(text);
        EXPECT_EQ(readWordWindowSettings(ini).size, 16);
        EXPECT_EQ(readWordWindowSettings(ini).delayMs, 1000);
        EXPECT_EQ(ini.readInteger(kTextOut, kSize, kOptionsDefaults.size), 18);
        // The raw key is in seconds, so 15 here stands against the 1 second that gives the word
        // window its 1000 ms.
        EXPECT_EQ(ini.readInteger(kTextOut, kDelay, kOptionsDefaults.delay), 15);
    }
    // Everything else is the same in both.
    const Defaults& w = kWordWindowDefaults;
    const Defaults& o = kOptionsDefaults;
    // Size and delay are left out because they are the two that differ. The tuples hold references
    // and compare element by element, in the same order on both sides.
    EXPECT_EQ(std::tie(w.dic, w.font, w.color, w.bgColor, w.interval, w.style, w.position, w.alpha, w.beep,
                       w.blink, w.wordCount),
              std::tie(o.dic, o.font, o.color, o.bgColor, o.interval, o.style, o.position, o.alpha, o.beep,
                       o.blink, o.wordCount));
}

TEST(SettingsKeys, HandMadeFileReadsLikeProgramForm) {
    // Differs from the program's form in the case of sections, keys and values, in spaces around
    // the equals sign, in quotes, comments and an unknown key. None of that may change what is
    // read.
    const IniFile hand(
        "; edited by hand\n"
        "[general]\n"
        "dic = \"C:\\Words\\english.lofw\"\n"
        "\n"
        "[textout]\n"
        "font = 'Times New Roman'\n"
        "COLOR = clred\n"
        "bgcolor = $00c08000\n"
        "size = 20\n"
        "interval = 3\n"
        "delay = 4\n"
        "; style follows\n"
        "style = 2\n"
        "position = 9\n"
        "myOwnKey = something\n"
        "\n"
        "[STATUS]\n"
        "wordcount = 17\n");
    // The keys are written in another order than in the text above, with Dic after several TextOut
    // keys, so the order must not matter either.
    IniFile program;
    program.writeString(kTextOut, kFont, "Times New Roman");
    program.writeString(kTextOut, kBgColor, "$00C08000");
    program.writeString(kTextOut, kColor, "clRed");
    program.writeInteger(kTextOut, kSize, 20);
    program.writeInteger(kTextOut, kInterval, 3);
    program.writeInteger(kTextOut, kDelay, 4);
    program.writeString(kGeneral, kDic, "C:\\Words\\english.lofw");
    program.writeInteger(kTextOut, kStyle, 2);
    program.writeInteger(kTextOut, kPosition, 9);
    program.writeInteger(kStatus, kWordCount, 17);

    const auto fromHand = readWordWindowSettings(hand);
    expectSameSettings(fromHand, readWordWindowSettings(program));
    EXPECT_EQ(fromHand.dic, "C:\\Words\\english.lofw");
    EXPECT_EQ(fromHand.color, 0xFF);
    EXPECT_EQ(fromHand.intervalMs, 180000);
    EXPECT_EQ(fromHand.position, 9);
    EXPECT_EQ(fromHand.wordCount, 17);
}

// A colour that cannot be converted is reported and left unset; every other
// key still applies.
TEST(SettingsKeys, BadColourReportedOthersStillApply) {
    // Every valid value here differs from its default, so a key that was skipped because of the
    // bad colours could not pass for one that was read.
    const IniFile ini(
        "[General]\nDic=other.lofw\n"
        "[TextOut]\nColor=xyz\nBgColor=\nFont=\nSize=30\nInterval=2\nDelay=7\nStyle=1\nPosition=7\n"
        "[Status]\nWordCount=40\n");
    const auto s = readWordWindowSettings(ini);
    EXPECT_EQ(s.color, std::nullopt);
    EXPECT_EQ(s.bgColor, std::nullopt);  // present but empty: no colour
    // Stops the test on a wrong count, since the next lines index into the vector.
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0], "Неверный цвет \"xyz\" в настройке [TextOut] Color.");
    EXPECT_EQ(s.errors[1], "Неверный цвет \"\" в настройке [TextOut] BgColor.");
    EXPECT_EQ(s.dic, "other.lofw");
    EXPECT_EQ(s.font, "");  // present but empty: empty, not "Tahoma"
    EXPECT_EQ(s.size, 30);
    // Interval is in minutes and Delay in seconds: 2 * 60000 = 120000 and 7 * 1000 = 7000.
    EXPECT_EQ(s.intervalMs, 120000);
    EXPECT_EQ(s.delayMs, 7000);
    EXPECT_EQ(s.style, 1);
    EXPECT_EQ(s.position, 7);
    EXPECT_EQ(s.wordCount, 40);
}

TEST(SettingsKeys, BadColourMessageOfHugeGarbageStaysShort) {
    std::string garbage;
    for (int i = 0; i < 10000; ++i) garbage += "Ж";  // two bytes each: the cut must not split one
    const std::string msg = badColorMessage(kColor, garbage);
    // The value alone is 20000 bytes, so this holds only if the message cuts it.
    EXPECT_LT(msg.size(), 200u);
    // The dots must follow a whole letter. A cut in the middle of one would leave its first byte
    // before the dots, and the pattern would not match.
    EXPECT_NE(msg.find("ЖЖЖ...\" в настройке [TextOut] Color."), std::string::npos) << msg;
}

TEST(SettingsKeys, TimerIntervalsAreClamped) {
    // The limits sit where milliseconds stop fitting an int: 35791 minutes is 2147460000 ms and
    // fits, 35792 would be 2147520000 and becomes INT_MAX. For the delay the last value that fits
    // is 2147483 seconds. Zero and negative values rise to one minute or one second; $FFFFFFFF
    // counts as -1 and so gives 1000.
    const struct {
        const char* interval;
        const char* delay;
        int intervalMs;
        int delayMs;
    } cases[] = {
        {"5", "1", 300000, 1000},
        {"0", "0", 60000, 1000},
        {"-5", "-2147483648", 60000, 1000},
        {"35791", "2147483", 35791 * 60000, 2147483000},
        {"35792", "2147484", INT_MAX, INT_MAX},
        {"2147483647", "2147483647", INT_MAX, INT_MAX},
        {"$7FFFFFFF", "$FFFFFFFF", INT_MAX, 1000},
        {"9999999999", "x", 300000, 1000},  // not a 32-bit integer: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.delay);
        const IniFile ini(std::string("[TextOut]\nInterval=") + c.interval + "\nDelay=" + c.delay + "\n");
        const auto s = readWordWindowSettings(ini);
        EXPECT_EQ(s.intervalMs, c.intervalMs);
        EXPECT_EQ(s.delayMs, c.delayMs);
    }
}

TEST(SettingsKeys, StyleAndPositionCodes) {
    const struct {
        const char* text;
        // Empty means that the number was read but is no known style. Text that is not a number
        // gives the default style 0 instead.
        std::optional<int> style;
        int position;
    } cases[] = {
        {"0", 0, 3},  {"1", 1, 1},  {"3", 3, 3},  {"4", std::nullopt, 4}, {"7", std::nullopt, 7},
        {"9", std::nullopt, 9}, {"10", std::nullopt, 3}, {"-1", std::nullopt, 3},
        {"abc", 0, 3},  // not an integer: each key's default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One text goes into both keys, because their ranges differ: 4 is no style but a valid
        // position, while 10 and -1 are neither, and the position then returns to 3.
        const IniFile ini(std::string("[TextOut]\nStyle=") + c.text + "\nPosition=" + c.text + "\n");
        const auto s = readWordWindowSettings(ini);
        EXPECT_EQ(s.style, c.style);
        EXPECT_EQ(s.position, c.position);
    }
}
