#pragma once

#include "printing/PreparedReport.h"

class QPainter;

// Paints prepared pages onto any painter: screen, printer or PDF.
namespace ReportPainter {

// Paints the page with its top left corner at the painter's origin; dotsPerMm is the painter's
// device resolution (times any zoom).
void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMm);

} // namespace ReportPainter
