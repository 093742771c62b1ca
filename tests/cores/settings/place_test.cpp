// Where lexor.ini lives, and the first start in the user's folders.
#include "settings/settingsplace.h"

#include "dict/dictcodec.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <string>

using lexor::settings::chooseSettingsPlace;
using lexor::settings::PlaceInput;
using lexor::settings::prepareUserSettings;

// googletest looks for PrintTo in the namespace of the printed type, so this has to stay in the
// global one, beside QString, and not move into the unnamed namespace below. With it a failed
// comparison shows paths as readable UTF-8 text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The file is opened without text mode, so \r\n arrives as it lies on the disk and the tests can
// check line ends. A file that cannot be opened gives a marker rather than an empty string, which
// would look like an empty file.
std::string readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

}  // namespace

// Everything the choice depends on comes in through PlaceInput, so the made-up paths need not
// exist. The rows show the order of the rules: an installed tree goes to the user's folders even
// if it is writable or holds lexor.ini; otherwise either of these two keeps the settings beside
// the program; a read-only folder without lexor.ini goes to the user's folders, and back beside
// the program if none can be used.
TEST(SettingsPlace, FolderFollowsWritabilityAndEnvironment)
{
    using S = std::optional<QString>;
    struct Case {
        const char* what;
        bool writable, besides, installed;
        // Optional, so that a row can tell a variable that is not set from one set to an empty
        // string. Both lead below HOME.
        S config, data, home;
        QString folder, dataFolder;
        S appData = {};  // given on Windows only
    };
    const QString roaming = QStringLiteral("/Users/Иван/AppData/Roaming");
    // An empty data folder is how a place beside the program is expected to look.
    const QString none;
    // In the row without a usable folder the data path /x/d is absolute, but the config folder is
    // unset and HOME is relative. One folder out of two is not enough, so both are dropped and the
    // settings stay in /opt/lexor. On Windows the same happens with a relative APPDATA.
    const Case cases[] = {
        {"writable folder: beside the program, whatever the environment", true, false, false, "/x/c", "/x/d", "/h",
         "/opt/lexor", none},
        {"read-only folder: XDG folders", false, false, false, "/x/c", "/x/d", "/h", "/x/c/lexor", "/x/d/lexor"},
        {"read-only folder that holds lexor.ini: beside the program", false, true, false, "/x/c", "/x/d", "/h",
         "/opt/lexor", none},
        {"installed tree, even when writable (root) or holding lexor.ini", true, true, true, "/x/c", "/x/d", "/h",
         "/x/c/lexor", "/x/d/lexor"},
        {"XDG unset: below HOME", false, false, false, {}, {}, "/h", "/h/.config/lexor", "/h/.local/share/lexor"},
        {"XDG empty or relative: below HOME", false, false, false, "", "rel/d", "/h", "/h/.config/lexor",
         "/h/.local/share/lexor"},
        {"no HOME but absolute XDG folders", false, false, true, "/x/c", "/x/d", {}, "/x/c/lexor", "/x/d/lexor"},
        {"no usable folder of the user's: beside the program",
         false,
         false,
         true,
         {},
         "/x/d",
         "relative",
         "/opt/lexor",
         none},
        {"Windows, a portable folder: beside the program", true, false, false, {}, {}, {}, "/opt/lexor", none, roaming},
        {"Windows, installed: the roaming folder holds both",
         true,
         false,
         true,
         {},
         {},
         {},
         roaming + "/Lexor",
         roaming + "/Lexor",
         roaming},
        {"Windows, read-only folder: the roaming folder",
         false,
         false,
         false,
         {},
         {},
         {},
         roaming + "/Lexor",
         roaming + "/Lexor",
         roaming},
        {"Windows, a relative APPDATA: beside the program",
         false,
         false,
         true,
         {},
         {},
         {},
         "/opt/lexor",
         none,
         QStringLiteral("AppData")},
    };
    for (const Case& c : cases) {
        PlaceInput in;
        in.programFolder = QStringLiteral("/opt/lexor");
        in.programFolderWritable = c.writable;
        in.settingsBesideProgram = c.besides;
        in.installed = c.installed;
        in.xdgConfigHome = c.config;
        in.xdgDataHome = c.data;
        in.home = c.home;
        in.appData = c.appData;
        const auto place = chooseSettingsPlace(in);
        EXPECT_EQ(place.folder, c.folder) << c.what;
        EXPECT_EQ(place.dataFolder, c.dataFolder) << c.what;
        // The flag has no column of its own, because it must agree with the data folder: set
        // exactly when there is one.
        EXPECT_EQ(place.userFolders, !c.dataFolder.isEmpty()) << c.what;
    }
}

// The roaming folder is Windows' alone: elsewhere an APPDATA in the
// environment (Wine's, a copied profile) picks nothing.
TEST(SettingsPlace, ThePlaceInputTakesAPPDATAOnWindowsOnly)
{
    // qgetenv gives an empty value both for an unset variable and for an empty one, so this flag
    // decides whether the variable is put back or removed.
    const bool had = qEnvironmentVariableIsSet("APPDATA");
    const QByteArray saved = qgetenv("APPDATA");
    // The guard runs however the test ends, so later tests in the same process see the environment
    // as it was. It holds references to the two values above, which therefore have to be declared
    // before it.
    const auto restore = qScopeGuard([&] { had ? qputenv("APPDATA", saved) : qunsetenv("APPDATA"); });
    qputenv("APPDATA", "C:/Users/u/AppData/Roaming");
    const PlaceInput in = lexor::settings::placeInput(QStringLiteral("/opt/lexor"));
#ifdef Q_OS_WIN
    EXPECT_EQ(in.appData, std::optional<QString>(QStringLiteral("C:/Users/u/AppData/Roaming")));
#else
    // The variable is certainly set at this point, so an empty result shows that it was ignored
    // and not merely absent.
    EXPECT_EQ(in.appData, std::nullopt);
#endif
}

// googletest builds a new fixture object for each test, so each starts with its own temporary
// folder that holds nothing but the sample. The folder is removed along with the object, and the
// tests cannot affect one another.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its folder or sample.
        ASSERT_TRUE(tmp_.isValid());
        sample_ = path("share/main.lofw");
        ASSERT_TRUE(QDir().mkpath(path("share")));
        // The file is closed when SetUp returns, which brings the bytes to the disk before the
        // test body reads them.
        QFile f(sample_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sample bytes");
    }
    // Only builds a path inside the temporary folder; nothing is created, so tests can also name
    // files that must not exist.
    QString path(const char* name) const { return tmp_.filePath(QString::fromUtf8(name)); }

    QTemporaryDir tmp_;
    QString sample_;
};

TEST_F(FirstStart, CopiesTheSampleAndNamesItInANewIni)
{
    // Neither folder exists yet, so the call has to create both before it can copy the sample and
    // write the file.
    const QString ini = path("config/lexor/lexor.ini"), dic = path("data/lexor/main.lofw");
    // An empty string means success; otherwise the result is the message.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_EQ(readBytes(dic), "sample bytes");
    // Written as the system writes paths: with backslashes on Windows.
    EXPECT_EQ(readBytes(ini), "[General]\r\nDic=" + QDir::toNativeSeparators(dic).toStdString() + "\r\n");
}

TEST_F(FirstStart, KeepsWhatTheUserHas)
{
    const QString ini = path("lexor.ini"), dic = path("main.lofw");
    {
        // The inner block closes the file, so the words are on the disk before the first call
        // looks for them.
        QFile f(dic);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("edited words");
    }
    // A dictionary from an earlier start is never replaced by the sample.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_EQ(readBytes(dic), "edited words");
    // An existing lexor.ini is left alone, and then so is the dictionary.
    QFile::remove(dic);
    // The first call has written lexor.ini, and that is what the second one finds. It reports no
    // error and does not bring the removed dictionary back, so a user who deleted it does not get
    // it again at each start.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_FALSE(QFile::exists(dic));
}

TEST_F(FirstStart, AMissingSampleIsReportedAndNoIniWritten)
{
    const QString ini = path("c/lexor.ini");
    const std::string error = prepareUserSettings(ini, path("nowhere.lofw"), path("d/main.lofw"));
    // Only the end of the message is compared, since the path before it contains the random name
    // of the temporary folder.
    EXPECT_NE(error.find("nowhere.lofw: нет такого файла или папки."), std::string::npos) << error;
    // The sample has to be copied before lexor.ini is written. Were the file left behind after a
    // failure, the next start would take it for an existing one and never try the copy again.
    EXPECT_FALSE(QFile::exists(ini));
}

// The free desktops' entries: Unix only.
#ifndef Q_OS_WIN
TEST(Autostart, EntryStartsTheProgramByItsQuotedPath)
{
    using lexor::settings::autostartEntry;
    const auto plain = autostartEntry(QStringLiteral("/usr/bin/lexor"));
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->find("\nExec=\"/usr/bin/lexor\"\nPath=/usr/bin\n"), std::string::npos) << *plain;
    // rfind with position 0 can match only at the very beginning, so this checks that the group
    // header is the first line.
    EXPECT_EQ(plain->rfind("[Desktop Entry]\n", 0), 0u);
    // Quotes, $, ` and \ are escaped inside the quotes, % doubled, and the
    // backslashes escaped once more as in any string value.
    const auto odd = autostartEntry(QStringLiteral("/a b/$x`%\"\\/lexor"));
    ASSERT_TRUE(odd);
    // Traced through both steps: $ becomes \$ and then \\$, the quote goes the same way, and a
    // single backslash becomes two and then four. The percent sign is only doubled.
    EXPECT_NE(odd->find("\nExec=\"/a b/\\\\$x\\\\`%%\\\\\"\\\\\\\\/lexor\"\n"), std::string::npos) << *odd;
    // An entry is read line by line, so a path with a line break cannot be written in one, and the
    // result is empty instead of a broken entry.
    EXPECT_FALSE(autostartEntry(QStringLiteral("/a\nb/lexor")));
}

TEST(Autostart, EntryProgramReadsBackWhatEntriesStart)
{
    using lexor::settings::autostartEntry;
    using lexor::settings::entryProgram;
    // Whatever autostartEntry writes reads back as the program.
    for (const char* program : {"/usr/bin/lexor", "/a b/$x`%\"\\/lexor", "/home/u/100%% done/lexor"}) {
        // The third path already has two percent signs. They are written as four and must come
        // back as two, not as one.
        const auto entry = autostartEntry(QString::fromUtf8(program));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entryProgram(*entry), std::optional<QString>(QString::fromUtf8(program))) << *entry;
    }
    struct Case {
        const char* entry;
        std::optional<QString> program;
    };
    // An unquoted program ends at the first blank, a quoted one at its closing quote, and
    // arguments after it are dropped. \s stands for a blank. Exec counts only inside the Desktop
    // Entry group, whether another group comes before or after it, and only as a whole key: a
    // comment line or Execute does not match.
    const Case cases[] = {
        {"[Desktop Entry]\r\nExec = lexor --autostart\r\n", "lexor"},
        {"# Exec=/not/this\n[Desktop Entry]\nName=Lexor\nExec=\"/opt/my\\sLexor/lexor\" -x\n", "/opt/my Lexor/lexor"},
        {"[Desktop Entry]\nExec=/usr/bin/lexor\n[Desktop Action New]\nExec=/other\n", "/usr/bin/lexor"},
        {"[Desktop Action New]\nExec=/other\n[Desktop Entry]\nName=Lexor\n", std::nullopt},
        {"[Desktop Entry]\nExecute=/x\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryProgram(c.entry), c.program) << c.entry;
}
#endif

TEST_F(FirstStart, AnInstalledTreeIsBinBesideTheSample)
{
    using lexor::settings::installedTree;
#ifdef Q_OS_WIN
    // There: the folder the installer put its uninstaller in.
    ASSERT_TRUE(QDir().mkpath(path("Lexor")));
    EXPECT_FALSE(installedTree(path("Lexor")));
    // What the file contains does not matter here: the sample's bytes under the uninstaller's name
    // are enough.
    ASSERT_TRUE(QFile::copy(sample_, path("Lexor/uninstall.exe")));
    EXPECT_TRUE(installedTree(path("Lexor")));
#else
    ASSERT_TRUE(QDir().mkpath(path("usr/bin")));
    ASSERT_TRUE(QDir().mkpath(path("usr/share/lexor")));
    EXPECT_FALSE(installedTree(path("usr/bin")));  // no sample yet
    ASSERT_TRUE(QFile::copy(sample_, path("usr/share/lexor/main.lofw")));
    EXPECT_TRUE(installedTree(path("usr/bin")));
    // The sample is looked for relative to the program's folder, so the parent folder does not
    // count as installed although the sample lies below it.
    EXPECT_FALSE(installedTree(path("usr")));
    // Only the difference is fixed, not the names, so that an entry of one kind cannot take the
    // place of the other.
    EXPECT_NE(lexor::settings::desktopEntryName(true), lexor::settings::desktopEntryName(false));
#endif
}

TEST(SettingsPlace, DialogsStartAtTheCurrentDictionary)
{
    using lexor::settings::dialogStartFolder;
    using lexor::settings::SettingsPlace;
    const SettingsPlace user{QStringLiteral("/h/.config/lexor"), QStringLiteral("/h/.local/share/lexor"), true};
    const SettingsPlace beside{QStringLiteral("/opt/lexor"), QString(), false};
    struct Case {
        const SettingsPlace& place;
        const char* current;
        const char* folder;
    };
    // With no dictionary the dialog starts in the data folder, but a relative one is resolved
    // against the settings folder. From /h/.config/lexor, "../../Words/./en.lofw" goes up two
    // levels to /h and then into Words, and the result is cleaned of its dots. Beside the program
    // the answer is empty even for an absolute path.
    const Case cases[] = {
        {user, "", "/h/.local/share/lexor"},
        {user, "/h/.local/share/lexor/main.lofw", "/h/.local/share/lexor"},
        {user, "/home/u/Words/en.lofw", "/home/u/Words"},
        {user, "words/en.lofw", "/h/.config/lexor/words"},
        {user, "../../Words/./en.lofw", "/h/Words"},
        {user, "en.lofw", "/h/.config/lexor"},
        {beside, "", ""},
        {beside, "/home/u/Words/en.lofw", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogStartFolder(c.place, QString::fromUtf8(c.current)), QString::fromUtf8(c.folder)) << c.current;
}

// In the user's folders a relative Dic lies in the settings folder, and the
// file it names loads.
TEST_F(FirstStart, RelativeDicInTheUserFoldersResolvesAndLoads)
{
    using namespace lexor::settings;
    PlaceInput in;
    in.programFolder = path("opt");
    // A folder that is not writable is what sends the choice to the user's folders; the program
    // folder itself is never created.
    in.programFolderWritable = false;
#ifdef Q_OS_WIN
    in.appData = path("appdata");
#else
    in.xdgConfigHome = path("config");
    in.xdgDataHome = path("data");
    in.home = path("home");
#endif
    const SettingsPlace place = chooseSettingsPlace(in);
    // Without this check the rest could pass in the folder beside the program and say nothing
    // about the user's folders.
    ASSERT_TRUE(place.userFolders);
    // This also creates the settings folder above it, which has to exist before lexor.ini is saved
    // there.
    ASSERT_TRUE(QDir().mkpath(place.folder + "/words"));
    ASSERT_TRUE(IniFile("[General]\r\nDic=words/en.lofw\r\n").save(settingsFile(place)));
    ASSERT_EQ(lexor::dict::writeFileAtomic(place.folder + "/words/en.lofw", lexor::dict::encodeRows({{"cat", "кошка"}}))
                  .status,
              lexor::dict::FileStatus::Ok);

    // The file is loaded again from the disk, so the test follows the whole path of a start: read
    // the settings, resolve Dic against the settings folder, then load the words.
    IniFile ini;
    ASSERT_TRUE(ini.load(settingsFile(place)));
    const QString file = dictionaryFile(place.folder, readWordWindowSettings(ini).dic);
#ifdef Q_OS_WIN
    EXPECT_EQ(file, path("appdata/Lexor/words/en.lofw"));
#else
    EXPECT_EQ(file, path("config/lexor/words/en.lofw"));
#endif
    lexor::dict::WordList list;
    ASSERT_EQ(lexor::dict::loadWordList(file, list).file.status, lexor::dict::FileStatus::Ok);
    // One encoded row gives a total of 2, and the row itself is entry 2, so the total is not the
    // number of rows written.
    EXPECT_EQ(list.total(), 2);
    EXPECT_EQ(list.entry(2), "cat#кошка");
}

// A relative Dic lies in the settings folder, beside the program as much as
// in the user's folders; an absolute or empty one stands as it is.
TEST(SettingsPlace, RelativeDicLiesInTheSettingsFolder)
{
    using lexor::settings::dictionaryFile;
    struct Case {
        const char* folder;
        const char* dic;
        const char* file;
    };
    // The folder and the name are simply joined: "../en.lofw" keeps its dots, unlike the folder
    // dialogs start in. An empty name stays empty and does not turn into the folder itself. The
    // drive letter rows are for Windows alone, because elsewhere such a path is not absolute and
    // would be joined to the folder.
    const Case cases[] = {
        {"/opt/lexor", "main.lofw", "/opt/lexor/main.lofw"},
        {"/opt/lexor", "words/en.lofw", "/opt/lexor/words/en.lofw"},
        {"/h/.config/lexor", "../en.lofw", "/h/.config/lexor/../en.lofw"},
        {"/opt/lexor", "/abs/en.lofw", "/abs/en.lofw"},
        {"/opt/lexor", "", ""},
#ifdef Q_OS_WIN
        {"C:/Lexor", "C:\\Words\\en.lofw", "C:\\Words\\en.lofw"},
        {"C:/Lexor", "words\\en.lofw", "C:/Lexor/words\\en.lofw"},
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictionaryFile(QString::fromUtf8(c.folder), QString::fromUtf8(c.dic)), QString::fromUtf8(c.file))
            << c.dic;
}

// Paths as the user reads them: backslashes on Windows, whichever separator
// they were built with; elsewhere a backslash is part of a name and stays.
TEST(SettingsPlace, NativePathUsesTheSystemsSeparator)
{
    using lexor::settings::nativePath;
    // The separator is passed in and not taken from the system, so the rules for both kinds of
    // system are checked wherever the test runs.
    struct Case {
        char separator;
        const char* path;
        const char* shown;
    };
    // With a backslash as separator every slash is turned, also both at the start of a network
    // path, and backslashes already there stay single. With a slash nothing changes.
    const Case cases[] = {
        {'\\', "C:/Users/Иван/AppData/Roaming/Lexor/main.lofw", "C:\\Users\\Иван\\AppData\\Roaming\\Lexor\\main.lofw"},
        {'\\', "C:\\Lexor/words\\en.lofw", "C:\\Lexor\\words\\en.lofw"},
        {'\\', "words/en.lofw", "words\\en.lofw"},
        {'\\', "//server/share/en.lofw", "\\\\server\\share\\en.lofw"},
        {'\\', "main.lofw", "main.lofw"},
        {'\\', "", ""},
        {'/', "/home/u/a\\b.lofw", "/home/u/a\\b.lofw"},
        {'/', "words/en.lofw", "words/en.lofw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nativePath(QString::fromUtf8(c.path), QLatin1Char(c.separator)), QString::fromUtf8(c.shown))
            << c.path;
}
