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
#include <string>

#include "editor/DictUnit.h"
#include "fileio/wholefile.h"
#include "kit/ErrorReport.h"
#include "kit/Images.h"
#include "kit/Quit.h"
#include "kit/Seams.h"
#include "kit/Translation.h"
#include "platform/Autostart.h"
#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platformcore/platformchoice.h"
#include "program/commandline.h"
#include "settings/settingsplace.h"
#include "tray/MainUnit.h"
#include "version/version.h"

using lexor::kit::LexorQuitting;
using lexor::kit::QuitLexor;

namespace {

std::optional<std::string> env(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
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

constexpr const char* kUsage = "Usage: lexor [--autostart on|off | --help | --version]\n"
                               "Shows the words of a dictionary one by one from the system tray.\n"
                               "\n" LEXOR_AUTOSTART_USAGE "  --help           this text\n"
                               "  --version        the version\n"
                               "\n" LEXOR_SETTINGS_USAGE;

// What this build has of the parts a missing -dev package can leave out.
void printOptionalParts()
{
    const auto has = [](bool built) { return built ? "yes" : "no (not built)"; };
    std::printf("\nOptional parts of this build:\n");
    std::printf("  %-48s %s\n", "speech module for [Extras] Speak:", has(LEXOR_BUILT_SPEECH));
    std::printf("  %-48s %s\n", "learning modules for [Extras] Adapt:", has(LEXOR_BUILT_LEARNING));
    for (const lexor::platform::BusyLook& look : lexor::platform::busyLooks()) {
        const std::string name = std::string("QuietWhenBusy, ") + look.name + ":";
        std::printf("  %-48s %s\n", name.c_str(), has(look.built));
    }
}

// The program's own options, before anything else: they work without a
// display and never reach a running copy. nullopt: go on and start.
std::optional<int> handleArguments(int argc, char* argv[])
{
    using Action = lexor::program::CommandLine::Action;
    const lexor::program::CommandLine options = lexor::program::parseCommandLine(
        std::vector<std::string>(argv + 1, argv + argc));
    if (options.action != Action::Run)
        lexor::platform::useParentConsole();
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
    case Action::Autostart: {
        const std::string& choice = options.value;
        if (choice != "on" && choice != "off") {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return lexor::platform::setAutostart(choice == "on");
    }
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
    lexor::kit::QuitLexor(true);
    if (Dict)
        Dict->KeepUnsavedRows();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> done = handleArguments(argc, argv))
        return *done;
    const lexor::platform::PlatformChoice platform = choosePlatform();
    // Without a display to connect to, QApplication aborts the process with
    // Qt's own words; the user gets one line of ours instead.
    if (!lexor::platform::graphicalSessionFound()) {
        std::fputs(LEXOR_PROGRAM_TITLE ": не найден графический сеанс (нет X-сервера или Wayland).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lexor"));
    QApplication::setWindowIcon(lexor::kit::ResourceIcon(QStringLiteral(":/icons/lexor.png")));
    lexor::kit::InstallQtTranslation();
    // The program lives in the tray: closing a window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Where the program's folder is not the user's, the settings live in the
    // user's folders; the guard follows them.
    const lexor::kit::InstalledPlace& place = lexor::kit::installedPlace();
    if (place.userFolders)
        QDir().mkpath(place.folder);
    // Before the lock that tells others this copy runs: a signal from then
    // on ends it in order, storing its place.
    lexor::platform::current().installQuitSignals(endUnattended);
    lexor::platform::SingleInstance instance(QFileInfo(lexor::kit::seams().settingsPath()).absolutePath());
    if (!instance.acquire())
        return 0;
    if (!instance.guarded())
        lexor::kit::ReportError(
            QStringLiteral("Не удалось заблокировать папку настроек \"%1\": Lexor не сможет заметить, что запущен "
                           "второй раз с теми же настройками.")
                .arg(lexor::settings::nativePath(QFileInfo(lexor::kit::seams().settingsPath()).absolutePath())));
    // A save in place that a killed copy left unfinished is settled first.
    lexor::fileio::finishInterruptedWrites();
    if (place.userFolders) {
        // The first start there copies the sample for the user to edit.
        const std::string error = lexor::settings::prepareUserSettings(
            lexor::kit::seams().settingsPath(), place.sample,
            QDir(place.dataFolder).filePath(QStringLiteral("main.lofw")));
        if (!error.empty())
            lexor::kit::ReportError(QString::fromStdString(error));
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
            lexor::kit::QuitLexor(true);
            return;
        }
        endUnattended();
    });

    if (platform == lexor::platform::PlatformChoice::WaylandUnplaced)
        lexor::kit::ReportError(QStringLiteral(LEXOR_PROGRAM_TITLE
                                               " - В этом сеансе Wayland нет XWayland: окно со словами "
                                               "не может быть размещено в заданном месте экрана."));

    // Connected first: a second start while the dictionary loads is told too.
    lexor::kit::ConnectGuarded(&instance, &lexor::platform::SingleInstance::anotherStarted, &instance, [] {
        lexor::kit::seams().balloon(QStringLiteral(LEXOR_PROGRAM_TITLE), QStringLiteral("Программа уже запущена."));
        // Without a tray there is no balloon: the notice still goes somewhere.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fputs("lexor: Программа уже запущена.\n", stderr);
    });
    Lex = new TLex();
    // A quit that came while start-up showed a message box has ended that
    // box's loop; the main loop must then not start at all.
    if (!lexor::kit::LexorQuitting())
        QApplication::exec();
    delete Lex;
    // The exit command, signals and the session's end all leave here with 0.
    return 0;
}
