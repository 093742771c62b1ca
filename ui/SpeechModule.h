// Speaking a word through the speech module, loaded on first use.
#pragma once

#include <QString>

#include "ui/Seams.h"

namespace lexor::ui {

// Loads the module beside the program (or in ../lib/lexor of an installed
// tree) once; a module that cannot be loaded counts as no engine.
SpeechResult speakThroughModule(const QString& language, const QString& text);

}  // namespace lexor::ui
