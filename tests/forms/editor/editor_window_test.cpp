// The dictionary editor window: its commands, its files and its fade.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <memory>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "about/AboutUnit.h"
#include "dictfile.h"
#include "editor/DictGrid.h"
#include "editor/DictUnit.h"
#include "kit/Fader.h"
#include "kit/Seams.h"
#include "tray/MainUnit.h"

namespace {

// Drives the real TDict window through its menu actions, buttons, cell editors and files, and
// compares the rows and the bytes on disk. Dialogs and questions go to seams that installSeams()
// sets up: each takes its next answer from a queue filled beforehand and records what it was
// asked, and an empty queue means cancel, discard or no. One tray object, Lex, serves the whole
// run, while the tests create their own TDict. Files are written and read back in plain text
// through writeText() and readText(), which apply and undo the file format's shift. Fade state
// lives in DictUnit's globals, so a new window has to reset it.
const QString kOpenFailed = QStringLiteral("Lexor 1.7 beta - Ошибка открытия файла.");
const QString kSaveFailed = QStringLiteral("Lexor 1.7 beta - Ошибка сохранения файла.");
// The three header lines exactly as the editor writes them.
const std::string kHeader = std::string(DictSignature) + "\n\r\n\r$\n\r";

// The message box text for a file of the wrong format. It goes through the message seam, while
// file system failures go through the error seam with kOpenFailed.
QString badFileMessage(const QString& name)
{
    return QStringLiteral("Файл ") + name
           + QStringLiteral(" не является файлом словаря\rдля программы Lexor 1.7 beta или поврежден!");
}

// Writes the bytes exactly as given, replacing what was there. A failed check here marks the test
// as failed but returns from this helper only, so the caller runs on.
void writeBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Writes a dictionary file from its text form.
void writeText(const QString& path, const std::string& text) { writeBytes(path, ShiftString(text)); }

// Returns a fixed marker for an empty path, a folder or a file that is not there. Comparing two
// calls therefore also works for those cases, and shows that a rejected open did not create the
// file.
std::string readBytes(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Undoes the shift that writeText() applied, so expected contents can be written as kHeader
// followed by plain "word#translation" lines ending in "\n\r".
std::string readText(const QString& path) { return lexor::dict::unshift(readBytes(path)); }

// Rows as "word/translation" items separated by spaces; "/" is an empty row.
void setRows(TDict& d, const QString& rows)
{
    const QStringList items = rows.split(' ', Qt::SkipEmptyParts);
    // Row 0 holds the column titles, so n items need n + 1 rows and data starts at row 1. value()
    // gives an empty string for a missing part, so "a" without a slash gets an empty translation.
    d.SetRowCount(int(items.size()) + 1);
    for (int r = 1; r <= items.size(); ++r) {
        const QStringList cells = items[r - 1].split('/');
        // SetCells() counts as an edit: it leaves the window with unsaved rows and a step to undo.
        // Tests that need a clean start use loadRows() instead.
        d.SetCells(1, r, cells.value(0));
        d.SetCells(2, r, cells.value(1));
    }
}

// Opens rows written to a file, so that they start with no edit to undo
// and count as saved.
void loadRows(TDict& d, const QString& path, const QString& rows)
{
    std::string text = std::string(DictSignature) + "\n\r\n\r$\n\r";
    // The word ends at the first slash and the rest, further slashes included, is the translation.
    for (const QString& item : rows.split(' ', Qt::SkipEmptyParts))
        text += item.section('/', 0, 0).toStdString() + "#" + item.section('/', 1).toStdString() + "\n\r";
    writeText(path, text);
    // Opens directly, without the dialog, so no answer is taken from openAnswers.
    QVERIFY(d.OpenDict(path));
}

// The inverse of setRows(). One empty row gives "/", while no data row at all gives an empty
// string, so the two states stay distinct in comparisons.
QString rowsOf(const TDict& d)
{
    QStringList items;
    for (int r = 1; r < d.RowCount(); ++r)
        items << d.Cells(1, r) + '/' + d.Cells(2, r);
    return items.join(' ');
}

// keyClicks takes ASCII only.
void typeText(QWidget* w, const QString& text)
{
    // The line edit inserts the event's text, not its key code, so the same Key_A can carry any
    // letter.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(c), Qt::NoModifier);
}

// Finds the line edit the grid has open now. Moving to another cell replaces the editor, so a test
// has to call this again after a move; a closed editor that still waits to be deleted is hidden
// and is passed over. Null means that no cell is being edited.
QLineEdit* openCellEditor(const TDict& d)
{
    for (QLineEdit* e : d.StringGrid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

}  // namespace

// The answer queues and the records below are shared by the seam lambdas and the tests. A test
// fills a queue before it runs the command, because the command asks while it runs. The temporary
// folder lasts for the whole run, so the tests use different file names or write their files anew.
class EditorWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Plain notices and error reports are kept apart so that a test can tell which channel a
    // failure took.
    QStringList messages;
    QStringList errors;
    QStringList openAnswers;  // what the next open dialogs return ("" = cancel)
    QStringList saveAnswers;
    // Answers to "save the changes?", in order; Discard when none is left.
    QList<lexor::kit::SaveChoice> saveChoices;
    // The texts put by the three-way question, in order; their count shows that the user was asked
    // once and not twice.
    QStringList asks;
    // Two-answer questions asked, and their answers in order (no when none is left).
    QStringList questions;
    QList<bool> questionAnswers;
    // The requests as the window made them, so the filter, the default suffix and the suggested
    // file can be checked without a dialog on screen.
    QList<lexor::kit::FileDialogRequest> openRequests;
    QList<lexor::kit::FileDialogRequest> saveRequests;

    QString path(const QString& name) const { return tmp.filePath(name); }

private slots:
    void initTestCase()
    {
        // The offscreen platform warns at every opacity step.
        static QtMessageHandler passOn = nullptr;
        // A lambda passed as a plain function pointer can capture nothing, so the previous handler
        // is kept in a static variable, which it can reach without a capture.
        passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                passOn(type, context, text);
        });
        QVERIFY(tmp.isValid());
        // The About window leaves its temporary file in the current folder.
        QVERIFY(QDir::setCurrent(tmp.path()));
        // The seams go in before the tray object is built, so its settings path already leads into
        // the temporary folder. init() installs them again for each test.
        installSeams();
        Lex = new TLex();
        QVERIFY(Lex->MainTimer->isActive());
    }

    void cleanupTestCase()
    {
        // The tray object goes first, while the seams still lead to this fixture and not to the
        // real dialogs and settings.
        delete Lex;
        Lex = nullptr;
        lexor::kit::resetSeams();
    }

    // Installing the seams also empties every queue and record, so an answer one test left unused
    // cannot reach the next.
    void init()
    {
        installSeams();
        // aboutItemFollowsTheTrayAboutItem() disables this item, and a new TDict copies its state;
        // without the reset a failure there would spread to later tests.
        Lex->AboutMenu->setEnabled(true);
    }

    void layout()
    {
        TDict d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Мои словари"));
        QCOMPARE(d.objectName(), QStringLiteral("Dict"));
        QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.minimumWidth(), 450);
        QCOMPARE(d.maximumWidth(), 450);
        d.show();
        QCOMPARE(d.width(), 450);
        QCOMPARE(d.ToolBar->geometry(), QRect(0, d.MainMenu->height(), 450, 26));
        QCOMPARE(d.StringGrid->height(), 320);
        QCOMPARE(d.StatusBar->height(), 20);
        // The parts under the menu bar add up: 26 for the tool bar, 320 for the grid and 20 for
        // the status bar make 366. The menu's height depends on the font and is therefore
        // measured.
        QCOMPARE(d.height(), d.MainMenu->height() + 366);
        QCOMPARE(d.minimumHeight(), d.MainMenu->height() + 200);
        QVERIFY(!d.ToolBar->isMovable());

        // Every named control carries its name for the tests and the style.
        for (const char* name :
             {"MainMenu",        "FileItem",     "Newtem",       "OpenItem",    "SaveItem",     "SaveAsItem",
              "SpaceItem",       "ExitItem",     "EditItem",     "InsertItem",  "DeleteItem",   "HelpItem",
              "HelpContextItem", "AboutItem",    "ToolBar",      "NewButton",   "OpenButton",   "SpeedButton3",
              "ToolButton1",     "InsertButton", "DeleteButton", "ToolButton2", "SpeedButton6", "ExitButton",
              "StringGrid",      "StatusBar",    "FadeTimer"})
            QVERIFY2(d.findChild<QObject*>(QString::fromLatin1(name)), name);

        struct Item {
            QAction* action;
            const char* text;
            QKeySequence shortcut;
        };
        const Item items[] = {
            {d.Newtem, "Создать", QKeySequence(QStringLiteral("Ctrl+N"))},
            {d.OpenItem, "Открыть", QKeySequence(QStringLiteral("Ctrl+O"))},
            {d.SaveItem, "Сохранить", QKeySequence(QStringLiteral("Ctrl+S"))},
            {d.SaveAsItem, "Сохранить как ...", {}},
            {d.ExitItem, "Выход", {}},
            {d.InsertItem, "Вставить строку", QKeySequence(QStringLiteral("Ctrl+I"))},
            {d.DeleteItem, "Удалить строку", QKeySequence(QStringLiteral("Ctrl+D"))},
            {d.HelpContextItem, "Помощь", QKeySequence(QStringLiteral("F1"))},
            {d.AboutItem, "О программе...", {}},
        };
        for (const Item& i : items) {
            QCOMPARE(i.action->text(), QString::fromUtf8(i.text));
            QCOMPARE(i.action->shortcut(), i.shortcut);
            QVERIFY2(!i.action->icon().isNull(), i.text);
        }
        QCOMPARE(d.FileItem->title(), QStringLiteral("Файл"));
        QCOMPARE(d.EditItem->title(), QStringLiteral("Правка"));
        QCOMPARE(d.HelpItem->title(), QStringLiteral("Помощь"));
        QVERIFY(d.SpaceItem->isSeparator());
        // The order matters as well as the content, so the whole list is compared, the separator
        // included.
        QCOMPARE(d.FileItem->actions(),
                 (QList<QAction*>{d.Newtem, d.OpenItem, d.SaveItem, d.SaveAsItem, d.SpaceItem, d.ExitItem}));

        for (QToolButton* b : {d.NewButton, d.OpenButton, d.SpeedButton3, d.InsertButton, d.DeleteButton,
                               d.SpeedButton6, d.ExitButton}) {
            QCOMPARE(b->size(), QSize(23, 22));
            QCOMPARE(b->iconSize(), QSize(16, 16));
            // The buttons show an icon alone, with neither text nor tooltip.
            QVERIFY(b->text().isEmpty() && b->toolTip().isEmpty() && !b->icon().isNull());
        }
        QVERIFY(d.ToolButton1->isSeparator() && d.ToolButton2->isSeparator());

        // The grid: titles, row numbers, column widths, scroll bars.
        QCOMPARE(d.Cells(1, 0), QStringLiteral("Слово"));
        QCOMPARE(d.Cells(2, 0), QStringLiteral("Перевод"));
        // Two ways of counting meet here. Cells(column, row) has the titles in row 0 and the row
        // numbers in column 0, while the item model holds data alone: Cells(1, r) is model index
        // (r - 1, 0), and the titles and numbers are its headers.
        QCOMPARE(d.StringGrid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Слово"));
        QCOMPARE(d.StringGrid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Перевод"));
        QCOMPARE(d.StringGrid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(d.StringGrid->columnWidth(0), 200);
        // The translation takes the rest of the width, never less than 200
        // at the window's width, and the columns end at the view's edge.
        QVERIFY(d.StringGrid->columnWidth(1) >= 200);
        QCOMPARE(d.StringGrid->verticalHeader()->width(), 30);
        // The second column ends exactly at the viewport's edge, so no strip is left over and,
        // with the horizontal bar switched off, nothing is out of reach.
        QCOMPARE(d.StringGrid->columnViewportPosition(1) + d.StringGrid->columnWidth(1),
                 d.StringGrid->viewport()->width());
        QCOMPARE(d.StringGrid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // With every trigger on, a cell opens its editor as soon as it becomes current. Many tests
        // below wait for that editor before they type.
        QCOMPARE(d.StringGrid->editTriggers(), QAbstractItemView::AllEditTriggers);
        QCOMPARE(d.StringGrid->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(d.StringGrid->tabKeyNavigation());
        QCOMPARE(d.StringGrid->verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        d.hide();
    }

    void freshEditorSavesThroughSaveAs()
    {
        TDict d;
        // The title row and one empty row: a new editor can be typed into at once.
        QCOMPARE(d.RowCount(), 2);
        QCOMPARE(d.Cells(0, 1), QStringLiteral("1"));
        QCOMPARE(rowsOf(d), QStringLiteral("/"));
        QCOMPARE(d.StatusText(), QString());
        QVERIFY(d.OpenDialogFileName.isEmpty());

        saveAnswers << path("fresh.lofw");
        d.SaveItemClick();
        QCOMPARE(saveRequests.size(), 1);
        QCOMPARE(saveRequests[0].filter, QStringLiteral("Файл словаря (*.lofw)"));
        QCOMPARE(saveRequests[0].defaultSuffix, QStringLiteral("lofw"));
        // An empty row is not skipped: it is written as the separator alone, so the number of rows
        // survives saving.
        QCOMPARE(readText(path("fresh.lofw")), kHeader + "#\n\r");
        QCOMPARE(d.StatusText(), QStringLiteral("Файл \"") + path("fresh.lofw") + QStringLiteral("\" сохранен."));
        // The file Save As wrote is the current file from now on.
        QCOMPARE(d.OpenDialogFileName, path("fresh.lofw"));
    }

    void newThenSaveAsThenSaveWritesTheNewFile()
    {
        TDict d;
        setRows(d, "a/b c/d");
        // setRows() left unsaved rows, so New asks about them; the queue is empty and the answer
        // is to discard.
        d.NewtemClick();
        QCOMPARE(rowsOf(d), QStringLiteral("/"));
        QCOMPARE(d.StatusText(), QStringLiteral("Новый словарь создан"));
        QVERIFY(d.OpenDialogFileName.isEmpty());

        saveAnswers << path("b.lofw");
        d.SetCells(1, 1, "x");
        d.SaveAsItemClick();
        d.SetCells(2, 1, "y");
        d.SaveItemClick();
        // One request for two saves: Save As set the current file, and the Save after it wrote
        // there without asking.
        QCOMPARE(saveRequests.size(), 1);
        QCOMPARE(readText(path("b.lofw")), kHeader + "x#y\n\r");

        // The save dialog offers the file it chose last; cancelled, it
        // changes nothing.
        d.SaveAsItemClick();
        // No answer is queued for this second Save As, so the dialog counts as cancelled, though
        // the request is still recorded.
        QCOMPARE(saveRequests[1].selectedFile, path("b.lofw"));
        QCOMPARE(d.StatusText(), QStringLiteral("Файл \"") + path("b.lofw") + QStringLiteral("\" сохранен."));
        QCOMPARE(d.OpenDialogFileName, path("b.lofw"));
        QVERIFY(messages.isEmpty() && errors.isEmpty());
    }

    void openSaveAsEditSaveWritesTheCopy()
    {
        writeText(path("a.lofw"), kHeader + "cat#кошка\n\rdog#собака\n\r");
        TDict d;
        openAnswers << path("a.lofw");
        d.OpenItemClick();
        QCOMPARE(openRequests.size(), 1);
        // The dictionary filter comes first and others follow it, since the open command also
        // takes text files.
        QVERIFY(openRequests[0].filter.startsWith(QStringLiteral("Файл словаря (*.lofw);;")));
        QCOMPARE(openRequests[0].defaultSuffix, QStringLiteral("lofw"));
        QCOMPARE(rowsOf(d), QStringLiteral("cat/кошка dog/собака"));
        QCOMPARE(d.StatusText(), QStringLiteral("Файл \"") + path("a.lofw") + QStringLiteral("\" открыт."));
        QCOMPARE(d.OpenDialogFileName, path("a.lofw"));

        saveAnswers << path("b.lofw");
        d.SaveAsItemClick();
        // Edited after the copy was made, so the original and the copy must now differ in this one
        // row.
        d.SetCells(2, 2, QStringLiteral("пёс"));
        d.SaveItemClick();
        // The copy just made gets the change; the original stays as it was.
        QCOMPARE(readText(path("a.lofw")), kHeader + "cat#кошка\n\rdog#собака\n\r");
        QCOMPARE(readText(path("b.lofw")), kHeader + "cat#кошка\n\rdog#пёс\n\r");
        QCOMPARE(d.StatusText(), QStringLiteral("Файл \"") + path("b.lofw") + QStringLiteral("\" сохранен."));
        QCOMPARE(saveRequests.size(), 1);
    }

    void rejectedOpenChangesNothing_data()
    {
        // Each row gives the file chosen second, after a good one. A file of the wrong format
        // expects a message, a file system failure expects an error, and a cancelled dialog
        // expects neither.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");  // through the error report, naming the file and the reason
        const auto openFailed = [&](const char* name, const char* reason) {
            return kOpenFailed + QStringLiteral("\rФайл \"") + path(name) + QStringLiteral("\": ")
                   + QString::fromUtf8(reason) + QLatin1Char('.');
        };
        QTest::newRow("cancelled") << QString() << QString() << QString();
        QTest::newRow("missing") << "missing.lofw" << QString()
                                 << openFailed("missing.lofw", "нет такого файла или папки");
        QTest::newRow("folder") << "folder.lofw" << QString() << openFailed("folder.lofw", "это папка");
        // Both signatures are near misses, one with a higher version and one in small letters, so
        // the test for the header has to be exact.
        QTest::newRow("newer signature") << "newer.lofw" << badFileMessage(path("newer.lofw")) << QString();
        QTest::newRow("lower-case signature") << "lower.lofw" << badFileMessage(path("lower.lofw")) << QString();
    }

    void rejectedOpenChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, error);
        writeText(path("a.lofw"), kHeader + "cat#кошка\n\r");
        QDir(tmp.path()).mkpath("folder.lofw");
        // The rest of each file is a valid dictionary with one entry; had it been accepted, the
        // row x/y would show up in the grid.
        writeText(path("newer.lofw"), "Lexor higher 1.7\n\r\n\r$\n\rx#y\n\r");
        writeText(path("lower.lofw"), "lexor higher 1.6\n\r\n\r$\n\rx#y\n\r");
        const QString chosen = name.isEmpty() ? QString() : path(name);
        // For a missing file, a folder or a cancelled dialog this is the marker from readBytes(),
        // and the same marker is expected at the end.
        const std::string before = readBytes(chosen);

        TDict d;
        // The two opens take these in turn: the first loads the good file, the second tries the
        // one to be rejected.
        openAnswers << path("a.lofw") << chosen;
        d.OpenItemClick();
        d.OpenItemClick();
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(rowsOf(d), QStringLiteral("cat/кошка"));
        QCOMPARE(d.StatusText(), QStringLiteral("Файл \"") + path("a.lofw") + QStringLiteral("\" открыт."));
        QCOMPARE(d.OpenDialogFileName, path("a.lofw"));

        // So Save still goes to the file that was read, never to the rejected one.
        d.SetCells(1, 1, "kitten");
        d.SaveItemClick();
        QCOMPARE(readText(path("a.lofw")), kHeader + "kitten#кошка\n\r");
        QCOMPARE(readBytes(chosen), before);
    }

    // --- Text files and drops --------------------------------------------------

    void openingTextFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rows");     // imported rows; empty when refused
        QTest::addColumn<QString>("message");  // part of the refusal
        QTest::newRow("tab-separated") << "fruits.tsv" << QByteArray("apple\tяблоко\nbanana\tбанан\n")
                                       << "apple/яблоко banana/банан"
                                       << "";
        // Quotes keep the comma inside a field, so "a, b" stays one word.
        QTest::newRow("comma-separated, known by content")
            << "words.txt" << QByteArray("cat,кошка\n\"a, b\",x\n") << "cat/кошка a, b/x"
            << "";
        QTest::newRow("tab-separated text named as a dictionary")
            << "fruits.lofw" << QByteArray("pear\tгруша\n") << "pear/груша"
            << "";
        QTest::newRow("prose") << "prose.txt" << QByteArray("just prose\n") << ""
                               << "не является файлом словаря";
        QTest::newRow("no entries") << "empty.csv" << QByteArray(",\n\n") << ""
                                    << "нет ни одного слова";
        // The lines of the report, as iconv -t cp1251 wrote them: apostrophes
        // are stored line ends, and the first line passes the lenient
        // header test.
        QTest::newRow("cp1251 notes")
            << "notes.txt"
            << QByteArray("Don't - \xED\xE5 \xED\xE0\xE4\xEE\nI'm - \xFF\nYou're - \xF2\xFB\nIt's - \xFD\xF2\xEE\n"
                          "Can't - \xED\xE5 \xEC\xEE\xE3\xF3\nWon't - \xED\xE5 \xE1\xF3\xE4\xF3\n")
            << "Don't/не надо I'm/я You're/ты It's/это Can't/не могу Won't/не буду"
            << "";
        // The separator may be a hyphen or a dash with spaces around it. Outer spaces are trimmed,
        // and the comma in the translation does not split the line into further columns.
        QTest::newRow("word - translation lines")
            << "words.txt" << QByteArray(" cat - кошка, кот \r\ndog – собака\r\n") << "cat/кошка, кот dog/собака"
            << "";
        // The length is given because the text contains zero bytes, at which a plain C string
        // would end: 2 bytes of order mark and 8 of text.
        QTest::newRow("UTF-16") << "utf16.tsv"
                                << QByteArray("\xFF\xFE"
                                              "a\0\t\0b\0\n\0",
                                              10)
                                << "a/b"
                                << "";
        // The same eight bytes without the mark are refused with a reason of their own, not read
        // as text full of zero bytes.
        QTest::newRow("UTF-16 without its byte order mark") << "utf16.txt" << QByteArray("a\0\t\0b\0\n\0", 8) << ""
                                                            << "UTF-16 не читается";
        QTest::newRow("'#' in a word") << "hash.tsv" << QByteArray("ok\tfine\nC#\tязык\n") << ""
                                       << "строка 2: слово содержит «#»";
    }

    // Text is never shown as an empty dictionary: tab- or comma-separated
    // text becomes a new, unsaved dictionary that Save never writes over the
    // text; anything else is refused and the grid keeps its rows.
    void openingTextFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rows);
        QFETCH(QString, message);
        // A good dictionary is opened first, so that a refusal can be seen to leave its rows and
        // its file name in place.
        writeText(path("before.lofw"), kHeader + "old#старый\n\r");
        writeBytes(path(name), bytes.toStdString());
        TDict d;
        openAnswers << path("before.lofw") << path(name);
        d.OpenItemClick();
        d.OpenItemClick();
        QVERIFY(errors.isEmpty());
        // The refusal rows end here: one message that gives the reason and names the file, and no
        // change in the grid.
        if (!message.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(message) && messages[0].contains(path(name)), qPrintable(messages[0]));
            QCOMPARE(rowsOf(d), QStringLiteral("old/старый"));
            QCOMPARE(d.OpenDialogFileName, path("before.lofw"));
            return;
        }
        QCOMPARE(messages, QStringList());
        QCOMPARE(rowsOf(d), rows);
        // No current file after an import. Save then has no path to write to and has to ask, which
        // is what protects the imported text.
        QVERIFY(d.OpenDialogFileName.isEmpty());
        QVERIFY2(d.StatusText().contains(path(name)) && d.StatusText().contains(QStringLiteral("взято строк")),
                 qPrintable(d.StatusText()));
        // The whole text, however wide, is the status bar's tooltip.
        QCOMPARE(d.StatusBar->toolTip(), d.StatusText());
        // Unsaved: closing asks, and Save asks for a new name.
        QVERIFY(d.Modified());
        d.InsertItemClick();
        d.SetCells(1, 1, QStringLiteral("new"));
        // An empty answer cancels the dialog. One request and an unchanged text file together show
        // that Save asked for a name and wrote nothing.
        saveAnswers << QString();
        d.SaveItemClick();
        QCOMPARE(saveRequests.size(), 1);
        QCOMPARE(readBytes(path(name)), bytes.toStdString());
    }

    void droppedFilesOpenAsOpenDoes()
    {
        writeBytes(path("fruits.tsv"), "apple\tяблоко\n");
        writeBytes(path("picture.png"), "\x89PNG");
        TDict d;
        // Unsaved rows, so that a drop has to ask before it replaces them.
        setRows(d, "mine/мое");
        d.show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // Plays one drag: the enter event goes to the open cell editor, and the drop follows, to
        // the window, if the enter was accepted. Returns false when the file was refused, in which
        // case no drop is sent.
        const auto drop = [&](const QString& name) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path(name))});
            mime.setText(QUrl::fromLocalFile(path(name)).toString());
            // Onto the open cell: the file, not its name as text, is taken.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&d, &dropped);
            return true;
        };
        QVERIFY(!drop("picture.png"));
        // The first drop is answered with Cancel and must leave the rows alone; the second is
        // answered with Discard and goes through.
        saveChoices << lexor::kit::SaveChoice::Cancel << lexor::kit::SaveChoice::Discard;
        QVERIFY(drop("fruits.tsv"));
        // Waited for rather than checked at once, so the file may be opened after the drop event
        // has returned.
        QTRY_COMPARE(asks.size(), 1);
        QCOMPARE(rowsOf(d), QStringLiteral("mine/мое"));
        QCOMPARE(editor->text(), QStringLiteral("mine"));
        QVERIFY(drop("fruits.tsv"));
        QTRY_COMPARE(rowsOf(d), QStringLiteral("apple/яблоко"));
        QCOMPARE(asks.size(), 2);
        // cp1251 notes dropped: imported as text, so Save asks for a name.
        const std::string notesBytes = "Don't - \xED\xE5 \xED\xE0\xE4\xEE\nI'm - \xFF\nIt's - \xFD\xF2\xEE\n";
        writeBytes(path("notes.txt"), notesBytes);
        // The rows from fruits.tsv were imported and never saved, so this drop asks as well, the
        // third question of the test.
        saveChoices << lexor::kit::SaveChoice::Discard;
        QMimeData notes;
        notes.setUrls({QUrl::fromLocalFile(path("notes.txt"))});
        // This time the event goes to the window itself and carries no text, so both ways in are
        // covered.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &notes, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &notes, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&d, &dropped);
        QTRY_COMPARE(rowsOf(d), QStringLiteral("Don't/не надо I'm/я It's/это"));
        QCOMPARE(asks.size(), 3);
        QVERIFY(d.OpenDialogFileName.isEmpty());
        saveAnswers << QString();
        d.SaveItemClick();
        QCOMPARE(saveRequests.size(), 1);
        QCOMPARE(readBytes(path("notes.txt")), notesBytes);
        d.hide();
    }

    // A save is written off the window's thread: the window's event loop
    // runs meanwhile, and a cancel leaves the old file as it was.
    void largeSaveKeepsTheWindowAliveAndCanBeCancelled()
    {
        writeText(path("big.lofw"), kHeader + "old#старый\n\r");
        TDict d;
        openAnswers << path("big.lofw");
        d.OpenItemClick();
        d.show();
        // Set through the model in one go; a million calls of SetCells() would test something else
        // and take far longer.
        d.GridModel->setRows(std::vector<lexor::dict::Row>(1000000, {"word", "слово"}));
        int ticks = 0;
        QTimer tick;
        // An interval of 0 fires on every turn of the event loop, so any tick at all proves that
        // the loop ran during the save.
        tick.setInterval(0);
        // On the first tick the handler looks for the progress dialog by its object name and
        // cancels it. Later ticks are merely counted.
        connect(&tick, &QTimer::timeout, &d, [&] {
            if (++ticks == 1)
                if (auto* progress = d.findChild<QProgressDialog*>(QStringLiteral("SaveProgress")))
                    emit progress->canceled();  // as its button does
        });
        // The save may, rarely, end before the loop's first turn on a busy
        // machine: then it is tried again.
        bool saved = true;
        // Goes round again while the save has completed, up to three times. The old file is
        // written anew each time, because a completed save has replaced it.
        for (int attempt = 0; attempt < 3 && saved; ++attempt) {
            writeText(path("big.lofw"), kHeader + "old#старый\n\r");
            ticks = 0;
            tick.start();
            saved = d.SaveDict(path("big.lofw"), {}, {}, {});
            tick.stop();
        }
        QVERIFY(ticks >= 1);
        QVERIFY(!saved);
        QCOMPARE(readText(path("big.lofw")), kHeader + "old#старый\n\r");
        QVERIFY2(d.StatusText().contains(QStringLiteral("отменено")), qPrintable(d.StatusText()));
        // The same save with no ticking timer to cancel it: the cancelled attempt must leave
        // nothing behind that blocks the next one.
        QVERIFY(d.SaveDict(path("big.lofw"), {}, {}, {}));
        // One line takes 17 bytes: 4 for the word, 1 for the separator, 10 for five Cyrillic
        // letters in UTF-8 and 2 for the line end. The file is therefore the header and 17,000,000
        // bytes.
        QCOMPARE(readText(path("big.lofw")).size(), kHeader.size() + 1000000 * std::string("word#слово\n\r").size());
        QVERIFY(!d.Modified());
        d.hide();
    }

    void largeOpenKeepsTheWindowAliveAndCanBeCancelled()
    {
        std::string huge = kHeader;
        for (int i = 0; i < 1000000; ++i)
            huge += "word#слово\n\r";
        writeText(path("huge.lofw"), huge);
        writeText(path("small.lofw"), kHeader + "old#старый\n\r");
        TDict d;
        d.show();
        int ticks = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, &d, [&] {
            if (++ticks == 1)
                if (auto* progress = d.findChild<QProgressDialog*>(QStringLiteral("OpenProgress")))
                    emit progress->canceled();  // as its button does
        });
        // The open may, rarely, end before the loop's first turn on a busy
        // machine: then it is tried again from the same state.
        for (int attempt = 0; attempt < 3 && ticks == 0; ++attempt) {
            // Builds the state that the cancelled open must bring back: a current file, one
            // unsaved edit and a status text unlike any the program would write.
            openAnswers << path("small.lofw");
            d.OpenItemClick();
            d.SetCells(2, 1, "mine");
            d.SetStatusText("before");
            openAnswers << path("huge.lofw");
            tick.start();
            d.OpenItemClick();  // the unsaved rows are discarded when asked
            tick.stop();
        }
        QVERIFY(ticks >= 1);
        // Everything is as it was before the huge file was chosen: rows, file name, unsaved mark
        // and status. A cancel is the user's own wish, so it is neither a message nor an error.
        QCOMPARE(rowsOf(d), QStringLiteral("old/mine"));
        QCOMPARE(d.OpenDialogFileName, path("small.lofw"));
        QVERIFY(d.Modified());
        QCOMPARE(d.StatusText(), QStringLiteral("before"));
        QVERIFY(messages.isEmpty() && errors.isEmpty());

        openAnswers << path("huge.lofw");
        d.OpenItemClick();
        // A million entries and the title row.
        QCOMPARE(d.RowCount(), 1000001);
        QCOMPARE(d.Cells(2, 1000000), QStringLiteral("слово"));
        QCOMPARE(d.OpenDialogFileName, path("huge.lofw"));
        QVERIFY(!d.Modified());
        d.hide();
    }

#ifdef Q_OS_LINUX
    // A cancelled open gives back what it took: the file's bytes and the rows
    // decoded so far. Cancelled late in a 256 MB file, the editor holds at
    // most 100 MiB more than before; it kept some 200 MiB of rows. (glibc may
    // keep the free end of the worker's heap, up to 64 MiB.)
    void cancelledOpenGivesItsMemoryBack()
    {
        // Reads the second field of statm, the resident pages, and turns it into MiB by the page
        // size. Returns -1 when it cannot be read, which the check on the first reading catches.
        const auto residentMiB = [] {
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly))
                return -1.0;
            const QList<QByteArray> fields = statm.readAll().split(' ');
            return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : -1.0;
        };
        // Cells longer than a string keeps inline: each is a block of its own.
        std::string block;
        while (block.size() < (1 << 20))
            block += "a-word-longer-than-sso#перевод-длиннее-строки\n\r";
        const std::string shifted = ShiftString(block);
        const int blocks = 256;
        {
            // The scope closes the file before the editor opens it, so that all the written bytes
            // are on disk.
            QFile f(path("cancelled.lofw"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const std::string header = ShiftString(kHeader);
            f.write(header.data(), qint64(header.size()));
            for (int i = 0; i < blocks; ++i)
                QCOMPARE(f.write(shifted.data(), qint64(shifted.size())), qint64(shifted.size()));
        }
        const double fileMiB = double(shifted.size()) * blocks / (1 << 20);
        TDict d;
        d.show();
        QCoreApplication::processEvents();
        // Taken after the window has been shown and has handled its first events, so their memory
        // is not counted against the open.
        const double before = residentMiB();
        QVERIFY(before > 0);
        // Cancelled once the rows decoded so far take half as much again as
        // the file's bytes: most of the way through.
        bool cancelled = false;
        double peak = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, &d, [&] {
            peak = std::max(peak, residentMiB());
            // The file's bytes account for one file size and the rows for 1.5 more: with about 256
            // MiB the cancel comes roughly 640 MiB above the start.
            if (!cancelled && peak > before + fileMiB * 2.5)
                if (auto* progress = d.findChild<QProgressDialog*>(QStringLiteral("OpenProgress"))) {
                    cancelled = true;
                    emit progress->canceled();  // as its button does
                }
        });
        openAnswers << path("cancelled.lofw");
        tick.start();
        d.OpenItemClick();
        tick.stop();
        // Without this check an open that ended before the threshold would pass the memory test
        // without any cancel having happened.
        QVERIFY2(cancelled, qPrintable(QStringLiteral("peak %1 MiB over %2").arg(peak - before).arg(before)));
        // The title row and one empty row, as in a new editor: none of the decoded rows reached
        // the grid.
        QCOMPARE(d.RowCount(), 2);
        const double after = residentMiB();
        QVERIFY2(after - before <= 100,
                 qPrintable(QStringLiteral("before %1 MiB, peak %2, after %3").arg(before).arg(peak).arg(after)));
        d.hide();
        // Removed here, as the folder lasts until the end of the run and the file takes up a
        // quarter of a gigabyte.
        QFile::remove(path("cancelled.lofw"));
    }
#endif

    // --- Changes by another program ---------------------------------------------

    void changedFileIsOfferedForReload()
    {
        writeText(path("watched.lofw"), kHeader + "a#b\n\r");
        TDict d;
        openAnswers << path("watched.lofw");
        d.OpenItemClick();
        // Its own save is no change by another program.
        d.SetCells(2, 1, "bb");
        d.SaveItemClick();
        // Written behind the editor's back. The editor hears of it through the event loop, hence
        // the waiting comparison below.
        writeText(path("watched.lofw"), kHeader + "other#version\n\r");
        questionAnswers << true;
        QTRY_COMPARE(rowsOf(d), QStringLiteral("other/version"));
        // One question in all, so the editor's own save just before did not raise one.
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions[0].contains(path("watched.lofw")));
        QVERIFY(!d.Modified());
        // Declined: the grid stays, and the next Save asks first.
        writeText(path("watched.lofw"), kHeader + "third#version!\n\r");
        // No answer is queued, so the seam says no. The offer is made once, and the grid keeps the
        // version that was loaded.
        QTRY_COMPARE(questions.size(), 2);
        QCOMPARE(rowsOf(d), QStringLiteral("other/version"));
        d.SaveItemClick();
        // The third question comes from Save, which has seen that the file is no longer the one it
        // read. It is declined by default and nothing is written.
        QCOMPARE(questions.size(), 3);
        QCOMPARE(readText(path("watched.lofw")), kHeader + "third#version!\n\r");
    }

    void unsavedRowsAreNotWrittenOverAnotherVersionUnasked()
    {
        writeText(path("shared.lofw"), kHeader + "a#b\n\r");
        TDict d;
        openAnswers << path("shared.lofw");
        d.OpenItemClick();
        d.SetCells(2, 1, "mine");
        writeText(path("shared.lofw"), kHeader + "a#theirs\n\r");
        QTRY_VERIFY2(d.StatusText().contains(QStringLiteral("изменен другой программой")), qPrintable(d.StatusText()));
        // Nothing is offered for reloading over unsaved rows.
        QVERIFY(questions.isEmpty());
        // Answers for two saves: the first is told not to overwrite, the second to go ahead.
        questionAnswers << false << true;
        d.SaveItemClick();
        QCOMPARE(questions.size(), 1);
        QCOMPARE(readText(path("shared.lofw")), kHeader + "a#theirs\n\r");
        // A declined save must not count as saved, or closing would lose the rows without a
        // question.
        QVERIFY(d.Modified());
        d.SaveItemClick();
        QCOMPARE(questions.size(), 2);
        QCOMPARE(readText(path("shared.lofw")), kHeader + "a#mine\n\r");
        // Written: the next Save asks nothing.
        d.SetCells(2, 1, "again");
        d.SaveItemClick();
        QCOMPARE(questions.size(), 2);
        QCOMPARE(readText(path("shared.lofw")), kHeader + "a#again\n\r");
    }

    void insertAndDeleteRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("ops");  // I = Insert, D = Delete, through the menu
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedRow");
        // The new row goes in at the current row's place and pushes it down; the current row
        // number stays and now means the new row.
        QTest::newRow("insert at the last row") << "a/A b/B c/C" << 3 << "I"
                                                << "a/A b/B / c/C" << 3;
        QTest::newRow("insert at the first row") << "a/A b/B" << 1 << "I"
                                                 << "/ a/A b/B" << 1;
        QTest::newRow("delete in the middle") << "a/A b/B c/C" << 2 << "D"
                                              << "a/A c/C" << 2;
        // No row follows the deleted one, so the current row steps back to the new last row.
        QTest::newRow("delete the last row") << "a/A b/B c/C" << 3 << "D"
                                             << "a/A b/B" << 2;
        // After the first D no data row is left and RowCount() is 1, while Row() still says 1. The
        // second D has nothing to delete and must do no harm.
        QTest::newRow("delete down to the header row, and once more") << "a/A" << 1 << "DD"
                                                                      << "" << 1;
        QTest::newRow("insert with no data row") << "a/A" << 1 << "DI"
                                                 << "/" << 1;
        QTest::newRow("insert, delete") << "a/A b/B" << 2 << "ID"
                                        << "a/A b/B" << 2;
    }

    void insertAndDeleteRows()
    {
        QFETCH(QString, rows);
        QFETCH(int, current);
        QFETCH(QString, ops);
        QFETCH(QString, expected);
        QFETCH(int, expectedRow);
        TDict d;
        setRows(d, rows);
        d.SetRow(current);
        QCOMPARE(d.Row(), current);
        // Goes through the menu actions, so the wiring of each action to its command is tested
        // too.
        for (QChar op : ops)
            (op == 'I' ? d.InsertItem : d.DeleteItem)->trigger();
        QCOMPARE(rowsOf(d), expected);
        // The expected string gives the count: an empty one has no items, which leaves the title
        // row alone.
        QCOMPARE(d.RowCount(), int(expected.split(' ', Qt::SkipEmptyParts).size()) + 1);
        QCOMPARE(d.Row(), expectedRow);
        QCOMPARE(d.StringGrid->model()->rowCount(), d.RowCount() - 1);
    }

    void toolBarButtonsRunTheirCommands()
    {
        writeText(path("t.lofw"), kHeader + "a#b\n\r");
        TDict d;
        openAnswers << path("t.lofw");
        d.OpenButton->click();
        QCOMPARE(rowsOf(d), QStringLiteral("a/b"));
        d.InsertButton->click();
        QCOMPARE(rowsOf(d), QStringLiteral("/ a/b"));
        d.DeleteButton->click();
        QCOMPARE(rowsOf(d), QStringLiteral("a/b"));
        d.SetCells(2, 1, "c");
        // The edit just made has to reach the opened file with no dialog, as saveRequests is
        // checked to be empty at the end.
        d.SpeedButton3->click();
        QCOMPARE(readText(path("t.lofw")), kHeader + "a#c\n\r");
        d.NewButton->click();
        QCOMPARE(d.StatusText(), QStringLiteral("Новый словарь создан"));
        d.SpeedButton6->click();
        d.HelpContextItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("/"));
        QVERIFY(messages.isEmpty() && errors.isEmpty() && saveRequests.isEmpty());
    }

    void emptyRowsAreSavedAsHash()
    {
        TDict d;
        // Covers each way a row can be partly or wholly empty: both cells, the word alone, and the
        // translation alone.
        setRows(d, "a/b / /x y/ /");
        saveAnswers << path("empty.lofw");
        d.SaveAsItemClick();
        QCOMPARE(readText(path("empty.lofw")), kHeader + "a#b\n\r#\n\r#x\n\ry#\n\r#\n\r");
        // And with no row at all only the header remains.
        d.SetRowCount(1);
        saveAnswers << path("empty.lofw");
        d.SaveAsItemClick();
        QCOMPARE(readText(path("empty.lofw")), kHeader);
    }

    void roundTripKeepsTheFile_data()
    {
        // The entries follow the header in the file. Each row has to come out byte for byte the
        // same after being loaded, walked over and saved.
        QTest::addColumn<QByteArray>("entries");
        QTest::newRow("header only") << QByteArray();
        // The first "#" separates and the rest belong to the translation: "a#b#c" is a and "b#c",
        // "##" is an empty word and "#", and "#x#" is an empty word and "x#".
        QTest::newRow("several # on a line") << QByteArray("a#b#c\n\r##\n\r#x#\n\r");
        QTest::newRow("empty rows") << QByteArray("#\n\r#\n\r#\n\r");
        // Lengths in characters and in bytes differ here, 120 Cyrillic letters taking 240 bytes,
        // so a limit applied to either would show up as a cut.
        QTest::newRow("long cells") << (QByteArray(300, 'w') + '#' + QString(120, QChar(0x0436)).toUtf8() + "\n\r"
                                        + QString(43, QChar(0x044F)).toUtf8() + "x#" + QByteArray(90, '$') + "\n\r");
        // Decoded to text and encoded again these bytes would turn into replacement characters, so
        // an untouched cell must be written from what was read.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff\xfe#\x80 ok\n\r\xd0#\xc3\x28\n\r");
    }

    void roundTripKeepsTheFile()
    {
        QFETCH(QByteArray, entries);
        const std::string text = kHeader + entries.toStdString();
        writeText(path("in.lofw"), text);
        TDict d;
        openAnswers << path("in.lofw");
        d.OpenItemClick();
        QVERIFY(messages.isEmpty());
        // Walking over the cells opens and closes their editors; that alone
        // must not change a byte.
        d.show();
        // Runs from the last row to the first and makes the word and then the translation current,
        // so that both cells of every row are visited.
        for (int r = d.RowCount() - 1; r >= 1; --r) {
            d.SetRow(r);
            d.StringGrid->setCurrentIndex(d.StringGrid->model()->index(r - 1, 1));
        }
        d.hide();
        saveAnswers << path("out.lofw");
        d.SaveAsItemClick();
        // Compares the raw bytes rather than the decoded text, so a change in the encoding would
        // be noticed as well.
        QCOMPARE(readBytes(path("out.lofw")), readBytes(path("in.lofw")));
    }

    void cellsAreKeptWhole()
    {
        const std::string longWord(300, 'w');
        const QString longTranslation(120, QChar(0x0436));
        writeText(path("long.lofw"), kHeader + longWord + "#" + longTranslation.toStdString() + "#more\n\r");
        TDict d;
        QVERIFY(d.OpenDict(path("long.lofw")));
        QCOMPARE(d.RowCount(), 2);
        QCOMPARE(d.Cells(1, 1), QString::fromStdString(longWord));
        // Everything after the first separator, the second "#" included, is the translation.
        QCOMPARE(d.Cells(2, 1), longTranslation + "#more");
    }

    void failedSaveReportsAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
#ifdef Q_OS_WIN
        // Windows says only that the path is not there.
        QTest::newRow("parent is a regular file") << "file-parent"
                                                  << "нет такого файла или папки";
#else
        QTest::newRow("parent is a regular file") << "file-parent"
                                                  << "часть пути не является папкой";
#endif
#ifndef Q_OS_WIN
        // Modes, other users, links and file size limits are POSIX's.
        QTest::newRow("read-only folder") << "read-only"
                                          << "доступ запрещён";
        QTest::newRow("link to another owner's file") << "foreign-link"
                                                      << "символическая ссылка ведёт к файлу другого владельца";
        // No reason is given, since the system's words for this failure are not fixed by the test;
        // it checks that the report names the file.
        QTest::newRow("write error after creation") << "write-error" << QString();
#endif
    }

    // The program's words for a file that could not be saved, then the file
    // and the reason, as an error.
    void failedSaveReportsAndKeepsTheOldFile()
    {
        // "how" picks one of four scenes. In each the save fails, one error is reported, the
        // status text stays as it was and the old contents remain.
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const auto saveFailed = [&](const QString& file) {
            return QStringList{kSaveFailed + QStringLiteral("\rФайл \"") + file + QStringLiteral("\": ") + reason
                               + QLatin1Char('.')};
        };
        TDict d;
        if (how == "file-parent") {
            // An ordinary file stands where the path needs a folder, so the new file cannot be
            // created, whatever the user's rights.
            writeText(path("plain"), "x");
            saveAnswers << path("plain/d.lofw");
            d.SaveAsItemClick();
            QCOMPARE(errors, saveFailed(path("plain/d.lofw")));
            QVERIFY(messages.isEmpty());
            QCOMPARE(d.StatusText(), QString());
            QCOMPARE(readText(path("plain")), std::string("x"));
            return;
        }
#ifndef Q_OS_WIN
        const std::string old = kHeader + "old#старый\n\r";
        if (how == "foreign-link") {
            // A link of "nobody" that leads to this user's file: written
            // through, it would let one user replace another's file.
            const QString target = path("own.lofw"), link = path("nobodys-link.lofw");
            writeText(target, old);
            QFile::remove(link);
            QVERIFY(QFile::link(target, link));
            // Giving a file away needs privileges, and run as user 65534 the link would be the
            // user's own. The case is skipped then, but fails under CI, so that it cannot go
            // untested there unnoticed.
            if (lchown(QFile::encodeName(link).constData(), 65534, 65534) != 0 || geteuid() == 65534) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL("cannot give the link to nobody");
                QSKIP("cannot give the link to nobody");
            }
            openAnswers << link;
            d.OpenItemClick();
            const QString opened = d.StatusText();
            d.SetCells(1, 1, "new");
            d.SaveItemClick();
            QCOMPARE(errors, saveFailed(link));
            QVERIFY(messages.isEmpty());
            // The text from the open is still there: a failed save must not announce that the file
            // was saved.
            QCOMPARE(d.StatusText(), opened);
            QCOMPARE(readText(target), old);
            // The link has to be a link still, and not an ordinary file that was put in its place.
            QVERIFY(QFileInfo(link).isSymLink());
            return;
        }
        QDir(tmp.path()).mkpath("ro");
        const QString target = path("ro/d.lofw");
        writeText(target, old);
        openAnswers << target;
        d.OpenItemClick();
        const QString opened = d.StatusText();
        // Makes the saved file more than 20000 bytes long, well above the 4096 allowed in the
        // write error case, so that the failure comes after writing has begun.
        d.SetCells(1, 1, QString(20000, 'n'));

        if (how == "read-only") {
            // Neither the folder nor the file may be written. The superuser
            // ignores that, so the save runs as "nobody" then.
            const auto all = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                             | QFile::ExeOther;
            // QTemporaryDir makes a folder that its owner alone can enter. It is opened to the
            // others here, or the save run as "nobody" would fail on the way to the file and not
            // at the file.
            QFile::setPermissions(tmp.path(), all | QFile::WriteOwner);
            QFile::setPermissions(path("ro"), all);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            // Remembered, because after seteuid() the process no longer looks like root, and it
            // has to switch back afterwards.
            const bool root = geteuid() == 0;
            if (root && seteuid(65534) != 0) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    QFAIL("cannot run the save as nobody");
                QSKIP("cannot run the save as nobody");
            }
            d.SaveItemClick();
            // Root's rights come back before the permissions are changed, since "nobody" owns
            // neither folder.
            if (root)
                QVERIFY(seteuid(0) == 0);
            // Restored before the comparisons: these return on failure and would leave a folder
            // that cannot be cleaned up.
            QFile::setPermissions(path("ro"), all | QFile::WriteOwner);
            QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QCOMPARE(errors, saveFailed(target));
            QVERIFY(messages.isEmpty());
        } else {
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit small = saved;
            // Lowers the soft limit alone; the hard limit stays, so the old value can be set again
            // below.
            small.rlim_cur = 4096;
            // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with an error that the editor can report.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            d.SaveItemClick();
            // Lifted before any check, as the limit holds for the whole process and would hit the
            // test log and later tests.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
            QCOMPARE(messages, QStringList());
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains("d.lofw"), qPrintable(errors[0]));
        }
        QCOMPARE(d.StatusText(), opened);
        QCOMPARE(readText(target), old);
        // Hidden files are listed too: a temporary file left over from the broken save would
        // appear here.
        QCOMPARE(QDir(path("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{"d.lofw"});
#endif
    }

    void typingGoesStraightIntoTheCell()
    {
        TDict d;
        d.show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // Typed as "кт", then one step left and "о" between them, so the text is right only if the
        // caret moves inside the cell.
        typeText(editor, QStringLiteral("кт"));
        QTest::keyClick(editor, Qt::Key_Left);
        typeText(editor, QStringLiteral("о"));
        // The row already has the text while the editor is still open.
        QCOMPARE(d.Cells(1, 1), QStringLiteral("кот"));
        // Saved without leaving the cell, by its shortcut.
        saveAnswers << path("typed.lofw");
        // Shortcuts are delivered to the active window, so the window has to be active before
        // Ctrl+S can reach the menu.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readText(path("typed.lofw")), kHeader + "кот#\n\r");
        // The cell editor leaves the row shortcuts to the menu.
        QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier);
        // The new row goes in above the current one, and the word typed before stays in the row
        // that moved down.
        QCOMPARE(rowsOf(d), QStringLiteral("/ кот/"));
        QTRY_VERIFY((editor = openCellEditor(d)));
        QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(rowsOf(d), QStringLiteral("кот/"));
        d.hide();
    }

    void movingBelowTheLastRowAddsOne_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        // Rows are counted from 1 and columns from 0, and the row count includes the titles: two
        // entries make 3, and 4 means that a row was added.
        QTest::newRow("Down on the last row") << 2 << 1 << int(Qt::Key_Down) << 4 << 3 << 1;
        QTest::newRow("Tab on the last cell") << 2 << 1 << int(Qt::Key_Tab) << 4 << 3 << 0;
        // From a word, Tab goes to the translation beside it; the last row alone is no reason to
        // add one.
        QTest::newRow("Tab on the last row's word") << 2 << 0 << int(Qt::Key_Tab) << 3 << 2 << 1;
        QTest::newRow("Down above the last row") << 1 << 0 << int(Qt::Key_Down) << 3 << 2 << 0;
        QTest::newRow("Tab at the end of a row") << 1 << 1 << int(Qt::Key_Tab) << 3 << 2 << 0;
    }

    void movingBelowTheLastRowAddsOne()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, rowCount);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        TDict d;
        setRows(d, "a/A b/B");
        d.show();
        d.StringGrid->setCurrentIndex(d.StringGrid->model()->index(row - 1, column));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QTest::keyClick(editor, Qt::Key(key));
        QCOMPARE(d.RowCount(), rowCount);
        QCOMPARE(d.Row(), toRow);
        QCOMPARE(d.StringGrid->currentIndex().column(), toColumn);
        // Compares the first seven characters, the two original rows. In the cases that add a row
        // the string has " /" after them.
        QCOMPARE(rowsOf(d).left(7), QStringLiteral("a/A b/B"));
        d.hide();
    }

    // --- Editing as a user types -------------------------------------------------

    void keysInsideACell_data()
    {
        QTest::addColumn<QString>("keys");  // letters typed; <x> names a key
        QTest::addColumn<QString>("cell");  // the cell after the keys, committed
        QTest::newRow("Home, then typing in front") << "abcdef<Home>XYZ"
                                                    << "XYZabcdef";
        // Three steps left put the caret after "c"; the two backspaces then take "c" and "b".
        QTest::newRow("Backspace in the middle") << "abcdef<Left><Left><Left><Backspace><Backspace>"
                                                 << "adef";
        QTest::newRow("Delete in the middle") << "abc<Home><Right><Delete>"
                                              << "ac";
        QTest::newRow("undo inside the cell") << "abc<Undo>"
                                              << "";
        // "ab" becomes "aXb". The first undo takes the X, the second the run "ab", and the redo
        // brings that run back.
        QTest::newRow("undo, then redo") << "ab<Left>X<Undo><Undo><Redo>"
                                         << "ab";
        QTest::newRow("Escape gives the old text back") << "new<Escape>"
                                                        << "old";
        // Enter commits the word and moves to the translation, so the Escape reaches another cell
        // and cannot take the word back.
        QTest::newRow("Escape after Enter keeps the committed text") << "new<Enter><Escape>"
                                                                     << "new";
    }

    void keysInsideACell()
    {
        QFETCH(QString, keys);
        QFETCH(QString, cell);
        TDict d;
        setRows(d, "old/x");
        d.show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // The Escape rows need the old text in place, since it is what Escape should bring back.
        // The others start from an empty cell, so their result comes from the typed keys alone.
        if (!keys.startsWith("new"))
            editor->clear();
        const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named = {
            {"Home", {Qt::Key_Home, Qt::NoModifier}},
            {"Left", {Qt::Key_Left, Qt::NoModifier}},
            {"Right", {Qt::Key_Right, Qt::NoModifier}},
            {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
            {"Delete", {Qt::Key_Delete, Qt::NoModifier}},
            {"Escape", {Qt::Key_Escape, Qt::NoModifier}},
            {"Enter", {Qt::Key_Return, Qt::NoModifier}},
            {"Undo", {Qt::Key_Z, Qt::ControlModifier}},
            {"Redo", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
        };
        // Reads the key script: a name in angle brackets is looked up as one key and i jumps to
        // the closing bracket. In "abc<Undo>" the bracket opens at 3 and closes at 8, and the name
        // is the four characters from 4.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i] == '<') {
                const qsizetype end = keys.indexOf('>', i);
                const auto key = named.value(keys.mid(i + 1, end - i - 1));
                // Looked up again before each named key, because the key before it may have moved
                // to another cell with an editor of its own.
                QTRY_VERIFY((editor = openCellEditor(d)));
                QTest::keyClick(editor, key.first, key.second);
                i = end;
            } else {
                QTest::keyClick(editor, keys[i].toLatin1());
            }
        }
        QTRY_VERIFY(openCellEditor(d));
        // Saving commits what the open cell holds.
        saveAnswers << path("typed.lofw");
        d.SaveItemClick();
        // The translation "x" is compared as well, so a key that went to the wrong cell would be
        // noticed.
        QCOMPARE(readText(path("typed.lofw")).substr(kHeader.size()), (cell + "#x\n\r").toStdString());
        d.hide();
    }

    void enterCommitsAndMovesOn()
    {
        TDict d;
        d.show();
        QLineEdit* editor = nullptr;
        // Four texts for two entries: each Return moves on, so the loop has to find a new editor
        // every time.
        for (const char* text : {"cat", "kot", "dog", "pyos"}) {
            QTRY_VERIFY((editor = openCellEditor(d)));
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // From the word to its translation, then to the next row's word,
        // adding a row below the last one.
        QCOMPARE(rowsOf(d), QStringLiteral("cat/kot dog/pyos /"));
        QCOMPARE(d.Row(), 3);
        QCOMPARE(d.StringGrid->currentIndex().column(), 0);
        QTRY_VERIFY(openCellEditor(d));
        d.hide();
    }

    void cellsHoldOnlyWhatAFileCanKeep()
    {
        TDict d;
        setRows(d, "a/b");
        d.show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // A line break brought by a paste or a drop becomes a space, a NUL goes.
        editor->clear();
        // The pair of carriage return and line feed gives one space, not two, and the zero
        // character vanishes without leaving any.
        editor->insert(QStringLiteral("two\nlines\r\nand") + QChar(0) + QStringLiteral("nul"));
        QCOMPARE(editor->text(), QStringLiteral("two lines andnul"));
        // A '#' in a word is refused, with the reason in the status bar.
        QTest::keyClick(editor, '#');
        QCOMPARE(editor->text(), QStringLiteral("two lines andnul"));
        QVERIFY(d.StatusText().contains(QStringLiteral("«#»")));
        // In a translation it stays.
        QTest::keyClick(editor, Qt::Key_Tab);
        // Waits for the content too: for a moment after Tab the editor found might still be the
        // word's.
        QTRY_VERIFY((editor = openCellEditor(d)) && editor->text() == "b");
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, '#');
        saveAnswers << path("safe.lofw");
        d.SaveItemClick();
        // The "#" typed at the end of the translation is kept, since reading splits at the first
        // one, which ends the word.
        QCOMPARE(QString::fromStdString(readText(path("safe.lofw"))),
                 QString::fromStdString(kHeader + "two lines andnul#b#\n\r"));
        d.hide();
    }

    // --- Clipboard ---------------------------------------------------------------

    void pasteFillsCells_data()
    {
        // The row is counted from 1 and the column from 0. A status text marks a paste that has to
        // be refused as a whole: the expected rows are then the original ones.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("status");
        // Three lines pasted at row 2 of 2 replace one row and add two. The line break at the end
        // of the text does not count as a fourth line.
        QTest::newRow("two columns, adding rows") << 2 << 0 << "x\tX\ny\tY\nz\tZ\n"
                                                  << "a/A x/X y/Y z/Z"
                                                  << "";
        // Without a tab there is one column, so the translations beside the pasted words stay.
        QTest::newRow("a column of words keeps translations") << 1 << 0 << "p\nq"
                                                              << "p/A q/B"
                                                              << "";
        QTest::newRow("a column of translations") << 1 << 1 << "T1\r\nT2\r\n"
                                                  << "a/T1 b/T2"
                                                  << "";
        QTest::newRow("'#' in a word is refused") << 1 << 0 << "ok\tfine\nC#\tязык"
                                                  << "a/A b/B"
                                                  << "строка 2";
        QTest::newRow("NUL is refused") << 1 << 0 << QString("a\nb") + QChar(0) + "c"
                                        << "a/A b/B"
                                        << "строка 2";
        // Two columns starting at the translation would need a third one; the message tells the
        // user to start in the word column.
        QTest::newRow("two columns into the translation") << 1 << 1 << "x\tX"
                                                          << "a/A b/B"
                                                          << "«Слово»";
    }

    void pasteFillsCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, clipboard);
        QFETCH(QString, rows);
        QFETCH(QString, status);
        TDict d;
        // Loaded from a file and not set cell by cell, so that the undo list is empty and the
        // paste is the one step on it.
        loadRows(d, path("paste.lofw"), "a/A b/B");
        d.show();
        d.StringGrid->setCurrentIndex(d.GridModel->index(row - 1, column));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(rowsOf(d), rows);
        if (status.isEmpty())
            QVERIFY(d.StatusText().isEmpty());
        else
            QVERIFY2(d.StatusText().contains(status, Qt::CaseInsensitive), qPrintable(d.StatusText()));
        // One paste is one step back.
        d.UndoItemClick();
        // Holds for the refused pastes too: they must have added no step, and there is nothing to
        // undo.
        QCOMPARE(rowsOf(d), QStringLiteral("a/A b/B"));
        d.hide();
    }

    void oneLineGoesIntoTheCellAtTheCursor_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("cursor");   // -1: the whole cell selected
        QTest::addColumn<QString>("how");  // "^V", "menu" (the cell's context menu), or a key typed
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("cursorAfter");  // -1: not looked at
        QTest::addColumn<QString>("status");
        // A cell is edited up to 16384 characters. With 10000 already there 6384 more fit, so 7000
        // are cut to 6384; the status text gives both numbers.
        const QString a(10000, 'a'), b(7000, 'b'), full(16384, 'a');
        // A single line copied with its line break is still one line, so it goes in at the cursor
        // and the break is dropped.
        QTest::newRow("a line with its break") << "ab" << 1 << "^V"
                                               << "XY\n"
                                               << "aXYb/T" << 3 << "";
        QTest::newRow("a long line that fits") << "aaaaa" << 5 << "^V" << b << "aaaaa" + b + "/T" << 7005 << "";
        QTest::newRow("a long line at the end of a long cell")
            << a << 10000 << "^V" << b << a + QString(6384, 'b') + "/T" << 16384
            << "Вставлено знаков: 6384 из 7000 — ячейка в таблице правится до 16384 знаков.";
        QTest::newRow("the same from the cell's menu")
            << a << 10000 << "menu" << b << a + QString(6384, 'b') + "/T" << 16384
            << "Вставлено знаков: 6384 из 7000 — ячейка в таблице правится до 16384 знаков.";
        // The insert is cut, not the old text: all 10000 letters stay and the caret ends at 2 +
        // 6384 = 6386.
        QTest::newRow("a long line in the middle") << a << 2 << "^V" << b << "aa" + QString(6384, 'b') + a.mid(2) + "/T"
                                                   << 6386 << "вставлено знаков: 6384 из 7000";
        // The selected text is replaced, so its 16384 characters make room and the whole line
        // fits.
        QTest::newRow("over a selection") << full << -1 << "^V" << b << b + "/T" << 7000 << "";
        QTest::newRow("into a full cell")
            << full << 16384 << "^V"
            << "b" << full + "/T" << 16384 << "Не вставлено: ячейка в таблице правится до 16384 знаков.";
        // One unit is free and the character needs two. Half of it would be no valid text, so
        // nothing is inserted.
        QTest::newRow("a pair of surrogates is not split")
            << full.left(16383) << 16383 << "^V" << QStringLiteral("\U0001F600") << full.left(16383) + "/T" << 16383
            << "Не вставлено: ячейка в таблице правится до 16384 знаков.";
        QTest::newRow("a key typed into a full cell")
            << full << 16384 << "b"
            << "" << full + "/T" << 16384 << "Ячейка в таблице правится до 16384 знаков.";
        // With two lines the paste works on rows and not at the cursor: the long word is replaced
        // by "x", its translation stays, and "y" gets a row of its own.
        QTest::newRow("lines into a long cell fill rows") << a << 10000 << "^V"
                                                          << "x\ny"
                                                          << "x/T y/" << -1 << "";
    }

    // A paste into an open cell inserts at the cursor, as in any text
    // field, and never takes the cell's text away; a limit is said.
    void oneLineGoesIntoTheCellAtTheCursor()
    {
        QFETCH(QString, cell);
        QFETCH(int, cursor);
        QFETCH(QString, how);
        QFETCH(QString, clipboard);
        QFETCH(QString, rows);
        QFETCH(int, cursorAfter);
        QFETCH(QString, status);
        TDict d;
        setRows(d, cell + "/T");
        d.show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // -1 stands for the whole cell selected; any other value is the caret's place.
        if (cursor < 0)
            editor->selectAll();
        else
            editor->setCursorPosition(cursor);
        QGuiApplication::clipboard()->setText(clipboard);
        if (how == "^V") {
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "menu") {
            bool pasted = false;
            // Queued before the menu event is sent, so it runs whether or not that event waits for
            // the menu. The item is found by the beginning of its text, after which its shortcut
            // may follow.
            QTimer::singleShot(0, editor, [&pasted] {
                QWidget* menu = QApplication::activePopupWidget();
                for (QAction* item : menu ? menu->actions() : QList<QAction*>())
                    if (item->text().startsWith(QStringLiteral("&Paste"))) {
                        item->trigger();
                        pasted = true;
                    }
                if (menu)
                    menu->close();
            });
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(editor, &menuEvent);
            QTRY_VERIFY(pasted);
        } else {
            typeText(editor, how);
        }
        QCOMPARE(rowsOf(d), rows);
        // A paste of several lines can leave another editor open, so the pointer from before is
        // not used any more.
        QTRY_VERIFY((editor = openCellEditor(d)));
        if (cursorAfter >= 0)
            QCOMPARE(editor->cursorPosition(), cursorAfter);
        if (status.isEmpty())
            QVERIFY2(d.StatusText().isEmpty(), qPrintable(d.StatusText()));
        else
            QVERIFY2(d.StatusText().contains(status, Qt::CaseInsensitive), qPrintable(d.StatusText()));
        d.hide();
    }

    void copyGivesTabSeparatedLines()
    {
        TDict d;
        setRows(d, "cat/кошка dog/пёс fox/лиса");
        d.show();
        QTRY_VERIFY(openCellEditor(d));
        QItemSelectionModel* selection = d.StringGrid->selectionModel();
        selection->select(QItemSelection(d.GridModel->index(0, 0), d.GridModel->index(1, 1)),
                          QItemSelectionModel::ClearAndSelect);
        d.CopyItemClick();
        // Columns are joined by a tab and each row ends in a line feed, the last one too. This is
        // the form that paste reads back.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cat\tкошка\ndog\tпёс\n"));
        // Copied rows paste back as they were.
        d.StringGrid->setCurrentIndex(d.GridModel->index(2, 0));
        d.PasteItemClick();
        QCOMPARE(rowsOf(d), QStringLiteral("cat/кошка dog/пёс cat/кошка dog/пёс"));
        selection->select(QItemSelection(d.GridModel->index(1, 1), d.GridModel->index(2, 1)),
                          QItemSelectionModel::ClearAndSelect);
        d.CopyItemClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("пёс\nкошка\n"));
        d.hide();
    }

    // Real keys on the window, as a user types them.
    void ctrlCWithSeveralCellsSelectedCopiesThemAll()
    {
        TDict d;
        setRows(d, "cat/кошка dog/пёс");
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        // Shift and Down extend the selection to the second word, while the editor moves along
        // with the current cell.
        QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
        QTRY_VERIFY((editor = openCellEditor(d)) && editor->text() == QStringLiteral("dog"));
        // Text is selected inside the editor as well, so the test shows that several selected
        // cells take precedence over it.
        editor->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cat\ndog\n"));
        // One cell with text selected: that text.
        QTest::keyClick(editor, Qt::Key_Up);
        QTRY_VERIFY((editor = openCellEditor(d)) && editor->text() == QStringLiteral("cat"));
        editor->setSelection(0, 2);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ca"));
        d.hide();
    }

    void anotherWindowLeavesTheCaretWhereItWas()
    {
        TDict d;
        setRows(d, "ab/");
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QTest::keyClick(editor, Qt::Key_End);
        // Leaves the caret between "a" and "b", a place that neither selecting everything nor
        // jumping to an end would give.
        QTest::keyClick(editor, Qt::Key_Left);
        {
            // A dialog, a menu or the tray takes the focus for a while.
            QLineEdit other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_VERIFY(QApplication::focusWidget());
        // Sent to whatever has the focus now. If the cell's text had been selected on return, the
        // X would have replaced it.
        QTest::keyClick(QApplication::focusWidget(), 'X');
        QCOMPARE(d.Cells(1, 1), QStringLiteral("aXb"));
        d.hide();
    }

    void ctrlYInsideACellRedoesTheCell()
    {
        TDict d;
        loadRows(d, path("redo.lofw"), "a/A");
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // A grid edit undone: the grid has a redo of its own.
        d.SetCells(2, 1, "T");
        d.UndoItemClick();
        d.StringGrid->setCurrentIndex(d.GridModel->index(0, 0));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "xy");
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("a"));
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
        // The same editor must still be open: a redo that went through the grid could have closed
        // or replaced it.
        QCOMPARE(openCellEditor(d), editor);
        QCOMPARE(editor->text(), QStringLiteral("axy"));
        QCOMPARE(d.Cells(2, 1), QStringLiteral("A"));
        d.hide();
    }

    // A cell too long for the line edit is never cut by it: it gets no
    // editor, keys on it change nothing, and it is saved whole.
    void longCellsStayWhole()
    {
        // 40000 letters are above the limit for editing and the 16000 in the second row are below
        // it, so one file shows both behaviours.
        const std::string longText(40000, 'w');
        writeText(path("long-cell.lofw"), kHeader + "a#" + longText + "\n\rb#" + std::string(16000, 'v') + "\n\r");
        TDict d;
        openAnswers << path("long-cell.lofw");
        d.OpenItemClick();
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.StringGrid->setCurrentIndex(d.GridModel->index(0, 1));
        QTRY_VERIFY(d.StatusText().contains(QStringLiteral("длиннее 16384 знаков")));
        QVERIFY(!openCellEditor(d));
        // A letter and Return go to whatever has the focus, as no editor is open. The comparison
        // of the saved file shows that neither changed the long cell.
        QTest::keyClick(QApplication::focusWidget(), 'x');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Up to the limit a cell is edited whole.
        d.StringGrid->setCurrentIndex(d.GridModel->index(1, 1));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QCOMPARE(editor->text().size(), 16000);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, 'x');
        d.SaveItemClick();
        QCOMPARE(readText(path("long-cell.lofw")),
                 kHeader + "a#" + longText + "\n\rb#" + std::string(16000, 'v') + "x\n\r");
        d.hide();
    }

    void longCellsArePaintedByTheirStart_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        const int n = kLongestShownCell;
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << QStringLiteral("слово") << QStringLiteral("слово");
        // Exactly at the limit nothing is cut and no ellipsis is added; one character more brings
        // both.
        QTest::newRow("at the limit") << QString(n, QChar(0x436)) << QString(n, QChar(0x436));
        QTest::newRow("one over") << QString(n + 1, QChar(0x436)) << QString(n, QChar(0x436)) + ellipsis;
        // A character outside the BMP is two UTF-16 units; the cut never
        // leaves half of one.
        QTest::newRow("pair across the cut")
            << QString(n - 1, 'x') + QStringLiteral("\U0001F600tail") << QString(n - 1, 'x') + ellipsis;
        QString huge;
        // 19 characters in 24 bytes: about 5 MB in the file.
        while (huge.size() < 4200000)
            huge += QStringLiteral("лорем ipsum dolor, ");
        QTest::newRow("5 MB") << huge << huge.left(n) + ellipsis;
    }

    // What the grid lays out and paints of a cell is its start, however long
    // the cell: a cell of megabytes held the window for seconds at every
    // repaint of its row. The cell itself, its editor and Copy keep it whole.
    void longCellsArePaintedByTheirStart()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        // The second row is there so that the grid also has an ordinary cell to lay out.
        writeText(path("painted.lofw"), kHeader + "a#" + cell.toStdString() + "\n\rb#c\n\r");
        TDict d;
        QVERIFY(d.OpenDict(path("painted.lofw")));
        const QModelIndex index = d.GridModel->index(0, 1);
        // The model hands out two texts: the display role gives the shortened one for painting,
        // the edit role the whole cell for the editor.
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(index.data(Qt::EditRole).toString(), cell);
        QCOMPARE(d.Cells(2, 1), cell);
        QVERIFY(!index.data(Qt::ToolTipRole).isValid());
        // Sizing a row or a column to its contents measures what is shown.
        QStyleOptionViewItem option;
        option.initFrom(d.StringGrid);
        const int wide = d.StringGrid->itemDelegate()->sizeHint(option, index).width();
        // The allowance of 100 pixels covers the margins. A hint measured from the whole text of
        // the 5 MB cell would be far beyond it.
        QVERIFY2(wide <= d.StringGrid->fontMetrics().horizontalAdvance(shown) + 100, qPrintable(QString::number(wide)));

        d.show();
        d.StringGrid->setCurrentIndex(index);
        // Longer cells get no editor at all, so there is nothing to compare for them.
        if (cell.size() <= kLongestEditedCell) {
            QLineEdit* editor = nullptr;
            QTRY_VERIFY((editor = openCellEditor(d)));
            QCOMPARE(editor->text(), cell);
        }
        d.hide();
    }

    void firstKeyIntoAnEmptyGridStartsARow()
    {
        TDict d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Takes away the one row a new editor has, leaving the title row alone.
        d.DeleteItemClick();
        QCOMPARE(d.RowCount(), 1);
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), 'k');
        // Looked up again, because the first key opens an editor that takes the focus; the second
        // letter has to follow it there.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), 'o');
        QCOMPARE(d.RowCount(), 2);
        QCOMPARE(d.Cells(1, 1), QStringLiteral("ko"));
        d.hide();
    }

    void keysAfterAClickBelowTheRowsStartARow_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("status");
        QTest::newRow("a letter") << "k"
                                  << "a/A b/B k/"
                                  << "";
        QTest::newRow("more letters follow it") << "кот"
                                                << "a/A b/B кот/"
                                                << "";
        // The word cell refuses it and says why; the row is there to type into.
        QTest::newRow("'#' starts an empty row") << "#"
                                                 << "a/A b/B /"
                                                 << "«#»";
    }

    // Keys typed after a click in the empty space below the last row start
    // a row at the end, the first key and the row one step to undo.
    void keysAfterAClickBelowTheRowsStartARow()
    {
        QFETCH(QString, keys);
        QFETCH(QString, rows);
        QFETCH(QString, status);
        TDict d;
        loadRows(d, path("below.lofw"), "a/A b/B");
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_VERIFY(openCellEditor(d));
        // The click lands 30 pixels under the last row, in the empty part of the grid, where no
        // cell is hit.
        const QRect last = d.StringGrid->visualRect(d.GridModel->index(1, 1));
        QTest::mouseClick(d.StringGrid->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 30));
        for (QChar key : keys) {
            QTRY_VERIFY(QApplication::focusWidget());
            typeText(QApplication::focusWidget(), key);
        }
        QCOMPARE(rowsOf(d), rows);
        // Two rows were loaded, so 3 is the row the first key has added; the following letters
        // must not add more.
        QCOMPARE(d.Row(), 3);
        QCOMPARE(d.StringGrid->currentIndex().column(), 0);
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QCOMPARE(QApplication::focusWidget(), editor);
        // The caret is behind the first letter. Were that letter selected, the next key would
        // replace it.
        QCOMPARE(editor->cursorPosition(), editor->text().size());
        if (status.isEmpty())
            QVERIFY2(d.StatusText().isEmpty(), qPrintable(d.StatusText()));
        else
            QVERIFY2(d.StatusText().contains(status), qPrintable(d.StatusText()));
        // For a single key one undo has to remove the letter and its row together. After several
        // letters the number of steps is not looked at.
        if (keys.size() == 1) {
            d.UndoItemClick();
            QCOMPARE(rowsOf(d), QStringLiteral("a/A b/B"));
        }
        d.hide();
    }

    // --- Undo and redo, and rows -------------------------------------------------

    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("ops");  // I insert, D delete, S set cell 1/1 to "s", U undo, R redo
        QTest::addColumn<QString>("expected");
        QTest::newRow("set, undo") << "SU"
                                   << "a/A b/B c/C";
        QTest::newRow("set, undo, redo") << "SUR"
                                         << "s/A b/B c/C";
        QTest::newRow("insert, delete, undo both") << "IDUU"
                                                   << "a/A b/B c/C";
        // The delete gives "b/B c/C", the insert puts an empty row on top and the set fills it.
        // Two undos take back the set and the insert, and the delete stays.
        QTest::newRow("delete, insert, set, undo twice") << "DISUU"
                                                         << "b/B c/C";
        QTest::newRow("three levels back and forth") << "SIDUUURRR"
                                                     << "s/A b/B c/C";
        QTest::newRow("three levels back") << "SIDUUU"
                                           << "a/A b/B c/C";
        // After the undo there is a step to redo, but the insert is a new edit and empties that
        // list, so the final R does nothing.
        QTest::newRow("a new edit drops the redo list") << "SUIR"
                                                        << "/ a/A b/B c/C";
        QTest::newRow("undo with nothing to undo") << "UU"
                                                   << "a/A b/B c/C";
    }

    void undoAndRedo()
    {
        QFETCH(QString, ops);
        QFETCH(QString, expected);
        TDict d;
        loadRows(d, path("undo.lofw"), "a/A b/B c/C");
        d.show();
        for (QChar op : ops) {
            // Back to row 1 before every step, since an undo or redo moves to the row it changed.
            d.SetRow(1);
            if (op == 'I')
                d.InsertItem->trigger();
            else if (op == 'D')
                d.DeleteItem->trigger();
            else if (op == 'S')
                d.SetCells(1, 1, "s");
            else if (op == 'U')
                d.UndoItem->trigger();
            else
                d.RedoItem->trigger();
        }
        QCOMPARE(rowsOf(d), expected);
        d.hide();
    }

    void undoAndRedoShowWhatTheyChange_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("undone");  // status text, then the current cell and the selection
        QTest::addColumn<QString>("undoneCells");
        QTest::addColumn<QString>("redone");
        QTest::addColumn<QString>("redoneCells");
        // Cells as row:column on screen (1 word, 2 translation), the current one first.
        QTest::newRow("a translation in row 1") << "cell"
                                                << "Отменено: изменение строки 1"
                                                << "1:2 | 1:2"
                                                << "Повторено: изменение строки 1"
                                                << "1:2 | 1:2";
        QTest::newRow("a row inserted at 5") << "insert"
                                             << "Отменено: вставка строки 5"
                                             << "5:1 | 5:1"
                                             << "Повторено: вставка строки 5"
                                             << "5:1 | 5:1 5:2";
        // Neighbouring rows are given as a range and the rest one by one. Undone, the rows are
        // back and selected; redone they are gone, and the row now in the first one's place is
        // current.
        QTest::newRow("rows 3-4 and 7 deleted") << "delete"
                                                << "Отменено: удаление строк 3–4, 7"
                                                << "3:1 | 3:1 3:2 4:1 4:2 7:1 7:2"
                                                << "Повторено: удаление строк 3–4, 7"
                                                << "3:1 | 3:1";
        QTest::newRow("three rows pasted at 10") << "paste"
                                                 << "Отменено: изменение строк 10–12"
                                                 << "10:1 | 10:1 10:2 11:1 11:2 12:1 12:2"
                                                 << "Повторено: изменение строк 10–12"
                                                 << "10:1 | 10:1 10:2 11:1 11:2 12:1 12:2";
        // Nothing changes, so the current cell stays at row 241, where the test has put it.
        QTest::newRow("nothing to undo") << ""
                                         << "Отменять нечего"
                                         << "241:1 | 241:1"
                                         << "Повторять нечего"
                                         << "241:1 | 241:1";
    }

    // An undo far from the current row scrolls there, selects what changed
    // and names it, so that it is never lost unseen.
    void undoAndRedoShowWhatTheyChange()
    {
        QFETCH(QString, edit);
        QFETCH(QString, undone);
        QFETCH(QString, undoneCells);
        QFETCH(QString, redone);
        QFETCH(QString, redoneCells);
        QStringList items;
        // One arg() call fills both places of the same number, so row 7 becomes "w7/t7".
        for (int i = 1; i <= 300; ++i)
            items << QStringLiteral("w%1/t%1").arg(i);
        TDict d;
        loadRows(d, path("far.lofw"), items.join(' '));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QItemSelectionModel* selection = d.StringGrid->selectionModel();
        if (edit == "cell") {
            d.SetCells(2, 1, "x");
        } else if (edit == "insert") {
            d.SetRow(5);
            d.InsertItemClick();
        } else if (edit == "delete") {
            // Model indexes count from 0: 2 to 3 are rows 3 and 4 on screen, and 6 is row 7. One
            // cell is enough to mark row 7 for deletion.
            selection->select(QItemSelection(d.GridModel->index(2, 0), d.GridModel->index(3, 1)),
                              QItemSelectionModel::ClearAndSelect);
            selection->select(d.GridModel->index(6, 0), QItemSelectionModel::Select);
            d.DeleteItemClick();
        } else if (edit == "paste") {
            d.SetRow(10);
            d.PasteText(QStringLiteral("p\tP\nq\tQ\nr\tR"));
        }
        const QString edited = rowsOf(d);
        // Writes the current cell and the selection as the data rows do, both counted from 1. The
        // sort is by number, as text order would put row 10 before row 9.
        const auto shown = [&d, selection] {
            const QModelIndex current = d.StringGrid->currentIndex();
            QStringList cells;
            for (const QModelIndex& i : selection->selectedIndexes())
                cells << QStringLiteral("%1:%2").arg(i.row() + 1).arg(i.column() + 1);
            std::sort(cells.begin(), cells.end(), [](const QString& a, const QString& b) {
                return std::pair(a.section(':', 0, 0).toInt(), a.section(':', 1).toInt())
                       < std::pair(b.section(':', 0, 0).toInt(), b.section(':', 1).toInt());
            });
            return QStringLiteral("%1:%2 | ").arg(current.row() + 1).arg(current.column() + 1) + cells.join(' ');
        };
        const auto currentInSight = [&d] {
            const QRect cell = d.StringGrid->visualRect(d.StringGrid->currentIndex());
            return d.StringGrid->viewport()->rect().contains(cell);
        };
        for (const bool undo : {true, false}) {
            // Row 241 is far below every edit, so the undo or redo has to scroll back to be seen.
            // The check on the first row confirms that the top is out of sight before that.
            d.SetRow(241);
            QVERIFY(currentInSight());
            const QRect firstRow = d.StringGrid->visualRect(d.GridModel->index(0, 0));
            if (!edit.isEmpty())
                QVERIFY(!d.StringGrid->viewport()->rect().intersects(firstRow));
            (undo ? d.UndoItem : d.RedoItem)->trigger();
            QCOMPARE(d.StatusText(), undo ? undone : redone);
            QCOMPARE(shown(), undo ? undoneCells : redoneCells);
            QVERIFY(currentInSight());
            QTRY_VERIFY(openCellEditor(d));
        }
        // One undo and one redo must bring the rows back to what they were right after the edit.
        QCOMPARE(rowsOf(d), edited);
        d.hide();
    }

    void deleteRemovesEverySelectedRow()
    {
        TDict d;
        loadRows(d, path("delete.lofw"), "a/A b/B c/C d/D e/E");
        d.show();
        QItemSelectionModel* selection = d.StringGrid->selectionModel();
        // The selection touches one cell in each of the rows 2, 3 and 5, which is enough to delete
        // them whole.
        selection->select(QItemSelection(d.GridModel->index(1, 1), d.GridModel->index(2, 1)),
                          QItemSelectionModel::ClearAndSelect);
        selection->select(d.GridModel->index(4, 0), QItemSelectionModel::Select);
        d.DeleteItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("a/A d/D"));
        // The deleted rows were not adjacent, yet one undo puts them all back in their places.
        d.UndoItemClick();
        QCOMPARE(rowsOf(d), QStringLiteral("a/A b/B c/C d/D e/E"));
        d.hide();
    }

    // Every way the rows change keeps the item model's contract (rows
    // inserted and removed where the signals say, resets, data, headers):
    // a view that trusts a broken signal shows wrong rows or crashes.
    void gridModelKeepsItsContract()
    {
        writeText(path("contract.lofw"), kHeader + "x#X\n\ry#Y\n\rz#Z\n\rw#W\n\r");
        TDict d;
        // The tester listens to the model's signals for the rest of the test and reports a failure
        // when they do not match the rows. It is attached first, so that loading is covered as
        // well.
        QAbstractItemModelTester tester(d.GridModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadRows(d, path("grid.lofw"), "a/A b/B c/C");
        d.show();

        d.StringGrid->setCurrentIndex(d.GridModel->index(1, 1));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        editor->selectAll();
        typeText(editor, QStringLiteral("Б"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(rowsOf(d), QStringLiteral("a/A b/Б c/C"));

        d.SetRow(1);
        d.InsertItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("/ a/A b/Б c/C"));
        QItemSelectionModel* selection = d.StringGrid->selectionModel();
        // Rows 1 and 3 are chosen with a gap between them, so the model has to remove two separate
        // ranges.
        selection->select(d.GridModel->index(0, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(d.GridModel->index(2, 1), QItemSelectionModel::Select);
        d.DeleteItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("a/A c/C"));

        d.SetRow(2);
        d.PasteText(QStringLiteral("p\tP\nq\tQ\nr\tR"));
        QCOMPARE(rowsOf(d), QStringLiteral("a/A p/P q/Q r/R"));
        // Three undos go back over the paste, the delete and the insert; the letter typed earlier
        // stays.
        for (int i = 0; i < 3; ++i)
            d.UndoItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("a/A b/Б c/C"));
        for (int i = 0; i < 3; ++i)
            d.RedoItem->trigger();
        QCOMPARE(rowsOf(d), QStringLiteral("a/A p/P q/Q r/R"));

        // Shrinks to one data row and grows to three again. The rows dropped by the first call
        // must not come back, so the new ones are empty.
        d.SetRowCount(2);
        d.SetRowCount(4);
        QCOMPARE(rowsOf(d), QStringLiteral("a/A / /"));
        // New and Open replace all the rows at once and not by single inserts, the remaining ways
        // the model changes.
        d.NewtemClick();
        QCOMPARE(rowsOf(d), QStringLiteral("/"));
        openAnswers << path("contract.lofw");
        d.OpenItemClick();
        QCOMPARE(rowsOf(d), QStringLiteral("x/X y/Y z/Z w/W"));
        d.hide();
    }

    void insertSelectsTheNewRow()
    {
        TDict d;
        setRows(d, "a/A b/B");
        d.show();
        d.SetRow(2);
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(d)));
        QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(rowsOf(d), QStringLiteral("a/A / b/B"));
        const QModelIndexList selected = d.StringGrid->selectionModel()->selectedIndexes();
        // The insert pushes the old selection down; without a fresh selection the row that moved
        // could still be selected beside the new one.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0].row(), 1);
        d.hide();
    }

    void wideRowNumbersLeaveBothColumnsVisible()
    {
        TDict d;
        // 100000 data rows need six-digit numbers, so the header grows beyond its usual 30 pixels
        // and takes width from the columns.
        d.SetRowCount(100001);
        d.show();
        QTRY_VERIFY(d.StringGrid->verticalHeader()->width() > 30);
        QTRY_COMPARE(d.StringGrid->columnViewportPosition(1) + d.StringGrid->columnWidth(1),
                     d.StringGrid->viewport()->width());
        QVERIFY(d.StringGrid->columnWidth(1) >= 100);
        d.hide();
    }

    // --- Unsaved rows --------------------------------------------------------------

    void unsavedRowsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("how");  // the way of closing or replacing the rows
        QTest::addColumn<int>("answer");   // SaveChoice
        QTest::addColumn<bool>("goesOn");  // the rows are gone, or the window closes
        QTest::addColumn<bool>("saved");
        using C = lexor::kit::SaveChoice;
        // Four ways of leaving the rows with three answers each make twelve data rows; the tray
        // exit adds one more.
        for (const char* how : {"close", "ExitItem", "New", "Open"}) {
            QTest::addRow("%s, save", how) << how << int(C::Save) << true << true;
            QTest::addRow("%s, don't save", how) << how << int(C::Discard) << true << false;
            QTest::addRow("%s, cancel", how) << how << int(C::Cancel) << false << false;
        }
        // Saving and not saving end the program: trayExitSavesFirst, last.
        QTest::addRow("tray exit, cancel") << "tray exit" << int(C::Cancel) << false << false;
    }

    void unsavedRowsAreAskedAbout()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        writeText(path("mine.lofw"), kHeader + "cat#кошка\n\r");
        auto d = std::make_unique<TDict>();
        // The tray's exit command finds the open editor through this global. It is cleared again
        // at the end, before the window is destroyed.
        Dict = d.get();
        openAnswers << path("mine.lofw");
        d->OpenItemClick();
        d->show();
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = openCellEditor(*d)));
        d->StringGrid->setCurrentIndex(d->GridModel->index(0, 1));
        QTRY_VERIFY((editor = openCellEditor(*d)) && editor->text() == QStringLiteral("кошка"));
        // Typed but not yet committed: still a change.
        editor->setText(QStringLiteral("кот"));
        saveChoices << lexor::kit::SaveChoice(answer);
        openAnswers << QString();  // Open then shows its dialog; cancelled
        bool quit = false;
        if (how == "close") {
            d->close();
        } else if (how == "ExitItem") {
            d->ExitItem->trigger();
        } else if (how == "New") {
            d->Newtem->trigger();
        } else if (how == "Open") {
            d->OpenItem->trigger();
        } else {
            // "Выход" in the tray ends the program unless Cancel keeps it.
            Lex->MenuExitClick();
            quit = lexor::kit::LexorQuitting();
        }
        QCOMPARE(asks, QStringList{QStringLiteral("Сохранить изменения в словаре?")});
        QCOMPARE(readText(path("mine.lofw")), kHeader + (saved ? "cat#кот\n\r" : "cat#кошка\n\r"));
        // Closing does not hide the window at once: consent shows as a running timer that fades
        // out, and a refusal as no such fade.
        if (how == "close" || how == "ExitItem")
            QCOMPARE(d->FadeTimer->isActive() && !DictUnit::FadeIn, goesOn);
        else if (how == "New")
            QCOMPARE(rowsOf(*d) == "/", goesOn);
        else if (how == "tray exit")
            QCOMPARE(quit, goesOn);
        // After Cancel the rows still hold the text typed into the open cell.
        if (!goesOn)
            QCOMPARE(rowsOf(*d), QStringLiteral("cat/кот"));
        // Asked once: nothing is left unsaved after a save or a discard.
        if (goesOn && how != "tray exit" && how != "Open") {
            asks.clear();
            d->close();
            QVERIFY(asks.isEmpty());
        }
        Dict = nullptr;
    }

    // The session or a signal ends the program where nobody can be asked:
    // unsaved rows go to a new file beside the settings, never over one,
    // and where they went is reported (on standard error at such an end).
    void unsavedRowsOutliveAnUnattendedEnd()
    {
        writeText(path("kept.lofw"), kHeader + "a#A\n\rb#B\n\r");
        const std::string original = readBytes(path("kept.lofw"));
        TDict d;
        openAnswers << path("kept.lofw");
        d.OpenItemClick();
        // Nothing is unsaved after the open, so no file is made and the returned path is empty.
        QVERIFY(d.KeepUnsavedRows().isEmpty());
        d.SetCells(2, 1, QStringLiteral("Б"));
        // The second, within the same second, finds the first's name taken.
        const QString first = d.KeepUnsavedRows();
        const QString second = d.KeepUnsavedRows();
        // Each kept file lies beside the settings, bears the dictionary's name and holds all the
        // rows with the change, the untouched ones included.
        for (const QString& kept : {first, second}) {
            QVERIFY2(QFileInfo(kept).absolutePath() == QFileInfo(path("lexor.ini")).absolutePath()
                         && QFileInfo(kept).fileName().startsWith(QLatin1String("kept.unsaved-"))
                         && kept.endsWith(QLatin1String(".lofw")),
                     qPrintable(kept));
            QCOMPARE(readText(kept), kHeader + "a#Б\n\rb#B\n\r");
        }
        QVERIFY(first != second);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].contains(first) && errors[1].contains(second), qPrintable(errors.join('\n')));
        // The dictionary itself is not written: whether the change belongs there is for the user
        // to say.
        QCOMPARE(readBytes(path("kept.lofw")), original);
        // Still unsaved: a later exit asks as before.
        QVERIFY(d.Modified());
        QFile::remove(first);
        QFile::remove(second);
    }

    void savedOrUntouchedRowsAreNotAskedAbout()
    {
        TDict d;
        d.show();
        d.NewtemClick();
        // close() returns false because the window fades out first, not because of a question, as
        // the next line shows.
        QVERIFY(!d.close());
        QVERIFY(asks.isEmpty());
        TDict e;
        e.SetCells(1, 1, "x");
        saveAnswers << path("asked.lofw");
        // The rows have no file yet, so the answer Save leads on to the save dialog, which takes
        // the path queued above.
        saveChoices << lexor::kit::SaveChoice::Save;
        e.NewtemClick();
        QCOMPARE(asks.size(), 1);
        QCOMPARE(readText(path("asked.lofw")), kHeader + "x#\n\r");
        // A cancelled Save As keeps the rows.
        e.SetCells(1, 1, "y");
        // Save is chosen again, this time with no path queued, so the dialog is cancelled. The
        // rows were not saved, and New must not go on.
        saveChoices << lexor::kit::SaveChoice::Save;
        e.NewtemClick();
        QCOMPARE(rowsOf(e), QStringLiteral("y/"));
        // A change undone is no change.
        TDict f;
        f.SetCells(1, 1, "x");
        // The undo returns to the untouched state, so the window counts as unmodified and New asks
        // nothing: the count stays at two.
        f.UndoItemClick();
        f.NewtemClick();
        QCOMPARE(asks.size(), 2);
    }

    // --- Fade ---------------------------------------------------------------

    void fadeInRunsFrom5To255()
    {
        TDict d;
        QCOMPARE(DictUnit::FadeAlpha, 5);
        QVERIFY(DictUnit::FadeIn);
        QVERIFY(!DictUnit::MayClose);
        QCOMPARE(lexor::kit::WindowAlpha(&d), 5);
        QVERIFY(d.FadeTimer->isActive());
        QCOMPARE(d.FadeTimer->interval(), 16);
        // Tick n applies 5 + 10 * (n - 1), so the first shows 5 and the 26th shows 255. The timer
        // runs on until the 27th tick finds the end and stops it.
        for (int tick = 1; tick <= 26; ++tick) {
            d.FadeTimerTimer();
            QCOMPARE(lexor::kit::WindowAlpha(&d), 5 + 10 * (tick - 1));
            QVERIFY(d.FadeTimer->isActive());
        }
        d.FadeTimerTimer();
        QVERIFY(!d.FadeTimer->isActive());
        QCOMPARE(lexor::kit::WindowAlpha(&d), 255);
    }

    void closeRequestFadesOutFrom250_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("ticksBefore");
        // After ten ticks the window shows 95 and its next step would be 105. The request drops
        // that and starts from 250, so the window brightens before it fades.
        QTest::newRow("title bar, fading in at 105") << "close" << 10;
        // After 27 ticks the fade-in is over and its timer has stopped, so the request has to
        // start it again.
        QTest::newRow("title bar, fully shown") << "close" << 27;
        QTest::newRow("ExitItem") << "item" << 27;
        QTest::newRow("ExitButton") << "button" << 5;
    }

    void closeRequestFadesOutFrom250()
    {
        QFETCH(QString, how);
        QFETCH(int, ticksBefore);
        TDict d;
        d.show();
        for (int i = 0; i < ticksBefore; ++i)
            d.FadeTimerTimer();
        if (how == "close")
            QVERIFY(!d.close());
        else if (how == "item")
            d.ExitItem->trigger();
        else
            d.ExitButton->click();
        QVERIFY(d.isVisible());
        QVERIFY(!DictUnit::FadeIn);
        QCOMPARE(DictUnit::FadeAlpha, 250);
        QVERIFY(d.FadeTimer->isActive());
        // Tick 1 shows 250 and tick 25 shows 10. The window may close at the 26th, which hides it.
        for (int tick = 1; tick <= 25; ++tick) {
            d.FadeTimerTimer();
            QCOMPARE(lexor::kit::WindowAlpha(&d), 260 - 10 * tick);
            QVERIFY(d.isVisible());
            QVERIFY(!DictUnit::MayClose);
        }
        d.FadeTimerTimer();
        QVERIFY(!d.isVisible());
        QVERIFY(DictUnit::MayClose);
    }

    void repeatedRequestsRestartTheFadeOut()
    {
        TDict d;
        d.show();
        QVERIFY(!d.close());
        for (int round = 0; round < 3; ++round) {
            // Twenty ticks bring it down to 60, not yet hidden. Another request sets it back to
            // 250, so asking again makes the fade longer and not shorter.
            for (int tick = 0; tick < 20; ++tick)
                d.FadeTimerTimer();
            QVERIFY(!d.close());
            d.FadeTimerTimer();
            QCOMPARE(lexor::kit::WindowAlpha(&d), 250);
        }
        // The last round has already applied 250 as its first tick, so the count goes on from 2.
        for (int tick = 2; tick <= 25; ++tick)
            d.FadeTimerTimer();
        QVERIFY(d.isVisible());
        d.FadeTimerTimer();
        QVERIFY(!d.isVisible());
    }

    void reopenedWindowStartsAfresh()
    {
        {
            // The inner scope ends the first window with MayClose left true. These flags are
            // global, so the second window's constructor has to reset them.
            TDict first;
            first.show();
            first.close();
            for (int tick = 0; tick < 26; ++tick)
                first.FadeTimerTimer();
            QVERIFY(!first.isVisible());
            QVERIFY(DictUnit::MayClose);
        }
        TDict second;
        QVERIFY(!DictUnit::MayClose);
        QVERIFY(DictUnit::FadeIn);
        QCOMPARE(DictUnit::FadeAlpha, 5);
        QCOMPARE(lexor::kit::WindowAlpha(&second), 5);
        second.show();
        // Refused for the fade. With the flag left over from the first window it would have closed
        // at once.
        QVERIFY(!second.close());
    }

    // --- From the tray, and the About item ------------------------------------

    void trayCommandPausesTheCycleWhileOpen()
    {
        bool shown = false, itemDisabled = false, cyclePaused = false;
        // Queued before the command, which does not return while the window is open; the window's
        // own event loop runs it.
        QTimer::singleShot(0, this, [&] {
            if (!Dict)
                return;
            shown = Dict->isVisible();
            itemDisabled = !Lex->DicMenu->isEnabled();
            cyclePaused = !Lex->MainTimer->isActive();
            Dict->ExitItem->trigger();
            // Steps the fade by hand so that the window closes without waiting for real time; the
            // limit of 100 keeps a window that will not hide from looping for ever.
            for (int tick = 0; tick < 100 && Dict->isVisible(); ++tick)
                Dict->FadeTimerTimer();
        });
        Lex->DicMenuClick();
        QVERIFY(shown);
        QVERIFY(itemDisabled);
        QVERIFY(cyclePaused);
        QVERIFY(!Dict);
        QVERIFY(Lex->DicMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
    }

    void aboutItemFollowsTheTrayAboutItem()
    {
        Lex->AboutMenu->setEnabled(false);
        TDict whileOpen;
        QVERIFY(!whileOpen.AboutItem->isEnabled());
        Lex->AboutMenu->setEnabled(true);
        // The state is read once, when the window is built: enabling the tray's item later does
        // not reach a window that is already open.
        QVERIFY(!whileOpen.AboutItem->isEnabled());
        TDict afterwards;
        QVERIFY(afterwards.AboutItem->isEnabled());
    }

    void aboutItemOpensTheAboutWindow()
    {
        TDict d;
        bool shown = false, trayItemDisabled = false, cycleRuns = false, noSecond = false;
        // The update check runs an event loop before the window shows.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!AboutBox || !AboutBox->isVisible())
                return;
            poll.stop();
            shown = true;
            trayItemDisabled = !Lex->AboutMenu->isEnabled();
            // Opened from the editor, the About window leaves the cycle as it is. The tray command
            // is the one that pauses it.
            cycleRuns = Lex->MainTimer->isActive();
            // A second click while it is open opens nothing more.
            TAboutBox* const open = AboutBox;
            d.AboutItemClick();
            noSecond = AboutBox == open;
            // Hiding the window ends its run, so that trigger() below returns. The pointer is
            // compared before that, while the window still exists.
            AboutBox->hide();
        });
        poll.start(10);
        d.AboutItem->trigger();
        QVERIFY(shown);
        QVERIFY(trayItemDisabled);
        QVERIFY(cycleRuns);
        QVERIFY(noSecond);
        QVERIFY(!AboutBox);
        QVERIFY(Lex->AboutMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
    }

    // Ends the program's run (the quit flag stays set): keep it last.
    void trayExitSavesFirst()
    {
        writeText(path("last.lofw"), kHeader + "a#b\n\r");
        TDict d;
        // Lets the tray's exit command find this editor, and is cleared again before the local
        // window goes out of scope.
        Dict = &d;
        openAnswers << path("last.lofw");
        d.OpenItemClick();
        d.SetCells(2, 1, "c");
        saveChoices << lexor::kit::SaveChoice::Save;
        Lex->MenuExitClick();
        Dict = nullptr;
        QCOMPARE(asks.size(), 1);
        // The save took place before the program began to quit; the file's contents below confirm
        // that the change was written.
        QVERIFY(lexor::kit::LexorQuitting());
        QCOMPARE(readText(path("last.lofw")), kHeader + "a#c\n\r");
    }

private:
    // Empties the queues and records first and then points the seams at them, so that it can be
    // called again at any time. Answers are taken from the front, in the order the test queued
    // them.
    void installSeams()
    {
        messages.clear();
        errors.clear();
        openAnswers.clear();
        saveAnswers.clear();
        openRequests.clear();
        saveRequests.clear();
        saveChoices.clear();
        asks.clear();
        questions.clear();
        questionAnswers.clear();
        auto& s = lexor::kit::seams();
        // Says no when no answer is queued, so an unexpected question cannot reload or overwrite a
        // file; it is recorded all the same.
        s.ask = [this](QWidget*, const QString& t, const QString&, const QString&) {
            questions << t;
            return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
        };
        s.askSave = [this](QWidget*, const QString& t) {
            asks << t;
            // Discard by default lets tests replace rows they do not care about without queuing an
            // answer.
            return saveChoices.isEmpty() ? lexor::kit::SaveChoice::Discard : saveChoices.takeFirst();
        };
        s.message = [this](const QString& t) { messages << t; };
        s.errorReport = [this](const QString& t) { errors << t; };
        s.openUrl = [](const QUrl&) {};
        s.openFile = [this](const lexor::kit::FileDialogRequest& r) {
            openRequests << r;
            // An empty path is what the window gets from a cancelled dialog.
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        s.saveFile = [this](const lexor::kit::FileDialogRequest& r) {
            saveRequests << r;
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        };
        s.pickColor = [](QWidget*, const QColor&) -> std::optional<QColor> { return std::nullopt; };
        s.settingsPath = [this] { return path("lexor.ini"); };
        // Nothing listens there: the About window's check fails at once.
        s.siteBase = [] { return QStringLiteral("http://127.0.0.1:9"); };
    }
};

// Qt Test calls the slots in the order of their declaration, so the test that sets the quit flag
// runs after all the others.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
