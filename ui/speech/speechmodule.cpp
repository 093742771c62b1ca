// The speech module: Qt's text-to-speech behind one C entry point, so that
// only a program that speaks loads it and its engines.
#include <QCoreApplication>
#include <QLocale>
#include <QTextToSpeech>

#include "ui/speech/speechabi.h"

namespace {

QTextToSpeech* engine()
{
    // Made once; an engine that failed to start stays failed for the run.
    static QTextToSpeech* tts = [] () -> QTextToSpeech* {
        if (QTextToSpeech::availableEngines().isEmpty())
            return nullptr;
        return new QTextToSpeech(QCoreApplication::instance());
    }();
    return tts;
}

}  // namespace

extern "C" Q_DECL_EXPORT int lexorSpeak(const QString* language, const QString* text)
{
    try {
        QTextToSpeech* tts = engine();
        if (!tts || tts->state() == QTextToSpeech::Error)
            return kLexorNoEngine;
        const QLocale wanted(*language);
        if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
            return kLexorNoVoice;
        if (tts->locale().language() != wanted.language()) {
            // The country given, if any, is preferred; else any of the language.
            QLocale chosen = QLocale::c();
            for (const QLocale& l : tts->availableLocales()) {
                if (l.language() != wanted.language())
                    continue;
                if (chosen == QLocale::c() || l.territory() == wanted.territory())
                    chosen = l;
            }
            if (chosen == QLocale::c())
                return kLexorNoVoice;
            tts->setLocale(chosen);
            if (tts->locale().language() != wanted.language() || tts->availableVoices().isEmpty())
                return kLexorNoVoice;
        }
        tts->say(*text);
        return tts->state() == QTextToSpeech::Error ? kLexorNoEngine : kLexorSpoken;
    } catch (...) {
        // Nothing may cross into the program's event loop from here.
        return kLexorNoEngine;
    }
}
