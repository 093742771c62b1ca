// The Windows speech module over whatever SAPI the system has: Windows' own
// voices, or Wine's, which has the voice object but no voice of any
// language. What holds everywhere: every request is answered, a word
// following a word is answered too, and a language no voice can have is no
// voice where SAPI is and no engine where it is not.
#include <windows.h>

#include <objbase.h>
#include <sapi.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QtTest>
#include <atomic>

#include "speech/speechabi.h"

namespace {

void done(void* context, int result) { static_cast<std::atomic<int>*>(context)->store(result); }

// Whether this system can make SAPI's voice object at all, asked here
// without the module.
bool sapiThere()
{
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ISpVoice* voice = nullptr;
    const bool there = SUCCEEDED(
        CoCreateInstance(__uuidof(SpVoice), nullptr, CLSCTX_ALL, __uuidof(ISpVoice), reinterpret_cast<void**>(&voice)));
    if (voice)
        voice->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    return there;
}

const char* named(int result)
{
    switch (result) {
    case kLexorSpoken:
        return "spoken";
    case kLexorNoEngine:
        return "no engine";
    case kLexorNoVoice:
        return "no voice";
    default:
        return "no answer";
    }
}

}  // namespace

class SpeechModuleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        module_.setFileName(QStringLiteral(LEXOR_SPEECH_MODULE));
        QVERIFY2(module_.load(), qPrintable(module_.errorString()));
        speak_ = reinterpret_cast<LexorSpeakFunction>(module_.resolve(kSpeakSymbol));
        QVERIFY(speak_);
        sapi_ = sapiThere();
        qInfo("SAPI's voice object: %s", sapi_ ? "there" : "missing");
    }

    void aLanguageNoVoiceHas()
    {
        std::atomic<int> answer{-1};
        const QString language = QStringLiteral("xx"), word = QStringLiteral("cat");
        speak_(&language, &word, done, &answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 20000);
        QCOMPARE(answer.load(), int(sapi_ ? kLexorNoVoice : kLexorNoEngine));
    }

    void wordAfterWord()
    {
        // The second comes before the first is spoken, and cuts it short.
        std::atomic<int> first{-1}, second{-1};
        const QString english = QStringLiteral("en"), cat = QStringLiteral("cat"), dog = QStringLiteral("dog");
        speak_(&english, &cat, done, &first);
        speak_(&english, &dog, done, &second);
        QTRY_VERIFY_WITH_TIMEOUT(first != -1 && second != -1, 20000);
        qInfo("English: %s, then %s", named(first), named(second));
        QCOMPARE(second.load(), first.load());
        if (sapi_)
            QVERIFY2(first == kLexorSpoken || first == kLexorNoVoice, named(first));
        else
            QCOMPARE(first.load(), int(kLexorNoEngine));
    }

private:
    QLibrary module_;
    LexorSpeakFunction speak_ = nullptr;
    bool sapi_ = false;
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SpeechModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "speechmodule_test_win.moc"
