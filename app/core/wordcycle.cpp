#include "app/core/wordcycle.h"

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

}  // namespace lexor::cycle
