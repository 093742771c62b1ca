// The whole-file reader and writer on every system: names in Cyrillic, the
// bytes kept exactly, folders and devices where a file is expected, a
// read-only file, a replace that fails, and the temporary files of saves
// that were cut short or are still running.
#include "fileio/wholefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fileio = lexor::fileio;
using fileio::Status;

namespace {

class WholeFileAnySystem : public testing::Test {
protected:
    QTemporaryDir tmp;
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    static std::string raw(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
    }
    static std::string get(const QString& p)
    {
        std::string bytes;
        const fileio::Result r = fileio::readWhole(p, bytes, 1 << 20);
        return r.ok() ? bytes : "<" + fileio::russianReason(r) + ">";
    }
    // The names in a folder, sorted, as one line that a failure prints.
    std::string entries(const QString& folder = {}) const
    {
        return QDir(folder.isEmpty() ? tmp.path() : folder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)
            .join(" | ")
            .toStdString();
    }
};

// Names as Russian users have them, a path longer than Windows' old limit,
// and bytes that a text mode anywhere on the way would change: CR LF, a lone
// CR, Ctrl-Z (the old end of a text file on Windows), NUL and bytes that
// are no UTF-8.
TEST_F(WholeFileAnySystem, CyrillicNamesAndEveryByteRoundTrip)
{
    const std::string crlf = "[Options]\r\nDelay=5\r\nDictionary=C:\\Users\\Иван\\Мои слова\\main.lofw\r\n";
    std::string binary = "a\rb\nc\r\n\x1A"
                         "d";
    binary += '\0';
    binary += "\xFF\xFE\x80";
    struct Case {
        QString folder;
        QString name;
        std::string bytes;
    };
    // Deeper than the 260 characters that Windows' calls take without help.
    // (Wine takes such paths either way; there this shows that the longer
    // form Windows needs for them works.)
    QString deep = "Глубоко";
    while (path(deep).size() < 300)
        deep += "/папка с длинным именем внутри другой";
    const Case cases[] = {
        {"Мои слова", "main.lofw", crlf},    {deep, "main.lofw", crlf}, {"Lexor", "lexor.ini", crlf},
        {"Иван", "словарь Ёё.lofw", binary}, {"пусто", "пусто", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.folder + "/" + c.name).toStdString());
        const QString folder = path(c.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(c.name);
        // Written twice: made new, then replaced.
        ASSERT_TRUE(fileio::writeWhole(file, "old").ok());
        const fileio::Result r = fileio::writeWhole(file, c.bytes);
        ASSERT_TRUE(r.ok()) << r.reason;
        EXPECT_EQ(entries(folder), c.name.toStdString());
        EXPECT_EQ(raw(file), c.bytes);
        EXPECT_EQ(get(file), c.bytes);
        std::string pieces;
        std::size_t hint = 1;
        ASSERT_TRUE(fileio::readPieces(
                        file, 1 << 20, [&](std::size_t size) { hint = size; },
                        [&](std::string_view piece) {
                            pieces += piece;
                            return true;
                        })
                        .ok());
        EXPECT_EQ(pieces, c.bytes);
        EXPECT_EQ(hint, c.bytes.size());
    }
}

// A file over the limit is refused, by either reader, before any of it is
// taken; one at the limit is read whole.
TEST_F(WholeFileAnySystem, SizeLimitHoldsAtTheByte)
{
    const QString file = path("f");
    ASSERT_TRUE(fileio::writeWhole(file, std::string(100, 'x')).ok());
    for (const std::size_t limit : {std::size_t(100), std::size_t(99), std::size_t(0)}) {
        SCOPED_TRACE(limit);
        std::string bytes = "stale";
        fileio::Result r = fileio::readWhole(file, bytes, limit);
        std::size_t pieces = 0;
        const fileio::Result p = fileio::readPieces(
            file, limit, [](std::size_t) {},
            [&](std::string_view piece) {
                pieces += piece.size();
                return true;
            });
        if (limit == 100) {
            EXPECT_TRUE(r.ok() && p.ok());
            EXPECT_EQ(bytes, std::string(100, 'x'));
            EXPECT_EQ(pieces, 100u);
            continue;
        }
        EXPECT_EQ(r.status, Status::TooLarge);
        EXPECT_EQ(p.status, Status::TooLarge);
        EXPECT_EQ(r.reason, "larger than " + std::to_string(limit) + " bytes");
        EXPECT_EQ(fileio::russianReason(r), "файл больше " + std::to_string(limit) + " bytes");
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(pieces, 0u);
    }
}

// A folder, a device or no file at all where a file is expected: refused
// without waiting on it, nothing made or changed.
TEST_F(WholeFileAnySystem, WhatIsNoFileIsRefused)
{
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Папка"));
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Папка/внутри"));
#ifdef _WIN32
    const QString device = "NUL";
#else
    const QString device = "/dev/null";
#endif
    struct Case {
        QString path;
        Status status;
        const char* russian;
    };
    const Case reads[] = {
        {path("Папка"), Status::NotRegular, "это папка"},
        {device, Status::NotRegular, "это не обычный файл"},
        {path("нет такого"), Status::Missing, "нет такого файла или папки"},
        {path("нет такой/папки"), Status::Missing, "нет такого файла или папки"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.path.toStdString());
        std::string bytes = "stale";
        fileio::Result r = fileio::readWhole(c.path, bytes, 100);
        EXPECT_EQ(r.status, c.status) << r.reason;
        EXPECT_EQ(fileio::russianReason(r), c.russian);
        EXPECT_TRUE(bytes.empty());
        bool begun = false;
        r = fileio::readPieces(
            c.path, 100, [&](std::size_t) { begun = true; }, [](std::string_view) { return true; });
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(begun);
    }
    const Case writes[] = {
        {path("Папка"), Status::NotRegular, "это папка"},
        {device, Status::NotRegular, "это не обычный файл"},
        {path("нет такой/папки"), Status::OpenFailed, "нет такого файла или папки"},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.path.toStdString());
        const fileio::Result r = fileio::writeWhole(c.path, "new");
        EXPECT_EQ(r.status, c.status) << r.reason;
        EXPECT_EQ(fileio::russianReason(r), c.russian);
    }
    EXPECT_TRUE(QFileInfo(path("Папка")).isDir());
    EXPECT_EQ(entries(), "Папка");
    EXPECT_EQ(entries(path("Папка")), "внутри");
}

// A read-only file in a folder the user may write is replaced, and stays
// read-only: the mode 0444 on POSIX, the read-only attribute on Windows.
// (Wine replaces a read-only file that Windows refuses to; what it shows is
// that the new file keeps the attribute.)
TEST_F(WholeFileAnySystem, ReadOnlyFileIsReplacedAndStaysReadOnly)
{
    const QString file = path("только чтение.lofw");
    ASSERT_TRUE(fileio::writeWhole(file, "old").ok());
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file, readOnly));
    const fileio::Result r = fileio::writeWhole(file, "new");
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(raw(file), "new");
    EXPECT_FALSE(QFile::permissions(file) & QFile::WriteOwner);
    EXPECT_EQ(entries(), "только чтение.lofw");
    QFile::setPermissions(file, readOnly | QFile::WriteOwner);
}

// Saves of one file that overlap or end half-way.
int gSteps = 0;
QString gFile;

struct SaveCutShort {};
void cutShortWhenWritten(fileio::Step s)
{
    if (s == fileio::Step::TempWritten)
        throw SaveCutShort{};
}

// A second save of the same file, run while the first has its temporary
// file: it must leave that one alone.
void saveAgainWhenCreated(fileio::Step s)
{
    if (s != fileio::Step::TempCreated || ++gSteps != 1)
        return;
    if (!fileio::writeWhole(gFile, "inner").ok())
        gSteps = -100;
}

// A save cut short after its temporary file was written (as by a kill)
// leaves that file beside the old one, which the next save of the file
// removes; files of other names, or of that form but not of a save's
// making, stay.
TEST_F(WholeFileAnySystem, TemporaryFilesOfSavesCutShortAndRunning)
{
    const QString file = path("слова.lofw");
    ASSERT_TRUE(fileio::writeWhole(file, "old").ok());
    fileio::setStepHookForTests(cutShortWhenWritten);
    EXPECT_THROW((void)fileio::writeWhole(file, "new"), SaveCutShort);
    fileio::setStepHookForTests(nullptr);
    EXPECT_EQ(raw(file), "old");
    QStringList left = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll("слова.lofw");
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith("слова.lofw.") && left[0].size() == QString("слова.lofw.XXXXXX").size())
        << left[0].toStdString();
    EXPECT_EQ(raw(path(left[0])), "new");

    for (const char* other : {"слова.lofw.backup", "слова.lofw.AAAAAA", "слова.lofw~"}) {
        QFile f(path(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(fileio::writeWhole(file, "newer").ok());
    EXPECT_EQ(raw(file), "newer");
    EXPECT_EQ(entries(), "слова.lofw | слова.lofw.AAAAAA | слова.lofw.backup | слова.lofw~");

    // A save that starts while another is writing its temporary file: both
    // end well, the later rename wins, nothing is left behind. (Under Wine a
    // file marked for deletion can still be renamed, and then stays: a save
    // that marked the running one's file fails this only on Windows, where
    // that rename is refused.)
    gFile = file;
    gSteps = 0;
    fileio::setStepHookForTests(saveAgainWhenCreated);
    const fileio::Result r = fileio::writeWhole(file, "outer");
    fileio::setStepHookForTests(nullptr);
    EXPECT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(gSteps, 2);
    EXPECT_EQ(raw(file), "outer");
    EXPECT_EQ(entries(), "слова.lofw | слова.lofw.AAAAAA | слова.lofw.backup | слова.lofw~");
}

#ifdef _WIN32
// Windows refuses to replace a file that another program holds open without
// sharing it for deletion (as many editors do): the save fails with the
// reason said so, the old file and its bytes stay, no temporary file stays.
TEST_F(WholeFileAnySystem, FileOpenInAnotherProgramKeepsItsBytes)
{
    const QString file = path("занят.lofw");
    ASSERT_TRUE(fileio::writeWhole(file, "old\r\n").ok());
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(file).utf16()),
                                    GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const fileio::Result r = fileio::writeWhole(file, "new\r\n");
    CloseHandle(held);
    EXPECT_EQ(r.status, Status::WriteFailed) << r.reason;
    EXPECT_EQ(fileio::russianReason(r), "файл открыт в другой программе");
    EXPECT_EQ(raw(file), "old\r\n");
    EXPECT_EQ(entries(), "занят.lofw");
}

// Errors that only Windows has keep Russian words, or the system's own.
TEST(WholeFileWindows, WindowsReasonsInRussian)
{
    const fileio::Result r = fileio::writeWhole("C:/no such folder?/x", "new");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(fileio::russianReason(r), "недопустимое имя файла или папки") << r.reason;
    const std::string unknown = fileio::russianSystemReason(-static_cast<int>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(unknown.rfind("системная ошибка (", 0), 0u) << unknown;
    EXPECT_GT(unknown.size(), std::string("системная ошибка ()").size());
}
#endif

}  // namespace
