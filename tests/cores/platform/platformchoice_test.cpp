/*
 * Runs choosePlatform over a table of environments and compares the choice. A platform named in
 * the first member gives AsIs, even when the other members describe a Wayland session. Otherwise a
 * Wayland session with a display in the fourth member gives UseXcb, and without one
 * WaylandUnplaced.
 */
#include <gtest/gtest.h>

#include "platformcore/platformchoice.h"

TEST(Platform, ChoiceFromTheEnvironment)
{
    using lexor::platform::PlatformChoice;
    using E = lexor::platform::Environment;
    const struct {
        E env;
        PlatformChoice choice;
    } cases[] = {
        {E{{}, "x11", {}, ":0"}, PlatformChoice::AsIs},
        {E{{}, "wayland", "wayland-0", ":0"}, PlatformChoice::UseXcb},
        {E{{}, {}, "wayland-0", ":1"}, PlatformChoice::UseXcb},
        {E{{}, "wayland", "wayland-0", {}}, PlatformChoice::WaylandUnplaced},
        {E{{}, "wayland", "wayland-0", ""}, PlatformChoice::WaylandUnplaced},
        {E{"wayland", "wayland", "wayland-0", ":0"}, PlatformChoice::AsIs},
        {E{"offscreen", {}, {}, {}}, PlatformChoice::AsIs},
        {E{"", "wayland", "wayland-0", ":0"}, PlatformChoice::UseXcb},
        {E{{}, "tty", {}, {}}, PlatformChoice::AsIs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lexor::platform::choosePlatform(c.env), c.choice);
}
