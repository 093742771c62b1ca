// The "Успехи" window, from its module loaded as the program loads it:
// counts, the charts' figures and axes against the report, an empty and a
// huge report, closing. With LEXOR_PROGRESS_SCREENSHOT naming a file, the
// fixture's window is also saved there as a PNG.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLibrary>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>
#include <cmath>
#include <memory>

#include "learn/report.h"
#include "progress/progressabi.h"
#include "version/version.h"

namespace learn = lexor::learn;

namespace {

// A fixed date keeps the expected labels literal: thirty days ending on 17 December start on 18
// November, so the span crosses a month boundary.
const QDate kToday(2026, 12, 17);

// Thirty days up to kToday with answers on most of them (some days none),
// the known words growing, and a week ahead.
learn::Report fixture()
{
    learn::Report r;
    // The 1234 known words here differ from the last point of the `known` series, 1232, so a label
    // fed from the series instead of the counts fails the test.
    r.counts = {.newWords = 12, .learning = 5, .known = 1234, .dueToday = 7};
    for (int i = 0; i < learn::kReportDays; ++i) {
        // The offset runs from -29 at i = 0 to 0 at the last i, so the vector is oldest first and
        // ends on kToday. Tests rely on that order when they use back() or the last index.
        const QDate day = kToday.addDays(i - learn::kReportDays + 1);
        r.answers.push_back({day, (i * 7) % 23, i % 5 == 0 ? 0 : (i * 3) % 11});
        r.known.push_back({day, 1000 + 8 * i});
    }
    for (int i = 0; i < learn::kForecastDays; ++i)
        r.forecast.push_back({kToday.addDays(i + 1), (i * 13) % 17});
    return r;
}

// Every day counted, every count zero: a store with no answer yet.
learn::Report zeroes()
{
    // No counts are set here, so the zeros expected in the labels come from the defaults of
    // Report.
    learn::Report r;
    for (int i = 0; i < learn::kReportDays; ++i) {
        const QDate day = kToday.addDays(i - learn::kReportDays + 1);
        r.answers.push_back({day, 0, 0});
        r.known.push_back({day, 0});
    }
    for (int i = 0; i < learn::kForecastDays; ++i)
        r.forecast.push_back({kToday.addDays(i + 1), 0});
    return r;
}

// Looks the view up by object name at any depth under `w`. A missing view gives null, which
// callers must check before going on, since seriesOf and axisOf dereference the chart.
QChart* chartOf(QWidget* w, const char* name)
{
    auto* view = w->findChild<QChartView*>(QString::fromLatin1(name));
    return view ? view->chart() : nullptr;
}

// Returns the first series of the wanted class, or null. QBarSeries and QStackedBarSeries are
// siblings, so asking for one does not match the other.
template <class Series>
Series* seriesOf(QChart* chart)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* found = qobject_cast<Series*>(s))
            return found;
    return nullptr;
}

// The first axis on the given side decides: if it is not of the wanted class the result is null,
// even if another axis follows on that side.
template <class Axis>
Axis* axisOf(QChart* chart, Qt::Alignment side)
{
    for (QAbstractAxis* a : chart->axes())
        if (a->alignment() == side)
            return qobject_cast<Axis*>(a);
    return nullptr;
}

QStringList dayLabels(const std::vector<QDate>& days)
{
    QStringList labels;
    for (const QDate& d : days)
        labels << d.toString(QStringLiteral("dd.MM"));
    return labels;
}

// Copies the set out in index order, so a whole series can be compared with one QCOMPARE that also
// catches a wrong length.
QList<qreal> values(const QBarSet* set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

// From 0 to no less than `top` and not far beyond, at least 0..1, with a
// whole number of words between ticks.
void checkScale(const QValueAxis* axis, double top)
{
    // A failed check returns from this helper only: the test is recorded as failed, but its caller
    // runs on.
    QVERIFY(axis);
    QCOMPARE(axis->min(), 0.0);
    // Together the two bounds allow a top of 14 any maximum from 14 to 28, while a top of 0 allows
    // exactly 1.
    QVERIFY2(axis->max() >= std::max(top, 1.0), qPrintable(QString::number(axis->max())));
    QVERIFY2(axis->max() <= std::max(2 * top, 1.0), qPrintable(QString::number(axis->max())));
    // Two ticks are the least that make an interval; with one, the division below would be by
    // zero.
    QVERIFY(axis->tickCount() >= 2);
    // Ticks include both ends, so a maximum of 20 with 5 ticks has 4 intervals of 5 words.
    const double step = axis->max() / (axis->tickCount() - 1);
    QCOMPARE(step, std::round(step));
}

}  // namespace

// QtTest runs the private slots in declaration order after initTestCase, which fills `make_`. If
// that one fails, the others are not run.
class ProgressWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsTheReport();
    void emptyReportsDrawEmptyCharts_data();
    void emptyReportsDrawEmptyCharts();
    void hugeNumbersScale();
    void closesAndStaysTheCallers();
    void noReportNoWindow();

private:
    // The module hands back a raw pointer and the caller owns it, hence the unique_ptr. Each test
    // declares its report before the window, so the report is destroyed after it.
    std::unique_ptr<QWidget> open(const learn::Report& report) { return std::unique_ptr<QWidget>(make_(&report)); }

    QLibrary library_;
    LexorProgressWindowFunction make_ = nullptr;
};

void ProgressWindowTest::initTestCase()
{
    library_.setFileName(QStringLiteral(LEXOR_PROGRESS_MODULE));
    // Ties the path given by the build to the file name in the shared header. It is checked before
    // load(), while fileName() is still what was set above.
    QVERIFY2(library_.fileName().endsWith(QLatin1String(kProgressWindowModuleFile)), qPrintable(library_.fileName()));
    QVERIFY2(library_.load(), qPrintable(library_.errorString()));
    // The cast is unchecked: the exported function must really have the signature
    // LexorProgressWindowFunction describes. resolve() returns null if the symbol is absent.
    make_ = reinterpret_cast<LexorProgressWindowFunction>(library_.resolve(kProgressWindowSymbol));
    QVERIFY(make_);
}

void ProgressWindowTest::showsTheReport()
{
    const learn::Report report = fixture();
    const std::unique_ptr<QWidget> w = open(report);
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("Progress"));
    QCOMPARE(w->windowTitle(), QStringLiteral(LEXOR_PROGRAM_TITLE " - Успехи"));
    QVERIFY(w->isWindow());
    // A parent would delete the window too, in conflict with the unique_ptr that holds it.
    QVERIFY(!w->parent());

    const QList<std::pair<const char*, QString>> counts = {
        {"NewLabel", QStringLiteral("Новые: 12")},
        {"LearningLabel", QStringLiteral("Изучаются: 5")},
        // Grouped as in Russian, by a space that never breaks.
        {"KnownLabel", QStringLiteral("Знаю: 1\u00a0234")},
        {"DueLabel", QStringLiteral("К повторению сегодня: 7")},
    };
    for (const auto& [name, text] : counts) {
        auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Answers: "Знаю" under "Не знаю", day by day, and the known words on
    // their own axis at the right.
    QChart* answers = chartOf(w.get(), "AnswersChart");
    QVERIFY(answers);
    // Without animation the chart is drawn in its final state at once, so a grab cannot catch bars
    // halfway.
    QCOMPARE(answers->animationOptions(), QChart::NoAnimation);
    auto* bars = seriesOf<QStackedBarSeries>(answers);
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("Знаю"));
    QCOMPARE(bars->barSets().at(1)->label(), QStringLiteral("Не знаю"));
    QList<qreal> knew, didNotKnow;
    std::vector<QDate> days;
    double topAnswers = 0;
    for (const learn::DayAnswers& a : report.answers) {
        knew << a.knew;
        didNotKnow << a.didNotKnow;
        days.push_back(a.day);
        // The bars are stacked, so the axis must fit the sum of a day. The fixture's peak is 30,
        // from 21 and 9 at i = 3.
        topAnswers = std::max(topAnswers, double(a.knew + a.didNotKnow));
    }
    QCOMPARE(values(bars->barSets().at(0)), knew);
    QCOMPARE(values(bars->barSets().at(1)), didNotKnow);

    // A day's figures under the pointer, grouped as in the labels.
    emit bars->hovered(true, learn::kReportDays - 1, bars->barSets().at(0));
    // For i = 29: 203 % 23 = 19 known, 87 % 11 = 10 not known, and 1000 + 8 * 29 = 1232 words.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("17.12: знаю 19, не знаю 10, известных слов 1\u00a0232"));

    auto* line = seriesOf<QLineSeries>(answers);
    QVERIFY(line);
    QCOMPARE(line->count(), learn::kReportDays);
    // The x of a point is the day's index, not a date, which is what lines it up with the bar
    // categories.
    for (int i = 0; i < learn::kReportDays; ++i)
        QCOMPARE(line->at(i), QPointF(i, report.known[i].count));

    auto* x = axisOf<QBarCategoryAxis>(answers, Qt::AlignBottom);
    QVERIFY(x);
    QCOMPARE(x->categories(), dayLabels(days));
    QCOMPARE(x->categories().first(), QStringLiteral("18.11"));
    QCOMPARE(x->categories().last(), QStringLiteral("17.12"));
    // Both series share the days axis but keep separate value axes: bars reach 30 while the line
    // starts at 1000.
    QVERIFY(bars->attachedAxes().contains(x) && line->attachedAxes().contains(x));
    auto* left = axisOf<QValueAxis>(answers, Qt::AlignLeft);
    auto* right = axisOf<QValueAxis>(answers, Qt::AlignRight);
    QVERIFY(bars->attachedAxes().contains(left));
    QVERIFY(line->attachedAxes().contains(right));
    checkScale(left, topAnswers);
    // The known words only grow in the fixture, so the last value is also the highest.
    checkScale(right, report.known.back().count);
    for (QAbstractAxis* a :
         {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(left), static_cast<QAbstractAxis*>(right)})
        QVERIFY2(!a->titleText().isEmpty(), "every axis says what it counts");

    // The week ahead.
    QChart* forecast = chartOf(w.get(), "ForecastChart");
    QVERIFY(forecast);
    QCOMPARE(forecast->animationOptions(), QChart::NoAnimation);
    auto* due = seriesOf<QBarSeries>(forecast);
    QVERIFY(due);
    QCOMPARE(due->count(), 1);
    QList<qreal> dueCounts;
    std::vector<QDate> dueDays;
    double topDue = 0;
    for (const learn::DayCount& c : report.forecast) {
        dueCounts << c.count;
        dueDays.push_back(c.day);
        topDue = std::max(topDue, double(c.count));
    }
    QCOMPARE(values(due->barSets().at(0)), dueCounts);
    auto* dueX = axisOf<QBarCategoryAxis>(forecast, Qt::AlignBottom);
    QVERIFY(dueX);
    QCOMPARE(dueX->categories(), dayLabels(dueDays));
    // The forecast starts the day after kToday, so no day appears in both charts.
    QCOMPARE(dueX->categories().first(), QStringLiteral("18.12"));
    checkScale(axisOf<QValueAxis>(forecast, Qt::AlignLeft), topDue);

    // Every legend entry names its series in Russian.
    for (QChart* chart : {answers, forecast})
        for (QLegendMarker* marker : chart->legend()->markers()) {
            QVERIFY(!marker->label().isEmpty());
            // Only Russian letters and spaces pass. Ё and ё are listed apart because they lie
            // outside the А-Я and а-я ranges.
            QVERIFY2(marker->label().contains(QRegularExpression(QStringLiteral("^[А-Яа-яЁё ]+$"))),
                     qPrintable(marker->label()));
        }

    const QString screenshot = qEnvironmentVariable("LEXOR_PROGRESS_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        w->show();
        // The window must be on screen before it is grabbed. An unwritable file fails the test, as
        // save() then returns false.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY2(w->grab().save(screenshot, "PNG"), qPrintable(screenshot));
    }
}

void ProgressWindowTest::emptyReportsDrawEmptyCharts_data()
{
    // The column's name and type must match the QFETCH in the test, which runs once per row.
    QTest::addColumn<bool>("daysCounted");
    QTest::newRow("days counted, all zero") << true;
    QTest::newRow("nothing counted at all") << false;
}

void ProgressWindowTest::emptyReportsDrawEmptyCharts()
{
    QFETCH(bool, daysCounted);
    const learn::Report report = daysCounted ? zeroes() : learn::Report{};
    const std::unique_ptr<QWidget> w = open(report);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // grab() renders the window, so the empty charts go through their painting code as well.
    QVERIFY(!w->grab().isNull());

    QCOMPARE(w->findChild<QLabel*>("NewLabel")->text(), QStringLiteral("Новые: 0"));
    QCOMPARE(w->findChild<QLabel*>("DueLabel")->text(), QStringLiteral("К повторению сегодня: 0"));

    // A full axis of days either way: the report's, or the last thirty and
    // the next seven when it counted none.
    QChart* answers = chartOf(w.get(), "AnswersChart");
    QChart* forecast = chartOf(w.get(), "ForecastChart");
    QCOMPARE(axisOf<QBarCategoryAxis>(answers, Qt::AlignBottom)->count(), learn::kReportDays);
    QCOMPARE(axisOf<QBarCategoryAxis>(forecast, Qt::AlignBottom)->count(), learn::kForecastDays);
    if (!daysCounted) {
        // With no days in the report the window falls back on the real date, so kToday does not
        // apply here.
        const QDate today = QDate::currentDate();
        QCOMPARE(axisOf<QBarCategoryAxis>(answers, Qt::AlignBottom)->categories().last(),
                 today.toString(QStringLiteral("dd.MM")));
        QCOMPARE(axisOf<QBarCategoryAxis>(forecast, Qt::AlignBottom)->categories().first(),
                 today.addDays(1).toString(QStringLiteral("dd.MM")));
    }
    // The bars hold thirty zeros in both cases, while the line below has no points at all when
    // nothing was counted.
    for (QBarSet* set : seriesOf<QStackedBarSeries>(answers)->barSets())
        QCOMPARE(values(set), QList<qreal>(learn::kReportDays, 0.0));
    QCOMPARE(seriesOf<QLineSeries>(answers)->count(), daysCounted ? learn::kReportDays : 0);
    for (QValueAxis* axis : {axisOf<QValueAxis>(answers, Qt::AlignLeft), axisOf<QValueAxis>(answers, Qt::AlignRight),
                             axisOf<QValueAxis>(forecast, Qt::AlignLeft)}) {
        QVERIFY(axis);
        QCOMPARE(axis->min(), 0.0);
        // A range of 0..0 would have no height, so a top of zero still gives an axis up to 1.
        QCOMPARE(axis->max(), 1.0);
    }
}

void ProgressWindowTest::hugeNumbersScale()
{
    learn::Report report = fixture();
    // 2'000'000'000 still fits a 32-bit int, whose limit is 2'147'483'647, but twice that does
    // not.
    report.counts = {.newWords = 2'000'000'000, .learning = 100'000, .known = 100'000, .dueToday = 100'000};
    for (learn::DayAnswers& a : report.answers)
        a.knew = a.didNotKnow = 100'000;
    report.answers.back().knew = report.answers.back().didNotKnow = 2'000'000'000;  // no int overflow
    for (learn::DayCount& c : report.known)
        c.count = 3'000'000;
    for (learn::DayCount& c : report.forecast)
        c.count = 100'000;
    const std::unique_ptr<QWidget> w = open(report);
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->grab().isNull());

    QCOMPARE(w->findChild<QLabel*>("NewLabel")->text(), QStringLiteral("Новые: 2\u00a0000\u00a0000\u00a0000"));
    QChart* answers = chartOf(w.get(), "AnswersChart");
    // The last day stacks two counts of 2'000'000'000, so its sum has to be formed in a wider type
    // than int. The expected top is written as a double for the same reason.
    checkScale(axisOf<QValueAxis>(answers, Qt::AlignLeft), 4'000'000'000.0);
    checkScale(axisOf<QValueAxis>(answers, Qt::AlignRight), 3'000'000);
    checkScale(axisOf<QValueAxis>(chartOf(w.get(), "ForecastChart"), Qt::AlignLeft), 100'000);
}

void ProgressWindowTest::closesAndStaysTheCallers()
{
    const learn::Report report = fixture();
    const std::unique_ptr<QWidget> w = open(report);
    QVERIFY(w);
    // QPointer turns null when the widget is destroyed, so it shows a deletion that the unique_ptr
    // would not notice.
    QPointer<QWidget> guard = w.get();

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // From whatever has the focus, a chart too.
    QTest::keyClick(w->findChild<QChartView*>("AnswersChart"), Qt::Key_Escape);
    QVERIFY(!w->isVisible());

    // Showing the same object again proves that Escape only hid it, and readies it for the second
    // way to close.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* close = w->findChild<QPushButton*>("CloseButton");
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Закрыть"));
    close->click();
    QVERIFY(!w->isVisible());

    // Closing leaves the window to its owner, the caller.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
}

// A null report must give a null window.
void ProgressWindowTest::noReportNoWindow() { QVERIFY(!make_(nullptr)); }

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
