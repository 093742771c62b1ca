#include "settings/core/settingsplace.h"

#include <filesystem>
#include <system_error>

#include "fileio/wholefile.h"
#include "settings/core/inifile.h"
#include "settings/core/settingskeys.h"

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

std::optional<std::string> xdgFolder(const std::optional<std::string>& value,
                                     const std::optional<std::string>& home, const char* fallback)
{
    if (value && !value->empty() && value->front() == '/')
        return *value;
    if (home && !home->empty() && home->front() == '/')
        return *home + "/" + fallback;
    return std::nullopt;
}

SettingsPlace chooseSettingsPlace(const PlaceInput& in)
{
    if ((in.programFolderWritable || in.settingsBesideProgram) && !in.installed)
        return {in.programFolder, {}, false};
    const auto config = xdgFolder(in.xdgConfigHome, in.home, ".config");
    const auto data = xdgFolder(in.xdgDataHome, in.home, ".local/share");
    // Nowhere of the user's to go: the program's folder, as ever, where the
    // missing file is at least reported.
    if (!config || !data)
        return {in.programFolder, {}, false};
    return {*config + "/lexor", *data + "/lexor", true};
}

std::string prepareUserSettings(const std::string& iniPath, const std::string& sample,
                                const std::string& dictionary)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(iniPath, ec)))
        return {};
    if (!fs::exists(fs::symlink_status(dictionary, ec))) {
        std::string bytes;
        fileio::Result r = fileio::readWhole(sample, bytes, kSampleLimit);
        if (!r.ok())
            return "Не удалось прочитать словарь-образец " + sample + ": " + fileio::russianReason(r) + ".";
        fs::create_directories(fs::path(dictionary).parent_path(), ec);
        r = fileio::writeWhole(dictionary, bytes);
        if (!r.ok())
            return "Не удалось создать словарь " + dictionary + ": " + fileio::russianReason(r) + ".";
    }
    fs::create_directories(fs::path(iniPath).parent_path(), ec);
    IniFile ini;
    ini.writeString(kGeneral, kDic, dictionary);
    std::string error;
    if (!ini.save(iniPath, &error))
        return error;
    return {};
}

std::optional<std::string> autostartEntry(const std::string& program)
{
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
    const std::string folder = std::filesystem::path(program).parent_path().string();
    return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Lexor\n"
           "Comment=Изучение иностранных слов\n"
           "Exec=" + escapeString(quoted) + "\nPath=" + escapeString(folder) + "\nIcon=lexor\n"
           "Terminal=false\nStartupNotify=false\nCategories=Education;\n";
}

}  // namespace lexor::settings
