#include "kit/SpeechModule.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "kit/ErrorReport.h"
#include "kit/Modules.h"
#include "speech/speechabi.h"

namespace lexor::kit {

namespace {

LexorSpeakFunction loadModule()
{
    return reinterpret_cast<LexorSpeakFunction>(ResolveModule(kSpeechModuleFile, kSpeakSymbol));
}

SpeechResult fromModule(int result)
{
    switch (result) {
    case kLexorSpoken:
        return SpeechResult::Spoken;
    case kLexorNoVoice:
        return SpeechResult::NoVoice;
    default:
        return SpeechResult::NoEngine;
    }
}

// One word's request; touched on the GUI thread only.
struct Request {
    std::function<void(SpeechResult)> done;
    bool answered = false;    // done has been called
    bool withModule = false;  // the module has not called back yet
};
// The last request handed to the module.
std::weak_ptr<Request> lastSent;

void finish(const std::shared_ptr<Request>& r, SpeechResult result)
{
    if (r->answered)
        return;
    r->answered = true;
    Guarded([&] { r->done(result); });
}

// Called on the module's thread.
void moduleAnswered(void* context, int result)
{
    auto* held = static_cast<std::shared_ptr<Request>*>(context);
    std::shared_ptr<Request> r = std::move(*held);
    delete held;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;  // the program is ending; nobody waits for the answer
    QMetaObject::invokeMethod(
        app,
        [r, result] {
            r->withModule = false;
            finish(r, fromModule(result));
        },
        Qt::QueuedConnection);
}

}  // namespace

void speakThroughModule(const QString& language, const QString& text, std::function<void(SpeechResult)> done)
{
    static const LexorSpeakFunction speak = loadModule();
    auto r = std::make_shared<Request>();
    r->done = std::move(done);
    const std::shared_ptr<Request> last = lastSent.lock();
    if (!speak || (last && last->withModule)) {
        finish(r, SpeechResult::NoEngine);
        return;
    }
    lastSent = r;
    r->withModule = true;
    QTimer::singleShot(kSpeechAnswerMs, QCoreApplication::instance(), [r] { finish(r, SpeechResult::NoEngine); });
    speak(&language, &text, &moduleAnswered, new std::shared_ptr<Request>(r));
}

}  // namespace lexor::kit
