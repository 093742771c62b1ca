// Every seed and every input a fuzz target once failed on goes through the
// target's checks again: a fault that was fixed stays fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// Runs five fuzz entry points as ordinary parameterised tests, with no fuzzing engine. Each is
// paired with a name that picks its input folders and labels its test. The files found there are
// read whole and passed to the entry point one by one.
extern "C" int fuzz_dict_one(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_table_one(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_ini_one(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_color_one(const std::uint8_t* data, std::size_t size);
extern "C" int fuzz_version_one(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*one)(const std::uint8_t*, std::size_t);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Target's namespace.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

std::vector<fs::path> inputsOf(const std::string& target)
{
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(LEXOR_FUZZ_DIR) / kind / target;
        // directory_iterator would throw on a missing folder; a target may have only one of the
        // two.
        if (!fs::is_directory(dir))
            continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file())
                files.push_back(e.path());
    }
    return files;
}

std::string readBytes(const fs::path& path)
{
    // Binary mode keeps Windows from translating line ends, which would change the input.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, KeptInputsPassTheChecks)
{
    const Target t = GetParam();
    const std::vector<fs::path> files = inputsOf(t.name);
    // Without this, a wrong path would pass with nothing replayed.
    EXPECT_FALSE(files.empty()) << "no seeds for " << t.name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = readBytes(file);
        // Only an exception fails the test here, and the loop goes on to the next file; the
        // returned int is ignored.
        EXPECT_NO_THROW(t.one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
}

// The last argument names the instances, as in Targets/FuzzReplay.KeptInputsPassTheChecks/dict, so
// names must be unique.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::Values(Target{"dict", fuzz_dict_one}, Target{"table", fuzz_table_one},
                                         Target{"ini", fuzz_ini_one}, Target{"color", fuzz_color_one},
                                         Target{"version", fuzz_version_one}),
                         [](const testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

}  // namespace
