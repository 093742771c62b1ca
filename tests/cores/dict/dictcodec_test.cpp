/*
 * Checks a dictionary codec from single bytes up to whole files. Most tests write plain text, pass
 * it through shift() to get the stored bytes, and decode those in two ways: into a WordList, which
 * keeps lines whole behind an empty entry 1, and into Rows, which split a line at its first '#'.
 * Row k of a file (from 0) is therefore entry k + 2 of its word list. Random input compares the
 * piecewise decoder with plain line-by-line reading, and the DictFiles tests repeat the work on
 * real files, including failed reads and writes.
 */
#include "dict/dictcodec.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <fstream>
#include <random>

#if defined(__unix__)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace lexor::dict;

namespace {

// The header lines as the writer puts them.
const std::string kHeader = std::string(kSignature) + "\n\r\n\r$\n\r";

// Copies the entries into strings of their own, so the result may outlive the list, as
// loadEntries() needs for its local one. Indices run from 1 to total() inclusive; a cleared or
// rejected list has total 0 and gives an empty vector.
std::vector<std::string> entries(const WordList& list)
{
    std::vector<std::string> out;
    for (int i = 1; i <= list.total(); ++i)
        out.emplace_back(list.entry(i));
    return out;
}

// The word window's entries for a text (unshifted) file.
std::vector<std::string> loadEntries(std::string_view text)
{
    WordList list;
    EXPECT_EQ(decodeWordList(shift(text), list), LoadResult::Ok);
    return entries(list);
}

// Unlike loadEntries(), the result has no placeholder in front: the first line after the header is
// element 0.
std::vector<Row> loadRows(std::string_view text)
{
    std::vector<Row> rows;
    EXPECT_EQ(decodeRows(shift(text), rows), LoadResult::Ok);
    return rows;
}

// The word list's entries read line by line through the reader: the
// reference for the piecewise loader.
std::vector<std::string> referenceEntries(std::string_view stored)
{
    LineReader reader(stored);
    std::string line;
    // Three header lines come before the data. Only the first decides acceptance; the next two are
    // read just to move past them. A refused header returns no entries at all, not even the empty
    // first one, which matches a WordList with total 0.
    reader.readLine(line);
    if (!headerAccepted(line))
        return {};
    reader.readLine(line);
    reader.readLine(line);
    // The empty string stands for entry 1, so an accepted file without data lines still yields one
    // entry.
    std::vector<std::string> out{""};
    while (!reader.atEnd()) {
        reader.readLine(line);
        out.push_back(line);
    }
    return out;
}

// Returns "<missing>" for a file that can't be opened, so a lost file is never mistaken for an
// empty one in a comparison.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Returns void because ASSERT_TRUE needs it. A failed open is recorded as a failure but leaves
// only this helper, not the calling test.
void writeRaw(const QString& path, std::string_view bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

TEST(DictShift, IsABijectionThatWraps)
{
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string s = shift(all);
    ASSERT_EQ(s.size(), 256u);
    // With a shift of 26, 'a' (97) is stored as 123 without wrapping, while 250 gives 276 and
    // wraps to 20. The full round trip below then shows that no two bytes share a stored value.
    EXPECT_EQ(static_cast<unsigned char>(s['a']), 'a' + kShift);
    EXPECT_EQ(static_cast<unsigned char>(s[250]), (250 + kShift) % 256);
    EXPECT_EQ(unshift(s), all);
}

// The first line is compared by order, not for equality: a shorter prefix or a lower version
// passes, and so does an empty line. Anything sorting after the signature is refused, including
// the signature plus one space, and a lower-case 'l' (0x6C), which sorts after 'L' (0x4C).
TEST(DictHeader, AcceptsWhatSortsAtOrBeforeTheSignature)
{
    const std::string sig(kSignature);
    const struct {
        std::string line;
        bool accepted;
    } cases[] = {
        {sig, true},
        {"", true},
        {"Lexor", true},
        {"Lexor higher 1.5", true},
        {"Lexor higher 1.7", false},
        {sig + " ", false},
        {"lexor higher 1.6", false},
        // Bytes compare unsigned: a high byte sorts after any ASCII one.
        {"Lexor higher 1.\xff", false},
        {"\xd0\x9b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(headerAccepted(c.line), c.accepted);
        WordList list;
        // Filled beforehand to show both outcomes: an accepted load replaces the rows, a refused
        // one leaves them alone. The word list behaves differently and ends up empty on refusal.
        std::vector<Row> rows{{"keep", "me"}};
        const LoadResult expected = c.accepted ? LoadResult::Ok : LoadResult::BadHeader;
        // The three CRs end the tested line and two empty header lines, so the entry is the fourth
        // line. The total of 2 is the empty entry 1 plus that line.
        EXPECT_EQ(decodeWordList(shift(c.line + "\r\r\rcat#кошка\r"), list), expected);
        EXPECT_EQ(decodeRows(shift(c.line + "\r\r\rcat#кошка\r"), rows), expected);
        if (c.accepted) {
            EXPECT_EQ(list.total(), 2);
            EXPECT_EQ(rows, (std::vector<Row>{{"cat", "кошка"}}));
        } else {
            EXPECT_EQ(list.total(), 0);
            EXPECT_EQ(rows, (std::vector<Row>{{"keep", "me"}}));  // untouched
        }
    }
}

TEST(DictHeader, RejectedLoadClearsAnEarlierList)
{
    WordList list;
    ASSERT_EQ(decodeWordList(shift(kHeader + "a#b\n\r"), list), LoadResult::Ok);
    ASSERT_EQ(list.total(), 2);
    EXPECT_EQ(decodeWordList(shift("Lexor higher 1.7\n\r"), list), LoadResult::BadHeader);
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.entry(2), "");
}

// CR alone ends a line and LF is dropped wherever it stands. With "\n\r" the CR comes last and
// nothing remains. With "\r\n" the final LF is still unread after the last CR, so the reader isn't
// at its end and delivers one more line, which is empty once the LF is dropped.
TEST(DictRead, LineEndings)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> entries;  // after the empty entry 1
        std::vector<Row> rows;
    } cases[] = {
        {"LF CR", kHeader + "a#b\n\rc#d\n\r", {"a#b", "c#d"}, {{"a", "b"}, {"c", "d"}}},
        {"CR only", std::string(kSignature) + "\r\r$\ra#b\rc#d\r", {"a#b", "c#d"}, {{"a", "b"}, {"c", "d"}}},
        {"CR LF: the last LF opens one more, empty, line",
         std::string(kSignature) + "\r\n\r\n$\r\na#b\r\nc#d\r\n",
         {"a#b", "c#d", ""},
         {{"a", "b"}, {"c", "d"}, {}}},
        {"trailing LF", kHeader + "a#b\n\r\n", {"a#b", ""}, {{"a", "b"}, {}}},
        {"no terminator", kHeader + "a#b\n\rc#d", {"a#b", "c#d"}, {{"a", "b"}, {"c", "d"}}},
        {"LF alone ends nothing", kHeader + "a#b\nc#d\n", {"a#bc#d"}, {{"a", "bc#d"}}},
        {"empty lines", kHeader + "\n\r\r#\r", {"", "", "#"}, {{}, {}, {}}},
        {"header only", kHeader, {}, {}},
        {"empty file", "", {}, {}},
        {"header without terminator", std::string(kSignature), {}, {}},
    };
    // An empty line and a lone "#" are different entries in the word list but give the same empty
    // row, so the rows can't tell them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected{""};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(loadEntries(c.file), expected);
        EXPECT_EQ(loadRows(c.file), c.rows);
    }
}

// The end mark is tested on the stored byte, before unshifting, and counts even inside the header.
// In "Lexor hi" + mark + "gher 1.9" only "Lexor hi" is seen, which sorts early enough to be
// accepted, so the result is an empty dictionary and not a bad header. A text byte 26 is stored as
// 52 and has no special meaning.
TEST(DictRead, StoredByte26EndsTheData)
{
    const std::string end(1, '\0');  // text 0 is stored as 26
    ASSERT_EQ(shift(end), std::string(1, static_cast<char>(kStoredEnd)));
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> entries;
        std::vector<Row> rows;
    } cases[] = {
        {"at the start", end + kHeader + "a#b\n\r", {""}, {}},
        {"inside line 1: the rest is a prefix", "Lexor hi" + end + "gher 1.9\n\r", {""}, {}},
        {"inside an entry", kHeader + "a#b\n\rca" + end + "t#кошка\n\r", {"", "a#b", "ca"}, {{"a", "b"}, {"ca", ""}}},
        {"after a '#'", kHeader + "cat#" + end + "кошка", {"", "cat#"}, {{"cat", ""}}},
        {"right after a line", kHeader + "a#b\n\r" + end + "c#d\n\r", {"", "a#b"}, {{"a", "b"}}},
        {"text byte 26 is an ordinary byte", kHeader + "a\x1a#b\n\r", {"", "a\x1a#b"}, {{"a\x1a", "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadEntries(c.file), c.entries);
        EXPECT_EQ(loadRows(c.file), c.rows);
    }
}

TEST(DictRead, SeveralHashes)
{
    const std::string file = kHeader + "one#two#three\n\r##\n\r";
    EXPECT_EQ(loadEntries(file), (std::vector<std::string>{"", "one#two#three", "##"}));
    // The editor splits at the first '#' only, so saving gives the same file back.
    const std::vector<Row> rows = loadRows(file);
    // "##" splits into an empty word and the translation "#"; writing puts the separator back
    // between them, which restores "##".
    EXPECT_EQ(rows, (std::vector<Row>{{"one", "two#three"}, {"", "#"}}));
    EXPECT_EQ(encodeRows(rows), shift(file));
}

TEST(DictRead, EditorKeepsALineCutOffAfterItsHash)
{
    EXPECT_EQ(loadRows(kHeader + "dog#собака\n\rcat#"), (std::vector<Row>{{"dog", "собака"}, {"cat", ""}}));
    EXPECT_EQ(loadRows(kHeader + "#"), (std::vector<Row>{{}}));
}

TEST(DictRead, EditorKeepsLongCellsWhole)
{
    // 300 bytes of Cyrillic: a cut at any fixed length would also split a character.
    std::string word, translation;
    // The translation alternates a two-byte letter with '#', so all of its 75 hashes must survive
    // the split at the first one.
    for (int i = 0; i < 150; ++i) {
        word += "ж";
        translation += i % 2 ? "#" : "ы";
    }
    const std::vector<Row> rows = loadRows(kHeader + word + "#" + translation + "\n\r");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].word, word);
    EXPECT_EQ(rows[0].translation, translation);
}

// Rows are written as word, '#', translation and "\n\r", so an empty row still takes a line
// holding "#". The optional arguments fill the second header line and the two sides of the '$' in
// the third; left out, they are empty.
TEST(DictWrite, ExactBytes)
{
    EXPECT_EQ(encodeRows({{"cat", "кошка"}}), shift(kHeader + "cat#кошка\n\r"));
    EXPECT_EQ(encodeRows({}), shift(kHeader));
    EXPECT_EQ(encodeRows({{}, {"", "x"}}), shift(kHeader + "#\n\r#x\n\r"));
    EXPECT_EQ(encodeRows({}, "two", "left", "right"), shift(std::string(kSignature) + "\n\rtwo\n\rleft$right\n\r"));
}

TEST(DictWrite, SaveThenLoadRoundTrip)
{
    // Only the translations contain a '#'. One inside a word would become the split point on
    // loading, and the row would not come back the same.
    const std::vector<Row> rows = {
        {"cat", "кошка"},
        {},
        {"C$", "язык # с решёткой"},
        {"", "без слова"},
        {"слово", ""},
        {std::string(500, 'x'), std::string(500, 'y')},
    };
    const std::string stored = encodeRows(rows);

    std::vector<Row> back;
    ASSERT_EQ(decodeRows(stored, back), LoadResult::Ok);
    EXPECT_EQ(back, rows);

    WordList list;
    ASSERT_EQ(decodeWordList(stored, list), LoadResult::Ok);
    ASSERT_EQ(list.total(), static_cast<int>(rows.size()) + 1);
    EXPECT_EQ(list.entry(1), "");
    // Entry 1 is the empty placeholder, so rows[0] is entry 2 and the last of the six rows is
    // entry 7.
    for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(list.entry(static_cast<int>(k) + 2), rows[k].word + "#" + rows[k].translation);
}

// The callback receives the row count at each multiple of 65536. For 200,000 rows that makes three
// calls, the last at 196,608, since the next multiple, 262,144, is never reached; the end of the
// data brings no call of its own.
TEST(DictRows, DecodeReportsProgressAndStopsWhenToldTo)
{
    const std::vector<Row> rows(200000, {"word", "слово"});
    const std::string stored = encodeRows(rows);
    std::vector<std::size_t> seen;
    std::vector<Row> back;
    ASSERT_EQ(decodeRows(stored, back,
                         [&](std::size_t n) {
                             seen.push_back(n);
                             return true;
                         }),
              LoadResult::Ok);
    EXPECT_EQ(back, rows);
    EXPECT_EQ(seen, (std::vector<std::size_t>{65536, 131072, 196608}));

    // Stopped: the rows held before stay as they were.
    back = {{"kept", "row"}};
    // Returning false stops at the first report, when 65,536 rows have been decoded. None of them
    // may show up in the caller's vector, so it must not be changed before the decode completes.
    decodeRows(stored, back, [](std::size_t) { return false; });
    EXPECT_EQ(back, (std::vector<Row>{{"kept", "row"}}));
}

TEST(DictWordList, OutOfRangeIndicesGiveEmptyViews)
{
    WordList list;
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.entry(1), "");
    ASSERT_EQ(decodeWordList(encodeRows({{"a", "b"}, {"c", "d"}}), list), LoadResult::Ok);
    ASSERT_EQ(list.total(), 3);
    // Three entries make 1 to 3 the valid range. The extremes are there because index arithmetic
    // such as i - 1 or i + 1 would overflow on them.
    for (int i : {0, -1, -5, 4, 100, INT_MIN, INT_MAX})
        EXPECT_EQ(list.entry(i), "") << i;
    EXPECT_EQ(list.entry(3), "c#d");
    list.clear();
    EXPECT_EQ(list.total(), 0);
    EXPECT_EQ(list.entry(2), "");
}

TEST(DictWordList, StaysCloseToTheFileSize)
{
    std::vector<Row> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({"word" + std::to_string(i), "перевод"});
    const std::string stored = encodeRows(rows);
    WordList list;
    ASSERT_EQ(decodeWordList(stored, list), LoadResult::Ok);
    ASSERT_EQ(list.total(), 20001);
    // The text is never longer than the file; offsets take 4 bytes a line.
    EXPECT_LE(list.memoryBytes(), stored.size() + 6 * rows.size());
}

TEST(DictWordList, SinglePassLoaderMatchesLineByLineReading)
{
    // Random files over the bytes that matter to the reader.
    const char alphabet[] = {'a', 'b', '#', '\r', '\n', '\x1a', '\xd0', ' ', '\0'};
    // The fixed seed makes every run use the same files, so a round number printed on failure can
    // be reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 500; ++round) {
        // Two rounds in three start with a valid header, so that entries are reached; the others
        // leave the first line to chance and also exercise refusal. One round in five draws from
        // all byte values. In the rest, only odd rounds may draw the alphabet's last byte, 0,
        // which is stored as the end mark, so even rounds aren't cut short by it.
        std::string text = round % 3 ? kHeader : std::string();
        const int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i)
            text += round % 5 == 4 ? static_cast<char>(rng())  // any byte
                                   : alphabet[rng() % (round % 2 ? sizeof alphabet : sizeof alphabet - 1)];
        const std::string stored = shift(text);
        WordList list;
        decodeWordList(stored, list);
        const std::vector<std::string> reference = referenceEntries(stored);
        ASSERT_EQ(entries(list), reference) << "round " << round;
        // Read from a file the same bytes come in pieces, cut anywhere.
        WordListDecoder decoder(list, rng() % 2 ? stored.size() : 0);
        // Pieces are 1 to 7 bytes in odd rounds and 1 to 40 in even ones, so cuts fall inside the
        // header, between LF and CR, and next to an end mark. substr() shortens the last piece to
        // what is left. The size given to the decoder is sometimes 0, and the result must not
        // depend on it.
        for (std::size_t at = 0; at < stored.size();) {
            const std::size_t piece = 1 + rng() % (round % 2 ? 7 : 40);
            decoder.feed(std::string_view(stored).substr(at, piece));
            at += piece;
        }
        decoder.finish();
        ASSERT_EQ(entries(list), reference) << "round " << round << " in pieces";
    }
}

// Gives each test a temporary directory of its own, which is deleted with the fixture. Tests
// compare its listing with the expected names to detect files left behind by a write.
class DictFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList entriesOf(const QString& sub) const
    {
        // Hidden entries are included so that a leftover temporary file whose name starts with a
        // dot is noticed too.
        return QDir(path(sub)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir_;
};

TEST_F(DictFiles, WriteThenReadWithAUtf8Name)
{
    const QString name = path("мой словарь.lofw");
    const std::string stored = encodeRows({{"cat", "кошка"}});
    ASSERT_EQ(writeFileAtomic(name, stored).status, FileStatus::Ok);
    ASSERT_EQ(writeFileAtomic(name, stored + "more").status, FileStatus::Ok);  // replaces
    std::string bytes = "stale";
    ASSERT_EQ(readFile(name, bytes).status, FileStatus::Ok);
    EXPECT_EQ(bytes, stored + "more");
    EXPECT_EQ(entriesOf("."), QStringList{"мой словарь.lofw"});  // no temporary left
    // The word list reads the same file piece by piece.
    WordList list;
    const WordListLoad loaded = loadWordList(name, list);
    ASSERT_EQ(loaded.file.status, FileStatus::Ok);
    EXPECT_EQ(loaded.load, LoadResult::Ok);
    // "more" was appended without shifting, so it decodes as the text 26 lower, "SUXK". It
    // contains no line end and therefore forms a last entry of its own.
    EXPECT_EQ(entries(list), (std::vector<std::string>{"", "cat#кошка", unshift("more")}));
}

TEST_F(DictFiles, WordListOfAFileLargerThanOnePiece)
{
    // Lines cut by the pieces, a line end between two pieces, a last line
    // without its line end.
    std::vector<Row> rows;
    for (int i = 0; i < 30000; ++i)
        rows.push_back({"слово" + std::to_string(i), std::string(static_cast<std::size_t>(i % 13), '#')});
    const std::string stored = encodeRows(rows) + shift("tail");
    const QString name = path("large.lofw");
    writeRaw(path("large.lofw"), stored);
    WordList fromFile, fromBytes;
    ASSERT_EQ(loadWordList(name, fromFile).file.status, FileStatus::Ok);
    ASSERT_EQ(decodeWordList(stored, fromBytes), LoadResult::Ok);
    // 30,000 rows, the empty entry 1 and the unterminated "tail" make 30,002.
    ASSERT_EQ(fromFile.total(), 30002);
    EXPECT_EQ(entries(fromFile), entries(fromBytes));
    EXPECT_EQ(fromFile.entry(30002), "tail");
    EXPECT_LE(fromFile.memoryBytes(), stored.size() + 6 * rows.size());

    // Told to stop, the load reads no further piece and keeps nothing.
    int asked = 0;
    // The callback answers true on its second call, so the load has already begun when it is
    // stopped. The count staying at 2 shows it isn't asked again. Cancelling is reported in its
    // own flag while the file status stays Ok, so callers have to check both.
    const WordListLoad stopped = loadWordList(name, fromFile, [&] { return ++asked == 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(stopped.file.status, FileStatus::Ok);
    EXPECT_EQ(fromFile.total(), 0);

    // Not a dictionary: refused, and an earlier list is gone.
    writeRaw(path("large.lofw"), shift("Lexor higher 1.7\n\r") + stored);
    EXPECT_EQ(loadWordList(name, fromFile).load, LoadResult::BadHeader);
    EXPECT_EQ(fromFile.total(), 0);
}

TEST_F(DictFiles, ReadFailures)
{
    // Starts non-empty to show that a failed read clears the buffer and doesn't leave old contents
    // for the caller to use.
    std::string bytes = "stale";
    FileResult r = readFile(path("missing.lofw"), bytes);
    EXPECT_EQ(r.status, FileStatus::OpenFailed);
    EXPECT_TRUE(bytes.empty());

    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.lofw"));
    r = readFile(path("folder.lofw"), bytes);
    EXPECT_EQ(r.status, FileStatus::OpenFailed);
    EXPECT_FALSE(r.error.empty());

#if defined(__linux__)
    // Opens fine, but reading at offset 0 fails (nothing is mapped there).
    if (QFile::exists("/proc/self/mem")) {
        r = readFile("/proc/self/mem", bytes);
        EXPECT_EQ(r.status, FileStatus::ReadFailed);
        EXPECT_NE(r.error.find("Ошибка чтения файла /proc/self/mem: "), std::string::npos) << r.error;
        EXPECT_TRUE(bytes.empty());
        WordList list;
        // Loads two entries first, so that the total of 0 afterwards proves the failed read
        // dropped the earlier list.
        ASSERT_EQ(decodeWordList(encodeRows({{"a", "b"}}), list), LoadResult::Ok);
        const WordListLoad loaded = loadWordList("/proc/self/mem", list);
        EXPECT_EQ(loaded.file.status, FileStatus::ReadFailed);
        EXPECT_EQ(loaded.file.error, r.error);
        EXPECT_EQ(list.total(), 0);
    }
#endif
    WordList list;
    EXPECT_EQ(loadWordList(path("missing.lofw"), list).file.status, FileStatus::OpenFailed);
    EXPECT_EQ(loadWordList(path("folder.lofw"), list).file.status, FileStatus::OpenFailed);
}

TEST_F(DictFiles, WriteIntoAPathBelowAFileFails)
{
    writeRaw(path("plain"), "x");
    // "plain" is a regular file, so no directory exists in which the new file could be created.
    // The write must fail at opening and leave "plain" as it was.
    const FileResult r = writeFileAtomic(path("plain/dict.lofw"), "data");
    EXPECT_EQ(r.status, FileStatus::OpenFailed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(readAll(path("plain")), "x");
}

#if defined(__unix__)
TEST_F(DictFiles, PermissionsAreHonouredAndTheOldFileKept)
{
    // Root ignores permissions: the reads and writes run as "nobody" then.
    writeRaw(path("secret.lofw"), "x");
    // Owner write permission only: even the owner can't read the file, so the check also holds
    // when the tests don't run as root.
    QFile::setPermissions(path("secret.lofw"), QFile::WriteOwner);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("ro"));
    writeRaw(path("ro/d.lofw"), "old");
    // Neither the folder nor the file may be written (a writable file in a
    // read-only folder is written in place).
    QFile::setPermissions(path("ro/d.lofw"), QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Others get execute permission on the temporary directory, which lets another user reach the
    // files in it by name. Without it every open would fail here, and the checks below would pass
    // for the wrong reason.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    // Problems are collected in the returned string; an empty result means that both the read and
    // the write were refused.
    const std::string result = lexor::test::runInChild([this] {
        std::string problems, bytes;
        if (const FileResult r = readFile(path("secret.lofw"), bytes); r.status != FileStatus::OpenFailed)
            problems += "unreadable file read: " + r.error + "; ";
        if (const FileResult r = writeFileAtomic(path("ro/d.lofw"), "new content"); r.status != FileStatus::OpenFailed)
            problems += "read-only file in a read-only folder: " + r.error + "; ";
        return problems;
    });
    // Write permission on the folder is given back before anything can leave the test, because the
    // entries of a read-only folder can't be deleted when the temporary directory is removed.
    QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(readAll(path("ro/d.lofw")), "old");
    EXPECT_EQ(entriesOf("ro"), QStringList{"d.lofw"});
}

TEST_F(DictFiles, FailedWriteKeepsTheOldFile)
{
    // A file size limit holds for root too, so this fault can be made anywhere.
    writeRaw(path("d.lofw"), "old");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    // Exceeding the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets the
    // write fail with an error that writeFileAtomic() can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileResult r = writeFileAtomic(path("d.lofw"), std::string(100000, 'n'));
    // The limit applies to the whole process, so it and the signal handler are restored before the
    // checks, which may themselves produce output. The 100,000 bytes are far above the 4096
    // allowed, so the write fails partway; the old contents and a listing with one name show that
    // the partial data was discarded.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.status, FileStatus::WriteFailed);
    EXPECT_NE(r.error.find("d.lofw"), std::string::npos) << r.error;
    EXPECT_EQ(readAll(path("d.lofw")), "old");
    EXPECT_EQ(entriesOf("."), QStringList{"d.lofw"});
}
#endif
