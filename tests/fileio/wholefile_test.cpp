// The whole-file reader and writer: size limits, paths that name no file,
// link loops, and the in-place write in a folder that refuses a temporary
// file. Special files through the cores are in tests/robustness.
#include "fileio/wholefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/unprivileged.h"

#include <cerrno>

namespace fileio = lexor::fileio;
using fileio::Status;

namespace {

// Gives each test a fresh folder, and put and get take names relative to it. get reads through
// readWhole, the code under test, while put uses Qt alone and so supplies independent input.
class WholeFile : public testing::Test {
protected:
    QTemporaryDir tmp;
    std::string path(const char* name) const { return QDir(tmp.path()).filePath(name).toStdString(); }
    // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
    // recorded.
    void put(const char* name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }
    std::string get(const char* name) const
    {
        std::string bytes;
        const fileio::Result r = fileio::readWhole(path(name), bytes, 1 << 20);
        // A failed read comes back as its reason in angle brackets, so it shows in the comparison
        // instead of passing for an empty file.
        return r.ok() ? bytes : "<" + r.reason + ">";
    }
    // QDir::System is needed to list links whose target cannot be reached, and Hidden to show
    // files whose name starts with a dot. The names come sorted, so expected lists are written in
    // order.
    QStringList entries() const { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }
};

TEST_F(WholeFile, SizeLimitHoldsAtTheByte)
{
    put("f", std::string(100, 'x'));
    // Old content makes it visible if a read appended to the buffer instead of replacing it.
    std::string bytes = "stale";
    EXPECT_TRUE(fileio::readWhole(path("f"), bytes, 100).ok());
    EXPECT_EQ(bytes.size(), 100u);

    // The buffer still holds 100 bytes from the read above; a refused read must empty it.
    const fileio::Result r = fileio::readWhole(path("f"), bytes, 99);
    EXPECT_EQ(r.status, Status::TooLarge);
    EXPECT_EQ(r.reason, "larger than 99 bytes");
    EXPECT_TRUE(bytes.empty());

    // Files that report no size (as in /proc) are held to the limit while read.
    EXPECT_EQ(fileio::readWhole("/proc/self/maps", bytes, 64).status, Status::TooLarge);
    EXPECT_TRUE(fileio::readWhole("/proc/self/maps", bytes, 1 << 20).ok());
    EXPECT_FALSE(bytes.empty());
}

TEST_F(WholeFile, PathsThatNameNoFile)
{
    put("plain", "x");
    // QFile::link takes the target first and the link name second, so the two calls make each link
    // point at the other.
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-a")), QString::fromStdString(path("loop-b"))));
    ASSERT_TRUE(QFile::link(QString::fromStdString(path("loop-b")), QString::fromStdString(path("loop-a"))));
    std::string bytes;
    EXPECT_EQ(fileio::readWhole(path("missing"), bytes, 100).status, Status::Missing);
    EXPECT_EQ(fileio::readWhole(path("plain/below"), bytes, 100).status, Status::Missing);
    // The link itself exists, so a loop is a failure to open and not a missing file.
    EXPECT_EQ(fileio::readWhole(path("loop-a"), bytes, 100).status, Status::OpenFailed);

    // A link loop is not replaced by a file, nor is a path below a file made.
    EXPECT_EQ(fileio::writeWhole(path("loop-a"), "new").status, Status::OpenFailed);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("loop-a"))).isSymLink());
    EXPECT_EQ(fileio::writeWhole(path("plain/below"), "new").status, Status::OpenFailed);
    EXPECT_EQ(get("plain"), "x");
    EXPECT_EQ(entries(), QStringList({"loop-a", "loop-b", "plain"}));
}

TEST_F(WholeFile, ReasonsInRussian)
{
    put("plain", "x");
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
    std::string bytes;
    struct Case {
        fileio::Result result;
        const char* russian;
    };
    // The first five rows provoke real failures in the reader; the rest build a Result by hand
    // from status, system text and errno, for conditions a test cannot easily cause.
    const Case cases[] = {
        {fileio::readWhole(path("missing"), bytes, 100), "нет такого файла или папки"},
        {fileio::readWhole(path("plain/below"), bytes, 100), "часть пути не является папкой"},
        {fileio::readWhole(path("folder"), bytes, 100), "это папка"},
        {fileio::readWhole("/dev/null", bytes, 100), "это не обычный файл"},
        {fileio::readWhole(path("plain"), bytes, 0), "файл больше 0 bytes"},
        {{Status::WriteFailed, "No space left on device", ENOSPC}, "на диске нет места"},
        {{Status::OpenFailed, "Permission denied", EACCES}, "доступ запрещён"},
        {{Status::OpenFailed, "Read-only file system", EROFS}, "файловая система доступна только для чтения"},
        {{Status::WriteFailed, "File too large", EFBIG}, "файл слишком велик"},
        // Anything else keeps the system's own words.
        {{Status::ReadFailed, "Input/output error", EIO}, "Input/output error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileio::russianReason(c.result), c.russian) << c.result.reason;
}

TEST_F(WholeFile, ReplacesThroughALinkAndLeavesNoTemporaryFile)
{
    put("real", "old");
    // The target is relative, so it resolves against the link's own folder.
    ASSERT_TRUE(QFile::link("real", QString::fromStdString(path("link"))));
    ASSERT_TRUE(fileio::writeWhole(path("link"), "new").ok());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("link"))).isSymLink());
    EXPECT_EQ(get("real"), "new");
    ASSERT_TRUE(fileio::writeWhole(path("created"), "made").ok());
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
    // Permission bits do not stop root, so under root the files are handed to kNobody; otherwise
    // the owner stays the same. A group of -1 leaves the group alone.
    for (const std::string& p : {mine, limited})
        ASSERT_EQ(chown(p.c_str(), geteuid() == 0 ? lexor::test::kNobody : geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0444), 0);
    // Done after the files are made, because an ordinary user can create nothing in the folder
    // from here on.
    ASSERT_EQ(chmod(tmp.path().toUtf8().constData(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(stat(mine.c_str(), &before), 0);

    const std::string result = lexor::test::runInChild([&] {
        std::string problems;
        // The content shrinks from 300 bytes to 27 and then to 5, so an in-place write that did
        // not cut the file would leave an old tail behind.
        if (const fileio::Result r = fileio::writeWhole(mine, "new and longer than nothing"); !r.ok())
            problems += "in place failed: " + r.reason + "; ";
        if (const fileio::Result r = fileio::writeWhole(mine, "short"); !r.ok())
            problems += "shorter in place failed: " + r.reason + "; ";
        if (fileio::writeWhole(theirs, "new").ok())
            problems += "a file the user may not write was written; ";
        // Set last, as the limit would hold for the writes above too. 5000 bytes go past 1000,
        // while the 300 old bytes that must be put back fit within it.
        if (std::string failed = lexor::test::limitFileSize(1000); !failed.empty())
            return failed;
        if (const fileio::Result r = fileio::writeWhole(limited, std::string(5000, 'n')); r.status != Status::WriteFailed)
            problems += "over the size limit: status " + std::to_string(int(r.status)) + "; ";
        return problems;
    });
    // Restored before the checks, which may leave the test early; otherwise the temporary folder
    // could not be emptied.
    chmod(tmp.path().toUtf8().constData(), 0700);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(get("mine"), "short");
    struct stat after {};
    ASSERT_EQ(stat(mine.c_str(), &after), 0);
    // The same inode shows that the file was rewritten and not replaced by a new one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(get("theirs"), "theirs");
    EXPECT_EQ(get("limited"), old);
    EXPECT_EQ(entries(), QStringList({"limited", "mine", "theirs"}));
}

}  // namespace
