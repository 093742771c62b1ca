// The word window's quiet mode ([Extras] QuietWhenBusy) and speech
// ([Extras] Speak), on the offscreen platform with the desktop probe, the
// speech engine and the tray balloon replaced.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <limits>

#include "dict/dictcodec.h"
#include "editor/DictUnit.h"
#include "kit/Seams.h"
#include "kit/SpeechModule.h"
#include "lexaccess.h"
#include "tray/MainUnit.h"

using lexor::kit::SpeechResult;

class QuietSpeechTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QList<int> busyAsked;  // the idle limit of each question
    bool busy = false;
    QStringList spoken;  // "language:word"
    int answered = 0;    // answers the fake engine has given
    SpeechResult speechResult = SpeechResult::Spoken;
    QStringList balloons;

    QString path(const QString& name) const { return dir->filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Starts the word window on words.lofw with `extras` under [Extras].
    void start(const QByteArray& extras)
    {
        writeFile("lexor.ini", "[General]\r\nDic=" + path("words.lofw").toUtf8()
                                   + "\r\n[TextOut]\r\nInterval=2\r\nDelay=3\r\n[Extras]\r\n" + extras);
        Lex = new TLex();
        // The window installs the real balloon with its tray icon.
        lexor::kit::seams().balloon = [this](const QString&, const QString& text) { balloons << text; };
    }

    QByteArray storedIni() const
    {
        QFile f(path("lexor.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        busyAsked.clear();
        busy = false;
        spoken.clear();
        answered = 0;
        speechResult = SpeechResult::Spoken;
        balloons.clear();
        auto& s = lexor::kit::seams();
        s.settingsPath = [this] { return path("lexor.ini"); };
        s.message = [](const QString& t) { QFAIL(qPrintable("unexpected message: " + t)); };
        s.errorReport = [](const QString& t) { QFAIL(qPrintable("unexpected error: " + t)); };
        s.userBusy = [this](int limit) {
            busyAsked << limit;
            return busy;
        };
        // Answers on the event loop, as the real engine does.
        s.speak = [this](const QString& language, const QString& text, std::function<void(SpeechResult)> done) {
            spoken << language + ":" + text;
            QTimer::singleShot(0, [this, r = speechResult, done] {
                done(r);
                ++answered;
            });
        };
        const std::string bytes = lexor::dict::encodeRows(
            {{"cat", "кошка"}, {"ice cream", "мороженое"}, {"", "пусто"}, {"<b>dog</b>", "собака"}});
        writeFile("words.lofw", QByteArray::fromStdString(bytes));
    }

    void cleanup()
    {
        delete Lex;
        Lex = nullptr;
        lexor::kit::resetSeams();
    }

    void withoutTheKeysNothingIsAskedOrSpoken()
    {
        start("");
        for (int i = 0; i < 4; ++i) {
            Lex->MainTimerTimer();
            QVERIFY(Lex->isVisible());
            Lex->HideTimerTimer();
        }
        QCoreApplication::processEvents();
        QVERIFY(busyAsked.isEmpty());
        QVERIFY(spoken.isEmpty());
        QVERIFY(balloons.isEmpty());
        QCOMPARE(Lex->MainTimer->interval(), 120000);
    }

    void busyKeepsTheWordAndTriesAgainAfterAMinute()
    {
        start("QuietWhenBusy=1\r\n");
        busy = true;
        for (int i = 0; i < 3; ++i) {
            Lex->MainTimerTimer();
            QVERIFY(!Lex->isVisible());
            QVERIFY(!Lex->HideTimer->isActive());
            QVERIFY(Lex->MainTimer->isActive());
            QCOMPARE(Lex->MainTimer->interval(), 60000);
            QCOMPARE(CurrentWord, 2);
        }
        // Idle for the interval counts as away, less the 5% by which the
        // look's coarse timer may come early.
        QCOMPARE(busyAsked, QList<int>({114000, 114000, 114000}));
        QVERIFY(!storedIni().contains("WordCount"));

        busy = false;
        Lex->MainTimerTimer();
        QVERIFY(Lex->isVisible());
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "));
        Lex->HideTimerTimer();
        // Back to the cycle's own interval once the word was shown.
        QVERIFY(Lex->MainTimer->isActive());
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QCOMPARE(CurrentWord, 3);
        QVERIFY(storedIni().contains("WordCount=3"));
    }

    void unpausingDuringARetryWaitsAFullInterval()
    {
        start("QuietWhenBusy=1\r\nPauseItem=1\r\n");
        busy = true;
        Lex->MainTimerTimer();
        QCOMPARE(Lex->MainTimer->interval(), 60000);
        TLexTestAccess::pauseMenu()->trigger();
        QVERIFY(!Lex->MainTimer->isActive());
        TLexTestAccess::pauseMenu()->trigger();
        QVERIFY(Lex->MainTimer->isActive());
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QCOMPARE(CurrentWord, 2);
    }

    void reloadedSettingsEndTheRetry()
    {
        start("QuietWhenBusy=1\r\n");
        busy = true;
        Lex->MainTimerTimer();
        QCOMPARE(Lex->MainTimer->interval(), 60000);
        // The options window saves without the key: words come as before.
        writeFile("lexor.ini", "[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nInterval=3\r\n");
        Lex->LoadINIOptions();
        QCOMPARE(Lex->MainTimer->interval(), 180000);
        Lex->MainTimerTimer();
        QVERIFY(Lex->isVisible());
        QCOMPARE(busyAsked.size(), 1);
    }

    void aRetryThatSpansTheEditor()
    {
        // The word is due again in a minute when the user opens the editor;
        // once it closes, the user was plainly there: a full interval, then
        // the same word (if the desktop is free by then).
        start("QuietWhenBusy=1\r\n");
        busy = true;
        Lex->MainTimerTimer();
        QCOMPARE(Lex->MainTimer->interval(), 60000);
        bool quietWhileOpen = false;
        QTimer::singleShot(0, Lex, [&] {
            if (!Dict)
                return;
            quietWhileOpen = Dict->isVisible() && !Lex->MainTimer->isActive() && !Lex->isVisible();
            Dict->ExitItem->trigger();
            for (int tick = 0; tick < 100 && Dict->isVisible(); ++tick)
                Dict->FadeTimerTimer();
        });
        Lex->DicMenuClick();
        QVERIFY(quietWhileOpen);
        QVERIFY(!Dict);
        QVERIFY(Lex->MainTimer->isActive());
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QVERIFY(Lex->MainTimer->remainingTime() > 120000 - 5000);
        QCOMPARE(CurrentWord, 2);

        busy = false;
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "));
        QCOMPARE(busyAsked.size(), 2);
        Lex->HideTimerTimer();
        QCOMPARE(Lex->MainTimer->interval(), 120000);
    }

    void theRealProbeWithoutAnAnswerLetsWordsCome()
    {
        lexor::kit::resetSeams();
#ifdef Q_OS_WIN
        // Windows answers even on the offscreen platform: nothing is
        // fullscreen in the test's session, and the idle time is within a
        // limit that long.
        QVERIFY(!lexor::kit::seams().userBusy(std::numeric_limits<int>::max()));
#else
        // The offscreen platform answers nothing about the desktop.
        QVERIFY(!lexor::kit::seams().userBusy(0));
#endif
    }

    void eachShownWordIsSpokenAlone()
    {
        start("Speak=de\r\n");
        for (int i = 0; i < 5; ++i) {
            Lex->MainTimerTimer();
            QVERIFY(Lex->isVisible());
            Lex->HideTimerTimer();
        }
        // An entry without a word is shown but not spoken; markup is text.
        QCOMPARE(spoken, QStringList({"de:cat", "de:ice cream", "de:<b>dog</b>", "de:cat"}));
        QTRY_COMPARE(answered, spoken.size());
        QVERIFY(balloons.isEmpty());
    }

    void speechAfterTheWordIsUp()
    {
        start("Speak=en\r\n");
        bool visibleWhenSpoken = false;
        lexor::kit::seams().speak = [&](const QString&, const QString&, std::function<void(SpeechResult)>) {
            visibleWhenSpoken = Lex->isVisible();
        };
        Lex->MainTimerTimer();
        QVERIFY(visibleWhenSpoken);
    }

    void answerAfterTheWindowIsGone()
    {
        start("Speak=en\r\n");
        std::function<void(SpeechResult)> late;
        lexor::kit::seams().speak = [&](const QString&, const QString&, std::function<void(SpeechResult)> done) {
            late = std::move(done);
        };
        Lex->MainTimerTimer();
        delete Lex;
        Lex = nullptr;
        late(SpeechResult::NoEngine);
        QVERIFY(balloons.isEmpty());
    }

    void theRealModuleNeverBlocksAndAnswersOnce()
    {
        // Whatever this machine has (the module or not, an engine that
        // works, hangs or is missing), speaking returns at once and the
        // answer comes once within the limit.
        lexor::kit::resetSeams();
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("zz")}) {
            QList<SpeechResult> answers;
            QElapsedTimer t;
            t.start();
            lexor::kit::seams().speak(language, QStringLiteral("cat"), [&answers](SpeechResult r) { answers << r; });
            QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, lexor::kit::kSpeechAnswerMs + 5000);
            // The next word's answer comes after whatever more the engine
            // could still bring for the first one.
            const auto next = std::make_shared<bool>(false);
            lexor::kit::seams().speak(language, QStringLiteral("dog"), [next](SpeechResult) { *next = true; });
            QTRY_VERIFY_WITH_TIMEOUT(*next, lexor::kit::kSpeechAnswerMs + 5000);
            QCOMPARE(answers.size(), 1);
            qInfo() << language << "answer" << int(answers[0]) << "after" << t.elapsed() << "ms";
        }
    }

    void noSpeechIsToldOnceAndWordsGoOn_data()
    {
        QTest::addColumn<SpeechResult>("result");
        QTest::addColumn<QString>("says");
        QTest::newRow("no engine") << SpeechResult::NoEngine << QStringLiteral("Синтезатор речи не найден");
        QTest::newRow("no voice") << SpeechResult::NoVoice << QStringLiteral("Нет голоса для языка");
    }

    void noSpeechIsToldOnceAndWordsGoOn()
    {
        QFETCH(SpeechResult, result);
        QFETCH(QString, says);
        speechResult = result;
        start("Speak=xx\r\n");
        for (int i = 0; i < 2; ++i) {
            Lex->MainTimerTimer();
            QVERIFY(Lex->isVisible());
            Lex->HideTimerTimer();
            QCOMPARE(spoken.size(), i + 1);
        }
        QTRY_COMPARE(balloons.size(), 1);
        QVERIFY2(balloons[0].startsWith(says), qPrintable(balloons[0]));
        QVERIFY(balloons[0].contains("без звука"));
        // Settings read again are no new run. (The entry without a word in
        // between is not spoken.)
        Lex->LoadINIOptions();
        for (int i = 0; i < 2; ++i) {
            Lex->MainTimerTimer();
            QVERIFY(Lex->isVisible());
            Lex->HideTimerTimer();
        }
        QCOMPARE(spoken.size(), 3);
        QTRY_COMPARE(answered, spoken.size());
        QCOMPARE(balloons.size(), 1);
    }

    void quietAndSpeechTogether()
    {
        // A skipped word is not spoken either.
        start("QuietWhenBusy=1\r\nSpeak=en\r\n");
        busy = true;
        Lex->MainTimerTimer();
        QCoreApplication::processEvents();
        QVERIFY(spoken.isEmpty());
        busy = false;
        Lex->MainTimerTimer();
        QCOMPARE(spoken, QStringList({"en:cat"}));
    }
};

QTEST_MAIN(QuietSpeechTest)
#include "quietspeech_test.moc"
