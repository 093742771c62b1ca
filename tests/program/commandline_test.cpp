/*
 * Runs parseCommandLine over a table of argument lists, given without the program's name, and
 * compares the action and value that come back with those expected.
 */
#include "program/commandline.h"

#include <gtest/gtest.h>

using lexor::program::CommandLine;
using lexor::program::parseCommandLine;
using Action = CommandLine::Action;

TEST(CommandLine, ActionsAndWhatIsLeftToQt)
{
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string value;
    };
    // For Wrong the value is the offending argument, for Autostart the word after it, passed on
    // unjudged ("maybe"). An option that takes a value must swallow it: in "-session 1234_5
    // --version", 1234_5 would otherwise be Wrong before --version is reached.
    const std::vector<Case> cases = {
        {{}, Action::Run, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h", "--bogus"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--autostart", "on"}, Action::Autostart, "on"},
        {{"--autostart", "maybe"}, Action::Autostart, "maybe"},
        // Qt's options, with their values, one dash or two.
        {{"-platform", "offscreen", "--style", "fusion", "-reverse", "-style=fusion"}, Action::Run, ""},
        {{"-session", "1234_5", "--version"}, Action::Version, ""},
        // Read in order: what comes first decides.
        {{"--bogus", "--version"}, Action::Wrong, "--bogus"},
        {{"--autostart"}, Action::Wrong, "--autostart"},
        {{"-platform"}, Action::Wrong, "-platform"},
        {{"-v"}, Action::Wrong, "-v"},
        {{"-"}, Action::Wrong, "-"},
        {{"words.lofw"}, Action::Wrong, "words.lofw"},
        {{"-reverse=1"}, Action::Wrong, "-reverse=1"},
        {{"---version"}, Action::Wrong, "---version"},
    };
    for (const Case& c : cases) {
        const CommandLine o = parseCommandLine(c.args);
        // EXPECT lets the remaining rows run after a mismatch, and the printed arguments tell
        // which row failed.
        EXPECT_EQ(o.action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.value, c.value) << ::testing::PrintToString(c.args);
    }
}
