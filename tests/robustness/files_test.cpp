// Faults from outside the program, through the cores: a full file system, a
// file size limit and a read-only folder while saving; files that are no
// dictionary or settings file at all while reading; and FIFOs, devices and
// oversized files where a dictionary or lexor.ini should be.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "dict/dictcodec.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"
#include "unprivileged.h"

namespace dict = lexor::dict;
namespace settings = lexor::settings;

namespace {

bool writeAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string dictionaryOf(int entries, std::size_t wordBytes)
{
    std::vector<dict::Row> rows;
    for (int i = 0; i < entries; ++i)
        rows.push_back({std::string(wordBytes, 'w') + std::to_string(i), "перевод"});
    return dict::encodeRows(rows);
}

// Faults made with a file size limit, a file system of its own and other
// users: POSIX systems only.
#ifndef _WIN32

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

// One of the two writers, as the program calls it: false and a readable
// error when the file could not be written.
struct Writer {
    const char* name;
    const char* file;
    std::function<bool(const std::string& path, std::size_t bytes, std::string& error)> write;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

const Writer kWriters[] = {
    {"dictionary", "d.lofw",
     [](const std::string& path, std::size_t bytes, std::string& error) {
         const dict::FileResult r = dict::writeFileAtomic(QString::fromStdString(path),
                                                          dictionaryOf(int(bytes / 40) + 1, 20));
         error = r.error;
         return r.status == dict::FileStatus::Ok;
     }},
    {"settings", "lexor.ini",
     [](const std::string& path, std::size_t bytes, std::string& error) {
         settings::IniFile ini;
         ini.writeString(settings::kGeneral, settings::kDic.name, std::string(bytes, 'p') + ".lofw");
         ini.writeInteger(settings::kStatus, settings::kWordCount.name, 7);
         return ini.save(QString::fromStdString(path), &error);
     }},
};

// Below and above the write buffer of Qt's file classes: a short write must
// be seen whether it happens on a write or on the final flush.
constexpr std::size_t kSizes[] = {3000, 300000};

const std::string kOld = "old content\r\n";

// What a failed save must leave behind: an error naming the file, the old
// file as it was, and no temporary file beside it. Empty when all holds.
std::string checkFailedSave(bool ok, const std::string& error, const QString& dir, const QString& file,
                            const QStringList& others = {})
{
    std::string problems;
    if (ok)
        problems += "the save reported success; ";
    if (error.find(file.toStdString()) == std::string::npos)
        problems += "error does not name the file: '" + error + "'; ";
    if (readAll(QDir(dir).filePath(file)) != kOld)
        problems += "old file changed to '" + readAll(QDir(dir).filePath(file)).substr(0, 40) + "'; ";
    QStringList expected = others;
    expected << file;
    expected.sort();
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (left != expected)
        problems += "files left: " + left.join(',').toStdString() + "; ";
    return problems;
}

class FailedSave : public testing::TestWithParam<std::tuple<Writer, std::size_t>> {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }
    QString target() const { return QDir(dir()).filePath(std::get<0>(GetParam()).file); }
    bool save(std::string& error) const
    {
        return std::get<0>(GetParam()).write(target().toStdString(), std::get<1>(GetParam()), error);
    }
};

TEST_P(FailedSave, FileSizeLimitKeepsTheOldFile)
{
    ASSERT_TRUE(writeAll(target(), kOld));
    const std::string result = lexor::test::runInChild(
        [this] {
            if (std::string failed = lexor::test::limitFileSize(1000); !failed.empty())
                return failed;
            std::string error;
            const bool ok = save(error);
            return checkFailedSave(ok, error, dir(), QFileInfo(target()).fileName());
        },
        false);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
}

TEST_P(FailedSave, FullFileSystemKeepsTheOldFile)
{
    const QString mnt = QDir(dir()).filePath("small");
    ASSERT_TRUE(QDir().mkpath(mnt));
    // A tmpfs of 64 KiB: needs root and a system that allows mounting.
    if (mount("tmpfs", mnt.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
        LEXOR_CANNOT_SET_UP(std::string("cannot mount a tmpfs here: ") + std::strerror(errno));
    struct Unmount {
        QString at;
        ~Unmount() { umount2(at.toUtf8().constData(), MNT_DETACH); }
    } unmount{mnt};

    const QString file = QFileInfo(target()).fileName();
    ASSERT_TRUE(writeAll(QDir(mnt).filePath(file), kOld));
    // Fill every block that is left.
    {
        QFile filler(QDir(mnt).filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<qint64>(block.size())) > 0) {
        }
    }
    std::string error;
    const bool ok =
        std::get<0>(GetParam()).write(QDir(mnt).filePath(file).toStdString(), std::get<1>(GetParam()), error);
    EXPECT_EQ(checkFailedSave(ok, error, mnt, file, {"filler"}), "");
}

// A file that may be written in a read-only folder is written in place
// (tests/fileio); one that may not is left as it was.
TEST_P(FailedSave, ReadOnlyFolderAndFileKeepTheOldFile)
{
    ASSERT_TRUE(writeAll(target(), kOld));
    // Root ignores permissions; as root the save runs as "nobody" instead.
    QFile::setPermissions(target(), QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const std::string result = lexor::test::runInChild([this] {
        std::string error;
        const bool ok = save(error);
        return checkFailedSave(ok, error, dir(), QFileInfo(target()).fileName());
    });
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedSave, testing::Combine(testing::ValuesIn(kWriters), testing::ValuesIn(kSizes)),
                         [](const testing::TestParamInfo<FailedSave::ParamType>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param));
                         });

#endif  // _WIN32

// ---- Reading what is no dictionary -----------------------------------------

class BadDictionary : public testing::Test {
protected:
    QTemporaryDir tmp;
    std::string path(const char* name) const { return QDir(tmp.path()).filePath(name).toStdString(); }

    // Reads a file through both readers; they must agree on what they saw.
    void readBoth(const std::string& bytes, dict::LoadResult expected, int expectedTotal,
                  dict::WordList* listOut = nullptr, std::vector<dict::Row>* rowsOut = nullptr)
    {
        ASSERT_TRUE(writeAll(QString::fromStdString(path("d.lofw")), bytes));
        std::string read;
        ASSERT_EQ(dict::readFile(QString::fromStdString(path("d.lofw")), read).status, dict::FileStatus::Ok);
        ASSERT_EQ(read.size(), bytes.size());
        dict::WordList list;
        EXPECT_EQ(dict::decodeWordList(read, list), expected);
        EXPECT_EQ(list.total(), expectedTotal);
        std::vector<dict::Row> rows;
        EXPECT_EQ(dict::decodeRows(read, rows), expected);
        if (expected == dict::LoadResult::Ok) {
            EXPECT_EQ(static_cast<int>(rows.size()), expectedTotal - 1);
        }
        if (listOut)
            *listOut = std::move(list);
        if (rowsOut)
            *rowsOut = std::move(rows);
    }
};

TEST_F(BadDictionary, EmptyFileIsAnEmptyDictionary) { readBoth("", dict::LoadResult::Ok, 1); }

TEST_F(BadDictionary, RandomBytesAreReadOrRefused)
{
    // The header test takes any first line that sorts at or below the
    // signature, so random data is sometimes accepted: both are fine.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes = randomBytes(1 << 20, seed);
        if (seed % 2 == 0)
            bytes[0] = static_cast<char>(13 + dict::kShift);  // an empty first line: accepted
        ASSERT_TRUE(writeAll(QString::fromStdString(path("r.lofw")), bytes));
        std::string read;
        ASSERT_EQ(dict::readFile(QString::fromStdString(path("r.lofw")), read).status, dict::FileStatus::Ok);
        dict::WordList list;
        std::vector<dict::Row> rows;
        const dict::LoadResult a = dict::decodeWordList(read, list);
        EXPECT_EQ(dict::decodeRows(read, rows), a);
        if (a == dict::LoadResult::Ok) {
            EXPECT_EQ(static_cast<std::size_t>(list.total()), rows.size() + 1);
        } else {
            EXPECT_EQ(list.total(), 0);
        }
        if (seed % 2 == 0) {
            EXPECT_EQ(a, dict::LoadResult::Ok);
        }
    }
}

TEST_F(BadDictionary, OneHugeLineIsReadWhole)
{
    constexpr std::size_t kHuge = 50u << 20;
    // 50 MB without a single line end, as the first line: it sorts below the
    // signature ('A' < 'L'), so it passes as a header and no entry follows.
    readBoth(dict::shift(std::string(kHuge, 'A')), dict::LoadResult::Ok, 1);
    // The same as line 1 with 'z': refused.
    readBoth(dict::shift(std::string(kHuge, 'z')), dict::LoadResult::BadHeader, 0);

    // After a proper header: one entry of 50 MB, cut in two by a '#'.
    std::string text = std::string(dict::kSignature) + "\n\r\n\r$\n\r" + std::string(kHuge / 2, 'w') + "#"
                       + std::string(kHuge / 2, 't');
    dict::WordList list;
    std::vector<dict::Row> rows;
    readBoth(dict::shift(text), dict::LoadResult::Ok, 2, &list, &rows);
    EXPECT_EQ(list.entry(2).size(), kHuge + 1);  // "word#translation"
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].word.size(), kHuge / 2);
    EXPECT_EQ(rows[0].translation.size(), kHuge / 2);
}

TEST_F(BadDictionary, FolderIsAFileThatCannotBeOpened)
{
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder.lofw"));
    std::string bytes = "stale";
    const dict::FileResult r = dict::readFile(QString::fromStdString(path("folder.lofw")), bytes);
    EXPECT_EQ(r.status, dict::FileStatus::OpenFailed);
    EXPECT_NE(r.error.find("folder.lofw"), std::string::npos) << r.error;
    EXPECT_TRUE(bytes.empty());
    // Saving onto a folder fails too and leaves it a folder.
    EXPECT_NE(dict::writeFileAtomic(QString::fromStdString(path("folder.lofw")), dictionaryOf(3, 5)).status,
              dict::FileStatus::Ok);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("folder.lofw"))).isDir());
}

// ---- Special and oversized files -------------------------------------------

// What the program does with a dictionary or lexor.ini: read it, write it.
struct CoreFile {
    const char* name;
    const char* file;
    std::size_t limit;
    std::function<bool(const std::string& path, std::string& error)> read;
    std::function<bool(const std::string& path, std::string& error)> write;
};

void PrintTo(const CoreFile& c, std::ostream* os) { *os << c.name; }

bool writeDictionary(const std::string& path, std::string& error)
{
    const dict::FileResult r = dict::writeFileAtomic(QString::fromStdString(path), dictionaryOf(3, 5));
    error = r.error;
    return r.status == dict::FileStatus::Ok;
}

const CoreFile kCoreFiles[] = {
    {"dictionary", "d.lofw", dict::kDictionaryLimit,
     [](const std::string& path, std::string& error) {
         std::string bytes = "stale";
         const dict::FileResult r = dict::readFile(QString::fromStdString(path), bytes);
         error = r.error;
         return r.status == dict::FileStatus::Ok || !bytes.empty();
     },
     writeDictionary},
    // The word window's reader of the same files.
    {"word_list", "w.lofw", dict::kDictionaryLimit,
     [](const std::string& path, std::string& error) {
         dict::WordList list;
         const dict::FileResult r = dict::loadWordList(QString::fromStdString(path), list).file;
         error = r.error;
         return r.status == dict::FileStatus::Ok || list.total() != 0;
     },
     writeDictionary},
    {"settings", "lexor.ini", settings::kSettingsLimit,
     [](const std::string& path, std::string& error) {
         settings::IniFile ini;
         return ini.load(QString::fromStdString(path), &error);
     },
     [](const std::string& path, std::string& error) {
         settings::IniFile ini;
         ini.writeInteger(settings::kStatus, settings::kWordCount.name, 7);
         return ini.save(QString::fromStdString(path), &error);
     }},
};

// FIFOs, device nodes and symbolic links are POSIX's; the Windows devices
// are in tests/cores/fileio.
#ifndef _WIN32

enum class Node { Fifo, Device, LinkToDevice };

const char* nodeName(Node n)
{
    switch (n) {
    case Node::Fifo:
        return "fifo";
    case Node::Device:
        return "device";
    default:
        return "link_to_device";
    }
}

class SpecialFile : public testing::TestWithParam<std::tuple<CoreFile, Node>> {
protected:
    QTemporaryDir tmp;
};

// A FIFO would block a plain open for ever and a device like /dev/zero never
// ends: both readers refuse them at once, and neither writer replaces the
// node by a regular file. The device is made here (a copy of /dev/zero), so
// a writer that went wrong could not replace the system's.
TEST_P(SpecialFile, IsRefusedAndLeftAsItWas)
{
    const CoreFile& core = std::get<0>(GetParam());
    const Node node = std::get<1>(GetParam());
    const std::string device = QDir(tmp.path()).filePath("zero").toStdString();
    const std::string path = QDir(tmp.path()).filePath(core.file).toStdString();
    if (node != Node::Fifo && mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        LEXOR_CANNOT_SET_UP(std::string("cannot make a device node: ") + std::strerror(errno));
    if (node == Node::Fifo)
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else if (node == Node::Device)
        ASSERT_EQ(rename(device.c_str(), path.c_str()), 0);
    else
        ASSERT_EQ(symlink(device.c_str(), path.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    std::string error;
    EXPECT_FALSE(core.read(path, error));
    EXPECT_NE(error.find(core.file), std::string::npos) << error;
    EXPECT_NE(error.find("это не обычный файл"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(core.write(path, error));
    EXPECT_NE(error.find(core.file), std::string::npos) << error;

    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
              node == Node::LinkToDevice ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cores, SpecialFile,
                         testing::Combine(testing::ValuesIn(kCoreFiles),
                                          testing::Values(Node::Fifo, Node::Device, Node::LinkToDevice)),
                         [](const testing::TestParamInfo<SpecialFile::ParamType>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + nodeName(std::get<1>(i.param));
                         });

#endif  // _WIN32

class Oversized : public testing::TestWithParam<CoreFile> {};

// One byte over the reader's limit (a sparse file, so it costs no disk):
// refused from its size alone, with the limit named.
TEST_P(Oversized, FileIsRefusedAndKept)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(GetParam().file);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(static_cast<qint64>(GetParam().limit) + 1));
    }
    std::string error;
    EXPECT_FALSE(GetParam().read(path.toStdString(), error));
    EXPECT_NE(error.find("файл больше " + std::string(GetParam().limit == dict::kDictionaryLimit ? "1 GiB" : "1 MiB")),
              std::string::npos)
        << error;
    EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(GetParam().limit) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cores, Oversized, testing::ValuesIn(kCoreFiles),
                         [](const testing::TestParamInfo<CoreFile>& i) { return std::string(i.param.name); });

// ---- Reading what is no settings file --------------------------------------

TEST(BadSettings, BinaryGarbageReadsAsDefaultsAndSurvivesAWrite)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath("lexor.ini");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::string garbage = randomBytes(64 * 1024, seed);
        // Every byte value, and a section the readers know, buried in it.
        for (int b = 0; b < 256; ++b)
            garbage[static_cast<std::size_t>(b) * 7] = static_cast<char>(b);
        static const char kBuried[] = "\n[TextOut]\nColor=\xff\xfe\x00\x01\nSize=\x80\x80\n";
        garbage.insert(garbage.size() / 2, kBuried, sizeof kBuried - 1);
        ASSERT_TRUE(writeAll(path, garbage));

        settings::IniFile ini;
        std::string error;
        ASSERT_TRUE(ini.load(path, &error)) << error;
        const settings::WordWindowSettings s = settings::readWordWindowSettings(ini);
        EXPECT_EQ(s.size, 16);
        EXPECT_EQ(s.intervalMs, 5 * 60000);
        EXPECT_FALSE(s.errors.empty());  // the unreadable colour is reported

        ini.writeInteger(settings::kStatus, settings::kWordCount.name, 42);
        ASSERT_TRUE(ini.save(path, &error)) << error;
        settings::IniFile back;
        ASSERT_TRUE(back.load(path, &error));
        EXPECT_EQ(back.readInteger(settings::kStatus, settings::kWordCount.name, 0), 42);
    }
}

TEST(BadSettings, FolderInPlaceOfTheFileIsReported)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath("lexor.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    settings::IniFile ini;
    std::string error;
    EXPECT_FALSE(ini.load(path, &error));
    EXPECT_NE(error.find("lexor.ini"), std::string::npos) << error;
    EXPECT_FALSE(ini.save(path, &error));
    EXPECT_NE(error.find("lexor.ini"), std::string::npos) << error;
    EXPECT_TRUE(QFileInfo(path).isDir());
}

}  // namespace
