// Pure rules of the word cycle: where the word window goes, and which entry
// the next tick shows.
#pragma once

#include <optional>

namespace lexor::cycle {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Top-left corner of the word window for position code 1..9 (three-by-three
// grid, row by row from the top left) on a screen of sw x sh for a label of
// lw x lh; halves are taken separately, so the centre column is
// sw/2 - lw/2. Any other code: nullopt (the position stays as it was).
std::optional<Point> place(int code, int sw, int sh, int lw, int lh);

// The entry the next tick shows: `current` if it lies in 2..total, else 2.
// nullopt when there is no dictionary line (total < 2).
std::optional<int> entryToShow(int current, int total);

}  // namespace lexor::cycle
