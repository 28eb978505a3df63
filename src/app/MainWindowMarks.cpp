/*
 * Decides which state mark an invoice row gets and draws every mark picture in code. invoiceMark
 * depends only on the row, the day and the two terms, so the lists and the tests share one rule;
 * markIcon turns its result into a picture. Each picture is painted by drawn onto a transparent 32
 * x 32 pixmap scaled by two, so all shapes are given in 16 x 16 coordinates. disc adds the
 * coloured round badge and leaves a white pen set, and the symbol lambdas stroke on top of it.
 */
#include "app/MainWindowMarks.h"

#include "db/DbDataset.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace MainWindowMarks {

InvoiceMark invoiceMark(const InvoiceRow &row, const QDate &today, int invoiceTermDays, int reminderTermDays)
{
    // "later than date + term": the last day of the term itself is not yet overdue
    auto passed = [&](const QDate &date, int term) { return date.isValid() && today > date.addDays(term); };
    // Only statuses 0 to 2 depend on the date, each comparing its own date field with a term; 3 to
    // 9 map to a fixed mark, and any other value, negatives included, gives None. Example: with
    // reminderTermDays 10 and status 1, the mark turns to Reminder on the eleventh day after
    // datumM1. An invalid datumM1 never does.
    switch (row.status) {
    case 0:
        // Status 0 measures zahlbarBis against the invoice term, not the reminder term; an invalid
        // zahlbarBis leaves the row unmarked.
        return passed(row.zahlbarBis, invoiceTermDays) ? InvoiceMark::Overdue : InvoiceMark::None;
    case 1:
        return passed(row.datumM1, reminderTermDays) ? InvoiceMark::Reminder : InvoiceMark::None;
    case 2:
        return passed(row.datumM2, reminderTermDays) ? InvoiceMark::Reminder : InvoiceMark::None;
    case 3:
    case 4:
        return InvoiceMark::Reminder;
    case 5:
        return InvoiceMark::Overdue;
    case 6:
    case 7:
        return InvoiceMark::Paid;
    case 8:
        return InvoiceMark::Locked;
    case 9:
        return InvoiceMark::Cancelled;
    default:
        return InvoiceMark::None;
    }
}

bool bornInFuture(const QDate &birthDate, const QDate &today)
{
    // An invalid birth date never counts as in the future, so rows without a date stay unmarked.
    return birthDate.isValid() && birthDate > today;
}

bool findInvoice(DbDataset &invoices, const QString &text)
{
    // An empty text or a closed dataset returns false without calling locate, so the list does not
    // move.
    if (text.isEmpty() || !invoices.isOpen())
        return false;
    // Case-insensitive partial-key search on the Rechnungsnummer field; locate's result is passed
    // on as is.
    return invoices.locate(QStringLiteral("Rechnungsnummer"), text,
                           DbDataset::LocateCaseInsensitive | DbDataset::LocatePartialKey);
}

namespace {
QIcon drawn(const std::function<void(QPainter &)> &paint)
{
    // 32 x 32 pixels, twice the 16 x 16 drawing grid; it is filled transparent so only the painted
    // shapes show.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);   // drawn on a 16 x 16 grid, kept sharp on high-density screens
    paint(p);
    // The painter has to be ended before the pixmap is wrapped in an icon.
    p.end();
    return QIcon(pm);
}

QIcon disc(const QColor &colour, const std::function<void(QPainter &)> &symbol)
{
    return drawn([&](QPainter &p) {
        // The outline is the fill colour darkened (darker(130) divides brightness by 1.3). The
        // disc sits one unit inside the grid, and the pen is then made white, 1.8 wide and rounded
        // with no brush, so symbols are stroked, not filled.
        p.setPen(colour.darker(130));
        p.setBrush(colour);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        symbol(p);
    });
}
} // namespace

QIcon markIcon(InvoiceMark mark)
{
    // Locked reuses lockIcon rather than a disc; None leaves the switch and gets a null QIcon,
    // which shows no picture.
    switch (mark) {
    case InvoiceMark::Overdue:   // a clock
        return disc(QColor(0xd0, 0x3a, 0x2f), [](QPainter &p) {
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        });
    case InvoiceMark::Reminder:   // an exclamation mark
        return disc(QColor(0xe8, 0x8a, 0x1a), [](QPainter &p) {
            p.drawLine(QPointF(8, 4), QPointF(8, 9));
            p.drawPoint(QPointF(8, 12));
        });
    case InvoiceMark::Paid:   // a tick
        return disc(QColor(0x2e, 0x8b, 0x4a), [](QPainter &p) {
            p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
        });
    case InvoiceMark::Locked:
        return lockIcon();
    case InvoiceMark::Cancelled:   // a cross
        return disc(QColor(0x70, 0x70, 0x70), [](QPainter &p) {
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
        });
    case InvoiceMark::None:
        break;
    }
    return QIcon();
}

QIcon printMarkIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QColor(0x30, 0x4a, 0x7a));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x5b, 0x7d, 0xb8));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
    });
}

QIcon filterIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QColor(0x30, 0x4a, 0x7a));
        p.setBrush(QColor(0x5b, 0x7d, 0xb8));
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.drawPath(funnel);
    });
}

QIcon lockIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.6));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the
        // ellipse, the shackle; the two lines carry its ends down into the body.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        p.setPen(QColor(0x8a, 0x6a, 0x10));
        p.setBrush(QColor(0xe0, 0xb0, 0x30));
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1.5, 1.5);
    });
}

QIcon warningIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QColor(0x9a, 0x6a, 0x00));
        p.setBrush(QColor(0xf5, 0xc0, 0x1a));
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 6), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12.5));
    });
}

} // namespace MainWindowMarks
