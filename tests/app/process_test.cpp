// The built program started as a user would: one copy per folder, and an
// orderly end on SIGTERM.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "dict/core/dictcodec.h"

namespace {

// Drives the built binary from outside and judges it by its exit status, its lock files and the
// bytes of its lexor.ini. makeFolder() prepares a folder, launch() starts the copy in it, and
// locks() shows how far the start has come. Both tests share one runtime folder, so the lock
// counts hold only if earlier runs have removed their locks.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;

    // A folder holding the program, its settings and a dictionary.
    QString makeFolder(QTemporaryDir& dir)
    {
        const QString exe = dir.filePath("lexor");
        if (!QFile::copy(QStringLiteral(LEXOR_BINARY), exe))
            return {};
        QFile::setPermissions(exe, QFile::permissions(QStringLiteral(LEXOR_BINARY)));
        QFile dict(dir.filePath("main.lofw"));
        if (!dict.open(QIODevice::WriteOnly))
            return {};
        dict.write(QByteArray::fromStdString(lexor::dict::encodeRows({{"cat", "кошка"}})));
        dict.close();
        QFile ini(dir.filePath("lexor.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return {};
        // The program stores this key without the spaces around '=', so the bytes show whether the
        // file was rewritten.
        ini.write("[Status]\r\nWordCount = 5\r\n");
        return exe;
    }

    // The private runtime folder keeps locks of copies outside the test out of the count.
    // Destroying a QProcess kills its process, so a check that fails early leaves none running.
    std::unique_ptr<QProcess> launch(const QString& exe)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QFileInfo(exe).absolutePath());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(exe, {});
        return p;
    }

    int locks() const
    {
        return QDir(runtime.path()).entryList({"lexor-*.lock"}, QDir::Files | QDir::Hidden).size();
    }

private slots:
    void oneCopyPerFolder()
    {
        QTemporaryDir a, b;
        const QString exeA = makeFolder(a);
        const QString exeB = makeFolder(b);
        QVERIFY(!exeA.isEmpty() && !exeB.isEmpty());

        auto first = launch(exeA);
        QVERIFY(first->waitForStarted());
        // waitForStarted() only tells that the process exists; the lock must be there before the
        // second copy can find it.
        QTRY_COMPARE_WITH_TIMEOUT(locks(), 1, 10000);

        const QByteArray before = readAll(a.filePath("lexor.ini"));
        auto second = launch(exeA);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(readAll(a.filePath("lexor.ini")), before);
        QCOMPARE(first->state(), QProcess::Running);

        // Another folder is another program.
        auto other = launch(exeB);
        QTRY_COMPARE_WITH_TIMEOUT(locks(), 2, 10000);
        // False from waitForFinished() means the copy is still running after half a second, so it
        // did not give way to the first.
        QVERIFY(!other->waitForFinished(500));

        for (auto* p : {first.get(), other.get()}) {
            p->terminate();  // SIGTERM: an orderly end that stores the position
            QVERIFY(p->waitForFinished(10000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QCOMPARE(readAll(a.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount=5\r\n"));
        QCOMPARE(readAll(b.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount=5\r\n"));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        auto crashed = launch(exe);
        QTRY_COMPARE_WITH_TIMEOUT(locks(), 1, 10000);
        // kill() sends SIGKILL, which the program cannot handle, so it has no chance to remove its
        // lock.
        crashed->kill();
        QVERIFY(crashed->waitForFinished(10000));
        QCOMPARE(locks(), 1);  // left behind

        auto next = launch(exe);
        // A copy that took the stale lock for a live one would have ended by now, as the second
        // copy does in oneCopyPerFolder().
        QVERIFY(!next->waitForFinished(1500));
        next->terminate();
        QVERIFY(next->waitForFinished(10000));
        QCOMPARE(next->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "process_test.moc"
