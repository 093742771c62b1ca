#include <gtest/gtest.h>

#include <climits>

#include "app/core/wordcycle.h"

using lexor::cycle::Point;

TEST(Placement, NineCodesOnAScreen)
{
    // 800 x 600 screen, 101 x 31 label: halves are taken separately.
    const struct {
        int code;
        Point where;
    } cases[] = {
        {1, {0, 0}},     {2, {350, 0}},     {3, {699, 0}},
        {4, {0, 285}},   {5, {350, 285}},   {6, {699, 285}},
        {7, {0, 569}},   {8, {350, 569}},   {9, {699, 569}},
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
    EXPECT_EQ(shownText(" cat - кошка "), " cat - кошка ");
    EXPECT_EQ(shownText(" a\u2028b - c\u2029d "), " a b - c d ");
    // Other characters that share the first two bytes stay.
    EXPECT_EQ(shownText(" \u2026 \u2030 "), " \u2026 \u2030 ");
    const std::string exact(kMaxShownBytes, 'x');
    EXPECT_EQ(shownText(exact), exact);
    // Cut before a two-byte letter that would straddle the limit.
    const std::string longLine = std::string(kMaxShownBytes - 1, 'x') + "я" + std::string(10'000'000, 'y');
    EXPECT_EQ(shownText(longLine), std::string(kMaxShownBytes - 1, 'x') + "…");
}

TEST(EntryWord, TheWordAloneOfADisplayEntry)
{
    // Dictionary line -> display entry (as the loader makes it) -> word.
    const struct {
        std::string_view entry;
        std::string_view word;
    } cases[] = {
        {" cat - кошка ", "cat"},                  // cat#кошка
        {" ice cream - мороженое ", "ice cream"},  // words of several parts stay whole
        {" T-shirt - футболка ", "T-shirt"},       // a hyphen inside a word is no separator
        {" a - b - c ", "a"},                      // a#b#c: the first '#' ends the word
        {" cat  - кошка ", "cat"},                 // "cat #кошка": the spacing goes
        {" cat ", "cat"},                          // a line without '#' is all word
        {" - кошка ", ""},                         // #кошка: no word to speak
        {"  ", ""},                                // empty line
        {"", ""},                                  // outside the list
    };
    for (const auto& c : cases)
        EXPECT_EQ(lexor::cycle::entryWord(c.entry), c.word) << c.entry;
}
