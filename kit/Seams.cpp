/*
 * Gathers the program's contacts with the user, the desktop and the clock in one table of
 * replaceable functions, and works out where its files lie. Callers go through seams(), whose
 * single table starts with the real dialogs and services and can be overwritten entry by entry.
 * The place is found once, on the first call of installedPlace(), and needs a QCoreApplication by
 * then. The default settingsPath entry reads that place, and DictionaryFile goes through the
 * entry, so replacing it also changes the folder used for dictionaries.
 */
#include "kit/Seams.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "kit/Progress.h"
#include "kit/SpeechModule.h"
#include "platform/Platform.h"
#include "settings/settingsplace.h"
#include "version/version.h"

namespace lexor::kit {

namespace {

// Blocks until the dialog closes and gives one absolute path with the system's separators; an
// empty string means nothing was chosen.
QString runFileDialog(const FileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(r.parent);
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists, while saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(r.filter);
    dialog.setDefaultSuffix(r.defaultSuffix);
    dialog.setViewMode(QFileDialog::Detail);
    if (!r.startFolder.isEmpty())
        dialog.setDirectory(r.startFolder);
    if (!r.selectedFile.isEmpty())
        dialog.selectFile(r.selectedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

void box(QMessageBox::Icon icon, const QString& text)
{
    // The program's messages break their lines with a bare carriage return.
    QString shown = text;
    // The pairs must go first: "a\r\nb" becomes "a\nb", whereas replacing single returns first
    // would give "a\n\nb", a blank line too many.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox b(icon, QStringLiteral(LEXOR_PROGRAM_TITLE), shown, QMessageBox::Ok);
    // Otherwise Qt guesses the format, and a text containing tags could be rendered as rich text.
    b.setTextFormat(Qt::PlainText);
    b.exec();
}

Seams realSeams()
{
    Seams s;
    s.message = [](const QString& text) { box(QMessageBox::Information, text); };
    s.askSave = [](QWidget* parent, const QString& text) {
        QMessageBox b(QMessageBox::Question, QStringLiteral(LEXOR_PROGRAM_TITLE), text, QMessageBox::NoButton, parent);
        b.setTextFormat(Qt::PlainText);
        QPushButton* save = b.addButton(QStringLiteral("Сохранить"), QMessageBox::AcceptRole);
        QPushButton* discard = b.addButton(QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole);
        QPushButton* cancel = b.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        b.setDefaultButton(save);
        // Escape and the window's close button count as cancelling, so dismissing the question
        // does not discard changes.
        b.setEscapeButton(cancel);
        b.exec();
        if (b.clickedButton() == save)
            return SaveChoice::Save;
        return b.clickedButton() == discard ? SaveChoice::Discard : SaveChoice::Cancel;
    };
    s.ask = [](QWidget* parent, const QString& text, const QString& yes, const QString& no) {
        QMessageBox b(QMessageBox::Question, QStringLiteral(LEXOR_PROGRAM_TITLE), text, QMessageBox::NoButton, parent);
        b.setTextFormat(Qt::PlainText);
        QPushButton* yesButton = b.addButton(yes, QMessageBox::AcceptRole);
        QPushButton* noButton = b.addButton(no, QMessageBox::RejectRole);
        // Enter and Escape both land on the refusal; agreeing takes a deliberate choice of the
        // other button.
        b.setDefaultButton(noButton);
        b.setEscapeButton(noButton);
        b.exec();
        return b.clickedButton() == yesButton;
    };
    s.errorReport = [](const QString& text) { box(QMessageBox::Critical, text); };
    // Without a tray icon there is nowhere to show one; the word window
    // installs its own.
    s.balloon = [](const QString&, const QString&) {};
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    s.openFile = [](const FileDialogRequest& r) { return runFileDialog(r, QFileDialog::AcceptOpen); };
    s.saveFile = [](const FileDialogRequest& r) { return runFileDialog(r, QFileDialog::AcceptSave); };
    s.pickColor = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, parent);
        // A cancelled dialog returns an invalid colour, which becomes nullopt so that callers can
        // tell it from a real choice.
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    // Looked up when called, not when the table is built, so building the table does not fix the
    // place.
    s.settingsPath = [] { return installedPlace().settingsFile; };
    s.siteBase = [] { return QStringLiteral("http://") + siteHost(); };
    s.userBusy = [](int idleLimitMs) { return platform::userBusy(platform::current().queryDesktop(), idleLimitMs); };
    s.speak = speakThroughModule;
    s.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    s.openProgress = OpenProgressThroughModule;
    s.progressWindow = ProgressWindowThroughModule;
    s.progressWindowFound = ProgressWindowModuleFound;
    s.readWordList = [](const QString& path, dict::WordList& list, const std::function<bool()>& cancelled) {
        return dict::loadWordList(path, list, cancelled);
    };
    return s;
}

}  // namespace

// Hands out the shared table itself, not a copy: an entry assigned through the reference changes
// what later callers get.
Seams& seams()
{
    static Seams s = realSeams();
    return s;
}

// Assigns into the existing table, so references to it stay valid, but every replaced entry is
// lost, an installed balloon included.
void resetSeams() { seams() = realSeams(); }

QString siteHost() { return QStringLiteral(LEXOR_SITE_HOST); }

namespace {

InstalledPlace findInstalledPlace()
{
    const QString program = QCoreApplication::applicationDirPath();
    // The package's tree: bin/lexor beside share/lexor/main.lofw.
    const QString installedSample = QDir(program).filePath(QStringLiteral("../share/lexor/main.lofw"));
    const settings::PlaceInput in = settings::placeInput(program);
    const settings::SettingsPlace place = settings::chooseSettingsPlace(in);
    InstalledPlace result;
    result.folder = place.folder;
    result.dataFolder = place.dataFolder;
    result.settingsFile = settings::settingsFile(place);
    // On Windows the sample lies beside the program, installed or not.
    const bool sampleInShare = in.installed && !in.appData;
    // For a program in /usr/bin the shared path is /usr/bin/../share/lexor/main.lofw, which
    // cleanPath shortens to /usr/share/lexor/main.lofw.
    result.sample = sampleInShare ? QDir::cleanPath(installedSample)
                                  : QDir(program).filePath(QStringLiteral("main.lofw"));
    result.userFolders = place.userFolders;
    return result;
}

settings::SettingsPlace settingsPlace()
{
    const InstalledPlace& p = installedPlace();
    // Filled by position, so the order must match the fields of SettingsPlace.
    return {p.folder, p.dataFolder, p.userFolders};
}

}  // namespace

const InstalledPlace& installedPlace()
{
    // Kept for the whole run; later changes on disk or in the environment do not move it.
    static const InstalledPlace place = findInstalledPlace();
    return place;
}

QString DialogStartFolder(const QString& currentFile)
{
    return settings::dialogStartFolder(settingsPlace(), currentFile);
}

QString DictionaryFile(const QString& dic)
{
    return settings::dictionaryFile(QFileInfo(seams().settingsPath()).path(), dic);
}

}  // namespace lexor::kit
