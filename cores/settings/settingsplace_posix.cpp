// Where the settings live on Unix, and the desktop entries of the free
// desktops (the XDG autostart entry, the menu entry's name).
#include <QFile>
#include <QFileInfo>

#include "placesystem.h"
#include "settings/settingsplace.h"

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

}  // namespace

std::optional<QString> roamingFolder() { return std::nullopt; }

bool installedTree(const QString& programFolder)
{
    const QFileInfo folder(programFolder);
    return folder.fileName() == QLatin1String("bin")
           && QFileInfo(folder.path() + QStringLiteral("/share/lexor/main.lofw")).isFile();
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
           "Exec="
           + escapeString(quoted) + "\nPath=" + escapeString(folder)
           + "\nIcon=lexor\n"
             "Terminal=false\nStartupNotify=false\nCategories=Education;\n";
}

std::string desktopEntryName(bool installed) { return installed ? "lexor.desktop" : "lexor-portable.desktop"; }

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
