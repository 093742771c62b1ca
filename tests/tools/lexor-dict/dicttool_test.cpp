/*
 * Exercises the dictionary converter at three levels: parsing and file recognition on bytes in
 * memory, whole commands called in-process, and, in some tests, the started executable. The
 * fixture gives each command test a folder of its own, where files are made with the dictionary
 * library, a command is run on them, and the exit code, both streams and the files left behind are
 * compared. Exit code 0 means done, 1 a command that failed or was refused, and 2 a wrong command
 * line. Refusals matter as much as results: many tests check that the files were left untouched.
 */
#include "dicttool/dicttool.h"
#include "version/version.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <set>
#include <sstream>

#include <sys/stat.h>

using namespace lexor::dict;
using namespace lexor::dict::tool;
using namespace std::string_literals;

namespace {

// What a caller of the program would see: the exit code and the text of the two output streams,
// kept apart so that a test can require one of them to be empty.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs commands on files in a temporary folder. The helpers take bare file names and resolve them
// there, while run takes arguments exactly as given, so tests wrap file arguments in path().
class DictTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

    Outcome run(std::vector<std::string> args) const
    {
        std::ostringstream out, err;
        // The qualifier is needed: inside the class a bare run would find this member and not the
        // tool's function.
        const int code = tool::run(args, out, err);
        return {code, out.str(), err.str()};
    }

    void write(const char* name, std::string_view bytes) const
    {
        // A failed ASSERT leaves only this helper; the test goes on and is marked as failed.
        ASSERT_EQ(writeFileAtomic(QString::fromStdString(path(name)), bytes).status, FileStatus::Ok);
    }

    std::string read(const char* name) const
    {
        std::string bytes;
        if (readFile(QString::fromStdString(path(name)), bytes).status != FileStatus::Ok)
            return "<missing>";
        return bytes;
    }

    std::vector<Row> rowsOf(const char* name) const
    {
        std::vector<Row> rows;
        // Not fatal, so the caller still gets whatever rows were decoded and its own comparison
        // shows them.
        EXPECT_EQ(decodeRows(read(name), rows), LoadResult::Ok);
        return rows;
    }

    // A failed command: exit 1 and one line on standard error.
    static void expectFailure(const Outcome& o, const std::string& part)
    {
        EXPECT_EQ(o.code, 1);
        EXPECT_TRUE(o.out.empty()) << o.out;
        // With position 0 as the last place to look, rfind finds the text only at the very start,
        // which makes this a starts-with test.
        EXPECT_EQ(o.err.rfind("lexor-dict: ", 0), 0u) << o.err;
        // The first line break must be the last character, so the message is one complete line.
        // For empty text both sides would wrap to the same value; the prefix check above rules
        // that case out.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    }

    QTemporaryDir dir_;
};

// The notes of issue reports: lines as Lexor shows an entry, saved in
// Windows' Cyrillic code page (cp1251 bytes written out by hand), with
// Windows line ends.
const std::string kCp1251Notes = "Don't - \xED\xE5 \xED\xE0\xE4\xEE\r\n"   // не надо
                                 "I'm - \xFF\r\n"                          // я
                                 "You're - \xF2\xFB\r\n"                   // ты
                                 "It's - \xFD\xF2\xEE\r\n"                 // это
                                 "Can't - \xED\xE5 \xEC\xEE\xE3\xF3\r\n"   // не могу
                                 "Won't - \xED\xE5 \xE1\xF3\xE4\xF3\r\n";  // не буду
// The entries expected from the bytes above, shared by the parser test and by the import test that
// goes through files.
const std::vector<Row> kNotesRows = {{"Don't", "не надо"}, {"I'm", "я"},         {"You're", "ты"},
                                     {"It's", "это"},      {"Can't", "не могу"}, {"Won't", "не буду"}};

// UTF-16 with its byte order mark, as Windows' Notepad saves "Unicode".
std::string utf16(std::u16string_view text, bool bigEndian)
{
    // The mark is the unit FEFF in the chosen byte order, and it is all that tells a reader which
    // order follows.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        // Works on 16-bit units, not characters: the letter к, 043A, becomes 3A 04 in little
        // endian, and an emoji takes two units, each swapped on its own.
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// For text that must be accepted: a refusal fails the test and prints the parser's message, and
// the rows are returned for comparison.
std::vector<Row> parse(std::string_view text, TableFormat format)
{
    std::vector<Row> rows;
    std::string error;
    EXPECT_TRUE(parseTable(text, format, rows, error)) << error;
    return rows;
}

}  // namespace

TEST_F(DictTool, ExportImportRoundTrip)
{
    // Each row tries one thing the text form could lose: an entry with both sides empty, one side
    // empty, a tab or # in the translation, spaces at the ends, and a comma with a quote.
    const std::vector<Row> rows = {
        {"cat", "кошка"},          {},
        {"", "без слова"},         {"слово", ""},
        {"tab", "в\tпереводе"},    {"hash", "a#b"},
        {"  spaces ", " кругом "}, {"comma, quote\"", "x"},
    };
    write("d.lofw", encodeRows(rows));

    const Outcome toStdout = run({"export", path("d.lofw")});
    ASSERT_EQ(toStdout.code, 0) << toStdout.err;
    // The first five rows, one line each. The empty entry becomes a lone tab, not an empty line,
    // because import skips empty lines; a tab in a translation is written as it is, because import
    // splits at the first tab only.
    EXPECT_EQ(toStdout.out.rfind("cat\tкошка\n\t\n\tбез слова\nслово\t\ntab\tв\tпереводе\n", 0), 0u) << toStdout.out;

    ASSERT_EQ(run({"export", path("d.lofw"), path("d.tsv")}).code, 0);
    EXPECT_EQ(read("d.tsv"), toStdout.out);

    const Outcome imported = run({"import", path("d.tsv"), path("back.lofw")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("8 entries"), std::string::npos) << imported.out;
    // Compares the stored bytes and not just the rows, so a full round trip must reproduce the
    // dictionary exactly.
    EXPECT_EQ(read("back.lofw"), read("d.lofw"));

    const Outcome check = run({"check", path("back.lofw")});
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.out, "ok: 8 entries\n");
}

TEST(DictToolParse, TabSeparated)
{
    // Empty lines give nothing, but a line with only a tab is an empty entry. A line without a tab
    // is a word without translation, and tabs after the first stay in the translation. The literal
    // is split after the byte order mark because the hex escape would otherwise take in the c and
    // a of "cat".
    EXPECT_EQ(parse("\xEF\xBB\xBF"
                    "cat\tкошка\r\n\r\n\ndog\tсобака\nlonely\n\t\nmany\ta\tb\n",
                    TableFormat::Tsv),
              (std::vector<Row>{{"cat", "кошка"}, {"dog", "собака"}, {"lonely", ""}, {}, {"many", "a\tb"}}));
    EXPECT_EQ(parse("a, b\tc\n", TableFormat::Tsv), (std::vector<Row>{{"a, b", "c"}}));
    // No text is not an error for the parser; the import command is what refuses a file without
    // entries.
    EXPECT_EQ(parse("", TableFormat::Tsv), std::vector<Row>{});
}

TEST(DictToolParse, CommaSeparatedWithQuotes)
{
    // Spaces around a field are dropped, but those inside quotes stay, so the fourth line gives "
    // kept ". A doubled quote inside quotes is one quote, and a quote in the middle of an unquoted
    // field is an ordinary character. Lines with only empty fields give no entry, unlike the lone
    // tab in tab-separated text, and empty fields after the second are ignored.
    const std::string text = "\xEF\xBB\xBF"
                             "cat,кошка\r\n"
                             "\"one, two\",\"раз, \"\"два\"\"\"\n"
                             " spaced , кругом \n"
                             "  \" kept \" , \"\"\n"
                             "\n"
                             ",,\n"
                             "word\n"
                             "x,y,,\n"
                             "mid\"quote,#ok#";
    EXPECT_EQ(parse(text, TableFormat::Csv), (std::vector<Row>{
                                                 {"cat", "кошка"},
                                                 {"one, two", "раз, \"два\""},
                                                 {"spaced", "кругом"},
                                                 {" kept ", ""},
                                                 {"word", ""},
                                                 {"x", "y"},
                                                 {"mid\"quote", "#ok#"},
                                             }));
}

TEST(DictToolParse, GuessesTheFormat)
{
    // The .csv ending decides in any case of letters, even against a tab in the text.
    EXPECT_EQ(guessFormat("words.CSV", "a\tb\n"), TableFormat::Csv);
    EXPECT_EQ(guessFormat("words.txt", "a,b\n"), TableFormat::Csv);
    // One tab anywhere outweighs the comma in the line before it.
    EXPECT_EQ(guessFormat("words.txt", "a,b\nc\td\n"), TableFormat::Tsv);
    EXPECT_EQ(guessFormat("words.tsv", "plain\n"), TableFormat::Tsv);
    EXPECT_EQ(guessFormat("words.txt", "a - b, c\nd\n"), TableFormat::Lines);
    // The first line alone looks like dashed notes, but the second has its comma ahead of the
    // dash, and that makes the whole text comma-separated. In the case before, the comma comes
    // after the dash and belongs to the translation.
    EXPECT_EQ(guessFormat("words.txt", "a - b\nc,d - e\n"), TableFormat::Csv);
    EXPECT_EQ(guessFormat("words.txt", "a - b\tc\n"), TableFormat::Tsv);
    EXPECT_EQ(guessFormat("words.csv", "a - b\n"), TableFormat::Csv);
    // Every other byte of this text is part of a UTF-16 unit, so the guess must be made on decoded
    // text and not on the raw bytes.
    EXPECT_EQ(guessFormat("words.txt", utf16(u"a \u2014 b, c\n", true)), TableFormat::Lines);
}

// Text files as people have them, each read in the format guessed from its
// name and content, as import and the editor read them.
TEST(DictToolParse, ReadsTheTextsPeopleHave)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Row> rows;
    } cases[] = {
        {"notes.txt", kCp1251Notes, kNotesRows},
        // cp1251, tab-separated, LF only, guillemets.
        {"cp1251.txt",
         "\xCF\xF0\xE8\xE2\xE5\xF2\tHi\n\xCF\xEE\xEA\xE0\tBye, \xAB\xF1\xF7\xE0\xF1\xF2\xEB\xE8\xE2\xEE\xBB\n",
         {{"Привет", "Hi"}, {"Пока", "Bye, «счастливо»"}}},
        // An em dash (0x97), an en dash (0x96), a comma in the translation.
        {"cp1251-lines.txt",
         "cat \x97 \xEA\xEE\xF8\xEA\xE0, \xEA\xEE\xF2\n\xA8\xEB\xEA\xE0 \x96 tree\n",
         {{"cat", "кошка, кот"}, {"Ёлка", "tree"}}},
        {"utf16le.txt", utf16(u"cat\tкошка\r\ndog\tсобака\r\n", false), {{"cat", "кошка"}, {"dog", "собака"}}},
        {"utf16be.txt", utf16(u"cat \u2013 кошка\nsmile - 😀\n", true), {{"cat", "кошка"}, {"smile", "😀"}}},
        // As the word window shows entries, copied with their spaces.
        {"bom.txt",
         "\xEF\xBB\xBF cat - кошка \r\n dog - собака, пёс \r\n\r\nword only\r\n",
         {{"cat", "кошка"}, {"dog", "собака, пёс"}, {"word only", ""}}},
        // One line without a line end, as Notepad saves it.
        {"apostrophes.txt", "I'm - me, you're - you", {{"I'm", "me, you're - you"}}},
        {"mixed.txt", "cat,кошка - животное\n", {{"cat", "кошка - животное"}}},
        // A spreadsheet's export: byte order mark, CR LF, quotes.
        {"export.csv",
         "\xEF\xBB\xBFWord,Translation\r\n\"Don't, please\",\"не надо - прошу\"\r\n\"say \"\"hi\"\"\",\r\n",
         {{"Word", "Translation"}, {"Don't, please", "не надо - прошу"}, {"say \"hi\"", ""}}},
        // A Russian spreadsheet's: cp1251, semicolons.
        {"excel.csv",
         "\xD1\xEB\xEE\xE2\xEE;\xCF\xE5\xF0\xE5\xE2\xEE\xE4\r\ncat;\"\xEA\xEE\xF8\xEA\xE0; \xEA\xEE\xF2\"\r\nhi, "
         "there;\r\n",
         {{"Слово", "Перевод"}, {"cat", "кошка; кот"}, {"hi, there", ""}}},
    };
    // Goes through the same three steps for each file: it must be recognised as a table, its
    // format guessed, and the bytes parsed in that format. A wrong guess shows up as wrong rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyFile(c.name, c.bytes), FileKind::Table);
        std::vector<Row> rows;
        std::string error;
        EXPECT_TRUE(parseTable(c.bytes, guessFormat(c.name, c.bytes), rows, error)) << error;
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(DictToolParse, RejectsWhatADictionaryCannotHold)
{
    using Kind = TableProblem::Kind;
    const struct {
        // A std::string built from literals with the s suffix where zero bytes occur; a plain
        // pointer would end the text at the first of them.
        std::string text;
        TableFormat format;
        // Only the beginning of the expected message, so the tool may add more detail after it.
        // The line number counts from 1.
        const char* message;
        Kind kind;
    } cases[] = {
        {"a,b\n\"line\nbreak\",x\n", TableFormat::Csv, "line 2: a quoted field holds a line break",
         Kind::LineBreakInQuote},
        {"a,b\n\"line\rbreak\",x\n", TableFormat::Csv, "line 2: a quoted field holds a line break",
         Kind::LineBreakInQuote},
        {"a,b\n\"open,x", TableFormat::Csv, "line 2: a quoted field is not closed", Kind::UnclosedQuote},
        // No quote further on: the quote was never closed, whatever follows.
        {"a,b\n\"open,x\nc,d\n", TableFormat::Csv, "line 2: a quoted field is not closed", Kind::UnclosedQuote},
        {"\"a\"b,c\n", TableFormat::Csv, "line 1: text after a closing quote", Kind::TextAfterQuote},
        {"a,b\nx,y,z\n", TableFormat::Csv, "line 2: 3 fields", Kind::ExtraFields},
        {"a\rb,c\n", TableFormat::Csv, "line 1: a carriage return", Kind::CarriageReturn},
        {"ok\tfine\na\rb\tc\n", TableFormat::Tsv, "line 2: a carriage return", Kind::CarriageReturn},
        {"C#\tязык\n", TableFormat::Tsv, "line 1: the word \"C#\" holds '#'", Kind::HashInWord},
        {"x,y\n\"C#\",язык\n", TableFormat::Csv, "line 2: the word \"C#\" holds '#'", Kind::HashInWord},
        {"a\tb\nc\td\0e\n"s, TableFormat::Tsv, "line 2: a NUL byte", Kind::Nul},
        // Half a surrogate pair; a character cut off.
        {"\xFF\xFE"
         "a\0\n\0b\0\x00\xD8\t\0"s,
         TableFormat::Tsv, "line 2: UTF-16 text that is cut off", Kind::Utf16},
        {"\xFE\xFF"
         "\0a\0\t\0"s,
         TableFormat::Tsv, "line 1: UTF-16 text that is cut off", Kind::Utf16},
        {"\0a\0,\0b\0\n"s, TableFormat::Csv, "line 1: UTF-16 text without a byte order mark", Kind::Utf16},
        {"\xFF\xFE"
         "a\0\t\0\0\0"s,
         TableFormat::Tsv, "line 1: a NUL byte", Kind::Nul},
        // Latin-1: cp1251 would make Cyrillic letters inside Latin words.
        {"a\tb\nna\xEFve\tcaf\xE9\n", TableFormat::Tsv, "line 2: neither UTF-8 nor Russian text in cp1251",
         Kind::NotUtf8},
        {"\xC0\xAF\tb\n", TableFormat::Tsv, "line 1: neither UTF-8 nor", Kind::NotUtf8},          // overlong '/'
        {"\xCF\xF0\xE8\x98\tb\n", TableFormat::Tsv, "line 1: neither UTF-8 nor", Kind::NotUtf8},  // no 0x98 there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Starts with a leftover row, so the emptiness check at the end proves that a refused text
        // clears the output and does not merely add nothing to it.
        std::vector<Row> rows{{"stale", ""}};
        std::string error;
        TableProblem problem;
        EXPECT_FALSE(parseTable(c.text, c.format, rows, error, &problem));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_TRUE(rows.empty());
    }
}

// The editor opens dictionaries, imports text and refuses the rest, by
// content: a text file passes the lenient header test but is no dictionary.
TEST(DictToolParse, ClassifiesAFileByItsContent)
{
    // The name has little say. Tab-separated text called .lofw is still a table, and a dictionary
    // called .txt is still a dictionary. A .csv ending does help where content shows nothing: a
    // single word is a table there, while a line of prose in a .txt is neither. An empty .lofw
    // file counts as a dictionary.
    const struct {
        const char* name;
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"empty.lofw", "", FileKind::Dictionary},
        {"signature-only.lofw", encodeRows({}), FileKind::Dictionary},
        {"x.txt", encodeRows({{"cat", "кошка"}}), FileKind::Dictionary},
        // An older header, lower than the signature, with entries.
        {"old.lofw", shift("Lexor 1.0\n\r\n\r$\n\rword#слово\n\r"), FileKind::Dictionary},
        {"fruits.tsv", "apple\tяблоко\nbanana\tбанан\n", FileKind::Table},
        {"fruits.lofw", "apple\tяблоко\nbanana\tбанан\n", FileKind::Table},
        // Its apostrophe reads as a line end, its first line as a low header.
        {"a.txt", "a's\tэто\n", FileKind::Table},
        {"words.txt", "cat,кошка\n", FileKind::Table},
        {"words.csv", "cat\n", FileKind::Table},
        {"prose.txt", "just a line of prose\n", FileKind::Other},
        {"image.bin", "\x89PNG\r\n\x1a\n", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFile(c.name, c.bytes), c.kind) << c.name;
}

// A file is a dictionary when its first line is the signature, or when it
// reads back exactly as one: text that passes the lenient header test (an
// apostrophe is a stored line end) is imported or refused instead.
TEST(DictToolParse, OnlyWhatReadsBackExactlyIsADictionary)
{
    const std::string entries = "cat#кошка\n\rdog#собака\n\r";
    // Large enough to be checked in pieces, with a letter across two of them.
    std::string large = "Lexor 1.0\n\r\n\r$\n\ra#";
    // Pads the text to 65535 bytes, so the two bytes of ж fall on either side of the 65536 mark. A
    // check that looked at each 64 KiB piece alone would take the halves for broken UTF-8.
    large.append((1 << 16) - 1 - large.size(), 'x');
    large += "жук\n\r";
    // The signature earns trust that a lower header does not: with it, text that is not UTF-8 is
    // still a dictionary, and so is a file without entries in the test above. With a lower header
    // both are refused. The end mark is added outside shift, so it is stored as the plain byte 1A,
    // and only at the very end is it accepted.
    const struct {
        const char* what;
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"signature, text not UTF-8", encodeRows({{"caf\xE9", "x"}}), FileKind::Dictionary},
        {"empty first line", shift("\n\r\n\r$\n\r" + entries), FileKind::Dictionary},
        {"prefix of the signature, CR only", shift("Lexor\r\r$\rcat#кошка\rdog#"), FileKind::Dictionary},
        {"lower version, CR LF", shift("Lexor higher 1.5\r\n\r\n$\r\ncat#кошка\r\n"), FileKind::Dictionary},
        {"end mark at the end", shift("Lexor 1.0\n\r\n\r$\n\r" + entries) + "\x1A", FileKind::Dictionary},
        {"tab in a translation", shift("Lexor 1.0\n\r\n\r$\n\ra#b\tc\n\r"), FileKind::Dictionary},
        {"large", shift(large), FileKind::Dictionary},
        {"large, broken at the end", shift(large + "\xD0"), FileKind::Other},
        {"text after the end mark", shift("Lexor 1.0\n\r\n\r$\n\r") + "\x1A" + shift(entries), FileKind::Other},
        {"a line feed inside a line", shift("Lexor 1.0\n\r\n\r$\n\rcat\n#кошка\n\r"), FileKind::Other},
        {"lower header, text not UTF-8", shift("Lexor 1.0\n\r\n\r$\n\rcaf\xE9#x\n\r"), FileKind::Other},
        {"lower header, header alone", shift("Lexor 1.0\n\r\n\r$\n\r"), FileKind::Other},
        {"cp1251 notes", kCp1251Notes, FileKind::Table},
        {"cp1251 notes, LF", "Don't - \xED\xE5 \xED\xE0\xE4\xEE\nI'm - \xFF\nIt's - \xFD\xF2\xEE\n", FileKind::Table},
        {"UTF-8 notes", "Don't - не надо\nI'm - я\nIt's - это\n", FileKind::Table},
        {"UTF-16 notes", utf16(u"Don't - не надо\r\nI'm - я\r\nIt's - это\r\n", false), FileKind::Table},
        // No line end, no letter above ASCII: its spaces read as control characters.
        {"ASCII notes on one line", "Don't - no, I'm - me, it's - it", FileKind::Table},
        {"ASCII words on one line", "Don't'won't'can't'isn't", FileKind::Other},
    };
    for (const auto& c : cases) {
        // All cases share one neutral name, so nothing but the content can decide.
        EXPECT_EQ(classifyFile("words.txt", c.bytes), c.kind) << c.what;
        // The two functions must agree, because the commands and the editor would otherwise treat
        // the same file in different ways.
        EXPECT_EQ(isDictionary(c.bytes), c.kind == FileKind::Dictionary) << c.what;
    }
}

TEST_F(DictTool, FailuresWriteNothing)
{
    write("old.lofw", encodeRows({{"old", "старый"}}));
    const std::string old = read("old.lofw");
    // A header starting "Lexor higher 1.5" is accepted in the test above; this one says 1.7 and
    // must be refused.
    write("bad.lofw", shift("Lexor higher 1.7\n\r\n\r$\n\ra#b\n\r"));
    write("newline.csv", "a,b\n\"two\nlines\",x\n");
    // The tab is in the word. Exported as it stands, the line would be split at the first tab on
    // import and return as the word "a" with the translation "b", tab, "c".
    write("tab.lofw", encodeRows({{"a\tb", "c"}}));
    QDir(dir_.path()).mkdir("folder");

    expectFailure(run({"import", path("missing.tsv"), path("out.lofw")}), "cannot open");
    expectFailure(run({"import", path("newline.csv"), path("out.lofw")}), "line 2: a quoted field holds a line break");
    // Permission to replace the output is not enough: the text has to parse first, and the old
    // dictionary must survive the failure.
    expectFailure(run({"import", "--force", path("newline.csv"), path("old.lofw")}), "line 2");
    // A folder can exist and still not be readable as a file, so it gets the same answer as a
    // missing one.
    expectFailure(run({"import", path("folder"), path("out.lofw")}), "cannot open");
    expectFailure(run({"export", path("missing.lofw"), path("out.tsv")}), "cannot open");
    expectFailure(run({"export", path("bad.lofw"), path("out.tsv")}), "is not a Lexor dictionary");
    expectFailure(run({"export", path("tab.lofw"), path("out.tsv")}), "holds a tab");
    // Without an output file the text would go to standard output, which expectFailure requires to
    // be empty, so the entries must be checked before the first one is printed.
    expectFailure(run({"export", path("tab.lofw")}), "holds a tab");
    // Input and output are the same file here, and the user is asked for another output.
    expectFailure(run({"export", path("old.lofw"), path("old.lofw")}), "choose another output file");
    expectFailure(run({"check", path("bad.lofw")}), "is not a Lexor dictionary");
    expectFailure(run({"check", path("missing.lofw")}), "cannot open");

    EXPECT_EQ(read("old.lofw"), old);
    EXPECT_EQ(read("out.lofw"), "<missing>");
    EXPECT_EQ(read("out.tsv"), "<missing>");
    // The four files are the ones written at the start; the folder is not counted. Hidden files
    // are listed too, so a temporary file left by a failed write would raise the number.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// Export writes text, so it never writes over a dictionary: a name ending in
// ".lofw" or a file that reads as one is refused even with --force, any
// other existing file is replaced only with --force.
TEST_F(DictTool, ExportNeverWritesOverADictionary)
{
    write("main.lofw", encodeRows({{"cat", "кошка"}}));
    write("list.txt", "dog\tсобака\n");
    // The name does not end in .lofw, so only its content can protect this file.
    write("main.LOFW.bak", encodeRows({{"cat", "кошка"}}));
    const std::string dictionary = read("main.lofw");

    // Arguments swapped: the text file passes the lenient header test.
    expectFailure(run({"export", path("list.txt"), path("main.lofw")}), "never replaces a dictionary");
    expectFailure(run({"export", "--force", path("list.txt"), path("main.lofw")}), "never replaces a dictionary");
    // The reverse case: new.lofw does not exist, so there is no content to look at and the name
    // alone is the reason to refuse.
    expectFailure(run({"export", "--force", path("main.lofw"), path("new.lofw")}), "is named as a dictionary");
    expectFailure(run({"export", "--force", path("main.lofw"), path("main.LOFW.bak")}), "never replaces a dictionary");
    // Compared after both swapped calls, of which the second had --force.
    EXPECT_EQ(read("main.lofw"), dictionary);
    EXPECT_EQ(read("new.lofw"), "<missing>");

    // Text export wrote before, and text that merely sorts low, as this
    // list does ("d" < "L"), is replaced when asked to.
    expectFailure(run({"export", path("main.lofw"), path("list.txt")}), "add --force");
    EXPECT_EQ(read("list.txt"), "dog\tсобака\n");
    // The option stands between the two file names, so options are accepted at any place after the
    // command.
    const Outcome forced = run({"export", path("main.lofw"), "--force", path("list.txt")});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(read("list.txt"), "cat\tкошка\n");
}

TEST_F(DictTool, ExportRefusesTextThatIsNotUtf8)
{
    // Import would refuse the result, so the round trip would break.
    write("latin1.lofw", encodeRows({{"ok", "fine"}, {"caf\xe9", "x"}}));
    expectFailure(run({"export", path("latin1.lofw"), path("out.tsv")}), "entry 2: not UTF-8");
    // The good entry comes first, yet nothing may reach standard output, as expectFailure checks.
    expectFailure(run({"export", path("latin1.lofw")}), "entry 2: not UTF-8");
    EXPECT_EQ(read("out.tsv"), "<missing>");
}

TEST_F(DictTool, LeadingByteOrderMarkInAWordSurvivesTheRoundTrip)
{
    // Import drops one leading byte order mark as a sign of the encoding, so the first word would
    // lose its own unless export allows for that. In the second row the mark is the whole word and
    // stands in the middle of the text, where it has to pass unchanged.
    const std::vector<Row> rows = {{"\xEF\xBB\xBFword", "с меткой"}, {"\xEF\xBB\xBF", ""}};
    write("bom.lofw", encodeRows(rows));
    ASSERT_EQ(run({"export", path("bom.lofw"), path("bom.tsv")}).code, 0);
    const Outcome back = run({"import", path("bom.tsv"), path("back.lofw")});
    ASSERT_EQ(back.code, 0) << back.err;
    // Compares with the rows that went in; a lost mark would print like the right word but differ
    // by three bytes.
    EXPECT_EQ(rowsOf("back.lofw"), rows);
}

#ifndef _WIN32
// A FIFO as input or output: refused at once (a plain open would wait for a
// writer for ever), and an output FIFO is not replaced by a regular file.
TEST_F(DictTool, SpecialFilesAreRefused)
{
    write("words.tsv", "cat\tкошка\n");
    write("words.lofw", encodeRows({{"cat", "кошка"}}));
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    expectFailure(run({"check", fifo}), "cannot open");
    expectFailure(run({"import", fifo, path("out.lofw")}), "cannot open");
    // With --force the check for an existing output can't be the reason, so it is the kind of file
    // that is refused.
    expectFailure(run({"import", "--force", path("words.tsv"), fifo}), "not a regular file");
    expectFailure(run({"export", "--force", path("words.lofw"), fifo}), "not a regular file");
    struct stat st {};
    // lstat only asks for the file's type and opens nothing, so the check itself can't hang, and a
    // link put in the FIFO's place would not be followed.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

// Import replaces an existing output only with --force, and text that gives
// no entry never replaces anything.
TEST_F(DictTool, ImportReplacesOnlyWithForce)
{
    write("old.lofw", encodeRows({{"old", "старый"}}));
    const std::string old = read("old.lofw");
    write("notes.txt", "my notes\n");
    write("in.csv", "new,новый\n");
    // Three lines that are not empty as bytes but hold no entry: a blank line, a comma between
    // spaces, and a quoted empty field.
    write("empty.csv", "\n , \n\"\",\n");
    expectFailure(run({"import", path("in.csv"), path("old.lofw")}), "exists; add --force");
    // The need for --force covers any existing file, not only dictionaries.
    expectFailure(run({"import", path("in.csv"), path("notes.txt")}), "exists; add --force");
    expectFailure(run({"import", "--force", path("empty.csv"), path("old.lofw")}), "holds no entries");
    // Here the output does not exist yet, so the refusal must also come before the file is
    // created.
    expectFailure(run({"import", path("empty.csv"), path("new.lofw")}), "holds no entries");
    EXPECT_EQ(read("old.lofw"), old);
    EXPECT_EQ(read("notes.txt"), "my notes\n");
    EXPECT_EQ(read("new.lofw"), "<missing>");

    ASSERT_EQ(run({"import", "--force", path("in.csv"), path("old.lofw")}).code, 0);
    // The old entry is gone: import replaces the dictionary and does not add to it.
    EXPECT_EQ(rowsOf("old.lofw"), (std::vector<Row>{{"new", "новый"}}));
    write("in.txt", "new,новый\n");
    // The option overrides the guess, which would be commas for this text. Read as tab-separated
    // it has no tab, so the whole line becomes the word and the translation stays empty.
    ASSERT_EQ(run({"import", "--tsv", "--force", path("in.txt"), path("old.lofw")}).code, 0);
    EXPECT_EQ(rowsOf("old.lofw"), (std::vector<Row>{{"new,новый", ""}}));
}

#ifdef LEXOR_DICT_EXE
// The program itself: what a shell sees of a refused import.
TEST_F(DictTool, ImportProcessExitsNonZeroAndWritesNothing)
{
    write("main.lofw", encodeRows({{"cat", "кошка"}}));
    const std::string dictionary = read("main.lofw");
    // No bytes at all, where the test above uses blank lines and empty fields; both must end in
    // the same message.
    write("empty.csv", "");
    write("t.tsv", "dog\tсобака\n");
    write("notes.txt", "notes\n");
    // Arguments go to the program as a list without a shell, so paths need no quoting. Gives the
    // exit code and standard error; a program that hangs fails the test after 30 seconds.
    const auto runProcess = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(LEXOR_DICT_EXE), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::make_pair(p.exitCode(), p.readAllStandardError().toStdString());
    };
    const auto q = [this](const char* name) { return QString::fromStdString(path(name)); };
    // Even --force must not let an empty list wipe out a dictionary that holds words.
    const auto empty = runProcess({"import", "--force", q("empty.csv"), q("main.lofw")});
    EXPECT_EQ(empty.first, 1);
    EXPECT_NE(empty.second.find("holds no entries"), std::string::npos) << empty.second;
    const auto notes = runProcess({"import", q("t.tsv"), q("notes.txt")});
    EXPECT_EQ(notes.first, 1);
    EXPECT_NE(notes.second.find("add --force"), std::string::npos) << notes.second;
    EXPECT_EQ(read("main.lofw"), dictionary);
    EXPECT_EQ(read("notes.txt"), "notes\n");
    // The same command as the refused one plus --force, so the refusal above was due to the
    // existing file alone.
    EXPECT_EQ(runProcess({"import", "--force", q("t.tsv"), q("notes.txt")}).first, 0);
    EXPECT_EQ(rowsOf("notes.txt"), (std::vector<Row>{{"dog", "собака"}}));
}
#endif

TEST_F(DictTool, CommandLine)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("lexor-dict import"), std::string::npos);
    // Help wins over the missing file name; check without any argument is an error in the list
    // below.
    EXPECT_EQ(run({"check", "-h"}).code, 0);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    // The title macro is a string literal joined to its neighbours by the compiler, and the build
    // number is a number that has to be converted.
    EXPECT_EQ(version.out, "lexor-dict (" LEXOR_PROGRAM_TITLE ", build " + std::to_string(LEXOR_BUILD_NUMBER) + ")\n");

    // Code 2 must be given before any file is touched: "a" does not exist in most of these calls,
    // and trying to open it would end in code 1. The last two show that options of import are not
    // accepted by check.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                      {"frobnicate"},
                                                                                      {"check"},
                                                                                      {"check", "a", "b"},
                                                                                      {"export"},
                                                                                      {"export", "a", "b", "c"},
                                                                                      {"import", "a"},
                                                                                      {"import", "--xml", "a", "b"},
                                                                                      {"check", "--csv", "a"},
                                                                                      {"check", "--force", "a"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.code, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(o.err.rfind("lexor-dict: ", 0), 0u) << o.err;
    }
}

// The tool decides as the editor does: notes are imported, never checked,
// exported or guarded as a dictionary; a dictionary is never imported.
TEST_F(DictTool, NotesAreTextAndDictionariesAreNot)
{
    // Russian notes in cp1251 with apostrophes, the kind of text that can pass for a dictionary
    // header, so each command has to look further than the header.
    write("notes.txt", kCp1251Notes);
    write("main.lofw", encodeRows({{"cat", "кошка"}}));
    expectFailure(run({"check", path("notes.txt")}), "is not a Lexor dictionary");
    expectFailure(run({"export", path("notes.txt")}), "is not a Lexor dictionary");
    expectFailure(run({"import", path("main.lofw"), path("out.lofw")}), "is a Lexor dictionary; import reads text");
    EXPECT_EQ(read("out.lofw"), "<missing>");

    const Outcome imported = run({"import", path("notes.txt"), path("notes.lofw")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(rowsOf("notes.lofw"), kNotesRows);
    // Import only reads its source: the text keeps its old encoding and line ends although its
    // words were converted.
    EXPECT_EQ(read("notes.txt"), kCp1251Notes);

    // Text, so export may replace it when told to.
    expectFailure(run({"export", path("main.lofw"), path("notes.txt")}), "add --force");
    // Succeeds because the notes are recognised as text. Had they been taken for a dictionary,
    // export would refuse them even with --force.
    ASSERT_EQ(run({"export", "--force", path("main.lofw"), path("notes.txt")}).code, 0);
    EXPECT_EQ(read("notes.txt"), "cat\tкошка\n");
}

#ifdef LEXOR_SAMPLE_WORDS
TEST(DictSample, WordListIsCleanAndLargeEnough)
{
    std::string text;
    ASSERT_EQ(readFile(LEXOR_SAMPLE_WORDS, text).status, FileStatus::Ok);
    std::vector<Row> rows;
    std::string error;
    // Fatal, because the checks below mean nothing on rows that were not parsed.
    ASSERT_TRUE(parseTable(text, TableFormat::Tsv, rows, error)) << error;
    EXPECT_GE(rows.size(), 300u);
    std::set<std::string> seen;
    for (const Row& r : rows) {
        // insert reports false in second when the word is already there. Words are compared byte
        // by byte, so two spellings that differ in a capital letter count as different.
        EXPECT_TRUE(seen.insert(r.word).second) << "twice: " << r.word;
        EXPECT_FALSE(r.word.empty());
        EXPECT_FALSE(r.translation.empty()) << r.word;
        // The parser keeps every tab after the first in the translation, so a line with a third
        // column would pass unnoticed without this.
        EXPECT_EQ(r.translation.find('\t'), std::string::npos) << r.word;
    }
}
#endif

#ifdef LEXOR_HAVE_LEARNING
// stats reads the progress store and never writes it: without one every
// word is new, and a damaged one is reported and left where it is.
TEST_F(DictTool, StatsCountsFromTheStoreAndLeavesItAlone)
{
    write("words.lofw", encodeRows({{"cat", "кошка"}, {"dog", "собака"}, {"cat", "кошка"}}));
    // The store is named but does not exist, which is a normal state and not an error.
    const Outcome none = run({"stats", "--store", path("lexor-progress.sqlite"), path("words.lofw")});
    EXPECT_EQ(none.code, 0) << none.err;
    // The repeated line is one word.
    EXPECT_EQ(none.out, "new: 2\nlearning: 0\nknown: 0\ndue today: 0\n");
    // Counting must not create the store, as merely opening a SQLite database for writing could
    // do.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("lexor-progress.sqlite"))));

    // The option without its value, and then two dictionaries where one is expected, are wrong
    // command lines and not failed commands.
    EXPECT_EQ(run({"stats", "--store"}).code, 2);
    EXPECT_EQ(run({"stats", path("words.lofw"), path("words.lofw")}).code, 2);
    expectFailure(run({"stats", path("missing.lofw")}), "cannot open");

    // Longer than the header of a SQLite file but without its opening text, so it can't be read as
    // a database.
    write("damaged.sqlite", std::string(3000, 'x'));
    // Runs the executable itself, so the exit code and the message on standard error are those
    // that a shell would get.
    QProcess tool;
    tool.start(QStringLiteral(LEXOR_DICT_EXE),
               {QStringLiteral("stats"), QStringLiteral("--store"), QString::fromStdString(path("damaged.sqlite")),
                QString::fromStdString(path("words.lofw"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardError().startsWith("lexor-dict: cannot read the progress store"));
    EXPECT_EQ(read("damaged.sqlite"), std::string(3000, 'x'));
    // The pattern also matches names with something added after .sqlite, such as a journal or a
    // copy set aside, so a count of one shows that nothing was put next to the damaged file.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("damaged.sqlite*")}).size(), 1);
}
#endif
