// The speech module: the system's text-to-speech behind one C entry point,
// so that only a program that speaks loads it and its engines. The engine
// lives on a thread of its own: starting it can take seconds or never answer
// at all (speech-dispatcher, a COM server), and the word window must not
// wait for it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "speech/speechabi.h"
#include "speechengine.h"

namespace {

// Lives on the speech thread; everything in it runs there, the engine's
// start and end too.
class Speaker : public QObject {
public:
    int speak(const QString& language, const QString& text)
    {
        if (!engine_)
            engine_ = lexor::speech::makeEngine();
        return engine_->speak(language, text);
    }

private:
    std::unique_ptr<lexor::speech::Engine> engine_;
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
        QObject::connect(
            thread, &QThread::finished, thread, [sp] { delete sp; }, Qt::DirectConnection);
        thread->start();
        // At the end, a thread that answers ends in order; one that hangs is
        // left to the end of the process.
        QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
            [thread] {
                thread->quit();
                thread->wait(QDeadlineTimer(1000));
            },
            Qt::DirectConnection);
        return sp;
    }();
    return s;
}

}  // namespace

extern "C" Q_DECL_EXPORT void lexorSpeak(const QString* language, const QString* text, LexorSpeakDone done,
                                         void* context)
{
    try {
        Speaker* sp = speaker();
        QMetaObject::invokeMethod(
            sp,
            [sp, language = *language, text = *text, done, context] {
                int result = kLexorNoEngine;
                try {
                    result = sp->speak(language, text);
                } catch (...) {
                    // Nothing may leave this thread's event loop.
                }
                done(context, result);
            },
            Qt::QueuedConnection);
    } catch (...) {
        // Not even queued (no memory for the thread or the request): the
        // caller's thread hears so, and nothing crosses into the program.
        done(context, kLexorNoEngine);
    }
}
