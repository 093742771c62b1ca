// Which dictionary entry a tick shows when learning adapts: the most overdue
// due word first, else the next new word in dictionary order. A word is
// known by its stored line, so a reordered dictionary keeps its history and
// an edited line is a new word.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

    Chooser() = default;
    // A copy has cards of its own, answered apart from the original's.
    Chooser(const Chooser& other);
    Chooser& operator=(const Chooser& other);
    Chooser(Chooser&&) = default;
    Chooser& operator=(Chooser&&) = default;

    // Entries first..last, as `entry` gives them (a dictionary's lines 2..),
    // and the cards known for this dictionary. Replaces whatever was there.
    // Cards for lines no longer in the dictionary are kept, unused.
    // `entry` is kept and called again later: the lines it views must stay
    // as they are until the next reset(). O(entries + cards).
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
    // The number of distinct lines among the entries.
    int distinctLines() const;
    // Calls `f` once with the card of each distinct line of the entries that
    // has one (cards of lines no longer in the dictionary left out).
    void forEachPresentCard(const std::function<void(const Card&)>& f) const;

private:
    // A line of the entries that has a card.
    struct Present {
        Card* card = nullptr;      // in cards_, whose nodes do not move
        int firstIndex = 0;        // the lowest entry holding the line
        std::int64_t waitDue = 0;  // dueMs, or later while a seen due word waits
    };
    using Key = std::pair<std::int64_t, int>;  // (waitDue, firstIndex): the order of choice

    int position(int index) const { return index - first_; }
    bool inRange(int index) const { return count_ > 0 && index >= first_ && index <= last_; }
    // Calls `f` with the position of each entry holding `line`, lowest first.
    template <class F>
    void forEachEntryOf(std::string_view line, std::size_t hash, F&& f) const;
    // The entry at `position` holds the line of present_[record].
    void markHasCard(int position, int record)
    {
        hasCard_[std::size_t(position) >> 6] |= std::uint64_t{1} << (position & 63);
        recordOf_[std::size_t(position)] = record;
    }
    std::optional<int> nextNew(int from) const;
    Present* present(int index);
    const Present* present(int index) const;

    std::function<std::string_view(int)> entry_;
    int first_ = 1;
    int last_ = 0;
    int count_ = 0;
    int distinct_ = 0;
    Cards cards_;
    // The entries' distinct lines by hash, open addressing with linear
    // probes: a slot holds the hash's upper half and the position + 1 of the
    // line's lowest entry, 0 when empty; at most half the slots are taken.
    // Each entry links to the next one holding its line (-1: none). Finds
    // every entry of a newly answered line in O(1 + its duplicates).
    std::vector<std::uint64_t> slots_;
    std::vector<int> sameLine_;
    // One bit per entry whose line has a card; bits past the last entry are
    // set, so the next new word is found 64 entries a step.
    std::vector<std::uint64_t> hasCard_;
    // The lines of the entries that have a card, and per entry the place of
    // its line's record there (-1: a new word): a word's card without a
    // lookup of its line.
    std::vector<Present> present_;
    std::vector<int> recordOf_;
    std::set<Key> order_;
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
