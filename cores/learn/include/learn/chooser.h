// Which dictionary entry a tick shows when learning adapts: the most overdue
// due word first, else the next new word in dictionary order. A word is
// known by its stored line, so a reordered dictionary keeps its history and
// an edited line is a new word.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "learn/card.h"

namespace lexor::learn {

// Cards by stored line.
using Cards = std::unordered_map<std::string, Card>;

// A due word shown without an answer waits this long behind the others.
inline constexpr std::int64_t kSeenWaitMs = 60 * 60 * 1000;

class Chooser {
public:
    enum class Kind {
        Due,    // an answered word whose time has come
        New,    // a word never answered, in dictionary order
        Early,  // every word is answered and none is due: the one due soonest
    };
    struct Choice {
        int index = 0;  // the entry to show: first..last
        Kind kind = Kind::New;
        bool operator==(const Choice&) const = default;
    };

    // Entries first..last, as `entry` gives them (a dictionary's lines 2..),
    // and the cards known for this dictionary. Replaces whatever was there.
    // Cards for lines no longer in the dictionary are kept, unused.
    void reset(const std::function<std::string_view(int)>& entry, int first, int last, Cards cards);
    // The entry to show at `nowMs`, new words looked for from `from`
    // (wrapping); nullopt when there is no entry.
    std::optional<Choice> choose(std::int64_t nowMs, int from) const;
    // The entry's line was answered: its card is now `card` (every entry
    // with the same line shares it).
    void answered(int index, const Card& card);
    // The entry was shown and not answered: if it was due, it waits
    // kSeenWaitMs behind the others (for this run only).
    void seen(int index, std::int64_t nowMs);
    // The card of the entry's line; null for a new word.
    const Card* card(int index) const;
    const Cards& cards() const;
    std::string_view line(int index) const;
    int first() const;
    int last() const;
    // ... the helper completes the private part
};

// What the "Успехи" window and `lexor-dict stats` show.
struct Counts {
    int newWords = 0;  // distinct lines of the dictionary never answered
    int learning = 0;  // distinct lines whose last answer was "не знаю"
    int known = 0;     // distinct lines whose last answer was "знаю"
    int dueToday = 0;  // answered lines due before `endOfTodayMs` (overdue ones too)
    bool operator==(const Counts&) const = default;
};
Counts countWords(const Chooser& chooser, std::int64_t endOfTodayMs);

}  // namespace lexor::learn
