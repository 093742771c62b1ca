#include "about/core/versionfile.h"

#include <cstddef>
#include <limits>

namespace lexor::about {

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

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

// The whole item must be the number: "171abc" and "1.7" are not.
bool parseInt32(std::string_view item, std::int32_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        negative = item[i] == '-';
        ++i;
    }
    if (i == item.size())
        return false;
    // Accumulate in 64 bits and test after each digit, so any count of
    // leading zeros is fine and nothing can wrap.
    const std::int64_t limit = negative
        ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < item.size(); ++i) {
        const char c = item[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > limit)
            return false;
    }
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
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
    if (!parseInt32(item, result.build)) {
        result.build = 0;
        result.badItem = std::string(item);
        return result;
    }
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

}  // namespace lexor::about
