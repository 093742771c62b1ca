#include "cycle/wordcycle.h"

#include "text/text.h"

#include <vector>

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

Keep keptSide(int positionCode)
{
    return positionCode >= 1 && positionCode <= 9 && positionCode % 3 == 0 ? Keep::End : Keep::Start;
}

namespace {
constexpr std::string_view kEllipsis = "…";

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string shownText(std::string_view entry, Keep keep)
{
    // Only what can be shown is laid out: " - " makes the text longer, and
    // an entry may be megabytes long.
    const bool fromEnd = keep == Keep::End;
    const std::string_view part = fromEnd ? text::utf8Suffix(entry, kMaxShownBytes)
                                          : text::utf8Prefix(entry, kMaxShownBytes);
    const bool cut = part.size() < entry.size();
    std::string display;
    display.reserve(part.size() + 8);
    if (!(cut && fromEnd))
        display += ' ';
    for (std::size_t i = 0; i < part.size(); ++i) {
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
        if (part.substr(i, 3) == "\xE2\x80\xA8" || part.substr(i, 3) == "\xE2\x80\xA9") {
            display += ' ';
            i += 2;
        } else if (part[i] == '#') {
            display += " - ";
        } else {
            display += part[i];
        }
    }
    if (!(cut && !fromEnd))
        display += ' ';
    const std::string_view kept = fromEnd ? text::utf8Suffix(display, kMaxShownBytes)
                                          : text::utf8Prefix(display, kMaxShownBytes);
    if (!cut && kept.size() == display.size())
        return display;
    return fromEnd ? std::string(kEllipsis) + std::string(kept) : std::string(kept) + std::string(kEllipsis);
}

std::string fitWidth(std::string_view text, int maxWidth, Keep keep, const std::function<int(std::string_view)>& width)
{
    if (width(text) <= maxWidth)
        return std::string(text);
    const bool fromEnd = keep == Keep::End;
    // A shown text begins and ends with a space unless it was cut already:
    // that "…" gives way to the one added here.
    if (fromEnd && text.substr(0, kEllipsis.size()) == kEllipsis)
        text.remove_prefix(kEllipsis.size());
    else if (!fromEnd && text.size() >= kEllipsis.size() && text.substr(text.size() - kEllipsis.size()) == kEllipsis)
        text.remove_suffix(kEllipsis.size());
    // Character boundaries, from the kept side inwards.
    std::vector<std::size_t> bounds;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || !isContinuation(text[i]))
            bounds.push_back(i);
    const auto candidate = [&](std::size_t chars) {
        return fromEnd ? std::string(kEllipsis) + std::string(text.substr(bounds[bounds.size() - 1 - chars]))
                       : std::string(text.substr(0, bounds[chars])) + std::string(kEllipsis);
    };
    // The most characters whose candidate fits; at least the "…" alone.
    std::size_t lo = 0, hi = bounds.size() - 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (width(candidate(mid)) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return candidate(lo);
}

std::string_view entryWord(std::string_view entry) { return entry.substr(0, entry.find('#')); }

}  // namespace lexor::cycle
