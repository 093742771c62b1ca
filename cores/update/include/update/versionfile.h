// The web site's version file: a build number, then the version text line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexor::update {

inline constexpr std::string_view kVersionPath = "/version.txt";
inline constexpr std::string_view kTempFileName = "Lexor.tmp";

struct VersionFile {
    bool ok = false;         // false: the first item is no 32-bit integer
    std::int32_t build = 0;  // 0 for an empty file
    std::string text;        // the whole next line, untrimmed
    std::string badItem;     // the offending item when !ok
};

// Skips bytes <= 32, reads the first item (a run of bytes > 32) as a decimal
// integer with optional sign, ignores the rest of its line (CR, LF or CRLF
// ends a line) and takes the next line whole as the version text.
VersionFile parseVersionFile(std::string_view bytes);

}  // namespace lexor::update
