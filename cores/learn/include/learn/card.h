// One answered word's schedule, as the progress store keeps it.
#pragma once

#include <cstdint>

namespace lexor::learn {

// A word answered "не знаю" comes back after this long, the same day.
inline constexpr std::int64_t kRelearnMs = 10 * 60 * 1000;
inline constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

struct Card {
    double stability = 0;  // FSRS memory
    double difficulty = 0;
    std::int64_t lastMs = 0;  // the last answer, ms since the epoch (UTC)
    std::int64_t dueMs = 0;   // when it is next due
    int reps = 0;             // answers given
    int lapses = 0;           // "не знаю" after a "знаю"
    bool knew = false;        // the last answer was "знаю"
    bool operator==(const Card&) const = default;
};

// The card after an answer at `nowMs`: "знаю" rates Good, "не знаю" Again.
// `prior` is null for a word's first answer. "знаю" makes the word due
// after FSRS's interval for `retention` (whole days); "не знаю" after
// kRelearnMs. A clock that went back counts as no time elapsed.
Card answer(const Card* prior, bool knew, std::int64_t nowMs, double retention);

}  // namespace lexor::learn
