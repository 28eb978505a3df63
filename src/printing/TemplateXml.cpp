/*
 * Reads and writes report templates as XML. read hands the bytes to a Reader that walks report,
 * dialog and field, page, band and object elements. It checks each element's attributes against an
 * allow list and validates every number, flag, colour and choice; any problem throws a Failure,
 * which read turns into a "Zeile n" message and an empty template. write emits the same structure
 * and skips most attributes that equal the defaults of a fresh ReportPage or of defaultObject, so
 * the reader's fallbacks bring those values back.
 */
#include "printing/TemplateXml.h"

#include <QHash>
#include <QStringList>
#include <cmath>
#include <optional>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Written into every report. read accepts this version, any lower one, or a missing attribute
// (taken as this value), and refuses anything higher.
const int FormatVersion = 1;

// The only error type thrown while reading; TemplateXml::read catches it and adds the line number.
struct Failure {
    QString message;
};

// Values of a band's "type" attribute; readBand compares them exactly, so case matters.
const QList<QPair<QString, BandType>> &bandTypes()
{
    static const QList<QPair<QString, BandType>> types = {
        {QStringLiteral("reporttitle"), BandType::ReportTitle},
        {QStringLiteral("pageheader"), BandType::PageHeader},
        {QStringLiteral("groupheader"), BandType::GroupHeader},
        {QStringLiteral("masterdata"), BandType::MasterData},
        {QStringLiteral("groupfooter"), BandType::GroupFooter},
        {QStringLiteral("footer"), BandType::Footer},
        {QStringLiteral("reportsummary"), BandType::ReportSummary},
        {QStringLiteral("pagefooter"), BandType::PageFooter},
    };
    return types;
}

// Element names of band objects, used in both directions: readObject maps a name to a kind, and
// kindName maps a kind back to a name.
const QList<QPair<QString, ObjectKind>> &objectKinds()
{
    static const QList<QPair<QString, ObjectKind>> kinds = {
        {QStringLiteral("text"), ObjectKind::Text},
        {QStringLiteral("line"), ObjectKind::Line},
        {QStringLiteral("rect"), ObjectKind::Rect},
        {QStringLiteral("picture"), ObjectKind::Picture},
        {QStringLiteral("checkbox"), ObjectKind::CheckBox},
    };
    return kinds;
}

// Returns an empty name for a kind that is not in the table.
QString kindName(ObjectKind kind)
{
    for (const auto &k : objectKinds())
        if (k.second == kind)
            return k.first;
    return QString();
}

// Baseline for both directions: the reader starts each object from it, and write leaves out
// attributes that still match it. Rects get every frame side and lines a width of 0.3 by default,
// so changing these values changes how stored files read back.
ReportObject defaultObject(ObjectKind kind)
{
    ReportObject o;
    o.kind = kind;
    if (kind == ObjectKind::Rect)
        o.frame.sides = FrameAll;
    if (kind == ObjectKind::Line)
        o.frame.width = 0.3;
    return o;
}

QString alignName(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    case HAlign::Justify: return QStringLiteral("justify");
    }
    return QString();
}

QString valignName(VAlign a)
{
    switch (a) {
    case VAlign::Top: return QStringLiteral("top");
    case VAlign::Center: return QStringLiteral("center");
    case VAlign::Bottom: return QStringLiteral("bottom");
    }
    return QString();
}

QString kindFieldName(DialogFieldKind k)
{
    switch (k) {
    case DialogFieldKind::Text: return QStringLiteral("text");
    case DialogFieldKind::Date: return QStringLiteral("date");
    case DialogFieldKind::Time: return QStringLiteral("time");
    }
    return QString();
}

// Sides are listed in the fixed order left, top, right, bottom; for example FrameTop|FrameLeft
// gives "left,top", which parseFrames reads back.
QString framesName(unsigned sides)
{
    if (sides == FrameNone)
        return QStringLiteral("none");
    if (sides == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    if (sides & FrameLeft) parts << QStringLiteral("left");
    if (sides & FrameTop) parts << QStringLiteral("top");
    if (sides & FrameRight) parts << QStringLiteral("right");
    if (sides & FrameBottom) parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

// Uses ten significant digits, so 0.3 is written as "0.3" and 210 as "210"; values with more
// digits are rounded on the way out.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// Opaque colours are written as #rrggbb and all others as #aarrggbb, so alpha survives a round
// trip.
QString colorName(const QColor &c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Reads one element's attributes with checks; every attribute must be known.
class Attributes {
public:
    // Any attribute outside the allow list makes the whole read fail, so a misspelt attribute is
    // reported instead of silently ignored.
    Attributes(const QXmlStreamReader &xml, const QString &element, const QSet<QString> &allowed)
        : m_attrs(xml.attributes()), m_element(element)
    {
        for (const QXmlStreamAttribute &a : m_attrs)
            if (!allowed.contains(a.name().toString()))
                throw Failure{QStringLiteral("Unbekanntes Attribut „%1“ im Element „%2“.")
                                  .arg(a.name().toString(), element)};
    }

    bool has(const QString &name) const { return m_attrs.hasAttribute(name); }
    QString text(const QString &name, const QString &fallback = QString()) const
    {
        // An attribute that is present but empty yields an empty text, not the fallback.
        return has(name) ? m_attrs.value(name).toString() : fallback;
    }
    QString required(const QString &name) const
    {
        if (!has(name))
            throw Failure{QStringLiteral("Das Element „%1“ braucht das Attribut „%2“.").arg(m_element, name)};
        return text(name);
    }
    // The text is trimmed and must parse as a finite number of at most 100000 in magnitude.
    // Negatives are refused unless allowNegative is set: "-5" gives -5 for a line's width but
    // throws for a text's width.
    double length(const QString &name, double fallback, bool allowNegative = false) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const QString t = text(name).trimmed();
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::abs(v) > 100000)
            throw Failure{QStringLiteral("Ungültige Zahl „%1“ im Attribut „%2“.").arg(text(name), name)};
        if (!allowNegative && v < 0)
            throw Failure{QStringLiteral("Das Attribut „%1“ darf nicht negativ sein („%2“).").arg(name, t)};
        return v;
    }
    // There is no range check here; callers such as readBand check the range themselves.
    int integer(const QString &name, int fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const int v = text(name).trimmed().toInt(&ok);
        if (!ok)
            throw Failure{QStringLiteral("Ungültige Zahl „%1“ im Attribut „%2“.").arg(text(name), name)};
        return v;
    }
    // Only the exact lowercase words are accepted; "True" or "1" throws.
    bool flag(const QString &name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString t = text(name);
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        throw Failure{QStringLiteral("Im Attribut „%1“ ist nur „true“ oder „false“ erlaubt, nicht „%2“.").arg(name, t)};
    }
    QColor color(const QString &name, const QColor &fallback) const
    {
        if (!has(name))
            return fallback;
        // An invalid result from QColor::fromString throws instead of being replaced by the
        // fallback.
        const QColor c = QColor::fromString(text(name));
        if (!c.isValid())
            throw Failure{QStringLiteral("Ungültige Farbe „%1“ im Attribut „%2“.").arg(text(name), name)};
        return c;
    }
    // The attribute text must match one option's key exactly; only a missing attribute falls back.
    template<typename T>
    T choice(const QString &name, T fallback, const QList<QPair<QString, T>> &options) const
    {
        if (!has(name))
            return fallback;
        const QString t = text(name);
        for (const auto &o : options)
            if (o.first == t)
                return o.second;
        throw Failure{QStringLiteral("Ungültiger Wert „%1“ im Attribut „%2“.").arg(t, name)};
    }

private:
    QXmlStreamAttributes m_attrs;
    QString m_element;
};

// "none" and "all" count only as the whole value; otherwise the text is a comma list. Empty parts
// are skipped, so "" or "," yields 0, and repeated sides simply set the same bit again. An unknown
// part throws and quotes the whole text.
unsigned parseFrames(const QString &text, const QString &attr)
{
    if (text == QLatin1String("none"))
        return FrameNone;
    if (text == QLatin1String("all"))
        return FrameAll;
    unsigned sides = 0;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p == QLatin1String("left")) sides |= FrameLeft;
        else if (p == QLatin1String("top")) sides |= FrameTop;
        else if (p == QLatin1String("right")) sides |= FrameRight;
        else if (p == QLatin1String("bottom")) sides |= FrameBottom;
        else
            throw Failure{QStringLiteral("Ungültiger Wert „%1“ im Attribut „%2“.").arg(text, attr)};
    }
    return sides;
}

// Walks the stream top-down, with one method per element. Each method is called while its
// element's start tag is current and returns after that element's end tag.
class Reader {
public:
    explicit Reader(const QByteArray &data) : xml(data) {}

    QXmlStreamReader xml;

    // Next child element of the current one; false at the parent's end. Text between elements
    // must be blank.
    bool nextChild()
    {
        // Returning true leaves the child's start tag current. The caller must consume that child
        // completely, by a nested loop or readElementText, before calling again; otherwise the
        // child's own children would be taken for siblings. Returning false consumes the parent's
        // end tag.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                return true;
            if (xml.isEndElement())
                return false;
            if (xml.isCharacters() && !xml.isWhitespace())
                throw Failure{QStringLiteral("Unerwarteter Text „%1“.").arg(xml.text().toString().trimmed().left(40))};
        }
        // Reaching the end of the stream is an error only if the XML itself is broken; otherwise
        // it is treated as the end of the parent.
        checkXml();
        return false;
    }

    void checkXml()
    {
        if (xml.hasError())
            throw Failure{QStringLiteral("Die Datei ist kein gültiges XML (%1).").arg(xml.errorString())};
    }

    [[noreturn]] void unknown(const QString &where)
    {
        // Reports the name of the current element, which is the offending child.
        throw Failure{QStringLiteral("Unbekanntes Element „%1“ in „%2“.").arg(xml.name().toString(), where)};
    }

    void readReport(ReportTemplate &r)
    {
        // If nothing was found because the XML is malformed, checkXml below reports the parser
        // error instead of "empty".
        if (!nextChild() && !xml.hasError())
            throw Failure{QStringLiteral("Die Datei ist leer.")};
        checkXml();
        if (xml.name() != QLatin1String("report"))
            throw Failure{QStringLiteral("Das Wurzelelement muss „report“ heißen, nicht „%1“.").arg(xml.name().toString())};
        const Attributes a(xml, QStringLiteral("report"),
                           {QStringLiteral("version"), QStringLiteral("name"), QStringLiteral("description")});
        const int version = a.integer(QStringLiteral("version"), FormatVersion);
        if (version > FormatVersion)
            throw Failure{QStringLiteral("Die Formatversion %1 ist neuer als dieses Programm.").arg(version)};
        r.name = a.text(QStringLiteral("name"));
        r.description = a.text(QStringLiteral("description"));
        // Dialogs and pages may be mixed in any order; each list keeps the order of the file.
        while (nextChild()) {
            if (xml.name() == QLatin1String("dialog"))
                r.dialogs.append(readDialog());
            else if (xml.name() == QLatin1String("page"))
                r.pages.append(readPage());
            else
                unknown(QStringLiteral("report"));
        }
        checkXml();
        // Nothing but comments may follow the root element.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                throw Failure{QStringLiteral("Nach dem Element „report“ folgt weiterer Inhalt.")};
        }
        checkXml();
    }

    DialogPage readDialog()
    {
        const Attributes a(xml, QStringLiteral("dialog"), {QStringLiteral("name"), QStringLiteral("caption")});
        DialogPage d;
        d.name = a.text(QStringLiteral("name"));
        d.caption = a.text(QStringLiteral("caption"));
        while (nextChild()) {
            if (xml.name() != QLatin1String("field"))
                unknown(QStringLiteral("dialog"));
            const Attributes f(xml, QStringLiteral("field"),
                               {QStringLiteral("name"), QStringLiteral("label"), QStringLiteral("kind"),
                                QStringLiteral("default")});
            DialogField field;
            // Only the field name is required; every other field attribute has a default.
            field.name = f.required(QStringLiteral("name"));
            field.label = f.text(QStringLiteral("label"));
            field.kind = f.choice<DialogFieldKind>(QStringLiteral("kind"), DialogFieldKind::Text,
                                                   {{QStringLiteral("text"), DialogFieldKind::Text},
                                                    {QStringLiteral("date"), DialogFieldKind::Date},
                                                    {QStringLiteral("time"), DialogFieldKind::Time}});
            field.defaultValue = f.text(QStringLiteral("default"));
            d.fields.append(field);
            // A field must be an empty element; here nextChild either consumes its end tag or
            // meets a child, which throws.
            if (nextChild())
                unknown(QStringLiteral("field"));
        }
        return d;
    }

    ReportPage readPage()
    {
        const Attributes a(xml, QStringLiteral("page"),
                           {QStringLiteral("name"), QStringLiteral("width"), QStringLiteral("height"),
                            QStringLiteral("left"), QStringLiteral("top"),
                            QStringLiteral("right"), QStringLiteral("bottom")});
        ReportPage p;
        p.name = a.text(QStringLiteral("name"));
        // Missing sizes keep the values of a fresh ReportPage; a page must be at least 10 mm in
        // each direction.
        p.width = a.length(QStringLiteral("width"), p.width);
        p.height = a.length(QStringLiteral("height"), p.height);
        if (p.width < 10 || p.height < 10)
            throw Failure{QStringLiteral("Die Seite ist zu klein (mindestens 10 × 10 mm).")};
        p.marginLeft = a.length(QStringLiteral("left"), p.marginLeft);
        p.marginTop = a.length(QStringLiteral("top"), p.marginTop);
        p.marginRight = a.length(QStringLiteral("right"), p.marginRight);
        p.marginBottom = a.length(QStringLiteral("bottom"), p.marginBottom);
        const QSizeF size = p.size();
        // The margins must leave room on the page. For example, width 210 with left 20 and right
        // 190 adds up to 210, which is not less than 210, so the read fails.
        if (p.marginLeft + p.marginRight >= size.width() || p.marginTop + p.marginBottom >= size.height())
            throw Failure{QStringLiteral("Die Seitenränder sind größer als die Seite.")};
        while (nextChild()) {
            if (xml.name() != QLatin1String("band"))
                unknown(QStringLiteral("page"));
            p.bands.append(readBand());
        }
        return p;
    }

    ReportBand readBand()
    {
        const Attributes a(xml, QStringLiteral("band"),
                           {QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("height"),
                            QStringLiteral("dataset"), QStringLiteral("condition"), QStringLiteral("newPage"),
                            QStringLiteral("firstPage"), QStringLiteral("columns"), QStringLiteral("columnWidth")});
        ReportBand b;
        const QString type = a.required(QStringLiteral("type"));
        bool found = false;
        // Band type names are distinct, so at most one entry matches, even though the loop does
        // not stop early.
        for (const auto &t : bandTypes())
            if (t.first == type) {
                b.type = t.second;
                found = true;
            }
        if (!found)
            throw Failure{QStringLiteral("Unbekannter Bandtyp „%1“.").arg(type)};
        b.name = a.text(QStringLiteral("name"));
        b.height = a.length(QStringLiteral("height"), 0);
        b.dataset = a.text(QStringLiteral("dataset"));
        b.condition = a.text(QStringLiteral("condition"));
        b.startNewPage = a.flag(QStringLiteral("newPage"), false);
        b.printOnFirstPage = a.flag(QStringLiteral("firstPage"), true);
        b.columns = a.integer(QStringLiteral("columns"), 1);
        // Only the column count is limited to 1 to 20; columnWidth gets just the general length
        // checks.
        if (b.columns < 1 || b.columns > 20)
            throw Failure{QStringLiteral("Die Spaltenzahl %1 liegt nicht zwischen 1 und 20.").arg(b.columns)};
        b.columnWidth = a.length(QStringLiteral("columnWidth"), 0);
        // Every child of a band is an object; readObject rejects element names that are not object
        // kinds.
        while (nextChild())
            b.objects.append(readObject());
        return b;
    }

    ReportObject readObject()
    {
        const QString element = xml.name().toString();
        std::optional<ObjectKind> kind;
        for (const auto &k : objectKinds())
            if (k.first == element)
                kind = k.second;
        if (!kind)
            unknown(QStringLiteral("band"));

        // Geometry attributes are shared, and each kind adds its own set. The reads below try
        // every attribute for every kind, so this list alone decides which ones a kind may carry;
        // for example, "font" on a rect fails in the Attributes constructor.
        QSet<QString> allowed = {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                                 QStringLiteral("width"), QStringLiteral("height")};
        switch (*kind) {
        case ObjectKind::Text:
            allowed += {QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("bold"),
                        QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("color"),
                        QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
                        QStringLiteral("padding"), QStringLiteral("grow"), QStringLiteral("field"),
                        QStringLiteral("frame"), QStringLiteral("frameWidth"), QStringLiteral("frameColor"),
                        QStringLiteral("fill")};
            break;
        case ObjectKind::Rect:
            allowed += {QStringLiteral("frame"), QStringLiteral("frameWidth"), QStringLiteral("frameColor"),
                        QStringLiteral("fill")};
            break;
        case ObjectKind::Line:
            allowed += {QStringLiteral("lineWidth"), QStringLiteral("color")};
            break;
        case ObjectKind::Picture:
            allowed += {QStringLiteral("file"), QStringLiteral("keepAspect")};
            break;
        case ObjectKind::CheckBox:
            allowed += {QStringLiteral("checked"), QStringLiteral("tag")};
            break;
        }
        const Attributes a(xml, element, allowed);
        ReportObject o = defaultObject(*kind);
        o.name = a.text(QStringLiteral("name"));
        // Objects may hang out of their band (fold marks in the margin).
        o.x = a.length(QStringLiteral("x"), 0, true);
        o.y = a.length(QStringLiteral("y"), 0, true);
        // Lines may run up or left.
        const bool line = *kind == ObjectKind::Line;
        // With negative sizes allowed, a line at x 50 with width -30 ends at x 20.
        o.width = a.length(QStringLiteral("width"), 0, line);
        o.height = a.length(QStringLiteral("height"), 0, line);

        TextStyle &s = o.style;
        s.fontFamily = a.text(QStringLiteral("font"), s.fontFamily);
        s.fontSize = a.length(QStringLiteral("size"), s.fontSize);
        // Checked only when the attribute is given, so the default size is never tested here.
        if (a.has(QStringLiteral("size")) && (s.fontSize < 1 || s.fontSize > 400))
            throw Failure{QStringLiteral("Die Schriftgröße %1 liegt nicht zwischen 1 und 400 Punkt.")
                              .arg(a.text(QStringLiteral("size")))};
        s.bold = a.flag(QStringLiteral("bold"), s.bold);
        s.italic = a.flag(QStringLiteral("italic"), s.italic);
        s.underline = a.flag(QStringLiteral("underline"), s.underline);
        // For lines, "color" belongs to the frame below, so it must not be read as a text colour
        // as well.
        if (!line)
            s.color = a.color(QStringLiteral("color"), s.color);
        s.align = a.choice<HAlign>(QStringLiteral("align"), s.align,
                                   {{QStringLiteral("left"), HAlign::Left}, {QStringLiteral("center"), HAlign::Center},
                                    {QStringLiteral("right"), HAlign::Right}, {QStringLiteral("justify"), HAlign::Justify}});
        s.valign = a.choice<VAlign>(QStringLiteral("valign"), s.valign,
                                    {{QStringLiteral("top"), VAlign::Top}, {QStringLiteral("center"), VAlign::Center},
                                     {QStringLiteral("bottom"), VAlign::Bottom}});
        s.wordWrap = a.flag(QStringLiteral("wrap"), s.wordWrap);
        s.padding = a.length(QStringLiteral("padding"), s.padding);
        o.canGrow = a.flag(QStringLiteral("grow"), o.canGrow);
        o.dataField = a.text(QStringLiteral("field"));

        if (a.has(QStringLiteral("frame")))
            o.frame.sides = parseFrames(a.text(QStringLiteral("frame")), QStringLiteral("frame"));
        // frameWidth and lineWidth both feed frame.width; each kind allows at most one of them, so
        // only one can take effect.
        o.frame.width = a.length(QStringLiteral("frameWidth"), o.frame.width);
        o.frame.width = a.length(QStringLiteral("lineWidth"), o.frame.width);
        if (line)
            o.frame.color = a.color(QStringLiteral("color"), o.frame.color);
        else
            o.frame.color = a.color(QStringLiteral("frameColor"), o.frame.color);
        o.frame.fill = a.color(QStringLiteral("fill"), o.frame.fill);

        o.pictureFile = a.text(QStringLiteral("file"));
        o.keepAspect = a.flag(QStringLiteral("keepAspect"), o.keepAspect);
        o.checked = a.flag(QStringLiteral("checked"), o.checked);
        o.tag = a.integer(QStringLiteral("tag"), o.tag);

        if (*kind == ObjectKind::Text) {
            // This reads the content up to and including the end tag, so no nextChild loop
            // follows. A child element sets an error, and an &#13; reference comes back as a CR.
            o.text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                throw Failure{QStringLiteral("Im Element „text“ ist nur Text erlaubt.")};
            return o;
        }
        // Only pictures may have children, and only "data" elements; if several are present, the
        // last one's format and bytes win.
        while (nextChild()) {
            if (*kind != ObjectKind::Picture || xml.name() != QLatin1String("data"))
                unknown(element);
            const Attributes d(xml, QStringLiteral("data"), {QStringLiteral("format")});
            o.pictureFormat = d.text(QStringLiteral("format"));
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            checkXml();
            // Whitespace from wrapped lines is removed before decoding, while any other invalid
            // Base64 character aborts the decoding and fails the read.
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1().simplified().replace(' ', ""),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw Failure{QStringLiteral("Die eingebetteten Bilddaten sind beschädigt.")};
            o.pictureData = *decoded;
        }
        return o;
    }
};

} // namespace

namespace TemplateXml {

// The template is reset both before and after a failed read, so the caller never sees a partial
// result. On failure the line is the reader's position when the Failure was thrown; ok is set only
// after readReport returns normally.
ReadResult read(const QByteArray &data, ReportTemplate &result)
{
    result = ReportTemplate();
    Reader reader(data);
    ReadResult r;
    try {
        reader.readReport(result);
        r.ok = true;
    } catch (const Failure &f) {
        r.line = int(reader.xml.lineNumber());
        r.error = QStringLiteral("Zeile %1: %2").arg(r.line).arg(f.message);
        result = ReportTemplate();
    }
    return r;
}

QByteArray write(const ReportTemplate &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    if (!report.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), report.name);
    if (!report.description.isEmpty())
        w.writeAttribute(QStringLiteral("description"), report.description);

    // Writes an attribute only when its value differs from the fallback, which by default is an
    // empty string, so empty texts are left out and read back as empty.
    auto attr = [&w](const char *name, const QString &value, const QString &fallback = QString()) {
        if (value != fallback)
            w.writeAttribute(QLatin1String(name), value);
    };
    auto num = [&w](const char *name, double value, double fallback) {
        if (value != fallback)
            w.writeAttribute(QLatin1String(name), number(value));
    };
    auto flag = [&w](const char *name, bool value, bool fallback) {
        if (value != fallback)
            w.writeAttribute(QLatin1String(name), value ? QStringLiteral("true") : QStringLiteral("false"));
    };
    // Invalid colours are never written, so reading uses the default colour for them.
    auto color = [&w](const char *name, const QColor &value, const QColor &fallback) {
        if (value != fallback && value.isValid())
            w.writeAttribute(QLatin1String(name), colorName(value));
    };

    for (const DialogPage &d : report.dialogs) {
        w.writeStartElement(QStringLiteral("dialog"));
        attr("name", d.name);
        attr("caption", d.caption);
        for (const DialogField &f : d.fields) {
            w.writeEmptyElement(QStringLiteral("field"));
            // Always written, because the reader requires a field name.
            w.writeAttribute(QStringLiteral("name"), f.name);
            attr("label", f.label);
            attr("kind", kindFieldName(f.kind), QStringLiteral("text"));
            attr("default", f.defaultValue);
        }
        w.writeEndElement();
    }

    const ReportPage defPage;
    for (const ReportPage &p : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        attr("name", p.name);
        // Page size, band height and object geometry are always written, even when they equal the
        // defaults.
        w.writeAttribute(QStringLiteral("width"), number(p.width));
        w.writeAttribute(QStringLiteral("height"), number(p.height));
        num("left", p.marginLeft, defPage.marginLeft);
        num("top", p.marginTop, defPage.marginTop);
        num("right", p.marginRight, defPage.marginRight);
        num("bottom", p.marginBottom, defPage.marginBottom);
        for (const ReportBand &b : p.bands) {
            w.writeStartElement(QStringLiteral("band"));
            w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
            attr("name", b.name);
            w.writeAttribute(QStringLiteral("height"), number(b.height));
            attr("dataset", b.dataset);
            attr("condition", b.condition);
            flag("newPage", b.startNewPage, false);
            flag("firstPage", b.printOnFirstPage, true);
            // The column count is written only when it differs from 1, which is the reader's
            // default.
            if (b.columns != 1)
                w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
            num("columnWidth", b.columnWidth, 0);
            for (const ReportObject &o : b.objects) {
                // Defaults depend on the kind, so each object is compared with a fresh default
                // object of its own kind.
                const ReportObject def = defaultObject(o.kind);
                w.writeStartElement(kindName(o.kind));
                attr("name", o.name);
                w.writeAttribute(QStringLiteral("x"), number(o.x));
                w.writeAttribute(QStringLiteral("y"), number(o.y));
                w.writeAttribute(QStringLiteral("width"), number(o.width));
                w.writeAttribute(QStringLiteral("height"), number(o.height));
                const TextStyle &s = o.style;
                const TextStyle &ds = def.style;
                switch (o.kind) {
                case ObjectKind::Text:
                    attr("font", s.fontFamily, ds.fontFamily);
                    num("size", s.fontSize, ds.fontSize);
                    flag("bold", s.bold, ds.bold);
                    flag("italic", s.italic, ds.italic);
                    flag("underline", s.underline, ds.underline);
                    color("color", s.color, ds.color);
                    attr("align", alignName(s.align), alignName(ds.align));
                    attr("valign", valignName(s.valign), valignName(ds.valign));
                    flag("wrap", s.wordWrap, ds.wordWrap);
                    num("padding", s.padding, ds.padding);
                    flag("grow", o.canGrow, def.canGrow);
                    attr("field", o.dataField);
                    // Text objects also carry frame attributes, matching the reader's allow list
                    // for text.
                    [[fallthrough]];
                case ObjectKind::Rect:
                    attr("frame", framesName(o.frame.sides), framesName(def.frame.sides));
                    num("frameWidth", o.frame.width, def.frame.width);
                    color("frameColor", o.frame.color, def.frame.color);
                    color("fill", o.frame.fill, def.frame.fill);
                    break;
                case ObjectKind::Line:
                    num("lineWidth", o.frame.width, def.frame.width);
                    color("color", o.frame.color, def.frame.color);
                    break;
                case ObjectKind::Picture:
                    attr("file", o.pictureFile);
                    flag("keepAspect", o.keepAspect, def.keepAspect);
                    break;
                case ObjectKind::CheckBox:
                    flag("checked", o.checked, def.checked);
                    if (o.tag != def.tag)
                        w.writeAttribute(QStringLiteral("tag"), QString::number(o.tag));
                    break;
                }
                if (o.kind == ObjectKind::Text) {
                    // XML readers turn a bare CR into LF; write it as a character reference.
                    const QStringList parts = o.text.split(QLatin1Char('\r'));
                    // For example, "a\rb" splits into "a" and "b" and is written as a&#13;b; empty
                    // parts, such as the one before a leading CR, write only the reference.
                    for (int i = 0; i < parts.size(); ++i) {
                        if (i > 0)
                            w.writeEntityReference(QStringLiteral("#13"));
                        if (!parts.at(i).isEmpty())
                            w.writeCharacters(parts.at(i));
                    }
                }
                // An empty picture gets no data element, and the reader then keeps the default
                // empty data.
                if (o.kind == ObjectKind::Picture && !o.pictureData.isEmpty()) {
                    w.writeStartElement(QStringLiteral("data"));
                    attr("format", o.pictureFormat);
                    // The Base64 text is written as one unbroken string; the reader would also
                    // accept it wrapped.
                    w.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace TemplateXml
