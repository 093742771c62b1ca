/*
 * Keeps a stored colour value and the button's icon in step: a value from the caller or the dialog
 * passes through SetButtonColor, which redraws the swatch, and a palette or style change redraws
 * it from the same value.
 */
#include "options/ColorButton.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "kit/ErrorReport.h"
#include "kit/Seams.h"
#include "options/ColorConvert.h"

namespace {
constexpr int kSwatchSize = 16;
constexpr int kBorderWidth = 2;
}  // namespace

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent)
{
    setIconSize(QSize(kSwatchSize, kSwatchSize));
    lexor::kit::ConnectGuarded(this, &QPushButton::clicked, this, &TColorButton::ButtonClick);
    updateSwatch();
}

void TColorButton::SetButtonColor(std::int32_t value)
{
    color_ = value;
    updateSwatch();
}

void TColorButton::ButtonClick()
{
    const QColor initial = lexor::forms::ToQColor(color_, palette());
    // A stored value without a colour presets black; cancelling leaves that value untouched
    // instead of turning it into black.
    const std::optional<QColor> chosen = lexor::kit::seams().pickColor(this,
                                                                       initial.isValid() ? initial : QColor(Qt::black));
    if (chosen && chosen->isValid())
        SetButtonColor(lexor::forms::FromQColor(*chosen));
}

void TColorButton::changeEvent(QEvent* event)
{
    // System colours follow the desktop's palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateSwatch();
    QPushButton::changeEvent(event);
}

void TColorButton::updateSwatch()
{
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 this is 24 by 24 device pixels, yet the painter below still works in 16 by
    // 16 logical units.
    QPixmap pixmap(QSize(kSwatchSize, kSwatchSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRectF outer(0, 0, kSwatchSize, kSwatchSize);
    p.fillRect(outer, palette().color(QPalette::ButtonText));
    // Two units off each side leave a 12 by 12 centre, so the border shows around it.
    const QRectF inner = outer.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    const QColor c = lexor::forms::ToQColor(color_, palette());
    if (c.isValid()) {
        p.fillRect(inner, c);
    } else {
        // clNone, clDefault and values without a colour: an empty, crossed swatch.
        p.fillRect(inner, palette().color(QPalette::Button));
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1));
        p.drawLine(inner.topLeft(), inner.bottomRight());
    }
    // Painting ends before the icon takes its copy of the pixmap.
    p.end();
    setIcon(QIcon(pixmap));
}
