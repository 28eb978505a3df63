/*
 * Paints one prepared page in the report's internal units: the painter is scaled once, so box
 * rectangles in millimetres, multiplied by U, land at dotsPerMm device dots per millimetre. Each
 * box is drawn by kind. Text gets its frame and then ReportText's layout, and a rectangle gets
 * only its frame. A line is stroked from its rect's top left to bottom right, a picture is an SVG
 * or image fitted into its rect, and a check box is a centred square with an optional cross. The
 * painter's state is saved and restored around the page.
 */
#include "printing/ReportPainter.h"

#include "printing/ReportText.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ReportPainter {

namespace {

constexpr double U = ReportText::UnitsPerMm;

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U);
}

QPen pen(const QColor &color, double widthMm)
{
    // Widths are converted to units and clamped at zero; flat caps keep strokes from running past
    // their endpoints.
    QPen p(color, qMax(0.0, widthMm * U));
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void paintFrame(QPainter &painter, const PreparedBox &box)
{
    const QRectF r = units(box.rect);
    // The fill is painted before the sides so frame lines stay on top; an invalid or fully
    // transparent colour paints nothing.
    if (box.frame.fill.isValid() && box.frame.fill.alpha() > 0)
        painter.fillRect(r, box.frame.fill);
    const unsigned sides = box.frame.sides;
    if (!sides || box.frame.width <= 0)
        return;
    painter.setPen(pen(box.frame.color, box.frame.width));
    painter.setBrush(Qt::NoBrush);
    // All four sides are drawn as one rectangle with mitred joins; any other combination draws
    // each side as a separate line.
    if (sides == FrameAll) {
        QPen p = painter.pen();
        p.setJoinStyle(Qt::MiterJoin);
        painter.setPen(p);
        painter.drawRect(r);
        return;
    }
    if (sides & FrameLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & FrameTop) painter.drawLine(r.topLeft(), r.topRight());
    if (sides & FrameRight) painter.drawLine(r.topRight(), r.bottomRight());
    if (sides & FrameBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
}

QRectF fitted(const QRectF &target, const QSizeF &source, bool keepAspect)
{
    // Without keepAspect, or with an empty source size, the picture fills the whole target;
    // otherwise e.g. a 200 x 100 source in a 50 x 50 target becomes 50 x 25, offset 12.5 down.
    if (!keepAspect || source.isEmpty())
        return target;
    QSizeF s = source.scaled(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.x() + (target.width() - s.width()) / 2, target.y() + (target.height() - s.height()) / 2,
                  s.width(), s.height());
}

void paintCheckBox(QPainter &painter, const PreparedBox &box)
{
    const QRectF r = units(box.rect);
    // The square takes the smaller side and is centred in the rect; the cross is inset by 20% of
    // that side.
    const double side = qMin(r.width(), r.height());
    const QRectF sq(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
    painter.setPen(pen(Qt::black, 0.25));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(sq);
    if (box.checked) {
        painter.setPen(pen(Qt::black, 0.4));
        const double m = side * 0.2;
        painter.drawLine(sq.topLeft() + QPointF(m, m), sq.bottomRight() - QPointF(m, m));
        painter.drawLine(QPointF(sq.right() - m, sq.top() + m), QPointF(sq.left() + m, sq.bottom() - m));
    }
}

} // namespace

void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMm)
{
    painter.save();
    // Dividing by U converts internal units back to millimetres before applying the device's dots
    // per millimetre.
    painter.scale(dotsPerMm / U, dotsPerMm / U);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedBand &band : page.bands) {
        for (const PreparedBox &box : band.boxes) {
            switch (box.kind) {
            case ObjectKind::Text:
                paintFrame(painter, box);
                ReportText::draw(painter, box.style, box.text, box.rect);
                break;
            case ObjectKind::Rect:
                paintFrame(painter, box);
                break;
            case ObjectKind::Line:
                if (box.frame.width > 0) {
                    painter.setPen(pen(box.frame.color, box.frame.width));
                    painter.drawLine(QPointF(box.rect.left() * U, box.rect.top() * U),
                                     QPointF(box.rect.right() * U, box.rect.bottom() * U));
                }
                break;
            case ObjectKind::Picture: {
                const QRectF r = units(box.rect);
                if (!box.svg.isEmpty()) {
                    // SVG data is parsed again at every paint, and an invalid document draws
                    // nothing.
                    QSvgRenderer svg(box.svg);
                    if (svg.isValid())
                        svg.render(&painter, fitted(r, svg.defaultSize(), box.keepAspect));
                } else if (!box.image.isNull()) {
                    painter.drawImage(fitted(r, box.image.size(), box.keepAspect), box.image);
                }
                break;
            }
            case ObjectKind::CheckBox:
                paintCheckBox(painter, box);
                break;
            }
        }
    }
    painter.restore();
}

} // namespace ReportPainter
