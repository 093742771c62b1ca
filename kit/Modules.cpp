#include "kit/Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace lexor::ui {

QFunctionPointer ResolveModule(const char* file, const char* symbol, QString* error)
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLatin1(file);
    const QString installed = program.filePath(QStringLiteral("../" LEXOR_MODULE_DIR "/") + name);
    QString reason = QStringLiteral("файл %1 не найден").arg(name);
    for (const QString& path : {program.filePath(name), installed}) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        // Stays loaded for the rest of the run: QLibrary unloads only when
        // asked to.
        if (!module.load()) {
            reason = module.errorString();
            continue;
        }
        if (QFunctionPointer f = module.resolve(symbol))
            return f;
        reason = module.errorString();
    }
    if (error)
        *error = reason;
    return nullptr;
}

}  // namespace lexor::ui
