// A text-to-speech engine for the speech module's test, loaded by Qt as a
// plugin: like speech-dispatcher on a desktop whose own language has no
// voice, it starts in an error state, and recovers once a language it has a
// voice for is chosen. What it says goes to the file MOCK_TTS_LOG names.
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QVoice>

namespace {

class MockEngine : public QTextToSpeechEngine {
public:
    using QTextToSpeechEngine::QTextToSpeechEngine;

    QList<QLocale> availableLocales() const override { return {QLocale(QStringLiteral("en_US"))}; }
    QList<QVoice> availableVoices() const override
    {
        if (locale_.language() != QLocale::English)
            return {};
        return {createVoice(QStringLiteral("mock"), locale_, QVoice::Female, QVoice::Adult, {})};
    }
    void say(const QString& text) override
    {
        if (state_ == QTextToSpeech::Error)
            return;
        QFile log(qEnvironmentVariable("MOCK_TTS_LOG"));
        if (log.open(QIODevice::Append))
            log.write(text.toUtf8() + '\n');
        state_ = QTextToSpeech::Speaking;
    }
    void stop(QTextToSpeech::BoundaryHint) override {}
    void pause(QTextToSpeech::BoundaryHint) override {}
    void resume() override {}
    double rate() const override { return 0; }
    bool setRate(double) override { return true; }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return true; }
    QLocale locale() const override { return locale_; }
    bool setLocale(const QLocale& locale) override
    {
        if (locale.language() != QLocale::English)
            return false;
        locale_ = locale;
        state_ = QTextToSpeech::Ready;
        return true;
    }
    double volume() const override { return 1; }
    bool setVolume(double) override { return true; }
    QVoice voice() const override { return {}; }
    bool setVoice(const QVoice&) override { return true; }
    QTextToSpeech::State state() const override { return state_; }
    QTextToSpeech::ErrorReason errorReason() const override
    {
        return state_ == QTextToSpeech::Error ? QTextToSpeech::ErrorReason::Configuration
                                              : QTextToSpeech::ErrorReason::NoError;
    }
    QString errorString() const override { return {}; }

private:
    // The session's language, which has no voice here.
    QLocale locale_{QStringLiteral("ru_RU")};
    QTextToSpeech::State state_ = QTextToSpeech::Error;
};

class MockPlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "mock_engine.json")
    Q_INTERFACES(QTextToSpeechPlugin)
public:
    QTextToSpeechEngine* createTextToSpeechEngine(const QVariantMap&, QObject* parent, QString*) const override
    {
        return new MockEngine(parent);
    }
};

}  // namespace

#include "mock_engine.moc"
