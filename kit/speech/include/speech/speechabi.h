// The one entry point of the speech module (lexor-speech), which the program
// loads at run time only when words are to be spoken: the program itself
// links no text-to-speech library.
#pragma once

class QString;

// What became of a request, as the module answers it.
enum LexorSpeakResult : int { kLexorSpoken = 0, kLexorNoEngine = 1, kLexorNoVoice = 2 };

// Called once per request, on the module's own thread, as soon as the text
// is handed to the engine or it is clear that it cannot be (on the caller's
// thread, before lexorSpeak returns, when the request cannot be queued).
using LexorSpeakDone = void (*)(void* context, int result);

// void lexorSpeak(const QString* language, const QString* text,
//                 LexorSpeakDone done, void* context):
// queues the request and returns at once; the engine starts (and may hang)
// on the module's thread, never on the caller's. Call from the GUI thread.
using LexorSpeakFunction = void (*)(const QString* language, const QString* text, LexorSpeakDone done, void* context);
inline constexpr const char* kSpeakSymbol = "lexorSpeak";

// Name of the module, without folder and the system's suffix (kit/Modules.h's
// ModuleFileName).
inline constexpr const char* kSpeechModuleFile = "lexor-speech";
