/*
 * Looks for Qt's own Russian texts in a list of folders and installs the first set that loads.
 */
#include "kit/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lexor::kit {

QStringList QtTranslationFolders()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir, QDir::cleanPath(programDir + QStringLiteral("/../share/lexor")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString InstallQtTranslation(const QStringList& folders)
{
    // The application owns the translator, which must outlive this call because Qt keeps just a
    // pointer to it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                             folder)) {
            QCoreApplication::installTranslator(translator);
            return folder;
        }
    }
    delete translator;
    // Empty means no folder had a loadable translation, and nothing was installed.
    return {};
}

}  // namespace lexor::kit
