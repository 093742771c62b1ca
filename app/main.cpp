#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <cstdlib>

#include "app/ErrorReport.h"
#include "app/Images.h"
#include "app/MainUnit.h"
#include "app/Platform.h"
#include "app/Seams.h"
#include "app/SingleInstance.h"
#include "app/Version.h"
#include "app/core/platformchoice.h"
#include "dict/DictUnit.h"

namespace {

std::optional<std::string> env(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

lexor::cycle::PlatformChoice choosePlatform()
{
    using lexor::cycle::PlatformChoice;
    const PlatformChoice choice = lexor::cycle::choosePlatform(
        {env("QT_QPA_PLATFORM"), env("XDG_SESSION_TYPE"), env("WAYLAND_DISPLAY"), env("DISPLAY")});
    if (choice == PlatformChoice::UseXcb)
        qputenv("QT_QPA_PLATFORM", "xcb");
    return choice;
}

}  // namespace

int main(int argc, char* argv[])
{
    const lexor::cycle::PlatformChoice platform = choosePlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lexor"));
    QApplication::setWindowIcon(lexor::ui::ResourceIcon(QStringLiteral(":/icons/lexor.png")));
    // The program lives in the tray: closing a window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    lexor::ui::SingleInstance instance(QFileInfo(lexor::ui::seams().settingsPath()).absolutePath());
    if (!instance.acquire())
        return 0;

    lexor::ui::InstallQuitSignals([] { QuitLexor(true); });
    // At the session's end an editor with unsaved words asks first, where
    // the session manager lets it; Cancel asks the session not to end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        if (Dict && Dict->Modified() && manager.allowsInteraction()) {
            const bool goOn = Dict->CheckUnsaved();
            manager.release();
            if (!goOn) {
                manager.cancel();
                return;
            }
        }
        QuitLexor(true);
    });

    if (platform == lexor::cycle::PlatformChoice::WaylandUnplaced)
        lexor::ui::ReportError(QStringLiteral(
            "Lexor 1.7 beta - В этом сеансе Wayland нет XWayland: окно со словами "
            "не может быть размещено в заданном месте экрана."));

    Lex = new TLex();
    QObject::connect(&instance, &lexor::ui::SingleInstance::anotherStarted, Lex, [] {
        if (Lex)
            Lex->TrayIcon->showMessage(lexor::ui::kProgramTitle,
                                       QStringLiteral("Программа уже запущена."),
                                       QSystemTrayIcon::Information, 3000);
    });
    // A quit that came while start-up showed a message box has ended that
    // box's loop; the main loop must then not start at all.
    if (!LexorQuitting())
        QApplication::exec();
    delete Lex;
    // The exit command, signals and the session's end all leave here with 0.
    return 0;
}
