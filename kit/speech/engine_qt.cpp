// Speech through Qt's text-to-speech (speech-dispatcher on Linux).
#include <QLocale>
#include <QTextToSpeech>

#include "speech/speechabi.h"
#include "speechengine.h"

namespace lexor::speech {

namespace {

class QtEngine : public Engine {
public:
    QtEngine()
    {
        if (!QTextToSpeech::availableEngines().isEmpty())
            tts_ = std::make_unique<QTextToSpeech>();
    }

    int speak(const QString& language, const QString& text) override
    {
        if (!tts_)
            return kLexorNoEngine;
        const QLocale wanted(language);
        if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
            return kLexorNoVoice;
        // The engine starts in the session's language, which may have no
        // voice and leave it in an error state: the language asked for
        // comes first, and only then is the engine judged.
        if (tts_->locale().language() != wanted.language() || tts_->state() == QTextToSpeech::Error) {
            // The country given, if any, is preferred; else any of the language.
            QLocale chosen = QLocale::c();
            const QList<QLocale> locales = tts_->availableLocales();
            for (const QLocale& l : locales) {
                if (l.language() != wanted.language())
                    continue;
                if (chosen == QLocale::c() || l.territory() == wanted.territory())
                    chosen = l;
            }
            if (chosen == QLocale::c())
                // An engine that knows no language at all is none.
                return locales.isEmpty() && tts_->state() == QTextToSpeech::Error ? kLexorNoEngine : kLexorNoVoice;
            tts_->setLocale(chosen);
            if (tts_->locale().language() != wanted.language() || tts_->availableVoices().isEmpty())
                return kLexorNoVoice;
        }
        if (tts_->state() == QTextToSpeech::Error)
            return kLexorNoEngine;
        tts_->say(text);
        return tts_->state() == QTextToSpeech::Error ? kLexorNoEngine : kLexorSpoken;
    }

private:
    std::unique_ptr<QTextToSpeech> tts_;
};

}  // namespace

std::unique_ptr<Engine> makeEngine() { return std::make_unique<QtEngine>(); }

}  // namespace lexor::speech
