#include "kit/Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lexor::kit {

QStringList HelpFolders()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir, QDir::cleanPath(programDir + QStringLiteral("/../share/lexor"))};
}

QString FindHelpFile(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // A browser handed a FIFO or a device would hang or read forever.
        const QFileInfo file(QDir(folder).filePath(QLatin1String(kHelpFileName)));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

}  // namespace lexor::kit
