#include <gtest/gtest.h>

#include <climits>

#include "cycle/wordcycle.h"

using lexor::cycle::Point;

TEST(Placement, NineCodesOnAScreen)
{
    // 800 x 600 screen, 101 x 31 label: halves are taken separately.
    const struct {
        int code;
        Point where;
    } cases[] = {
        {1, {0, 0}},     {2, {350, 0}}, {3, {699, 0}},   {4, {0, 285}},   {5, {350, 285}},
        {6, {699, 285}}, {7, {0, 569}}, {8, {350, 569}}, {9, {699, 569}},
    };
    for (const auto& c : cases) {
        const auto p = lexor::cycle::place(c.code, 800, 600, 101, 31);
        ASSERT_TRUE(p) << c.code;
        EXPECT_EQ(*p, c.where) << "code " << c.code;
    }
}

TEST(Placement, LabelWiderThanScreenStartsOffScreen)
{
    EXPECT_EQ(lexor::cycle::place(3, 800, 600, 1000, 20), (Point{-200, 0}));
}

TEST(Placement, CodesOutsideTheGridLeaveThePosition)
{
    for (int code : {0, 10, -1, 255})
        EXPECT_FALSE(lexor::cycle::place(code, 800, 600, 10, 10)) << code;
}

TEST(Wrap, EntryToShow)
{
    const int total = 10;  // lines at 2..10
    const struct {
        int current;
        int shown;
    } cases[] = {{0, 2}, {-5, 2}, {1, 2}, {2, 2}, {7, 7}, {10, 10}, {11, 2}, {INT_MAX, 2}, {INT_MIN, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(lexor::cycle::entryToShow(c.current, total), c.shown) << c.current;
}

TEST(Wrap, NothingToShowWithoutDictionaryLines)
{
    for (int total : {0, 1})
        for (int current : {0, 1, 2, 5})
            EXPECT_FALSE(lexor::cycle::entryToShow(current, total));
}

TEST(ShownText, OneLineOfBoundedLength)
{
    using lexor::cycle::kMaxShownBytes;
    using lexor::cycle::shownText;
    EXPECT_EQ(shownText("cat#кошка"), " cat - кошка ");
    EXPECT_EQ(shownText("a#b#c"), " a - b - c ");
    EXPECT_EQ(shownText(""), "  ");
    EXPECT_EQ(shownText("a\u2028b#c\u2029d"), " a b - c d ");
    // Other characters that share the first two bytes stay.
    EXPECT_EQ(shownText("\u2026 \u2030"), " \u2026 \u2030 ");
    // The spaces and dashes count towards the bound.
    const std::string fits(kMaxShownBytes - 2, 'x');
    EXPECT_EQ(shownText(fits), " " + fits + " ");
    EXPECT_EQ(shownText(fits + "x"), " " + fits + "x…");
    const std::string hashes(kMaxShownBytes, '#');
    std::string dashes = " ";
    while (dashes.size() + 3 <= kMaxShownBytes)
        dashes += " - ";
    EXPECT_EQ(shownText(hashes), dashes + "…");
    // Cut before a two-byte letter that would straddle the limit.
    const std::string longLine = std::string(kMaxShownBytes - 2, 'x') + "я" + std::string(10'000'000, 'y');
    EXPECT_EQ(shownText(longLine), " " + std::string(kMaxShownBytes - 2, 'x') + "…");
}

TEST(EntryWord, TheWordAloneWithTheEntrysSpacing)
{
    using lexor::cycle::entryWord;
    using lexor::cycle::shownText;
    const struct {
        const char* line;
        const char* first;
    } cases[] = {
        {"cat#кошка", " cat "},
        {"cat", " cat "},  // no translation: the whole entry
        {"cat#", " cat "},
        {"#кошка", "  "},  // an empty word keeps its spacing
        {"", "  "},
        {"a#b#c", " a "},                // only the first '#' counts
        {" padded  #x", "  padded   "},  // the line's own spaces stay
        {"a - b#c", " a - b "},          // a dash is part of the word
        {"ice cream#мороженое - десерт", " ice cream "},
        {"T-shirt#футболка", " T-shirt "},
        {"a\u2028b#c", " a b "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(entryWord(c.line)), c.first) << c.line;
}

TEST(ShownText, CutFromTheStartKeepsTheEnd)
{
    using lexor::cycle::Keep;
    using lexor::cycle::kMaxShownBytes;
    using lexor::cycle::shownText;
    EXPECT_EQ(shownText("cat#кошка", Keep::End), " cat - кошка ");
    // A letter straddling the cut is dropped whole, and the line's end stays.
    const std::string longLine = std::string(10'000, 'y') + "я" + std::string(kMaxShownBytes - 3, 'x') + "#z";
    EXPECT_EQ(shownText(longLine, Keep::End), "…" + std::string(kMaxShownBytes - 5, 'x') + " - z ");
}

TEST(FitWidth, KeepsTheSideThePositionShows)
{
    using lexor::cycle::fitWidth;
    using lexor::cycle::Keep;
    using lexor::cycle::keptSide;
    for (int code : {3, 6, 9})
        EXPECT_EQ(keptSide(code), Keep::End) << code;
    for (int code : {0, 1, 2, 4, 5, 7, 8, 10})
        EXPECT_EQ(keptSide(code), Keep::Start) << code;

    // Ten units a character, whatever its bytes.
    const auto width = [](std::string_view t) {
        int chars = 0;
        for (const char c : t)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return chars * 10;
    };
    const struct {
        const char* text;
        int max;
        Keep keep;
        const char* shown;
    } cases[] = {
        {" cat - кошка ", 130, Keep::Start, " cat - кошка "},  // fits exactly
        {" cat - кошка ", 129, Keep::Start, " cat - кошк…"},
        {" cat - кошка ", 129, Keep::End, "…at - кошка "},
        {" cat - кошка ", 10, Keep::End, "…"},
        {" cat - кошка ", 0, Keep::Start, "…"},  // never more than the "…"
        // A text cut at its byte bound carries one "…" only.
        {" abcdef…", 50, Keep::Start, " abc…"},
        {"…abcdef ", 50, Keep::End, "…def "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitWidth(c.text, c.max, c.keep, width), c.shown) << c.text << " in " << c.max;
}
