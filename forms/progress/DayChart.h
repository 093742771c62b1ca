// A chart of counts per day, drawn with QPainter: bars stacked per day, an
// optional line on its own axis at the right, a title, a legend and the
// days below. Both charts of the "Успехи" window are one of these, so the
// window needs nothing beyond Qt Widgets on any system.
//
// What it draws is laid out from its size as a list of pieces, which
// paintEvent draws and the read-only property "pieces" returns, so that a
// test loading the module sees where each bar, label and tick went without
// linking it. Each piece is a QVariantMap: "kind" (title, legend, bar,
// value, point, day, leftTick, rightTick, leftTitle, rightTitle, dayTitle),
// "rect" (QRectF), "text", "value" (double), "series" and "index" (ints;
// -1 where they mean nothing).
#pragma once

#include <QColor>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <optional>
#include <vector>

class TDayChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariantList pieces READ pieces)
    Q_PROPERTY(QRectF plot READ plot)
public:
    TDayChart(const QString& title, const QStringList& days, QWidget* parent);

    // Bars stacked in the order added, the first at the bottom.
    void addBars(const QString& name, const QColor& color, const std::vector<double>& values);
    void setBarWidth(double share) { barShare_ = share; }
    // Each day's total written above its bar.
    void setValuesShown(bool shown) { valuesShown_ = shown; }
    void setBarsAxisTitle(const QString& title) { leftTitle_ = title; }
    // A line over the bars, scaled on the right axis named after it.
    void setLine(const QString& name, const QColor& color, const std::vector<std::optional<double>>& values);
    // What the pointer over a day shows; none, no tip.
    void setTips(const QStringList& tips) { tips_ = tips; }

    QVariantList pieces() const;
    QRectF plot() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Series {
        QString name;
        QColor color;
        std::vector<std::optional<double>> values;  // one per day; none: no point
    };
    struct Piece {
        QString kind;
        QRectF rect;
        QString text;
        double value = 0;
        int series = -1;
        int index = -1;
        QColor color;
    };
    struct Layout {
        QRectF plot;
        std::vector<Piece> pieces;
    };
    Layout layOut() const;
    int dayAt(const QPointF& pos) const;

    QString title_;
    QStringList days_;
    std::vector<Series> bars_;
    std::optional<Series> line_;
    QString leftTitle_;
    QStringList tips_;
    double barShare_ = 0.75;
    bool valuesShown_ = false;
};
