// The options window against real files in a temporary folder, with the
// desktop's dialogs and message boxes replaced.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

#include "kit/Fader.h"
#include "kit/Seams.h"
#include "options/ColorButton.h"
#include "options/OptionsUnit.h"
#include "settings/colortext.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"
#include "tray/MainUnit.h"

namespace keys = lexor::settings;

namespace {

// Opening sentence of the tray's missing-settings message. The tray tests match it both as the
// start of the full text and as a substring, so it must stay a literal prefix of that message.
const QString kMissingSettings = QStringLiteral("Файл настроек не найден.");

// Goes through the same colour-to-text conversion that the settings code offers, so a button's
// colour can be compared directly with file text such as "clRed" or "$00C08000".
QString colorText(const TColorButton* button)
{
    return QString::fromStdString(keys::colorToText(button->ButtonColor()));
}

// What the window shows for a key, in the form the file holds it.
QString shown(const TOptions& w, const QString& key)
{
    if (key == "Font")
        return w.FontBoxText();
    if (key == "Color")
        return colorText(w.ColorButton);
    if (key == "BgColor")
        return colorText(w.BgColorButton);
    if (key == "Size")
        return QString::number(w.SizeEdit->value());
    if (key == "Interval")
        return QString::number(w.IntervalEdit->value());
    if (key == "Delay")
        return QString::number(w.DelayEdit->value());
    if (key == "Alpha")
        return QString::number(w.AlphaEdit->value());
    // Gives the item's text, while the file holds its number: Style=2 is shown as "Полужирный".
    // This is why the table tests carry separate columns for the shown and the saved value.
    if (key == "Style")
        return w.StyleBox->currentText();
    if (key == "Beep")
        return w.BeepBox->isChecked() ? "1" : "0";
    if (key == "Blink")
        return w.BlinkBox->isChecked() ? "1" : "0";
    if (key == "Dic")
        return w.DictEdit->text();
    if (key == "Position") {
        // Joins the names of all checked buttons instead of stopping at the first. Two checked
        // buttons would give "p3p7" and none would give an empty string, so a comparison with "p7"
        // also proves that the choice is exclusive.
        QString checked;
        for (QRadioButton* b : w.PositionButtons())
            if (b->isChecked())
                checked += b->objectName();
        return checked;
    }
    // A key without a branch comes back as "?Key", so a misspelt key in a test table fails with
    // its own name in the output instead of matching by chance.
    return QStringLiteral("?") + key;
}

// Dic lives in the general section and the other keys used here in the text-output section. A new
// key stored elsewhere needs its own case, or savedText() will look in the wrong place.
std::string sectionOf(const QString& key)
{
    return key == "Dic" ? std::string(keys::kGeneral) : std::string(keys::kTextOut);
}

}  // namespace

// Each test puts bytes into a settings file, builds a TOptions that loads them through the
// replaced settingsPath, drives its handlers or buttons, and then reads the file back. init()
// points the seams at the members below, which serve as scripted answers and as logs, so it must
// run before a window is built. The fade state (FadeIn, FadeAlpha, MayClose) and the Lex and
// Options pointers live outside this class, shared by the whole process. The last two tests drive
// the same window through the tray object.
class OptionsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The settingsPath seam returns this member's value at the time of the call, so a test can
    // redirect loading and saving by assigning a new path before it builds the window.
    QString iniPath;
    // Texts passed to the message seam, kept apart from the error reports so that a test can
    // require one list to be empty while the other is not.
    QStringList messages;
    QStringList errors;
    // Answer of the replaced open dialog. Empty stands for a cancelled dialog, which is the state
    // init() leaves.
    QString fileToOpen;
    QList<lexor::kit::FileDialogRequest> fileRequests;
    // Answer of the replaced colour dialog; no value means that the user cancelled.
    std::optional<QColor> colorToPick;
    // The colour each dialog was opened with, in call order. Its size also tells how many times a
    // dialog was asked for.
    QList<QColor> colorPresets;

    // Writes the bytes exactly as given: without the Text flag Qt translates no line ends, so
    // "\r\n" must be spelled out. The file is closed when f goes out of scope, before a window can
    // read it. A failing QVERIFY leaves this helper alone; the calling test is marked as failed
    // but runs on.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file. Tests that
    // care about the difference must ask QFile::exists().
    QByteArray readIni() const
    {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses the file afresh on each call with the settings library's own reader, so the result
    // reflects what is on disk now and not what a window holds in memory.
    std::optional<std::string> saved(const std::string& section, const std::string& key) const
    {
        return keys::IniFile(readIni().toStdString()).value(section, key);
    }
    // An absent key becomes "<missing>", which keeps it apart from a key stored with an empty
    // value; the "empty dictionary" row depends on that.
    QString savedText(const QString& key) const
    {
        const auto v = saved(sectionOf(key), key.toStdString());
        return v ? QString::fromStdString(*v) : QStringLiteral("<missing>");
    }

    // Ticks the fade until the window has closed; the alpha values applied
    // on the way, or nullopt when it did not close within `limit` ticks.
    static std::optional<QList<int>> fadeToClose(TOptions& w, int limit = 100)
    {
        // The window must have been shown first. On a hidden one the visibility check succeeds
        // after the first tick and an empty list comes back as if it had closed.
        QList<int> applied;
        for (int i = 0; i < limit; ++i) {
            // Calls the timer's handler directly, so the number of steps does not depend on the
            // clock. The loop itself processes no events, so the real timer adds no ticks between
            // these calls.
            w.FadeTimerTimer();
            if (!w.isVisible())
                return applied;
            // Read after the visibility check, so the tick that closes the window adds no value to
            // the list.
            applied << lexor::kit::WindowAlpha(&w);
        }
        // Distinct from an empty list, which means that the window closed on the first tick.
        // Callers test the optional itself for "closed".
        return std::nullopt;
    }

    // The expected alpha sequence of a fade-out: steps of 10 while the value is above zero. From
    // 250 it runs 250, 240 ... 10, which is 25 values; from 255 it runs 255, 245 ... 5, which is
    // 26.
    static QList<int> fadeOutValues(int from)
    {
        QList<int> v;
        for (int a = from; a > 0; a -= 10)
            v << a;
        return v;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. One test object
    // serves the whole run, so answers and logs left by the previous test must be cleared here.
    void init()
    {
        // Assigning a new folder per test means that no settings file exists at the start; a test
        // that wants one has to write it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        iniPath = dir->filePath(QStringLiteral("lexor.ini"));
        messages.clear();
        errors.clear();
        fileToOpen.clear();
        fileRequests.clear();
        colorToPick.reset();
        colorPresets.clear();
        auto& s = lexor::kit::seams();
        s.message = [this](const QString& t) { messages << t; };
        s.errorReport = [this](const QString& t) { errors << t; };
        // Captures this and not a copy of the path, which lets writeFailureKeepsWindowOpen()
        // change iniPath after init() has run.
        s.settingsPath = [this] { return iniPath; };
        s.openFile = [this](const lexor::kit::FileDialogRequest& r) {
            fileRequests << r;
            return fileToOpen;
        };
        // Returns an empty name, as a cancelled dialog does, so no test can stop at a real save
        // dialog.
        s.saveFile = [](const lexor::kit::FileDialogRequest&) { return QString(); };
        // Logs the preset before answering, so a cancelled dialog is recorded as well.
        s.pickColor = [this](QWidget*, const QColor& initial) {
            colorPresets << initial;
            return colorToPick;
        };
        s.openUrl = [](const QUrl&) {};
    }

    // Also runs after a failed test. The seams are put back before the folder goes, so the
    // replaced settings path is no longer in use when the files are deleted.
    void cleanup()
    {
        lexor::kit::resetSeams();
        dir.reset();
    }

    void namesCaptionAndTabOrder()
    {
        TOptions w;
        QCOMPARE(w.objectName(), QStringLiteral("Options"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Lexor 1.7 beta - Настройки"));
        // 40 px wider than the first layout, so that every style name fits.
        QCOMPARE(w.size(), QSize(351, 264));
        // The size hint depends on the platform's font and style, so the needed width is printed
        // when the box turns out too narrow.
        QVERIFY2(w.StyleBox->width() >= w.StyleBox->sizeHint().width(),
                 qPrintable(QString::number(w.StyleBox->sizeHint().width())));

        // Pairs each name with the member it must belong to. The loop below checks the object's
        // own name and also looks it up from the window, so a control created outside the window's
        // object tree is caught too.
        const QList<std::pair<const char*, QObject*>> named = {{"FontNameBox", w.FontNameBox},
                                                               {"FontNameLabel", w.FontNameLabel},
                                                               {"FontBox", w.FontBox},
                                                               {"FontStyleBox", w.FontStyleBox},
                                                               {"StyleBox", w.StyleBox},
                                                               {"FontAlphaBox", w.FontAlphaBox},
                                                               {"AlphaEdit", w.AlphaEdit},
                                                               {"Label1", w.Label1},
                                                               {"PositionBox", w.PositionBox},
                                                               {"p1", w.p1},
                                                               {"p2", w.p2},
                                                               {"p3", w.p3},
                                                               {"p4", w.p4},
                                                               {"p5", w.p5},
                                                               {"p6", w.p6},
                                                               {"p7", w.p7},
                                                               {"p8", w.p8},
                                                               {"p9", w.p9},
                                                               {"FontColorBox", w.FontColorBox},
                                                               {"ColorButton", w.ColorButton},
                                                               {"FontBgColorBox", w.FontBgColorBox},
                                                               {"BgColorButton", w.BgColorButton},
                                                               {"FontSizeBox", w.FontSizeBox},
                                                               {"SizeEdit", w.SizeEdit},
                                                               {"SignalBox", w.SignalBox},
                                                               {"BeepBox", w.BeepBox},
                                                               {"BlinkBox", w.BlinkBox},
                                                               {"IntervalBox", w.IntervalBox},
                                                               {"IntervalEdit", w.IntervalEdit},
                                                               {"Label2", w.Label2},
                                                               {"DelayBox", w.DelayBox},
                                                               {"DelayEdit", w.DelayEdit},
                                                               {"Label3", w.Label3},
                                                               {"DictBox", w.DictBox},
                                                               {"DictEdit", w.DictEdit},
                                                               {"DictButton", w.DictButton},
                                                               {"SaveButton", w.SaveButton},
                                                               {"CancelButton", w.CancelButton},
                                                               {"FadeTimer", w.FadeTimer}};
        for (const auto& [name, object] : named) {
            // Must come before the name check, which dereferences the pointer; on a null member
            // the message gives the name of the control.
            QVERIFY2(object, name);
            QCOMPARE(object->objectName(), QString::fromLatin1(name));
            QCOMPARE(w.findChild<QObject*>(QString::fromLatin1(name)), object);
        }
        QCOMPARE(w.FadeTimer->interval(), 16);
        QCOMPARE(w.OpenDialog.filter, QStringLiteral("Файл словаря (*.lofw)"));
        QCOMPARE(w.OpenDialog.defaultSuffix, QStringLiteral("lofw"));

        // Ranges the user can reach, and the choices shown but not offered.
        QCOMPARE(std::make_pair(w.SizeEdit->minimum(), w.SizeEdit->maximum()), std::make_pair(6, 72));
        QCOMPARE(std::make_pair(w.IntervalEdit->minimum(), w.IntervalEdit->maximum()), std::make_pair(1, 60));
        QCOMPARE(std::make_pair(w.DelayEdit->minimum(), w.DelayEdit->maximum()), std::make_pair(1, 360));
        QCOMPARE(std::make_pair(w.AlphaEdit->minimum(), w.AlphaEdit->maximum()), std::make_pair(0, 100));
        // Disabled controls still take part in loading and saving: the rows for Alpha=40, Beep=1
        // and Blink=1 expect their values to be shown and written back.
        QVERIFY(!w.AlphaEdit->isEnabled() && !w.BeepBox->isEnabled() && !w.BlinkBox->isEnabled());
        QVERIFY(!w.DictEdit->isEnabled() && w.DictEdit->isReadOnly());
        // The font box allows selection only, unlike the style box, whose text
        // typedStyleNamingNoItemSavesZero() edits.
        QVERIFY(!w.FontBox->isEditable());

        // The focus chain, each compound control (spin box, editable combo)
        // counted once by its outer widget.
        const QList<QWidget*> expected = {
            w.DictEdit,    w.DictButton, w.SaveButton, w.CancelButton, w.SizeEdit,    w.BgColorButton,
            w.ColorButton, w.AlphaEdit,  w.StyleBox,   w.FontBox,      w.BeepBox,     w.BlinkBox,
            w.p1,          w.p2,         w.p3,         w.p4,           w.p5,          w.p6,
            w.p7,          w.p8,         w.p9,         w.DelayEdit,    w.IntervalEdit};
        // Follows Qt's focus chain from DictEdit and records the expected control that each widget
        // belongs to. The chain also holds inner line edits, group boxes and the window itself, so
        // it cannot be compared with the list directly.
        QList<QWidget*> chain;
        QWidget* x = w.DictEdit;
        // The bound ends the walk if the chain never comes back to its start; the comparison then
        // fails instead of the test hanging.
        for (int guard = 0; guard < 500; ++guard) {
            QWidget* owner = x;
            // Climbs to the nearest listed ancestor. The line edit inside a spin box ends at the
            // spin box, while a group box finds no listed ancestor, gives null and is skipped.
            while (owner && !expected.contains(owner))
                owner = owner->parentWidget();
            // Drops a repeat only when it directly follows its owner. A control reached again
            // later in the chain would be listed twice and fail the comparison.
            if (owner && (chain.isEmpty() || chain.last() != owner)) {
                // Back at the first control after at least one other: the circle is complete.
                if (owner == chain.value(0) && chain.size() > 1)
                    break;
                chain << owner;
            }
            x = x->nextInFocusChain();
        }
        QCOMPARE(chain, expected);
    }

    // Without a file the window fills itself with defaults and raises neither a message nor an
    // error. Saving then creates the file, compared byte for byte, so the order of sections and
    // keys, the CR LF line ends and the lack of a trailing blank line are all fixed here.
    void noFileShowsDefaultsAndSaveCreatesFile()
    {
        TOptions w;
        QVERIFY(messages.isEmpty());
        QVERIFY(errors.isEmpty());
        const QList<std::pair<QString, QString>> defaults = {
            {"Font", "Tahoma"}, {"BgColor", "$00C08000"}, {"Color", "clWhite"}, {"Size", "18"},
            {"Interval", "5"},  {"Delay", "15"},          {"Style", "Обычный"}, {"Position", "p3"},
            {"Beep", "0"},      {"Blink", "0"},           {"Alpha", "100"},     {"Dic", "main.lofw"}};
        // The list holds displayed forms, so "Обычный" and "p3" here correspond to Style=0 and
        // Position=3 in the file written below.
        for (const auto& [key, value] : defaults)
            QCOMPARE(shown(w, key), value);

        w.SaveButtonClick();
        QVERIFY(errors.isEmpty());
        QCOMPARE(readIni(), QByteArray("[TextOut]\r\n"
                                       "Font=Tahoma\r\n"
                                       "BgColor=$00C08000\r\n"
                                       "Color=clWhite\r\n"
                                       "Size=18\r\n"
                                       "Interval=5\r\n"
                                       "Delay=15\r\n"
                                       "Alpha=100\r\n"
                                       "Style=0\r\n"
                                       "Position=3\r\n"
                                       "Beep=0\r\n"
                                       "Blink=0\r\n"
                                       "\r\n"
                                       "[General]\r\n"
                                       "Dic=main.lofw\r\n"));
    }

    // Each row stores one line and gives what the window must show for it and what a save must
    // leave behind. The other keys are absent from the file, so they take their defaults.
    void storedValueShownAndSaved_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("save");
        // Builds a file of one section and one line, with the section chosen by key as in
        // sectionOf(). The texts pass through fromUtf8 because several of them are Cyrillic.
        const auto row = [](const char* name, const char* line, const char* key, const char* show, const char* save) {
            const QByteArray section = QByteArray(key) == "Dic" ? "[General]" : "[TextOut]";
            QTest::newRow(name) << section + "\r\n" + line + "\r\n"
                                << QString(key) << QString::fromUtf8(show) << QString::fromUtf8(save);
        };
        row("position 7", "Position=7", "Position", "p7", "7");
        row("position 8", "Position=8", "Position", "p8", "8");
        row("position 9", "Position=9", "Position", "p9", "9");
        // Positions 0 and 10 lie just outside the nine buttons and fall back to the default 3
        // instead of moving to the nearest one, 1 or 9.
        row("position 0", "Position=0", "Position", "p3", "3");
        row("position 10", "Position=10", "Position", "p3", "3");
        row("style 2", "Style=2", "Style", "Полужирный", "2");
        row("style 3", "Style=3", "Style", "Полужирный курсив", "3");
        // Style numbers that name no item, 5 and -1, become the plain style, and the save replaces
        // the stored number with 0.
        row("style 5", "Style=5", "Style", "Обычный", "0");
        row("style -1", "Style=-1", "Style", "Обычный", "0");
        row("alpha 40", "Alpha=40", "Alpha", "40", "40");
        // An alpha outside the range gives 100 on either side. A plain clamp would turn -1 into 0
        // and make the text invisible, so the two rows together tell the rules apart.
        row("alpha 150", "Alpha=150", "Alpha", "100", "100");
        row("alpha -1", "Alpha=-1", "Alpha", "100", "100");
        row("beep 1", "Beep=1", "Beep", "1", "1");
        // Beep=2 counts as off and is rewritten as 0, although it is not zero.
        row("beep 2", "Beep=2", "Beep", "0", "0");
        row("blink 1", "Blink=1", "Blink", "1", "1");
        // Numbers outside the spin box range move to the nearest end, so 100 becomes 72 and 3
        // becomes 6. Text that is no number takes the default 18 instead.
        row("size above range", "Size=100", "Size", "72", "72");
        row("size below range", "Size=3", "Size", "6", "6");
        row("size letters", "Size=abc", "Size", "18", "18");
        row("interval 0", "Interval=0", "Interval", "1", "1");
        row("interval 99", "Interval=99", "Interval", "60", "60");
        row("delay 1000", "Delay=1000", "Delay", "360", "360");
        // A leading $ marks hexadecimal: $20 is 2 * 16 = 32, within the range of 1 to 360.
        row("delay hex", "Delay=$20", "Delay", "32", "32");
        // Red sits in the lowest byte of the stored number, so 255, $000000FF and CLRED are the
        // same colour, and a save writes the one name clRed for all three.
        row("colour 255", "Color=255", "Color", "clRed", "clRed");
        row("colour hex red", "Color=$000000FF", "Color", "clRed", "clRed");
        row("colour name in capitals", "Color=CLRED", "Color", "clRed", "clRed");
        // A system colour keeps its name, in standard letter case, and is not turned into the RGB
        // value it has on this desktop.
        row("system colour kept", "BgColor=clbtnface", "BgColor", "clBtnFace", "clBtnFace");
        row("unnamed colour", "BgColor=$00123456", "BgColor", "$00123456", "$00123456");
        // An empty value counts as present: it stays empty and is not replaced by the default
        // main.lofw.
        row("empty dictionary", "Dic=", "Dic", "", "");
        row("quoted dictionary", "Dic=\"my words.lofw\"", "Dic", "my words.lofw", "my words.lofw");
    }

    // The window is built after the file is written, because loading happens during construction.
    // The saved text is read from disk, so a value shown correctly but written wrongly still
    // fails.
    void storedValueShownAndSaved()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, show);
        QFETCH(QString, save);
        writeIni(file);
        TOptions w;
        QCOMPARE(shown(w, key), show);
        w.SaveButtonClick();
        QCOMPARE(savedText(key), save);
        QVERIFY(errors.isEmpty());
    }

    void chosenPositionIsSaved_data()
    {
        QTest::addColumn<int>("code");
        // None of these codes is the default 3, so each click has to change the state, and the
        // save cannot pass by writing the default.
        for (int code : {1, 7, 8, 9})
            QTest::addRow("p%d", code) << code;
    }

    void chosenPositionIsSaved()
    {
        QFETCH(int, code);
        TOptions w;
        // The list is zero-based while the codes start at 1, so code 7 takes index 6. Since
        // shown() joins all checked names, the next line also proves that p3 was released.
        w.PositionButtons()[code - 1]->click();
        QCOMPARE(shown(w, "Position"), QStringLiteral("p%1").arg(code));
        w.SaveButtonClick();
        QCOMPARE(savedText("Position"), QString::number(code));
    }

    void typedStyleNamingNoItemSavesZero()
    {
        // Starts from Style=2, so the saved 0 must come from the unmatched text: neither the
        // stored number nor the earlier selection may survive.
        writeIni("[TextOut]\r\nStyle=2\r\n");
        TOptions w;
        w.StyleBox->setEditText(QStringLiteral("Наклонный"));
        w.SaveButtonClick();
        QCOMPARE(savedText("Style"), QStringLiteral("0"));
    }

    // Saving edits the file in place. Headings match regardless of letter case and keep their
    // spelling; known keys stay on their lines but get the standard spelling and no spaces around
    // "=". Comments, foreign sections and unknown keys such as Extra stay as they are, and missing
    // keys are added at the end of [textout] in the order used for a new file.
    void saveKeepsHandMadeFileAndRewritesEveryKey()
    {
        writeIni("; Lexor settings, edited by hand\r\n"
                 "[general]\r\n"
                 "dic = C:\\Words\\english.lofw\r\n"
                 "Editor=vim\r\n"
                 "\r\n"
                 "[Status]\r\n"
                 "WordCount=7\r\n"
                 "\r\n"
                 "[textout]\r\n"
                 "; colours\r\n"
                 "color = 255\r\n"
                 "BGCOLOR=clbtnface\r\n"
                 "font=Zz Family Not Installed\r\n"
                 "size=20\r\n"
                 "Extra=keep me\r\n");
        TOptions w;
        QVERIFY(errors.isEmpty());
        w.SaveButtonClick();
        QVERIFY(errors.isEmpty());
        QCOMPARE(readIni(), QByteArray("; Lexor settings, edited by hand\r\n"
                                       "[general]\r\n"
                                       "Dic=C:\\Words\\english.lofw\r\n"
                                       "Editor=vim\r\n"
                                       "\r\n"
                                       "[Status]\r\n"
                                       "WordCount=7\r\n"
                                       "\r\n"
                                       "[textout]\r\n"
                                       "; colours\r\n"
                                       "Color=clRed\r\n"
                                       "BgColor=clBtnFace\r\n"
                                       "Font=Zz Family Not Installed\r\n"
                                       "Size=20\r\n"
                                       "Extra=keep me\r\n"
                                       "Interval=5\r\n"
                                       "Delay=15\r\n"
                                       "Alpha=100\r\n"
                                       "Style=0\r\n"
                                       "Position=3\r\n"
                                       "Beep=0\r\n"
                                       "Blink=0\r\n"));
    }

    void cancelAndCloseBoxWriteNothing()
    {
        // The key "color = 255" is deliberately not in the form a save would write (Color=clRed),
        // so even a save of unchanged settings would alter these bytes.
        const QByteArray file = "[TextOut]\r\nSize=20\r\ncolor = 255\r\n";
        writeIni(file);
        for (const bool viaCloseBox : {false, true}) {
            TOptions w;
            w.show();
            // Changes a setting first, so that leaving without saving has something to lose.
            w.SizeEdit->setValue(40);
            if (viaCloseBox)
                w.close();
            else
                w.CancelButton->click();
            QVERIFY(fadeToClose(w));
            QCOMPARE(readIni(), file);
        }
        // Second half: with no file at all, cancelling must not create one. This is checked with
        // exists(), since readIni() cannot tell a missing file from an empty one.
        QFile::remove(iniPath);
        {
            TOptions w;
            w.show();
            w.CancelButtonClick();
            QVERIFY(fadeToClose(w));
        }
        QVERIFY(!QFile::exists(iniPath));
        QVERIFY(errors.isEmpty());
    }

    void badColourReportedOnceOthersLoad_data()
    {
        QTest::addColumn<QString>("badKey");
        QTest::addColumn<QString>("badText");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("text colour") << "Color"
                                     << "notacolour"
                                     << "clWhite";
        // A colour key that is present but empty is reported as bad, unlike a missing key, which
        // quietly takes the default in the other tests.
        QTest::newRow("empty text colour") << "Color"
                                           << ""
                                           << "clWhite";
        QTest::newRow("background") << "BgColor"
                                    << "+5"
                                    << "$00C08000";
    }

    // One unreadable colour must cost no other setting. The valid values stored here all differ
    // from the defaults, so a loader that gave up at the bad line would show defaults for the keys
    // after it and fail.
    void badColourReportedOnceOthersLoad()
    {
        QFETCH(QString, badKey);
        QFETCH(QString, badText);
        QFETCH(QString, fallback);
        QList<std::pair<QString, QString>> stored = {{"Font", "Zz Family Not Installed"},
                                                     {"BgColor", "clYellow"},
                                                     {"Color", "clRed"},
                                                     {"Size", "30"},
                                                     {"Interval", "7"},
                                                     {"Delay", "40"},
                                                     {"Style", "3"},
                                                     {"Position", "9"},
                                                     {"Beep", "1"},
                                                     {"Blink", "1"},
                                                     {"Alpha", "55"}};
        QByteArray file = "[TextOut]\r\n";
        // Takes the pairs by non-const reference because the bad text replaces the good value in
        // the list before the line is built.
        for (auto& [key, value] : stored) {
            if (key == badKey)
                value = badText;
            file += (key + "=" + value + "\r\n").toUtf8();
        }
        file += "[General]\r\nDic=words.lofw\r\n";
        writeIni(file);

        TOptions w;
        // The report has already been made when the constructor returns. Comparing the whole list
        // checks the text, which depends on key and value, and also that it came exactly once.
        QCOMPARE(errors, QStringList{QString::fromStdString(keys::badColorMessage(
                             badKey == "Color" ? keys::kColor : keys::kBgColor, badText.toStdString()))});
        QVERIFY(w.FadeTimer->isActive());  // the window still opens, fading in
        QCOMPARE(shown(w, badKey), fallback);
        const QList<std::pair<QString, QString>> expected = {{"Font", "Zz Family Not Installed"},
                                                             {"Size", "30"},
                                                             {"Interval", "7"},
                                                             {"Delay", "40"},
                                                             {"Style", "Полужирный курсив"},
                                                             {"Position", "p9"},
                                                             {"Beep", "1"},
                                                             {"Blink", "1"},
                                                             {"Alpha", "55"},
                                                             {"Dic", "words.lofw"},
                                                             {"Color", badKey == "Color" ? fallback : "clRed"},
                                                             {"BgColor", badKey == "BgColor" ? fallback : "clYellow"}};
        for (const auto& [key, value] : expected)
            QCOMPARE(shown(w, key), value);

        // Saving from here keeps the user's other settings.
        w.SaveButtonClick();
        // Still the single report from loading: saving neither repeats it nor adds another,
        // because the fallback colour is what gets written.
        QCOMPARE(errors.size(), 1);
        // Here the file's own forms are expected, "3" and "9", where the list above has the item
        // text and the button name. The bad text itself is overwritten by the fallback.
        for (const auto& [key, value] : std::initializer_list<std::pair<QString, QString>>{{"Size", "30"},
                                                                                           {"Interval", "7"},
                                                                                           {"Delay", "40"},
                                                                                           {"Style", "3"},
                                                                                           {"Position", "9"},
                                                                                           {"Alpha", "55"},
                                                                                           {"Dic", "words.lofw"},
                                                                                           {badKey, fallback}})
            QCOMPARE(savedText(key), value);
    }

    void fontBox()
    {
        const QStringList installed = QFontDatabase::families();
        // Must stay ahead of the constFirst() calls below, which need a non-empty list.
        if (installed.isEmpty())
            QSKIP("no font families on this platform");
        {
            TOptions w;
            QStringList listed;
            // Skips entries marked as not installed: with no settings file the default Tahoma may
            // be missing on the test machine and is then listed with that note. The plain family
            // name is read from the item data, not from the displayed text.
            for (int i = 0; i < w.FontBox->count(); ++i)
                if (!w.FontBox->itemText(i).endsWith(QStringLiteral(" (не установлен)")))
                    listed << w.FontBox->itemData(i).toString();
            // Compares neighbours: order ignores letter case, and two equal names side by side
            // count as a duplicate.
            for (int i = 1; i < listed.size(); ++i)
                QVERIFY2(QString::compare(listed[i - 1], listed[i], Qt::CaseInsensitive) <= 0
                             && listed[i - 1] != listed[i],
                         qPrintable(listed[i - 1] + " / " + listed[i]));
            // Each family once under its plain name, without foundry tags.
            QSet<QString> plain;
            // Qt may report "Courier [Adobe]" and "Courier [Foo]" for one family; cutting at the
            // last " [" makes both "Courier", and the set keeps one. The name is taken by value
            // since the source list is const.
            for (QString f : installed)
                plain << f.left(f.endsWith(']') ? f.lastIndexOf(" [") : f.size());
            QCOMPARE(QSet<QString>(listed.begin(), listed.end()), plain);
        }

        // An installed family stored in other letter case selects its entry.
        const QString family = installed.constFirst().left(installed.constFirst().indexOf(" ["));
        writeIni(("[TextOut]\r\nFont=" + family.toLower() + "\r\n").toUtf8());
        TOptions w;
        QVERIFY(w.FontBox->currentIndex() >= 0);
        // Both sides are lowered because the box shows the installed spelling while the file holds
        // the lower-case one.
        QCOMPARE(w.FontBox->currentText().toLower(), family.toLower());

        // Choosing another family previews it; an empty text changes nothing.
        const QString other = w.FontBox->itemData(w.FontBox->count() - 1).toString();
        // Changing the index from code triggers the same preview update as a user's choice,
        // without opening the list.
        w.FontBox->setCurrentIndex(w.FontBox->count() - 1);
        QCOMPARE(w.FontNameLabel->font().family(), other);
        QCOMPARE(w.FontNameLabel->font().pixelSize(), 15);
        // Index -1 clears the current text. The preview must keep the last family, not switch to a
        // font with an empty name.
        w.FontBox->setCurrentIndex(-1);
        QCOMPARE(w.FontNameLabel->font().family(), other);
        QCOMPARE(w.FontNameLabel->text(), QStringLiteral("Font Exapmle"));
    }

    void firstFocusAndEscape()
    {
        TOptions w;
        w.show();
        // Focus is settled only once the window is on screen, so the check below has to wait for
        // exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Not on a position button, where a Space would change the setting.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DictButton));
        QTest::keyClick(&w, Qt::Key_Escape);
        // Escape starts the fade-out rather than closing at once: the direction flips and alpha
        // jumps to 250, whatever the fade-in had reached.
        QVERIFY(!OptionsUnit::FadeIn);
        QCOMPARE(OptionsUnit::FadeAlpha, 250);
    }

    void fontNotInstalledWrittenBackUnchanged()
    {
        const QString stored = QStringLiteral("Zz Шрифт");
        writeIni(("[TextOut]\r\nFont=" + stored + "\r\n").toUtf8());
        TOptions w;
        // Shown readably and marked, not as an empty, greyed box.
        QCOMPARE(w.FontBox->currentText(), stored + QStringLiteral(" (не установлен)"));
        // The note belongs to the display alone. FontBoxText() returns the bare name, which is
        // what a save has to write; otherwise the note would end up in the file.
        QCOMPARE(w.FontBoxText(), stored);
        // QFont::family() returns the family that was asked for, not the substitute used for
        // drawing, so this works although the font is absent.
        QCOMPARE(w.FontNameLabel->font().family(), stored);
        w.SaveButtonClick();
        QCOMPARE(savedText("Font"), stored);
    }

    void cp1251FileShownAndSavedInItsOwnBytes()
    {
        // Font=Таймс, Dic=C:\Словари\main.lofw and a comment, in cp1251.
        const QByteArray comment = "; \xCC\xEE\xE8 \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n";
        const QByteArray dic = "[General]\r\nDic=C:\\\xD1\xEB\xEE\xE2\xE0\xF0\xE8\\main.lofw\r\n";
        // These bytes are not valid UTF-8: D2 opens a two-byte sequence, and E0 cannot be its
        // second byte. The file therefore has to be decoded as cp1251 to give the text expected
        // below.
        writeIni(comment + "[TextOut]\r\nFont=\xD2\xE0\xE9\xEC\xF1\r\n" + dic);
        TOptions w;
        QCOMPARE(w.FontBoxText(), QStringLiteral("Таймс"));
        QCOMPARE(w.DictEdit->text(), QStringLiteral("C:\\Словари\\main.lofw"));
        w.SaveButtonClick();
        const QByteArray saved = readIni();
        // Compares raw bytes, including the comment that no setting touches. Rewriting the file as
        // UTF-8 would display the same text but fail here.
        QVERIFY2(saved.startsWith(comment + "[TextOut]\r\nFont=\xD2\xE0\xE9\xEC\xF1\r\n"), saved.constData());
        QVERIFY(saved.contains(dic));
        QVERIFY(!saved.contains("\xEF\xBF\xBD"));  // no U+FFFD
    }

    void longFontNameKeepsTheWindowAndIsCut()
    {
        // Reference measurements from windows built while no settings file exists. They are copied
        // by value, so the temporary windows may go at the end of each statement.
        const QSize size = TOptions().size();
        const QRect box = TOptions().FontBox->geometry();
        const QString stored = QStringLiteral("Zz Семейство с очень длинным именем, которого нет ни на одной машине");
        writeIni(("[TextOut]\r\nFont=" + stored + "\r\n").toUtf8());
        TOptions w;
        w.show();
        QCOMPARE(w.size(), size);
        QCOMPARE(w.FontBox->geometry(), box);
        // Cut in the box's own room, the note kept, the whole name as the tip.
        QStyleOptionComboBox option;
        option.initFrom(w.FontBox);
        // Asks the style for the part of the combo box that holds text. It is narrower than the
        // widget by the frame and the arrow, so fitting the widget's width would not be enough.
        const QRect field = w.FontBox->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, w.FontBox);
        // This local hides the helper function of the same name for the rest of the test.
        const QString shown = w.FontBox->currentText();
        QVERIFY2(w.FontBox->fontMetrics().horizontalAdvance(shown) <= field.width(), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("Zz С")));
        QVERIFY(shown.endsWith(QStringLiteral("… (не установлен)")));
        // A family that is not installed is expected as the first item, with its full name as the
        // tooltip.
        QCOMPARE(w.FontBox->itemData(0, Qt::ToolTipRole).toString(), stored + QStringLiteral(" (не установлен)"));
        // The cut affects the displayed text alone; the complete name must still reach the file,
        // or a save would lose part of it.
        QCOMPARE(w.FontBoxText(), stored);
        w.SaveButtonClick();
        QCOMPARE(savedText("Font"), stored);
    }

    void captionsKeepClearOfTheirFrames()
    {
        TOptions w;
        w.show();
        // Collects the offenders first, so one failure names each caption that is too close, with
        // its numbers.
        QStringList tight;
        for (QLabel* label : {w.Label1, w.Label2, w.Label3}) {
            const auto* box = qobject_cast<QGroupBox*>(label->parentWidget());
            QVERIFY(box);
            // The text's own width, wherever the label's box ends.
            const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
            // Asks for at least 3 pixels between the end of the text and the inner right edge of
            // the group box. Both values are in the group box's coordinates, since the label is
            // its direct child.
            if (textRight + 3 > box->contentsRect().right())
                tight << label->objectName() + ": " + QString::number(textRight) + " in "
                             + QString::number(box->contentsRect().right());
        }
        QVERIFY2(tight.isEmpty(), qPrintable(tight.join(", ")));
    }

    void pickedDictionaryStoredAsFullPath()
    {
        TOptions w;
        // The file need not exist, as the replaced dialog simply returns this name. The path holds
        // Cyrillic letters and a space, so it also exercises encoding.
        fileToOpen = dir->filePath(QStringLiteral("Мои слова/english.lofw"));
        w.DictButton->click();
        QCOMPARE(fileRequests.size(), 1);
        QCOMPARE(fileRequests[0].parent, &w);
        QCOMPARE(fileRequests[0].filter, QStringLiteral("Файл словаря (*.lofw)"));
        QCOMPARE(fileRequests[0].defaultSuffix, QStringLiteral("lofw"));
        QVERIFY(fileRequests[0].selectedFile.isEmpty());
        // Shown and stored as the system writes paths.
        QCOMPARE(w.DictEdit->text(), QDir::toNativeSeparators(fileToOpen));

        // Kept aside because fileToOpen doubles as the dialog's answer and is cleared on the next
        // line.
        const QString picked = fileToOpen;
        fileToOpen.clear();  // cancelled
        w.DictButtonClick();
        // A cancelled dialog must leave the earlier choice in place rather than blank the field.
        QCOMPARE(w.DictEdit->text(), QDir::toNativeSeparators(picked));
        w.SaveButtonClick();
        QCOMPARE(savedText("Dic"), QDir::toNativeSeparators(picked));
    }

    void pickedColourSavedAsRgb()
    {
        writeIni("[TextOut]\r\nColor=clRed\r\nBgColor=clbtnface\r\n");
        TOptions w;
        colorToPick = QColor(0x12, 0x34, 0x56);
        w.ColorButton->click();
        // The dialog opens on the current colour: clRed from the file arrives as pure red.
        QCOMPARE(colorPresets, QList<QColor>{QColor(Qt::red)});
        colorToPick.reset();  // cancelled
        w.BgColorButton->click();
        // Shows that the second dialog really was opened; without this, a button that did nothing
        // would look like a cancelled one.
        QCOMPARE(colorPresets.size(), 2);
        w.SaveButtonClick();
        // The stored form puts blue first: red 12, green 34 and blue 56 become $00563412.
        QCOMPARE(savedText("Color"), QStringLiteral("$00563412"));
        // A cancelled choice keeps the system colour as a name, with its letter case put right,
        // and does not freeze it to RGB.
        QCOMPARE(savedText("BgColor"), QStringLiteral("clBtnFace"));
    }

    void writeFailureKeepsWindowOpen_data()
    {
        QTest::addColumn<bool>("tooLarge");
        // The settings file's folder is a regular file: nothing can be created there.
        QTest::newRow("folder is a file") << false;
        // Read under 1 MiB, it would be written above it (LF turned to CR LF),
        // and no later start would read it.
        QTest::newRow("file would outgrow the reader") << true;
    }

    void writeFailureKeepsWindowOpen()
    {
        QFETCH(bool, tooLarge);
        QByteArray before;
        if (tooLarge) {
            // Each line is 2 + 62 + 1 = 65 bytes, so 16000 lines make 1,040,000, under the
            // 1,048,576 of 1 MiB. With CR LF they are 66 bytes each, 1,056,000 in all, which is
            // over it. Changing either number can move the file to the wrong side of the limit.
            before = QByteArray("; " + QByteArray(62, 'x') + "\n").repeated(16000);
            QFile f(iniPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        } else {
            const QString blocker = dir->filePath(QStringLiteral("blocker"));
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a folder");
            // Puts the settings path below a regular file. The window is built after this, so
            // loading and saving both see the new path.
            iniPath = blocker + QStringLiteral("/lexor.ini");
        }
        TOptions w;
        w.show();
        // Loading stays quiet in both cases: a path that cannot be opened counts as no file, and
        // the large file is still within the limit.
        QVERIFY(errors.isEmpty());
        w.SaveButton->click();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QDir::toNativeSeparators(iniPath)), qPrintable(errors[0]));
        if (tooLarge) {
            QVERIFY2(errors[0].contains(QStringLiteral("1 MiB")), qPrintable(errors[0]));
            QFile f(iniPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A refused save must leave the old file byte for byte, not truncated or half
            // converted.
            QVERIFY(f.readAll() == before);
        }
        // A fade-out from 250 closes on its 26th tick, so 60 ticks would be enough to notice one.
        // These ticks run the fade-in instead.
        QVERIFY(!fadeToClose(w, 60));  // no fade-out was started
        QVERIFY(w.isVisible());

        w.CancelButton->click();
        const auto applied = fadeToClose(w);
        QVERIFY(applied);
        // The full sequence from 250 shows that the failed save left no half-finished fade behind
        // and that cancelling still works.
        QCOMPARE(*applied, fadeOutValues(250));
        QCOMPARE(errors.size(), 1);
    }

    void fadeOutAfterCommand_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("closeRequestAfter");  // ticks into the fade-out, -1 for none
        QTest::newRow("save") << true << -1;
        QTest::newRow("cancel") << false << -1;
        QTest::newRow("save, then close box") << true << 10;
        QTest::newRow("cancel, then close box") << false << 24;
    }

    void fadeOutAfterCommand()
    {
        QFETCH(bool, save);
        QFETCH(int, closeRequestAfter);
        TOptions w;
        // The window is nearly transparent as soon as it is built, so it does not flash at full
        // strength when shown.
        QCOMPARE(lexor::kit::WindowAlpha(&w), 5);
        w.show();
        // Four ticks leave the fade-in far from finished. The fade-out must start at 250 even so,
        // not at the alpha reached.
        for (int i = 0; i < 4; ++i)
            w.FadeTimerTimer();  // part of the way in
        if (save)
            w.SaveButtonClick();
        else
            w.CancelButtonClick();

        QList<int> applied;
        if (closeRequestAfter >= 0) {
            for (int i = 0; i < closeRequestAfter; ++i) {
                w.FadeTimerTimer();
                applied << lexor::kit::WindowAlpha(&w);
            }
            // With 10 ticks the values run from 250 down to 160, with 24 down to 20. The second
            // row thus asks for the close almost at the end of the fade.
            QCOMPARE(applied, fadeOutValues(250).mid(0, closeRequestAfter));
            w.close();
            // While MayClose is false a close request is refused, and the fade starts over at 255.
            // That is why the sequence expected afterwards has 26 values and not the remainder of
            // the old one.
            QVERIFY(w.isVisible());  // refused
            QVERIFY(!OptionsUnit::MayClose);
            applied.clear();
        }
        const auto rest = fadeToClose(w);
        QVERIFY(rest);
        // 25 ticks from 250 or 26 from 255 keep the window open; the next one closes it.
        QCOMPARE(*rest, fadeOutValues(closeRequestAfter >= 0 ? 255 : 250));
        // The flag becomes true by the end of the fade, which is what lets the last tick's close
        // succeed.
        QVERIFY(OptionsUnit::MayClose);
    }

    void trayCommandWithoutFileAppliesSave()
    {
        // The tray object loads the settings in its constructor. With no file it shows the message
        // below and keeps its built-in values of 16 points and 1000 ms, which differ from the
        // options window's defaults.
        Lex = new TLex();
        QCOMPARE(messages.count(kMissingSettings
                                + "\r"
                                  "Зайдите в настройки программы и нажмите \"Сохранить\" для создания "
                                  "нового файла настроек.\r"
                                  "Либо переустановите программу."),
                 1);
        QCOMPARE(Lex->TextLabel->font().pointSize(), 16);
        QCOMPARE(Lex->HideTimer->interval(), 1000);

        int shownSize = 0, shownDelay = 0;
        bool closed = false;
        // Queued before the call because OptionsMenuClick() does not return until the options
        // window is gone; the lambda runs from the event loop inside it. The results are copied
        // into locals since Options is null afterwards.
        QTimer::singleShot(0, [&] {
            if (!Options)
                return;
            shownSize = Options->SizeEdit->value();
            shownDelay = Options->DelayEdit->value();
            Options->SaveButton->click();
            closed = fadeToClose(*Options).has_value();
            if (!closed) {
                // Way out when the fade never ends: allowing the close lets OptionsMenuClick()
                // return, and the test fails at QVERIFY(closed) instead of hanging.
                OptionsUnit::MayClose = true;
                Options->close();
            }
        });
        Lex->OptionsMenuClick();

        QVERIFY(closed);
        QVERIFY(!Options);
        QCOMPARE(shownSize, 18);
        QCOMPARE(shownDelay, 15);
        // After the window closes the tray reads the new file: the size goes from 16 to 18, and a
        // Delay of 15 seconds becomes 15 * 1000 = 15000 ms.
        QCOMPARE(Lex->TextLabel->font().pointSize(), 18);
        QCOMPARE(Lex->HideTimer->interval(), 15000);
        QVERIFY(Lex->OptionsMenu->isEnabled());
        QVERIFY(Lex->MainTimer->isActive());
        // filter() matches substrings, so this counts each message containing the sentence,
        // whatever follows it. Still one means that the second load gave no complaint.
        QCOMPARE(messages.filter(kMissingSettings).size(), 1);  // the reload found the new file
        QVERIFY(errors.isEmpty());
        delete Lex;
        // Deleting the tray object must also leave the global pointer null, so the next test
        // starts without a dangling Lex.
        QVERIFY(!Lex);
    }

    void trayCancelStillReloads()
    {
        const QByteArray file = "[TextOut]\r\nSize=20\r\n[Status]\r\nWordCount=4\r\n";
        writeIni(file);
        Lex = new TLex();
        // Set away from the stored 4, so that finding 4 again proves the file was read anew after
        // the window closed, even though nothing was saved.
        CurrentWord = 9;  // the cycle has moved on since the start
        QTimer::singleShot(0, [&] {
            if (!Options)
                return;
            // An edit that must be lost: the label has to end at the file's 20 points, not at 50.
            Options->SizeEdit->setValue(50);
            Options->CancelButton->click();
            if (!fadeToClose(*Options)) {
                OptionsUnit::MayClose = true;
                Options->close();
            }
        });
        Lex->OptionsMenuClick();
        QVERIFY(!Options);
        QCOMPARE(readIni(), file);
        QCOMPARE(CurrentWord, 4);
        QCOMPARE(Lex->TextLabel->font().pointSize(), 20);
        delete Lex;
    }
};

QTEST_MAIN(OptionsWindowTest)
#include "options_window_test.moc"
