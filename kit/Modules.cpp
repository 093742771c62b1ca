/*
 * Looks for a loadable module in two folders, loads it and hands out one of its functions by
 * symbol name. ModuleFound only tests that a file is there, so ResolveModule can still fail
 * afterwards.
 */
#include "kit/Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace lexor::kit {

namespace {

// The program's own folder comes first, so a copy there wins over one in the module folder.
QStringList candidates(const QString& file)
{
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.filePath(file), program.filePath(QStringLiteral("../" LEXOR_MODULE_DIR "/") + file)};
}

}  // namespace

QString ModuleFileName(const char* name)
{
    // What the build makes: PREFIX "" and the system's module suffix.
    return QLatin1String(name) + QLatin1String(LEXOR_MODULE_SUFFIX);
}

bool ModuleFound(const char* name)
{
    for (const QString& path : candidates(ModuleFileName(name)))
        if (QFileInfo(path).isFile())
            return true;
    return false;
}

QFunctionPointer ResolveModule(const char* name, const char* symbol, QString* error)
{
    const QString file = ModuleFileName(name);
    QString reason = QStringLiteral("файл %1 не найден").arg(file);
    for (const QString& path : candidates(file)) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        // Stays loaded for the rest of the run: QLibrary unloads only when
        // asked to.
        if (!module.load()) {
            reason = module.errorString();
            continue;
        }
        // A module that loads but lacks the symbol does not end the search: the next candidate is
        // tried, and the last failure is the one reported.
        if (QFunctionPointer f = module.resolve(symbol))
            return f;
        reason = module.errorString();
    }
    if (error)
        *error = reason;
    return nullptr;
}

}  // namespace lexor::kit
