// The INI reader on arbitrary text, then a write of each kind and a re-read
// of the written text: the written values must read back, and reading must
// never fail whatever the file holds.
#include "fuzz/fuzz_check.h"
#include "settings/cp1251.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace settings = lexor::settings;

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// What a written value reads back as: line breaks become spaces, the line
// is trimmed, and a value in matching quotes loses them.
std::string expectedRead(std::string_view v)
{
    std::string s(v);
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string_view t(s);
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back()))
        t.remove_suffix(1);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return std::string(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The file, then after the last NUL byte (if any) a value to write.
    const std::size_t nul = input.rfind('\0');
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(0, nul);
    const std::string_view value = nul == std::string_view::npos ? std::string_view("v") : input.substr(nul + 1);

    settings::IniFile ini(text);
    const settings::WordWindowSettings s = settings::readWordWindowSettings(ini);
    (void)s;
    for (const settings::Key* key : {&settings::kSize, &settings::kInterval, &settings::kDelay, &settings::kStyle})
        (void)settings::readNumber(ini, *key, settings::Reader::Options);
    (void)settings::readText(ini, settings::kDic);

    const int count = static_cast<int>(size) * 7919 - 5;
    ini.writeInteger(settings::kStatus, settings::kWordCount.name, count);
    ini.writeString(settings::kTextOut, settings::kFont.name, value);
    ini.writeString("New Section", "Key", "x");
    const std::string written = ini.text();

    const settings::IniFile back(written);
    FUZZ_CHECK(back.readInteger(settings::kStatus, settings::kWordCount.name, count + 1) == count);
    // The program writes UTF-8 values only. A file read as cp1251 may come
    // out as valid UTF-8 once written (its odd bytes were in the line
    // replaced), and is then read as such.
    if (settings::isUtf8(value) && back.isCp1251() == ini.isCp1251())
        FUZZ_CHECK(back.readString(settings::kTextOut, settings::kFont.name, "<missing>") == expectedRead(value));
    FUZZ_CHECK(back.readString("new section", "KEY", "") == "x");
    // Writing what was read changes nothing more.
    FUZZ_CHECK(back.text() == written);
    return 0;
}
