// Long work off the window's thread: what it hands back, what it throws, and
// the calling thread's events meanwhile.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "kit/ErrorReport.h"
#include "kit/OffThread.h"
#include "kit/Seams.h"

using namespace lexor::kit;

namespace {

// On the worker: waits until `flag` is set, 30 s at most. True when it was.
bool waitFor(const std::atomic<bool>& flag)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

}  // namespace

class OffThreadTest : public QObject {
    Q_OBJECT

private slots:
    void resultComesBackWhileTheCallersEventsGoOn()
    {
        // The work waits for a timer of the calling thread: it ends in time
        // only if that thread's events go on while it runs.
        std::atomic<bool> ticked{false};
        QPointer<QObject> shown;
        bool shownWhileRunning = false;
        bool told = false;
        QTimer::singleShot(0, [&] {
            shownWhileRunning = !shown.isNull();
            ticked = true;
        });
        const auto caller = std::this_thread::get_id();
        std::thread::id worker;
        // A result that can only be moved comes back as it was made.
        const std::unique_ptr<bool> released = RunOffThread(
            [&] {
                worker = std::this_thread::get_id();
                return std::make_unique<bool>(waitFor(ticked));
            },
            {.indicator =
                 [&] {
                     auto indicator = std::make_unique<QObject>();
                     shown = indicator.get();
                     return indicator;
                 },
             .interrupted = [&] { told = true; }});
        QVERIFY(released && *released);
        QVERIFY(worker != caller);
        QVERIFY(shownWhileRunning);
        QVERIFY(shown.isNull());
        QVERIFY(!told);
    }

    void workersExceptionIsTheCallersReport_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("report");
        // A standard exception's text is the system's (ANSI on Windows), as
        // the library's own are: plain ASCII reads the same everywhere.
        QTest::newRow("error") << 0 << QStringLiteral("disk full");
        QTest::newRow("out of memory") << 1 << QStringLiteral("Недостаточно памяти.");
        QTest::newRow("anything else") << 2 << QStringLiteral("Непредвиденная ошибка.");
    }

    void workersExceptionIsTheCallersReport()
    {
        QFETCH(int, kind);
        QFETCH(QString, report);
        QStringList reports;
        std::thread::id reportedOn;
        seams().errorReport = [&](const QString& text) {
            reports << text;
            reportedOn = std::this_thread::get_id();
        };
        bool returned = false;
        Guarded([&] {
            RunOffThread([kind] {
                if (kind == 0)
                    throw std::runtime_error("disk full");
                if (kind == 1)
                    throw std::bad_alloc();
                throw 42;
            });
            returned = true;
        });
        QVERIFY(!returned);
        QCOMPARE(reports, QStringList{report});
        QCOMPARE(reportedOn, std::this_thread::get_id());
    }

    // Ends the application's loop: keep it last.
    void quittingEndsTheWaitAndTellsTheWorkToStop()
    {
        // The program quits while the work runs, which ends every running
        // loop: the indicator goes, the work is told to stop and is still
        // waited for.
        std::atomic<bool> stop{false}, stopped{false};
        QPointer<QObject> shown;
        bool shownWhenTold = true, stoppedWhenTold = true;
        int result = 0;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            result = RunOffThread(
                [&] {
                    const bool wasTold = waitFor(stop);
                    stopped = true;
                    return wasTold ? 1 : 2;
                },
                {.indicator =
                     [&] {
                         auto indicator = std::make_unique<QObject>();
                         shown = indicator.get();
                         return indicator;
                     },
                 .interrupted =
                     [&] {
                         shownWhenTold = !shown.isNull();
                         stoppedWhenTold = stopped;
                         stop = true;
                     }});
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(result, 1);
        QVERIFY(!shownWhenTold);
        QVERIFY(!stoppedWhenTold);
        QVERIFY(stopped);
    }
};

QTEST_MAIN(OffThreadTest)
#include "offthread_test.moc"
