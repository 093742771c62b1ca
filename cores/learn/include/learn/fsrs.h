// FSRS-4.5, the free spaced-repetition scheduler: a word's memory is its
// stability (days until recall falls to 90%) and its difficulty (1..10),
// both moved by each answer. Formulas and default weights as published by
// the algorithm's authors, with their scheduler's cap: a failed answer never
// raises the stability.
#pragma once

#include <array>

namespace lexor::learn {

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

using Weights = std::array<double, 17>;
// The published default weights of FSRS-4.5.
extern const Weights kDefaultWeights;

// The learner's target retention: the recall probability at which a word
// comes due.
inline constexpr double kDefaultRetention = 0.9;
inline constexpr double kMinRetention = 0.70;
inline constexpr double kMaxRetention = 0.97;
// The longest interval given, in days.
inline constexpr int kMaxIntervalDays = 36500;

struct Memory {
    double stability = 0;   // days
    double difficulty = 0;  // 1..10
    bool operator==(const Memory&) const = default;
};

// Probability of recall `elapsedDays` after the last answer; 0 for a
// stability that is not positive.
double retrievability(double elapsedDays, double stability);
// Memory after a word's first answer.
Memory firstMemory(Rating rating, const Weights& w = kDefaultWeights);
// Memory after an answer `elapsedDays` (may be fractional, >= 0) after the
// last one. A memory that cannot be right (stability not positive, NaN)
// starts over as firstMemory(rating).
Memory nextMemory(const Memory& m, double elapsedDays, Rating rating, const Weights& w = kDefaultWeights);
// Whole days until recall falls to `retention`: 1..kMaxIntervalDays.
int intervalDays(double stability, double retention);

}  // namespace lexor::learn
