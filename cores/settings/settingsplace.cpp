/*
 * Decides which folders hold the settings and the dictionary, and fills them on a first start.
 * placeInput gathers the facts from the environment and disk, and chooseSettingsPlace turns them
 * into a place without looking at the system again. The path helpers then derive file names from
 * that place. prepareUserSettings creates the dictionary before the ini that points to it, so the
 * presence of the ini marks the set-up as done.
 */
#include "settings/settingsplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fileio/wholefile.h"
#include "placesystem.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"

namespace lexor::settings {

namespace {

// The sample dictionary is a few kilobytes; this only bounds a wrong file.
constexpr std::size_t kSampleLimit = std::size_t(64) << 20;

}  // namespace

// A value that is relative or empty is passed over as if unset. With home "/home/u" and fallback
// ".config" the result is "/home/u/.config"; without an absolute home there is none.
std::optional<QString> xdgFolder(const std::optional<QString>& value, const std::optional<QString>& home,
                                 const char* fallback)
{
    if (value && value->startsWith(QLatin1Char('/')))
        return *value;
    if (home && home->startsWith(QLatin1Char('/')))
        return *home + QLatin1Char('/') + QLatin1String(fallback);
    return std::nullopt;
}

PlaceInput placeInput(const QString& programFolder)
{
    // A variable that is set but empty comes back as an empty string, not nullopt, so users of
    // these values must check for an absolute path.
    const auto env = [](const char* name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return QFile::decodeName(qgetenv(name));
    };
    PlaceInput in;
    in.programFolder = programFolder;
    in.programFolderWritable = QFileInfo(programFolder).isWritable();
    in.settingsBesideProgram = QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("lexor.ini")));
    in.installed = installedTree(programFolder);
    in.xdgConfigHome = env("XDG_CONFIG_HOME");
    in.xdgDataHome = env("XDG_DATA_HOME");
    in.home = env("HOME");
    in.appData = roamingFolder();
    return in;
}

// The order matters: a portable copy keeps its settings beside the program, even in a read-only
// folder if an ini is already there. An installed copy skips that case, writable or not.
SettingsPlace chooseSettingsPlace(const PlaceInput& in)
{
    if ((in.programFolderWritable || in.settingsBesideProgram) && !in.installed)
        return {in.programFolder, {}, false};
    // Here settings and data share one folder, unlike the XDG case below.
    if (in.appData && QDir::isAbsolutePath(*in.appData)) {
        const QString folder = QDir::fromNativeSeparators(*in.appData) + QStringLiteral("/Lexor");
        return {folder, folder, true};
    }
    const auto config = xdgFolder(in.xdgConfigHome, in.home, ".config");
    const auto data = xdgFolder(in.xdgDataHome, in.home, ".local/share");
    // Nowhere of the user's to go: the program's folder, as ever, where the
    // missing file is at least reported.
    if (!config || !data)
        return {in.programFolder, {}, false};
    return {*config + QStringLiteral("/lexor"), *data + QStringLiteral("/lexor"), true};
}

QString settingsFile(const SettingsPlace& place)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return place.folder + QLatin1Char('/') + QLatin1String(kFileName.data(), qsizetype(kFileName.size()));
}

// A relative name is taken from the settings folder, not from the process's working directory.
// Empty and absolute names pass through unchanged.
QString dictionaryFile(const QString& settingsFolder, const QString& dic)
{
    if (dic.isEmpty() || !QDir::isRelativePath(dic) || settingsFolder.isEmpty())
        return dic;
    return settingsFolder + QLatin1Char('/') + dic;
}

QString nativePath(const QString& path, QChar separator)
{
    // Only Windows takes both: elsewhere a backslash is part of a name.
    if (separator != QLatin1Char('\\'))
        return path;
    return QString(path).replace(QLatin1Char('/'), separator);
}

QString dialogStartFolder(const SettingsPlace& place, const QString& currentFile)
{
    if (!place.userFolders)
        return {};
    if (currentFile.isEmpty())
        return place.dataFolder;
    // Cleaning comes first so that ".." is resolved before the last part is dropped: "/a/b/../c.x"
    // gives "/a".
    return QFileInfo(QDir::cleanPath(dictionaryFile(place.folder, currentFile))).path();
}

// Returns an empty string on success or when there is nothing to do, otherwise a message for the
// user. An existing dictionary is kept and the sample is then not read.
std::string prepareUserSettings(const QString& iniPath, const QString& sample, const QString& dictionary)
{
    // A link counts as there even when it leads nowhere.
    const auto there = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    if (there(iniPath))
        return {};
    if (!there(dictionary)) {
        std::string bytes;
        fileio::Result r = fileio::readWhole(sample, bytes, kSampleLimit);
        if (!r.ok())
            return "Не удалось прочитать словарь-образец " + nativePath(sample).toStdString() + ": "
                   + fileio::russianReason(r) + ".";
        // The result is not checked here; if the folder is missing, the write below fails and
        // reports it.
        QDir().mkpath(QFileInfo(dictionary).path());
        r = fileio::writeWhole(dictionary, bytes);
        if (!r.ok())
            return "Не удалось создать словарь " + nativePath(dictionary).toStdString() + ": "
                   + fileio::russianReason(r) + ".";
    }
    // Reached once the dictionary is in place. An earlier failure returns without an ini, so the
    // next call tries again. This folder can differ from the dictionary's, hence a second mkpath.
    QDir().mkpath(QFileInfo(iniPath).path());
    IniFile ini;
    // The dictionary path is the one key written; the others take their defaults when read.
    writeText(ini, kDic, nativePath(dictionary).toStdString());
    std::string error;
    if (!ini.save(iniPath, &error))
        return error;
    return {};
}

}  // namespace lexor::settings
