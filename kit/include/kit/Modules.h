// The program's run-time modules (speech, the progress store, the progress
// window): loaded only when a feature asks for them, so that the program
// links none of their libraries.
#pragma once

#include <QString>
#include <QtGlobal>

namespace lexor::kit {

// The file of the module `name` ("lexor-progress"), as the build names it and
// as messages show it: "lexor-progress.dll" on Windows, ".so" elsewhere.
QString ModuleFileName(const char* name);

// Whether the module `name` lies beside the program or in an installed
// tree's lib/<multiarch>/lexor; nothing is loaded.
bool ModuleFound(const char* name);

// `symbol` of the module `name`, looked for where ModuleFound looks; null
// when it cannot be loaded, with the loader's reason in `error`. A module
// stays loaded to the end.
QFunctionPointer ResolveModule(const char* name, const char* symbol, QString* error = nullptr);

}  // namespace lexor::kit
