#include "update/versionfile.h"

#include <cstddef>
#include <optional>

#include "text/text.h"

namespace lexor::update {

using text::isBlank;

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Steps past one line end (CR, LF or CRLF) at `pos`, if there is one.
std::size_t skipLineEnd(std::string_view bytes, std::size_t pos)
{
    if (pos < bytes.size() && bytes[pos] == '\r') {
        ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    } else if (pos < bytes.size() && bytes[pos] == '\n') {
        ++pos;
    }
    return pos;
}

}  // namespace

VersionFile parseVersionFile(std::string_view bytes)
{
    VersionFile result;
    std::size_t pos = 0;
    while (pos < bytes.size() && isBlank(bytes[pos]))
        ++pos;
    if (pos == bytes.size()) {
        // Nothing but blanks: build 0, no text.
        result.ok = true;
        return result;
    }

    const std::size_t itemStart = pos;
    while (pos < bytes.size() && !isBlank(bytes[pos]))
        ++pos;
    const std::string_view item = bytes.substr(itemStart, pos - itemStart);
    // The whole item must be the number: "171abc" and "1.7" are not.
    const std::optional<std::int32_t> build = text::parseDecimal32(item);
    if (!build) {
        result.badItem = std::string(item);
        return result;
    }
    result.build = *build;
    result.ok = true;

    // The rest of the number's line is ignored.
    while (pos < bytes.size() && !isLineEnd(bytes[pos]))
        ++pos;
    pos = skipLineEnd(bytes, pos);

    const std::size_t textStart = pos;
    while (pos < bytes.size() && !isLineEnd(bytes[pos]))
        ++pos;
    result.text = std::string(bytes.substr(textStart, pos - textStart));
    return result;
}

}  // namespace lexor::update
