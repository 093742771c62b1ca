// Colour values of the settings file on screen.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace lexor::forms {

// RGB values as they are; system and role colours from `palette`; clNone,
// clDefault and unknown values give an invalid colour (keep the default).
QColor ToQColor(std::int32_t value, const QPalette& palette);
// An on-screen colour as an RGB colour value (red in the lowest byte).
std::int32_t FromQColor(const QColor& color);

}  // namespace lexor::forms
