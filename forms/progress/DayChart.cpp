/*
 * Lays out and paints a chart, and finds the day under the pointer. layOut works out from the
 * widget's current size, font and palette where everything goes, and paintEvent, pieces, plot and
 * dayAt each ask it afresh, so nothing has to be invalidated after a resize and a test reads the
 * same geometry that gets painted. The setters just store data, and a series refers to days by
 * position in days_. Mouse moves go through dayAt to the tip stored at the same position.
 */
#include "DayChart.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Blank border in pixels between the widget's edges and the chart's contents.
constexpr double kMargin = 6;

// Numbers as a Russian reader writes them: "100 000".
QString number(double n) { return QLocale(QLocale::Russian, QLocale::Russia).toString(qint64(std::llround(n))); }

// From 0 to a round number at or above `top`, a whole number between ticks
// (never "2,5 слова"), about five steps; all zero gives 0..1.
struct Scale {
    // scaleFor keeps top equal to steps * step and at least 1, so layOut can divide by it without
    // a check for zero.
    double top = 1;
    double step = 1;
    int steps = 1;
};

// Takes the smallest of 1, 2, 5 or 10 times a power of ten that is not below a fifth of `top`. For
// 17 a fifth is 3.4, so the step is 5 and 4 steps reach 20; for 130 the step is 50 and 3 steps
// reach 150.
Scale scaleFor(double top)
{
    Scale s;
    // The logarithm of zero is not finite, so a chart without counts skips this and keeps the step
    // of 1.
    if (top > 0) {
        const double wanted = top / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
        // The loop leaves its last step in s.step. For a top of 3 the wanted step is 0.6 and the
        // magnitude 0.1, so 0.1, 0.2 and 0.5 are too small and ten times the magnitude gives 1.
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            s.step = m * magnitude;
            if (s.step >= wanted)
                break;
        }
        // A top of 1 would get a step of 0.2; counts need whole ticks, so it is raised to 1.
        s.step = std::max(s.step, 1.0);
    }
    // Rounding up keeps the highest value inside the axis, and the minimum of one step keeps the
    // top above zero when all counts are zero.
    s.steps = static_cast<int>(std::max(1.0, std::ceil(top / s.step)));
    s.top = s.steps * s.step;
    return s;
}

}  // namespace

TDayChart::TDayChart(const QString& title, const QStringList& days, QWidget* parent)
    : QWidget(parent), title_(title), days_(days)
{
    // Without tracking, Qt sends move events only while a button is held, and the tips would not
    // follow a plain hover.
    setMouseTracking(true);
    setMinimumHeight(180);
}

void TDayChart::addBars(const QString& name, const QColor& color, const std::vector<double>& values)
{
    Series s{name, color, {}};
    // Wrapped as optionals so that bars and the line share one Series type; a bar's value is
    // therefore present wherever the caller gave one.
    for (double v : values)
        s.values.emplace_back(v);
    bars_.push_back(std::move(s));
}

void TDayChart::setLine(const QString& name, const QColor& color, const std::vector<std::optional<double>>& values)
{
    // Replaces an earlier line, while addBars adds to the bars already there.
    line_ = Series{name, color, values};
}

// Works from the outside in: title and legend from the top, dates from the bottom, then the
// scales, whose label widths decide how wide the plot can be. The order of the pieces is also the
// painting order, so ticks with their grid lines must come before the bars.
TDayChart::Layout TDayChart::layOut() const
{
    Layout out;
    auto add = [&](const QString& kind, const QRectF& rect, const QString& text, double value = 0, int series = -1,
                   int index = -1, const QColor& color = QColor()) {
        // The braces fill Piece by position, so this order must match the order of its fields.
        out.pieces.push_back({kind, rect, text, value, series, index, color});
    };
    const QFontMetricsF fm(font());
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    const QFontMetricsF bm(bold);
    const double lineH = fm.height();
    const double w = width();
    const double h = height();
    const int n = static_cast<int>(days_.size());
    const QColor text = palette().color(QPalette::Text);

    // The scales, from the highest stack and the highest point.
    double topBars = 0;
    // A day is as high as the sum of its bars, so the left scale must hold the sum and not the
    // largest single value. Values missing at the end of a short series count as zero, as they do
    // when the bars are placed.
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (const Series& s : bars_)
            sum += i < int(s.values.size()) ? s.values[i].value_or(0) : 0;
        topBars = std::max(topBars, sum);
    }
    double topLine = 0;
    if (line_)
        for (const auto& v : line_->values)
            topLine = std::max(topLine, v.value_or(0));
    const Scale right = scaleFor(topLine);
    // Measures the labels as they will be printed, grouping included, since a middle tick may be
    // wider than the last one.
    auto tickWidth = [&](const Scale& s) {
        double widest = 0;
        for (int i = 0; i <= s.steps; ++i)
            widest = std::max(widest, fm.horizontalAdvance(number(i * s.step)));
        return widest;
    };

    // Title, then the legend centred below it.
    double y = kMargin;
    add(QStringLiteral("title"), QRectF(kMargin, y, w - 2 * kMargin, bm.height()), title_);
    y += bm.height() + 4;
    std::vector<std::pair<const Series*, int>> entries;
    for (std::size_t i = 0; i < bars_.size(); ++i)
        entries.emplace_back(&bars_[i], int(i));
    // The line takes the series number after the last bar series, the same number its points
    // carry.
    if (line_)
        entries.emplace_back(&*line_, int(bars_.size()));
    const double marker = std::round(lineH * 0.7);
    double legendW = 0;
    // The 14 pixel gap is counted before each entry but the first, matching the advance in the
    // loop below.
    for (const auto& [s, i] : entries)
        legendW += (legendW > 0 ? 14 : 0) + marker + 4 + fm.horizontalAdvance(s->name);
    // A legend wider than the window starts at the left margin instead of at a negative position.
    double x = std::max(kMargin, (w - legendW) / 2);
    for (const auto& [s, i] : entries) {
        const double entryW = marker + 4 + fm.horizontalAdvance(s->name);
        add(QStringLiteral("legend"), QRectF(x, y, entryW, lineH), s->name, 0, i, -1, s->color);
        x += entryW + 14;
    }
    y += lineH + 6;

    // The axes' titles and ticks around the plot, the days below it.
    double dayW = 0;
    for (const QString& d : days_)
        dayW = std::max(dayW, fm.horizontalAdvance(d));
    dayW += fm.averageCharWidth() * 1.5;  // a gap between neighbours
    const double dayTitleTop = h - kMargin - lineH;
    const double daysTop = dayTitleTop - 2 - lineH;
    // Figures above the bars get room below the top of the plot, however
    // high it is.
    const double plotHeight = daysTop - 4 - (y + lineH / 2);
    // The share of the height to keep free for a figure, at most 0.3 so that the division below
    // stays sound on a low plot. With a line height of 16 and a plot of 180, it is 18 / 180 = 0.1.
    const double room = valuesShown_ && plotHeight > 0 ? std::min(0.3, (lineH + 2) / plotHeight) : 0;
    // Raising the top before rounding leaves that share free: a highest stack of 80 with room 0.1
    // asks for 88.9, which scales to 100, so the bar ends at 80% of the height.
    const Scale left = scaleFor(topBars / (1 - room));
    const double plotLeft = kMargin + lineH + 4 + tickWidth(left) + 6;
    // Without a right axis, half a date's width is left over for the last day's label.
    const double plotRight = line_ ? w - (kMargin + lineH + 4 + tickWidth(right) + 6) : w - kMargin - dayW / 2;
    // The top tick's label is centred on the plot's top edge, so half a line is left above it.
    const QRectF plot(QPointF(plotLeft, y + lineH / 2), QPointF(plotRight, daysTop - 4));
    out.plot = plot;
    // A window too small for a plot, or a chart without days, keeps its title and legend; the
    // return also guards the divisions by n and by the slot width.
    if (plot.width() <= 0 || plot.height() <= 0 || n == 0)
        return out;

    auto ticks = [&](const Scale& s, const QString& kind, double labelX, Qt::Alignment side, const QColor& color) {
        const double labelW = tickWidth(s);
        for (int i = 0; i <= s.steps; ++i) {
            const double v = i * s.step;
            const double ty = plot.bottom() - v / s.top * plot.height();
            const double lx = side == Qt::AlignRight ? labelX - labelW : labelX;
            add(kind, QRectF(lx, ty - lineH / 2, labelW, lineH), number(v), v, -1, -1, color);
        }
    };
    add(QStringLiteral("leftTitle"), QRectF(kMargin, plot.top(), lineH, plot.height()), leftTitle_, 0, -1, -1, text);
    ticks(left, QStringLiteral("leftTick"), plot.left() - 6, Qt::AlignRight, text);
    if (line_) {
        ticks(right, QStringLiteral("rightTick"), plot.right() + 6, Qt::AlignLeft, line_->color);
        add(QStringLiteral("rightTitle"), QRectF(w - kMargin - lineH, plot.top(), lineH, plot.height()), line_->name, 0,
            -1, -1, line_->color);
    }
    add(QStringLiteral("dayTitle"), QRectF(plot.left(), dayTitleTop, plot.width(), lineH), QStringLiteral("День"));

    // Where thirty dates do not fit side by side, every few carry one,
    // counted back from the last so that today's is always there.
    const double slot = plot.width() / n;
    // Dates 40 wide in slots of 15 need 2.67 slots, so every third is shown: of 30 days, indexes
    // 29, 26 and so on down to 2. The tiny subtraction stops a rounding error from skipping dates
    // that fit exactly.
    const int every = std::max(1, static_cast<int>(std::ceil(dayW / slot - 1e-9)));
    for (int i = 0; i < n; ++i)
        if ((n - 1 - i) % every == 0)
            add(QStringLiteral("day"), QRectF(plot.left() + slot * (i + 0.5) - dayW / 2, daysTop, dayW, lineH),
                days_[i], i, -1, i);

    // The bars, stacked from the bottom; every day and series has its piece,
    // a zero one flat on the axis.
    auto yLeft = [&](double v) { return plot.bottom() - v / left.top * plot.height(); };
    for (int i = 0; i < n; ++i) {
        // Centres the bar in its slot: with a share of 0.75 and a slot of 20, it starts 2.5 in and
        // is 15 wide.
        const double x0 = plot.left() + slot * (i + (1 - barShare_) / 2);
        double base = 0;
        for (std::size_t s = 0; s < bars_.size(); ++s) {
            const double v = i < int(bars_[s].values.size()) ? bars_[s].values[i].value_or(0) : 0;
            add(QStringLiteral("bar"),
                QRectF(QPointF(x0, yLeft(base + v)), QPointF(x0 + slot * barShare_, yLeft(base))), QString(), v, int(s),
                i, bars_[s].color);
            // The next series starts where this one ended; after the loop, base is the day's
            // total, which the figure above uses.
            base += v;
        }
        // The figure just above its bar, where a short bar's still fits.
        if (valuesShown_)
            add(QStringLiteral("value"), QRectF(plot.left() + slot * i, yLeft(base) - 2 - lineH, slot, lineH),
                number(base), base, -1, i, text);
    }
    if (line_)
        for (int i = 0; i < n && i < int(line_->values.size()); ++i)
            if (const auto& v = line_->values[i]) {
                // Points use the right scale and sit in the middle of the slot, above the centre
                // of the day's bars.
                const QPointF c(plot.left() + slot * (i + 0.5), plot.bottom() - *v / right.top * plot.height());
                add(QStringLiteral("point"), QRectF(c - QPointF(3, 3), QSizeF(6, 6)), QString(), *v, int(bars_.size()),
                    i, line_->color);
            }
    return out;
}

// Colours are left out of the maps; the rest of each piece is passed on in layOut's order.
QVariantList TDayChart::pieces() const
{
    QVariantList out;
    for (const Piece& p : layOut().pieces)
        out << QVariantMap{{QStringLiteral("kind"), p.kind},     {QStringLiteral("rect"), p.rect},
                           {QStringLiteral("text"), p.text},     {QStringLiteral("value"), p.value},
                           {QStringLiteral("series"), p.series}, {QStringLiteral("index"), p.index}};
    return out;
}

QRectF TDayChart::plot() const { return layOut().plot; }

void TDayChart::paintEvent(QPaintEvent*)
{
    const Layout layout = layOut();
    const QRectF& plot = layout.plot;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);

    QPolygonF line;
    for (const Piece& piece : layout.pieces) {
        // Pieces laid out without a colour fall back to the palette's text colour.
        p.setPen(piece.color.isValid() ? piece.color : text);
        if (piece.kind == QLatin1String("title")) {
            // Must stay the same font as the one layOut measured, or the title may outgrow its
            // rectangle.
            QFont bold = font();
            bold.setBold(true);
            bold.setPointSizeF(bold.pointSizeF() * 1.1);
            p.setFont(bold);
            p.drawText(piece.rect, Qt::AlignCenter, piece.text);
            p.setFont(font());
        } else if (piece.kind == QLatin1String("legend")) {
            // The same 0.7 rule as in layOut, whose legend rectangle is one line high; the 4
            // pixels before the name match too.
            const double m = std::round(piece.rect.height() * 0.7);
            p.fillRect(QRectF(piece.rect.left(), piece.rect.center().y() - m / 2, m, m), piece.color);
            p.setPen(text);
            p.drawText(piece.rect.adjusted(m + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, piece.text);
        } else if (piece.kind == QLatin1String("leftTick")) {
            p.drawText(piece.rect, Qt::AlignRight | Qt::AlignVCenter, piece.text);
            // The half pixel puts a thin line on the centre of a pixel row, so antialiasing does
            // not smear it over two.
            const double y = std::round(piece.rect.center().y()) + 0.5;
            // The tick at zero becomes the axis itself, in the text colour; the others are faint
            // grid lines.
            p.setPen(piece.value > 0 ? QPen(grid, 0.5) : QPen(text, 1));
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        } else if (piece.kind == QLatin1String("rightTick")) {
            p.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
        } else if (piece.kind == QLatin1String("leftTitle") || piece.kind == QLatin1String("rightTitle")) {
            // Upright, read from the bottom up, beside its ticks; cut short
            // with "…" beside a low plot.
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            // Once turned, the text runs along the rectangle's height, so that is the length it is
            // cut to.
            const QString title = QFontMetricsF(bold).elidedText(piece.text, Qt::ElideRight, piece.rect.height());
            p.save();
            // The origin moves to the centre before the turn, so the swapped rectangle below,
            // centred on zero, lands on the piece.
            p.translate(piece.rect.center());
            p.rotate(-90);
            const QRectF turned(-piece.rect.height() / 2, -piece.rect.width() / 2, piece.rect.height(),
                                piece.rect.width());
            p.drawText(turned, Qt::AlignCenter, title);
            p.restore();
            p.setFont(font());
        } else if (piece.kind == QLatin1String("dayTitle")) {
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(piece.rect, Qt::AlignCenter, piece.text);
            p.setFont(font());
        } else if (piece.kind == QLatin1String("day")) {
            p.drawText(piece.rect, Qt::AlignCenter, piece.text);
            const double x = piece.rect.center().x();
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        } else if (piece.kind == QLatin1String("bar")) {
            if (piece.rect.height() > 0) {
                // Sharp edges keep stacked bars from showing a blended seam where they meet.
                p.setRenderHint(QPainter::Antialiasing, false);
                p.fillRect(piece.rect, piece.color);
                p.setRenderHint(QPainter::Antialiasing);
            }
        } else if (piece.kind == QLatin1String("value")) {
            p.drawText(piece.rect, Qt::AlignHCenter | Qt::AlignBottom, piece.text);
        } else if (piece.kind == QLatin1String("point")) {
            // Points are gathered here and drawn after the loop, so they end up above everything
            // else.
            line << piece.rect.center();
        }
    }
    if (line_ && !line.isEmpty()) {
        // Over the bars, so that no bar hides where it goes.
        p.setPen(QPen(line_->color, 2.5));
        // The days with a point are joined in order, so a day without one is crossed by a straight
        // segment.
        p.drawPolyline(line);
        p.setPen(Qt::NoPen);
        p.setBrush(line_->color);
        for (const QPointF& c : line)
            p.drawEllipse(c, 3.5, 3.5);
    }
}

// Gives the index of the day whose slot holds `pos`, gaps beside the bar included, or -1 outside
// the plot.
int TDayChart::dayAt(const QPointF& pos) const
{
    const QRectF plot = layOut().plot;
    if (days_.isEmpty() || !plot.contains(pos))
        return -1;
    // The plot's right edge counts as inside: with 30 days over 300 pixels, an offset of 300 gives
    // 30, which is brought back to 29.
    return std::clamp(static_cast<int>((pos.x() - plot.left()) / (plot.width() / days_.size())), 0,
                      int(days_.size()) - 1);
}

// A day's figures while the pointer is over its column.
void TDayChart::mouseMoveEvent(QMouseEvent* event)
{
    const int day = dayAt(event->position());
    // The tips may be fewer than the days; a day past their end shows none.
    if (day >= 0 && day < tips_.size())
        QToolTip::showText(event->globalPosition().toPoint(), tips_.at(day), this);
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

void TDayChart::leaveEvent(QEvent* event)
{
    // No more moves arrive once the pointer has left, so the tip is taken down here.
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}
