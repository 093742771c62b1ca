// The speech module: Qt's text-to-speech behind one C entry point, so that
// only a program that speaks loads it and its engines. The engine lives on a
// thread of its own: starting speech-dispatcher can take seconds or never
// answer at all, and the word window must not wait for it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTextToSpeech>
#include <QThread>

#include "speech/speechabi.h"

namespace {

// Lives on the speech thread; everything in it runs there.
class Speaker : public QObject {
public:
    int speak(const QString& language, const QString& text)
    {
        if (!started_) {
            started_ = true;
            if (!QTextToSpeech::availableEngines().isEmpty())
                tts_ = new QTextToSpeech(this);
        }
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
    bool started_ = false;
    QTextToSpeech* tts_ = nullptr;
};

Speaker* speaker()
{
    static Speaker* s = [] {
        // Neither is ever deleted: a thread stuck in the engine's start
        // cannot be joined, and destroying a running QThread aborts.
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("lexor-speech"));
        auto* sp = new Speaker;
        sp->moveToThread(thread);
        // The engine goes on its own thread when that thread ends.
        QObject::connect(thread, &QThread::finished, thread, [sp] { delete sp; }, Qt::DirectConnection);
        thread->start();
        // At the end, a thread that answers ends in order; one that hangs is
        // left to the end of the process.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] {
            thread->quit();
            thread->wait(QDeadlineTimer(1000));
        }, Qt::DirectConnection);
        return sp;
    }();
    return s;
}

}  // namespace

extern "C" Q_DECL_EXPORT void lexorSpeak(const QString* language, const QString* text, LexorSpeakDone done,
                                         void* context)
{
    Speaker* sp = speaker();
    QMetaObject::invokeMethod(sp, [sp, language = *language, text = *text, done, context] {
        int result = kLexorNoEngine;
        try {
            result = sp->speak(language, text);
        } catch (...) {
            // Nothing may leave this thread's event loop.
        }
        done(context, result);
    }, Qt::QueuedConnection);
}
