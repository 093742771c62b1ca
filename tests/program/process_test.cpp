// The built program started as a user would: one copy per folder, an
// orderly end on SIGTERM, and no hang on files that are no files.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/dictcodec.h"
#include "platform/SingleInstance.h"
#include "version/version.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    QStringList folders;  // made by makeFolder
    bool asNobody = false;

    // A folder holding the program, its settings and a dictionary.
    QString makeFolder(QTemporaryDir& dir)
    {
        folders << dir.path();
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
        ini.write("[Status]\r\nWordCount = 5\r\n");
        return exe;
    }

    // `shell`: a bash line run before the program, which it then replaces.
    std::unique_ptr<QProcess> launch(const QString& exe, const QString& runtimeDir = {}, const QString& shell = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The local socket lies in the temporary folder.
        env.insert("XDG_RUNTIME_DIR", runtimeDir.isEmpty() ? runtime.path() : runtimeDir);
        env.insert("TMPDIR", runtimeDir.isEmpty() ? runtime.path() : runtimeDir);
        if (asNobody) {
            env.insert("HOME", runtimeDir.isEmpty() ? runtime.path() : runtimeDir);
            env.remove("XDG_CONFIG_HOME");
            env.remove("XDG_STATE_HOME");
            p->setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(99);
            });
        }
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QFileInfo(exe).absolutePath());
        p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        if (shell.isEmpty())
            p->start(exe, {});
        else
            p->start("bash", {"-c", shell + "; exec \"$0\"", exe});
        return p;
    }

    // Copies of our folders that listen for a second start: a socket in the
    // folder, or the folder's own abstract name where the folder takes none.
    int running() const
    {
        QFile table("/proc/net/unix");
        const QByteArray sockets = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        int n = 0;
        for (const QString& f : folders) {
            struct stat st {};
            const QByteArray path = QFile::encodeName(lexor::platform::SingleInstance::socketPathFor(f));
            const QString name = "@" + lexor::platform::SingleInstance::keyFor(f);
            n += int(lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                 + int(sockets.contains(" " + name.toUtf8() + "\n"));
        }
        return n;
    }

    // Every thread of the program asleep, the main one in its event loop's
    // poll: start-up is over and nothing waits on a file. A thread stuck on
    // a FIFO sleeps elsewhere (wait_for_partner, pipe_read), one reading a
    // device endlessly runs, and a main thread joining a stuck reader
    // sleeps on a futex.
    static bool idleInEventLoop(qint64 pid)
    {
        const QString proc = QStringLiteral("/proc/%1/task").arg(pid);
        const QStringList tasks = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (tasks.isEmpty())
            return false;
        for (const QString& task : tasks) {
            const QByteArray stat = readAll(proc + "/" + task + "/stat");
            const QByteArray wchan = readAll(proc + "/" + task + "/wchan");
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0 || stat.mid(close + 2, 1) != "S")
                return false;
            const bool polling = wchan.contains("poll") || wchan.contains("select");
            if (task.toLongLong() == pid ? !polling : !(polling || wchan.contains("futex")))
                return false;
        }
        return true;
    }

    static int notices(QProcess* p, QByteArray& seen)
    {
        seen += p->readAllStandardError();
        return int(seen.count("Программа уже запущена."));
    }

    static void endInOrder(QProcess* p)
    {
        p->terminate();  // SIGTERM: an orderly end that stores the position
        QVERIFY2(p->waitForFinished(10000), "no end on SIGTERM");
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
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
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);

        const QByteArray before = readAll(a.filePath("lexor.ini"));
        auto second = launch(exeA);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(readAll(a.filePath("lexor.ini")), before);
        QCOMPARE(first->state(), QProcess::Running);
        // Without a tray the running copy's notice goes to standard error.
        QByteArray seen;
        QTRY_COMPARE_WITH_TIMEOUT(notices(first.get(), seen), 1, 10000);

        // The guard and the notice are the folder's own: a start that sees
        // another runtime and temporary folder still finds the running copy
        // and tells it.
        QTemporaryDir elsewhere;
        auto third = launch(exeA, elsewhere.path());
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(notices(first.get(), seen), 2, 10000);
        QCOMPARE(third->readAllStandardError(), QByteArray());

        // Another folder is another program.
        auto other = launch(exeB);
        QTRY_COMPARE_WITH_TIMEOUT(running(), 2, 10000);
        QCOMPARE(other->state(), QProcess::Running);

        for (auto* p : {first.get(), other.get()})
            endInOrder(p);
        QCOMPARE(readAll(a.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount=5\r\n"));
        QCOMPARE(readAll(b.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount=5\r\n"));
    }

    // The program's options are answered before anything else: without a
    // display, and without handing over to a copy running in its folder.
    void optionsComeFirst()
    {
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        auto first = launch(exe);
        QVERIFY(first->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);

        struct Case {
            QStringList args;
            int code;
            QByteArray out, err;  // what each output starts with
        };
        const QByteArray version = LEXOR_PROGRAM_TITLE " (build " + QByteArray::number(LEXOR_BUILD_NUMBER) + ")\n";
        const QList<Case> cases = {
            {{"--version"}, 0, version, ""},
            {{"--help"}, 0, "Usage: lexor", ""},
            {{"--bogus"}, 2, "", "lexor: unknown option"},
            {{"main.lofw"}, 2, "", "lexor: unknown option"},
            {{"--autostart"}, 2, "", "lexor: unknown option"},
        };
        for (const Case& c : cases) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(name);
            env.insert("XDG_RUNTIME_DIR", runtime.path());
            env.insert("TMPDIR", runtime.path());
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(a.path());
            p.start(exe, c.args);
            QVERIFY(p.waitForFinished(10000));
            const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
            const QByteArray what = c.args.join(' ').toUtf8() + ": exit " + QByteArray::number(p.exitCode()) + ", out '"
                                    + out.left(80) + "', err '" + err.left(80) + "'";
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == c.code, what);
            QVERIFY2(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out), what);
            QVERIFY2(c.err.isEmpty() ? err.isEmpty() : err.startsWith(c.err), what);
            if (c.code == 2)
                QVERIFY2(err.contains("Usage: lexor"), what);
        }
        QCOMPARE(first->state(), QProcess::Running);
        endInOrder(first.get());
    }

    // Without a display the program ends with one line of its own, not with
    // Qt's abort: no session at all, a display that is gone, X11 asked for.
    void noGraphicalSession_data()
    {
        QTest::addColumn<QStringList>("vars");  // NAME=value set on a bare environment
        // A display number that nothing listens on, neither as a file nor in
        // the abstract namespace.
        QFile table("/proc/net/unix");
        const QByteArray sockets = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        int n = 87;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
               || sockets.contains(QStringLiteral("@/tmp/.X11-unix/X%1\n").arg(n).toUtf8()))
            ++n;
        const QString gone = QStringLiteral("DISPLAY=:%1").arg(n);
        QTest::newRow("no display") << QStringList();
        QTest::newRow("a display that is gone") << QStringList{gone};
        QTest::newRow("X11 asked for") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")};
        QTest::newRow("a Wayland session without its socket")
            << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-9")};
    }

    void noGraphicalSession()
    {
        QFETCH(QStringList, vars);
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TMPDIR", runtime.path());
        for (const QString& var : vars)
            env.insert(var.section('=', 0, 0), var.section('=', 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(a.path());
        p.start(exe, {});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, err.constData());
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(err),
                 QStringLiteral("Lexor 1.7 beta: не найден графический сеанс (нет X-сервера или Wayland).\n"));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(readAll(a.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount = 5\r\n"));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        auto crashed = launch(exe);
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);
        crashed->kill();
        QVERIFY(crashed->waitForFinished(10000));
        QCOMPARE(running(), 1);  // its socket is left behind
        // The socket's file by inode and change time (a freed inode number
        // may come back at once); empty while there is none.
        const auto socketFile = [&] {
            struct stat st {};
            const QByteArray path = QFile::encodeName(lexor::platform::SingleInstance::socketPathFor(a.path()));
            if (lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
                return QByteArray();
            return QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.'
                   + QByteArray::number(qint64(st.st_ctim.tv_nsec));
        };
        const QByteArray stale = socketFile();
        QVERIFY(!stale.isEmpty());

        // The next copy removes the dead one's socket and listens on its own.
        auto next = launch(exe);
        QTRY_VERIFY_WITH_TIMEOUT(!socketFile().isEmpty() && socketFile() != stale, 10000);
        QCOMPARE(next->state(), QProcess::Running);
        endInOrder(next.get());
    }

    // A settings folder that can be entered but not listed (mode 711, root's),
    // with a lexor.ini its user may write: the second copy still finds the
    // first, by a lock on lexor.ini and a socket name of the folder's own.
    void oneCopyInAFolderThatCannotBeListed()
    {
        if (geteuid() != 0) {
            if (qEnvironmentVariable("CI") == "true")
                QFAIL("cannot set up: a folder of root's and a user nobody need root");
            QSKIP("a folder of root's and a user nobody need root");
        }
        QTemporaryDir a, nobodyRuntime;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        QCOMPARE(chown(QFile::encodeName(a.filePath("lexor.ini")).constData(), 65534, 65534), 0);
        QCOMPARE(chown(QFile::encodeName(nobodyRuntime.path()).constData(), 65534, 65534), 0);
        QCOMPARE(chmod(QFile::encodeName(a.filePath("main.lofw")).constData(), 0644), 0);
        QCOMPARE(chmod(QFile::encodeName(a.path()).constData(), 0711), 0);
        asNobody = true;
        auto first = launch(exe, nobodyRuntime.path());
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);
        auto second = launch(exe, nobodyRuntime.path());
        const bool ended = second->waitForFinished(10000);
        asNobody = false;
        if (!ended)
            second->kill();
        QVERIFY2(ended, "a second copy runs against the same settings");
        QCOMPARE(second->exitCode(), 0);
        QByteArray seen;
        QTRY_COMPARE_WITH_TIMEOUT(notices(first.get(), seen), 1, 10000);
        endInOrder(first.get());
        QCOMPARE(readAll(a.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount=5\r\n"));
        chmod(QFile::encodeName(a.path()).constData(), 0700);
    }

    // A FIFO or a device named as the dictionary or as lexor.ini: the program
    // must not hang on it (a start-up box is open, which SIGTERM ends), must
    // not store a position over the user's and must not replace the node.
    void specialFilesNeitherHangNorGetReplaced_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("special");
        QTest::newRow("dictionary FIFO") << "dictionary"
                                         << "fifo";
        QTest::newRow("dictionary /dev/zero") << "dictionary"
                                              << "/dev/zero";
        QTest::newRow("settings FIFO") << "settings"
                                       << "fifo";
        // Not a link to a device: a writer gone wrong would replace the system's.
        QTest::newRow("settings link to a FIFO") << "settings"
                                                 << "link to fifo";
    }

    void specialFilesNeitherHangNorGetReplaced()
    {
        QFETCH(QString, which);
        QFETCH(QString, special);
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        const QString node = which == "dictionary" ? a.filePath("special.lofw") : a.filePath("lexor.ini");
        QFile::remove(node);
        const QString fifo = special == "link to fifo" ? a.filePath("fifo") : node;
        if (special == "/dev/zero")
            QVERIFY(QFile::link(special, node));
        else
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        if (fifo != node)
            QVERIFY(QFile::link(fifo, node));
        const QByteArray ini = "[General]\r\nDic=special.lofw\r\n[Status]\r\nWordCount=5\r\n";
        if (which == "dictionary") {
            QFile f(a.filePath("lexor.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }

        auto p = launch(exe);
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(idleInEventLoop(p->processId()), 20000);
        QCOMPARE(p->state(), QProcess::Running);
        endInOrder(p.get());

        if (which == "dictionary") {
            // The position stays the user's.
            QCOMPARE(readAll(a.filePath("lexor.ini")), ini);
            return;
        }
        struct stat st {};
        QCOMPARE(lstat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        if (fifo != node)
            QCOMPARE(QFileInfo(node).symLinkTarget(), fifo);
    }

    // Ending on SIGTERM while lexor.ini cannot be written: the error goes to
    // standard error and the program ends at once, with no box to click.
    void signalEndReportsOnStandardError()
    {
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        // No byte may be written (even as root); ignored, the limit is a plain write error.
        auto p = launch(exe, {}, "trap '' XFSZ; ulimit -f 0");
        QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 10000);
        endInOrder(p.get());
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        QVERIFY2(err.contains("lexor.ini"), qPrintable(err));
        QCOMPARE(readAll(a.filePath("lexor.ini")), QByteArray("[Status]\r\nWordCount = 5\r\n"));
    }

    // A dictionary at the size limit takes seconds to load; SIGTERM then
    // must not wait for it.
    void signalDuringABigLoadEndsAtOnce()
    {
        QTemporaryDir a;
        const QString exe = makeFolder(a);
        QVERIFY(!exe.isEmpty());
        const QString big = a.filePath("big.lofw");
        {
            std::vector<lexor::dict::Row> rows(64 * 1024, {"word", "translation"});
            const QByteArray head = QByteArray::fromStdString(lexor::dict::encodeRows({}));
            QByteArray block = QByteArray::fromStdString(lexor::dict::encodeRows(rows)).mid(head.size());
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(head) == head.size());
            while (f.size() + block.size() <= qint64(lexor::dict::kDictionaryLimit))
                QVERIFY(f.write(block) == block.size());
        }
        const QByteArray ini = "[General]\r\nDic=big.lofw\r\n[Status]\r\nWordCount=5\r\n";
        {
            QFile f(a.filePath("lexor.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }

        auto p = launch(exe);
        QVERIFY(p->waitForStarted());
        // Loading: the program holds the dictionary open.
        const auto reading = [&] {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(p->processId()));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == QFileInfo(big).canonicalFilePath())
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reading(), 10000);
        p->terminate();
        // Well below the seconds that the whole load takes.
        QVERIFY2(p->waitForFinished(3000), "SIGTERM waited for the dictionary");
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(readAll(a.filePath("lexor.ini")), ini);
    }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "process_test.moc"
