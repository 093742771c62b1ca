// The whole-file reader and writer on POSIX systems: size limits, paths that name no file,
// link loops, links to other users' files, owners kept, the in-place write
// in a folder that refuses a temporary file, and saves killed at each step.
// Special files through the cores are in tests/robustness.
#include "fileio/wholefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "unprivileged.h"

#include <cerrno>

namespace fileio = lexor::fileio;
using fileio::Status;

namespace {

// Runs `body` in a forked child, as "nobody" when asked and root, and
// returns how the child ended: its exit code, or 128 + the signal.
int forkRun(bool asNobody, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(lexor::test::kNobody) != 0 || setuid(lexor::test::kNobody) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The kill placed at the n-th step of a replace.
int gKillAt = 0;
int gStepsSeen = 0;
void killAtStep(fileio::Step)
{
    if (++gStepsSeen == gKillAt)
        raise(SIGKILL);
}

class WholeFile : public testing::Test {
protected:
    QTemporaryDir tmp;
    // The user's state folder, where a write in place keeps the old content.
    QTemporaryDir state;
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid() && state.isValid());
        setenv("XDG_STATE_HOME", state.path().toUtf8().constData(), 1);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(state.path().toUtf8().constData(), lexor::test::kNobody, lexor::test::kNobody), 0);
        }
    }
    QStringList journals() const
    {
        return QDir(state.path() + "/lexor").entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static std::string raw(const std::string& p)
    {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
    }
    std::string path(const char* name) const { return QDir(tmp.path()).filePath(name).toStdString(); }
    void put(const char* name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }
    std::string get(const char* name) const
    {
        std::string bytes;
        const fileio::Result r = fileio::readWhole(QString::fromStdString(path(name)), bytes, 1 << 20);
        return r.ok() ? bytes : "<" + r.reason + ">";
    }
    QStringList entries() const
    {
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

// Files that report no size (as in /proc) are held to the limit while read.
TEST_F(WholeFile, FilesWithoutASizeAreHeldToTheLimit)
{
    std::string bytes;
    EXPECT_EQ(fileio::readWhole("/proc/self/maps", bytes, 64).status, Status::TooLarge);
    EXPECT_TRUE(fileio::readWhole("/proc/self/maps", bytes, 1 << 20).ok());
    EXPECT_FALSE(bytes.empty());
}

TEST_F(WholeFile, PathsThatNameNoFile)
{
    put("plain", "x");
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-a")), QString::fromStdString(path("loop-b"))));
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-b")), QString::fromStdString(path("loop-a"))));
    std::string bytes;
    EXPECT_EQ(fileio::readWhole(QString::fromStdString(path("missing")), bytes, 100).status, Status::Missing);
    EXPECT_EQ(fileio::readWhole(QString::fromStdString(path("plain/below")), bytes, 100).status, Status::Missing);
    EXPECT_EQ(fileio::readWhole(QString::fromStdString(path("loop-a")), bytes, 100).status, Status::OpenFailed);

    // A link loop is not replaced by a file, nor is a path below a file made.
    EXPECT_EQ(fileio::writeWhole(QString::fromStdString(path("loop-a")), "new").status, Status::OpenFailed);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("loop-a"))).isSymLink());
    EXPECT_EQ(fileio::writeWhole(QString::fromStdString(path("plain/below")), "new").status, Status::OpenFailed);
    EXPECT_EQ(get("plain"), "x");
    EXPECT_EQ(entries(), QStringList({"loop-a", "loop-b", "plain"}));
}

TEST_F(WholeFile, ReasonsInRussian)
{
    put("plain", "x");
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-a")), QString::fromStdString(path("loop-b"))));
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-b")), QString::fromStdString(path("loop-a"))));
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    std::string bytes;
    struct Case {
        fileio::Result result;
        const char* russian;
    };
    const Case cases[] = {
        {fileio::readWhole(QString::fromStdString(path("missing")), bytes, 100), "нет такого файла или папки"},
        {fileio::readWhole(QString::fromStdString(path("plain/below")), bytes, 100), "часть пути не является папкой"},
        {fileio::readWhole(QString::fromStdString(path("folder")), bytes, 100), "это папка"},
        {fileio::readWhole("/dev/null", bytes, 100), "это не обычный файл"},
        {fileio::readWhole(QString::fromStdString(path("plain")), bytes, 0), "файл больше 0 bytes"},
        {{Status::WriteFailed, "No space left on device", ENOSPC}, "на диске нет места"},
        {{Status::OpenFailed, "Permission denied", EACCES}, "доступ запрещён"},
        {{Status::OpenFailed, "Read-only file system", EROFS}, "файловая система доступна только для чтения"},
        {{Status::WriteFailed, "File too large", EFBIG}, "файл слишком велик"},
        {{Status::ReadFailed, "Input/output error", EIO}, "ошибка ввода-вывода"},
        {fileio::readWhole(QString::fromStdString(path("loop-a")), bytes, 100),
         "слишком много уровней символических ссылок (ссылки ведут по кругу)"},
        {{Status::OpenFailed, "File exists", EEXIST}, "файл с таким именем уже существует"},
        // Anything else keeps the system's own words, in Russian around them.
        {{Status::ReadFailed, "Link has been severed", ENOLINK}, "системная ошибка (Link has been severed)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileio::russianReason(c.result), c.russian) << c.result.reason;
}

TEST_F(WholeFile, ReplacesThroughALinkAndLeavesNoTemporaryFile)
{
    put("real", "old");
    ASSERT_TRUE(QFile::link("real", QString::fromStdString(path("link"))));
    ASSERT_TRUE(fileio::writeWhole(QString::fromStdString(path("link")), "new").ok());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("link"))).isSymLink());
    EXPECT_EQ(get("real"), "new");
    ASSERT_TRUE(fileio::writeWhole(QString::fromStdString(path("created")), "made").ok());
    EXPECT_EQ(get("created"), "made");
    EXPECT_EQ(entries(), QStringList({"created", "link", "real"}));
}

// A file the user may write in a folder the user may not: written in place,
// since no temporary file can be made. A write that fails there (a file size
// limit) puts the old content back; a file the user may not write is left.
TEST_F(WholeFile, FolderThatRefusesATemporaryFileIsWrittenInPlace)
{
    const std::string old(300, 'o');
    put("mine", old);
    put("theirs", "theirs");
    put("limited", old);
    const std::string mine = path("mine"), theirs = path("theirs"), limited = path("limited");
    for (const std::string& p : {mine, limited})
        ASSERT_EQ(chown(p.c_str(), geteuid() == 0 ? lexor::test::kNobody : geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0444), 0);
    ASSERT_EQ(chmod(tmp.path().toUtf8().constData(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(stat(mine.c_str(), &before), 0);

    const std::string result = lexor::test::runInChild([&] {
        std::string problems;
        if (const fileio::Result r = fileio::writeWhole(QString::fromStdString(mine), "new and longer than nothing");
            !r.ok())
            problems += "in place failed: " + r.reason + "; ";
        if (const fileio::Result r = fileio::writeWhole(QString::fromStdString(mine), "short"); !r.ok())
            problems += "shorter in place failed: " + r.reason + "; ";
        if (fileio::writeWhole(QString::fromStdString(theirs), "new").ok())
            problems += "a file the user may not write was written; ";
        // Nowhere to keep the old content: no write in place is begun.
        setenv("XDG_STATE_HOME", "/proc/no-such-folder", 1);
        if (const fileio::Result r = fileio::writeWhole(QString::fromStdString(mine), "unkept");
            r.status != Status::NoBackup)
            problems += "written without a kept copy: status " + std::to_string(int(r.status)) + "; ";
        setenv("XDG_STATE_HOME", state.path().toUtf8().constData(), 1);
        if (std::string failed = lexor::test::limitFileSize(1000); !failed.empty())
            return failed;
        if (const fileio::Result r = fileio::writeWhole(QString::fromStdString(limited), std::string(5000, 'n'));
            r.status != Status::WriteFailed)
            problems += "over the size limit: status " + std::to_string(int(r.status)) + "; ";
        return problems;
    });
    chmod(tmp.path().toUtf8().constData(), 0700);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(get("mine"), "short");
    struct stat after {};
    ASSERT_EQ(stat(mine.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(get("theirs"), "theirs");
    EXPECT_EQ(get("limited"), old);
    EXPECT_EQ(entries(), QStringList({"limited", "mine", "theirs"}));
    EXPECT_EQ(journals(), QStringList());
}

// A save killed at any step, as the atomic replace and as the write in
// place, leaves the old content or the new one, never a mix, once the next
// start or the next access has settled it; the next save then leaves no
// temporary file and no journal behind.
TEST_F(WholeFile, KilledSaveLeavesTheOldOrTheNewContent)
{
    // Several pieces of the in-place write, and a new content that differs
    // from the old one in every piece.
    const std::string old = std::string(3 << 20, 'o') + "end of old";
    const std::string fresh = std::string((5 << 20) / 2, 'n') + "end of new";
    const std::string file = path("f");
    const QByteArray folder = tmp.path().toUtf8();
    if (geteuid() != 0)
        LEXOR_CANNOT_SET_UP("the write in place needs a folder of root's and a file of nobody's");

    for (const bool inPlace : {false, true}) {
        std::vector<std::string> seen;
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(inPlace ? "in place" : "atomic") + ", killed at step " + std::to_string(k));
            chmod(folder.constData(), 0755);
            put("f", old);
            if (inPlace) {
                ASSERT_EQ(chown(file.c_str(), lexor::test::kNobody, lexor::test::kNobody), 0);
                ASSERT_EQ(chmod(folder.constData(), 0555), 0);
            }
            gKillAt = k;
            gStepsSeen = 0;
            const int ended = forkRun(inPlace, [&] {
                fileio::setStepHookForTests(killAtStep);
                return fileio::writeWhole(QString::fromStdString(file), fresh).ok() ? 0 : 1;
            });
            if (ended == 0) {
                EXPECT_EQ(raw(file), fresh);
                break;
            }
            ASSERT_EQ(ended, 128 + SIGKILL);
            // Settled by the next start, or by the next reading of the file.
            const int settled = forkRun(inPlace, [&] {
                if (k % 2 == 1) {
                    fileio::finishInterruptedWrites();
                    return 0;
                }
                std::string bytes;
                return fileio::readWhole(QString::fromStdString(file), bytes, 16 << 20).ok()
                               && (bytes == old || bytes == fresh)
                           ? 0
                           : 1;
            });
            EXPECT_EQ(settled, 0);
            const std::string now = raw(file);
            EXPECT_TRUE(now == old || now == fresh) << "a mix of " << now.size() << " bytes";
            seen.push_back(now == old ? "old" : "new");
            EXPECT_EQ(journals(), QStringList());
        }
        // Every step was taken, and the kill at the first of them kept the old file.
        ASSERT_GE(seen.size(), inPlace ? 6u : 3u);
        EXPECT_EQ(seen.front(), "old");
        EXPECT_EQ(seen.back(), "new");
        EXPECT_EQ(
            forkRun(inPlace, [&] { return fileio::writeWhole(QString::fromStdString(file), "last").ok() ? 0 : 1; }), 0);
        EXPECT_EQ(get("f"), "last");
        EXPECT_EQ(entries(), QStringList({"f"}));
        EXPECT_EQ(journals(), QStringList());
        chmod(folder.constData(), 0755);
    }
}

// Temporary files a killed save left are removed by the next save of that
// file: only those of its own naming, only regular files of this user, and
// not one that a running save holds.
TEST_F(WholeFile, NextSaveRemovesOnlyItsOwnLeftovers)
{
    put("f", "old");
    // Each leftover is put aside at once, or the next kill's save would
    // already remove it.
    QDir dir(tmp.path());
    ASSERT_TRUE(dir.mkdir("aside"));
    QStringList left;
    for (int i = 0; i < 4; ++i) {
        gKillAt = 2;  // after the temporary file was written, before the rename
        gStepsSeen = 0;
        ASSERT_EQ(forkRun(false,
                          [&] {
                              fileio::setStepHookForTests(killAtStep);
                              return fileio::writeWhole(QString::fromStdString(path("f")), "new").ok() ? 0 : 1;
                          }),
                  128 + SIGKILL);
        QStringList now = dir.entryList(QDir::Files | QDir::Hidden);
        now.removeAll("f");
        ASSERT_EQ(now.size(), 1);
        ASSERT_TRUE(dir.rename(now[0], "aside/" + now[0]));
        left << now[0];
    }
    for (const QString& name : left)
        ASSERT_TRUE(dir.rename("aside/" + name, name));
    ASSERT_TRUE(dir.rmdir("aside"));
    for (const QString& name : left)
        EXPECT_TRUE(QRegularExpression("^f\\.[A-Za-z]{6}$").match(name).hasMatch()) << name.toStdString();
    const std::string removed = path(left[0].toUtf8().constData());
    const std::string foreign = path(left[1].toUtf8().constData());
    const std::string folder = path(left[2].toUtf8().constData());
    const std::string held = path(left[3].toUtf8().constData());
    if (geteuid() == 0) {
        ASSERT_EQ(chown(foreign.c_str(), lexor::test::kNobody, lexor::test::kNobody), 0);
    }
    ASSERT_EQ(unlink(folder.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    put("f.backup", "mine");

    ASSERT_TRUE(fileio::writeWhole(QString::fromStdString(path("f")), "newest").ok());
    close(holder);
    QStringList expected = {"f", "f.backup", left[2], left[3]};
    if (geteuid() == 0)
        expected << left[1];
    expected.sort();
    QStringList now = entries();
    now.sort();
    EXPECT_EQ(now.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(removed)));
    EXPECT_EQ(get("f"), "newest");
}

// Root must not be led through a link into a file of another user, nor
// another user's link into root's: a link is followed for writing only when
// its owner owns the file it leads to, as the kernel's protected-symlinks
// rule has it. Reading through such links is unchanged.
TEST_F(WholeFile, LinksAreWrittenThroughOnlyToTheirOwnersFiles)
{
    if (geteuid() != 0)
        LEXOR_CANNOT_SET_UP("links of two owners need root");
    constexpr uid_t root = 0, nobody = lexor::test::kNobody;
    struct Case {
        const char* name;
        std::vector<uid_t> links;     // owners, from the link written to onwards
        std::optional<uid_t> target;  // none: a link to no file yet
        bool written;
    };
    const Case cases[] = {
        {"own link", {root}, root, true},
        {"own chain", {root, root}, root, true},
        {"root's link to nobody's file", {root}, nobody, false},
        {"nobody's link to root's file", {nobody}, root, false},
        {"chain through nobody's link", {root, nobody}, root, false},
        {"own link to no file yet", {root}, std::nullopt, true},
        {"nobody's link to no file yet", {nobody}, std::nullopt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path(("target" + std::to_string(++n)).c_str());
        if (c.target) {
            put(("target" + std::to_string(n)).c_str(), "old");
            ASSERT_EQ(chown(target.c_str(), *c.target, *c.target), 0);
        }
        std::string next = target;
        for (std::size_t i = c.links.size(); i-- > 0;) {
            const std::string link = path(("link" + std::to_string(n) + "-" + std::to_string(i)).c_str());
            ASSERT_EQ(symlink(next.c_str(), link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), c.links[i], c.links[i]), 0);
            next = link;
        }
        const fileio::Result r = fileio::writeWhole(QString::fromStdString(next), "new");
        EXPECT_EQ(r.ok(), c.written) << r.reason;
        EXPECT_EQ(raw(target), c.written ? "new" : c.target ? "old" : "<unreadable>");
        EXPECT_TRUE(QFileInfo(QString::fromStdString(next)).isSymLink());
        if (!c.written) {
            EXPECT_EQ(r.status, Status::ForeignLink);
            EXPECT_EQ(fileio::russianReason(r), "символическая ссылка ведёт к файлу другого владельца");
        }
    }
}

// Root replacing a user's private file leaves it the user's: same owner,
// group and mode, and the user can still read it.
TEST_F(WholeFile, ReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        LEXOR_CANNOT_SET_UP("a file of another owner needs root");
    put("private", "old");
    ASSERT_EQ(chmod(tmp.path().toUtf8().constData(), 0755), 0);
    const std::string p = path("private");
    ASSERT_EQ(chown(p.c_str(), lexor::test::kNobody, lexor::test::kNobody), 0);
    ASSERT_EQ(chmod(p.c_str(), 0600), 0);
    ASSERT_TRUE(fileio::writeWhole(QString::fromStdString(p), "new").ok());
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, lexor::test::kNobody);
    EXPECT_EQ(st.st_gid, lexor::test::kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(lexor::test::runInChild([&] {
                  std::string bytes;
                  return fileio::readWhole(QString::fromStdString(p), bytes, 100).ok() ? bytes : "unreadable";
              }),
              "new");
}

}  // namespace
