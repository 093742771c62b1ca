#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tray/MainUnit.h"
#include "cycle/options.h"
#include "editor/DictUnit.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "fileio/wholefile.h"
#include "platformcore/platformchoice.h"
#include "settings/settingsplace.h"
#include "kit/ErrorReport.h"
#include "kit/Images.h"
#include "kit/Quit.h"
#include "kit/Seams.h"
#include "kit/Translation.h"
#include "version/version.h"

using lexor::ui::LexorQuitting;
using lexor::ui::QuitLexor;

namespace {

std::optional<std::string> env(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

std::optional<QString> envPath(const char* name)
{
    if (const std::optional<std::string> v = env(name))
        return QFile::decodeName(QByteArray::fromStdString(*v));
    return std::nullopt;
}

lexor::platform::PlatformChoice choosePlatform()
{
    using lexor::platform::PlatformChoice;
    const PlatformChoice choice = lexor::platform::choosePlatform(
        {env("QT_QPA_PLATFORM"), env("XDG_SESSION_TYPE"), env("WAYLAND_DISPLAY"), env("DISPLAY")});
    if (choice == PlatformChoice::UseXcb)
        qputenv("QT_QPA_PLATFORM", "xcb");
    return choice;
}

constexpr const char* kUsage =
    "Usage: lexor [--autostart on|off | --help | --version]\n"
    "Shows the words of a dictionary one by one from the system tray.\n"
    "\n"
    "  --autostart on   start Lexor with the desktop session\n"
    "                   (writes ~/.config/autostart/lexor.desktop, or\n"
    "                   lexor-portable.desktop for a portable folder)\n"
    "  --autostart off  no longer start it with the session (removes that\n"
    "                   entry when it starts this program)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "Settings: lexor.ini beside the program when its folder is writable,\n"
    "otherwise in $XDG_CONFIG_HOME/lexor/ (~/.config/lexor/).\n";

// What this build has of the parts a missing -dev package can leave out.
void printOptionalParts()
{
    const auto has = [](bool built) { return built ? "yes" : "no (not built)"; };
    std::printf("\nOptional parts of this build:\n");
    std::printf("  %-48s %s\n", "speech module for [Extras] Speak:", has(LEXOR_BUILT_SPEECH));
    std::printf("  %-48s %s\n", "QuietWhenBusy, fullscreen look on X11:", has(LEXOR_BUILT_X11));
    std::printf("  %-48s %s\n", "QuietWhenBusy, idle and screen-saver looks:", has(LEXOR_BUILT_SCREENSAVER));
}

// `--autostart on|off`: the session's autostart entry for this program. The
// package's copy and a portable folder's have entries of different names,
// and each replaces or removes only an entry that starts itself (or a
// program that is gone, as after a move of its folder).
int autostart(const char* choice)
{
    const bool on = std::strcmp(choice, "on") == 0;
    if (!on && std::strcmp(choice, "off") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto config = lexor::settings::xdgFolder(envPath("XDG_CONFIG_HOME"), envPath("HOME"), ".config");
    if (!config) {
        std::fputs("lexor: neither XDG_CONFIG_HOME nor HOME names a folder\n", stderr);
        return 1;
    }
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const auto text = lexor::settings::autostartEntry(program);
    if (program.isEmpty() || !text) {
        std::fputs("lexor: this program's path cannot go into a desktop entry\n", stderr);
        return 1;
    }
    const QString entry = *config + QStringLiteral("/autostart/") +
        QString::fromStdString(lexor::settings::desktopEntryName(lexor::settings::installedTree(QFileInfo(program).path())));
    const QByteArray shown = QFile::encodeName(entry);
    std::string existing;
    if (lexor::fileio::readWhole(entry, existing, std::size_t(1) << 20).ok()) {
        const auto starts = lexor::settings::entryProgram(existing);
        if (starts && *starts != program && QFileInfo::exists(*starts)) {
            std::fprintf(stderr, "lexor: %s starts another Lexor (%s); it stays as it is\n", shown.constData(),
                         QFile::encodeName(*starts).constData());
            return on ? 1 : 0;
        }
    }
    if (!on) {
        const QFileInfo info(entry);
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
    QDir().mkpath(QFileInfo(entry).path());
    const lexor::fileio::Result r = lexor::fileio::writeWhole(entry, *text);
    if (!r.ok()) {
        std::fprintf(stderr, "lexor: %s: %s\n", shown.constData(), r.reason.c_str());
        return 1;
    }
    std::printf("written: %s\n", shown.constData());
    return 0;
}

// The program's own options, before anything else: they work without a
// display and never reach a running copy. nullopt: go on and start.
std::optional<int> handleArguments(int argc, char* argv[])
{
    using Action = lexor::app::Options::Action;
    const lexor::app::Options options = lexor::app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case Action::Run:
        return std::nullopt;
    case Action::Help:
        std::fputs(kUsage, stdout);
        printOptionalParts();
        return 0;
    case Action::Version:
        std::printf("%s (build %d)\n", LEXOR_PROGRAM_TITLE, LEXOR_BUILD_NUMBER);
        return 0;
    case Action::Autostart:
        return autostart(options.value.c_str());
    case Action::Wrong:
        break;
    }
    std::fprintf(stderr, "lexor: unknown option, or one without its value: '%s'\n", options.value.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// The end on a signal, or with a session that lets nobody be asked: the
// editor's unsaved words are kept rather than lost. After QuitLexor, so
// that what is reported goes to standard error, not into a box.
void endUnattended()
{
    lexor::ui::QuitLexor(true);
    if (Dict)
        Dict->KeepUnsavedRows();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> done = handleArguments(argc, argv))
        return *done;
    const lexor::platform::PlatformChoice platform = choosePlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lexor"));
    QApplication::setWindowIcon(lexor::ui::ResourceIcon(QStringLiteral(":/icons/lexor.png")));
    lexor::ui::InstallQtTranslation();
    // The program lives in the tray: closing a window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Where the program's folder is not the user's, the settings live in the
    // user's folders; the guard follows them.
    const lexor::ui::InstalledPlace& place = lexor::ui::installedPlace();
    if (place.userFolders)
        QDir().mkpath(place.folder);
    // Before the lock that tells others this copy runs: a signal from then
    // on ends it in order, storing its place.
    lexor::platform::current().installQuitSignals(endUnattended);
    lexor::platform::SingleInstance instance(QFileInfo(lexor::ui::seams().settingsPath()).absolutePath());
    if (!instance.acquire())
        return 0;
    if (!instance.guarded())
        lexor::ui::ReportError(QStringLiteral(
            "Не удалось заблокировать папку настроек \"%1\": Lexor не сможет заметить, что запущен "
            "второй раз с теми же настройками.").arg(QFileInfo(lexor::ui::seams().settingsPath()).absolutePath()));
    // A save in place that a killed copy left unfinished is settled first.
    lexor::fileio::finishInterruptedWrites();
    if (place.userFolders) {
        // The first start there copies the sample for the user to edit.
        const std::string error = lexor::settings::prepareUserSettings(
            lexor::ui::seams().settingsPath(), place.sample, QDir(place.dataFolder).filePath(QStringLiteral("main.lofw")));
        if (!error.empty())
            lexor::ui::ReportError(QString::fromStdString(error));
    }

    // At the session's end an editor with unsaved words asks first, where
    // the session manager lets it; Cancel asks the session not to end.
    // Where it does not, the words are kept in a file of their own.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        if (Dict && Dict->Modified() && manager.allowsInteraction()) {
            const bool goOn = Dict->CheckUnsaved();
            manager.release();
            if (!goOn) {
                manager.cancel();
                return;
            }
            lexor::ui::QuitLexor(true);
            return;
        }
        endUnattended();
    });

    if (platform == lexor::platform::PlatformChoice::WaylandUnplaced)
        lexor::ui::ReportError(QStringLiteral(
            LEXOR_PROGRAM_TITLE " - В этом сеансе Wayland нет XWayland: окно со словами "
            "не может быть размещено в заданном месте экрана."));

    // Connected first: a second start while the dictionary loads is told too.
    lexor::ui::ConnectGuarded(&instance, &lexor::platform::SingleInstance::anotherStarted, &instance, [] {
        lexor::ui::seams().balloon(QStringLiteral(LEXOR_PROGRAM_TITLE),
                                   QStringLiteral("Программа уже запущена."));
        // Without a tray there is no balloon: the notice still goes somewhere.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fputs("lexor: Программа уже запущена.\n", stderr);
    });
    Lex = new TLex();
    // A quit that came while start-up showed a message box has ended that
    // box's loop; the main loop must then not start at all.
    if (!lexor::ui::LexorQuitting())
        QApplication::exec();
    delete Lex;
    // The exit command, signals and the session's end all leave here with 0.
    return 0;
}
