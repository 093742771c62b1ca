// The program's command line, read before anything else happens: before the
// display is opened and before a running copy is told about this start.
#pragma once

#include <string>
#include <vector>

namespace lexor::program {

struct CommandLine {
    enum class Action { Run, Help, Version, Autostart, Wrong };
    Action action = Action::Run;
    std::string value;  // Autostart: its choice; Wrong: the argument at fault
};

// `args` without the program's name. Qt's own options (-platform, -style,
// -session, which a session manager passes on a restore, ...) are left to
// Qt; any other argument is wrong.
CommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace lexor::program
