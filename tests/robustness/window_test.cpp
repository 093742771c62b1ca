// The word window and the editor given what is no dictionary or settings
// file: a folder as the dictionary, binary garbage as the settings, a folder
// as the settings file, random bytes as the dictionary, and a full disk
// under the editor's save. Each is reported, and the program goes on.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include <sys/mount.h>
#include <sys/stat.h>

#include "dict/dictcodec.h"
#include "editor/DictUnit.h"
#include "kit/Seams.h"
#include "tray/MainUnit.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray randomBytes(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(gen() & 0xFF);
    return b;
}

}  // namespace

class RobustnessWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QStringList messages;
    QStringList errors;

    QString path(const QString& name) const { return dir->filePath(name); }

    // The default dictionary, main.lofw, in the test's folder.
    bool writeDictionaryFile() const
    {
        return writeAll(path("main.lofw"), QByteArray::fromStdString(lexor::dict::encodeRows({{"cat", "кошка"}})));
    }

    // Starts the word window, then runs one whole cycle: it must neither
    // crash nor show anything it could not read.
    void startAndTick()
    {
        Lex = new TLex();
        for (int i = 0; i < 3; ++i) {
            Lex->MainTimerTimer();
            if (Lex->HideTimer->isActive())
                Lex->HideTimerTimer();
        }
        QVERIFY(Lex->MainTimer->isActive());
    }

    void quit()
    {
        delete Lex;
        Lex = nullptr;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        messages.clear();
        errors.clear();
        auto& s = lexor::kit::seams();
        s.settingsPath = [this] { return path("lexor.ini"); };
        s.message = [this](const QString& t) { messages << t; };
        s.errorReport = [this](const QString& t) { errors << t; };
        s.openUrl = [](const QUrl&) {};
    }

    void cleanup()
    {
        delete Lex;
        Lex = nullptr;
        lexor::kit::resetSeams();
    }

    void folderAsDictionary()
    {
        QVERIFY(QDir(dir->path()).mkdir("folder.lofw"));
        QVERIFY(writeAll(path("lexor.ini"), "[General]\r\nDic=" + path("folder.lofw").toUtf8() + "\r\n"));
        startAndTick();
        QCOMPARE(messages, QStringList{QStringLiteral("Lexor 1.7 beta - Ошибка открытия словаря \"")
                                       + path("folder.lofw") + QStringLiteral("\": это папка.")});
        QVERIFY(errors.isEmpty());
        QCOMPARE(WordTotal, 0);
        QVERIFY(!Lex->isVisible());

        // The editor refuses it the same way and keeps its rows.
        messages.clear();
        TDict d;
        d.SetRowCount(2);
        d.SetCells(1, 1, QStringLiteral("kept"));
        QVERIFY(!d.OpenDict(path("folder.lofw")));
        QVERIFY(messages.isEmpty());
        QCOMPARE(errors, QStringList{QStringLiteral("Lexor 1.7 beta - Ошибка открытия файла.\rФайл \"")
                                     + path("folder.lofw") + QStringLiteral("\": это папка.")});
        QCOMPARE(d.RowCount(), 2);
        QCOMPARE(d.Cells(1, 1), QStringLiteral("kept"));
    }

    // Whatever keeps the dictionary from being opened, the one report names
    // the file and the reason in Russian.
    void dictionaryThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << "нет такого файла или папки";
        QTest::newRow("below a file") << "below"
                                      << "часть пути не является папкой";
        QTest::newRow("fifo") << "fifo"
                              << "это не обычный файл";
        QTest::newRow("link loop") << "loop"
                                   << "ссылки ведут по кругу";
        QTest::newRow("too large") << "large"
                                   << "файл больше 1 GiB";
    }

    void dictionaryThatCannotBeOpened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString dic = path("d.lofw");
        if (kind == "below") {
            QVERIFY(writeAll(path("plain"), "x"));
            dic = path("plain/d.lofw");
        } else if (kind == "fifo") {
            QCOMPARE(mkfifo(dic.toUtf8().constData(), 0600), 0);
        } else if (kind == "loop") {
            QVERIFY(QFile::link(path("other.lofw"), dic));
            QVERIFY(QFile::link(dic, path("other.lofw")));
        } else if (kind == "large") {
            QFile f(dic);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize((qint64(1) << 30) + 1));
        }
        QVERIFY(writeAll(path("lexor.ini"), "[General]\r\nDic=" + dic.toUtf8() + "\r\n"));
        startAndTick();
        const QStringList reports = messages + errors;
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].contains(dic) && reports[0].contains(reason), qPrintable(reports[0]));
        QCOMPARE(WordTotal, 0);
    }

    // A lexor.ini that is a link loop is not called missing: one report,
    // with the reason.
    void settingsFileThatIsALinkLoop()
    {
        QVERIFY(QFile::link(path("other.ini"), path("lexor.ini")));
        QVERIFY(QFile::link(path("lexor.ini"), path("other.ini")));
        QVERIFY(writeDictionaryFile());
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(dir->path());
        startAndTick();
        QDir::setCurrent(oldCwd);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The reading at start, then the position stored after the word:
        // both name the file and the same reason.
        QCOMPARE(errors.size(), 2);
        for (const QString& e : errors)
            QVERIFY2(e.contains(path("lexor.ini")) && e.contains(QStringLiteral("ссылки ведут по кругу")),
                     qPrintable(e));
    }

    void randomBytesAsDictionary_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : {1u, 2u, 3u, 4u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void randomBytesAsDictionary()
    {
        QFETCH(unsigned, seed);
        QVERIFY(writeAll(path("random.lofw"), randomBytes(256 * 1024, seed)));
        QVERIFY(writeAll(path("lexor.ini"), "[General]\r\nDic=" + path("random.lofw").toUtf8() + "\r\n"));
        startAndTick();
        // Either refused with the bad-file message, or read as some lines.
        QVERIFY(errors.isEmpty());
        if (WordTotal == 0) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains(QStringLiteral("не является файлом словаря")), qPrintable(messages[0]));
        } else {
            QVERIFY(messages.isEmpty());
            QVERIFY(WordTotal >= 1);
        }
    }

    void garbageSettings()
    {
        QByteArray garbage = randomBytes(64 * 1024, 7);
        static const char kBuried[] = "\n[TextOut]\nColor=\xff\xfe\x01\nInterval=\x80\n";
        garbage.insert(garbage.size() / 2, QByteArray(kBuried, sizeof kBuried - 1));
        QVERIFY(writeAll(path("lexor.ini"), garbage));
        startAndTick();
        // No settings-file message (the file exists); the colour is reported,
        // and the rest runs on the defaults.
        QVERIFY(!messages.join('\n').contains(QStringLiteral("Файл настроек не найден")));
        QVERIFY2(!errors.isEmpty(), "the unreadable colour is reported");
        QCOMPARE(Lex->MainTimer->interval(), 5 * 60000);
        QCOMPARE(CurrentWord, 2);
        quit();
        // The exit write goes into the same file and can be read back.
        const QByteArray after = readAll(path("lexor.ini"));
        QVERIFY(after.contains("[Status]\r\nWordCount=2\r\n"));
        QVERIFY(after.size() > garbage.size() / 2);
    }

    void folderAsSettingsFile()
    {
        QVERIFY(QDir(dir->path()).mkdir("lexor.ini"));
        errors.clear();
        startAndTick();
        QVERIFY(!errors.isEmpty());
        QVERIFY2(errors[0].contains(QStringLiteral("lexor.ini")), qPrintable(errors[0]));
        QCOMPARE(Lex->MainTimer->interval(), 5 * 60000);
        errors.clear();
        quit();
        // The exit write cannot replace a folder: reported, folder kept.
        QCOMPARE(errors.size(), 1);
        QVERIFY(QFileInfo(path("lexor.ini")).isDir());
    }

    void editorSaveIntoAFullFileSystem()
    {
        const QString mnt = path("small");
        QVERIFY(QDir().mkpath(mnt));
        if (mount("tmpfs", mnt.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ")
                             + QString::fromLocal8Bit(std::strerror(errno))));
        struct Unmount {
            QString at;
            ~Unmount() { umount2(at.toUtf8().constData(), MNT_DETACH); }
        } unmount{mnt};

        const QString target = QDir(mnt).filePath("d.lofw");
        const std::string old = lexor::dict::encodeRows({{"old", "старый"}});
        QVERIFY(writeAll(target, QByteArray::fromStdString(old)));
        {
            QFile filler(QDir(mnt).filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) > 0) {
            }
        }
        TDict d;
        QVERIFY(d.OpenDict(target));
        d.SetCells(1, 1, QStringLiteral("new"));
        d.SetRowCount(200);
        QVERIFY(!d.SaveDict(target, {}, {}, {}));
        QCOMPARE(messages.size() + errors.size(), 1);
        const QString report = messages.value(0) + errors.value(0);
        QVERIFY2(report.contains(QStringLiteral("d.lofw")) || report.contains(QStringLiteral("Ошибка сохранения")),
                 qPrintable(report));
        QCOMPARE(readAll(target), QByteArray::fromStdString(old));
        QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"d.lofw", "filler"}));
    }
};

QTEST_MAIN(RobustnessWindowTest)
#include "window_test.moc"
