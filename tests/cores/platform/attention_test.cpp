/*
 * Checks userBusy against a table of desktop states, with one idle limit for all rows. One
 * positive answer is enough for busy, and an answer left out does not count as one.
 */
#include <gtest/gtest.h>

#include "platformcore/attention.h"

using lexor::platform::DesktopState;

TEST(Attention, BusyWhenAnyAnswerSaysSo)
{
    // 4000000000 does not fit in a signed 32-bit int, so a comparison narrowed to that type would
    // miss the last row.
    const std::int64_t limit = 60000;
    const struct {
        const char* what;
        DesktopState state;
        bool busy;
    } cases[] = {
        {"no answer at all", {}, false},
        {"all answers quiet", {false, false, 1000u}, false},
        {"fullscreen", {true, false, 0u}, true},
        {"fullscreen, nothing else known", {true, {}, {}}, true},
        {"screen saver on", {false, true, 0u}, true},
        {"idle exactly the interval", {false, false, 60000u}, false},
        {"idle longer than the interval", {false, false, 60001u}, true},
        {"idle only known, long", {{}, {}, 4000000000u}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lexor::platform::userBusy(c.state, limit), c.busy) << c.what;
}
