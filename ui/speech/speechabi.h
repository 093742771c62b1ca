// The one entry point of the speech module (lexor-speech), which the program
// loads at run time only when words are to be spoken: the program itself
// links no text-to-speech library.
#pragma once

class QString;

// Results of kSpeakSymbol.
enum LexorSpeakResult : int { kLexorSpoken = 0, kLexorNoEngine = 1, kLexorNoVoice = 2 };

// int lexorSpeak(const QString* language, const QString* text): starts
// speaking and returns at once. Called on the GUI thread only.
using LexorSpeakFunction = int (*)(const QString* language, const QString* text);
inline constexpr const char* kSpeakSymbol = "lexorSpeak";

// File name of the module, without folder.
inline constexpr const char* kSpeechModuleFile = "lexor-speech.so";
