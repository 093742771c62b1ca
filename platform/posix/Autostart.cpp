// `--autostart` on the free desktops: an XDG autostart entry.
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fileio/wholefile.h"
#include "settings/settingsplace.h"

namespace lexor::platform {

namespace {

// Keeps an unset variable (nullopt) apart from one set to nothing, which comes back as an empty
// QString.
std::optional<QString> envPath(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return QFile::decodeName(QByteArray(v));
}

}  // namespace

// Turning on and turning off pass the same ownership check first; only then is the entry removed
// or written.
int setAutostart(bool on)
{
    const auto config = lexor::settings::xdgFolder(envPath("XDG_CONFIG_HOME"), envPath("HOME"), ".config");
    if (!config) {
        std::fputs("lexor: neither XDG_CONFIG_HOME nor HOME names a folder\n", stderr);
        return 1;
    }
    // The kernel's link names the running binary without a QCoreApplication. Where it cannot be
    // read, the path is empty and the check below returns 1.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const auto text = lexor::settings::autostartEntry(program);
    if (program.isEmpty() || !text) {
        std::fputs("lexor: this program's path cannot go into a desktop entry\n", stderr);
        return 1;
    }
    const QString entry = *config + QStringLiteral("/autostart/")
                          + QString::fromStdString(lexor::settings::desktopEntryName(
                              lexor::settings::installedTree(QFileInfo(program).path())));
    const QByteArray shown = QFile::encodeName(entry);
    std::string existing;
    if (lexor::fileio::readWhole(entry, existing, std::size_t(1) << 20).ok()) {
        const auto starts = lexor::settings::entryProgram(existing);
        // An entry that names no program, or one whose file is gone, is free to be replaced or
        // removed.
        if (starts && *starts != program && QFileInfo::exists(*starts)) {
            std::fprintf(stderr, "lexor: %s starts another Lexor (%s); it stays as it is\n", shown.constData(),
                         QFile::encodeName(*starts).constData());
            // For off the goal is already met, as that entry does not start this program; for on
            // nothing was written, so it fails.
            return on ? 1 : 0;
        }
    }
    if (!on) {
        const QFileInfo info(entry);
        // exists() follows links, so a dangling link is seen only by isSymLink() and still gets
        // removed. No entry at all is a silent success.
        if (!info.exists() && !info.isSymLink())
            return 0;
        QFile file(entry);
        if (!file.remove()) {
            std::fprintf(stderr, "lexor: %s: %s\n", shown.constData(), qPrintable(file.errorString()));
            return 1;
        }
        std::printf("removed: %s\n", shown.constData());
        return 0;
    }
    // The autostart folder may not exist yet. The result is not checked here, only that of the
    // write below.
    QDir().mkpath(QFileInfo(entry).path());
    const lexor::fileio::Result r = lexor::fileio::writeWhole(entry, *text);
    if (!r.ok()) {
        std::fprintf(stderr, "lexor: %s: %s\n", shown.constData(), r.reason.c_str());
        return 1;
    }
    std::printf("written: %s\n", shown.constData());
    return 0;
}

}  // namespace lexor::platform
