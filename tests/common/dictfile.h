// Dictionary files written by hand in tests: the same bytes the editor and
// the word window read, made without going through them.
#pragma once

#include <string>
#include <string_view>

#include "dict/dictcodec.h"

// Line 1 of every dictionary file.
inline constexpr std::string_view DictSignature = lexor::dict::kSignature;

// S as stored: the dictionary's shift added to every byte (mod 256); the
// length is unchanged.
inline std::string ShiftString(std::string_view S) { return lexor::dict::shift(S); }
