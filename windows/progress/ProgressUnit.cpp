/*
 * Builds the progress window from a finished report: four counts, a chart of past answers with the
 * known words, and a forecast of repetitions. The program enters through lexorProgressWindow(),
 * whose constructor call makes the labels, has each chart built and lays everything out. Both
 * charts go the same way: settle the days, fill the series while noting the highest value, then
 * scale and attach the axes. The report is only read while the window is built.
 */
#include "ProgressUnit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "learn/report.h"
#include "progress/progressabi.h"
#include "version/version.h"

namespace {

namespace learn = lexor::learn;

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
    if (!given.empty())
        return given;
    std::vector<QDate> days;
    for (int i = 0; i < count; ++i)
        days.push_back(first.addDays(i));
    return days;
}

// An axis of counts from 0 to a round number at or above `top`, a whole
// number between ticks (never "2,5 слова"); all zero gives 0..1.
void setScale(QValueAxis* axis, double top)
{
    double step = 1;
    if (top > 0) {
        // Aims at five intervals or fewer, with a step of 1, 2, 5 or 10 times a power of ten. For
        // a top of 37 `wanted` is 7.4 and the magnitude 1; 1, 2 and 5 are too small, so the step
        // is 10 and the axis runs 0..40 with five ticks.
        const double wanted = top / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            step = m * magnitude;
            if (step >= wanted)
                break;
        }
        // Small tops give a fraction: for 2, `wanted` is 0.4 and the step 0.5. Raised to 1, it
        // gives 0..2 with whole numbers.
        step = std::max(step, 1.0);
    }
    // At least one interval, or a top of zero would give an axis from 0 to 0.
    const double intervals = std::max(1.0, std::ceil(top / step));
    axis->setRange(0, intervals * step);
    axis->setTickCount(static_cast<int>(intervals) + 1);
    // Rounded, and grouped by the chart's locale.
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

QValueAxis* valueAxis(const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setMinorTickCount(0);
    return axis;
}

// The axis keeps equal labels only once, and a label holds day and month without the year. The
// days must therefore lie less than a year apart, or bars and labels would no longer match.
QBarCategoryAxis* dayAxis(const std::vector<QDate>& days)
{
    auto* axis = new QBarCategoryAxis;
    QStringList labels;
    for (const QDate& day : days)
        labels << dayLabel(day);
    axis->append(labels);
    axis->setTitleText(QStringLiteral("День"));
    axis->setGridLineVisible(false);
    // A date cut to "1…" says nothing; where the dates do not fit side by
    // side, the chart turns them.
    axis->setTruncateLabels(false);
    return axis;
}

// The look both charts share. The locale alone does not change the axis figures;
// setLocalizeNumbers() makes the chart use it for them.
QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocale(russian());
    chart->setLocalizeNumbers(true);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

// The view takes ownership of the chart and `parent` of the view, so closing accounts for both
// when the window is destroyed.
QChartView* newView(QChart* chart, const char* name, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    return view;
}

QBarSet* barSet(const QString& label, const QColor& color)
{
    auto* set = new QBarSet(label);
    set->setColor(color);
    set->setBorderColor(color);
    return set;
}

QChart* answersChart(const learn::Report& report)
{
    std::vector<QDate> given;
    for (const learn::DayAnswers& day : report.answers)
        given.push_back(day.day);
    // Without answers the days of the known words serve, so that their line still has an axis to
    // stand on. If these are missing too, daysOf() makes up the days.
    if (given.empty())
        for (const learn::DayCount& day : report.known)
            given.push_back(day.day);
    // The made-up days end today: a run of 30 starts 29 days ago.
    const std::vector<QDate> days = daysOf(given, QDate::currentDate().addDays(1 - learn::kReportDays),
                                           learn::kReportDays);

    QChart* chart = newChart(QStringLiteral("Ответы за %1 дней").arg(days.size()));

    // Stacked per day, in the report's order of days; the known words
    // matched to them by day, a day the report does not count having no
    // point. The figures of a day show when the pointer is on its bar.
    QBarSet* knew = barSet(QStringLiteral("Знаю"), kKnewColor);
    QBarSet* didNotKnow = barSet(QStringLiteral("Не знаю"), kDidNotKnowColor);
    auto* known = new QLineSeries;
    known->setName(QStringLiteral("Известных слов"));
    QPen pen(kKnownColor);
    pen.setWidthF(2.5);
    known->setPen(pen);
    known->setPointsVisible(true);
    QStringList tips;
    double topAnswers = 0;
    double topKnown = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The index fits because `days` was copied from report.answers in the same order. When the
        // days came from elsewhere, report.answers is empty and every bar is zero.
        const learn::DayAnswers* day = i < report.answers.size() ? &report.answers[i] : nullptr;
        const int k = day ? day->knew : 0;
        const int d = day ? day->didNotKnow : 0;
        *knew << k;
        *didNotKnow << d;
        // The two parts stand on each other, so the scale has to cover their sum: 12 and 5 need
        // 17.
        topAnswers = std::max(topAnswers, double(k) + d);
        QString tip = dayLabel(days[i]) + QStringLiteral(": знаю ") + number(k) + QStringLiteral(", не знаю ")
                      + number(d);
        const auto it = std::find_if(report.known.begin(), report.known.end(),
                                     [&](const learn::DayCount& c) { return c.day == days[i]; });
        if (it != report.known.end()) {
            // A category axis puts its n-th category at position n, counted from zero. With the
            // index as x the point stands over the middle of that day's bar.
            known->append(static_cast<double>(i), it->count);
            topKnown = std::max(topKnown, static_cast<double>(it->count));
            tip += QStringLiteral(", известных слов ") + number(it->count);
        }
        tips << tip;
    }
    auto* bars = new QStackedBarSeries;
    bars->append(knew);
    bars->append(didNotKnow);
    bars->setBarWidth(0.75);
    chart->addSeries(bars);
    chart->addSeries(known);
    // The tips are captured by value, as hovering happens long after this function has returned.
    // Both parts of a bar show the same tip, for the index names the day and not the part.
    QObject::connect(bars, &QAbstractBarSeries::hovered, bars, [tips](bool on, int index, QBarSet*) {
        if (on && index >= 0 && index < tips.size())
            QToolTip::showText(QCursor::pos(), tips.at(index));
        else
            QToolTip::hideText();
    });

    QBarCategoryAxis* x = dayAxis(days);
    // Thirty dates side by side fit only turned upright.
    x->setLabelsAngle(-90);
    // An axis has to be added to the chart before a series is attached to it, and the series must
    // be in the chart by then as well. Keep this order for the other axes too.
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    known->attachAxis(x);

    QValueAxis* answers = valueAxis(QStringLiteral("Ответов за день"));
    setScale(answers, topAnswers);
    chart->addAxis(answers, Qt::AlignLeft);
    bars->attachAxis(answers);

    // The line gets its own scale on the right: thousands of known words on the scale of a few
    // dozen answers a day would press the bars flat.
    QValueAxis* words = valueAxis(QStringLiteral("Известных слов"));
    setScale(words, topKnown);
    // One set of grid lines is enough; the ticks of the two scales need not meet, and a second set
    // would cross the first.
    words->setGridLineVisible(false);
    words->setLinePenColor(kKnownColor);
    words->setLabelsColor(kKnownColor);
    words->setTitleBrush(kKnownColor);
    chart->addAxis(words, Qt::AlignRight);
    known->attachAxis(words);
    return chart;
}

QChart* forecastChart(const learn::Report& report)
{
    std::vector<QDate> given;
    for (const learn::DayCount& day : report.forecast)
        given.push_back(day.day);
    // The forecast starts tomorrow; what is due today stands in DueLabel.
    const std::vector<QDate> days = daysOf(given, QDate::currentDate().addDays(1), learn::kForecastDays);

    QChart* chart = newChart(QStringLiteral("Повторения на %1 дней вперёд").arg(days.size()));
    QBarSet* due = barSet(QStringLiteral("Слов к повторению"), kForecastColor);
    due->setLabelColor(kNewColor);  // the theme's white is lost above a bar
    double top = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double n = i < report.forecast.size() ? report.forecast[i].count : 0;
        *due << n;
        top = std::max(top, n);
    }
    auto* bars = new QBarSeries;
    bars->append(due);
    bars->setBarWidth(0.6);
    bars->setLabelsVisible(true);
    // Above the bars, where a short bar's figure still fits.
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Qt puts the bar's own figure in place of "@value".
    bars->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(bars);

    QBarCategoryAxis* x = dayAxis(days);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    QValueAxis* y = valueAxis(QStringLiteral("Слов"));
    // With a top of 50 the scale would end at exactly 50 and leave the figure no space. Raised to
    // 56, it gets a step of 20 and ends at 60.
    setScale(y, top * 1.12);  // room for the figure above the highest bar
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    return chart;
}

// A count in the colour its words have in the charts.
QLabel* countLabel(const char* name, const QString& text, qint64 n, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text + QStringLiteral(": ") + number(n));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// A window of its own, without a parent. Labels, views and button are its children and go with it.
// Nothing made here refers to the report afterwards, so the caller may drop it once the
// constructor returns.
TProgress::TProgress(const learn::Report& report) : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral(LEXOR_PROGRAM_TITLE " - Успехи"));

    const learn::Counts& counts = report.counts;
    NewLabel = countLabel("NewLabel", QStringLiteral("Новые"), counts.newWords, kNewColor, this);
    LearningLabel = countLabel("LearningLabel", QStringLiteral("Изучаются"), counts.learning, kDidNotKnowColor, this);
    KnownLabel = countLabel("KnownLabel", QStringLiteral("Знаю"), counts.known, kKnewColor, this);
    DueLabel = countLabel("DueLabel", QStringLiteral("К повторению сегодня"), counts.dueToday, kForecastColor, this);

    AnswersChart = newView(answersChart(report), "AnswersChart", this);
    ForecastChart = newView(forecastChart(report), "ForecastChart", this);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    auto* countsRow = new QHBoxLayout;
    // The stretch after each label shares out the spare width, so the counts spread over the row
    // when the window grows.
    for (QLabel* label : {NewLabel, LearningLabel, KnownLabel, DueLabel}) {
        countsRow->addWidget(label);
        countsRow->addStretch(1);
    }
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(countsRow);
    // The factors divide spare height 3 to 2 in favour of the answers, whose upright dates and
    // second axis take more room.
    layout->addWidget(AnswersChart, 3);
    layout->addWidget(ForecastChart, 2);
    layout->addLayout(buttonRow);

    resize(800, 600);
}

void TProgress::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a dialog does. Escape with a modifier and all
    // other keys go on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The module's entry point, with C linkage so that it can be looked up by its plain name. The
// window comes back not yet shown and without a parent, so the caller has to show and delete it.
// Null means no report or a failure while building.
extern "C" Q_DECL_EXPORT QWidget* lexorProgressWindow(const lexor::learn::Report* report)
{
    // A symbol looked up by name carries no type. This stops the build when the function and the
    // type declared for its callers drift apart.
    static_assert(std::is_same_v<decltype(&lexorProgressWindow), LexorProgressWindowFunction>);
    if (!report)
        return nullptr;
    // Nothing may cross into the program's event loop, nor out of a module.
    try {
        return new TProgress(*report);
    } catch (...) {
        return nullptr;
    }
}
