// One window opens another by key and asks the others before the program
// ends, without including them.
#include <QtTest>

#include <memory>

#include "kit/WindowService.h"

using namespace lexor::kit;

class WindowServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Both lambdas capture by reference, so flipping `free` changes the answer of CanOpenWindow
    // without registering again, and `opened` counts the calls that really reached the opener.
    void opensOnlyWhatIsRegisteredAndFree()
    {
        int opened = 0;
        bool free = true;
        QVERIFY(!OpenWindow(QStringLiteral("nothing")));
        RegisterWindowOpener(kAboutWindow, {[&] { return free; }, [&] { ++opened; }});
        QVERIFY(CanOpenWindow(kAboutWindow));
        QVERIFY(OpenWindow(kAboutWindow));
        free = false;  // one is open already
        QVERIFY(!CanOpenWindow(kAboutWindow));
        QVERIFY(!OpenWindow(kAboutWindow));
        QCOMPARE(opened, 1);
        // The opener refers to this test's locals, so it must be gone before they are. Setting
        // `free` back to true then leaves the missing registration as the sole reason for refusal.
        UnregisterWindowOpener(kAboutWindow);
        free = true;
        QVERIFY(!OpenWindow(kAboutWindow));
        QCOMPARE(opened, 1);
    }

    void asksTheLivingWindowsInOrderUntilOneSaysNo()
    {
        QStringList asked;
        auto first = std::make_unique<QObject>();
        auto gone = std::make_unique<QObject>();
        QObject last;
        bool firstAgrees = true;
        AskBeforeQuitting(first.get(), [&] {
            asked << "first";
            return firstAgrees;
        });
        // Answers no, so that if it were still asked after its object is destroyed, MayQuit would
        // fail as well as the list.
        AskBeforeQuitting(gone.get(), [&] {
            asked << "gone";
            return false;
        });
        AskBeforeQuitting(&last, [&] {
            asked << "last";
            return true;
        });
        // A closed window is never asked (its question would reach a dead one).
        gone.reset();
        QVERIFY(MayQuit());
        QCOMPARE(asked, (QStringList{"first", "last"}));

        asked.clear();
        // A refusal ends the round: "last" is not asked, and the list holds "first" alone.
        firstAgrees = false;
        QVERIFY(!MayQuit());
        QCOMPARE(asked, QStringList{"first"});

        asked.clear();
        // `firstAgrees` is still false, so MayQuit can succeed here just because the refusing
        // object is destroyed.
        first.reset();
        QVERIFY(MayQuit());
        QCOMPARE(asked, QStringList{"last"});
    }
};

QTEST_MAIN(WindowServiceTest)
#include "windowservice_test.moc"
