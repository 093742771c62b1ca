// Text from the cores (UTF-8 bytes) on screen.
#pragma once

#include <QString>
#include <string_view>

namespace lexor::kit {

// UTF-8 bytes as a QString; an invalid sequence comes out as U+FFFD.
inline QString FromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace lexor::kit
