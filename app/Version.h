/*
 * Holds the program's title and build number, inline so including files share one definition.
 */
#pragma once

#include <QString>

namespace lexor::ui {

inline const QString kProgramTitle = QStringLiteral("Lexor 1.7 beta");
inline constexpr int kBuildNumber = 170;

}  // namespace lexor::ui
