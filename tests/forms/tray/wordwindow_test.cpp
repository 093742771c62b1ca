// The word window, its cycle, the tray menu and the window command, on the
// offscreen platform with the desktop's dialogs replaced.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "cycle/wordcycle.h"
#include "dict/dictcodec.h"
#include "kit/Help.h"
#include "kit/Quit.h"
#include "kit/Seams.h"
#include "lexaccess.h"
#include "tray/MainUnit.h"

namespace {

// Returns an empty array when the file cannot be opened, so a settings file that was not written
// fails the contains() and equality checks of the tests instead of needing a check of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so a second call for the same path replaces the file whole. The folder has to exist
// already, as QFile does not create one.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing QVERIFY returns from this helper alone: the test is marked failed, but its body
    // goes on after the call.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// Each test drives one real TLex through the global Lex. The ticks are mostly made by calling the
// timer slots directly, so minutes of waiting cost nothing, and a test then reads the label, the
// timers and the stored settings file. Everything the program would show, open or store outside
// goes through the seams set in init(), into the lists below or the temporary folder.
class WordWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Notices and error reports arrive through two different seams. A test without a dictionary
    // can therefore still demand an exact number of errors, because the missing dictionary is told
    // in messages.
    QStringList messages;
    QStringList errors;
    QList<QUrl> opened;

    QString path(const QString& name) const { return dir->filePath(name); }

    // Encodes with the program's own codec, so the loader gets a real dictionary file. The rows
    // keep their order, which the cycle tests rely on. A subfolder in the name must have been made
    // before.
    void writeDictionary(const QString& name, const std::vector<lexor::dict::Row>& rows)
    {
        const std::string bytes = lexor::dict::encodeRows(rows);
        writeAll(path(name), QByteArray::fromStdString(bytes));
    }

    void writeIni(const QByteArray& text) { writeAll(path("lexor.ini"), text); }

    // A reader that stands in for a big dictionary: reading `slowPath` waits
    // until `release` or a cancel (30 s at most), and notes the cancel.
    struct SlowReader {
        QString slowPath;
        // Atomic because the reader sleeps in its loop while a timer callback on the test's thread
        // sets this flag, so the two run on different threads.
        std::atomic<bool> release{false};
        std::atomic<bool> sawCancel{false};
    };
    // The lambda keeps a reference to r, so the SlowReader must outlive any load started after
    // this call. The tests declare it before start() for that reason.
    void installSlowReader(SlowReader& r)
    {
        lexor::kit::seams().readWordList = [&r](const QString& file, lexor::dict::WordList& list,
                                                const std::function<bool()>& cancelled) {
            // Other files are read at once. This lets a test start a second, quick load while the
            // first one is still held back.
            if (file == r.slowPath) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                // Three ways out: the test releases the reader, the program cancels the load, or
                // 30 s pass, which keeps a program that does neither from blocking the run for
                // good.
                while (!r.release && !cancelled() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Asked again after the wait, so a release or a timeout without a cancel leaves
                // this false. That is how a test tells a dropped load from one that merely ended.
                r.sawCancel = cancelled();
            }
            // The real loader gets the same cancel function, so after a cancelled wait it can
            // still see that its result is no longer wanted.
            return lexor::dict::loadWordList(file, list, cancelled);
        };
    }

    // The constructor runs the whole start, including the dictionary load, and handles events
    // while it waits. A zero timer set before this call therefore fires in the middle of the load,
    // as the tests with a SlowReader need.
    void start() { Lex = new TLex(); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // gets a new folder and empty lists. The old folder is removed when the pointer is replaced.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        messages.clear();
        errors.clear();
        opened.clear();
        auto& s = lexor::kit::seams();
        // The path is worked out at each call, so a test can install another function after
        // start() and have later stores go elsewhere while the settings already read stay in
        // force.
        s.settingsPath = [this] { return path("lexor.ini"); };
        s.message = [this](const QString& t) { messages << t; };
        s.errorReport = [this](const QString& t) { errors << t; };
        s.openUrl = [this](const QUrl& u) { opened << u; };
        // This host counts as no site configured: the help test expects the local page for it. A
        // test of the online page replaces this function.
        s.siteBase = [] { return QStringLiteral("http://lexor.example"); };
        // Three entries, for which WordTotal is 4: entry numbers start at 2, so "cat" is 2, "dog"
        // is 3 and the markup line is 4. The expected WordCount values below follow from this.
        writeDictionary("words.lofw", {{"cat", "кошка"}, {"dog", "собака"}, {"<b>bold</b>", "жирный"}});
    }

    // Lex goes first because its destructor stores the position through the settingsPath seam.
    // With the seams reset before that, the store would miss the test's folder.
    void cleanup()
    {
        delete Lex;
        // Tests that delete Lex themselves set it to nullptr too. The delete above then does
        // nothing instead of freeing the same object twice.
        Lex = nullptr;
        lexor::kit::resetSeams();
    }

    void firstStartWithoutSettings()
    {
        // The default dictionary is looked up beside lexor.ini, and named
        // with the folder it was looked for in.
        start();
        // One notice for the settings and one for the dictionary, in this order. The start goes on
        // after both: the tray text, the default look and the running cycle are checked next.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0],
                 QStringLiteral("Файл настроек не найден.\rЗайдите в настройки программы и нажмите \"Сохранить\" для "
                                "создания нового файла настроек.\rЛибо переустановите программу."));
        QCOMPARE(messages[1], QStringLiteral("Lexor 1.7 beta - Ошибка открытия словаря \"")
                                  + QDir::toNativeSeparators(path("main.lofw"))
                                  + QStringLiteral("\": нет такого файла или папки."));
        QCOMPARE(Lex->TrayIcon->toolTip(), QStringLiteral("Lexor 1.7 beta - Изучение иностранных слов"));
        // Interval is in minutes and Delay in seconds, while QTimer counts milliseconds: the
        // default of 5 minutes gives 300000, and 1 second gives 1000.
        QCOMPARE(Lex->MainTimer->interval(), 5 * 60000);
        QCOMPARE(Lex->HideTimer->interval(), 1000);
        QVERIFY(Lex->MainTimer->isActive());
        QVERIFY(!Lex->HideTimer->isActive());
        QVERIFY(!Lex->isVisible());
        QCOMPARE(Lex->TextLabel->font().pointSize(), 16);
        QCOMPARE(Lex->TextLabel->font().family(), QStringLiteral("Tahoma"));
        QVERIFY(!Lex->TextLabel->font().bold() && !Lex->TextLabel->font().italic());
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::Window), QColor(0, 128, 192));
        // 2 is the number of the first entry, so a first start begins at the top of the
        // dictionary.
        QCOMPARE(CurrentWord, 2);

        delete Lex;
        Lex = nullptr;
        // Compared as a whole: the exit creates the file with nothing but the position, so
        // defaults the user did not choose are not written down.
        QCOMPARE(readAll(path("lexor.ini")), QByteArray("[Status]\r\nWordCount=2\r\n"));

        messages.clear();
        start();
        // Checks one notice and not an empty list, because the dictionary is still absent. The
        // file written by the exit above is enough to silence the settings notice.
        QVERIFY(!messages.join('\n').contains("Файл настроек не найден"));
    }

    // A relative Dic lies beside lexor.ini whatever folder the program was
    // started in: a logon or an autostart entry starts it elsewhere. The
    // working folder holds a dictionary of the same name that must not load.
    void relativeDicIsTakenFromTheSettingsFolder_data()
    {
        QTest::addColumn<QByteArray>("dic");
        QTest::newRow("plain name") << QByteArray("words.lofw");
        QTest::newRow("in a subfolder") << QByteArray("sub/en.lofw");
        QTest::newRow("quoted, up and down") << QByteArray("\"./sub/../sub/en.lofw\"");
        // An empty value stands for a settings file without a Dic line. The test then expects
        // main.lofw from the settings folder.
        QTest::newRow("default") << QByteArray();
    }
    void relativeDicIsTakenFromTheSettingsFolder()
    {
        QFETCH(QByteArray, dic);
        QVERIFY(QDir(dir->path()).mkdir("sub"));
        // All three candidates hold the same single entry, so one expected line serves all rows,
        // whichever of these files the row selects.
        writeDictionary("sub/en.lofw", {{"cat", "кошка"}});
        writeDictionary("main.lofw", {{"cat", "кошка"}});
        writeDictionary("words.lofw", {{"cat", "кошка"}});
        QTemporaryDir elsewhere;
        const std::string decoy = lexor::dict::encodeRows({{"decoy", "приманка"}});
        for (const char* name : {"words.lofw", "main.lofw"})
            writeAll(elsewhere.filePath(name), QByteArray::fromStdString(decoy));
        QVERIFY(QDir(elsewhere.path()).mkdir("sub"));
        writeAll(elsewhere.filePath("sub/en.lofw"), QByteArray::fromStdString(decoy));
        // The default row still needs a settings file, or the notice about a missing one would
        // break the check for no messages. The Delay line gives it harmless content.
        writeIni(dic.isEmpty() ? QByteArray("[TextOut]\r\nDelay=3\r\n") : "[General]\r\nDic=" + dic + "\r\n");

        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        // Restores the working folder on early returns too, which a failing QVERIFY or QCOMPARE
        // makes. It is declared after elsewhere and so runs first, before that folder is removed.
        const auto back = qScopeGuard([&] { QDir::setCurrent(oldCwd); });
        start();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The decoy also has one entry and would give 2 as well. This line shows that something
        // was loaded; the label text below shows that it was the right file.
        QCOMPARE(WordTotal, 2);
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "));
        // The file keeps the name as the user wrote it.
        Lex->HideTimerTimer();
        delete Lex;
        Lex = nullptr;
        QVERIFY(readAll(path("lexor.ini")).contains(dic.isEmpty() ? QByteArray("Delay=3") : "Dic=" + dic));
    }

    void ticksShowTheLinesInFileOrderAndWrap()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[TextOut]\r\nInterval=2\r\nDelay=7\r\nPosition=3\r\n");
        start();
        QVERIFY(messages.isEmpty());
        QCOMPARE(WordTotal, 4);
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QCOMPARE(Lex->HideTimer->interval(), 7000);
        // Four expected lines for three entries: the last one repeats the first and so covers the
        // step from entry 4 back to entry 2.
        const QStringList expected = {" cat - кошка ", " dog - собака ", " <b>bold</b> - жирный ", " cat - кошка "};
        for (const QString& line : expected) {
            // Calls the slot without waiting for the timer. One tick and one hide make a full
            // round, and exactly one of the two timers runs in each half, so the display time and
            // the interval do not overlap.
            Lex->MainTimerTimer();
            QCOMPARE(Lex->TextLabel->text(), line);
            QVERIFY(Lex->isVisible());
            QVERIFY(!Lex->MainTimer->isActive());
            QVERIFY(Lex->HideTimer->isActive());
            // Top-right corner, framing the label exactly.
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QCOMPARE(Lex->size(), Lex->TextLabel->size());
            // Position 3 is the top right: the left edge is the screen width less the label width.
            // On a screen 800 wide a label of 150 would stand at x = 650, y = 0.
            QCOMPARE(Lex->pos(), QPoint(screen.width() - Lex->TextLabel->width(), 0));
            Lex->HideTimerTimer();
            QVERIFY(!Lex->isVisible());
            QVERIFY(Lex->MainTimer->isActive());
            QVERIFY(!Lex->HideTimer->isActive());
        }
        // Markup in a dictionary line is shown as it stands.
        QCOMPARE(Lex->TextLabel->textFormat(), Qt::PlainText);
    }

    void storedPositionPlacesTheWindow()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nPosition=9\r\n");
        start();
        Lex->MainTimerTimer();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Position 9 is the bottom right, so both coordinates depend on the window's size. This
        // holds only if the window is sized to the new text before it is placed.
        QCOMPARE(Lex->pos(), QPoint(screen.width() - Lex->width(), screen.height() - Lex->height()));
    }

    void wrapOfStoredPositions_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        // With three entries the valid numbers are 2 to 4. Anything below or above falls back to
        // 2, the first entry, while 3 is taken as it is and shows "dog".
        QTest::newRow("0") << 0 << " cat - кошка ";
        QTest::newRow("-5") << -5 << " cat - кошка ";
        QTest::newRow("2") << 2 << " cat - кошка ";
        QTest::newRow("3") << 3 << " dog - собака ";
        QTest::newRow("total+1") << 5 << " cat - кошка ";
        // The largest int: adding one to it before comparing it with the total would overflow.
        QTest::newRow("huge") << 2147483647 << " cat - кошка ";
    }

    void wrapOfStoredPositions()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[Status]\r\nWordCount=" + QByteArray::number(stored) + "\r\n");
        start();
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), shown);
    }

    void emptyDictionaryShowsNothingAndWaits()
    {
        writeDictionary("empty.lofw", {});
        writeIni("[General]\r\nDic=" + path("empty.lofw").toUtf8() + "\r\n");
        start();
        // One more than the number of entries, so an empty dictionary gives 1. A total of 0 is
        // what the loading tests see before any dictionary is there.
        QCOMPARE(WordTotal, 1);
        Lex->MainTimerTimer();
        QVERIFY(!Lex->isVisible());
        // The tick has to leave the main timer running although no word came. No hide follows that
        // could start it again, so the cycle would otherwise stand still.
        QVERIFY(Lex->MainTimer->isActive());
        QVERIFY(!Lex->HideTimer->isActive());
    }

    void exitWhileAWordIsShownStoresTheNextIndex()
    {
        writeIni("; my settings\r\n[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\nOwnKey=kept\r\n[Status]\r\nWordCount=3\r\n");
        start();
        Lex->MainTimerTimer();  // shows entry 3
        QVERIFY(Lex->isVisible());
        delete Lex;
        Lex = nullptr;
        const QByteArray ini = readAll(path("lexor.ini"));
        // The number moves on when the word is shown, not when it is hidden. An exit in between
        // therefore stores 4 after entry 3 was displayed, and the next start does not repeat it.
        QVERIFY(ini.contains("[Status]\r\nWordCount=4\r\n"));
        QVERIFY(ini.startsWith("; my settings\r\n"));
        QVERIFY(ini.contains("OwnKey=kept"));
    }

    void hiddenWordIsStoredAtOnce()
    {
        // The program may end without an orderly exit: each hidden word's
        // successor is stored right away, everything else kept.
        writeIni("; my settings\r\n[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\nOwnKey=kept\r\n[Status]\r\nWordCount=3\r\n");
        start();
        Lex->MainTimerTimer();
        Lex->HideTimerTimer();
        QVERIFY(Lex->MainTimer->isActive());
        // Read while Lex still exists, so the value must come from the store made at the hide and
        // not from the one in the destructor.
        const QByteArray ini = readAll(path("lexor.ini"));
        QVERIFY2(ini.contains("[Status]\r\nWordCount=4\r\n"), ini.constData());
        QVERIFY(ini.startsWith("; my settings\r\n") && ini.contains("OwnKey=kept"));
        QVERIFY(errors.isEmpty());
    }

    void failedStoreAfterAWordIsReportedOnce()
    {
        // A regular file where a folder is expected makes any store below it fail, whatever rights
        // the user running the test has.
        writeAll(path("notadir"), "x");
        writeAll(path("lexor.ini"), "[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        // Switched after the start, so the settings and the dictionary load normally and just the
        // later stores fail.
        lexor::kit::seams().settingsPath = [this] { return path("notadir/lexor.ini"); };
        for (int i = 0; i < 3; ++i) {
            Lex->MainTimerTimer();
            Lex->HideTimerTimer();
        }
        // Three hides mean three failed stores but one report, so a user with a read-only folder
        // is not interrupted at each word. The cycle has to keep running all the same.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QDir::toNativeSeparators("notadir/lexor.ini")));
        QVERIFY(Lex->MainTimer->isActive());
    }

    void badColourIsReportedAndTheRestApplies()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[TextOut]\r\nColor=notacolour\r\nBgColor=clRed\r\nSize=30\r\nInterval=3\r\n"
                   "Delay=4\r\nStyle=3\r\nFont=DejaVu Sans\r\n");
        start();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains("notacolour"));
        // Each setting is applied by itself: the unreadable Color costs neither the background nor
        // the size, font, style and times that stand after it.
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(Lex->TextLabel->font().pointSize(), 30);
        QCOMPARE(Lex->MainTimer->interval(), 180000);
        QCOMPARE(Lex->HideTimer->interval(), 4000);
        // Style 3 sets both bold and italic.
        QVERIFY(Lex->TextLabel->font().bold() && Lex->TextLabel->font().italic());
        QCOMPARE(Lex->TextLabel->font().family(), QStringLiteral("DejaVu Sans"));
    }

    void unreadableBackgroundLeavesAReadableWord()
    {
        writeIni("[TextOut]\r\nBgColor=notacolour\r\n");
        start();
        // Just the colour counts here. The settings name no dictionary, but that notice goes to
        // messages.
        QCOMPARE(errors.size(), 1);
        // White on the layout's own dark blue, not on the toolkit's light grey.
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::Window), QColor(0, 128, 192));
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void lineSeparatorsAndLongLinesStayOneBoundedLine()
    {
        // U+2028 and U+2029 would break the label's line although they are no ordinary newlines,
        // so the expected text has a space in their place. The second word of ten million letters
        // is far beyond any window.
        writeDictionary("words.lofw", {{"a\u2028b", "c\u2029d"}, {std::string(10'000'000, 'w'), "x"}});
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" a b - c d "));
        Lex->HideTimerTimer();
        Lex->MainTimerTimer();
        // Cut to a window the platform allows; at the top right the end stays.
        QVERIFY(Lex->TextLabel->text().size() <= 4001);
        QVERIFY(Lex->width() <= lexor::cycle::kMaxWindowWidth);
        QVERIFY(Lex->TextLabel->text().startsWith(QStringLiteral("…w")));
        QVERIFY(Lex->TextLabel->text().endsWith(QStringLiteral("w - x ")));
    }

    void cp1251SettingsOfAnOlderVersion()
    {
        // Dic names a folder in Cyrillic, and the file is in cp1251.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Словари")));
        QVERIFY(QFile::copy(path("words.lofw"), path(QStringLiteral("Словари/words.lofw"))));
        const QByteArray before = "; \xCC\xEE\xE8 \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n[General]\r\nDic="
                                  + dir->path().toUtf8()
                                  + "/\xD1\xEB\xEE\xE2\xE0\xF0\xE8/words.lofw\r\n"
                                    "[Status]\r\nWordCount=3\r\n";
        // Written as raw bytes: the Cyrillic ones are cp1251 and would not decode as UTF-8. The
        // empty message list below shows that the folder name was still understood and the
        // dictionary found.
        writeIni(before);
        start();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(WordTotal, 4);
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" dog - собака "));
        Lex->HideTimerTimer();
        // Only the position changed: every other byte stays.
        QByteArray after = before;
        after.replace("WordCount=3", "WordCount=4");
        // Compares the whole file. Storing the position must neither convert the text to another
        // encoding nor touch the comment or the line ends.
        QCOMPARE(readAll(path("lexor.ini")), after);
    }

    void longEntriesFitTheWidestWindow_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("position");
        QTest::newRow("3000 at the default size, top right") << 3000 << 16 << 3;
        QTest::newRow("700 at size 72, top right") << 700 << 72 << 3;
        QTest::newRow("700 at size 72, bottom right") << 700 << 72 << 9;
        QTest::newRow("700 at size 72, top left") << 700 << 72 << 1;
        // 1 and 5 lie outside the right-hand column, and 3 and 9 in it. The test expects the cut
        // at opposite ends of the line for these two groups.
        QTest::newRow("700 at size 72, centre") << 700 << 72 << 5;
    }

    void longEntriesFitTheWidestWindow()
    {
        QFETCH(int, chars);
        QFETCH(int, size);
        QFETCH(int, position);
        // Letters wide in any font; the line's two ends tell which side stays.
        const std::string word = "START" + std::string(chars, 'W');
        writeDictionary("words.lofw", {{word, "END"}});
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nSize=" + QByteArray::number(size)
                 + "\r\nPosition=" + QByteArray::number(position) + "\r\n");
        start();
        Lex->MainTimerTimer();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(Lex->width() <= lexor::cycle::kMaxWindowWidth, qPrintable(QString::number(Lex->width())));
        // Shortened no more than needed: the window is nearly as wide as allowed.
        QVERIFY(Lex->width() > lexor::cycle::kMaxWindowWidth - 500);
        QCOMPARE(Lex->size(), Lex->TextLabel->size());
        const QString text = Lex->TextLabel->text();
        // Positions are numbered 1 to 9 in rows of three, so multiples of 3 form the right-hand
        // column: 3 % 3 and 9 % 3 are 0, while 1 and 5 leave 1 and 2.
        if (position % 3 == 0) {
            // A label wider than the screen at the right edge shows the end.
            QCOMPARE(Lex->x(), screen.width() - Lex->width());
            QVERIFY(text.startsWith(QStringLiteral("…W")));
            QVERIFY(text.endsWith(QStringLiteral("W - END ")));
        } else {
            // Outside the right-hand column the beginning of the line stays, so the word itself
            // remains readable and the ellipsis takes the place of the end.
            QVERIFY(text.startsWith(QStringLiteral(" STARTW")));
            QVERIFY(text.endsWith(QStringLiteral("W…")));
        }
    }

    void colourTextsAndStyles_data()
    {
        QTest::addColumn<QByteArray>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("upper-case name") << QByteArray("CLRED") << QColor(255, 0, 0);
        // The red part is the lowest byte of the number, unlike in an #RRGGBB text: 255 is $0000FF
        // and gives pure red, not blue.
        QTest::newRow("decimal") << QByteArray("255") << QColor(255, 0, 0);
        QTest::newRow("hex") << QByteArray("$000000FF") << QColor(255, 0, 0);
        QTest::newRow("quoted") << QByteArray("\"clLime\"") << QColor(0, 255, 0);
    }

    void colourTextsAndStyles()
    {
        QFETCH(QByteArray, color);
        QFETCH(QColor, expected);
        writeIni("[TextOut]\r\nColor=" + color + "\r\nStyle=7\r\n");
        start();
        QVERIFY(errors.isEmpty());
        QCOMPARE(Lex->TextLabel->palette().color(QPalette::WindowText), expected);
        // An unknown style code keeps the style as it was.
        QVERIFY(!Lex->TextLabel->font().bold() && !Lex->TextLabel->font().italic());
    }

    void unwritableFolderAtExitIsReported()
    {
        // A settings path whose folder is a regular file cannot be written.
        writeAll(path("notadir"), "x");
        // Set before the start, so the settings cannot be read either. That counts as having no
        // settings file and goes to messages, which leaves the failed store at exit as the one
        // error.
        lexor::kit::seams().settingsPath = [this] { return path("notadir/lexor.ini"); };
        start();
        delete Lex;
        Lex = nullptr;
        QCOMPARE(errors.size(), 1);
    }

    void trayMenuItems()
    {
        start();
        // The actions include hidden ones. The name list fixes the complete order of ten, and the
        // visible list shows that the first three, TestMenu, StatisticMenu and ZeroMenu1, are not
        // displayed.
        const QList<QAction*> actions = Lex->MainMenu->actions();
        QStringList names, visible;
        for (QAction* a : actions) {
            names << a->objectName();
            if (a->isVisible())
                visible << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        // No pause item appears here, not even a hidden one, because these settings do not ask for
        // it.
        QCOMPARE(names, QStringList({"TestMenu", "StatisticMenu", "ZeroMenu1", "DicMenu", "OptionsMenu", "ZeroMenu2",
                                     "HelpMenu", "AboutMenu", "ZeroMenu", "MenuExit"}));
        QCOMPARE(visible,
                 QStringList({"Мой словарь", "Настройки", "-", "Онлайн помощь", "О программе ...", "-", "Выход"}));
        for (QAction* a : {Lex->DicMenu, Lex->OptionsMenu, Lex->HelpMenu, Lex->AboutMenu, Lex->MenuExit}) {
            QVERIFY(a->isEnabled());
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
            QVERIFY(a->shortcut().isEmpty());
        }
        QCOMPARE(Lex->TrayIcon->contextMenu(), Lex->MainMenu);
    }

    void helpOpensThePageAndLeavesTheCycle_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QUrl>("page");
        QTest::newRow("a site set at build time")
            << "http://words.example.org" << QUrl("http://words.example.org/lexor170help.html");
        // No site: the page shipped beside the program (the build folder has it too).
        QTest::newRow("no site") << "http://lexor.example"
                                 << QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/lexor-help.html");
    }

    void helpOpensThePageAndLeavesTheCycle()
    {
        QFETCH(QString, site);
        QFETCH(QUrl, page);
        lexor::kit::seams().siteBase = [site] { return site; };
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        // A word is put on display first, so the checks at the end can show that opening the help
        // neither hides it nor stops its hide timer, unlike the commands that open a window.
        Lex->MainTimerTimer();
        Lex->HelpMenu->trigger();
        QCOMPARE(opened, QList<QUrl>{page});
        // For the local page the file must really exist beside the test program, so the build has
        // to copy it there. A correct address alone is not enough.
        if (page.isLocalFile())
            QVERIFY(QFileInfo(page.toLocalFile()).isFile());
        QVERIFY(messages.isEmpty());
        QVERIFY(Lex->isVisible());
        QVERIFY(Lex->HideTimer->isActive());
    }

    void helpFileIsLookedForAsARegularFile()
    {
        using lexor::kit::FindHelpFile;
        QTemporaryDir first, second;
        // An empty string means that none of the folders has the page.
        QCOMPARE(FindHelpFile({first.path(), second.path()}), QString());
        // A folder or a FIFO of that name is no page to hand to a browser.
        QVERIFY(QDir(first.path()).mkdir("lexor-help.html"));
#ifndef Q_OS_WIN
        // mkfifo is a POSIX call, hence the condition around it. Opening a FIFO for reading waits
        // until something writes to it, so checking that the name exists would not be enough.
        QCOMPARE(mkfifo(QFile::encodeName(second.filePath("lexor-help.html")).constData(), 0600), 0);
#endif
        QCOMPARE(FindHelpFile({first.path(), second.path()}), QString());
        QTemporaryDir third;
        writeAll(third.filePath("lexor-help.html"), "<html></html>");
        // The folders are tried in the order given, and the unsuitable entries in the first two do
        // not end the search.
        QCOMPARE(FindHelpFile({first.path(), second.path(), third.path()}), third.filePath("lexor-help.html"));
    }

    void windowCommandPausesTheCycle_data()
    {
        QTest::addColumn<bool>("wordShown");
        QTest::newRow("word on display") << true;
        QTest::newRow("waiting") << false;
    }

    void windowCommandPausesTheCycle()
    {
        QFETCH(bool, wordShown);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        if (wordShown)
            Lex->MainTimerTimer();
        QWidget* window = nullptr;
        bool checked = false;
        bool afterRan = false;
        // Queued before the command, which returns after the window has closed. The callback
        // therefore runs in the event loop of the open window and sees the paused state from
        // inside.
        QTimer::singleShot(0, Lex, [&] {
            QVERIFY(window && window->isVisible());
            QVERIFY(!Lex->isVisible());
            QVERIFY(!Lex->MainTimer->isActive());
            QVERIFY(!Lex->HideTimer->isActive());
            // The item is disabled while its window is open, so the same window cannot be opened a
            // second time from the menu.
            QVERIFY(!Lex->DicMenu->isEnabled());
            checked = true;
            window->close();
        });
        // The command takes the menu item, a function that makes the window, one that destroys it,
        // and an optional step to run afterwards. Setting the pointer to null in the second lets
        // the test see that it was called.
        TLexTestAccess::windowCommand(
            Lex->DicMenu, [&] { return window = new QWidget(); },
            [&] {
                delete window;
                window = nullptr;
            },
            [&] { afterRan = true; });
        QVERIFY(checked);
        QVERIFY(afterRan);
        QVERIFY(!window);
        QVERIFY(Lex->DicMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
        // The interval starts afresh instead of going on where it stopped. With the default 300000
        // ms more than 295000 must remain; the 5 seconds allow for a slow machine.
        QCOMPARE(Lex->MainTimer->remainingTime() > Lex->MainTimer->interval() - 5000, true);
    }

    void twoWindowsKeepTheCyclePausedUntilTheLastCloses()
    {
        start();
        QWidget* first = nullptr;
        QWidget* second = nullptr;
        bool secondDone = false;
        QTimer::singleShot(0, Lex, [&] {
            // Queued before the second window opens, because the command below blocks. The pointer
            // is captured by reference and is set by the time this runs in the second window's
            // loop.
            QTimer::singleShot(0, Lex, [&] { second->close(); });
            TLexTestAccess::windowCommand(
                Lex->OptionsMenu, [&] { return second = new QWidget(); },
                [&] {
                    delete second;
                    second = nullptr;
                });
            // The first window is still open: no word may come yet.
            QVERIFY(!Lex->MainTimer->isActive());
            // Each item is released with its own window: the options can be opened again, while
            // the dictionary item waits for the first window, which closes two steps later.
            QVERIFY(Lex->OptionsMenu->isEnabled());
            QVERIFY(!Lex->DicMenu->isEnabled());
            secondDone = true;
            first->close();
        });
        TLexTestAccess::windowCommand(
            Lex->DicMenu, [&] { return first = new QWidget(); },
            [&] {
                delete first;
                first = nullptr;
            });
        QVERIFY(secondDone);
        QVERIFY(Lex->MainTimer->isActive());
        QVERIFY(Lex->DicMenu->isEnabled());
        // The count of open windows must return to zero. A leftover would keep the cycle paused
        // after the last window has gone.
        QCOMPARE(TLexTestAccess::openWindows(), 0);
    }

    void errorsInsideTheWindowStillRestoreTheCycle()
    {
        start();
        // Making the window fails and so does the step afterwards. Both texts are expected in
        // order, so the first exception must not skip the later step, and neither may escape the
        // command or leave the item disabled.
        TLexTestAccess::windowCommand(
            Lex->AboutMenu, []() -> QWidget* { throw std::runtime_error("window broke"); }, [] {},
            [] { throw std::runtime_error("after-step broke"); });
        QCOMPARE(errors, QStringList({"window broke", "after-step broke"}));
        QVERIFY(Lex->AboutMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
    }

    // ---- Pause

    QStringList visibleMenu() const
    {
        // Qt Test takes just the private slots that return void as tests, so this helper can stand
        // among them.
        QStringList visible;
        for (QAction* a : Lex->MainMenu->actions())
            if (a->isVisible())
                visible << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return visible;
    }

    void pauseKeepsThePlaceAndSurvivesARestart()
    {
        writeIni("; mine\r\n[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[Extras]\r\nPauseItem=1\r\n[Status]\r\nWordCount=3\r\n");
        start();
        QVERIFY(TLexTestAccess::pauseMenu());
        QCOMPARE(visibleMenu(), QStringList({"Мой словарь", "Настройки", "-", "Онлайн помощь", "О программе ...", "-",
                                             "Пауза", "-", "Выход"}));
        QVERIFY(TLexTestAccess::pauseMenu()->isCheckable() && !TLexTestAccess::pauseMenu()->isChecked());
        const QString tip = QStringLiteral("Lexor 1.7 beta - Изучение иностранных слов");
        QCOMPARE(Lex->TrayIcon->toolTip(), tip);

        // trigger() toggles a checkable item, as a click in the menu does. Checking it must stop
        // the timer, mark the tray text and store the state in one go.
        TLexTestAccess::pauseMenu()->trigger();
        QVERIFY(TLexTestAccess::pauseMenu()->isChecked());
        QCOMPARE(Lex->TrayIcon->toolTip(), tip + " (пауза)");
        QVERIFY(!Lex->MainTimer->isActive());
        // Read before any exit: the pause is stored at the moment of the click, and the user's
        // comment and the PauseItem line survive the rewrite.
        QByteArray ini = readAll(path("lexor.ini"));
        QVERIFY2(ini.contains("Paused=1\r\n") && ini.startsWith("; mine\r\n") && ini.contains("PauseItem=1"),
                 ini.constData());
        // A late tick shows nothing and leaves the place.
        Lex->MainTimerTimer();
        QVERIFY(!Lex->isVisible());
        QVERIFY(!Lex->MainTimer->isActive());
        QCOMPARE(CurrentWord, 3);

        delete Lex;
        Lex = nullptr;
        // Pausing and leaving does not move the place: it is still 3, so "dog" is the first word
        // after the pause ends further down.
        QVERIFY(readAll(path("lexor.ini")).contains("WordCount=3"));
        start();
        QVERIFY(TLexTestAccess::pauseMenu()->isChecked());
        QCOMPARE(Lex->TrayIcon->toolTip(), tip + " (пауза)");
        Lex->MainTimerTimer();
        QVERIFY(!Lex->isVisible());

        // Unchecking starts a full interval, then the next word comes.
        TLexTestAccess::pauseMenu()->trigger();
        QCOMPARE(Lex->TrayIcon->toolTip(), tip);
        QVERIFY(Lex->MainTimer->isActive());
        // The interval is a full one, so no word appears right after the click. The 5 seconds are
        // slack for a slow machine.
        QVERIFY(Lex->MainTimer->remainingTime() > Lex->MainTimer->interval() - 5000);
        QVERIFY(readAll(path("lexor.ini")).contains("Paused=0\r\n"));
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" dog - собака "));
        QVERIFY(errors.isEmpty());
    }

    void pauseWhileAWordIsShownLetsItFinish()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Extras]\r\nPauseItem=1\r\n");
        start();
        Lex->MainTimerTimer();
        TLexTestAccess::pauseMenu()->trigger();
        // The word stays its time; nothing follows it.
        QVERIFY(Lex->isVisible());
        QVERIFY(Lex->HideTimer->isActive());
        Lex->HideTimerTimer();
        QVERIFY(!Lex->isVisible());
        Lex->MainTimerTimer();
        QVERIFY(!Lex->isVisible());
        // One word was shown, which moved the number from 2 to 3. The tick made during the pause
        // did not count.
        QCOMPARE(CurrentWord, 3);

        // Unpaused while a word is on screen: the hide starts the interval.
        TLexTestAccess::pauseMenu()->trigger();
        Lex->MainTimerTimer();
        QVERIFY(Lex->isVisible());
        TLexTestAccess::pauseMenu()->trigger();
        TLexTestAccess::pauseMenu()->trigger();
        // Starting the interval at the click would let it run beside the word's display time. It
        // has to wait for the hide.
        QVERIFY(!Lex->MainTimer->isActive());
        Lex->HideTimerTimer();
        QVERIFY(Lex->MainTimer->isActive());
    }

    void whilePausedNoTimerRuns()
    {
        // Started paused, after a word that finishes its time, and after a
        // window from the menu: nothing ticks until "Пауза" is unchecked.
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[Extras]\r\nPauseItem=1\r\n[Status]\r\nPaused=1\r\n");
        start();
        // Reads the global Lex at each call and covers all three timers: the interval, the display
        // time and the reveal.
        const auto noTimer = [] {
            return !Lex->MainTimer->isActive() && !Lex->HideTimer->isActive()
                   && !TLexTestAccess::revealTimer()->isActive();
        };
        QVERIFY(noTimer());
        TLexTestAccess::pauseMenu()->trigger();
        Lex->MainTimerTimer();
        TLexTestAccess::pauseMenu()->trigger();
        // The exception to the rule: a word already on display keeps its timer, and after the hide
        // nothing may start again.
        QVERIFY(Lex->HideTimer->isActive());
        Lex->HideTimerTimer();
        QVERIFY(noTimer());
        QWidget* window = nullptr;
        QTimer::singleShot(0, Lex, [&] { window->close(); });
        TLexTestAccess::windowCommand(
            Lex->DicMenu, [&] { return window = new QWidget(); },
            [&] {
                delete window;
                window = nullptr;
            });
        // Closing the last window normally starts the interval again. Here the pause has to win.
        QVERIFY(noTimer());
        TLexTestAccess::pauseMenu()->trigger();
        QVERIFY(Lex->MainTimer->isActive());
        // Just one word was displayed in the whole test, so the number went from 2 to 3 and the
        // pauses and the window left it alone.
        QCOMPARE(CurrentWord, 3);
    }

    void pauseNeedsItsItem()
    {
        // A stored pause without the item would have no way out: ignored,
        // and the menu stays as it always was.
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Status]\r\nPaused=1\r\n");
        start();
        // Without PauseItem the action is not created at all, so the accessor gives null. After
        // being switched on and off again it exists but is hidden, as checked at the end.
        QVERIFY(!TLexTestAccess::pauseMenu());
        Lex->MainTimerTimer();
        QVERIFY(Lex->isVisible());
        Lex->HideTimerTimer();

        // Switched on and off again through the options: shown, then hidden
        // and the pause lifted.
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[Extras]\r\nPauseItem=1\r\n[Status]\r\nPaused=1\r\n");
        // The same call that takes over saved options rereads the file, so no restart is needed
        // for the item to appear or go.
        Lex->LoadINIOptions();
        QVERIFY(TLexTestAccess::pauseMenu()->isVisible() && TLexTestAccess::pauseMenu()->isChecked());
        QVERIFY(TLexTestAccess::paused());
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Status]\r\nPaused=1\r\n");
        Lex->LoadINIOptions();
        // The separator that belongs to the item is hidden with it, or the menu would show two
        // lines in a row.
        QVERIFY(!TLexTestAccess::pauseMenu()->isVisible() && !TLexTestAccess::zeroMenuPause()->isVisible());
        QVERIFY(!TLexTestAccess::paused());
        QVERIFY(!Lex->TrayIcon->toolTip().contains("пауза"));
    }

    void failedPauseStoreIsReported()
    {
        writeAll(path("notadir"), "x");
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Extras]\r\nPauseItem=1\r\n");
        start();
        // Changed after the start, so PauseItem is still read from the good file and just the
        // store made by the click fails.
        lexor::kit::seams().settingsPath = [this] { return path("notadir/lexor.ini"); };
        TLexTestAccess::pauseMenu()->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QDir::toNativeSeparators("notadir/lexor.ini")));
        // The pause itself holds for this run.
        QVERIFY(TLexTestAccess::paused());
    }

    // ---- Recall before reveal

    void revealShowsTheWordThenTheEntryInTheSameCorner_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("top left") << 1;
        QTest::newRow("top right") << 3;
        QTest::newRow("centre") << 5;
        QTest::newRow("bottom right") << 9;
    }

    void revealShowsTheWordThenTheEntryInTheSameCorner()
    {
        QFETCH(int, position);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nDelay=7\r\nPosition="
                 + QByteArray::number(position) + "\r\n[Extras]\r\nRevealAfter=4\r\n");
        start();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Computes the expected corner from the window's present size, so the same check serves
        // the short word and the longer entry. An empty result from place() counts as a failure.
        const auto placed = [&] {
            const auto p = lexor::cycle::place(position, screen.width(), screen.height(), Lex->width(), Lex->height());
            return p && Lex->pos() == QPoint(p->x, p->y) && Lex->size() == Lex->TextLabel->size();
        };
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat "));
        QVERIFY(Lex->isVisible());
        QVERIFY(placed());
        const QRect before = Lex->geometry();
        QVERIFY(TLexTestAccess::revealTimer()->isActive());
        QCOMPARE(TLexTestAccess::revealTimer()->interval(), 4000);
        // The Delay has not begun.
        QVERIFY(!Lex->HideTimer->isActive());
        // The number has already moved on while just the word is visible, so an exit before the
        // reveal would not bring the same entry again.
        QCOMPARE(CurrentWord, 3);

        // Calls the slot directly in place of waiting 4 seconds. The reveal changes the text,
        // resizes and places the window again, and starts the 7 second Delay.
        TLexTestAccess::revealTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "));
        QVERIFY(Lex->width() > before.width());
        QVERIFY(placed());
        QVERIFY(!TLexTestAccess::revealTimer()->isActive());
        QVERIFY(Lex->HideTimer->isActive());
        QCOMPARE(Lex->HideTimer->interval(), 7000);
        Lex->HideTimerTimer();
        QVERIFY(!Lex->isVisible());
        QVERIFY(Lex->MainTimer->isActive());
    }

    void revealTimingOnTheEventLoop()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8()
                 + "\r\n[TextOut]\r\nDelay=1\r\n[Extras]\r\nRevealAfter=1\r\n");
        start();
        Lex->MainTimerTimer();
        QElapsedTimer shown;
        shown.start();
        QTRY_COMPARE_WITH_TIMEOUT(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "), 30000);
        // The clock starts after the word is shown, and Qt's coarse timers may fire up to 5%
        // early, so 900 ms are accepted for the 1 second. The 30 seconds above are an upper bound
        // for a busy machine.
        QVERIFY(shown.elapsed() >= 900);
        QVERIFY(Lex->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!Lex->isVisible(), 30000);
        // The Delay ran after the reveal, not beside it.
        QVERIFY(shown.elapsed() >= 1900);
    }

    void revealKeepsBothTextsBoundedAndStopsForAWindow()
    {
        // The long word comes first to test the cut in both phases. The second entry shows that a
        // line separator is replaced in the word shown alone too.
        writeDictionary("words.lofw", {{std::string(10'000'000, 'w'), "x"}, {"a\u2028b", "c"}});
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Extras]\r\nRevealAfter=2\r\n");
        start();
        Lex->MainTimerTimer();
        QVERIFY(Lex->TextLabel->text().size() <= 4001);
        QVERIFY(Lex->width() <= lexor::cycle::kMaxWindowWidth);
        // The end of the word with its closing space stays, as at the right edge in the other
        // tests. After the reveal the same place holds the translation.
        QVERIFY(Lex->TextLabel->text().endsWith(QStringLiteral("w ")));
        TLexTestAccess::revealTimerTimer();
        QVERIFY(Lex->TextLabel->text().size() <= 4001);
        QVERIFY(Lex->width() <= lexor::cycle::kMaxWindowWidth);
        QVERIFY(Lex->TextLabel->text().endsWith(QStringLiteral("w - x ")));
        Lex->HideTimerTimer();
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" a b "));

        // A window from the menu takes the word away before its reveal.
        QWidget* window = nullptr;
        QTimer::singleShot(0, Lex, [&] {
            QVERIFY(!TLexTestAccess::revealTimer()->isActive());
            QVERIFY(!Lex->isVisible());
            window->close();
        });
        TLexTestAccess::windowCommand(
            Lex->DicMenu, [&] { return window = new QWidget(); },
            [&] {
                delete window;
                window = nullptr;
            });
        // Neither the reveal nor the hide may fire for a word that was taken away. Just the
        // interval runs after the window has closed.
        QVERIFY(!TLexTestAccess::revealTimer()->isActive() && !Lex->HideTimer->isActive());
        QVERIFY(Lex->MainTimer->isActive());
    }

    void menuAnswersWhileTheDictionaryLoads()
    {
        SlowReader reader{path("words.lofw")};
        installSlowReader(reader);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nInterval=2\r\n");
        bool ranDuringLoad = false;
        // Set without a context object because Lex is still null here. The callback uses Lex
        // during the start, so the test depends on the global being set before the constructor
        // begins to load.
        QTimer::singleShot(0, [&] {
            // No word before the dictionary is there.
            QCOMPARE(WordTotal, 0);
            QVERIFY(!Lex->MainTimer->isActive());
            // The tray menu opens and takes a key.
            Lex->MainMenu->popup(QPoint(10, 10));
            // popup() returns at once, unlike exec(), so the callback goes on to send the key
            // itself. Return on the active item triggers the help, which ends up in opened.
            QTRY_VERIFY(Lex->MainMenu->isVisible());
            Lex->MainMenu->setActiveAction(Lex->HelpMenu);
            QTest::keyClick(Lex->MainMenu, Qt::Key_Return);
            QTRY_COMPARE(opened.size(), 1);
            ranDuringLoad = true;
            // Released last, so everything above is known to have happened while the load was
            // still waiting.
            reader.release = true;
        });
        start();
        QVERIFY(ranDuringLoad);
        QVERIFY(!reader.sawCancel);
        // Ready: the settings apply and the words start.
        QCOMPARE(WordTotal, 4);
        QCOMPARE(Lex->MainTimer->interval(), 120000);
        QVERIFY(Lex->MainTimer->isActive());
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" cat - кошка "));
    }

    void optionsSavedDuringALoadWin()
    {
        // The options window saved while the first dictionary still loads:
        // the newer settings and dictionary stay, the older load is dropped.
        writeDictionary("other.lofw", {{"sun", "солнце"}});
        SlowReader reader{path("words.lofw")};
        installSlowReader(reader);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[TextOut]\r\nInterval=2\r\n");
        QTimer::singleShot(0, [&] {
            writeIni("[General]\r\nDic=" + path("other.lofw").toUtf8() + "\r\n[TextOut]\r\nInterval=3\r\n");
            // Starts the second load inside the first one's wait. The reader is not released in
            // this test, so the first load can end early through the cancel alone.
            Lex->LoadINIOptions();
        });
        start();
        QVERIFY(reader.sawCancel);
        // One entry, so 2: the older load, with its three entries and a total of 4, must not
        // overwrite this when it ends after the newer one.
        QCOMPARE(WordTotal, 2);
        QCOMPARE(Lex->MainTimer->interval(), 180000);
        Lex->MainTimerTimer();
        QCOMPARE(Lex->TextLabel->text(), QStringLiteral(" sun - солнце "));
    }

    // The exit tests end the application's loop for good: keep them last.
    void exitWhileAWindowIsOpen()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        QWidget* window = nullptr;
        bool afterRan = false;
        bool returned = false;
        QTimer::singleShot(0, Lex, [&] {
            TLexTestAccess::windowCommand(
                Lex->OptionsMenu,
                [&] {
                    // Queued while the window is being made, so the exit comes once the window's
                    // own loop runs, inside the application's loop.
                    QTimer::singleShot(0, Lex, [] { Lex->MenuExitClick(); });
                    return window = new QWidget();
                },
                [&] {
                    delete window;
                    window = nullptr;
                },
                [&] { afterRan = true; });
            returned = true;
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        // The quit has to end the inner loop too: the command comes back and destroys its window
        // before exec() returns, but leaves out the step afterwards.
        QVERIFY(returned);
        QVERIFY(!window);
        QVERIFY(!afterRan);
        delete Lex;
        Lex = nullptr;
        // No word was shown, so the place is still the first entry.
        QVERIFY(readAll(path("lexor.ini")).contains("WordCount=2"));
    }

    void exitCommandEndsTheLoopAndStores()
    {
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n");
        start();
        Lex->MainTimerTimer();
        QTimer::singleShot(0, Lex, [] { Lex->MenuExit->trigger(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(lexor::kit::LexorQuitting());
        delete Lex;
        Lex = nullptr;
        // The word on display was entry 2, so its successor is stored.
        QVERIFY(readAll(path("lexor.ini")).contains("WordCount=3"));
    }

    void exitWhileTheDictionaryLoadsEndsAtOnce()
    {
        SlowReader reader{path("words.lofw")};
        installSlowReader(reader);
        writeIni("[General]\r\nDic=" + path("words.lofw").toUtf8() + "\r\n[Status]\r\nWordCount=3\r\n");
        // Fires during the load in start(), before any application loop runs. The exit therefore
        // has to be noticed by the wait inside the constructor.
        QTimer::singleShot(0, [] { Lex->MenuExit->trigger(); });
        start();
        // The load was stopped, not waited for, and nothing of it is used.
        QVERIFY(reader.sawCancel);
        QCOMPARE(WordTotal, 0);
        delete Lex;
        Lex = nullptr;
        // With a total of 0 there is no range to check the place against. It must be stored as it
        // was read and not fall back to 2, or leaving early would lose the user's place.
        QVERIFY(readAll(path("lexor.ini")).contains("WordCount=3"));
    }
};

// Makes the application object and runs the tests in the order of their declaration. The moc
// output is included below because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(WordWindowTest)
#include "wordwindow_test.moc"
