/*
 * Builds the progress window from a finished report and hands it out through one exported C
 * function. The constructor turns the report's counts into coloured labels and its per-day lists
 * into two TDayChart widgets, copying what it needs, so the report is read only while the window
 * is being built. Both chart builders first settle the list of days and then fill figures, labels
 * and tips in that same order, because the chart matches them by position. The window is returned
 * without being shown.
 */
#include "ProgressUnit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "DayChart.h"
#include "learn/report.h"
#include "progress/progressabi.h"
#include "version/version.h"

namespace {

namespace learn = lexor::learn;

// The colours tie the labels to the charts: the known-words label shares the green of the "Знаю"
// bars, while kKnownColor, the blue, belongs to the line. The learning label shares the red, and
// the label of words due today the forecast's orange.
const QColor kKnewColor(0x43, 0xa0, 0x47);
const QColor kDidNotKnowColor(0xe5, 0x39, 0x35);
const QColor kKnownColor(0x1e, 0x5a, 0xa8);
const QColor kForecastColor(0xfb, 0x8c, 0x00);
const QColor kNewColor(0x54, 0x5b, 0x64);

// Numbers as a Russian reader writes them: "100 000".
QLocale russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

QString number(qint64 n) { return russian().toString(n); }

QString dayLabel(const QDate& day) { return day.toString(QStringLiteral("dd.MM")); }

// The days an axis shows: the report's own, or, when it has none (a report
// made before anything was counted), `count` days from `first`, all zero.
std::vector<QDate> daysOf(const std::vector<QDate>& given, const QDate& first, int count)
{
    // `first` and `count` matter only for an empty list; given days are neither padded nor cut to
    // `count`.
    if (!given.empty())
        return given;
    std::vector<QDate> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first.addDays(i));
    return days;
}

QStringList dayLabels(const std::vector<QDate>& days)
{
    QStringList labels;
    for (const QDate& day : days)
        labels << dayLabel(day);
    return labels;
}

// Builds two stacked bar series, a line of known words and one tip per day, with the days taken
// from the answers.
TDayChart* answersChart(const learn::Report& report, QWidget* parent)
{
    std::vector<QDate> given;
    for (const learn::DayAnswers& day : report.answers)
        given.push_back(day.day);
    // With no answers counted, the days of the known words serve, so their line still shows, above
    // bars that are all zero.
    if (given.empty())
        for (const learn::DayCount& day : report.known)
            given.push_back(day.day);
    // The fallback range ends today: with a count of 30 it would start 29 days ago.
    const std::vector<QDate> days = daysOf(given, QDate::currentDate().addDays(1 - learn::kReportDays),
                                           learn::kReportDays);

    // Stacked per day, in the report's order of days; the known words
    // matched to them by day, a day the report does not count having no
    // point. The figures of a day show when the pointer is on its bar.
    std::vector<double> knew;
    std::vector<double> didNotKnow;
    std::vector<std::optional<double>> known;
    QStringList tips;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // Matching by index holds because the days were copied from the answers in order; when
        // they came from elsewhere, the answers are empty and each day gets null, hence zeros.
        const learn::DayAnswers* day = i < report.answers.size() ? &report.answers[i] : nullptr;
        const int k = day ? day->knew : 0;
        const int d = day ? day->didNotKnow : 0;
        knew.push_back(k);
        didNotKnow.push_back(d);
        QString tip = dayLabel(days[i]) + QStringLiteral(": знаю ") + number(k) + QStringLiteral(", не знаю ")
                      + number(d);
        const auto it = std::find_if(report.known.begin(), report.known.end(),
                                     [&](const learn::DayCount& c) { return c.day == days[i]; });
        // A count of zero is still a point on the line; a day that is not in the list has none,
        // and its tip leaves the known words out.
        known.push_back(it != report.known.end() ? std::optional<double>(it->count) : std::nullopt);
        if (it != report.known.end())
            tip += QStringLiteral(", известных слов ") + number(it->count);
        tips << tip;
    }
    auto* chart = new TDayChart(QStringLiteral("Ответы за %1 дней").arg(days.size()), dayLabels(days), parent);
    chart->setObjectName(QStringLiteral("AnswersChart"));
    // The first series added lies at the bottom of the stack, so the known answers rest on the
    // axis with the unknown ones above.
    chart->addBars(QStringLiteral("Знаю"), kKnewColor, knew);
    chart->addBars(QStringLiteral("Не знаю"), kDidNotKnowColor, didNotKnow);
    chart->setBarsAxisTitle(QStringLiteral("Ответов за день"));
    chart->setLine(QStringLiteral("Известных слов"), kKnownColor, known);
    chart->setTips(tips);
    return chart;
}

// The same scheme with one series; its days run forward, and the fallback range starts tomorrow,
// since today's repetitions have a label of their own.
TDayChart* forecastChart(const learn::Report& report, QWidget* parent)
{
    std::vector<QDate> given;
    for (const learn::DayCount& day : report.forecast)
        given.push_back(day.day);
    const std::vector<QDate> days = daysOf(given, QDate::currentDate().addDays(1), learn::kForecastDays);

    std::vector<double> due;
    // The days are the forecast's own, in order, so the index fits; the zero serves the fallback
    // range, when the forecast is empty.
    for (std::size_t i = 0; i < days.size(); ++i)
        due.push_back(i < report.forecast.size() ? report.forecast[i].count : 0);
    auto* chart = new TDayChart(QStringLiteral("Повторения на %1 дней вперёд").arg(days.size()), dayLabels(days),
                                parent);
    chart->setObjectName(QStringLiteral("ForecastChart"));
    chart->addBars(QStringLiteral("Слов к повторению"), kForecastColor, due);
    chart->setBarWidth(0.6);
    chart->setBarsAxisTitle(QStringLiteral("Слов"));
    // Makes the chart keep free height above the tallest bar, so that its figure fits inside the
    // plot.
    chart->setValuesShown(true);
    return chart;
}

// A count in the colour its words have in the charts.
QLabel* countLabel(const char* name, const QString& text, qint64 n, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Set before the text, so that the label shows it literally and does not look for markup in
    // it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text + QStringLiteral(": ") + number(n));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role; changing the label's own palette leaves the
    // rest of the window as it was.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// A top-level window without a parent, so whoever receives it has to see to its deletion. The
// labels, charts and button are its children and go with it.
TProgress::TProgress(const learn::Report& report) : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral(LEXOR_PROGRAM_TITLE " - Успехи"));

    const learn::Counts& counts = report.counts;
    NewLabel = countLabel("NewLabel", QStringLiteral("Новые"), counts.newWords, kNewColor, this);
    LearningLabel = countLabel("LearningLabel", QStringLiteral("Изучаются"), counts.learning, kDidNotKnowColor, this);
    KnownLabel = countLabel("KnownLabel", QStringLiteral("Знаю"), counts.known, kKnewColor, this);
    DueLabel = countLabel("DueLabel", QStringLiteral("К повторению сегодня"), counts.dueToday, kForecastColor, this);

    AnswersChart = answersChart(report, this);
    ForecastChart = forecastChart(report, this);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    auto* countsRow = new QHBoxLayout;
    for (QLabel* label : {NewLabel, LearningLabel, KnownLabel, DueLabel}) {
        countsRow->addWidget(label);
        // A stretch after each label spreads the four over the row and lets the gaps, not the
        // labels, take up extra width.
        countsRow->addStretch(1);
    }
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(countsRow);
    // The factors share the height 3 to 2, so 500 pixels would become 300 for the answers and 200
    // for the forecast.
    layout->addWidget(AnswersChart, 3);
    layout->addWidget(ForecastChart, 2);
    layout->addLayout(buttonRow);

    resize(800, 600);
}

void TProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier goes on to QWidget like the other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// C linkage keeps the exported name plain, so it can be looked up by name in the loaded module.
// Null means that no window was made, either for lack of a report or because building it failed.
extern "C" Q_DECL_EXPORT QWidget* lexorProgressWindow(const lexor::learn::Report* report)
{
    // A lookup by name carries no type, so a signature that drifts from the shared declaration is
    // stopped here, at compile time.
    static_assert(std::is_same_v<decltype(&lexorProgressWindow), LexorProgressWindowFunction>);
    if (!report)
        return nullptr;
    // Nothing may cross into the program's event loop, nor out of a module.
    try {
        // If the constructor throws, the QWidget base already exists and its destructor deletes
        // the child widgets made so far; new then frees the memory.
        return new TProgress(*report);
    } catch (...) {
        return nullptr;
    }
}
