/*
 * Turns one answer into the word's next schedule: the previous card supplies the memory and the
 * counters, FSRS moves the memory, and the new stability sets the due time.
 */
#include "learn/card.h"

#include <algorithm>
#include <cmath>

#include "learn/fsrs.h"

namespace lexor::learn {

Card answer(const Card* prior, bool knew, std::int64_t nowMs, double retention)
{
    const Rating rating = knew ? Rating::Good : Rating::Again;
    Memory memory;
    if (!prior) {
        memory = firstMemory(rating);
    } else {
        const double elapsedDays = static_cast<double>(std::max<std::int64_t>(0, nowMs - prior->lastMs)) / kDayMs;
        memory = nextMemory({prior->stability, prior->difficulty}, elapsedDays, rating);
    }
    Card card;
    card.stability = memory.stability;
    card.difficulty = memory.difficulty;
    card.lastMs = nowMs;
    card.dueMs = knew ? nowMs + intervalDays(memory.stability, retention) * kDayMs : nowMs + kRelearnMs;
    card.reps = (prior ? prior->reps : 0) + 1;
    // Counts only a fall from known to unknown: a repeated miss, or a miss on the first answer,
    // adds nothing.
    card.lapses = (prior ? prior->lapses : 0) + (!knew && prior && prior->knew ? 1 : 0);
    card.knew = knew;
    return card;
}

}  // namespace lexor::learn
