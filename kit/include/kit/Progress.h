// Learning that adapts, as the program reaches it: the progress store and the
// "Успехи" window, each in a module loaded on first use.
#pragma once

#include <QString>

#include "learn/report.h"
#include "progress/store.h"

class QWidget;

namespace lexor::kit {

// The store through the progress module (progress/store.h's openStore,
// creating the file and setting a damaged one aside). Without the module:
// no store, and the reason.
progress::OpenResult OpenProgressThroughModule(const QString& file, const QString& dictionary);

// The "Успехи" window through its module; null with the reason.
QWidget* ProgressWindowThroughModule(const learn::Report& report, QString* error);

// Whether the "Успехи" window's module is there to be loaded.
bool ProgressWindowModuleFound();

}  // namespace lexor::kit
