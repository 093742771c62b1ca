// The version-file reader on arbitrary bytes from the network.
#include "fuzz/fuzz_check.h"
#include "update/versionfile.h"

#include <cstdint>
#include <string_view>

namespace update = lexor::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const update::VersionFile v = update::parseVersionFile(bytes);
    if (v.ok) {
        FUZZ_CHECK(v.badItem.empty());
        FUZZ_CHECK(v.text.find_first_of("\r\n") == std::string::npos);
        // Accepted text may be shorter than the input but never longer: ten bytes in give at most
        // ten bytes of text.
        FUZZ_CHECK(v.text.size() <= size);
    } else {
        // A refusal must carry no half-read result, and badItem must be one unbroken token.
        FUZZ_CHECK(v.build == 0 && v.text.empty() && !v.badItem.empty());
        FUZZ_CHECK(v.badItem.find_first_of(" \t\r\n") == std::string::npos);
    }
    return 0;
}
