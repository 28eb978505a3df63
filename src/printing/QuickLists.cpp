/*
 * Builds fixed-layout patient and invoice lists from a database query and shows them in a preview
 * window. A job title maps to a Kind. layout() builds the band structure for that Kind, with a
 * title header, column headings, an optional group header, the detail rows, an invoice sum and a
 * page footer. In compose(), ListValues answers every bracketed expression in that layout from
 * fixed texts or the query's current row. The query is bound to the "Zeilen" band, and the row
 * callbacks keep the invoice sum in step with the rows printed. installQuickLists registers show()
 * as the print-job hook that runs all of this.
 */
#include "printing/QuickLists.h"

#include "app/TVKProg.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPraxis.h"
#include "printing/DbReportDatasets.h"
#include "printing/PrintJobs.h"
#include "printing/ReportComposer.h"
#include "printing/TfrmVKQRPreview.h"
#include "util/Dates.h"
#include "util/Money.h"

#include <QHash>

namespace QuickLists {

namespace {

constexpr double PageWidth = 210, PageHeight = 297;
constexpr double MarginLeft = 15, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
// The body width is 210 - 15 - 10 = 185. Every column table below ends at that edge, for example
// 165 + 20 and 102 + 83.
constexpr double BodyWidth = PageWidth - MarginLeft - MarginRight;

// Heading texts carry brackets ("[Pat.-Nr.]"), so every text of a layout is one expression that the
// list answers; nothing is left to the engine's own lookup.
QString expr(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

TextStyle style(double size, bool bold = false, HAlign align = HAlign::Left)
{
    TextStyle s;
    s.fontSize = size;
    s.bold = bold;
    s.align = align;
    return s;
}

// The value passed in is a bare expression name, which is wrapped in brackets here. Callers that
// need literal text, such as the page number, overwrite o.text afterwards. grow marks boxes that
// may expand for wrapped text.
ReportObject text(const QString &name, const QString &value, double x, double y, double w, double h, TextStyle s,
                  bool grow = false)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.text = expr(value);
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.style = s;
    o.canGrow = grow;
    return o;
}

// Creates a horizontal line of length w at height y. Its height is 0, and frame.width sets the
// stroke thickness.
ReportObject rule(double x, double y, double w, double width = 0.2)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.name = QStringLiteral("Linie");
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = 0;
    o.frame.width = width;
    return o;
}

ReportBand band(BandType type, const QString &name, double height)
{
    ReportBand b;
    b.type = type;
    b.name = name;
    b.height = height;
    return b;
}

// x is an offset within a single page column, not within the whole page. headingBand adds the
// page-column offset.
struct Column {
    QString heading;
    double x;
    double width;
    HAlign align = HAlign::Left;
};

// Column headings and detail positions of each list.
QList<Column> columns(Kind kind)
{
    switch (kind) {
    case Kind::ByPlace:
        return {{QStringLiteral(" Patient  [Pat.-Nr.]"), 0, 62},
                {QStringLiteral("Anschrift"), 62, 78},
                {QStringLiteral("Telefon"), 140, 25},
                {QStringLiteral("Pat.-Nr. "), 165, 20, HAlign::Right}};
    case Kind::ByDoctor:
    case Kind::ByInsurer:
        return {{QStringLiteral(" Name"), 0, 95},
                {QStringLiteral("Ort"), 97, 45},
                {QStringLiteral("Telefon"), 142, 23},
                {QStringLiteral("Pat.-Nr. "), 165, 20, HAlign::Right}};
    case Kind::ByTurnover:
        return {{QStringLiteral(" Patient  [Pat.-Nr.]"), 0, 60}, {QStringLiteral("Umsatz"), 60, 28, HAlign::Right}};
    case Kind::PatientInvoices:
        return {{QStringLiteral("Rech-Datum"), 0, 22},
                {QStringLiteral("Rech-Nr."), 23, 30},
                {QStringLiteral("Rechnungsbetrag"), 53, 31, HAlign::Right},
                {QStringLiteral("Status"), 88, 14},
                {QStringLiteral("Diagnose"), 102, 83}};
    }
    return {};
}

// Two columns of records side by side for the turnover list.
int pageColumns(Kind kind)
{
    return kind == Kind::ByTurnover ? 2 : 1;
}

// Repeats the headings once per page column. For the turnover list the step is 185 / 2 = 92.5, so
// the second "Umsatz" heading starts at 92.5 + 60 = 152.5. Object names repeat in each page
// column.
ReportBand headingBand(Kind kind, BandType type, const QString &name)
{
    ReportBand b = band(type, name, 7);
    const int n = pageColumns(kind);
    const double step = BodyWidth / n;
    const QList<Column> cols = columns(kind);
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < cols.size(); ++i)
            b.objects << text(QStringLiteral("lbSpalte%1").arg(i + 1), QStringLiteral("H.%1").arg(i + 1), c * step + cols[i].x,
                              1, cols[i].width, 5, style(8, true, cols[i].align));
    // The underline spans the whole body width, whatever the number of page columns.
    b.objects << rule(0, 6.3, BodyWidth);
    return b;
}

// Builds the detail band named "Zeilen". compose() binds the query to that name, so the name must
// not change.
ReportBand detailBand(Kind kind)
{
    ReportBand b = band(BandType::MasterData, QStringLiteral("Zeilen"), 5);
    b.columns = pageColumns(kind);
    const QList<Column> c = columns(kind);
    const TextStyle plain = style(9);
    const TextStyle right = style(9, false, HAlign::Right);
    switch (kind) {
    case Kind::ByPlace:
        // The address box runs from x = 62 to the body edge, a width of 123. It covers the Telefon
        // and Pat.-Nr. heading columns, because row() appends the private phone number to the
        // address text.
        b.objects << text(QStringLiteral("Patient"), QStringLiteral("Z.Patient"), c[0].x, 0, c[0].width, 5, plain, true)
                  << text(QStringLiteral("Anschrift"), QStringLiteral("Z.Anschrift"), c[1].x, 0, BodyWidth - c[1].x, 5, plain,
                          true);
        break;
    case Kind::ByDoctor:
    case Kind::ByInsurer:
        b.objects << text(QStringLiteral("Name"), QStringLiteral("Z.Name"), c[0].x, 0, c[0].width, 5, plain, true)
                  << text(QStringLiteral("Ort"), QStringLiteral("Z.Ort"), c[1].x, 0, c[1].width, 5, plain, true)
                  << text(QStringLiteral("ID"), QStringLiteral("Z.ID"), c[3].x, 0, c[3].width, 5, right);
        break;
    case Kind::ByTurnover:
        b.objects << text(QStringLiteral("Patient"), QStringLiteral("Z.Patient"), c[0].x, 0, c[0].width, 5, plain, true)
                  << text(QStringLiteral("Umsatz"), QStringLiteral("Z.Umsatz"), c[1].x, 0, c[1].width, 5, right);
        break;
    case Kind::PatientInvoices:
        b.objects << text(QStringLiteral("Datum"), QStringLiteral("Z.Datum"), c[0].x, 0, c[0].width, 5, plain)
                  << text(QStringLiteral("Rechnungsnummer"), QStringLiteral("Z.Rechnungsnummer"), c[1].x, 0, c[1].width, 5,
                          plain)
                  << text(QStringLiteral("Rechnungsbetrag"), QStringLiteral("Z.Rechnungsbetrag"), c[2].x, 0, c[2].width, 5,
                          right)
                  << text(QStringLiteral("Status"), QStringLiteral("Z.Status"), c[3].x, 0, c[3].width, 5, plain)
                  << text(QStringLiteral("Diagnose"), QStringLiteral("Z.Diagnose"), c[4].x, 0, c[4].width, 5, plain, true);
        break;
    }
    return b;
}

// Returns the query field that the list is grouped by. An empty result means layout() adds no
// group band.
QString groupField(Kind kind)
{
    switch (kind) {
    case Kind::ByPlace:
        return QStringLiteral("Ort");
    case Kind::ByDoctor:
        return QStringLiteral("Hausarzt");
    case Kind::ByInsurer:
        return QStringLiteral("Versicherung");
    default:
        return QString();
    }
}

QString dateText(const DbQuery &q, const QString &field)
{
    return DateText(q.asDate(field));
}

// The list's answer for an expression: fixed texts first, then the current row of the query.
class ListValues {
public:
    // Holds a reference to *run.query, so run.query must be non-null and must outlive this object.
    // compose() checks for null before constructing it.
    ListValues(Kind kind, const QuickListRun &run) : m_kind(kind), m_query(*run.query)
    {
        m_fixed.insert(QStringLiteral("L.Praxis"), Praxis().Name1);
        m_fixed.insert(QStringLiteral("L.Titel"), title(kind));
        m_fixed.insert(QStringLiteral("L.Programm"),
                       (Prog().ProgramTitle + QLatin1Char(' ') + Prog().ProductVersion).trimmed());
        const QList<Column> cols = columns(kind);
        for (int i = 0; i < cols.size(); ++i)
            m_fixed.insert(QStringLiteral("H.%1").arg(i + 1), cols[i].heading);
        // Always defines L.Kopf1 to L.Kopf4; missing header entries become empty strings.
        for (int i = 0; i < 4; ++i) {
            // The jobs hand the address with "\n\r" breaks; one break each, not two.
            QString line = run.header.value(i);
            // "\n\r" and "\r\n" are replaced before any lone '\r', so each pair becomes a single
            // break. For example, "Str. 1\r\n12345 Ort" becomes "Str. 1\n12345 Ort". A '\r' left
            // over afterwards also becomes a break.
            line.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
            line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m_fixed.insert(QStringLiteral("L.Kopf%1").arg(i + 1), line.trimmed());
        }
        // The patient record names no billing address; the patient's own billing fields give it.
        if (kind == Kind::PatientInvoices && m_fixed.value(QStringLiteral("L.Kopf4")).isEmpty()) {
            const QString billing = billingAddress();
            m_fixed.insert(QStringLiteral("L.Kopf4"),
                           billing.isEmpty() ? QString() : QStringLiteral("Rechnungsanschrift:\n") + billing);
        }
    }

    // compose() calls resetSum before composing and again when the first row is reached, so a
    // restarted walk does not count rows twice.
    void resetSum() { m_sum = Money(); }
    // Only the invoice list sums its rows. For the other kinds, L.Summe stays at zero and is not
    // placed in their layouts.
    void addRow()
    {
        if (m_kind == Kind::PatientInvoices)
            m_sum += m_query.asMoney(QStringLiteral("Rechnungsbetrag"));
    }

    // Every path returns a value, so this lookup never reports an unknown name. Names that are not
    // fixed, are not L.Summe and do not start with "Z." resolve to an empty string, as does any
    // name asked while the query has no current row.
    std::optional<QVariant> operator()(const QString &name) const
    {
        const auto fixed = m_fixed.constFind(name);
        if (fixed != m_fixed.constEnd())
            return QVariant(*fixed);
        if (name == QStringLiteral("L.Summe"))
            return QVariant(QStringLiteral("Summe:  ") + m_sum.text());
        if (!name.startsWith(QStringLiteral("Z.")) || !m_query.isActive() || m_query.eof())
            return QVariant(QString());
        return QVariant(row(name.mid(2)));
    }

private:
    QString s(const QString &field) const { return m_query.asString(field); }

    // RGAnrede, RGName1, RGName2, RGStrasse and RGPLZ RGOrt of the listed patient, empty lines left out.
    QString billingAddress() const
    {
        // Returns empty when the query has no current row or has no RGName1 column.
        if (!m_query.isActive() || m_query.eof() || m_query.fieldIndex(QStringLiteral("RGName1")) < 0)
            return QString();
        QStringList lines;
        for (const QString &field : {QStringLiteral("RGAnrede"), QStringLiteral("RGName1"), QStringLiteral("RGName2"),
                                     QStringLiteral("RGStrasse")})
            lines << s(field).trimmed();
        // Postal code and town are joined and then trimmed, so a missing part leaves no stray
        // space; if both are empty, the line is dropped below.
        lines << (s(QStringLiteral("RGPLZ")).trimmed() + QLatin1Char(' ') + s(QStringLiteral("RGOrt")).trimmed()).trimmed();
        lines.removeAll(QString());
        // A salutation alone is no address.
        if (lines.size() <= 1 && !s(QStringLiteral("RGAnrede")).trimmed().isEmpty())
            return QString();
        return lines.join(QLatin1Char('\n'));
    }

    QString patient() const
    {
        return s(QStringLiteral("Name")) + QStringLiteral(", ") + s(QStringLiteral("Vorname")) + QStringLiteral(" [")
            + s(QStringLiteral("ID")) + QLatin1Char(']');
    }

    // Maps the member name after "Z." to text from the current row. Unknown members give an empty
    // string.
    QString row(const QString &member) const
    {
        if (member == QStringLiteral("Gruppe"))
            return s(groupField(m_kind));
        if (member == QStringLiteral("Patient"))
            return patient();
        if (member == QStringLiteral("Anschrift")) {
            QString out = s(QStringLiteral("Strasse")) + QStringLiteral("    ") + s(QStringLiteral("PLZ")) + QLatin1Char(' ')
                + s(QStringLiteral("Ort"));
            const QString phone = s(QStringLiteral("Telefon_Privat"));
            if (!phone.isEmpty())
                out += QStringLiteral(", Tel. ") + phone;
            return out;
        }
        // Joins name, first name, lower-cased Geschlecht and birth date, separated by fixed runs
        // of spaces.
        if (member == QStringLiteral("Name"))
            return s(QStringLiteral("Name")) + QStringLiteral(", ") + s(QStringLiteral("Vorname")) + QStringLiteral("      ")
                + s(QStringLiteral("Geschlecht")).toLower() + QStringLiteral("  ") + dateText(m_query, QStringLiteral("Geburtsdatum"));
        if (member == QStringLiteral("Ort") || member == QStringLiteral("ID") || member == QStringLiteral("Rechnungsnummer")
            || member == QStringLiteral("Diagnose"))
            return s(member);
        if (member == QStringLiteral("Umsatz"))
            return m_query.asMoney(member).text();
        if (member == QStringLiteral("Datum"))
            return dateText(m_query, member);
        if (member == QStringLiteral("Rechnungsbetrag"))
            return m_query.asMoney(member).text();
        if (member == QStringLiteral("Status")) {
            // A status that is no number prints no code.
            const QVariant raw = m_query.value(member);
            bool ok = false;
            const int status = raw.toString().trimmed().toInt(&ok);
            // A null value or text that is not a number gives an empty string. Otherwise, for
            // example, " 3 " is passed to StatusCode as 3.
            return ok && !raw.isNull() ? StatusCode(status) : QString();
        }
        return QString();
    }

    Kind m_kind;
    DbQuery &m_query;
    QHash<QString, QString> m_fixed;
    Money m_sum;
};

} // namespace

// Only exact job titles match; any other title gives nullopt, and show() then does nothing.
std::optional<Kind> kindOf(const QString &job)
{
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("Patientenliste nach Orten"), Kind::ByPlace},
        {QStringLiteral("Patientenliste nach Hausärzten"), Kind::ByDoctor},
        {QStringLiteral("Patientenliste nach Versicherungen"), Kind::ByInsurer},
        {QStringLiteral("Patientenliste nach Umsatz"), Kind::ByTurnover},
        {QStringLiteral("Rechnungsübersicht Patient"), Kind::PatientInvoices},
    };
    const auto it = kinds.constFind(job);
    if (it == kinds.constEnd())
        return std::nullopt;
    return *it;
}

// The title serves as the template name, the L.Titel text and the preview window title.
QString title(Kind kind)
{
    switch (kind) {
    case Kind::ByPlace:
        return QStringLiteral("Patienten nach Orten");
    case Kind::ByDoctor:
        return QStringLiteral("Patienten nach Hausärzten");
    case Kind::ByInsurer:
        return QStringLiteral("Patienten nach Versicherungen");
    case Kind::ByTurnover:
        return QStringLiteral("Patienten nach Umsatz");
    case Kind::PatientInvoices:
        return QStringLiteral("Rechnungsübersicht");
    }
    return QString();
}

ReportTemplate layout(Kind kind)
{
    ReportTemplate t;
    t.name = title(kind);
    ReportPage page;
    page.name = QStringLiteral("Seite1");
    page.width = PageWidth;
    page.height = PageHeight;
    page.marginLeft = MarginLeft;
    page.marginRight = MarginRight;
    page.marginTop = MarginTop;
    page.marginBottom = MarginBottom;

    ReportBand head = band(BandType::PageHeader, QStringLiteral("Titel"), 15);
    head.objects << text(QStringLiteral("lbPraxis"), QStringLiteral("L.Praxis"), 0, 0, BodyWidth, 5, style(9))
                 << text(QStringLiteral("lbTitel"), QStringLiteral("L.Titel"), 0, 5, BodyWidth, 8, style(13, true));
    page.bands << head;

    // On the invoice list, the first page gets the patient block followed by the headings, as
    // report-title bands. The repeated page-header copy is suppressed on that page so the headings
    // do not appear twice.
    if (kind == Kind::PatientInvoices) {
        // The patient's lines and the headings open the first page; later pages repeat the headings.
        ReportBand patient = band(BandType::ReportTitle, QStringLiteral("Patient"), 22);
        patient.objects << text(QStringLiteral("lbPatientNr"), QStringLiteral("L.Kopf1"), 0, 1, BodyWidth, 5, style(10, true))
                        << text(QStringLiteral("lbPatient"), QStringLiteral("L.Kopf2"), 0, 6, BodyWidth, 5, style(10, true))
                        << text(QStringLiteral("lbAnschrift"), QStringLiteral("L.Kopf3"), 0, 13, 90, 5, style(9), true)
                        << text(QStringLiteral("lbRechnungsanschrift"), QStringLiteral("L.Kopf4"), 95, 13, 90, 5, style(9),
                                true);
        page.bands << patient << headingBand(kind, BandType::ReportTitle, QStringLiteral("SpaltenErsteSeite"));
        ReportBand repeated = headingBand(kind, BandType::PageHeader, QStringLiteral("Spalten"));
        repeated.printOnFirstPage = false;
        page.bands << repeated;
    } else {
        page.bands << headingBand(kind, BandType::PageHeader, QStringLiteral("Spalten"));
    }

    const QString group = groupField(kind);
    if (!group.isEmpty()) {
        ReportBand g = band(BandType::GroupHeader, QStringLiteral("Gruppe"), 8);
        // The group band is keyed on the same Z.Gruppe expression that it prints.
        g.condition = expr(QStringLiteral("Z.Gruppe"));
        g.objects << text(QStringLiteral("lbGruppe"), QStringLiteral("Z.Gruppe"), 0, 2, BodyWidth, 5.5, style(10, true), true);
        page.bands << g;
    }
    page.bands << detailBand(kind);

    if (kind == Kind::PatientInvoices) {
        ReportBand sum = band(BandType::Footer, QStringLiteral("Summe"), 8);
        // The sum label ends where the amount column ends: it is 53 + 31 = 84 wide and
        // right-aligned, so the total lines up under the amounts. The rule above it covers only
        // the amount column.
        const Column amount = columns(kind).at(2);
        sum.objects << rule(amount.x, 1, amount.width, 0.3)
                    << text(QStringLiteral("lbSumme"), QStringLiteral("L.Summe"), 0, 1.5, amount.x + amount.width, 5,
                            style(9, true, HAlign::Right));
        page.bands << sum;
    }

    ReportBand foot = band(BandType::PageFooter, QStringLiteral("Fuss"), 8);
    // The text set here is overwritten on the next line, because the page number must stay a bare
    // engine expression rather than a ListValues name.
    ReportObject number = text(QStringLiteral("lbSeite"), QString(), 0, 2, 60, 5, style(8));
    number.text = QStringLiteral("Seite [PAGE#]");
    foot.objects << rule(0, 1, BodyWidth) << number
                 << text(QStringLiteral("lbProgramm"), QStringLiteral("L.Programm"), 60, 2, BodyWidth - 60, 5,
                         style(8, false, HAlign::Right));
    page.bands << foot;

    t.pages << page;
    return t;
}

void compose(Kind kind, const QuickListRun &run, PreparedReport &out)
{
    // The report is cleared first, so a run without a query leaves an empty report rather than an
    // earlier one.
    out.clear();
    if (!run.query)
        return;
    const ReportTemplate report = layout(kind);
    ListValues values(kind, run);
    // values and rows are locals captured by reference in the callbacks below, so they must stay
    // alive until composer.compose has returned.
    DbQueryReportAdapter rows(*run.query, QStringLiteral("Liste"));
    // The sum belongs to this run alone: it starts at 0 and counts the rows as they are printed.
    values.resetSum();
    // The first row is counted in onFirst and each later row in onNext, so each row reached is
    // added exactly once per walk.
    rows.setOnFirst([&values] {
        values.resetSum();
        values.addRow();
    });
    rows.setOnNext([&values] { values.addRow(); });

    ReportComposer composer(report);
    composer.setValueCallback([&values](const QString &name) { return values(name); });
    composer.bindBand(QStringLiteral("Zeilen"), &rows);
    composer.compose(out);

    // Page numbering is cleared after composing by emptying the lbSeite box on every page whose
    // numberInRun is 1.
    if (kind == Kind::ByTurnover) {
        // Its first page carries no page number.
        for (PreparedPage &page : out.pages)
            if (page.numberInRun == 1)
                for (PreparedBand &b : page.bands)
                    for (PreparedBox &box : b.boxes)
                        if (box.name == QStringLiteral("lbSeite"))
                            box.text.clear();
    }
}

void show(const QuickListRun &run)
{
    // An unknown job title or a missing query shows nothing.
    const std::optional<Kind> kind = kindOf(run.job);
    if (!kind || !run.query)
        return;
    TfrmVKQRPreview window;
    window.setWindowTitle(title(*kind));
    compose(*kind, run, window.prepared());
    window.showPrepared();
}

} // namespace QuickLists

// Assigns the quickList hook, replacing any function set there before.
void installQuickLists()
{
    printJobHooks().quickList = [](const QuickListRun &run) { QuickLists::show(run); };
}
