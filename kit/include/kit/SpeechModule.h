// Speaking a word through the speech module, loaded on first use.
#pragma once

#include <QString>
#include <functional>

#include "kit/SpeechResult.h"

namespace lexor::kit {

// How long the engine has to take a word before it counts as no engine.
inline constexpr int kSpeechAnswerMs = 15000;

// Loads the module beside the program (or in an installed tree's
// lib/<multiarch>/lexor) once and hands it the text; returns at once. `done` is called once,
// on the event loop: with the module's answer, with NoEngine when the module
// cannot be loaded, or when no answer came within kSpeechAnswerMs. While a
// word waits for its answer the next gets NoEngine at once, so that an
// engine that hangs is not sent word after word.
void speakThroughModule(const QString& language, const QString& text, std::function<void(SpeechResult)> done);

}  // namespace lexor::kit
