#include "app/core/wordcycle.h"

#include "text/core/text.h"

namespace lexor::cycle {

std::optional<Point> place(int code, int sw, int sh, int lw, int lh)
{
    if (code < 1 || code > 9)
        return std::nullopt;
    const int column = (code - 1) % 3;
    const int row = (code - 1) / 3;
    // Halves separately: the centre is sw/2 - lw/2, not (sw - lw)/2.
    const int xs[3] = {0, sw / 2 - lw / 2, sw - lw};
    const int ys[3] = {0, sh / 2 - lh / 2, sh - lh};
    return Point{xs[column], ys[row]};
}

std::optional<int> entryToShow(int current, int total)
{
    if (total < 2)
        return std::nullopt;
    return current >= 2 && current <= total ? current : 2;
}

std::string shownText(std::string_view entry)
{
    // Only what can be shown is laid out: " - " makes the text longer, and
    // an entry may be megabytes long.
    const std::string_view head = text::utf8Prefix(entry, kMaxShownBytes);
    std::string display;
    display.reserve(head.size() + 8);
    display += ' ';
    for (const char c : head) {
        if (c == '#')
            display += " - ";
        else
            display += c;
    }
    const bool cut = head.size() < entry.size();
    if (!cut)
        display += ' ';
    const std::string_view kept = text::utf8Prefix(display, kMaxShownBytes);
    std::string out;
    out.reserve(kept.size() + 3);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
        if (kept.substr(i, 3) == "\xE2\x80\xA8" || kept.substr(i, 3) == "\xE2\x80\xA9") {
            out += ' ';
            i += 2;
            continue;
        }
        out += kept[i];
    }
    if (cut || kept.size() < display.size())
        out += "…";
    return out;
}

std::string_view entryWord(std::string_view entry)
{
    return entry.substr(0, entry.find('#'));
}

}  // namespace lexor::cycle
