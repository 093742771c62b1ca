// The Windows Cyrillic code page (cp1251), in which settings files of older
// versions and many Russian word lists were written. Qt reads it only where
// it was built with ICU, so the program carries its 128 characters itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lexor::text {

// cp1251 bytes as UTF-8. Every byte has a character (0x98, unused in the
// code page, stands for U+0098), so encoding gives the same bytes back.
std::string decodeCp1251(std::string_view bytes);

// UTF-8 text as cp1251 bytes; nullopt when a character has no byte there,
// or the text is no valid UTF-8.
std::optional<std::string> encodeCp1251(std::string_view utf8);

// Whether `bytes` are valid UTF-8 throughout.
bool isUtf8(std::string_view bytes);

}  // namespace lexor::text
