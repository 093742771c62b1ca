// The settings files of older versions are in cp1251: the one table of it
// lives with the text rules, the dictionary import reads it too.
#pragma once

#include "text/cp1251.h"

namespace lexor::settings {

using text::decodeCp1251;
using text::encodeCp1251;
using text::isUtf8;

}  // namespace lexor::settings
