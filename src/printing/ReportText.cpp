/*
 * Measures, breaks and draws report text in hundredths of a millimetre with pixel-sized fonts, so
 * heights computed while composing match what is painted. font builds the QFont from a TextStyle,
 * layoutText normalises line breaks, and doLayout breaks lines at a width. height, fittingLength
 * and draw each build a fresh QTextLayout through these steps with the same padding, so they agree
 * on where lines fall.
 */
#include "printing/ReportText.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace ReportText {

QString mappedFamily(const QString &family)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("verdana"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    // Matching ignores case and surrounding spaces; unknown names come back unchanged in their
    // original spelling.
    return map.value(family.trimmed().toLower(), family);
}

QFont font(const TextStyle &style)
{
    QFont f(mappedFamily(style.fontFamily));
    // Converts points to layout units as pt × 25.4/72 × 100, so 10 pt gives 352.8, rounded to 353
    // pixels; the size is at least 1.
    f.setPixelSize(qMax(1, int(std::lround(style.fontSize * 25.4 / 72.0 * UnitsPerMm))));
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    // Unhinted glyph advances do not depend on the device, so line breaks do not change between
    // targets.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

namespace {

// Line breaks become the separator text layout knows; origin maps each layout character back to
// its position in the text (CR LF is one separator).
QString layoutText(const QString &text, QList<int> *origin = nullptr)
{
    QString t;
    t.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (origin)
            origin->append(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            t.append(QChar::LineSeparator);
            // CR LF becomes one separator, and a lone CR or LF becomes one each. origin records
            // only the CR's index, so it stays aligned.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            t.append(c);
        }
    }
    // An extra end entry lets a line start at the layout's end map back to the text's length.
    if (origin)
        origin->append(int(text.size()));
    return t;
}

// Lays the text out at the width (layout units); returns the total height.
double doLayout(QTextLayout &layout, const TextStyle &style, double width)
{
    QTextOption option;
    // Without word wrap, only the explicit separators break lines.
    option.setWrapMode(style.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    switch (style.align) {
    case HAlign::Left: option.setAlignment(Qt::AlignLeft); break;
    case HAlign::Center: option.setAlignment(Qt::AlignHCenter); break;
    case HAlign::Right: option.setAlignment(Qt::AlignRight); break;
    case HAlign::Justify: option.setAlignment(Qt::AlignJustify); break;
    }
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        // At least 1 unit, so padding wider than the box still lays out, one narrow line after
        // another.
        line.setLineWidth(qMax(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

double height(const TextStyle &style, const QString &text, double widthMm)
{
    const double pad = style.padding * UnitsPerMm;
    // Empty text needs no height, not even its padding.
    if (text.isEmpty())
        return 0;
    QTextLayout layout(layoutText(text), font(style));
    const double h = doLayout(layout, style, widthMm * UnitsPerMm - 2 * pad);
    // Adds the padding back and converts to millimetres: 500 units of lines plus 2 × 50 of padding
    // gives 6 mm.
    return (h + 2 * pad) / UnitsPerMm;
}

int fittingLength(const TextStyle &style, const QString &text, double widthMm, double heightMm)
{
    const double pad = style.padding * UnitsPerMm;
    QList<int> origin;
    QTextLayout layout(layoutText(text, &origin), font(style));
    doLayout(layout, style, widthMm * UnitsPerMm - 2 * pad);
    const double room = heightMm * UnitsPerMm - 2 * pad;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Allows 0.5 units for rounding. The first overflowing line's start maps back through
        // origin, so if the first line already overflows the result is 0.
        if (line.y() + line.height() > room + 0.5)
            return origin.value(line.textStart(), int(text.size()));
    }
    return int(text.size());
}

void draw(QPainter &painter, const TextStyle &style, const QString &text, const QRectF &boxMm)
{
    if (text.isEmpty())
        return;
    const QRectF box(boxMm.x() * UnitsPerMm, boxMm.y() * UnitsPerMm, boxMm.width() * UnitsPerMm,
                     boxMm.height() * UnitsPerMm);
    const double pad = style.padding * UnitsPerMm;
    QTextLayout layout(layoutText(text), font(style));
    const double h = doLayout(layout, style, box.width() - 2 * pad);
    const double room = box.height() - 2 * pad;
    double top = box.top() + pad;
    if (style.valign == VAlign::Center)
        top += (room - h) / 2;
    else if (style.valign == VAlign::Bottom)
        top += room - h;
    painter.save();
    painter.setPen(style.color);
    // Only clip when the text overflows; clipping costs in PDF output.
    if (h > room + 0.5 || layout.maximumWidth() > box.width() - 2 * pad + 0.5)
        painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, QPointF(box.left() + pad, top));
    painter.restore();
}

} // namespace ReportText
