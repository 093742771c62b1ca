// Where the settings live on Windows.
#include <QFileInfo>

#include "placesystem.h"
#include "settings/settingsplace.h"

namespace lexor::settings {

std::optional<QString> roamingFolder()
{
    // In UTF-16 from the system: a user name in Cyrillic survives.
    if (!qEnvironmentVariableIsSet("APPDATA"))
        return std::nullopt;
    return qEnvironmentVariable("APPDATA");
}

bool installedTree(const QString& programFolder)
{
    // The installer's own folder: the user's settings must outlive it.
    return QFileInfo(programFolder + QStringLiteral("/uninstall.exe")).isFile();
}

}  // namespace lexor::settings
