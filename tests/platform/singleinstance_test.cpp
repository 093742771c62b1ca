// One running copy per folder, seen from one process on either system: a
// later guard of the same folder is refused and its start is told to the
// first, one notice a start; another folder has a guard of its own; once
// the first ends, the next guard takes over.
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/SingleInstance.h"

using lexor::platform::SingleInstance;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void laterStartsAreToldToTheFirst()
    {
        QTemporaryDir a, b;
        SingleInstance first(a.path());
        QVERIFY(first.acquire());
        QVERIFY(first.guarded());
        QSignalSpy told(&first, &SingleInstance::anotherStarted);
        // Two starts before the first looks: neither notice may be lost.
        for (int i = 0; i < 2; ++i) {
            SingleInstance later(a.path());
            QVERIFY(!later.acquire());
        }
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, 10000);
        {
            SingleInstance later(a.path());
            QVERIFY(!later.acquire());
        }
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 3, 10000);

        SingleInstance other(b.path());
        QVERIFY(other.acquire());
        QVERIFY(other.guarded());
        QCOMPARE(told.count(), 3);
    }

    void theNextTakesOverOnceTheFirstEnds()
    {
        QTemporaryDir a;
        {
            SingleInstance first(a.path());
            QVERIFY(first.acquire());
        }
#ifndef Q_OS_WIN
        // Its socket went with it.
        QVERIFY(!QFileInfo(SingleInstance::socketPathFor(a.path())).exists());
#endif
        SingleInstance next(a.path());
        QVERIFY(next.acquire());
        QSignalSpy told(&next, &SingleInstance::anotherStarted);
        SingleInstance later(a.path());
        QVERIFY(!later.acquire());
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, 10000);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "singleinstance_test.moc"
