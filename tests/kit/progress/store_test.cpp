#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "progress/store.h"
#include "unprivileged.h"

using lexor::learn::Card;
using lexor::progress::openStore;

namespace {

class ProgressStore : public ::testing::Test {
protected:
    QString file() const { return dir_.filePath(QStringLiteral("lexor-progress.sqlite")); }
    QString dict(const char* name = "main.lofw") const { return dir_.filePath(QString::fromLatin1(name)); }

    static Card card(double stability, std::int64_t at, bool knew)
    {
        Card c;
        c.stability = stability;
        c.difficulty = 5;
        c.lastMs = at;
        c.dueMs = at + 86400000;
        c.reps = 1;
        c.knew = knew;
        return c;
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Runs SQL on the store's file through SQLite itself, as another program would.
    bool sqlite(const char* sql) const
    {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open_v2(file().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                        nullptr)
                            == SQLITE_OK
                        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    QStringList setAsideFiles() const
    {
        return QDir(dir_.path()).entryList({QStringLiteral("lexor-progress.sqlite.damaged-*")}, QDir::Files);
    }

    QTemporaryDir dir_;
};

TEST_F(ProgressStore, KeepsCardsAndAnswersPerDictionaryAcrossOpens)
{
    {
        auto r = openStore(file(), dict(), true, true);
        ASSERT_TRUE(r.store) << r.error.toStdString();
        QString error;
        ASSERT_TRUE(r.store->storeAnswer("cat#кошка", card(1, 100, false), false, 100, &error)) << error.toStdString();
        ASSERT_TRUE(r.store->storeAnswer("cat#кошка", card(4, 200, true), true, 200, &error));
        ASSERT_TRUE(r.store->storeAnswer("dog#собака", card(3, 300, true), true, 300, &error));
        ASSERT_TRUE(r.store->storeSeen(400, &error));
        auto other = openStore(file(), dict("other.lofw"), true, true);
        ASSERT_TRUE(other.store);
        ASSERT_TRUE(other.store->storeAnswer("cat#кошка", card(9, 500, true), true, 500, &error));
    }
    auto r = openStore(file(), dict(), false, false);
    ASSERT_TRUE(r.store) << r.error.toStdString();
    lexor::learn::Cards cards;
    QString error;
    ASSERT_TRUE(r.store->readCards(cards, &error));
    ASSERT_EQ(cards.size(), 2u);
    // The last answer's card, and nothing of the other dictionary.
    EXPECT_EQ(cards.at("cat#кошка"), card(4, 200, true));
    EXPECT_EQ(cards.at("dog#собака"), card(3, 300, true));
    std::vector<lexor::learn::Answer> answers;
    ASSERT_TRUE(r.store->readAnswers(answers, &error));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].atMs, 100);
    EXPECT_FALSE(answers[0].knew);
    EXPECT_EQ(answers[0].word, answers[1].word);
    EXPECT_TRUE(answers[1].knew);
    EXPECT_NE(answers[2].word, answers[0].word);
}

TEST_F(ProgressStore, DamagedFileIsSetAsideWhole)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("this is no database\n").repeated(300)},
        {"a database's header, then garbage", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        write(file(), c.bytes);
        auto r = openStore(file(), dict(), true, true);
        ASSERT_TRUE(r.store) << r.error.toStdString();
        EXPECT_FALSE(r.damage.isEmpty());
        const QStringList aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(dir_.filePath(aside[0]), r.setAside);
        EXPECT_EQ(read(r.setAside), c.bytes);
        // The new store works.
        QString error;
        EXPECT_TRUE(r.store->storeAnswer("cat#кошка", card(1, 1, true), true, 1, &error)) << error.toStdString();
    }
}

TEST_F(ProgressStore, AnotherProgramsDatabaseIsSetAsideNotUsed)
{
    ASSERT_TRUE(sqlite("CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"));
    const QByteArray before = read(file());
    auto r = openStore(file(), dict(), true, true);
    ASSERT_TRUE(r.store) << r.error.toStdString();
    ASSERT_FALSE(r.setAside.isEmpty());
    EXPECT_EQ(read(r.setAside), before);
}

TEST_F(ProgressStore, LeavesWhatItMustNotReplace)
{
    // A newer program's store: not damaged, only not ours to change.
    ASSERT_TRUE(sqlite("PRAGMA user_version=99; CREATE TABLE t(x);"));
    const QByteArray before = read(file());
    auto newer = openStore(file(), dict(), true, true);
    EXPECT_FALSE(newer.store);
    EXPECT_TRUE(newer.setAside.isEmpty());
    EXPECT_FALSE(newer.error.isEmpty());
    EXPECT_EQ(read(file()), before);

    // A folder where the file would be.
    QFile::remove(file());
    ASSERT_TRUE(QDir().mkdir(file()));
    auto folder = openStore(file(), dict(), true, true);
    EXPECT_FALSE(folder.store);
    EXPECT_TRUE(setAsideFiles().isEmpty());
    ASSERT_TRUE(QDir().rmdir(file()));

    // Reading only: a missing store is not made.
    auto missing = openStore(file(), dict(), false, false);
    EXPECT_FALSE(missing.store);
    EXPECT_FALSE(QFile::exists(file()));
}

// Damage found beside a WAL that a killed program left. A file damaged
// where its WAL does not cover it is set aside with its WAL and shared
// memory as they were found (SQLite must not copy the WAL into it on
// closing); one damaged only where the WAL holds newer pages, as a
// checkpoint cut off leaves it, is whole and is used.
TEST_F(ProgressStore, DamageBesideAWal)
{
    const struct {
        const char* name;
        bool onlyWalPages;  // garble only the pages the WAL holds, else all but the first
        bool setAside;
    } cases[] = {
        {"damage the WAL does not cover", false, true},
        {"a checkpoint cut off", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        {
            auto r = openStore(file(), dict(), true, true);
            ASSERT_TRUE(r.store) << r.error.toStdString();
            QString error;
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(
                    r.store->storeAnswer("word " + std::to_string(i) + "#слово", card(1, i, true), true, i, &error));
        }
        // Closed in order, the store has no WAL; the writer, killed, leaves one.
        ASSERT_FALSE(QFile::exists(file() + "-wal"));
        QProcess writer;
        writer.start(QStringLiteral(LEXOR_STORE_WRITER), {file(), dict(), QStringLiteral("cat#кошка")});
        ASSERT_TRUE(writer.waitForStarted(30000));
        ASSERT_TRUE(writer.waitForReadyRead(60000)) << writer.readAllStandardError().toStdString();
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        const QByteArray wal = read(file() + "-wal");
        const QByteArray shm = read(file() + "-shm");
        if (wal.size() <= 32 || shm.isEmpty())
            LEXOR_CANNOT_SET_UP("the killed writer left no WAL");

        // The WAL: a 32-byte header with the page size at 8, then frames of
        // a 24-byte header, whose first 4 bytes number the page, and the page.
        const auto be32 = [](const QByteArray& b, qsizetype at) {
            return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
                   | quint32(quint8(b[at + 3]));
        };
        const qsizetype pageSize = be32(wal, 8);
        ASSERT_GE(pageSize, 512);
        QList<quint32> walPages;
        for (qsizetype at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize)
            walPages << be32(wal, at);
        QByteArray main = read(file());
        ASSERT_GT(main.size(), 2 * pageSize);
        for (qsizetype page = 1; page * pageSize < main.size(); ++page) {
            if (c.onlyWalPages != walPages.contains(quint32(page + 1)))
                continue;
            main.replace(page * pageSize, pageSize, QByteArray(pageSize, '\x5a'));
        }
        if (c.onlyWalPages && walPages.contains(1u))
            main.replace(0, pageSize, QByteArray(pageSize, '\x5a'));
        ASSERT_NE(main, read(file()));
        write(file(), main);

        auto r = openStore(file(), dict(), true, true);
        ASSERT_TRUE(r.store) << r.error.toStdString();
        if (c.setAside) {
            ASSERT_FALSE(r.setAside.isEmpty());
            EXPECT_TRUE(read(r.setAside) == main);
            EXPECT_TRUE(read(r.setAside + "-wal") == wal);
            EXPECT_TRUE(read(r.setAside + "-shm") == shm);
            continue;
        }
        EXPECT_TRUE(r.setAside.isEmpty());
        EXPECT_TRUE(setAsideFiles().isEmpty());
        lexor::learn::Cards cards;
        QString error;
        ASSERT_TRUE(r.store->readCards(cards, &error)) << error.toStdString();
        EXPECT_EQ(cards.size(), 41u);
        EXPECT_EQ(cards.count("cat#кошка"), 1u);
    }
}

TEST_F(ProgressStore, AnswerOutlivesKillNine)
{
    QProcess writer;
    writer.start(QStringLiteral(LEXOR_STORE_WRITER), {file(), dict(), QStringLiteral("cat#кошка")});
    ASSERT_TRUE(writer.waitForStarted(30000));
    // Killed as soon as the answer is stored: nothing closes the store.
    ASSERT_TRUE(writer.waitForReadyRead(60000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readAllStandardOutput().trimmed(), QByteArray("stored"));
    // SIGKILL, or TerminateProcess on Windows: nothing of the store runs.
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

    auto r = openStore(file(), dict(), false, false);
    ASSERT_TRUE(r.store) << r.error.toStdString();
    lexor::learn::Cards cards;
    QString error;
    ASSERT_TRUE(r.store->readCards(cards, &error));
    ASSERT_EQ(cards.count("cat#кошка"), 1u);
    EXPECT_DOUBLE_EQ(cards.at("cat#кошка").stability, 3.7145);
    EXPECT_TRUE(setAsideFiles().isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt finds the SQLite driver through its plugin loader.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
