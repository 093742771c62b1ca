// The settings keys as the word window and the options window read them,
// the two sets of defaults, and the options window's save.
#include "settings/settingskeys.h"

#include "settings/colortext.h"
#include "settings/optionvalues.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

using namespace lexor::settings;

namespace {

// Each field gets its own EXPECT, so a failing call names every field that differs instead of
// stopping at the first. A field added to WordWindowSettings has to be added here too, or the
// tests that call this would pass even where it differs. The errors are compared as well: two
// files that give the same values but different complaints do not count as the same.
void expectSameSettings(const WordWindowSettings& a, const WordWindowSettings& b)
{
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

// The word window and the options window read the same keys with their own
// defaults: a missing or unreadable Size is 16 points in the word window but
// 18 in the options window, Delay 1 second against 15. Everything else
// means the same in both.
TEST(SettingsKeys, DefaultsOfEachReader)
{
    // The first text has no keys at all. The second has both keys, Size with letters and Delay
    // with nothing after the sign. Both must lead to the same defaults, so a value that cannot be
    // read counts as a missing one.
    for (const char* text : {"", "[TextOut]\nSize=abc\nDelay=\n"}) {
        SCOPED_TRACE(text);
        const IniFile ini(text);
        const WordWindowSettings w = readWordWindowSettings(ini);
        std::vector<std::string> errors;
        const OptionsValues o = readOptions(ini, errors);
        EXPECT_EQ(w.dic, "main.lofw");
        EXPECT_EQ(w.font, "Tahoma");
        EXPECT_EQ(w.color, 0x00FFFFFF);
        // Red is the lowest byte of a colour, as clred read as 0xFF in a later test shows, so this
        // default has no red in it.
        EXPECT_EQ(w.bgColor, 0x00C08000);
        EXPECT_EQ(w.size, 16);
        EXPECT_EQ(w.intervalMs, 5 * 60000);
        // The word window holds its times in milliseconds, so 1 second is 1000 here, while the
        // options window's delay below stays in the unit of the file, 15 seconds.
        EXPECT_EQ(w.delayMs, 1000);
        EXPECT_EQ(w.style, 0);
        EXPECT_EQ(w.position, 3);
        EXPECT_EQ(w.wordCount, 2);
        EXPECT_EQ(o.size, 18);
        EXPECT_EQ(o.delay, 15);
        // Size and delay are left out, since they differ on purpose. The interval is 5 minutes on
        // the options side and has to go through milliseconds() to become 300000. Colours and
        // style are wrapped in std::optional because the word window may hold none, and the tuples
        // need types that compare.
        EXPECT_EQ(std::make_tuple(w.dic, w.font, w.color, w.bgColor, w.intervalMs, w.style, w.position),
                  std::make_tuple(o.dic, o.font, std::optional(o.color), std::optional(o.bgColor),
                                  milliseconds(kInterval, o.interval), std::optional(o.style), o.position));
        EXPECT_TRUE(w.errors.empty());
        EXPECT_TRUE(errors.empty());
    }
}

// Every row of the table: its defaults lie within what it accepts, and a file
// that holds them, written as the writer writes them, reads as a file
// without them.
TEST(SettingsKeys, EveryDefaultReadsBackAsWritten)
{
    // The list is kept by hand: a key missing from it is not checked by this test.
    const Key* const keys[] = {&kDic,       &kFont,          &kColor,       &kBgColor, &kSize,  &kInterval,  &kDelay,
                               &kStyle,     &kPosition,      &kAlpha,       &kBeep,    &kBlink, &kWordCount, &kPaused,
                               &kPauseItem, &kQuietWhenBusy, &kRevealAfter, &kSpeak,   &kAdapt, &kRetention};
    // Each reader needs a file of its own, because the default text depends on who reads: Size is
    // written as 16 for the word window and as 18 for the options window.
    for (const Reader reader : {Reader::WordWindow, Reader::Options}) {
        IniFile written;
        for (const Key* key : keys) {
            SCOPED_TRACE(std::string(key->name));
            EXPECT_TRUE(key->valid.contains(key->numberFor(reader)));
            // Both ends of box must be numbers the key accepts, or a value at the limit would not
            // survive being stored and read.
            EXPECT_TRUE(key->valid.contains(key->box.min) && key->valid.contains(key->box.max));
            written.writeString(key->section, key->name, defaultText(*key, reader));
        }
        // Reading this file yields nothing but defaults, so it is the measure for the written one.
        const IniFile empty;
        std::vector<std::string> errors;
        if (reader == Reader::WordWindow) {
            expectSameSettings(readWordWindowSettings(written), readWordWindowSettings(empty));
            // The extras come from the same written file but through a reader of their own, so
            // they need a second comparison.
            const Extras a = readExtras(written), b = readExtras(empty);
            EXPECT_EQ(std::tie(a.pauseItem, a.paused, a.quietWhenBusy, a.revealAfterMs, a.speak, a.adapt, a.retention),
                      std::tie(b.pauseItem, b.paused, b.quietWhenBusy, b.revealAfterMs, b.speak, b.adapt, b.retention));
        } else {
            // Both calls fill the same list, so a complaint about either file fails the check
            // after the branches.
            const OptionsValues a = readOptions(written, errors), b = readOptions(empty, errors);
            EXPECT_EQ(std::tie(a.font, a.color, a.bgColor, a.size, a.interval, a.delay, a.alpha, a.style, a.position,
                               a.beep, a.blink, a.dic),
                      std::tie(b.font, b.color, b.bgColor, b.size, b.interval, b.delay, b.alpha, b.style, b.position,
                               b.beep, b.blink, b.dic));
        }
        EXPECT_TRUE(errors.empty());
    }
}

TEST(SettingsKeys, HandMadeFileReadsLikeProgramForm)
{
    // This text differs from what the program writes in nearly every way a person might: names in
    // another letter case, blanks around the equals sign, values in double or single quotes,
    // comment lines in between, plain line feeds, and a key the program does not know. None of it
    // may change a value.
    const IniFile hand("; edited by hand\n"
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
    IniFile program;
    // Alpha, beep and blink are not named and keep their initial values. That does no harm here,
    // as the word window's settings hold none of them.
    writeOptions(program, {.font = "Times New Roman",
                           .color = 0xFF,
                           .bgColor = 0x00C08000,
                           .size = 20,
                           .interval = 3,
                           .delay = 4,
                           .style = 2,
                           .position = 9,
                           .dic = "C:\\Words\\english.lofw"});
    // WordCount is not one of the values writeOptions stores, so it is added separately, in its
    // own section.
    program.writeInteger(kStatus, kWordCount.name, 17);

    const auto fromHand = readWordWindowSettings(hand);
    expectSameSettings(fromHand, readWordWindowSettings(program));
    // Equality alone would also hold if both files were misread in the same way, so some values
    // are checked against fixed results: 3 minutes, for instance, must come out as 180000 ms.
    EXPECT_EQ(fromHand.dic, "C:\\Words\\english.lofw");
    EXPECT_EQ(fromHand.color, 0xFF);
    EXPECT_EQ(fromHand.intervalMs, 180000);
    EXPECT_EQ(fromHand.position, 9);
    EXPECT_EQ(fromHand.wordCount, 17);
}

// A colour that cannot be converted is reported and left unset; every other
// key still applies.
TEST(SettingsKeys, BadColourReportedOthersStillApply)
{
    const IniFile ini("[General]\nDic=other.lofw\n"
                      "[TextOut]\nColor=xyz\nBgColor=\nFont=\nSize=30\nInterval=2\nDelay=7\nStyle=1\nPosition=7\n"
                      "[Status]\nWordCount=40\n");
    const auto s = readWordWindowSettings(ini);
    EXPECT_EQ(s.color, std::nullopt);
    EXPECT_EQ(s.bgColor, std::nullopt);  // present but empty: no colour
    // An ASSERT, because the next lines index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(s.errors.size(), 2u);
    // The word window reports Color before BgColor; the options window does it the other way
    // round, as a test below checks.
    EXPECT_EQ(s.errors[0], "Неверный цвет \"xyz\" в настройке [TextOut] Color.");
    EXPECT_EQ(s.errors[1], "Неверный цвет \"\" в настройке [TextOut] BgColor.");
    EXPECT_EQ(s.dic, "other.lofw");
    EXPECT_EQ(s.font, "");  // present but empty: empty, not "Tahoma"
    EXPECT_EQ(s.size, 30);
    EXPECT_EQ(s.intervalMs, 120000);
    EXPECT_EQ(s.delayMs, 7000);
    EXPECT_EQ(s.style, 1);
    EXPECT_EQ(s.position, 7);
    EXPECT_EQ(s.wordCount, 40);
}

TEST(SettingsKeys, BadColourMessageOfHugeGarbageStaysShort)
{
    std::string garbage;
    for (int i = 0; i < 10000; ++i)
        garbage += "Ж";  // two bytes each: the cut must not split one
    const std::string msg = badColorMessage(kColor, garbage);
    // size() counts bytes, not letters: the input has 20000 of them, and the whole message must
    // stay under 200.
    EXPECT_LT(msg.size(), 200u);
    // Whole letters must stand right before the dots. A cut through the middle of one would leave
    // a single stray byte there, and this search would find nothing.
    EXPECT_NE(msg.find("ЖЖЖ...\" в настройке [TextOut] Color."), std::string::npos) << msg;
}

// Interval (minutes) and Delay (seconds) as timers: at least one unit, at
// most INT_MAX milliseconds.
TEST(SettingsKeys, TimersRunAtLeastOneUnitAndFitTheTimer)
{
    // The limits follow from INT_MAX, 2147483647. 35791 minutes are 2147460000 ms and still fit,
    // 35792 would be 2147520000 and are capped. In the same way 2147483 seconds fit and 2147484 do
    // not. Zero and negative numbers are raised to one unit. For Delay one unit and the default
    // are both 1000 ms, so its last rows end at the same number by either way.
    const struct {
        const Key& key;
        const char* text;
        int ms;
    } cases[] = {
        {kInterval, "5", 300000},
        {kInterval, "0", 60000},
        {kInterval, "-3", 60000},
        {kInterval, "35791", 35791 * 60000},
        {kInterval, "35792", INT_MAX},
        {kInterval, "1000000", INT_MAX},
        {kInterval, "$7FFFFFFF", INT_MAX},
        {kInterval, "9999999999", 300000},  // not a 32-bit integer: the default
        {kDelay, "1", 1000},
        {kDelay, "15", 15000},
        {kDelay, "0", 1000},
        {kDelay, "-2147483648", 1000},
        {kDelay, "2147483", 2147483000},
        {kDelay, "2147484", INT_MAX},
        {kDelay, "2147483647", INT_MAX},
        {kDelay, "$FFFFFFFF", 1000},
        {kDelay, "x", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key.name) + "=" + c.text);
        // The line has no line break after it, so this also covers a last line that ends with the
        // file.
        const auto s = readWordWindowSettings(
            IniFile(std::string("[TextOut]\n") + std::string(c.key.name) + "=" + c.text));
        // The rows refer to the key objects themselves, so comparing addresses is enough to tell
        // which of the two times to look at.
        EXPECT_EQ(&c.key == &kInterval ? s.intervalMs : s.delayMs, c.ms);
    }
}

// What each reader makes of the codes: the word window leaves the font's
// style alone for a style out of range, the options window shows it as
// regular; a position off the grid is the top right in both.
TEST(SettingsKeys, CodesOutOfRange)
{
    constexpr std::optional<int> keep = std::nullopt;
    // One text is tried as the value of five keys at once. "7" is no style, so the word window
    // keeps the font's and the options window shows 0; it is a place on the grid, so position is
    // 7; it is a valid alpha; and it is not 1, so the flags are off. Alpha is not clamped: -1
    // gives 100, the default, and not 0. "abc" differs from "4" for the word window's style: no
    // integer means the default 0, a wrong integer means keep.
    const struct {
        const char* text;
        std::optional<int> wordWindowStyle;
        int optionsStyle;
        int position;
        int alpha;
        bool flag;  // Beep and Blink
    } cases[] = {
        {"0", 0, 0, 3, 0, false},       {"1", 1, 1, 1, 1, true},         {"3", 3, 3, 3, 3, false},
        {"4", keep, 0, 4, 4, false},    {"7", keep, 0, 7, 7, false},     {"9", keep, 0, 9, 9, false},
        {"10", keep, 0, 3, 10, false},  {"100", keep, 0, 3, 100, false}, {"101", keep, 0, 3, 100, false},
        {"-1", keep, 0, 3, 100, false}, {"abc", 0, 0, 3, 100, false},  // not an integer: each key's default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = "[TextOut]\n";
        for (const char* key : {"Style", "Position", "Alpha", "Beep", "Blink"})
            text += std::string(key) + "=" + c.text + "\n";
        const IniFile ini(text);
        const auto w = readWordWindowSettings(ini);
        std::vector<std::string> errors;
        const OptionsValues o = readOptions(ini, errors);
        EXPECT_EQ(w.style, c.wordWindowStyle);
        EXPECT_EQ(o.style, c.optionsStyle);
        EXPECT_EQ(w.position, c.position);
        EXPECT_EQ(o.position, c.position);
        EXPECT_EQ(o.alpha, c.alpha);
        EXPECT_EQ(o.beep, c.flag);
        EXPECT_EQ(o.blink, c.flag);
        // A number out of range is replaced without a message; in these tests only colours are
        // reported.
        EXPECT_TRUE(errors.empty());
    }
}

TEST(OptionsValues, BadColoursReportedInWindowOrderAndReadAsDefault)
{
    std::vector<std::string> errors;
    const OptionsValues v = readOptions(IniFile("[TextOut]\nColor=xyz\nBgColor=\nSize=30\n"), errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Неверный цвет \"\" в настройке [TextOut] BgColor.");
    EXPECT_EQ(errors[1], "Неверный цвет \"xyz\" в настройке [TextOut] Color.");
    // Here a bad colour becomes the default, while the word window leaves it unset: the options
    // window's colour is a plain number with no way to say none.
    EXPECT_EQ(v.bgColor, 0x00C08000);
    EXPECT_EQ(v.color, 0x00FFFFFF);
    EXPECT_EQ(v.size, 30);
}

// Keys the window owns are written in one order, after what the file
// already holds; an unchecked position leaves the stored one, a style
// outside 0..3 is stored as 0.
TEST(OptionsValues, WriteOrderAndCodes)
{
    IniFile ini("; mine\r\n[TextOut]\r\nPosition=7\r\nOther=x\r\n");
    // Style -1 and position 0 stand for nothing chosen. Blink is not named, yet the expected text
    // has Blink=0, so flags that are off are written too.
    OptionsValues v{.font = "Arial",
                    .color = 0xFF,
                    .bgColor = 0x00C08000,
                    .size = 18,
                    .interval = 5,
                    .delay = 15,
                    .alpha = 100,
                    .style = -1,
                    .position = 0,
                    .beep = true,
                    .dic = "main.lofw"};
    writeOptions(ini, v);
    // Position=7 and the unknown key stay where they were, and the new keys follow them in the
    // same section. General did not exist, so it is added at the end after a blank line. The
    // colour 0xFF is written by its name, clRed.
    EXPECT_EQ(ini.text(),
              "; mine\r\n[TextOut]\r\nPosition=7\r\nOther=x\r\nFont=Arial\r\nBgColor=" + colorToText(0x00C08000)
                  + "\r\nColor=clRed\r\nSize=18\r\nInterval=5\r\nDelay=15\r\nAlpha=100\r\nStyle=0\r\n"
                    "Beep=1\r\nBlink=0\r\n\r\n[General]\r\nDic=main.lofw\r\n");
    std::vector<std::string> errors;
    v.position = 8;
    v.style = 3;
    // The second write meets the keys the first one made. Position 8 must now win over the stored
    // 7, and 3 is the highest style that is kept.
    writeOptions(ini, v);
    const OptionsValues back = readOptions(ini, errors);
    EXPECT_EQ(back.position, 8);
    EXPECT_EQ(back.style, 3);
    EXPECT_TRUE(errors.empty());
}

TEST(Extras, OffWithoutKeysAndReadAsWritten)
{
    const Extras none = readExtras(IniFile("[Status]\r\nPaused=1\r\n"));
    EXPECT_FALSE(none.pauseItem);
    EXPECT_FALSE(none.paused);  // a stored pause means nothing without the item
    EXPECT_FALSE(none.quietWhenBusy);
    EXPECT_EQ(none.revealAfterMs, 0);
    EXPECT_EQ(none.speak, "");

    // The section name is in lower case and Speak has blanks on both sides, which are trimmed to
    // "de". Paused counts this time because PauseItem is on.
    const Extras all = readExtras(
        IniFile("[extras]\r\nPauseItem=1\r\nQuietWhenBusy=1\r\nRevealAfter=3\r\nSpeak= de \r\n"
                "[Status]\r\nPaused=1\r\n"));
    EXPECT_TRUE(all.pauseItem);
    EXPECT_TRUE(all.paused);
    EXPECT_TRUE(all.quietWhenBusy);
    EXPECT_EQ(all.revealAfterMs, 3000);
    EXPECT_EQ(all.speak, "de");

    // Unlike Interval and Delay, this time is not raised to one unit: zero, negative and
    // unreadable values all give 0. The upper cap is the same, so 2147483647 seconds end at
    // INT_MAX milliseconds.
    const std::tuple<const char*, int> reveals[] = {
        {"0", 0}, {"-5", 0}, {"x", 0}, {"1", 1000}, {"2147483647", INT_MAX}};
    for (const auto& [text, ms] : reveals)
        EXPECT_EQ(readExtras(IniFile(std::string("[Extras]\nRevealAfter=") + text)).revealAfterMs, ms) << text;
    // Only 1 switches the item on; another number such as 2 does not.
    EXPECT_FALSE(readExtras(IniFile("[Extras]\nPauseItem=2\nQuietWhenBusy=yes")).pauseItem);
    EXPECT_FALSE(none.adapt);
    EXPECT_EQ(none.retention, 0.9);
    EXPECT_TRUE(readExtras(IniFile("[Extras]\nAdapt=1")).adapt);
}

TEST(Extras, RetentionWithinItsRangeElseTheDefault)
{
    // The range runs from 0.70 to 0.97 with both ends included. A value outside it is not moved to
    // the nearest end: 0.69 gives 0.9, not 0.70. A comma is taken for the point, but text after
    // the number spoils the whole value. "nan" and "inf" need their own rows, since common number
    // parsers accept them.
    const std::tuple<const char*, double> rows[] = {{"0.85", 0.85}, {" 0,8 ", 0.8}, {"0.70", 0.70}, {"0.97", 0.97},
                                                    {".75", 0.75},  {"0.69", 0.9},  {"0.98", 0.9},  {"1", 0.9},
                                                    {"85", 0.9},    {"", 0.9},      {"x", 0.9},     {"0.8x", 0.9},
                                                    {"nan", 0.9},   {"inf", 0.9},   {"-0.8", 0.9}};
    // The doubles are compared exactly, so the text has to be converted to the very number the
    // compiler makes of the same literal.
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(readExtras(IniFile(std::string("[Extras]\nRetention=") + text)).retention, expected) << text;
}
