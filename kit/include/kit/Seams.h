// Everything the windows ask of the desktop goes through here, so that tests
// can stand in for message boxes, file dialogs, the browser and the network.
#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "dict/dictcodec.h"
#include "kit/SpeechResult.h"
#include "progress/store.h"

class QWidget;

namespace lexor::kit {

struct FileDialogRequest {
    QWidget* parent = nullptr;
    QString filter;         // Qt form, e.g. "Файл словаря (*.lofw)"
    QString defaultSuffix;  // without the dot
    QString selectedFile;   // preset file name, may be empty
    QString startFolder;    // where the dialog opens; empty: the working folder
};

// The answers to "save the changes?".
enum class SaveChoice { Save, Discard, Cancel };

struct Seams {
    // A routine's own modal message with an OK button.
    std::function<void(const QString& text)> message;
    // Asks whether to save unsaved changes before they are thrown away.
    std::function<SaveChoice(QWidget* parent, const QString& text)> askSave;
    // A question with two answers; true for `yes`.
    std::function<bool(QWidget* parent, const QString& text, const QString& yes, const QString& no)> ask;
    // The general error report: a modal box with the error text.
    std::function<void(const QString& text)> errorReport;
    // The tray icon's information balloon; the word window installs it with
    // its tray icon.
    std::function<void(const QString& title, const QString& text)> balloon;
    // Opens an address in the default browser.
    std::function<void(const QUrl& url)> openUrl;
    // File dialogs: the chosen file's full path, or empty when cancelled.
    std::function<QString(const FileDialogRequest&)> openFile;
    std::function<QString(const FileDialogRequest&)> saveFile;
    // Colour dialog preset to `initial`; nullopt when cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> pickColor;
    // Full path of "lexor.ini": by default in InstalledPlace()'s folder.
    std::function<QString()> settingsPath;
    // Base of the program's web site, "http://" + host by default.
    std::function<QString()> siteBase;
    // Whether the user cannot see a word now: a fullscreen window is active,
    // the screen saver is on, or no input came for longer than
    // `idleLimitMs`. False where the desktop gives no answer.
    std::function<bool(int idleLimitMs)> userBusy;
    // Starts speaking `text` in a voice of `language` ("en", "de", ...) and
    // returns at once; `done` gets the outcome once, on the event loop (or
    // before speak returns). The real one loads the speech module on first
    // use (kit/SpeechModule.h).
    std::function<void(const QString& language, const QString& text, std::function<void(SpeechResult)> done)> speak;
    // Reads the word window's dictionary; runs on a worker thread, and stops
    // early once `cancelled` answers true (dict::loadWordList by default).
    std::function<dict::WordListLoad(const QString& path, dict::WordList& list, const std::function<bool()>& cancelled)>
        readWordList;
    // Now, in milliseconds since the epoch: when a word was answered.
    std::function<std::int64_t()> nowMs;
    // Opens the progress store of learning that adapts for a dictionary; the
    // real one loads the progress module (kit/Progress.h).
    std::function<progress::OpenResult(const QString& file, const QString& dictionary)> openProgress;
    // Makes the "Успехи" window for `report`; null, with the reason in
    // Russian, when it cannot. The real one loads the progress window's module.
    std::function<QWidget*(const learn::Report& report, QString* error)> progressWindow;
    // Whether progressWindow has its module to load; the real one looks for
    // the file and loads nothing.
    std::function<bool()> progressWindowFound;
};

// The seams in force; starts with the real desktop's.
Seams& seams();
// Puts the real desktop's seams back.
void resetSeams();

// The program's web site.
QString siteHost();

// Where this program keeps its settings: beside the executable when its
// folder is writable and no installed tree, otherwise the user's XDG
// folders. `sample` is the sample dictionary a first start there copies.
struct InstalledPlace {
    QString folder;
    QString dataFolder;  // empty beside the executable
    QString settingsFile;
    QString sample;
    bool userFolders = false;
};
// Worked out once, at the first call (which needs the application object).
const InstalledPlace& installedPlace();

// Where a dictionary file dialog starts when `currentFile` is the current
// dictionary (settings::dialogStartFolder for this program's place).
QString DialogStartFolder(const QString& currentFile);

// The dictionary file a stored Dic names: a relative one lies in the folder
// of settingsPath() (settings::dictionaryFile).
QString DictionaryFile(const QString& dic);

}  // namespace lexor::kit
