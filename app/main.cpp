#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <cstdlib>

#include "app/MainUnit.h"
#include "dict/DictUnit.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platform/core/platformchoice.h"
#include "ui/ErrorReport.h"
#include "ui/Images.h"
#include "ui/Quit.h"
#include "ui/Seams.h"
#include "ui/Translation.h"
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

lexor::platform::PlatformChoice choosePlatform()
{
    using lexor::platform::PlatformChoice;
    const PlatformChoice choice = lexor::platform::choosePlatform(
        {env("QT_QPA_PLATFORM"), env("XDG_SESSION_TYPE"), env("WAYLAND_DISPLAY"), env("DISPLAY")});
    if (choice == PlatformChoice::UseXcb)
        qputenv("QT_QPA_PLATFORM", "xcb");
    return choice;
}

}  // namespace

int main(int argc, char* argv[])
{
    const lexor::platform::PlatformChoice platform = choosePlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lexor"));
    QApplication::setWindowIcon(lexor::ui::ResourceIcon(QStringLiteral(":/icons/lexor.png")));
    lexor::ui::InstallQtTranslation();
    // The program lives in the tray: closing a window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    lexor::platform::SingleInstance instance(QFileInfo(lexor::ui::seams().settingsPath()).absolutePath());
    if (!instance.acquire())
        return 0;

    lexor::platform::InstallQuitSignals([] { lexor::ui::QuitLexor(true); });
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
        lexor::ui::QuitLexor(true);
    });

    if (platform == lexor::platform::PlatformChoice::WaylandUnplaced)
        lexor::ui::ReportError(QStringLiteral(
            LEXOR_PROGRAM_TITLE " - В этом сеансе Wayland нет XWayland: окно со словами "
            "не может быть размещено в заданном месте экрана."));

    Lex = new TLex();
    lexor::ui::ConnectGuarded(&instance, &lexor::platform::SingleInstance::anotherStarted, Lex, [] {
        lexor::ui::seams().balloon(QStringLiteral(LEXOR_PROGRAM_TITLE),
                                   QStringLiteral("Программа уже запущена."));
    });
    // A quit that came while start-up showed a message box has ended that
    // box's loop; the main loop must then not start at all.
    if (!lexor::ui::LexorQuitting())
        QApplication::exec();
    delete Lex;
    // The exit command, signals and the session's end all leave here with 0.
    return 0;
}
