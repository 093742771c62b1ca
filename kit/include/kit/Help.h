// The help page shipped with the program, opened from disk where the build
// names no web site.
#pragma once

#include <QString>
#include <QStringList>

namespace lexor::kit {

inline constexpr const char* kHelpFileName = "lexor-help.html";

// Where the help page may lie: beside the program (the portable folder, a
// build folder), then in ../share/lexor/ beside it (the package).
QStringList HelpFolders();

// The first of `folders` that holds the help page as a regular file; empty
// when none does.
QString FindHelpFile(const QStringList& folders);

}  // namespace lexor::kit
