// Colour texts: the name table, both read forms and the written form.
#include "settings/colortext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace lexor::settings;

namespace {

// Copies the name table into a map keyed by the exact spelling. emplace keeps the first of two
// equal names, so a repeated name would go unnoticed here; the set sizes in
// HoldsEveryNameOnceWithItsValue catch it.
std::map<std::string, std::int32_t> tableByName()
{
    std::size_t n = 0;
    const ColorName* names = colorNames(&n);
    std::map<std::string, std::int32_t> out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace(std::string(names[i].name), names[i].value);
    return out;
}

// Builds a system colour: the top bit plus the index, so sys(15) is 0x8000000F. The sum is
// unsigned because 0x80000000 does not fit in an int32_t; the cast gives the negative number with
// the same bits.
std::int32_t sys(int index) { return static_cast<std::int32_t>(0x80000000u + static_cast<unsigned>(index)); }

}  // namespace

// Counts names, values and kinds over the whole table, then looks up a list of expected entries.
// The kind counts add up to the table size, 20 + 1 + 1 + 31 + 54 = 107, so no entry can fall
// outside them. The list holds 24 of the 54 role colours; the others are only counted.
TEST(ColorTable, HoldsEveryNameOnceWithItsValue)
{
    std::size_t n = 0;
    const ColorName* names = colorNames(&n);
    ASSERT_EQ(n, 107u);
    std::set<std::string> lowerNames;
    std::set<std::int32_t> values;
    std::map<ColorKind, int> kinds;
    for (std::size_t i = 0; i < n; ++i) {
        // Names are compared in lower case because colorFromText ignores case: two names that
        // differ only in case could not be told apart when read.
        std::string lower(names[i].name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lowerNames.insert(lower);
        values.insert(names[i].value);
        ++kinds[describeColor(names[i].value).kind];
    }
    EXPECT_EQ(lowerNames.size(), 107u) << "two names differ only in letter case";
    EXPECT_EQ(values.size(), 107u) << "two names share a value";
    EXPECT_EQ(kinds[ColorKind::Rgb], 20);
    EXPECT_EQ(kinds[ColorKind::None], 1);
    EXPECT_EQ(kinds[ColorKind::Default], 1);
    EXPECT_EQ(kinds[ColorKind::System], 31);
    EXPECT_EQ(kinds[ColorKind::Role], 54);
    // operator[] adds a missing kind with the count 0, so this holds when no entry was of that
    // kind.
    EXPECT_EQ(kinds[ColorKind::Other], 0);

    // In the plain colours red is the low byte and blue the high one: clMaroon is 0x000080, clNavy
    // 0x800000. A role value worked out: clNormalBackground is state 1, role 10, so -(1 + 10 + 32)
    // = -43.
    const std::map<std::string, std::int32_t> expected = {
        {"clBlack", 0x000000},
        {"clMaroon", 0x000080},
        {"clGreen", 0x008000},
        {"clOlive", 0x008080},
        {"clNavy", 0x800000},
        {"clPurple", 0x800080},
        {"clTeal", 0x808000},
        {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},
        {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},
        {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},
        {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
        {"clScrollBar", sys(0)},
        {"clBackground", sys(1)},
        {"clActiveCaption", sys(2)},
        {"clInactiveCaption", sys(3)},
        {"clMenu", sys(4)},
        {"clWindow", sys(5)},
        {"clWindowFrame", sys(6)},
        {"clMenuText", sys(7)},
        {"clWindowText", sys(8)},
        {"clCaptionText", sys(9)},
        {"clActiveBorder", sys(10)},
        {"clInactiveBorder", sys(11)},
        {"clAppWorkspace", sys(12)},
        {"clHighlight", sys(13)},
        {"clHighlightText", sys(14)},
        {"clBtnFace", sys(15)},
        {"clBtnShadow", sys(16)},
        {"clGrayText", sys(17)},
        {"clBtnText", sys(18)},
        {"clInactiveCaptionText", sys(19)},
        {"clBtnHighlight", sys(20)},
        {"cl3DDkShadow", sys(21)},
        {"cl3DLight", sys(22)},
        {"clInfoText", sys(23)},
        {"clInfoBk", sys(24)},
        {"clHotLight", sys(26)},
        {"clGradientActiveCaption", sys(27)},
        {"clGradientInactiveCaption", sys(28)},
        {"clMenuHighlight", sys(29)},
        {"clMenuBar", sys(30)},
        {"clForm", sys(31)},
        // Role colours: -(1 + role + 32 * state).
        {"clForeground", -1},
        {"clButton", -2},
        {"clLight", -3},
        {"clMidlight", -4},
        {"clDark", -5},
        {"clMid", -6},
        {"clText", -7},
        {"clBrightText", -8},
        {"clButtonText", -9},
        {"clBase", -10},
        {"clShadow", -12},
        {"clHighlightedText", -14},
        {"clNormalForeground", -33},
        {"clNormalBackground", -43},
        {"clNormalHighlight", -45},
        {"clNormalHighlightedText", -46},
        {"clDisabledForeground", -65},
        {"clDisabledMid", -70},
        {"clDisabledBackground", -75},
        {"clActiveForeground", -97},
        {"clActiveBase", -106},
        {"clActiveBackground", -107},
        {"clActiveHighlight", -109},
        {"clActiveHighlightedText", -110},
    };
    const auto table = tableByName();
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        const auto it = table.find(name);
        // Must stop the test here: the next line would read through the end iterator.
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->second, value);
    }
}

// Reads each name as spelled and in capitals, and writes its value back in the table's spelling.
// The last check relies on unique values: of two names with one value, only one could be written.
TEST(ColorText, EveryNameRoundTrips)
{
    std::size_t n = 0;
    const ColorName* names = colorNames(&n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name(names[i].name);
        SCOPED_TRACE(name);
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(colorFromText(name), names[i].value);
        EXPECT_EQ(colorFromText(upper), names[i].value);
        EXPECT_EQ(colorToText(names[i].value), name);
    }
}

// A decimal number must fit a signed 32-bit integer, while the $ form takes any 32-bit pattern and
// reads it as signed. So $FFFFFFFF is -1, but 4294967295, the same bits in decimal, is refused.
// Blanks are not trimmed, and a number or name with anything left over is refused as a whole.
TEST(ColorText, ReadForms)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"clRed", 0xFF},
        {"CLRED", 0xFF},
        {"ClReD", 0xFF},
        {"255", 0xFF},
        {"$000000FF", 0xFF},
        {"$ff", 0xFF},
        {"clBtnFace", sys(15)},
        {"$00C08000", 0x00C08000},
        {"0", 0},
        {"-1", -1},
        {"-110", -110},
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"4294967295", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"xyz", std::nullopt},
        {"cl", std::nullopt},
        {"clRedd", std::nullopt},
        {"Red", std::nullopt},
        {" clRed", std::nullopt},
        {"+255", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"12ab", std::nullopt},
        {"#FF0000", std::nullopt},
        {"0xFF", std::nullopt},
        {"clBackground ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colorFromText(c.text), c.expected);
    }
}

// A value with a name is written as that name, any other as $ and the eight hex digits of its 32
// bits: -200 is 0x100000000 - 0xC8, so $FFFFFF38. INT_MIN has the same bits as sys(0) and so gets
// the name clScrollBar.
TEST(ColorText, WrittenForm)
{
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0x000000FF, "clRed"},     {0x00C08000, "$00C08000"}, {0x00ABCDEF, "$00ABCDEF"}, {1, "$00000001"},
        {0x12345678, "$12345678"}, {-1, "clForeground"},      {-11, "$FFFFFFF5"},  // state 0, role 10: no name
        {-200, "$FFFFFF38"},       {sys(15), "clBtnFace"},    {sys(25), "$80000019"},    {INT_MIN, "clScrollBar"},
        {INT_MAX, "$7FFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colorToText(c.value), c.text);
        EXPECT_EQ(colorFromText(c.text), c.value);  // the written form reads back
    }
    // A stored number comes back in the written form.
    EXPECT_EQ(colorToText(*colorFromText("255")), "clRed");
    EXPECT_EQ(colorToText(*colorFromText("clred")), "clRed");
}

TEST(ColorText, Describe)
{
    // The hex digits run blue, green, red: C0 is 192, 80 is 128, 00 is 0. rgbColor takes them the
    // other way round, red first.
    const auto rgb = describeColor(*colorFromText("$00C08000"));
    EXPECT_EQ(rgb.kind, ColorKind::Rgb);
    EXPECT_EQ(rgb.red, 0);
    EXPECT_EQ(rgb.green, 128);
    EXPECT_EQ(rgb.blue, 192);
    EXPECT_EQ(rgbColor(0, 128, 192), 0x00C08000);
    EXPECT_EQ(rgbColor(255, 0, 0), 0xFF);
    const auto white = describeColor(rgbColor(255, 255, 255));
    EXPECT_EQ(std::tie(white.red, white.green, white.blue), std::make_tuple(255, 255, 255));

    const auto system = describeColor(sys(15));
    EXPECT_EQ(system.kind, ColorKind::System);
    EXPECT_EQ(system.systemIndex, 15);
    EXPECT_EQ(describeColor(sys(25)).systemIndex, 25);  // no name, still a system colour
    EXPECT_EQ(describeColor(sys(31)).systemIndex, 31);
    // 31 is the last system index; one more is no system colour, although the top bit is still
    // set.
    EXPECT_EQ(describeColor(sys(32)).kind, ColorKind::Other);

    // Undoing the role formula: 43 - 1 = 42 = 1 * 32 + 10, so state 1, role 10. For -110 it is 109
    // = 3 * 32 + 13.
    const auto role = describeColor(-43);
    EXPECT_EQ(role.kind, ColorKind::Role);
    EXPECT_EQ(role.roleState, 1);
    EXPECT_EQ(role.role, 10);
    const auto last = describeColor(-110);
    EXPECT_EQ(std::tie(last.kind, last.roleState, last.role), std::make_tuple(ColorKind::Role, 3, 13));

    EXPECT_EQ(describeColor(0x1FFFFFFF).kind, ColorKind::None);
    EXPECT_EQ(describeColor(0x20000000).kind, ColorKind::Default);
    // A role slot without a name is Other, unlike the unnamed system colour 25: -11 is state 0,
    // role 10, and -111 is state 3, role 14. 0x01000000 is the first value above the 24 bits of a
    // plain colour, and 0x1FFFFFFE lies just below clNone.
    for (std::int32_t other : {-11, -13, -15, -32, -111, -1000, 0x01000000, 0x1FFFFFFE, 0x7FFFFFFF})
        EXPECT_EQ(describeColor(other).kind, ColorKind::Other) << other;
}
