// Off X11 the platform is the fallback: it answers nothing about the
// desktop and keeps a window out of the taskbar as a tool window. On Windows
// it asks the system, and keeps a window out of the taskbar the same way.
#include <QWidget>
#include <QtTest>

#include "platform/Platform.h"

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void fallbackOffX11()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        lexor::platform::Platform& platform = lexor::platform::current();
        QCOMPARE(&platform, &lexor::platform::current());

        const lexor::platform::DesktopState state = platform.queryDesktop();
#ifdef Q_OS_WIN
        // The time since the last input always has an answer; the shell's
        // state answers both its parts or neither.
        QVERIFY(state.idleMs.has_value());
        QCOMPARE(state.fullscreen.has_value(), state.saverActive.has_value());
#else
        QVERIFY(!state.fullscreen.has_value());
        QVERIFY(!state.saverActive.has_value());
        QVERIFY(!state.idleMs.has_value());
#endif

        QWidget shown, hidden;
        platform.setTaskbarButton(&shown, true);
        platform.setTaskbarButton(&hidden, false);
        QCOMPARE(shown.windowType(), Qt::Window);
        QCOMPARE(hidden.windowType(), Qt::Tool);
    }
};

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
