// Where lexor.ini lives, and the first start in the user's folders.
#include "settings/core/settingsplace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

using lexor::settings::chooseSettingsPlace;
using lexor::settings::PlaceInput;
using lexor::settings::prepareUserSettings;

namespace {

// A file that can't be opened gives a marker, not an empty string, so a failed comparison shows at
// once that the file was absent and not merely empty.
std::string readBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll().toStdString();
}

}  // namespace

TEST(SettingsPlace, FolderFollowsWritabilityAndEnvironment) {
    using S = std::optional<std::string>;
    // Unset and empty are different inputs for the environment fields: {} stands for a variable
    // that is not set, "" for one that is set to nothing.
    struct Case {
        const char* what;
        bool writable, besides, installed;
        S config, data, home;
        std::string folder, dataFolder;
    };
    const std::string none;
    const Case cases[] = {
        {"writable folder: beside the program, whatever the environment", true, false, false, "/x/c", "/x/d", "/h", "/opt/lexor", none},
        {"read-only folder: XDG folders", false, false, false, "/x/c", "/x/d", "/h", "/x/c/lexor", "/x/d/lexor"},
        {"read-only folder that holds lexor.ini: beside the program", false, true, false, "/x/c", "/x/d", "/h", "/opt/lexor", none},
        {"installed tree, even when writable (root) or holding lexor.ini", true, true, true, "/x/c", "/x/d", "/h", "/x/c/lexor", "/x/d/lexor"},
        {"XDG unset: below HOME", false, false, false, {}, {}, "/h", "/h/.config/lexor", "/h/.local/share/lexor"},
        {"XDG empty or relative: below HOME", false, false, false, "", "rel/d", "/h", "/h/.config/lexor", "/h/.local/share/lexor"},
        {"no HOME but absolute XDG folders", false, false, true, "/x/c", "/x/d", {}, "/x/c/lexor", "/x/d/lexor"},
        {"no usable folder of the user's: beside the program", false, false, true, {}, "/x/d", "relative", "/opt/lexor", none},
    };
    // A relative folder counts as no folder. With XDG_DATA_HOME "rel/d" and HOME "/h" the data
    // folder becomes "/h/.local/share/lexor"; with HOME "relative" and no config folder nothing of
    // the user's is left, and the absolute data folder alone does not help.
    for (const Case& c : cases) {
        PlaceInput in;
        in.programFolder = "/opt/lexor";
        in.programFolderWritable = c.writable;
        in.settingsBesideProgram = c.besides;
        in.installed = c.installed;
        in.xdgConfigHome = c.config;
        in.xdgDataHome = c.data;
        in.home = c.home;
        const auto place = chooseSettingsPlace(in);
        EXPECT_EQ(place.folder, c.folder) << c.what;
        EXPECT_EQ(place.dataFolder, c.dataFolder) << c.what;
        // The flag has no column of its own: it must be true exactly when a data folder is given,
        // so beside the program both are off.
        EXPECT_EQ(place.userFolders, !c.dataFolder.empty()) << c.what;
    }
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        sample_ = path("share/main.lofw");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("share"))));
        QFile f(QString::fromStdString(sample_));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The write is buffered; the file closes when f goes out of scope at the end of SetUp, so
        // the bytes are on disk before the test body runs.
        f.write("sample bytes");
    }
    std::string path(const char* name) const { return tmp_.filePath(QString::fromUtf8(name)).toStdString(); }

    // Removed with its contents when the fixture is destroyed. Each test gets a new fixture, so no
    // lexor.ini is carried over from another test.
    QTemporaryDir tmp_;
    std::string sample_;
};

TEST_F(FirstStart, CopiesTheSampleAndNamesItInANewIni) {
    const std::string ini = path("config/lexor/lexor.ini"), dic = path("data/lexor/main.lofw");
    // Neither config/lexor nor data/lexor exists yet, so success, which is the empty string, also
    // requires that the missing parent folders are made.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_EQ(readBytes(dic), "sample bytes");
    EXPECT_EQ(readBytes(ini), "[General]\r\nDic=" + dic + "\r\n");
}

TEST_F(FirstStart, KeepsWhatTheUserHas) {
    const std::string ini = path("lexor.ini"), dic = path("main.lofw");
    {
        QFile f(QString::fromStdString(dic));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("edited words");
    }
    // A dictionary from an earlier start is never replaced by the sample.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_EQ(readBytes(dic), "edited words");
    // An existing lexor.ini is left alone, and then so is the dictionary.
    QFile::remove(QString::fromStdString(dic));
    // This depends on the lexor.ini left by the first call. Without it the sample would be copied
    // again and the check below would fail.
    EXPECT_EQ(prepareUserSettings(ini, sample_, dic), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dic)));
}

TEST_F(FirstStart, AMissingSampleIsReportedAndNoIniWritten) {
    const std::string ini = path("c/lexor.ini");
    const std::string error = prepareUserSettings(ini, path("nowhere.lofw"), path("d/main.lofw"));
    EXPECT_NE(error.find("nowhere.lofw: нет такого файла или папки."), std::string::npos) << error;
    // An ini written here would name a dictionary that was never copied.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(ini)));
}

TEST(Autostart, EntryStartsTheProgramByItsQuotedPath) {
    using lexor::settings::autostartEntry;
    const auto plain = autostartEntry("/usr/bin/lexor");
    ASSERT_TRUE(plain);
    // The line breaks in the pattern make it match whole, neighbouring lines, with Path the folder
    // of the program.
    EXPECT_NE(plain->find("\nExec=\"/usr/bin/lexor\"\nPath=/usr/bin\n"), std::string::npos) << *plain;
    EXPECT_EQ(plain->rfind("[Desktop Entry]\n", 0), 0u);
    // Quotes, $, ` and \ are escaped inside the quotes, % doubled, and the
    // backslashes escaped once more as in any string value.
    const auto odd = autostartEntry("/a b/$x`%\"\\/lexor");
    ASSERT_TRUE(odd);
    // Two passes add up: $ becomes \$ and then \\$, a quote becomes \" and then \\", and one
    // backslash becomes two and then four. The C++ literal doubles each of them again.
    EXPECT_NE(odd->find("\nExec=\"/a b/\\\\$x\\\\`%%\\\\\"\\\\\\\\/lexor\"\n"), std::string::npos) << *odd;
    // A line break would end the Exec value and start another line of the entry, so such a path
    // gives no entry.
    EXPECT_FALSE(autostartEntry("/a\nb/lexor"));
}
