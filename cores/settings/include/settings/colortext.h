// Colour texts of the settings file: 107 names, decimal or "$" hexadecimal
// numbers; RGB colours hold red in the lowest byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexor::settings {

struct ColorName {
    std::string_view name;
    std::int32_t value;
};

// All 107 names, no two sharing a value.
const ColorName* colorNames(std::size_t* count);

// Name (any letter case) or integer; nullopt when neither.
std::optional<std::int32_t> colorFromText(std::string_view text);
// The name if the value has one, else "$" and eight upper-case hex digits.
std::string colorToText(std::int32_t value);

// What a colour value means on screen.
enum class ColorKind {
    Rgb,      // red/green/blue from the low three bytes
    System,   // 0x80000000 + index (systemIndex)
    Role,     // negative: -(1 + role + 32 * state)
    None,     // clNone
    Default,  // clDefault
    Other     // any other value: no defined colour
};
struct ColorInfo {
    ColorKind kind = ColorKind::Other;
    int red = 0, green = 0, blue = 0;  // Rgb
    int systemIndex = -1;              // System: 0..31
    int roleState = -1, role = -1;     // Role: state 0..3, role 0..13
};
ColorInfo describeColor(std::int32_t value);
std::int32_t rgbColor(int red, int green, int blue);

}  // namespace lexor::settings
