/*
 * Finds the speech module on the first call, keeps its entry point for the run and translates its
 * integer answers.
 */
#include "ui/SpeechModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "ui/speech/speechabi.h"

namespace lexor::ui {

namespace {

LexorSpeakFunction loadModule()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString file = QString::fromLatin1(kSpeechModuleFile);
    // The program's own folder goes first. A file that does not load or lacks the symbol is passed
    // over for the next.
    for (const QString& path : {program.filePath(file), program.filePath(QStringLiteral("../lib/lexor/") + file)}) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        // Stays loaded for the rest of the run: QLibrary unloads only when
        // asked to.
        if (module.load())
            if (auto f = reinterpret_cast<LexorSpeakFunction>(module.resolve(kSpeakSymbol)))
                return f;
    }
    return nullptr;
}

}  // namespace

SpeechResult speakThroughModule(const QString& language, const QString& text)
{
    // Initialised once, failure included: a null result is kept, and the folders are not searched
    // again.
    static const LexorSpeakFunction speak = loadModule();
    if (!speak)
        return SpeechResult::NoEngine;
    switch (speak(&language, &text)) {
    case kLexorSpoken:
        return SpeechResult::Spoken;
    case kLexorNoVoice:
        return SpeechResult::NoVoice;
    default:
        return SpeechResult::NoEngine;
    }
}

}  // namespace lexor::ui
