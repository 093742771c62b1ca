// A window that asks the window manager for the whole screen, as a film
// player or a presentation does. Its title is "Fullscreen".
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Fullscreen"));
    w.showFullScreen();
    return app.exec();
}
