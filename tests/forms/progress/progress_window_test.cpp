// The "Успехи" window, from its module loaded as the program loads it:
// counts, the charts' figures, axes and labels against the report, drawn
// where they are said to be, an empty and a huge report, closing. The
// charts are read through the properties they show to anyone ("pieces",
// "plot"), so the test links nothing of the module. With
// LEXOR_PROGRESS_SCREENSHOT naming a file, the fixture's window is also
// saved there as a PNG.
#include <QImage>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/Modules.h"
#include "learn/report.h"
#include "progress/progressabi.h"
#include "version/version.h"

namespace learn = lexor::learn;

namespace {

const QDate kToday(2026, 12, 17);

// Thirty days up to kToday with answers on most of them (some days none),
// the known words growing, and a week ahead.
learn::Report fixture()
{
    learn::Report r;
    r.counts = {.newWords = 12, .learning = 5, .known = 1234, .dueToday = 7};
    for (int i = 0; i < learn::kReportDays; ++i) {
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

QStringList dayLabels(const std::vector<QDate>& days)
{
    QStringList labels;
    for (const QDate& d : days)
        labels << d.toString(QStringLiteral("dd.MM"));
    return labels;
}

QWidget* chartOf(QWidget* w, const char* name) { return w->findChild<QWidget*>(QString::fromLatin1(name)); }

struct Piece {
    QRectF rect;
    QString text;
    double value = 0;
    int series = -1;
    int index = -1;
};

// What the chart draws of one kind, in the order it draws them.
QList<Piece> piecesOf(const QWidget* chart, const char* kind)
{
    QList<Piece> out;
    for (const QVariant& v : chart->property("pieces").toList()) {
        const QVariantMap m = v.toMap();
        if (m.value(QStringLiteral("kind")).toString() == QLatin1String(kind))
            out.push_back({m.value(QStringLiteral("rect")).toRectF(), m.value(QStringLiteral("text")).toString(),
                           m.value(QStringLiteral("value")).toDouble(), m.value(QStringLiteral("series")).toInt(),
                           m.value(QStringLiteral("index")).toInt()});
    }
    return out;
}

QStringList textsOf(const QWidget* chart, const char* kind)
{
    QStringList out;
    for (const Piece& p : piecesOf(chart, kind))
        out << p.text;
    return out;
}

// A series' bar heights as figures, day by day.
QList<double> barValues(const QWidget* chart, int series)
{
    QList<double> out;
    for (const Piece& p : piecesOf(chart, "bar"))
        if (p.series == series)
            out << p.value;
    return out;
}

double topOf(const QWidget* chart, const char* tickKind)
{
    const QList<Piece> ticks = piecesOf(chart, tickKind);
    return ticks.isEmpty() ? 0 : ticks.back().value;
}

// From 0 to no less than `top` and not far beyond, at least 0..1, with the
// same whole number of words between ticks, each label at its height.
void checkScale(const QWidget* chart, const char* tickKind, double top)
{
    const QList<Piece> ticks = piecesOf(chart, tickKind);
    QVERIFY2(ticks.size() >= 2, tickKind);
    const QRectF plot = chart->property("plot").toRectF();
    const double max = ticks.back().value;
    QCOMPARE(ticks.front().value, 0.0);
    QVERIFY2(max >= std::max(top, 1.0), qPrintable(QString::number(max)));
    QVERIFY2(max <= std::max(2 * top, 1.0), qPrintable(QString::number(max)));
    const double step = ticks[1].value;
    QCOMPARE(step, std::round(step));
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(ticks[i].value, i * step);
        QVERIFY(std::abs(ticks[i].rect.center().y() - (plot.bottom() - ticks[i].value / max * plot.height())) < 0.01);
        if (i > 0)
            QVERIFY2(ticks[i].rect.bottom() <= ticks[i - 1].rect.top() + 1, "tick labels overlap");
    }
}

// Every day has its bars, side by side at equal steps across the plot,
// stacked in the order of the series, each as high as its figure on the
// left axis.
void checkBars(const QWidget* chart, int days, int seriesCount)
{
    const QRectF plot = chart->property("plot").toRectF();
    const double top = topOf(chart, "leftTick");
    const QList<Piece> bars = piecesOf(chart, "bar");
    QCOMPARE(bars.size(), days * seriesCount);
    const double slot = plot.width() / days;
    for (int i = 0; i < days; ++i) {
        double base = plot.bottom();
        for (int s = 0; s < seriesCount; ++s) {
            const Piece& bar = bars[i * seriesCount + s];
            QCOMPARE(bar.index, i);
            QCOMPARE(bar.series, s);
            QVERIFY(std::abs(bar.rect.center().x() - (plot.left() + slot * (i + 0.5))) < 0.01);
            QVERIFY(std::abs(bar.rect.width() - bars.front().rect.width()) < 0.01);
            QVERIFY(std::abs(bar.rect.bottom() - base) < 0.01);
            QVERIFY2(std::abs(bar.rect.height() - bar.value / top * plot.height()) < 0.01,
                     qPrintable(QStringLiteral("day %1, series %2").arg(i).arg(s)));
            base = bar.rect.top();
        }
    }
}

// The days under the bars: each under its own bar, at equal steps, never
// overlapping, the last day always there.
void checkDays(const QWidget* chart, const QStringList& allDays)
{
    const QRectF plot = chart->property("plot").toRectF();
    const QList<Piece> days = piecesOf(chart, "day");
    QVERIFY(!days.isEmpty());
    QCOMPARE(days.back().index, allDays.size() - 1);
    const int every = days.size() > 1 ? days[1].index - days[0].index : 1;
    QVERIFY(every >= 1);
    QCOMPARE(days.front().index, (allDays.size() - 1) % every);
    for (int i = 0; i < days.size(); ++i) {
        QCOMPARE(days[i].text, allDays.at(days[i].index));
        QVERIFY(
            std::abs(days[i].rect.center().x() - (plot.left() + plot.width() / allDays.size() * (days[i].index + 0.5)))
            < 0.01);
        QVERIFY(chart->rect().contains(days[i].rect.toAlignedRect()));
        if (i > 0) {
            QCOMPARE(days[i].index - days[i - 1].index, every);
            QVERIFY2(days[i - 1].rect.right() <= days[i].rect.left(), "day labels overlap");
        }
    }
}

// The picture itself: each bar of at least a few pixels is filled with its
// colour across its height, and the pixel above its stack is not; most
// samples must match, for the line may pass over a bar.
void checkPicture(QWidget* chart, const QList<QColor>& colors)
{
    const QImage image = chart->grab().toImage();
    QCOMPARE(image.size(), chart->size() * chart->devicePixelRatio());
    const QList<Piece> bars = piecesOf(chart, "bar");
    const int seriesCount = static_cast<int>(colors.size());
    for (const Piece& bar : bars) {
        if (bar.rect.height() < 4)
            continue;
        const QColor color = colors.at(bar.series);
        int matching = 0;
        int samples = 0;
        for (double x : {bar.rect.left() + 1.5, bar.rect.right() - 1.5})
            for (double share : {0.25, 0.5, 0.75}) {
                ++samples;
                matching += image.pixelColor(int(x), int(bar.rect.top() + 1 + share * (bar.rect.height() - 2)))
                            == color;
            }
        QVERIFY2(matching >= samples - 2,
                 qPrintable(QStringLiteral("bar %1 of series %2").arg(bar.index).arg(bar.series)));
        if (bar.series == seriesCount - 1) {
            const QPoint above(int(bar.rect.left() + 1.5), int(std::floor(bar.rect.top())) - 2);
            QVERIFY2(image.pixelColor(above) != color, qPrintable(QStringLiteral("bar %1 too high").arg(bar.index)));
        }
    }
}

}  // namespace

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
    std::unique_ptr<QWidget> open(const learn::Report& report) { return std::unique_ptr<QWidget>(make_(&report)); }

    QLibrary library_;
    LexorProgressWindowFunction make_ = nullptr;
};

void ProgressWindowTest::initTestCase()
{
    library_.setFileName(QStringLiteral(LEXOR_PROGRESS_MODULE));
    QVERIFY2(library_.fileName().endsWith(QLatin1Char('/') + lexor::kit::ModuleFileName(kProgressWindowModuleFile)),
             qPrintable(library_.fileName()));
    QVERIFY2(library_.load(), qPrintable(library_.errorString()));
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

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Answers: "Знаю" under "Не знаю", day by day, and the known words on
    // their own axis at the right.
    QWidget* answers = chartOf(w.get(), "AnswersChart");
    QVERIFY(answers);
    QCOMPARE(textsOf(answers, "title"), QStringList{QStringLiteral("Ответы за 30 дней")});
    QCOMPARE(textsOf(answers, "legend"),
             (QStringList{QStringLiteral("Знаю"), QStringLiteral("Не знаю"), QStringLiteral("Известных слов")}));
    QList<double> knew, didNotKnow;
    std::vector<QDate> days;
    double topAnswers = 0;
    for (const learn::DayAnswers& a : report.answers) {
        knew << a.knew;
        didNotKnow << a.didNotKnow;
        days.push_back(a.day);
        topAnswers = std::max(topAnswers, double(a.knew + a.didNotKnow));
    }
    QCOMPARE(barValues(answers, 0), knew);
    QCOMPARE(barValues(answers, 1), didNotKnow);
    checkScale(answers, "leftTick", topAnswers);
    checkScale(answers, "rightTick", report.known.back().count);
    checkBars(answers, learn::kReportDays, 2);
    QCOMPARE(dayLabels(days).first(), QStringLiteral("18.11"));
    checkDays(answers, dayLabels(days));
    QVERIFY2(piecesOf(answers, "day").size() < learn::kReportDays, "thirty dates side by side cannot be read");

    const QList<Piece> points = piecesOf(answers, "point");
    QCOMPARE(points.size(), learn::kReportDays);
    const QRectF plot = answers->property("plot").toRectF();
    const double topKnown = topOf(answers, "rightTick");
    for (int i = 0; i < learn::kReportDays; ++i) {
        QCOMPARE(points[i].value, double(report.known[i].count));
        QCOMPARE(points[i].index, i);
        QVERIFY(std::abs(points[i].rect.center().y() - (plot.bottom() - points[i].value / topKnown * plot.height()))
                < 0.01);
    }
    QCOMPARE(textsOf(answers, "leftTitle"), QStringList{QStringLiteral("Ответов за день")});
    QCOMPARE(textsOf(answers, "rightTitle"), QStringList{QStringLiteral("Известных слов")});
    QCOMPARE(textsOf(answers, "dayTitle"), QStringList{QStringLiteral("День")});

    // A day's figures under the pointer, grouped as in the labels.
    const Piece lastBar = piecesOf(answers, "bar").back();
    QTest::mouseMove(answers, lastBar.rect.center().toPoint());
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("17.12: знаю 19, не знаю 10, известных слов 1\u00a0232"));
    QTest::mouseMove(answers, QPoint(1, 1));
    QTRY_VERIFY(!QToolTip::isVisible());

    // The week ahead, each figure just above its bar.
    QWidget* forecast = chartOf(w.get(), "ForecastChart");
    QVERIFY(forecast);
    QCOMPARE(textsOf(forecast, "title"), QStringList{QStringLiteral("Повторения на 7 дней вперёд")});
    QCOMPARE(textsOf(forecast, "legend"), QStringList{QStringLiteral("Слов к повторению")});
    QCOMPARE(textsOf(forecast, "leftTitle"), QStringList{QStringLiteral("Слов")});
    QVERIFY(piecesOf(forecast, "rightTick").isEmpty());
    QList<double> dueCounts;
    QStringList dueTexts;
    std::vector<QDate> dueDays;
    double topDue = 0;
    for (const learn::DayCount& c : report.forecast) {
        dueCounts << c.count;
        dueTexts << QString::number(c.count);
        dueDays.push_back(c.day);
        topDue = std::max(topDue, double(c.count));
    }
    QCOMPARE(barValues(forecast, 0), dueCounts);
    checkScale(forecast, "leftTick", topDue);
    checkBars(forecast, learn::kForecastDays, 1);
    QCOMPARE(dayLabels(dueDays).first(), QStringLiteral("18.12"));
    checkDays(forecast, dayLabels(dueDays));
    QCOMPARE(piecesOf(forecast, "day").size(), learn::kForecastDays);
    QCOMPARE(textsOf(forecast, "value"), dueTexts);
    const QList<Piece> bars = piecesOf(forecast, "bar");
    const QList<Piece> figures = piecesOf(forecast, "value");
    for (int i = 0; i < learn::kForecastDays; ++i) {
        QVERIFY(std::abs(figures[i].rect.center().x() - bars[i].rect.center().x()) < 0.01);
        QVERIFY(figures[i].rect.bottom() <= bars[i].rect.top());
        QVERIFY(figures[i].rect.bottom() >= bars[i].rect.top() - 4);
        QVERIFY(figures[i].rect.top() >= forecast->property("plot").toRectF().top() - 1);
    }

    // The legends apart and everything written inside its chart.
    for (QWidget* chart : {answers, forecast}) {
        const QList<Piece> legend = piecesOf(chart, "legend");
        for (int i = 1; i < legend.size(); ++i)
            QVERIFY(legend[i - 1].rect.right() < legend[i].rect.left());
        for (const char* kind : {"title", "legend", "leftTick", "rightTick", "leftTitle", "rightTitle", "dayTitle"})
            for (const Piece& p : piecesOf(chart, kind))
                QVERIFY2(chart->rect().contains(p.rect.toAlignedRect()), kind);
    }

    // And drawn where they are said to be.
    checkPicture(answers, {QColor(0x43, 0xa0, 0x47), QColor(0xe5, 0x39, 0x35)});
    checkPicture(forecast, {QColor(0xfb, 0x8c, 0x00)});

    const QString screenshot = qEnvironmentVariable("LEXOR_PROGRESS_SCREENSHOT");
    if (!screenshot.isEmpty())
        QVERIFY2(w->grab().save(screenshot, "PNG"), qPrintable(screenshot));
}

void ProgressWindowTest::emptyReportsDrawEmptyCharts_data()
{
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
    QVERIFY(!w->grab().isNull());

    QCOMPARE(w->findChild<QLabel*>("NewLabel")->text(), QStringLiteral("Новые: 0"));
    QCOMPARE(w->findChild<QLabel*>("DueLabel")->text(), QStringLiteral("К повторению сегодня: 0"));

    // A full axis of days either way: the report's, or the last thirty and
    // the next seven when it counted none; flat bars, an axis of 0..1.
    QWidget* answers = chartOf(w.get(), "AnswersChart");
    QWidget* forecast = chartOf(w.get(), "ForecastChart");
    QCOMPARE(barValues(answers, 0), QList<double>(learn::kReportDays, 0.0));
    QCOMPARE(barValues(answers, 1), QList<double>(learn::kReportDays, 0.0));
    QCOMPARE(barValues(forecast, 0), QList<double>(learn::kForecastDays, 0.0));
    checkBars(answers, learn::kReportDays, 2);
    checkBars(forecast, learn::kForecastDays, 1);
    if (!daysCounted) {
        const QDate today = QDate::currentDate();
        QCOMPARE(piecesOf(answers, "day").back().text, today.toString(QStringLiteral("dd.MM")));
        QCOMPARE(piecesOf(forecast, "day").front().text, today.addDays(1).toString(QStringLiteral("dd.MM")));
    }
    QCOMPARE(piecesOf(answers, "point").size(), daysCounted ? learn::kReportDays : 0);
    for (const auto& [chart, kind] :
         {std::pair{answers, "leftTick"}, std::pair{answers, "rightTick"}, std::pair{forecast, "leftTick"}}) {
        const QList<Piece> ticks = piecesOf(chart, kind);
        QCOMPARE(ticks.size(), 2);
        QCOMPARE(ticks.front().value, 0.0);
        QCOMPARE(ticks.back().value, 1.0);
    }
    QCOMPARE(textsOf(forecast, "value"), QStringList(learn::kForecastDays, QStringLiteral("0")));
}

void ProgressWindowTest::hugeNumbersScale()
{
    learn::Report report = fixture();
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
    QWidget* answers = chartOf(w.get(), "AnswersChart");
    QWidget* forecast = chartOf(w.get(), "ForecastChart");
    QCOMPARE(barValues(answers, 0).back(), 2'000'000'000.0);
    QCOMPARE(piecesOf(answers, "leftTick").back().text, QStringLiteral("4\u00a0000\u00a0000\u00a0000"));
    QCOMPARE(textsOf(forecast, "value").first(), QStringLiteral("100\u00a0000"));
    QStringList days;
    for (const learn::DayAnswers& a : report.answers)
        days << a.day.toString(QStringLiteral("dd.MM"));

    // Long tick labels and the window at its smallest: the scales stay
    // round, the dates apart, the figures above the bars inside the plot.
    for (const QSize size : {w->size(), w->minimumSizeHint()}) {
        w->resize(size);
        QTRY_COMPARE(w->size(), size);
        checkScale(answers, "leftTick", 4'000'000'000.0);
        checkScale(answers, "rightTick", 3'000'000);
        checkScale(forecast, "leftTick", 100'000);
        checkBars(answers, learn::kReportDays, 2);
        checkBars(forecast, learn::kForecastDays, 1);
        checkDays(answers, days);
        for (const Piece& figure : piecesOf(forecast, "value"))
            QVERIFY(figure.rect.top() >= forecast->property("plot").toRectF().top() - 1);
        checkPicture(forecast, {QColor(0xfb, 0x8c, 0x00)});
    }
}

void ProgressWindowTest::closesAndStaysTheCallers()
{
    const learn::Report report = fixture();
    const std::unique_ptr<QWidget> w = open(report);
    QVERIFY(w);
    QPointer<QWidget> guard = w.get();

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // From whatever has the focus, a chart too.
    QTest::keyClick(chartOf(w.get(), "AnswersChart"), Qt::Key_Escape);
    QVERIFY(!w->isVisible());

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

void ProgressWindowTest::noReportNoWindow() { QVERIFY(!make_(nullptr)); }

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
