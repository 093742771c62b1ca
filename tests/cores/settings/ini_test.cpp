// The INI reader and writer: what it reads, where it writes, and that
// everything it does not change comes back as it was.
#include "settings/cp1251.h"
#include "settings/inifile.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <cstdint>
#include <string>

#ifdef __unix__
#include <sys/resource.h>
#include <unistd.h>
#endif

using lexor::settings::IniFile;
using lexor::settings::parseInteger;

namespace {

// Reads without QIODevice::Text, so line ends are not translated and CR LF can be compared byte
// for byte. A file that cannot be opened gives a marker text, which then shows up in the failed
// comparison.
std::string readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes on.
// The file is closed when f goes out of scope, so the bytes are written out before the caller
// loads them.
void writeBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

}  // namespace

// ---- Reading ---------------------------------------------------------------

struct ReadCase {
    // Shown through SCOPED_TRACE when the row fails.
    const char* name;
    std::string text;
    // The names as the caller asks for them; their letter case may differ from that in the text.
    const char* section;
    const char* key;
    // nullopt means that the key was not found, which is not the same as a key with an empty
    // value.
    std::optional<std::string> expected;
};

// Each row parses its own text and looks up one key. Blanks and control bytes around a value go
// first, then one pair of equal quote marks, so blanks inside the quotes stay. A lookup ends with
// the first section of a matching name: in the row with [S] and a later [s], k is absent although
// the second section has it. A line with half a bracket opens no section, so the key below it
// belongs to none.
TEST(IniRead, LineRules)
{
    const ReadCase cases[] = {
        {"plain", "[S]\nk=v\n", "S", "k", "v"},
        {"names ignore letter case", "[sEcTiOn]\nMyKey=v\n", "SECTION", "mykey", "v"},
        {"blanks and control bytes trimmed", "  \t[S]\t \n\t k \t=\t v \x01\n", "S", "k", "v"},
        {"blanks inside a section name", "[ S ]\nk=v\n", "S", "k", "v"},
        {"inner blanks of a value kept", "[S]\nk = a  b \n", "S", "k", "a  b"},
        {"split at the first =", "[S]\nk = a=b = c\n", "S", "k", "a=b = c"},
        {"empty value is present", "[S]\nk=\n", "S", "k", ""},
        {"double quotes removed", "[S]\nk=\" a \"\n", "S", "k", " a "},
        {"single quotes removed", "[S]\nk='a'\n", "S", "k", "a"},
        {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
        {"one quote mark alone stays", "[S]\nk=\"\n", "S", "k", "\""},
        {"mixed quote marks stay", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
        {"quote only at the start stays", "[S]\nk=\"a\n", "S", "k", "\"a"},
        {"quotes inside stay", "[S]\nk=a\"b\"c\n", "S", "k", "a\"b\"c"},
        {"first of duplicate keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"first of duplicate sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
        {"key only in a later duplicate section", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        {"comment is no key", "[S]\n;k=v\n", "S", "k", std::nullopt},
        {"indented comment is no key", "[S]\n  ; k=v\n", "S", "k", std::nullopt},
        {"key before any section", "k=v\n[S]\n", "S", "k", std::nullopt},
        {"key of another section", "[S]\n[T]\nk=v\n", "S", "k", std::nullopt},
        {"missing section", "[T]\nk=v\n", "S", "k", std::nullopt},
        {"stray line ignored", "[S]\nno equals sign here\nk=v\n", "S", "k", "v"},
        {"CR line ends", "[S]\rk=v\rx=y", "S", "k", "v"},
        {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"no final line end", "[S]\nk=v", "S", "k", "v"},
        {"byte order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
        {"UTF-8 value", "[S]\nk=Шрифт «Ё»\n", "S", "k", "Шрифт «Ё»"},
        {"half a bracket is no section", "[S\nk=v\n", "S", "k", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini(c.text);
        EXPECT_EQ(ini.value(c.section, c.key), c.expected);
    }
}

// readString falls back to the default only for a missing key. readInteger also does so when the
// key is there but its value is no integer in range.
TEST(IniRead, ReadStringAndIntegerDefaults)
{
    // Blanks and quotes are gone before the number is parsed, so "num = 42 " gives 42 although
    // parseInteger itself refuses a leading blank. 4294967296 is 2 to the 32nd: cut to 32 bits it
    // would give 0, so the default 7 shows that it was refused and not wrapped.
    const IniFile ini("[S]\nempty=\nword=abc\nnum = 42 \nhex=$1F\nquoted='20'\nbig=4294967296\n");
    EXPECT_EQ(ini.readString("S", "empty", "def"), "");
    EXPECT_EQ(ini.readString("S", "missing", "def"), "def");
    EXPECT_EQ(ini.readInteger("S", "num", 7), 42);
    EXPECT_EQ(ini.readInteger("S", "hex", 7), 31);
    EXPECT_EQ(ini.readInteger("S", "quoted", 7), 20);
    EXPECT_EQ(ini.readInteger("S", "empty", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "word", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "big", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "missing", 7), 7);
}

// The whole text must be a number: 12a and 1e3 are refused, not read as 12 and 1. A decimal number
// may have one sign and must fit an int. The $ form takes up to eight digits as a 32-bit pattern,
// so $80000000 is INT_MIN, and $000000001 is refused for its ninth digit although its value would
// be 1. A sign and $ do not go together.
TEST(IniRead, ParseIntegerTable)
{
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$FF", 255},
        {"$ff", 255},
        {"$0", 0},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"$FFFFFFFF", -1},
        {"$00000001", 1},
        {"$100000000", std::nullopt},
        {"$000000001", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"--1", std::nullopt},
        {"-$10", std::nullopt},
        {"$-1", std::nullopt},
        {"$G0", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {"1 2", std::nullopt},
        {" 12", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1.5", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit is no digit here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInteger(c.text), c.expected);
    }
}

// ---- Writing ---------------------------------------------------------------

TEST(IniWrite, PlacementRules)
{
    // The input has LF line ends and blanks around the equals signs. Untouched lines keep their
    // blanks, but text() ends every line with CR LF, because the first line end found does not set
    // the style for the rest.
    IniFile ini("[TextOut]\n"
                "Font = Arial\n"
                "Size = 12\n"
                "\n"
                "[Status]\n"
                "WordCount=5\n");
    ini.writeInteger("TextOut", "Size", 20);         // replaced where it stands
    ini.writeString("textout", "Color", "clRed");    // after the last key of its section
    ini.writeString("General", "Dic", "main.lofw");  // new section at the end
    ini.writeInteger("status", "wordcount", 7);      // program's spelling of the key
    ini.writeString("General", "Path", "a = b");     // second key of the new section
    // Color stands above the empty line, since a new key goes after the last key of its section
    // and not at the section's end. An empty line is put before [General], as the text did not end
    // in one.
    EXPECT_EQ(ini.text(), "[TextOut]\r\n"
                          "Font = Arial\r\n"
                          "Size=20\r\n"
                          "Color=clRed\r\n"
                          "\r\n"
                          "[Status]\r\n"
                          "wordcount=7\r\n"
                          "\r\n"
                          "[General]\r\n"
                          "Dic=main.lofw\r\n"
                          "Path=a = b\r\n");
}

// Makes the same write, k=v into [S], on each text and compares the whole result, so a line that
// is lost or moved shows up as well.
TEST(IniWrite, EdgesOfPlacement)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The place of a new key is found from the last key line of the first matching section. In
    // "a=1, junk, b=2, junk2" that line is b=2, so k=v lands between it and junk2; a section
    // without keys takes it right below the header. A new section gets an empty line before it,
    // unless the file is empty or already ends in one.
    const Case cases[] = {
        {"empty file: no leading empty line", "", "[S]\r\nk=v\r\n"},
        {"file ending in a blank line gets no second one", "[A]\na=1\n\n", "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"no line end at the end", "[A]\na=1", "[A]\r\na=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"section without keys: right after its header", "[S]\n\n[B]\n", "[S]\r\nk=v\r\n\r\n[B]\r\n"},
        {"comments after the last key stay below it", "[S]\na=1\n; about B\n[B]\n",
         "[S]\r\na=1\r\nk=v\r\n; about B\r\n[B]\r\n"},
        {"stray lines between keys keep their place", "[S]\na=1\njunk\nb=2\njunk2\n",
         "[S]\r\na=1\r\njunk\r\nb=2\r\nk=v\r\njunk2\r\n"},
        {"first of duplicate keys replaced", "[S]\nK = 1\nk=2\n", "[S]\r\nk=v\r\nk=2\r\n"},
        {"first of duplicate sections written", "[S]\na=1\n[S]\nk=2\n", "[S]\r\na=1\r\nk=v\r\n[S]\r\nk=2\r\n"},
        {"quoted value replaced plain", "[S]\nk=\"old\"\n", "[S]\r\nk=v\r\n"},
        {"key before any section is not this key", "k=1\n", "k=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[S]\nk=1\n", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(c.before);
        ini.writeString("S", "k", "v");
        EXPECT_EQ(ini.text(), c.after);
    }
}

TEST(IniWrite, ValuesAreWrittenPlainAndReadBack)
{
    IniFile ini;
    // Nothing is escaped on writing, backslashes included, so a path stands in the file as the
    // user would type it.
    ini.writeString("S", "path", "C:\\Мои слова\\english.lofw");
    // Needs no quotes: a line is split at its first equals sign, so the rest of the value comes
    // back whole.
    ini.writeString("S", "eq", "a=b;c");
    // CR and LF each become one blank, hence the two blanks in the expected text. Written as they
    // are, they would end the line, and "two" would become a stray line that no key owns.
    ini.writeString("S", "broken", "one\r\ntwo");
    ini.writeInteger("S", "min", INT_MIN);
    EXPECT_EQ(ini.text(),
              "[S]\r\npath=C:\\Мои слова\\english.lofw\r\neq=a=b;c\r\nbroken=one  two\r\nmin=-2147483648\r\n");
    // Parses the written text anew, so the checks cover what a later start would read and not what
    // ini holds in memory.
    const IniFile again(ini.text());
    EXPECT_EQ(again.value("S", "path"), "C:\\Мои слова\\english.lofw");
    EXPECT_EQ(again.value("S", "eq"), "a=b;c");
    EXPECT_EQ(again.readInteger("S", "min", 0), INT_MIN);
}

// A file written by hand: comments, extra keys and sections, lower-case
// names and the user's own spacing all survive a full save of the options
// and the exit write.
TEST(IniWrite, HandMadeFileSurvivesWrites)
{
    // The names here are in lower case, while the calls below use the program's spelling. Each
    // call must find the existing line or section; if one did not, the result would have a second
    // [TextOut] or a default in place of the user's value.
    IniFile ini("; Lexor settings, edited by hand\n"
                "[general]\n"
                "dic = \"words/english.lofw\"\n"
                "\n"
                "; look of the words\n"
                "[textout]\n"
                "font = 'Times New Roman'\n"
                "color = clred\n"
                "size = 20\n"
                "myOwnKey = keep me\n"
                "; end of text settings\n"
                "\n"
                "[Extra]\n"
                "Foo = bar\n"
                "just some words\n");
    // The options window's Save, in its order.
    ini.writeString("TextOut", "Font", ini.readString("TextOut", "Font", "Tahoma"));
    // The file has no BgColor, so the line goes below myOwnKey, the last key of [textout], and
    // above the closing comment. Interval, Delay and the other new keys follow it in the order of
    // the calls.
    ini.writeString("TextOut", "BgColor", "$00C08000");
    // Replaces the line where it stands, so Color stays between Font and Size, ahead of BgColor
    // although it is written later.
    ini.writeString("TextOut", "Color", "clRed");
    // The stored 20 is read and written back; the default 18 would appear only if the lookup
    // missed the lower-case key.
    ini.writeInteger("TextOut", "Size", ini.readInteger("TextOut", "Size", 18));
    ini.writeInteger("TextOut", "Interval", 5);
    ini.writeInteger("TextOut", "Delay", 15);
    ini.writeInteger("TextOut", "Alpha", 100);
    // readString returns the path without its quotes, and the line is written plain, so the quotes
    // are gone after the first save. The value stays the same when read.
    ini.writeString("General", "Dic", ini.readString("General", "Dic", "main.lofw"));
    ini.writeInteger("TextOut", "Style", 0);
    ini.writeInteger("TextOut", "Position", 3);
    ini.writeInteger("TextOut", "Beep", 0);
    ini.writeInteger("TextOut", "Blink", 0);
    // The exit write.
    ini.writeInteger("Status", "WordCount", 17);

    // Section headers keep the user's spelling, as a write replaces the key line only. Lines that
    // no call names, such as myOwnKey and the stray one in [Extra], come back with their own
    // spacing.
    EXPECT_EQ(ini.text(), "; Lexor settings, edited by hand\r\n"
                          "[general]\r\n"
                          "Dic=words/english.lofw\r\n"
                          "\r\n"
                          "; look of the words\r\n"
                          "[textout]\r\n"
                          "Font=Times New Roman\r\n"
                          "Color=clRed\r\n"
                          "Size=20\r\n"
                          "myOwnKey = keep me\r\n"
                          "BgColor=$00C08000\r\n"
                          "Interval=5\r\n"
                          "Delay=15\r\n"
                          "Alpha=100\r\n"
                          "Style=0\r\n"
                          "Position=3\r\n"
                          "Beep=0\r\n"
                          "Blink=0\r\n"
                          "; end of text settings\r\n"
                          "\r\n"
                          "[Extra]\r\n"
                          "Foo = bar\r\n"
                          "just some words\r\n"
                          "\r\n"
                          "[Status]\r\n"
                          "WordCount=17\r\n");
}

// Starts from no text at all, so the result shows the order that the calls alone produce.
TEST(IniWrite, OptionsSaveIntoEmptyFile)
{
    IniFile ini;
    ini.writeString("TextOut", "Font", "Tahoma");
    ini.writeString("TextOut", "BgColor", "$00C08000");
    ini.writeString("TextOut", "Color", "clWhite");
    ini.writeInteger("TextOut", "Size", 18);
    ini.writeInteger("TextOut", "Interval", 5);
    ini.writeInteger("TextOut", "Delay", 15);
    ini.writeInteger("TextOut", "Alpha", 100);
    // Opens [General] while [TextOut] is still being filled. The four keys written after it must
    // go back up into [TextOut], so sections stand in the order of their first write and keys in
    // the order of the calls.
    ini.writeString("General", "Dic", "main.lofw");
    ini.writeInteger("TextOut", "Style", 0);
    ini.writeInteger("TextOut", "Position", 3);
    ini.writeInteger("TextOut", "Beep", 0);
    ini.writeInteger("TextOut", "Blink", 0);
    EXPECT_EQ(ini.text(), "[TextOut]\r\nFont=Tahoma\r\nBgColor=$00C08000\r\nColor=clWhite\r\nSize=18\r\n"
                          "Interval=5\r\nDelay=15\r\nAlpha=100\r\nStyle=0\r\nPosition=3\r\nBeep=0\r\nBlink=0\r\n"
                          "\r\n[General]\r\nDic=main.lofw\r\n");
}

// Bytes that are no INI text at all: no crash, and what is written can be read back.
TEST(IniWrite, GarbageInput)
{
    std::string garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // product wraps at 32 bits, which is well defined.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte of the state, because the low bits of such a generator repeat after a
        // short period.
        garbage += static_cast<char>(seed >> 24);
    }
    // A single line of 1 MiB with no header, no equals sign and no line end.
    const std::string noNewlines(1 << 20, 'x');
    // An array, so that sizeof counts the bytes behind each NUL; the last one, the terminator, is
    // taken off below. A string built from the bare pointer would end at the first NUL, right
    // after "k" in the second line.
    const char nulLines[] = "[S]\nk\0x=1\n\0\0k\0=\0v\0\n";
    const std::string nulBytes = std::string(nulLines, sizeof nulLines - 1) + std::string(5000, '\0');
    // The list holds pointers because a list of strings would copy each text, one of them 1 MiB
    // long.
    for (const std::string* text : std::initializer_list<const std::string*>{&garbage, &noNewlines, &nulBytes}) {
        IniFile ini(*text);
        (void)ini.value("TextOut", "Color");
        (void)ini.readInteger("TextOut", "Size", 16);
        ini.writeString("TextOut", "Color", "clRed");
        ini.writeInteger("Status", "WordCount", 9);
        // Only a second parse shows that the new lines did not run into the unreadable bytes
        // before them.
        const IniFile again(ini.text());
        EXPECT_EQ(again.value("TextOut", "Color"), "clRed");
        EXPECT_EQ(again.readInteger("Status", "WordCount", 0), 9);
    }
    // A NUL inside a name keeps it from matching; NULs at the ends are trimmed.
    EXPECT_EQ(IniFile(nulBytes).value("S", "k"), "v");
}

// ---- Files -----------------------------------------------------------------

TEST(IniFileIo, MissingFileReadsEmptyAndExitWriteCreatesStatusOnly)
{
    // The folder and what is in it are removed when dir goes out of scope, also when an ASSERT
    // leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("lexor.ini").toStdString();
    IniFile ini;
    // A marker that load() must leave alone: a missing file is a success with empty content, not
    // an error.
    std::string error = "untouched";
    // Starts as false, so the true expected below can only come from load().
    bool missing = false;
    ASSERT_TRUE(ini.load(QString::fromStdString(path), &error, &missing));
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(missing);
    EXPECT_EQ(ini.text(), "");
    ini.writeInteger("Status", "WordCount", 42);
    ASSERT_TRUE(ini.save(QString::fromStdString(path), &error)) << error;
    EXPECT_EQ(readBytes(dir.filePath("lexor.ini")), "[Status]\r\nWordCount=42\r\n");

    // The next exit replaces the number in place.
    IniFile next;
    // missing is still true from the first load and must be set back for a file that exists. The
    // error pointer may be null.
    ASSERT_TRUE(next.load(QString::fromStdString(path), nullptr, &missing));
    EXPECT_FALSE(missing);
    // The default differs from the stored number, so a missed lookup cannot pass as a hit.
    EXPECT_EQ(next.readInteger("Status", "WordCount", 2), 42);
    next.writeInteger("Status", "WordCount", 43);
    ASSERT_TRUE(next.save(QString::fromStdString(path)));
    EXPECT_EQ(readBytes(dir.filePath("lexor.ini")), "[Status]\r\nWordCount=43\r\n");
}

TEST(IniFileIo, LoadKeepsTheBytesOfUnchangedLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lexor.ini");
    // The Font line has leading blanks, a tab and quotes, all of which must survive the save
    // although value() gives plain Arial. The last line has no line end; it gets CR LF when it is
    // rewritten.
    writeBytes(path, "\xEF\xBB\xBF; note\r\n[TextOut]\r\n  Font =\t'Arial'  \r\n[Status]\r\nWordCount=3");
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.value("TextOut", "Font"), "Arial");
    ini.writeInteger("Status", "WordCount", 4);
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF; note\r\n[TextOut]\r\n  Font =\t'Arial'  \r\n[Status]\r\nWordCount=4\r\n");
}

// A file that load() takes is never saved as one that it refuses: the save
// fails with the file's name and leaves the file as it was.
TEST(IniFileIo, SaveNeverWritesWhatLoadRefuses)
{
    constexpr std::size_t kLimit = std::size_t(1) << 20;      // 1 MiB, what load() takes
    const std::string comment = "; " + std::string(62, 'x');  // 64 bytes without its line end
    const std::string status = "[Status]\r\nWordCount=5\r\n";
    // The limit is 1,048,576 bytes. The first row has 16000 * 65 = 1,040,000, but CR LF makes it
    // 1,056,000 before [Status] is even added. In the other rows the write adds 25 bytes: 2 for
    // the empty line and 23 for the header and the key. The second row has room for 16, so it ends
    // 9 over; the third leaves exactly 25.
    const struct {
        const char* name;
        std::size_t size;  // of the file before, in comment lines
        const char* end;   // their line end
        bool saved;
    } cases[] = {
        // 16000 lines of 65 bytes: under the limit, over it with CR LF.
        {"LF turned to CR LF", 16000 * 65, "\n", false},
        // CR LF already, [Status] added: over the limit by a few bytes.
        {"a section added", kLimit - 16, "\r\n", false},
        // Written at the limit exactly: saved, and read again.
        {"at the limit", kLimit - status.size() - 2, "\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string end = c.end;
        std::string before;
        // Fills up with whole lines as long as one more still fits.
        while (before.size() + comment.size() + end.size() <= c.size)
            before += comment + end;
        // Brings the text to the exact size less one line end, which is added next. If lines are
        // left short, the gap is filled with semicolons, so the last line is a comment too. If
        // they fill the size exactly, as in the first row, this cuts off the last line end and the
        // next line puts it back.
        before.resize(c.size - end.size(), ';');
        before += end;
        // The file before must itself be within the limit, or the load below would fail and the
        // save would not be tested.
        ASSERT_LE(before.size(), kLimit);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("lexor.ini");
        writeBytes(path, before);
        IniFile ini;
        ASSERT_TRUE(ini.load(path));
        ini.writeInteger("Status", "WordCount", 5);
        std::string error;
        EXPECT_EQ(ini.save(path, &error), c.saved) << error;
        IniFile again;
        // Holds for both outcomes: after a refused save the old file must still load, and after a
        // good one the new file must.
        EXPECT_TRUE(again.load(path, &error)) << error;
        if (c.saved) {
            EXPECT_EQ(readBytes(path).size(), kLimit);
            EXPECT_EQ(again.readInteger("Status", "WordCount", 2), 5);
            continue;
        }
        // Compares inside EXPECT_TRUE, since EXPECT_EQ would print both texts, about 1 MiB each,
        // on a failure.
        EXPECT_TRUE(readBytes(path) == before) << "the file was written";
        EXPECT_NE(error.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos) << error;
        EXPECT_NE(error.find("1 MiB"), std::string::npos) << error;
        // Hidden entries are listed too, so a temporary file left by the refused save would be
        // seen.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"lexor.ini"});
    }
}

// ---- Files of older versions, in cp1251 -------------------------------------

TEST(Cp1251, EveryByteHasOneCharacter)
{
    using namespace lexor::settings;
    // Sends all 256 byte values to UTF-8 and back. Getting the same bytes means that no two of
    // them share a character; this includes 0x98, to which cp1251 assigns none.
    std::string all;
    // The counter is an int, because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string text = decodeCp1251(all);
    EXPECT_TRUE(isUtf8(text));
    EXPECT_EQ(encodeCp1251(text), all);
    // The round trip above would hold for any one-to-one table. These fixed bytes check that the
    // characters are the right ones.
    EXPECT_EQ(decodeCp1251("\xD2\xE0\xF5\xEE\xEC\xE0 \xA8\xB8 \xB9\x88"), "Тахома Ёё №€");
    // One character without a cp1251 byte makes the whole call fail; no substitute is written.
    EXPECT_EQ(encodeCp1251("日本"), std::nullopt);
    EXPECT_EQ(encodeCp1251("\xD2"), std::nullopt);  // no UTF-8 at all
}

// Bytes with the right bit pattern are not enough. C0 80 would be U+0000 in two bytes instead of
// one, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
// In the cp1251 row D2 announces a second byte, but E0 is no continuation byte.
TEST(Cp1251, WhatCountsAsUtf8)
{
    using lexor::settings::isUtf8;
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"Тахома", true},
        {"\xF0\x9F\x98\x80", true},   // beyond the BMP
        {"\xD2\xE0\xF5", false},      // cp1251
        {"\xC0\x80", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xD0", false},              // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(IniFileIo, Cp1251FileReadsAndKeepsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lexor.ini");
    // "; Мои настройки", Font=Таймс, Dic=C:\Словари\main.lofw in cp1251.
    const std::string comment = "; \xCC\xEE\xE8 \xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8";
    const std::string font = "\xD2\xE0\xE9\xEC\xF1";
    const std::string dic = "C:\\\xD1\xEB\xEE\xE2\xE0\xF0\xE8\\main.lofw";
    // Dic is written without blanks and Font with them, so that rewriting the same values changes
    // the Font line and leaves the bytes of the Dic line as they are.
    const std::string before = comment + "\r\n[General]\r\nDic=" + dic + "\r\n[TextOut]\r\nFont = " + font
                               + "\r\n[Status]\r\nWordCount=3\r\n";
    writeBytes(path, before);
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_TRUE(ini.isCp1251());
    EXPECT_EQ(ini.value("TextOut", "Font"), "Таймс");
    EXPECT_EQ(ini.value("General", "Dic"), "C:\\Словари\\main.lofw");

    // What the options window and the exit write: the same values, a new position.
    ini.writeString("General", "Dic", "C:\\Словари\\main.lofw");
    // Callers pass UTF-8 whatever the file holds; the value has to be turned into cp1251 on its
    // way to the disk.
    ini.writeString("TextOut", "Font", "Таймс");
    ini.writeInteger("Status", "WordCount", 4);
    ASSERT_TRUE(ini.save(path));
    // Builds the expected file from the old one with two replacements: the 7 bytes "Font = " lose
    // their blanks, and the 11 bytes "WordCount=3" get the new number. All other bytes, the
    // Russian comment among them, must be equal.
    std::string after = before;
    after.replace(after.find("Font = "), 7, "Font=");
    after.replace(after.find("WordCount=3"), 11, "WordCount=4");
    EXPECT_EQ(readBytes(path), after);

    // A value cp1251 cannot hold turns the whole file into UTF-8, its text unchanged.
    ini.writeString("TextOut", "Font", "Noto Sans 日本");
    // The change of encoding comes with the write itself, before any save.
    EXPECT_FALSE(ini.isCp1251());
    EXPECT_EQ(ini.text(), "; Мои настройки\r\n[General]\r\nDic=C:\\Словари\\main.lofw\r\n[TextOut]\r\n"
                          "Font=Noto Sans 日本\r\n[Status]\r\nWordCount=4\r\n");
    const IniFile again(ini.text());
    EXPECT_FALSE(again.isCp1251());
    EXPECT_EQ(again.value("TextOut", "Font"), "Noto Sans 日本");
}

TEST(IniFileIo, UnreadableFileFailsWithMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("lexor.ini"));  // a folder where the file should be
    const std::string path = dir.filePath("lexor.ini").toStdString();
    // Starts with content, so that the last check can tell a cleared object from one that was
    // never filled.
    IniFile ini("[S]\nk=v\n");
    std::string error;
    // Starts as true, the opposite of what is expected, so load() has to set it on the failing
    // path as well.
    bool missing = true;
    EXPECT_FALSE(ini.load(QString::fromStdString(path), &error, &missing));
    EXPECT_FALSE(missing);  // there, but no file: reported as unreadable only
    // Named as the system writes paths: with backslashes on Windows.
    EXPECT_NE(error.find(QDir::toNativeSeparators(QString::fromStdString(path)).toStdString()), std::string::npos)
        << error;
    EXPECT_NE(error.find("Не удалось прочитать"), std::string::npos) << error;
    EXPECT_EQ(ini.value("S", "k"), std::nullopt);  // nothing of the earlier content left
}

TEST(IniFileIo, SaveBelowARegularFileFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands where the path needs a folder. No folder can be made there, whatever
    // rights the user has.
    const QString blocker = dir.filePath("notafolder");
    writeBytes(blocker, "plain file");
    const std::string path = (blocker + "/lexor.ini").toStdString();
    IniFile ini;
    ini.writeInteger("Status", "WordCount", 5);
    std::string error;
    EXPECT_FALSE(ini.save(QString::fromStdString(path), &error));
    EXPECT_NE(error.find("Не удалось записать файл настроек"), std::string::npos) << error;
    const std::string shown = QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
    EXPECT_NE(error.find(shown), std::string::npos) << error;
    // The message must go on for more than four bytes after the path, which leaves room for
    // punctuation and still requires some reason behind it.
    EXPECT_GT(error.size(), error.find(shown) + shown.size() + 4) << "no system reason: " << error;
    EXPECT_EQ(readBytes(blocker), "plain file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"notafolder"});
}

#ifdef __unix__
// The disk gives out in the middle of the write: the old file stays whole and
// no temporary file is left behind. A file size limit forces this even for root.
TEST(IniFileIo, FailedWriteLeavesOldFileIntact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lexor.ini");
    const std::string old = "; mine\r\n[Status]\r\nWordCount=3\r\n";
    writeBytes(path, old);

    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // Each line takes at least 8 bytes ("Key0=0" and CR LF), so 200 of them make 1600 or more, far
    // over the limit of 64 set below.
    for (int i = 0; i < 200; ++i)
        ini.writeInteger("Extra", "Key" + std::to_string(i), i);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Lowers the soft limit only. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = saved;
    small.rlim_cur = 64;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, so this has to come before the limit is set.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is kept and checked later: an ASSERT that left the test here would leave the
    // limit in force for the tests that follow.
    const bool ok = ini.save(path, &error);
    // The limit goes back first and the handler second; the other way round, a write in between
    // could still end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(path.toStdString()), std::string::npos) << error;
    // "Unknown error" is Qt's text for a device that has recorded no error, so finding it means
    // that the reason was read too late or from the wrong object.
    EXPECT_EQ(error.find("Unknown error"), std::string::npos) << "the system's reason is lost: " << error;
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"lexor.ini"});
}

TEST(IniFileIo, ReadOnlyFolderAndFileLeaveOldFileIntact)
{
    // Root writes anywhere: the save runs as "nobody" then. (A writable file
    // in a read-only folder is written in place.)
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lexor.ini");
    const std::string old = "[Status]\r\nWordCount=3\r\n";
    writeBytes(path, old);
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    ini.writeInteger("Status", "WordCount", 4);
    // Takes away write permission, also from the owner, but lets others read, since the save may
    // run as another user.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    // Without write permission on the folder no file can be created or renamed in it. The execute
    // bits stay so that the path can still be followed to the file.
    ASSERT_TRUE(
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    // The lambda makes no gtest checks but returns a text that says what went wrong. It returns
    // nothing when the save fails and names the file, which is the expected outcome.
    const std::string result = lexor::test::runInChild([&] {
        std::string error;
        if (ini.save(path, &error))
            return std::string("saved");
        if (error.find(path.toStdString()) == std::string::npos)
            return "error names no file: " + error;
        return std::string();
    });
    // Gives the owner write permission again before the checks, because QTemporaryDir could not
    // remove the file from a read-only folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (lexor::test::setUpFailed(result))
        LEXOR_CANNOT_SET_UP(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(readBytes(path), old);
}
#endif
