// What the settings' place asks of the system it runs on: one file for
// Windows (settingsplace_win.cpp) and one for the rest
// (settingsplace_posix.cpp), chosen by CMake.
#pragma once

#include <optional>

#include <QString>

namespace lexor::settings {

// Windows: the user's roaming folder, %APPDATA%, when set. Elsewhere none.
std::optional<QString> roamingFolder();

}  // namespace lexor::settings
