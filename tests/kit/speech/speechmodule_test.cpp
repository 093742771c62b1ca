// The speech module itself, over a mock engine plugin: it asks for the
// language that Speak names before judging the engine by the session's.
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include "speech/speechabi.h"

namespace {
std::atomic<int> answer{-1};
void done(void*, int result) { answer = result; }
}  // namespace

class SpeechModuleTest : public QObject {
    Q_OBJECT

private slots:
    void theRequestedLanguageComesFirst()
    {
        QLibrary module(QStringLiteral(LEXOR_SPEECH_MODULE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        const auto speak = reinterpret_cast<LexorSpeakFunction>(module.resolve(kSpeakSymbol));
        QVERIFY(speak);

        // The session speaks Russian, for which the engine has no voice.
        const QString log = qEnvironmentVariable("MOCK_TTS_LOG");
        const QString english = QStringLiteral("en"), word = QStringLiteral("cat");
        speak(&english, &word, done, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 20000);
        QCOMPARE(answer.load(), int(kLexorSpoken));
        QFile said(log);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QCOMPARE(said.readAll(), QByteArray("cat\n"));

        // A language it has no voice for is no voice, not no engine.
        answer = -1;
        const QString german = QStringLiteral("de"), hund = QStringLiteral("Hund");
        speak(&german, &hund, done, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(answer != -1, 20000);
        QCOMPARE(answer.load(), int(kLexorNoVoice));
    }
};

int main(int argc, char* argv[])
{
    // The mock engine is the only one Qt finds; the session is Russian.
    QTemporaryDir log;
    qputenv("MOCK_TTS_LOG", log.filePath(QStringLiteral("said")).toUtf8());
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setLibraryPaths({QStringLiteral(LEXOR_MOCK_PLUGIN_ROOT)});
    SpeechModuleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "speechmodule_test.moc"
