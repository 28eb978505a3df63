/*
 * Paints a 600×240 sign image: a cream rounded plate with a drop shadow and green border, a leaf
 * at the left and three centred lines of text at the right. A helper draws the leaf from Bézier
 * paths, scaled entirely from the box it is given. The main function draws back to front, so later
 * shapes cover earlier ones, and then returns the finished image.
 */
#include "Praxisschild.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The shared colours: the dark green serves for border, text and leaf base, the light green for
// the leaf tip and the rule, and the plate colour for the leaf's midrib.
const QColor Green(0x2f, 0x5d, 0x3a);
const QColor LightGreen(0x6f, 0x9e, 0x5a);
const QColor Plate(0xfb, 0xf8, 0xef);

// Every coordinate is a fraction of the box, so the leaf scales with any box; the tip is the
// top-right corner and the stem sits 18% in from the left at the bottom.
void paintLeaf(QPainter &p, const QRectF &box)
{
    // A single leaf leaning to the right, drawn from two curves and a midrib.
    const QPointF tip(box.right(), box.top());
    const QPointF stem(box.left() + box.width() * 0.18, box.bottom());
    QPainterPath leaf;
    leaf.moveTo(stem);
    // Some control points lie slightly outside the box (−5%, +2%), so the outline bulges out to
    // the box edges.
    leaf.cubicTo(QPointF(box.left() - box.width() * 0.05, box.top() + box.height() * 0.45),
                 QPointF(box.left() + box.width() * 0.35, box.top() - box.height() * 0.02), tip);
    leaf.cubicTo(QPointF(box.right() + box.width() * 0.02, box.top() + box.height() * 0.55),
                 QPointF(box.left() + box.width() * 0.55, box.bottom() - box.height() * 0.02), stem);
    // The gradient runs from the tip to the lower left, so the leaf is light at the tip and darker
    // toward the stem.
    QLinearGradient fill(box.topRight(), box.bottomLeft());
    fill.setColorAt(0.0, LightGreen);
    fill.setColorAt(1.0, Green);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(leaf);

    QPainterPath rib;
    rib.moveTo(stem);
    rib.quadTo(QPointF(box.left() + box.width() * 0.45, box.top() + box.height() * 0.45), tip);
    // The midrib and stalk widths are 3.5% and 5% of the box width; with the 92-pixel box that is
    // about 3.2 and 4.6 pixels.
    p.setPen(QPen(Plate, box.width() * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rib);
    // The stalk below the leaf.
    p.setPen(QPen(Green, box.width() * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(stem, stem + QPointF(-box.width() * 0.08, box.height() * 0.12));
}

} // namespace

QImage PaintPraxisschild()
{
    const QSize size(600, 240);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Plate with a soft shadow, a border and an inner line.
    const QRectF plate(14, 12, size.width() - 30, size.height() - 28);
    // The shadow is the same plate shifted by (4, 5) in translucent black and drawn first, so the
    // plate covers all of it but a sliver at the right and bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(plate.translated(4, 5), 18, 18);
    p.setBrush(Plate);
    p.setPen(QPen(Green, 5));
    p.drawRoundedRect(plate, 18, 18);
    p.setPen(QPen(Green, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(plate.adjusted(10, 10, -10, -10), 11, 11);

    // For the 570×212 plate at (14, 12) the leaf box is 92×112 at (48, 58), inside the inner
    // border line.
    paintLeaf(p, QRectF(plate.left() + 34, plate.top() + 46, 92, 112));

    // The text column starts 150 pixels into the plate, to the right of the leaf: at (164, 36),
    // 390 wide.
    const QRectF text(plate.left() + 150, plate.top() + 24, plate.width() - 180, plate.height() - 48);
    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Green);
    p.drawText(QRectF(text.left(), text.top() + 8, text.width(), 70), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Naturheilpraxis"));

    p.setPen(QPen(LightGreen, 2));
    // All lines below the title are placed relative to the rule at y = 36 + 86 = 122: the subtitle
    // from 130 to 166 and the note from 172 to 200.
    const qreal ruleY = text.top() + 86;
    p.drawLine(QPointF(text.left() + 40, ruleY), QPointF(text.right() - 40, ruleY));

    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(26);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(sub);
    p.setPen(Green);
    p.drawText(QRectF(text.left(), ruleY + 8, text.width(), 36), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("HEILPRAKTIKER"));

    QFont note(QStringLiteral("Liberation Sans"));
    note.setPixelSize(18);
    note.setItalic(true);
    p.setFont(note);
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.drawText(QRectF(text.left(), ruleY + 50, text.width(), 28), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Termine nach Vereinbarung"));
    // The painter must finish before the image is returned.
    p.end();
    return img;
}
