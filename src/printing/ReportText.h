#pragma once

#include "printing/ReportTemplate.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text measuring and drawing shared by composing and painting, so both break lines alike.
// Layout runs in hundredths of a millimetre with pixel-sized fonts, independent of any device.
namespace ReportText {

constexpr double UnitsPerMm = 100.0;

// Arial and the other Windows faces templates name map to their metric-compatible free faces.
QString mappedFamily(const QString &family);
QFont font(const TextStyle &style);
// Height in millimetres the text needs at the given box width, padding included.
double height(const TextStyle &style, const QString &text, double widthMm);
// Where to break the text so that its head fits into heightMm (padding included): the number of
// characters of the text that go on this page. 0 when not even one line fits.
int fittingLength(const TextStyle &style, const QString &text, double widthMm, double heightMm);
// Draws into the box; the painter's unit is 1/UnitsPerMm millimetre. Text beyond the box is cut off.
void draw(QPainter &painter, const TextStyle &style, const QString &text, const QRectF &boxMm);

} // namespace ReportText
