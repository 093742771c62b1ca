/*
 * Checks the memory model and the scheduling built on it. The Fsrs tests start a memory with
 * firstMemory, carry it through later ratings with nextMemory and turn its stability into days
 * with intervalDays. The Answer tests call answer, which takes a yes or no and a clock in
 * milliseconds, and compare its cards with what those functions give, so the two layers are held
 * to agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "learn/card.h"
#include "learn/fsrs.h"

using namespace lexor::learn;

namespace {

Rating ratingOf(char c)
{
    switch (c) {
    case 'A':
        return Rating::Again;
    case 'H':
        return Rating::Hard;
    case 'E':
        return Rating::Easy;
    // G falls here, as does any other letter not listed above.
    default:
        return Rating::Good;
    }
}

void expectNear(double actual, double expected, const std::string& what)
{
    // The tolerance is relative: about 1e-7 for a stability of 100.
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-9) << what;
}

}  // namespace

// Rows printed by fsrs_reference.py, a separate transcription of the
// published formulas: ratings, days between answers, retention, then the
// stability, difficulty and interval expected.
TEST(Fsrs, MatchesTheReferenceTable)
{
    const struct {
        const char* ratings;
        // One entry fewer than ratings, as the first answer has no gap before it; 0.00694 days is
        // 10 minutes.
        std::vector<double> days;
        // Affects the interval alone: GGG ends at stability 38.64 in three rows, with 39 days at
        // 0.9, 171 at 0.7 and 10 at 0.97.
        double retention;
        // Again does not raise it even after a long gap: GA with 400 days between ends at 3.7145,
        // the value that G alone gives.
        double stability;
        double difficulty;
        int interval;
    } rows[] = {
        {"G", {}, 0.9, 3.7145, 5.1618, 4},
        {"A", {}, 0.9, 0.4872, 7.6214, 1},
        {"H", {}, 0.9, 1.4003, 6.3916, 1},
        {"E", {}, 0.9, 13.8206, 3.9320000000000004, 14},
        {"GG", {3.0}, 0.9, 12.2623505597587, 5.1618, 12},
        {"GGG", {3.0, 11.0}, 0.9, 38.64303270967139, 5.1618, 39},
        {"GGGG", {3.0, 11.0, 30.0}, 0.9, 100.90179112992678, 5.1618, 101},
        {"GA", {3.0}, 0.9, 1.3809605164910723, 6.901155, 1},
        {"AG", {0.006944444444444444}, 0.9, 0.503667387176435, 7.5451524, 1},
        {"AA", {0.0}, 0.9, 0.24663833008414, 9.284507399999999, 1},
        {"AA", {30.0}, 0.9, 0.4872, 9.284507399999999, 1},
        {"GA", {400.0}, 0.9, 3.7145, 6.901155, 4},
        {"GAG", {4.0, 0.006944444444444444}, 0.9, 1.4504911970567484, 6.847234995, 1},
        {"GGAGG", {3.0, 20.0, 0.5, 2.0}, 0.9, 8.30964258644806, 6.794986510155, 8},
        {"GH", {2.5}, 0.9, 5.355488390395476, 6.0314775, 5},
        {"GE", {2.5}, 0.9, 24.483259315942743, 4.2921225000000005, 24},
        {"GGG", {3.0, 11.0}, 0.7, 38.64303270967139, 5.1618, 171},
        {"GGG", {3.0, 11.0}, 0.97, 38.64303270967139, 5.1618, 10},
        {"GA", {3.0}, 0.97, 1.3809605164910723, 6.901155, 1},
    };
    for (const auto& row : rows) {
        const std::string name = std::string(row.ratings) + " at " + std::to_string(row.retention);
        Memory m = firstMemory(ratingOf(row.ratings[0]));
        for (std::size_t i = 1; row.ratings[i]; ++i)
            m = nextMemory(m, row.days.at(i - 1), ratingOf(row.ratings[i]));
        expectNear(m.stability, row.stability, name);
        expectNear(m.difficulty, row.difficulty, name);
        EXPECT_EQ(intervalDays(m.stability, row.retention), row.interval) << name;
    }
}

TEST(Fsrs, RecallIsNinetyPercentAfterStabilityDays)
{
    EXPECT_DOUBLE_EQ(retrievability(0, 5), 1.0);
    // The arguments are elapsed days, then stability. Recall falls to 0.9 when the two are equal,
    // which is why an interval at retention 0.9 is the rounded stability, within the limits.
    EXPECT_NEAR(retrievability(5, 5), 0.9, 1e-12);
    EXPECT_NEAR(retrievability(123.4, 123.4), 0.9, 1e-12);
    EXPECT_GT(retrievability(10, 5), retrievability(20, 5));
}

TEST(Fsrs, IntervalIsClampedToWholeDays)
{
    // The interval is rounded to the nearest day, 1.49 to 1 and 1.51 to 2, and held between 1 and
    // kMaxIntervalDays. NaN stability gives the shortest interval, infinity the longest.
    const struct {
        double stability;
        double retention;
        int days;
    } cases[] = {
        {0.01, 0.9, 1},
        {0, 0.9, 1},
        {NAN, 0.9, 1},
        {1.49, 0.9, 1},
        {1.51, 0.9, 2},
        {36499.6, 0.9, kMaxIntervalDays},
        {1e9, 0.9, kMaxIntervalDays},
        {INFINITY, 0.9, kMaxIntervalDays},
        {10, 0.5, intervalDays(10, kMinRetention)},  // retention clamped
        {10, 0.999, intervalDays(10, kMaxRetention)},
        {10, NAN, 10},  // the default retention
    };
    for (const auto& c : cases)
        EXPECT_EQ(intervalDays(c.stability, c.retention), c.days) << c.stability << " at " << c.retention;
}

TEST(Fsrs, DamagedMemoryStartsOver)
{
    // A stability of zero or below, or NaN in either field, makes nextMemory ignore the old memory
    // and the 3 days and treat the rating as a first one.
    for (const Memory m : {Memory{0, 5}, Memory{NAN, 5}, Memory{3, NAN}, Memory{-1, 5}})
        EXPECT_EQ(nextMemory(m, 3, Rating::Good), firstMemory(Rating::Good));
}

TEST(Answer, FirstAnswers)
{
    const std::int64_t now = 1'700'000'000'000;
    const Memory g = firstMemory(Rating::Good);
    // nullptr means no earlier card. The first stability for Good, 3.7145, rounds to 4 days.
    EXPECT_EQ(answer(nullptr, true, now, kDefaultRetention),
              (Card{g.stability, g.difficulty, now, now + 4 * kDayMs, 1, 0, true}));
    const Memory a = firstMemory(Rating::Again);
    // A word not known is due after kRelearnMs instead of the interval its stability would give.
    EXPECT_EQ(answer(nullptr, false, now, kDefaultRetention),
              (Card{a.stability, a.difficulty, now, now + kRelearnMs, 1, 0, false}));
}

TEST(Answer, LapsesCountOnlyAgainAfterKnew)
{
    std::int64_t now = 1'700'000'000'000;
    Card c = answer(nullptr, false, now, 0.9);  // not known at first: no lapse
    const bool answers[] = {false, true, true, false, false, true, false};
    // A lapse needs a miss straight after a known answer: the misses at 3 and 6 follow one, while
    // those at 0 and 4 follow another miss.
    const int lapses[] = {0, 0, 0, 1, 1, 1, 2};
    for (std::size_t i = 0; i < std::size(answers); ++i) {
        now += kDayMs;
        c = answer(&c, answers[i], now, 0.9);
        EXPECT_EQ(c.lapses, lapses[i]) << i;
        EXPECT_EQ(c.reps, int(i) + 2);
        EXPECT_EQ(c.knew, answers[i]);
        EXPECT_EQ(c.lastMs, now);
    }
}

TEST(Answer, ElapsedTimeAndRetention)
{
    const std::int64_t t0 = 1'700'000'000'000;
    const Card first = answer(nullptr, true, t0, 0.9);
    // Three and a half days later: the memory moves by fractional days.
    const std::int64_t t1 = t0 + 3 * kDayMs + kDayMs / 2;
    const Card later = answer(&first, true, t1, 0.9);
    const Memory m = nextMemory({first.stability, first.difficulty}, 3.5, Rating::Good);
    EXPECT_EQ(later.stability, m.stability);
    // The interval counts from the time of this answer, not from the earlier due time.
    EXPECT_EQ(later.dueMs, t1 + intervalDays(m.stability, 0.9) * kDayMs);
    // A clock gone back counts as no time elapsed.
    const Card back = answer(&first, true, t0 - 5 * kDayMs, 0.9);
    EXPECT_EQ(back.stability, nextMemory({first.stability, first.difficulty}, 0, Rating::Good).stability);
    // The card still records the clock as given, though it lies before the last answer.
    EXPECT_EQ(back.lastMs, t0 - 5 * kDayMs);
    // Retention out of range is clamped; NaN takes the default.
    EXPECT_EQ(answer(&first, true, t1, 0.1).dueMs, answer(&first, true, t1, kMinRetention).dueMs);
    EXPECT_EQ(answer(&first, true, t1, 2).dueMs, answer(&first, true, t1, kMaxRetention).dueMs);
    EXPECT_EQ(answer(&first, true, t1, NAN).dueMs, later.dueMs);
}
