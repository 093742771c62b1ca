/*
 * Converts colour values to and from text and describes what kind a value is. One table, built on
 * first use, pairs names with values; colorFromText() and colorToText() search it in opposite
 * directions and fall back to numbers when no name fits. Plain colours keep red in the low byte,
 * system colours count up from 0x80000000, and role colours are small negative numbers packing a
 * state and a role. describeColor() tells these ranges apart by arithmetic, without the table.
 */
#include "settings/colortext.h"

#include "settings/inifile.h"
#include "text/text.h"

#include <array>
#include <cstdio>
#include <vector>

namespace lexor::settings {

namespace {

// This and kDefault have a nonzero top byte, so neither can equal a plain RGB value.
constexpr std::int32_t kNone = 0x1FFFFFFF;
constexpr std::int32_t kDefault = 0x20000000;
constexpr std::uint32_t kSystemBase = 0x80000000u;

// The order here and in kRoles is part of the encoding: an index goes into roleValue(), so moving
// a name changes the number it stands for.
constexpr std::array<std::string_view, 4> kStates = {"", "Normal", "Disabled", "Active"};
constexpr std::array<std::string_view, 14> kRoles = {"Foreground", "Button", "Light",      "Midlight",       "Dark",
                                                     "Mid",        "Text",   "BrightText", "ButtonText",     "Base",
                                                     "Background", "Shadow", "Highlight",  "HighlightedText"};

// State 0 has no role colour for these two: the plain names belong to the
// system colours clBackground and clHighlight.
bool roleExists(int state, int role) { return !(state == 0 && (role == 10 || role == 12)); }

// Each state has a block of 32 numbers, and the 1 keeps role 0 of state 0 off the value of black.
// State 2, role 4 gives -(1 + 4 + 64) = -69.
constexpr std::int32_t roleValue(int state, int role) { return -(1 + role + 32 * state); }

std::int32_t systemValue(int index)
{
    // Added unsigned, then converted: index 5 gives 0x80000005, which is -2147483643 as a signed
    // value.
    return static_cast<std::int32_t>(kSystemBase + static_cast<std::uint32_t>(index));
}

struct Table {
    std::vector<std::string> roleNames;  // storage behind the role entries' views
    std::vector<ColorName> entries;
};

// The table is built once and not changed afterwards, so the views in it and the pointer from
// colorNames() stay valid while the program runs.
const Table& table()
{
    static const Table t = [] {
        Table t;
        t.entries = {
            {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
            {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
            {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
            {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
            {"clNone", kNone},          {"clDefault", kDefault},
        };
        // Index 25 has no name.
        const std::pair<std::string_view, int> systemColors[] = {
            {"clScrollBar", 0},
            {"clBackground", 1},
            {"clActiveCaption", 2},
            {"clInactiveCaption", 3},
            {"clMenu", 4},
            {"clWindow", 5},
            {"clWindowFrame", 6},
            {"clMenuText", 7},
            {"clWindowText", 8},
            {"clCaptionText", 9},
            {"clActiveBorder", 10},
            {"clInactiveBorder", 11},
            {"clAppWorkspace", 12},
            {"clHighlight", 13},
            {"clHighlightText", 14},
            {"clBtnFace", 15},
            {"clBtnShadow", 16},
            {"clGrayText", 17},
            {"clBtnText", 18},
            {"clInactiveCaptionText", 19},
            {"clBtnHighlight", 20},
            {"cl3DDkShadow", 21},
            {"cl3DLight", 22},
            {"clInfoText", 23},
            {"clInfoBk", 24},
            {"clHotLight", 26},
            {"clGradientActiveCaption", 27},
            {"clGradientInactiveCaption", 28},
            {"clMenuHighlight", 29},
            {"clMenuBar", 30},
            {"clForm", 31},
        };
        for (const auto& [name, index] : systemColors)
            t.entries.push_back({name, systemValue(index)});

        // Room for all 56 combinations, of which 54 are used. A short string may hold its
        // characters inside itself, so a reallocation would leave the views pointing at freed
        // memory.
        t.roleNames.reserve(kStates.size() * kRoles.size());
        for (int state = 0; state < static_cast<int>(kStates.size()); ++state)
            for (int role = 0; role < static_cast<int>(kRoles.size()); ++role)
                if (roleExists(state, role))
                    t.roleNames.push_back("cl" + std::string(kStates[state]) + std::string(kRoles[role]));
        // reserve() above keeps these strings in place while the views are taken.
        std::size_t n = 0;
        // Must walk the same order with the same test as the loop above, since n pairs each name
        // with its value by position alone.
        for (int state = 0; state < static_cast<int>(kStates.size()); ++state)
            for (int role = 0; role < static_cast<int>(kRoles.size()); ++role)
                if (roleExists(state, role))
                    t.entries.push_back({t.roleNames[n++], roleValue(state, role)});
        // Built in place or moved out, the vectors keep their buffers and the views stay good; a
        // copy would leave them looking at the old strings.
        return t;
    }();
    return t;
}

}  // namespace

// `count` may be null. The array belongs to the table, so the caller must not free it.
const ColorName* colorNames(std::size_t* count)
{
    const auto& entries = table().entries;
    if (count)
        *count = entries.size();
    return entries.data();
}

std::optional<std::int32_t> colorFromText(std::string_view text)
{
    for (const auto& c : table().entries)
        if (lexor::text::equalsIgnoringCase(c.name, text))
            return c.value;
    // Only a minus sign: "+5" is no colour text.
    if (!text.empty() && text.front() == '+')
        return std::nullopt;
    return parseInteger(text);
}

std::string colorToText(std::int32_t value)
{
    for (const auto& c : table().entries)
        if (c.value == value)
            return std::string(c.name);
    char buf[16];
    // Always eight digits, so 0x123456 becomes $00123456; negative values print as their unsigned
    // bits. With the $ and the terminator that is 10 of the 16 bytes.
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return buf;
}

ColorInfo describeColor(std::int32_t value)
{
    // A value that fits none of the ranges below returns this as it was constructed.
    ColorInfo info;
    const auto u = static_cast<std::uint32_t>(value);
    if (value == kNone) {
        info.kind = ColorKind::None;
    } else if (value == kDefault) {
        info.kind = ColorKind::Default;
    } else if ((u & 0xFF000000u) == 0) {
        info.kind = ColorKind::Rgb;
        // 0xF0CAA6 gives red 166, green 202, blue 240.
        info.red = static_cast<int>(u & 0xFF);
        info.green = static_cast<int>((u >> 8) & 0xFF);
        info.blue = static_cast<int>((u >> 16) & 0xFF);
    } else if (u >= kSystemBase && u <= kSystemBase + 31) {
        info.kind = ColorKind::System;
        info.systemIndex = static_cast<int>(u - kSystemBase);
    } else if (value < 0 && value >= roleValue(3, 13)) {
        // Undoes roleValue(): -69 gives n = 68, so state 2 and role 4. The lower bound of -110
        // keeps the state at 3 or less.
        const int n = -value - 1;
        const int state = n / 32, role = n % 32;
        // Roles 14 to 31 of a block stand for nothing, nor do the two combinations without a name.
        if (role < static_cast<int>(kRoles.size()) && roleExists(state, role)) {
            info.kind = ColorKind::Role;
            info.roleState = state;
            info.role = role;
        }
    }
    return info;
}

std::int32_t rgbColor(int red, int green, int blue)
{
    // Keeps the low eight bits so that no channel spills into the next: 256 becomes 0 and -1
    // becomes 255.
    const auto byte = [](int v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
    return static_cast<std::int32_t>(byte(red) | byte(green) << 8 | byte(blue) << 16);
}

}  // namespace lexor::settings
