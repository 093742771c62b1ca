#include "settings/settingsplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fileio/wholefile.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"

namespace lexor::settings {

namespace {

// A desktop entry's string value escapes the backslash.
std::string escapeString(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The sample dictionary is a few kilobytes; this only bounds a wrong file.
constexpr std::size_t kSampleLimit = std::size_t(64) << 20;

}  // namespace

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
#ifdef Q_OS_WIN
    // In UTF-16 from the system: a user name in Cyrillic survives.
    if (qEnvironmentVariableIsSet("APPDATA"))
        in.appData = qEnvironmentVariable("APPDATA");
#endif
    return in;
}

SettingsPlace chooseSettingsPlace(const PlaceInput& in)
{
    if ((in.programFolderWritable || in.settingsBesideProgram) && !in.installed)
        return {in.programFolder, {}, false};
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
    return place.folder + QLatin1Char('/') + QLatin1String(kFileName.data(), qsizetype(kFileName.size()));
}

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
    return QFileInfo(QDir::cleanPath(dictionaryFile(place.folder, currentFile))).path();
}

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
            return "Не удалось прочитать словарь-образец " + nativePath(sample).toStdString() + ": " + fileio::russianReason(r) + ".";
        QDir().mkpath(QFileInfo(dictionary).path());
        r = fileio::writeWhole(dictionary, bytes);
        if (!r.ok())
            return "Не удалось создать словарь " + nativePath(dictionary).toStdString() + ": " + fileio::russianReason(r) + ".";
    }
    QDir().mkpath(QFileInfo(iniPath).path());
    IniFile ini;
    writeText(ini, kDic, nativePath(dictionary).toStdString());
    std::string error;
    if (!ini.save(iniPath, &error))
        return error;
    return {};
}

std::optional<std::string> autostartEntry(const QString& programPath)
{
    const std::string program = QFile::encodeName(programPath).toStdString();
    if (program.find_first_of("\r\n") != std::string::npos)
        return std::nullopt;
    // Exec: the program as one quoted argument, with ", `, $ and \ escaped
    // inside the quotes and % doubled, then escaped like any string value.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    const std::string folder = QFile::encodeName(QFileInfo(programPath).path()).toStdString();
    return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Lexor\n"
           "Comment=Изучение иностранных слов\n"
           "Exec=" + escapeString(quoted) + "\nPath=" + escapeString(folder) + "\nIcon=lexor\n"
           "Terminal=false\nStartupNotify=false\nCategories=Education;\n";
}

bool installedTree(const QString& programFolder)
{
#ifdef Q_OS_WIN
    // The installer's own folder: the user's settings must outlive it.
    return QFileInfo(programFolder + QStringLiteral("/uninstall.exe")).isFile();
#endif
    const QFileInfo folder(programFolder);
    return folder.fileName() == QLatin1String("bin") &&
           QFileInfo(folder.path() + QStringLiteral("/share/lexor/main.lofw")).isFile();
}

std::string desktopEntryName(bool installed)
{
    return installed ? "lexor.desktop" : "lexor-portable.desktop";
}

std::optional<QString> entryProgram(const std::string& entry)
{
    // The Exec of the [Desktop Entry] group (actions have their own).
    std::size_t at = 0;
    std::string raw;
    bool found = false, inEntry = false;
    while (at < entry.size()) {
        std::size_t end = entry.find('\n', at);
        if (end == std::string::npos)
            end = entry.size();
        std::string line = entry.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (line.rfind("[", 0) == 0) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        if (key == "Exec") {
            raw = line.substr(eq + 1);
            raw.erase(0, raw.find_first_not_of(' '));
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    // The string value's escapes first, then the command line's.
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[++i];
            value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            value += raw[i];
        }
    }
    std::string program;
    if (!value.empty() && value.front() == '"') {
        for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            program += value[i];
        }
    } else {
        program = value.substr(0, value.find(' '));
    }
    std::string out;
    for (std::size_t i = 0; i < program.size(); ++i) {
        out += program[i];
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%')
            ++i;
    }
    return QFile::decodeName(QByteArray::fromStdString(out));
}

}  // namespace lexor::settings
