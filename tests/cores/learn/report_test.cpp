#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "learn/report.h"

using namespace lexor::learn;

namespace {

class Figures : public ::testing::Test {
protected:
    // Days are local days: pin the zone so that the figures do not depend
    // on where the tests run.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    const QDate today{2026, 3, 15};
    // Milliseconds at hh:mm on the day `days` away from today.
    std::int64_t at(int days, int hh, int mm = 0, int ss = 0, int ms = 0) const
    {
        return QDateTime(today.addDays(days), QTime(hh, mm, ss, ms), QTimeZone::utc()).toMSecsSinceEpoch();
    }

    std::vector<std::string> lines{"a#1", "b#2", "c#3", "d#4", "e#5", "f#6"};
    Chooser chooser;
    void load(Cards cards)
    {
        chooser.reset([this](int i) { return std::string_view(lines.at(std::size_t(i - 2))); }, 2,
                      int(lines.size()) + 1, std::move(cards));
    }
};

Card card(std::int64_t dueMs, bool knew) { return Card{2, 5, 0, dueMs, 1, 0, knew}; }

}  // namespace

TEST_F(Figures, AnswersAndWordsKnownPerDay)
{
    load({});
    const std::vector<Answer> answers = {
        {1, at(0, 9), true},                             // today, out of order
        {1, at(-40, 12), true},                          // before the 30 days: counts only as known
        {1, at(-5, 12), false}, {2, at(-29, 8), false},  // the first day shown
        {2, at(-29, 9), true},  {3, at(-1, 23, 59, 59, 999), true},
        {3, at(0, 0), false},                            // the first millisecond of today
        {4, at(-30, 23), true},                          // the day before the first shown
        {5, at(-2, 10), true},  {5, at(-2, 10), false},  // same time: the later in the list wins
        {6, at(1, 10), true},                            // tomorrow: not yet
    };
    const auto r = makeReport(chooser, answers, at(0, 12));

    ASSERT_EQ(r.answers.size(), std::size_t(kReportDays));
    ASSERT_EQ(r.known.size(), std::size_t(kReportDays));
    EXPECT_EQ(r.answers.front().day, today.addDays(-29));
    EXPECT_EQ(r.answers.back().day, today);
    std::map<int, std::pair<int, int>> answered;  // days from today -> knew, did not know
    std::map<int, int> known;
    for (int k = 0; k < kReportDays; ++k) {
        const int day = k - (kReportDays - 1);
        EXPECT_EQ(r.answers[std::size_t(k)].day, today.addDays(day));
        EXPECT_EQ(r.known[std::size_t(k)].day, today.addDays(day));
        if (r.answers[std::size_t(k)].knew || r.answers[std::size_t(k)].didNotKnow)
            answered[day] = {r.answers[std::size_t(k)].knew, r.answers[std::size_t(k)].didNotKnow};
        known[day] = r.known[std::size_t(k)].count;
    }
    EXPECT_EQ(answered, (std::map<int, std::pair<int, int>>{
                            {-29, {1, 1}}, {-5, {0, 1}}, {-2, {1, 1}}, {-1, {1, 0}}, {0, {1, 1}}}));
    // Known: word 1 (since -40) and 4 (since -30) from the start; 2 from -29;
    // 1 forgotten on -5; 3 known on -1 and forgotten today, when 1 is known again.
    EXPECT_EQ(known[-29], 3);
    EXPECT_EQ(known[-6], 3);
    EXPECT_EQ(known[-5], 2);
    EXPECT_EQ(known[-2], 2);
    EXPECT_EQ(known[-1], 3);
    EXPECT_EQ(known[0], 3);
}

TEST_F(Figures, CountsAndForecast)
{
    lines.push_back("a#1");  // a duplicate counts once
    load({
        {"a#1", card(at(-3, 10), false)},    // overdue, learning
        {"b#2", card(at(0, 23, 59), true)},  // due later today
        {"c#3", card(at(1, 0), true)},       // tomorrow's first millisecond
        {"d#4", card(at(1, 18), true)},
        {"e#5", card(at(7, 23, 59, 59, 999), true)},  // the last day of the forecast
        {"gone#0", card(at(1, 12), true)},            // not in the dictionary
    });
    const auto r = makeReport(chooser, {}, at(0, 12));
    EXPECT_EQ(r.counts, (Counts{1, 1, 4, 2}));
    ASSERT_EQ(r.forecast.size(), std::size_t(kForecastDays));
    const int expected[kForecastDays] = {2, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < kForecastDays; ++k) {
        EXPECT_EQ(r.forecast[std::size_t(k)].day, today.addDays(k + 1));
        EXPECT_EQ(r.forecast[std::size_t(k)].count, expected[k]) << k;
    }
    // A card due the day after the forecast is left out.
    chooser.answered(7, card(at(8, 0), true));
    EXPECT_EQ(makeReport(chooser, {}, at(0, 12)).forecast.back().count, 1);
}
