/*
 * Runs read-only queries for one patient's invoices and file entries, a patient search by date,
 * name or number, and the list of birthdays on a day. Each query takes an optional ok flag, sets
 * it to true first, and sets it to false when a DbError is caught. In that case the function
 * returns an empty list, so partial results never reach the caller. Rows are filled by column
 * index in the order of each SELECT list.
 */
#include "patients/PatientQueries.h"

#include "db/DbError.h"
#include "db/DbQuery.h"
#include "patients/PatientRules.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"

namespace PatientQueries {

namespace {
// Callers that don't need the success flag pass null.
void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}
} // namespace

bool InvoiceRow::cancelled() const
{
    // A row is cancelled when its status equals the index that StatusIndex gives for "ST".
    return status == StatusIndex(QStringLiteral("ST"));
}

QString InvoiceRow::amountText() const
{
    // Cancelled amounts keep their value but are shown in parentheses.
    return cancelled() ? QLatin1Char('(') + betrag.text() + QLatin1Char(')') : betrag.text();
}

QList<InvoiceRow> Invoices(DbConnection &db, qint64 patientId, Money *sum, bool *ok)
{
    QList<InvoiceRow> rows;
    // Only rows that are not cancelled are added. For example, amounts of 100, 50 (cancelled) and
    // 20 give 120.
    Money total;
    setOk(ok, true);
    try {
        DbQuery q(db, QStringLiteral("SELECT ID, Datum, Rechnungsnummer, Diagnose, Rechnungsbetrag, Status "
                                     "FROM Rechnungen WHERE PatientID=:PatientID ORDER BY Datum DESC, ID DESC"));
        q.bind(QStringLiteral("PatientID"), patientId);
        for (q.open(); !q.eof(); q.next()) {
            InvoiceRow r;
            r.id = q.asInteger(0);
            r.datum = q.asDate(1);
            r.nummer = q.asString(2);
            r.diagnose = q.asString(3);
            r.betrag = q.asMoney(4);
            r.status = int(q.asInteger(5));
            if (!r.cancelled())
                total += r.betrag;
            rows << r;
        }
    } catch (const DbError &) {
        rows.clear();
        total = Money();
        setOk(ok, false);
    }
    // The sum is written on failure too, then as an empty Money.
    if (sum)
        *sum = total;
    return rows;
}

QList<FileEntry> FileEntries(DbConnection &db, qint64 patientId, const QString &category, bool *ok)
{
    QList<FileEntry> rows;
    setOk(ok, true);
    try {
        QString sql = QStringLiteral("SELECT ID, PID, DatumE, Bezeichnung, Typ, Kategorie, Text FROM Dokumente WHERE PID=:PID");
        // An empty category means all categories. The bind below is added under the same
        // condition, so the placeholder and its value stay paired.
        if (!category.isEmpty())
            sql += QStringLiteral(" AND Kategorie=:Kategorie");
        sql += QStringLiteral(" ORDER BY DatumE DESC, ID DESC");
        DbQuery q(db, sql);
        q.bind(QStringLiteral("PID"), patientId);
        if (!category.isEmpty())
            q.bind(QStringLiteral("Kategorie"), category);
        for (q.open(); !q.eof(); q.next()) {
            FileEntry e;
            e.id = q.asInteger(0);
            // Column 1 (PID) is selected but not copied into the entry.
            e.datum = q.asDate(2);
            e.bezeichnung = q.asString(3);
            e.typ = q.asString(4);
            e.kategorie = q.asString(5);
            // The text blob holds the entry's plain text (notes); other entries leave it empty.
            e.text = QString::fromUtf8(q.asBlob(6));
            rows << e;
        }
    } catch (const DbError &) {
        rows.clear();
        setOk(ok, false);
    }
    return rows;
}

QString PatientMatch::selectionText() const
{
    return entry() + QStringLiteral("\nPat.-Nr.  ") + QString::number(id) + QStringLiteral("  geb. ")
        + DateText(geburtsdatum);
}

QList<PatientMatch> Search(DbConnection &db, const QString &text, bool *ok)
{
    QList<PatientMatch> rows;
    setOk(ok, true);
    const QString t = text.trimmed();
    // Blank input returns no rows with ok still true, and no query is run.
    if (t.isEmpty())
        return rows;
    // The date reading comes first and remembers what it read, as in every other date entry.
    const QDate d = ParseDateEntry(text);
    bool isNumber = false;
    const qint64 n = t.toLongLong(&isNumber);
    QString where;
    QVariant value;
    // A valid date whose day number is above 1 takes precedence and searches birth dates.
    // Otherwise, text that is not a number, or a negative number, searches names, and a
    // non-negative integer searches the patient ID.
    if (d.isValid() && DayNumber::fromDate(d) > 1) {
        where = QStringLiteral("Geburtsdatum=:Wert");
        value = d;
    } else if (!isNumber || n < 0) {
        // LIKE is case-blind only for ASCII, so both sides go through the umlaut-aware UPPER.
        QString pattern = t;
        // The backslash is escaped first so the escapes added for % and _ are not doubled. For
        // example, "A_b%" becomes "A\_b\%" and is then matched literally.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        where = QStringLiteral("UPPER(Name) LIKE UPPER(:Wert) ESCAPE '\\'");
        // The trailing % turns the search into a prefix match on the name.
        value = pattern + QLatin1Char('%');
    } else {
        where = QStringLiteral("ID=:Wert");
        value = n;
    }
    try {
        DbQuery q(db, QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum FROM patienten WHERE ") + where
                          + QStringLiteral(" ORDER BY Name, Vorname, ID"));
        q.bind(QStringLiteral("Wert"), value);
        for (q.open(); !q.eof(); q.next()) {
            PatientMatch m;
            m.id = q.asInteger(0);
            m.name = q.asString(1);
            m.vorname = q.asString(2);
            m.geburtsdatum = q.asDate(3);
            rows << m;
        }
    } catch (const DbError &) {
        rows.clear();
        setOk(ok, false);
    }
    return rows;
}

QStringList BirthdayLines(DbConnection &db, const QDate &day, bool *ok)
{
    QStringList lines;
    setOk(ok, true);
    try {
        DbQuery q(db, QStringLiteral("SELECT Name, Vorname, Geburtsdatum FROM Patienten "
                                     "WHERE MONTH(Geburtsdatum)=:Monat AND DAY(Geburtsdatum)=:Tag "
                                     "ORDER BY Geburtsdatum, Name, Vorname"));
        // Only month and day are compared, so patients born in any year match.
        q.bind(QStringLiteral("Monat"), day.month());
        q.bind(QStringLiteral("Tag"), day.day());
        for (q.open(); !q.eof(); q.next())
            lines << PatientRules::BirthdayLine(q.asString(1), q.asString(0), q.asDate(2), day);
    } catch (const DbError &) {
        lines.clear();
        setOk(ok, false);
    }
    return lines;
}

} // namespace PatientQueries
