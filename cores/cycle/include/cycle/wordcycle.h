// Pure rules of the word cycle: where the word window goes, and which entry
// the next tick shows.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The most of an entry a word window shows, in bytes: one line that long is
// far past any screen's width, and drawing a longer one would hold the
// program still (a 10 MB line takes seconds and hundreds of megabytes).
inline constexpr std::size_t kMaxShownBytes = 4000;

// The widest window the platforms allow: X11 keeps a window's size and
// place in 16 bits, and a wider one lands somewhere else entirely.
inline constexpr int kMaxWindowWidth = 32767;

// Which end of a line a shortened display keeps.
enum class Keep { Start, End };

// A window at the right edge (codes 3, 6, 9) keeps the end of a line
// wider than the screen on screen; any other keeps its start.
Keep keptSide(int positionCode);

// The text the word window shows for a dictionary line "word#translation":
// " word - translation ", every '#' shown as " - " between two spaces. The
// word window is a single line, so the line and paragraph separators that
// text copied from web pages brings along become spaces; a text beyond
// kMaxShownBytes is cut there (never inside a character), and "…" stands
// on the side it was cut.
std::string shownText(std::string_view entry, Keep keep = Keep::Start);

// `text` (a shownText) as it fits into `maxWidth` by `width`: whole when it
// fits, else as much of its kept side as fits with "…" on the other.
// `width` must grow with the text, as a font's advance does.
std::string fitWidth(std::string_view text, int maxWidth, Keep keep, const std::function<int(std::string_view)>& width);

// The word of a dictionary line: the line up to its first '#', the whole
// line without one. A display before its reveal shows it (shownText gives
// it the entry's spacing: " cat " for "cat#кошка"), and it is what is
// spoken.
std::string_view entryWord(std::string_view entry);

}  // namespace lexor::cycle
