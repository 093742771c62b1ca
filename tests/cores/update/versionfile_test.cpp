/*
 * Checks parseVersionFile on byte strings alone, without files or a network. One table holds
 * inputs that must be read and the other inputs that must be refused, and each has its own
 * parameterised test. Both tests look at all four results, ok, build, text and badItem, so that a
 * success carries no bad item and a refusal carries no half-read number or text.
 */
#include "update/versionfile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using lexor::update::parseVersionFile;

struct Good {
    // A std::string keeps its length, so a row can begin with a NUL byte, given by an explicit
    // count of 3.
    std::string bytes;
    int build;
    std::string text;
};

// PrintToString escapes control bytes, so a failed case shows its line ends and blanks.
void PrintTo(const Good& c, std::ostream* os) { *os << ::testing::PrintToString(c.bytes); }

class VersionFileGood : public ::testing::TestWithParam<Good> {};

TEST_P(VersionFileGood, ReadsBuildAndText)
{
    const Good& c = GetParam();
    const auto v = parseVersionFile(c.bytes);
    EXPECT_TRUE(v.ok);
    EXPECT_EQ(v.build, c.build);
    EXPECT_EQ(v.text, c.text);
    EXPECT_TRUE(v.badItem.empty());
}

// "\r\n" counts as one line end: were it two, the first row's text would be the empty line between
// them. Leading zeros do not matter, so the value is limited and not the number of digits. The
// lowest build is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, VersionFileGood,
                         ::testing::Values(
                             // The usual two lines, in each line-end style.
                             Good{"171\r\n1.7.1\r\n", 171, "1.7.1"}, Good{"171\n1.7.1\n", 171, "1.7.1"},
                             Good{"171\r1.7.1\r", 171, "1.7.1"}, Good{"170\n1.7\n", 170, "1.7"},
                             // The rest of the number's line is ignored.
                             Good{"171 beta\n1.8", 171, "1.8"}, Good{"171\t\tjunk here\r\n1.8", 171, "1.8"},
                             // Blanks before the first item are skipped, empty lines included.
                             Good{"\n\n171\n1.8\n", 171, "1.8"}, Good{" \t\r\n  171\n1.8", 171, "1.8"},
                             Good{std::string("\0\x01\x1f", 3) + "171\n1.8", 171, "1.8"},
                             // The version text is the next line whole, untrimmed; possibly empty.
                             Good{"171", 171, ""}, Good{"171\n", 171, ""}, Good{"171\n\n1.8\n", 171, ""},
                             Good{"171\r\n\r\n1.8\r\n", 171, ""},
                             Good{"171\n  1.8 beta  \r\nmore\nlines", 171, "  1.8 beta  "},
                             Good{"171\n\xd0\x92\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f 2", 171,
                                  "\xd0\x92\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f 2"},
                             // Nothing but blanks: build 0.
                             Good{"", 0, ""}, Good{" \t\r\n\r\n ", 0, ""},
                             // Sign and range.
                             Good{"+171\n1.8", 171, "1.8"}, Good{"-5\nx", -5, "x"}, Good{"0\n", 0, ""},
                             Good{"2147483647\n9", 2147483647, "9"}, Good{"-2147483648\n9", -2147483647 - 1, "9"},
                             Good{"00000000000000171\n1.8", 171, "1.8"}));

struct Bad {
    std::string bytes;
    // The whole item up to the next blank, as it must come back in badItem.
    std::string item;
};

void PrintTo(const Bad& c, std::ostream* os) { *os << ::testing::PrintToString(c.bytes); }

class VersionFileBad : public ::testing::TestWithParam<Bad> {};

TEST_P(VersionFileBad, RejectsItem)
{
    const Bad& c = GetParam();
    const auto v = parseVersionFile(c.bytes);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.badItem, c.item);
    EXPECT_EQ(v.build, 0);
    EXPECT_TRUE(v.text.empty());
}

// A good start does not save an item: "171abc" and "0x1F" are refused whole, and in "+\n171" the
// line end cuts the sign from its digits. 2147483648 is one above the largest allowed value.
INSTANTIATE_TEST_SUITE_P(Cases, VersionFileBad,
                         ::testing::Values(Bad{"171abc\n1.8\n", "171abc"}, Bad{"  1.7\n", "1.7"}, Bad{"abc", "abc"},
                                           Bad{"+\n171", "+"}, Bad{"-", "-"}, Bad{"--5", "--5"}, Bad{"0x1F", "0x1F"},
                                           Bad{"171\xc2\xa0\n1.8", "171\xc2\xa0"},  // no-break space is no blank
                                           // Out of the signed 32-bit range; 4294967467 would wrap to 171.
                                           Bad{"2147483648\n9", "2147483648"}, Bad{"-2147483649\n9", "-2147483649"},
                                           Bad{"4294967467\n9", "4294967467"}, Bad{"99999999999", "99999999999"},
                                           Bad{"99999999999999999999999999", "99999999999999999999999999"},
                                           // A web page where the version file should be.
                                           Bad{"<!DOCTYPE html>\n<html><body>Not Found</body></html>\n", "<!DOCTYPE"}));

}  // namespace
