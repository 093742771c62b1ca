// The system's text-to-speech as the speech module drives it: Qt's on
// Linux, SAPI on Windows. The module makes, uses and destroys its engine on
// a thread of its own, so an engine may block for as long as its system
// takes.
#pragma once

#include <QString>
#include <memory>

namespace lexor::speech {

class Engine {
public:
    virtual ~Engine() = default;
    // Hands `text` to a voice of `language` (a locale name: "en", "en_GB")
    // and returns without waiting for the speech to end; a word still being
    // spoken gives way to it. kLexorSpoken, kLexorNoEngine or kLexorNoVoice.
    virtual int speak(const QString& language, const QString& text) = 0;
};

// Never null: an engine that finds no system to speak through answers
// kLexorNoEngine.
std::unique_ptr<Engine> makeEngine();

}  // namespace lexor::speech
