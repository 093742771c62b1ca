// Learning that adapts ([Extras] Adapt=1) in the word window: clicks answer,
// due words come first, "Успехи" opens its window; on the offscreen platform
// with the store, the clock and the progress window replaced.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dict/dictcodec.h"
#include "kit/Seams.h"
#include "learn/report.h"
#include "lexaccess.h"
#include "tray/MainUnit.h"

namespace {

// Drives the word window through its cycle by calling its timer handlers directly and clicking its
// label, then checks what reached a fake answer store. The per-test setup replaces the program's
// seams, and a test then sets the wanted state in the fixture and calls start(), whose window
// constructor reads the settings and opens the store. Store calls are recorded in a log owned by
// the fixture, so they can be read whatever becomes of the store. State that matters at opening
// must therefore be set before start(). The clock is pinned to this value, which lets due times be
// compared exactly.
constexpr std::int64_t kNow = 1'800'000'000'000;  // a fixed "now" for every answer

// windowWasUp is sampled inside the store call, so it shows the order of events: true means the
// answer was saved before the word was hidden.
struct StoredAnswer {
    std::string line;
    bool knew = false;
    bool windowWasUp = false;  // the word was still on screen when it was stored
};

// What the fake store was asked; outlives the store TLex owns.
struct StoreLog {
    lexor::learn::Cards cards;  // what the store holds at open
    std::vector<StoredAnswer> answers;
    int seen = 0;
    int opens = 0;
    QString dictionary;
};

// Holds only a reference to the log, so the log must outlive the window that owns this store.
class FakeStore : public lexor::progress::Store {
public:
    explicit FakeStore(StoreLog& log) : log_(log) {}
    bool readCards(lexor::learn::Cards& cards, QString*) override
    {
        cards = log_.cards;
        return true;
    }
    // The answers come back with the same first field and time, differing only in knew, so nothing
    // that depends on their spacing in time can be tested through this fake.
    bool readAnswers(std::vector<lexor::learn::Answer>& answers, QString*) override
    {
        answers.clear();
        for (const StoredAnswer& a : log_.answers)
            answers.push_back({1, kNow, a.knew});
        return true;
    }
    // Keeps both the answer and the card computed for it, so tests can check the schedule as well
    // as the click. Lex is tested for null first because the global is unset until the window's
    // constructor has returned.
    bool storeAnswer(const std::string& line, const lexor::learn::Card& card, bool knew, std::int64_t,
                     QString*) override
    {
        log_.answers.push_back({line, knew, Lex && Lex->isVisible()});
        log_.cards[line] = card;
        return true;
    }
    bool storeSeen(std::int64_t, QString*) override
    {
        ++log_.seen;
        return true;
    }

private:
    StoreLog& log_;
};

}  // namespace

// Qt Test runs init() before and cleanup() after each test slot, so the fields below start afresh
// every time. The seams installed in init() read them when called, not when installed, which is
// why a test can still change windowFound after start().
class LearningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    StoreLog log;
    QStringList errors;
    QString openError;        // set: the store cannot be opened, for this reason
    QString setAside;         // set: the store was damaged and renamed to this
    bool windowFound = true;  // the "Успехи" window's module is there

    QString path(const QString& name) const { return dir->filePath(name); }

    // The file is closed when f goes out of scope, so its contents are on disk before the window
    // reads them. A failed open marks the test as failed but returns only from this helper.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // extras goes last so that its keys fall under [Extras]; callers end each key with their own
    // line break. wordCount is the starting place in the dictionary: 2 is the first entry, "cat".
    void start(const QByteArray& extras, int wordCount = 2)
    {
        writeFile("lexor.ini", "[General]\r\nDic=" + path("words.lofw").toUtf8()
                                   + "\r\n[TextOut]\r\nInterval=2\r\nDelay=3\r\n[Status]\r\nWordCount="
                                   + QByteArray::number(wordCount) + "\r\n[Extras]\r\n" + extras);
        Lex = new TLex();
    }

    static void click(Qt::MouseButton button) { QTest::mouseClick(Lex->TextLabel, button); }

    // Gives an empty string for a hidden window, so one comparison checks both the text and that
    // the word is on screen.
    QString shown() const { return Lex->isVisible() ? Lex->TextLabel->text() : QString(); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        log = {};
        errors.clear();
        openError.clear();
        setAside.clear();
        windowFound = true;
        auto& s = lexor::kit::seams();
        s.progressWindowFound = [this] { return windowFound; };
        s.settingsPath = [this] { return path("lexor.ini"); };
        s.message = [this](const QString& t) { errors << t; };
        s.errorReport = [this](const QString& t) { errors << t; };
        s.nowMs = [] { return kNow; };
        s.openProgress = [this](const QString& file, const QString& dictionary) {
            ++log.opens;
            log.dictionary = dictionary;
            lexor::progress::OpenResult r;
            // The store is expected beside the settings file. A different path makes the opening
            // fail, so a test that counts stored answers would fail too.
            if (file != path("lexor-progress.sqlite"))
                r.error = "wrong place: " + file;
            else if (!openError.isEmpty())
                r.error = openError;
            else
                r.store = std::make_unique<FakeStore>(log);
            // Independent of the branches above: a result can carry a working store and the notice
            // about the damaged one together.
            if (!setAside.isEmpty()) {
                r.setAside = setAside;
                r.damage = QStringLiteral("файл повреждён");
            }
            return r;
        };
        // The order matters: tests expect "cat", "dog", "sun", "sea" at places 2 to 5. A card's
        // key is the two sides joined by "#", as in "cat#кошка".
        const std::string bytes = lexor::dict::encodeRows(
            {{"cat", "кошка"}, {"dog", "собака"}, {"sun", "солнце"}, {"sea", "море"}});
        writeFile("words.lofw", QByteArray::fromStdString(bytes));
    }

    void cleanup()
    {
        // The window goes before the seams are reset and while the log still exists, since its
        // store refers to that log. Clearing the pointer keeps later checks of Lex from seeing a
        // deleted window.
        delete Lex;
        Lex = nullptr;
        lexor::kit::resetSeams();
    }

    void withoutAdaptNothingChanges()
    {
        start("");
        QCOMPARE(log.opens, 0);
        QVERIFY(!TLexTestAccess::progressMenu());
        QVERIFY(Lex->TextLabel->toolTip().isEmpty());
        Lex->MainTimerTimer();
        click(Qt::LeftButton);
        // A click is no answer: the word stays its time.
        QCOMPARE(shown(), QStringLiteral(" cat - кошка "));
        QVERIFY(Lex->HideTimer->isActive());
        QVERIFY(errors.isEmpty());
    }

    void clicksAnswerAndTheWordGoesAtOnce()
    {
        start("Adapt=1\r\n");
        QCOMPARE(log.opens, 1);
        QCOMPARE(log.dictionary, path("words.lofw"));
        QVERIFY(!Lex->TextLabel->toolTip().isEmpty());
        QVERIFY(TLexTestAccess::progressMenu() && TLexTestAccess::progressMenu()->isVisible());

        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" cat - кошка "));
        click(Qt::LeftButton);
        QVERIFY(!Lex->isVisible());
        // The next word after the interval, as after a hide.
        QVERIFY(Lex->MainTimer->isActive());
        // Interval=2 is in minutes: 2 * 60000 ms = 120000.
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QVERIFY(!Lex->HideTimer->isActive());

        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" dog - собака "));
        click(Qt::RightButton);
        QVERIFY(!Lex->isVisible());

        QCOMPARE(log.answers.size(), 2u);
        QCOMPARE(log.answers[0].line, std::string("cat#кошка"));
        QVERIFY(log.answers[0].knew);
        QVERIFY(log.answers[0].windowWasUp);
        QCOMPARE(log.answers[1].line, std::string("dog#собака"));
        QVERIFY(!log.answers[1].knew);
        // "не знаю" brings the word back the same day; "знаю" days later.
        QCOMPARE(log.cards.at("dog#собака").dueMs, kNow + lexor::learn::kRelearnMs);
        QVERIFY(log.cards.at("cat#кошка").dueMs >= kNow + lexor::learn::kDayMs);
        QCOMPARE(log.seen, 0);
        // Starting at 2, the two new words shown moved the place to 3 and then 4.
        QCOMPARE(CurrentWord, 4);
        // A second click on a word that is gone answers nothing.
        click(Qt::LeftButton);
        QCOMPARE(log.answers.size(), 2u);
        QVERIFY(errors.isEmpty());
    }

    void dueWordsComeFirstAndKeepThePlace()
    {
        lexor::learn::Card overdue;
        overdue.stability = 3;
        overdue.difficulty = 5;
        overdue.lastMs = kNow - 5 * lexor::learn::kDayMs;
        overdue.dueMs = kNow - 2 * lexor::learn::kDayMs;
        overdue.reps = 1;
        overdue.knew = true;
        lexor::learn::Card lessOverdue = overdue;
        lessOverdue.dueMs = kNow - lexor::learn::kDayMs;
        lexor::learn::Card notYet = overdue;
        notYet.dueMs = kNow + lexor::learn::kDayMs;
        // Against kNow, "sun" is two days overdue, "sea" one day, and "cat" is due tomorrow. The
        // expected order is thus "sun", "sea", then the first word without a card.
        log.cards = {{"sea#море", lessOverdue}, {"sun#солнце", overdue}, {"cat#кошка", notYet}};
        start("Adapt=1\r\n");

        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" sun - солнце "));
        // A due word is shown out of turn, so the place stays at 2. It moves only with the new
        // words: "cat" at 2 is passed over, "dog" at 3 is shown, and 4 is left.
        QCOMPARE(CurrentWord, 2);
        // Not answered: only seen, and it waits behind the others.
        Lex->HideTimerTimer();
        QCOMPARE(log.seen, 1);
        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" sea - море "));
        click(Qt::LeftButton);
        // Then new words from the place, skipping the known "cat".
        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" dog - собака "));
        QCOMPARE(CurrentWord, 4);
        QCOMPARE(log.answers.size(), 1u);
    }

    void aClickBeforeTheRevealCounts()
    {
        start("Adapt=1\r\nRevealAfter=5\r\n");
        Lex->MainTimerTimer();
        QCOMPARE(shown(), QStringLiteral(" cat "));
        QVERIFY(TLexTestAccess::revealTimer()->isActive());
        click(Qt::RightButton);
        QVERIFY(!Lex->isVisible());
        // The click has to stop the pending reveal as well as hide the word; otherwise the timer
        // would still fire for a word already answered.
        QVERIFY(!TLexTestAccess::revealTimer()->isActive());
        QVERIFY(Lex->MainTimer->isActive());
        QCOMPARE(log.answers.size(), 1u);
        QVERIFY(!log.answers[0].knew);
    }

    void aStoreThatCannotBeOpenedLeavesPlainOrder()
    {
        openError = QStringLiteral("файл занят другой программой");
        start("Adapt=1\r\n");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(openError)
                     && errors[0].contains(QDir::toNativeSeparators(path("lexor-progress.sqlite"))),
                 qPrintable(errors[0]));
        // With no store a click is not an answer, so the word stays up and the hide handler has to
        // end its turn. The words follow dictionary order.
        for (const char* expected : {" cat - кошка ", " dog - собака "}) {
            Lex->MainTimerTimer();
            QCOMPARE(shown(), QString::fromUtf8(expected));
            click(Qt::LeftButton);
            QVERIFY(Lex->isVisible());
            Lex->HideTimerTimer();
        }
        // Reported once a run, not at every reload.
        Lex->LoadINIOptions();
        QCOMPARE(errors.size(), 1);
    }

    void aDamagedStoreSetAsideIsReported()
    {
        // openError stays empty, so the opening yields this notice and a usable store at once.
        setAside = path("lexor-progress.sqlite.damaged-20261217-120000");
        start("Adapt=1\r\n");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(setAside))
                     && errors[0].contains(QStringLiteral("файл повреждён")),
                 qPrintable(errors[0]));
        // A new store is in use.
        Lex->MainTimerTimer();
        click(Qt::LeftButton);
        QCOMPARE(log.answers.size(), 1u);
    }

    void progressWindowGetsTheFigures()
    {
        // One card among four words: the three without a card count as new, and this one,
        // remembered and not yet due, counts as known.
        log.cards = {{"sea#море", {}}};
        log.cards["sea#море"].knew = true;
        log.cards["sea#море"].dueMs = kNow + lexor::learn::kDayMs;
        start("Adapt=1\r\n");
        // Below "Мой словарь".
        const QList<QAction*> actions = Lex->MainMenu->actions();
        QCOMPARE(actions.indexOf(TLexTestAccess::progressMenu()) + 1, actions.indexOf(Lex->OptionsMenu));
        QCOMPARE(TLexTestAccess::progressMenu()->text(), QStringLiteral("Успехи"));

        lexor::learn::Report got;
        QPointer<QWidget> window;
        // Replaced after start(), as the seam is needed only when the menu item is triggered. The
        // lambda refers to locals of this test, and cleanup() resets the seams before another test
        // runs.
        lexor::kit::seams().progressWindow = [&](const lexor::learn::Report& report, QString*) {
            got = report;
            window = new QWidget;
            // Queued with the window as its context, so it runs from the event loop while
            // trigger() is still waiting for the window to close. Closing it there lets trigger()
            // return.
            QTimer::singleShot(0, window, [&] {
                // The cycle waits while the window is open.
                QVERIFY(!Lex->MainTimer->isActive());
                QVERIFY(!TLexTestAccess::progressMenu()->isEnabled());
                window->close();
            });
            return window.data();
        };
        TLexTestAccess::progressMenu()->trigger();
        // The guarded pointer is null only if the window was deleted, not merely closed, by the
        // time trigger() returned.
        QVERIFY(!window);
        QVERIFY(TLexTestAccess::progressMenu()->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
        QCOMPARE(got.counts.newWords, 3);
        QCOMPARE(got.counts.known, 1);
        QCOMPARE(got.counts.learning, 0);

        // Without its module the window is reported and nothing else happens.
        lexor::kit::seams().progressWindow = [](const lexor::learn::Report&, QString* error) -> QWidget* {
            *error = QStringLiteral("модуль окна не загружен");
            return nullptr;
        };
        TLexTestAccess::progressMenu()->trigger();
        // A count of one also shows that the successful opening before it reported nothing.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("модуль окна не загружен")));
        QVERIFY(TLexTestAccess::progressMenu()->isEnabled());
    }

    // Without the window's module "Успехи" could only fail: it is left out
    // of the menu while answers are still stored, and comes back with the
    // module at the next reload.
    void withoutTheWindowsModuleTheItemIsLeftOut()
    {
        // Set before start(), because the item's visibility is decided when the settings are
        // loaded.
        windowFound = false;
        start("Adapt=1\r\n");
        QVERIFY(TLexTestAccess::learning());
        QVERIFY(TLexTestAccess::progressMenu());
        QVERIFY(!TLexTestAccess::progressMenu()->isVisible());
        Lex->MainTimerTimer();
        click(Qt::LeftButton);
        QCOMPARE(log.answers.size(), 1u);

        windowFound = true;
        Lex->LoadINIOptions();
        QVERIFY(TLexTestAccess::progressMenu()->isVisible());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    void switchingAdaptOffClosesTheStoreAndHidesTheItem()
    {
        start("Adapt=1\r\n");
        QVERIFY(TLexTestAccess::learning());
        // Replaces the whole file, so the reload sees Adapt=0 and no [TextOut] or [Status]
        // section.
        writeFile("lexor.ini", "[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Extras]\r\nAdapt=0\r\n");
        Lex->LoadINIOptions();
        QVERIFY(!TLexTestAccess::learning());
        // The item still exists after the switch and is only hidden, unlike a window started
        // without Adapt, where the pointer is null.
        QVERIFY(!TLexTestAccess::progressMenu()->isVisible());
        // Still the one opening from start(): the reload with Adapt=0 did not open the store
        // again.
        QCOMPARE(log.opens, 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(LearningTest)
#include "learning_test.moc"
