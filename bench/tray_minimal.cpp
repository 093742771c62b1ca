// The smallest Qt tray program: an icon with a one-item menu. What it costs
// to start and to sit idle is the floor for any tray program built on Qt.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(0, 128, 192));
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Выход")), &QAction::triggered, &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}
