// The program's run-time modules (speech, the progress store, the progress
// window): loaded only when a feature asks for them, so that the program
// links none of their libraries.
#pragma once

#include <QString>
#include <QtGlobal>

namespace lexor::ui {

// `symbol` of the module `file`, looked for beside the program and in an
// installed tree's lib/<multiarch>/lexor; null when it cannot be loaded,
// with the loader's reason in `error`. A module stays loaded to the end.
QFunctionPointer ResolveModule(const char* file, const char* symbol, QString* error = nullptr);

}  // namespace lexor::ui
