/*
 * Looks up, lists and hit-tests boxes of a laid-out report addressed by BoxRef (page, band and box
 * indices), removes pages and writes a plain-text dump of all pages. Every lookup checks each
 * index level and answers with a null pointer, an empty list or a default BoxRef when one is out
 * of range.
 */
#include "printing/PreparedReport.h"

#include <QTextStream>

PreparedBox *PreparedReport::box(const BoxRef &ref)
{
    if (ref.page < 0 || ref.page >= pages.size())
        return nullptr;
    PreparedPage &p = pages[ref.page];
    if (ref.band < 0 || ref.band >= p.bands.size())
        return nullptr;
    PreparedBand &b = p.bands[ref.band];
    if (ref.box < 0 || ref.box >= b.boxes.size())
        return nullptr;
    return &b.boxes[ref.box];
}

const PreparedBox *PreparedReport::box(const BoxRef &ref) const
{
    // Reuses the checked lookup; the caller only gets a const pointer back.
    return const_cast<PreparedReport *>(this)->box(ref);
}

QList<BoxRef> PreparedReport::siblings(const BoxRef &ref) const
{
    QList<BoxRef> out;
    // An invalid reference gives an empty list rather than the band's boxes.
    if (!box(ref))
        return out;
    const PreparedBand &b = pages.at(ref.page).bands.at(ref.band);
    for (int i = 0; i < b.boxes.size(); ++i)
        if (i != ref.box)
            out.append({ref.page, ref.band, i});
    return out;
}

BoxRef PreparedReport::boxAt(int page, const QPointF &point) const
{
    if (page < 0 || page >= pages.size())
        return {};
    const PreparedPage &p = pages.at(page);
    // Later boxes are painted over earlier ones, so search backwards.
    for (int b = int(p.bands.size()) - 1; b >= 0; --b) {
        const PreparedBand &band = p.bands.at(b);
        for (int i = int(band.boxes.size()) - 1; i >= 0; --i) {
            const PreparedBox &box = band.boxes.at(i);
            // Lines are never hit, so a point on a line finds the box beneath it.
            if (box.kind == ObjectKind::Line)
                continue;
            // normalized() lets rects with negative width or height still match.
            if (box.rect.normalized().contains(point))
                return {page, b, i};
        }
    }
    return {};
}

bool PreparedReport::deletePage(int page)
{
    if (page < 0 || page >= pages.size())
        return false;
    // Indices of later pages shift down by one, so a BoxRef taken before now points to the
    // following page.
    pages.removeAt(page);
    return true;
}

namespace {

QString mm(double v)
{
    // One decimal, e.g. 12.34 becomes "12.3".
    return QString::number(v, 'f', 1);
}

QString rectText(const QRectF &r)
{
    // Format "x,y wxh", e.g. a rect at (10, 20) of 30 by 5 gives "10.0,20.0 30.0x5.0".
    return mm(r.x()) + QLatin1Char(',') + mm(r.y()) + QLatin1Char(' ') + mm(r.width()) + QLatin1Char('x')
        + mm(r.height());
}

QString quoted(QString text)
{
    // Backslashes are escaped first so the backslashes added below are not doubled; a"b becomes
    // "a\"b" in quotes.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString kindWord(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("text");
    case ObjectKind::Line: return QStringLiteral("line");
    case ObjectKind::Rect: return QStringLiteral("rect");
    case ObjectKind::Picture: return QStringLiteral("picture");
    case ObjectKind::CheckBox: return QStringLiteral("checkbox");
    }
    // Values outside the listed kinds give an empty word.
    return QString();
}

} // namespace

QString PreparedReport::textDump() const
{
    QString out;
    QTextStream s(&out);
    for (int i = 0; i < pages.size(); ++i) {
        const PreparedPage &p = pages.at(i);
        // Page numbers count from 1; each page line reads "page N run R #K WxH", with " landscape"
        // appended for landscape pages.
        s << "page " << (i + 1) << " run " << p.run << " #" << p.numberInRun << " " << mm(p.size.width()) << "x"
          << mm(p.size.height()) << (p.landscape ? " landscape" : "") << "\n";
        for (const PreparedBand &b : p.bands) {
            s << "  band " << bandTypeName(b.type) << " " << quoted(b.name) << " " << rectText(b.rect) << "\n";
            for (const PreparedBox &x : b.boxes) {
                s << "    " << kindWord(x.kind) << " " << quoted(x.name) << " " << rectText(x.rect);
                if (x.kind == ObjectKind::Text)
                    s << " " << quoted(x.text);
                if (x.kind == ObjectKind::CheckBox)
                    s << (x.checked ? " [x]" : " [ ]") << " tag " << x.tag;
                if (x.kind == ObjectKind::Picture)
                    s << (x.image.isNull() && x.svg.isEmpty() ? " (leer)" : " (Bild)");
                s << "\n";
            }
        }
    }
    return out;
}
