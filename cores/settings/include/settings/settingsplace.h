// Where the settings file lives. A folder the user can write to (the
// portable folder, a build folder) keeps lexor.ini beside the program. An
// installed program's folder is not the user's: there the settings go to the
// user's XDG folders, and the first start gets a copy of the sample
// dictionary to edit.
#pragma once

#include <optional>
#include <string>

#include <QDir>
#include <QString>

namespace lexor::settings {

struct PlaceInput {
    QString programFolder;
    bool programFolderWritable = true;
    // A lexor.ini beside the program is kept there even in a read-only
    // folder: it is written in place.
    bool settingsBesideProgram = false;
    // The program sits in an installed tree (bin/ beside share/lexor/): even
    // root, who may write to /usr/bin, must not keep settings there.
    bool installed = false;
    std::optional<QString> xdgConfigHome, xdgDataHome, home;
    // Windows: the user's roaming folder (%APPDATA%). Given, it holds both
    // the settings and the dictionary, in its "Lexor" folder.
    std::optional<QString> appData;
};

struct SettingsPlace {
    QString folder;      // holds lexor.ini
    QString dataFolder;  // the user's dictionary; empty beside the program
    bool userFolders = false;
};

SettingsPlace chooseSettingsPlace(const PlaceInput& in);

// The input for a program in `programFolder`, from the file system and this
// process's environment.
PlaceInput placeInput(const QString& programFolder);

// lexor.ini in the place's folder.
QString settingsFile(const SettingsPlace& place);

// The file a stored Dic names: a relative Dic lies in `settingsFolder`, the
// folder of lexor.ini, wherever the program was started from (an autostart
// entry or a logon starts it in another working folder).
QString dictionaryFile(const QString& settingsFolder, const QString& dic);

// A path as the user reads it, in lexor.ini and in the windows: with the
// system's own separator, `separator` (QDir::separator(); another one only
// in tests). Reading takes either separator.
QString nativePath(const QString& path, QChar separator = QDir::separator());

// Where the dictionary file dialogs start (the editor's Open and Save As,
// the options window's "..."). In the user's folders: the folder of
// `currentFile`, the current dictionary (a relative one is taken from the
// settings folder), or without one the data folder, which holds the first
// start's copy. Beside the program: empty, the dialog's own choice.
QString dialogStartFolder(const SettingsPlace& place, const QString& currentFile);

// The first start in the user's folders: when `iniPath` does not exist yet,
// copies `sample` to `dictionary` (unless that exists already) and writes a
// lexor.ini that names it, creating the folders. Returns an error text, or
// an empty string when all went well or there was nothing to do.
std::string prepareUserSettings(const QString& iniPath, const QString& sample, const QString& dictionary);

// An XDG base folder: the variable's value when absolute, else `fallback`
// below an absolute HOME; nullopt when neither is usable.
std::optional<QString> xdgFolder(const std::optional<QString>& value, const std::optional<QString>& home,
                                 const char* fallback);

// Unix, `lexor --autostart on`: the entry that starts `program` (an
// absolute path) with the desktop session, in its own folder; nullopt for a
// path that a desktop entry cannot hold (a line break).
std::optional<std::string> autostartEntry(const QString& program);

// Whether `programFolder` is the bin/ of an installed tree (beside
// share/lexor/main.lofw), as the package installs the program; on Windows,
// a folder that holds the installer's uninstall.exe.
bool installedTree(const QString& programFolder);

// Unix: the file name of this copy's menu and autostart entries. The
// installed program's is "lexor.desktop"; a portable folder's has a name of
// its own, so that neither hides the other.
std::string desktopEntryName(bool installed);

// Unix: the program a desktop entry's Exec starts, as autostartEntry and
// lexor-desktop.sh write it (a quoted path, or a plain first word), so that
// a copy replaces or removes only the entries that start it; nullopt for an
// entry without Exec.
std::optional<QString> entryProgram(const std::string& entry);

}  // namespace lexor::settings
