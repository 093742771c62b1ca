/*
 * Reaches the learning module and its window module through functions that ResolveModule looks up,
 * and turns a failed lookup into an error text for the caller.
 */
#include "kit/Progress.h"

#include "kit/Modules.h"
#include "progress/progressabi.h"

namespace lexor::kit {

progress::OpenResult OpenProgressThroughModule(const QString& file, const QString& dictionary)
{
    // Static like the pointer: the lookup runs only on the first call, so later calls need the
    // kept reason to report the same failure.
    static QString error;
    static const auto open = reinterpret_cast<LexorOpenProgressFunction>(
        ResolveModule(kProgressModuleFile, kOpenProgressSymbol, &error));
    progress::OpenResult r;
    if (!open) {
        r.error = QStringLiteral("модуль обучения не загружен (%1)").arg(error);
        return r;
    }
    open(&file, &dictionary, &r);
    return r;
}

QWidget* ProgressWindowThroughModule(const learn::Report& report, QString* error)
{
    static QString reason;
    static const auto make = reinterpret_cast<LexorProgressWindowFunction>(
        ResolveModule(kProgressWindowModuleFile, kProgressWindowSymbol, &reason));
    QWidget* w = make ? make(&report) : nullptr;
    // A null window has two causes, told apart by whether the function was found.
    if (!w && error)
        *error = make ? QStringLiteral("окно не создано") : QStringLiteral("модуль окна не загружен (%1)").arg(reason);
    return w;
}

bool ProgressWindowModuleFound() { return ModuleFound(kProgressWindowModuleFile); }

}  // namespace lexor::kit
