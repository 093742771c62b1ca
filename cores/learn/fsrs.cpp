#include "learn/fsrs.h"

#include <algorithm>
#include <cmath>

namespace lexor::learn {

const Weights kDefaultWeights = {0.4872, 1.4003, 3.7145, 13.8206, 5.1618, 1.2298, 0.8975, 0.031, 1.6474,
                                 0.1367, 1.0461, 2.1072, 0.0793,  0.3246, 1.587,  0.2272, 2.8755};

namespace {

constexpr double kDecay = -0.5;
constexpr double kFactor = 19.0 / 81.0;  // so that recall is 90% after `stability` days

double grade(Rating r) { return static_cast<double>(static_cast<int>(r)); }

double initialDifficulty(Rating r, const Weights& w) { return w[4] - (grade(r) - 3) * w[5]; }

bool usable(const Memory& m) { return std::isfinite(m.stability) && m.stability > 0 && std::isfinite(m.difficulty); }

}  // namespace

double retrievability(double elapsedDays, double stability)
{
    if (!(stability > 0))
        return 0;
    return std::pow(1 + kFactor * std::max(0.0, elapsedDays) / stability, kDecay);
}

Memory firstMemory(Rating rating, const Weights& w)
{
    const double s = w[static_cast<std::size_t>(static_cast<int>(rating) - 1)];
    return {s, std::clamp(initialDifficulty(rating, w), 1.0, 10.0)};
}

Memory nextMemory(const Memory& m, double elapsedDays, Rating rating, const Weights& w)
{
    // A stored memory that cannot be right (a damaged store) starts over
    // rather than spreading NaN into every later interval.
    if (!usable(m))
        return firstMemory(rating, w);
    const double g = grade(rating);
    const double d = m.difficulty;
    const double s = m.stability;
    const double r = retrievability(std::isfinite(elapsedDays) ? elapsedDays : 0, s);

    double stability;
    if (rating == Rating::Again) {
        // Forgetting never lengthens the memory: a word failed long after a
        // short first stability would otherwise come back later than before.
        stability = std::min(s, w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp(w[14] * (1 - r)));
    } else {
        const double hard = rating == Rating::Hard ? w[15] : 1;
        const double easy = rating == Rating::Easy ? w[16] : 1;
        stability =
            s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp(w[10] * (1 - r)) - 1) * hard * easy);
    }
    const double moved = d - w[6] * (g - 3);
    const double difficulty = w[7] * initialDifficulty(Rating::Good, w) + (1 - w[7]) * moved;
    return {stability, std::clamp(difficulty, 1.0, 10.0)};
}

int intervalDays(double stability, double retention)
{
    const double r = std::isnan(retention) ? kDefaultRetention : std::clamp(retention, kMinRetention, kMaxRetention);
    const double days = stability / kFactor * (std::pow(r, 1 / kDecay) - 1);
    if (!(days >= 1))  // NaN too
        return 1;
    if (days >= kMaxIntervalDays)
        return kMaxIntervalDays;
    return static_cast<int>(std::lround(days));
}

}  // namespace lexor::learn
