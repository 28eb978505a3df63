#pragma once

#include "printing/ReportExpression.h"
#include "printing/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The composed report: pages holding placed bands holding positioned boxes (millimetres, page
// coordinates). Painting reads only this tree.

struct PreparedBox {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;
    QString text;
    TextStyle style;
    FrameStyle frame;
    bool checked = false;
    int tag = 0;
    QImage image;       // raster pictures (shared with the template's decoded copy)
    QByteArray svg;     // vector pictures
    bool keepAspect = true;
    // Texts with page numbers keep their pieces until the page count of their run is known.
    QList<TextSegment> pageText;
};

struct PreparedBand {
    BandType type = BandType::MasterData;
    QString name;
    QRectF rect;
    QList<PreparedBox> boxes;
};

struct PreparedPage {
    QSizeF size;          // millimetres as laid out
    bool landscape = false;
    int run = 0;          // which composition made it
    int numberInRun = 0;  // from 1
    bool modified = false;
    QList<PreparedBand> bands;
};

// Addresses one box of the tree.
struct BoxRef {
    int page = -1;
    int band = -1;
    int box = -1;
    bool isValid() const { return page >= 0 && band >= 0 && box >= 0; }
    bool operator==(const BoxRef &) const = default;
};

class PreparedReport {
public:
    QList<PreparedPage> pages;
    int runs = 0;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    void clear() { pages.clear(); runs = 0; }

    PreparedBox *box(const BoxRef &ref);
    const PreparedBox *box(const BoxRef &ref) const;
    // The other boxes of the same placed band.
    QList<BoxRef> siblings(const BoxRef &ref) const;
    // Topmost box under the point (millimetres) of the page; invalid when none.
    BoxRef boxAt(int page, const QPointF &point) const;
    bool deletePage(int page);

    // One line per page, band and box; the form golden tests compare.
    QString textDump() const;
};
