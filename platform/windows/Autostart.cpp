// `--autostart` on Windows: a value in the user's Run key, which Windows
// starts at logon. No administrator rights needed.
#include "platform/Autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

#include <windows.h>

#include "settings/settingsplace.h"

namespace lexor::platform {

namespace {

constexpr auto kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

QString thisProgram()
{
    // Before any QCoreApplication: from the system. A path longer than
    // MAX_PATH gets a bigger buffer.
    std::wstring path(MAX_PATH, L'\0');
    // A path that does not fit is cut and n equals the buffer's size, so only n below the size
    // proves it whole. The buffer doubles until then: 260, 520, 1040 characters.
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), int(n)));
        path.resize(path.size() * 2);
    }
}

// The program a Run value starts: the first, quoted or plain, word.
QString valueProgram(const QString& value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('"'))) {
        const qsizetype end = v.indexOf(QLatin1Char('"'), 1);
        // For "C:\Lexor\lexor.exe" in quotes the closing quote is at index 19, so 18 characters
        // from index 1 are taken. Without a closing quote the rest of the value counts.
        return QDir::fromNativeSeparators(end < 0 ? v.mid(1) : v.mid(1, end - 1));
    }
    return QDir::fromNativeSeparators(v.section(QLatin1Char(' '), 0, 0));
}

}  // namespace

// Reads the value under this copy's name, leaves it alone if it starts another program that still
// exists, and otherwise removes or overwrites it.
int setAutostart(bool on)
{
    const QString program = thisProgram();
    if (program.isEmpty()) {
        std::fputs("lexor: cannot tell where this program is\n", stderr);
        return 1;
    }
    const bool installed = settings::installedTree(QFileInfo(program).path());
    const QString name = installed ? QStringLiteral("Lexor") : QStringLiteral("Lexor (portable)");
    QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    const QString existing = run.value(name).toString();
    if (!existing.isEmpty()) {
        const QString starts = valueProgram(existing);
        // Both paths have forward slashes by now, and case is ignored as Windows does for file
        // names. A value whose program is gone falls through and may be replaced.
        if (QString::compare(QFileInfo(starts).absoluteFilePath(), program, Qt::CaseInsensitive) != 0
            && QFileInfo::exists(starts)) {
            std::fprintf(stderr, "lexor: the Run value \"%s\" starts another Lexor (%s); it stays as it is\n",
                         name.toUtf8().constData(), starts.toUtf8().constData());
            return on ? 1 : 0;
        }
    }
    if (!on) {
        // An empty string can mean no value or a value that is empty; contains() tells them apart,
        // and the empty one is still removed.
        if (existing.isEmpty() && !run.contains(name))
            return 0;
        run.remove(name);
    } else {
        // The quotes keep a path with spaces one word, which valueProgram() relies on when it
        // reads the value back.
        run.setValue(name, QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"'));
    }
    // Pending changes go out before the status is read, so a failed write is reported and not
    // announced as done.
    run.sync();
    if (run.status() != QSettings::NoError) {
        std::fprintf(stderr, "lexor: cannot write the Run value \"%s\"\n", name.toUtf8().constData());
        return 1;
    }
    std::printf("%s: %s\\%s\n", on ? "written" : "removed", kRunKey, name.toUtf8().constData());
    return 0;
}

}  // namespace lexor::platform
