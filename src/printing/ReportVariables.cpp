/*
 * Resolves report variable names to values: plain names for the date and program data, and
 * Family.Member names answered from Praxis(), Patient() and Rechnung(), from the current row of
 * the job dataset or the positions table, or from lookups registered per family. value is the
 * entry point. It returns nullopt for unknown names, passes known families to lookup, and turns
 * any exception into an empty string, so the template prints blank rather than failing. NoValue
 * comes from jobField and from the toMoney and toDate conversions.
 */
#include "printing/ReportVariables.h"

#include "app/TVKProg.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/MemoryTable.h"
#include "printing/ReportComposer.h"
#include "printing/ReportDataset.h"
#include "util/Dates.h"
#include "util/Texts.h"

#include <QHash>
#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace {
// Thrown for a value that cannot be computed; the callback turns it into an empty text.
struct NoValue : std::runtime_error {
    NoValue() : std::runtime_error("no value") {}
};

QHash<QString, ReportVariables::FamilyLookup> &families()
{
    // A function-local static, so one registry is shared by every ReportVariables and created on
    // first use.
    static QHash<QString, ReportVariables::FamilyLookup> f;
    return f;
}

bool same(const QString &a, const char *b)
{
    // Compares without regard to case, so "rechnungsdatum" matches "Rechnungsdatum".
    return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

QString withBreaks(QString text)
{
    // Only upper-case <BR> and CR LF become LF; a lone CR stays.
    text.replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString dateText(const QDate &date)
{
    // Prints empty unless DayNumber::fromDate gives a positive number.
    return DayNumber::fromDate(date) > 0 ? DateText(date) : QString();
}
} // namespace

ReportSelection &Selection()
{
    // One shared selection, created on the first call; every caller gets the same instance.
    static ReportSelection s;
    return s;
}

void ReportVariables::setFamily(const QString &family, FamilyLookup lookup)
{
    // An empty lookup unregisters the family. lookup tries Praxis, Patient, Rechnung, Rech, RPos,
    // GebKalender and Auswahl first, so registering those names has no effect, while registrations
    // for Leistung, Diagnose, Arzt, Versicherung or Rezept take precedence.
    if (lookup)
        families().insert(family, std::move(lookup));
    else
        families().remove(family);
}

Money ReportVariables::toMoney(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return Money::fromRaw(value.toLongLong()); // currency columns hold the amount x 10000
    case QMetaType::Double:
        // Rounds to the nearest raw unit: 12345.6 becomes 12346.
        return Money::fromRaw(std::llround(value.toDouble())); // sums of such columns
    case QMetaType::QString:
        // Text that Money::parse rejects throws, as do all other types.
        if (const std::optional<Money> m = Money::parse(value.toString()))
            return *m;
        throw NoValue();
    default:
        throw NoValue();
    }
}

QDate ReportVariables::toDate(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QDate();
        // Tries ISO form on the first ten characters, so a string with a time part still yields
        // its date. Otherwise TextToDate parses the text, and a failure throws.
        const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
        if (iso.isValid())
            return iso;
        const QDate entered = TextToDate(text);
        if (!entered.isValid())
            throw NoValue();
        return entered;
    }
    default:
        // A null value of another type gives an invalid date; non-null values of other types
        // throw.
        if (value.isNull())
            return QDate();
        throw NoValue();
    }
}

std::optional<QVariant> ReportVariables::value(const QString &name) const
{
    // Splits at the first dot: "Praxis.A.B" gives family "Praxis", rest "A.B" and member "A".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    try {
        if (dot < 0) {
            if (name == QStringLiteral("Datum"))
                return QVariant(DateText(QDate::currentDate()));
            if (name == QStringLiteral("PName"))
                return QVariant(Prog().ProgramTitle);
            if (name == QStringLiteral("PCode"))
                return QVariant(Prog().InternalName);
            if (name == QStringLiteral("PVersion"))
                return QVariant(Prog().ProductVersion);
            // Plain names other than these four are not variables.
            return std::nullopt;
        }
        const QString family = name.left(dot);
        static const QStringList known{
            QStringLiteral("Praxis"),  QStringLiteral("Patient"),    QStringLiteral("Rechnung"),
            QStringLiteral("Rech"),    QStringLiteral("RPos"),       QStringLiteral("Leistung"),
            QStringLiteral("Diagnose"), QStringLiteral("Arzt"),      QStringLiteral("Versicherung"),
            QStringLiteral("Rezept"),  QStringLiteral("GebKalender"), QStringLiteral("Auswahl")};
        // Unknown families give nullopt; a known family always yields some value, even if only
        // empty text.
        if (!known.contains(family) && !families().contains(family))
            return std::nullopt;
        const QString rest = name.mid(dot + 1);
        const QString member = rest.section(QLatin1Char('.'), 0, 0);
        const QVariant v = lookup(family, rest, member);
        return v.isValid() ? v : QVariant(QString());
    } catch (...) {
        return QVariant(QString());
    }
}

QVariant ReportVariables::lookup(const QString &family, const QString &rest, const QString &member) const
{
    if (family == QStringLiteral("Praxis"))
        return practiceValue(rest, member);
    if (family == QStringLiteral("Patient"))
        return Patient().FieldValue(member, QString());
    if (family == QStringLiteral("Rechnung"))
        return invoiceValue(rest, member);
    if (family == QStringLiteral("Rech"))
        return listInvoiceValue(rest, member);
    if (family == QStringLiteral("RPos"))
        return positionValue(member);
    if (family == QStringLiteral("GebKalender"))
        return calendarValue(member);
    if (family == QStringLiteral("Auswahl")) {
        if (same(member, "Titel"))
            return Selection().Titel;
        if (same(member, "Jahr"))
            return Selection().Jahr;
        if (same(member, "Rechnungssumme"))
            return Selection().Rechnungssumme.text();
        return QString();
    }
    // Registered lookups receive only the member, not the full rest.
    const auto provider = families().constFind(family);
    if (provider != families().constEnd())
        return (*provider)(member);
    return jobFamilyValue(family, rest);
}

QVariant ReportVariables::jobField(const QString &field) const
{
    // Throws when there is no job dataset, it is closed or at its end, or it lacks the field;
    // value turns this into empty text.
    if (!m_job || !m_job->isOpen() || m_job->eof() || !m_job->hasField(field))
        throw NoValue();
    return m_job->value(field);
}

QString ReportVariables::jobText(const QString &field) const
{
    return ReportComposer::valueText(jobField(field));
}

bool ReportVariables::cancelledRow() const
{
    // Returns false instead of throwing, so a missing status column simply leaves amounts
    // unbracketed.
    if (!m_job || !m_job->isOpen() || m_job->eof() || !m_job->hasField(QStringLiteral("Status")))
        return false;
    return m_job->value(QStringLiteral("Status")).toInt() == InvoiceStatus::Cancelled;
}

QVariant ReportVariables::practiceValue(const QString &rest, const QString &member) const
{
    const TVKPraxis &p = Praxis();
    if (same(rest, "KontoInhaber"))
        return p.KontoInhaber;
    // Preisgruppe1 to Preisgruppe6 must match the whole rest.
    for (int i = 1; i <= 6; ++i)
        if (same(rest, QByteArray("Preisgruppe" + QByteArray::number(i)).constData()))
            return p.PriceGroupName(i);
    return p.FieldValue(member, QString());
}

QVariant ReportVariables::invoiceValue(const QString &rest, const QString &member) const
{
    const TVKRechnung &r = Rechnung();
    if (same(rest, "Eingangstext"))
        return withBreaks(r.Eingangstext.isEmpty() ? Praxis().Rechnungseinleitungstext : r.Eingangstext);
    if (same(rest, "Einleitungstext"))
        return r.Eingangstext;
    if (same(rest, "Ausgangstext"))
        return r.Ausgangstext;
    if (same(rest, "AusgangZahlungText"))
        return withBreaks(r.FieldValue(QStringLiteral("AusgangZahlungText")));
    if (same(rest, "Briefanrede"))
        return Patient().FieldValue(QStringLiteral("Briefanrede"), QString());
    return r.FieldValue(member);
}

QVariant ReportVariables::listInvoiceValue(const QString &rest, const QString &member) const
{
    auto bracketed = [this](const QString &text) {
        // For rows whose status is cancelled, the amount text is wrapped in parentheses.
        return cancelledRow() ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    if (same(rest, "Rechnungsnummer") || same(rest, "Patient") || same(rest, "PatientID"))
        return jobText(rest);
    if (same(rest, "Rechnungsdatum"))
        return dateText(toDate(jobField(QStringLiteral("Datum"))));
    if (same(rest, "Rechnungsbetrag"))
        return bracketed(toMoney(jobField(QStringLiteral("Rechnungsbetrag"))).text());
    if (same(rest, "Summe"))
        return bracketed(toMoney(jobField(QStringLiteral("Summe"))).text());
    if (same(rest, "Status"))
        return jobField(QStringLiteral("Status")).toInt();
    if (same(rest, "StatusKZ"))
        return StatusCode(jobField(QStringLiteral("Status")).toInt());
    if (same(rest, "StatusName"))
        return StatusName(jobField(QStringLiteral("Status")).toInt());
    return Rechnung().FieldValue(member);
}

QVariant ReportVariables::positionValue(const QString &member) const
{
    // Unlike jobField, a missing, closed or finished positions table yields empty text instead of
    // throwing.
    if (!m_positions || !m_positions->isOpen() || m_positions->eof())
        return QString();
    const MemoryTable &t = *m_positions;
    if (same(member, "Datum"))
        return dateText(toDate(t.value(QStringLiteral("Datum"))));
    if (same(member, "Ziffer"))
        return t.value(QStringLiteral("Ziffer")).toString().trimmed();
    if (same(member, "Text") || same(member, "Beschreibung"))
        return t.value(QStringLiteral("Beschreibung")).toString();
    if (same(member, "Anzahl"))
        return t.value(QStringLiteral("Anzahl")).toInt();
    // One decimal with a comma: 2.3 gives "2,3" and 1 gives "1,0".
    if (same(member, "Faktor"))
        return QString::number(t.value(QStringLiteral("Faktor")).toDouble(), 'f', 1)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    if (same(member, "Betrag") || same(member, "Gesamtbetrag"))
        return MoneyText(false, toMoney(t.value(member)));
    return QString();
}

QVariant ReportVariables::jobFamilyValue(const QString &family, const QString &rest) const
{
    // Despite its name, this does not catch errors; a missing field or unreadable amount throws
    // through to value's catch, which produces empty text.
    auto moneyOrEmpty = [this](const QString &field) { return MoneyText(false, toMoney(jobField(field))); };
    if (family == QStringLiteral("Leistung")) {
        if (same(rest, "Nummer") || same(rest, "Ziffer"))
            return jobText(QStringLiteral("Nummer"));
        if (same(rest, "Bezeichnung"))
            return jobText(QStringLiteral("Bezeichnung"));
        if (same(rest, "Preis") || same(rest, "Rechnungsbetrag"))
            return moneyOrEmpty(rest);
        for (int i = 1; i <= 6; ++i)
            if (same(rest, QByteArray("Preis" + QByteArray::number(i)).constData()))
                return moneyOrEmpty(rest);
        if (same(rest, "Faktor"))
            return jobText(QStringLiteral("Faktor"));
        return QString();
    }
    if (family == QStringLiteral("Diagnose")) {
        for (const char *f : {"Nummer", "Ziffer", "Bezeichnung", "Gruppe"})
            if (same(rest, f))
                return jobText(QString::fromUtf8(f));
        return QString();
    }
    if (family == QStringLiteral("Arzt")) {
        for (const char *f : {"Nummer", "Name", "PLZ", "Ort", "Telefon"})
            if (same(rest, f))
                return jobText(QString::fromUtf8(f));
        if (same(rest, "Kontakt")) {
            // Lines are street, postcode with place, then labelled phone and fax, e-mail and web
            // address. Empty lines are removed, so missing parts leave no blank lines. One missing
            // field throws and empties the whole block.
            QStringList lines{jobText(QStringLiteral("Strasse")),
                              (jobText(QStringLiteral("PLZ")) + QLatin1Char(' ') + jobText(QStringLiteral("Ort"))).trimmed()};
            const QString phone = jobText(QStringLiteral("Telefon"));
            const QString fax = jobText(QStringLiteral("Fax"));
            lines << (phone.isEmpty() ? QString() : QStringLiteral("Tel. ") + phone)
                  << (fax.isEmpty() ? QString() : QStringLiteral("Fax ") + fax) << jobText(QStringLiteral("EMail"))
                  << jobText(QStringLiteral("Internet"));
            lines.removeAll(QString());
            return lines.join(QLatin1Char('\n'));
        }
        return QString();
    }
    if (family == QStringLiteral("Versicherung")) {
        for (const char *f : {"Nummer", "Name", "PLZ", "Ort", "Telefon"})
            if (same(rest, f))
                return jobText(QString::fromUtf8(f));
        if (same(rest, "Gebuehrensatz"))
            return Praxis().PriceGroupName(jobField(QStringLiteral("Abrechnungsart")).toInt());
        return QString();
    }
    return QString(); // "Rezept" without its record
}

QVariant ReportVariables::calendarValue(const QString &member) const
{
    // Reads the field spelled as requested.
    if (same(member, "Name") || same(member, "Vorname"))
        return jobText(member);
    if (same(member, "GebInKalenderjahr"))
        return jobField(QStringLiteral("GebInKalenderjahr")).toInt();
    const QDate born = toDate(jobField(QStringLiteral("Geburtsdatum")));
    // Without a birth date, every remaining member prints empty.
    if (!born.isValid())
        return QString();
    if (same(member, "Geburtsjahr"))
        return QString::number(born.year());
    if (same(member, "Geburtstag"))
        return QString::number(born.day());
    // Two-digit month, such as 03.
    if (same(member, "Monat"))
        return born.toString(QStringLiteral("MM"));
    // German month names, whatever the system locale is.
    if (same(member, "Monatname"))
        return QLocale(QLocale::German, QLocale::Germany).monthName(born.month());
    return QString();
}
