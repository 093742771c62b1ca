// The figures of the "Успехи" window, from the answers kept and the cards:
// pure data, drawn by the window module.
#pragma once

#include <QDate>
#include <cstdint>
#include <vector>

#include "learn/chooser.h"

namespace lexor::learn {

// One stored answer.
struct Answer {
    std::int64_t word = 0;  // the store's id of the line
    std::int64_t atMs = 0;  // ms since the epoch (UTC)
    bool knew = false;
    bool operator==(const Answer&) const = default;
};

struct DayAnswers {
    QDate day;
    int knew = 0;
    int didNotKnow = 0;
    bool operator==(const DayAnswers&) const = default;
};

struct DayCount {
    QDate day;
    int count = 0;
    bool operator==(const DayCount&) const = default;
};

inline constexpr int kReportDays = 30;
inline constexpr int kForecastDays = 7;

struct Report {
    Counts counts;
    std::vector<DayAnswers> answers;  // the last kReportDays days, oldest first, today last
    std::vector<DayCount> known;      // words known at the end of each of those days
    std::vector<DayCount> forecast;   // words coming due on each of the next kForecastDays days, tomorrow first
};

// `answers` in any order; days are local days of `today`'s time zone
// (QDateTime's local time). `nowMs` is now.
// The counts at `nowMs`, due today meaning before the end of its local day.
Counts countsAt(const Chooser& chooser, std::int64_t nowMs);

Report makeReport(const Chooser& chooser, const std::vector<Answer>& answers, std::int64_t nowMs);

}  // namespace lexor::learn
