/*
 * Cuts time into local days and replays the stored answers in time order, which gives both the
 * daily tallies and a running count of known words. The forecast and the current counts come from
 * the chooser's cards instead. The ascending list of day ends serves twice: as the limits of the
 * replay and as the table searched for an answer's day.
 */
#include "learn/report.h"

#include <QDateTime>
#include <algorithm>
#include <unordered_map>

namespace lexor::learn {

namespace {

// The first millisecond of a local day.
std::int64_t startOf(const QDate& day) { return day.startOfDay().toMSecsSinceEpoch(); }

}  // namespace

Counts countsAt(const Chooser& chooser, std::int64_t nowMs)
{
    // Goes through the calendar rather than adding 24 hours, so a day of 23 or 25 hours at a clock
    // change still ends at its own boundary.
    return countWords(chooser, startOf(QDateTime::fromMSecsSinceEpoch(nowMs).date().addDays(1)));
}

Report makeReport(const Chooser& chooser, const std::vector<Answer>& answers, std::int64_t nowMs)
{
    Report report;
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    // Today is one of the 30 days, so the first lies 29 days back.
    const QDate firstDay = today.addDays(1 - kReportDays);
    const std::int64_t endOfToday = startOf(today.addDays(1));
    report.counts = countsAt(chooser, nowMs);

    // Day boundaries: ends[k] is the end of day k (firstDay + k).
    std::vector<std::int64_t> ends(kReportDays);
    report.answers.resize(kReportDays);
    report.known.resize(kReportDays);
    for (int k = 0; k < kReportDays; ++k) {
        const QDate day = firstDay.addDays(k);
        ends[std::size_t(k)] = startOf(day.addDays(1));
        report.answers[std::size_t(k)].day = day;
        report.known[std::size_t(k)].day = day;
    }
    const std::int64_t start = startOf(firstDay);

    // Answers in time order, those given at the same time in the order kept.
    std::vector<const Answer*> sorted;
    sorted.reserve(answers.size());
    for (const Answer& a : answers)
        sorted.push_back(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Answer* a, const Answer* b) { return a->atMs < b->atMs; });

    std::unordered_map<std::int64_t, bool> knewLast;
    int known = 0;
    std::size_t next = 0;
    // Resumes where the previous call stopped, so the whole replay walks the answers once. The
    // first call also takes in those from before the window: they set who is known but enter no
    // tally.
    const auto replayUntil = [&](std::int64_t endMs) {
        for (; next < sorted.size() && sorted[next]->atMs < endMs; ++next) {
            const Answer& a = *sorted[next];
            auto [it, inserted] = knewLast.try_emplace(a.word, a.knew);
            if (inserted) {
                known += a.knew ? 1 : 0;
            } else if (it->second != a.knew) {
                known += a.knew ? 1 : -1;
                it->second = a.knew;
            }
            if (a.atMs >= start) {
                // Finds the first end later than the answer, so one given exactly at a boundary
                // goes to the day that begins there.
                const auto day = std::upper_bound(ends.begin(), ends.end(), a.atMs) - ends.begin();
                DayAnswers& d = report.answers[std::size_t(day)];
                ++(a.knew ? d.knew : d.didNotKnow);
            }
        }
    };
    for (int k = 0; k < kReportDays; ++k) {
        replayUntil(ends[std::size_t(k)]);
        report.known[std::size_t(k)].count = known;
    }

    std::vector<std::int64_t> forecastEnds(kForecastDays);
    report.forecast.resize(kForecastDays);
    for (int k = 0; k < kForecastDays; ++k) {
        const QDate day = today.addDays(k + 1);
        report.forecast[std::size_t(k)].day = day;
        forecastEnds[std::size_t(k)] = startOf(day.addDays(1));
    }
    chooser.forEachPresentCard([&](const Card& card) {
        // Overdue words and those due today are left to counts.dueToday.
        if (card.dueMs < endOfToday)
            return;
        const auto day = std::upper_bound(forecastEnds.begin(), forecastEnds.end(), card.dueMs) - forecastEnds.begin();
        // A due time past the last forecast day gives 7 and is dropped.
        if (day < kForecastDays)
            ++report.forecast[std::size_t(day)].count;
    });
    return report;
}

}  // namespace lexor::learn
