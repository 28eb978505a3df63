/*
 * Keeps one shared patient record, built on first use. It is filled from a `patienten` row, with
 * the insurer's and family doctor's names looked up by ID, and templates read it through field
 * names without regard to case. FillPatientRecord is the entry point for printing: it resets the
 * record, loads the patient and then always loads the doctor record as well. The composed values
 * (address block, recipient block, salutation, phone list) are built from the stored fields on
 * each request, leaving out empty parts.
 */
#include "practice/TVKPatient.h"

#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "practice/TVKArzt.h"
#include "util/Dates.h"
#include "util/Texts.h"

#include <memory>

namespace {
std::unique_ptr<TVKPatient> g_patient;

// Returns the first column of the first row, or an empty text when no row matches. Database errors
// pass to the caller, which in Fill resets the record.
QString lookupName(DbConnection &db, const QString &sql, qint64 id)
{
    DbQuery q(db, sql);
    q.bind(QStringLiteral("ID"), id);
    return q.openFirst() ? q.asString(0) : QString();
}

bool hasDate(const QDate &date)
{
    // A date counts only when its day number is positive; any other date is treated as no date by
    // FieldValue.
    return DayNumber::fromDate(date) > 0;
}
} // namespace

TVKPatient &Patient()
{
    if (!g_patient)
        g_patient = std::make_unique<TVKPatient>();
    return *g_patient;
}

void resetPatient()
{
    g_patient.reset();
}

bool FillPatientRecord(qint64 patientId)
{
    return FillPatientRecord(dmData().DataBase, patientId);
}

bool FillPatientRecord(DbConnection &db, qint64 patientId)
{
    Patient().Reset();
    if (patientId < 0) {
        // No patient: nothing of the previous document may print on this one.
        Arzt().Reset();
        return false;
    }
    const bool found = Patient().Fill(db, patientId);
    // When the patient was not found, the doctor is filled with ID 0, and that call resets the
    // doctor record first.
    Arzt().Fill(db, found ? Patient().HausarztID : 0);
    if (found)
        Patient().Hausarzt = Arzt().Name;
    return found;
}

void TVKPatient::Reset()
{
    *this = TVKPatient();
}

bool TVKPatient::Fill(DbConnection &db, qint64 patientId)
{
    Reset();
    try {
        DbQuery q(db, QStringLiteral("SELECT * FROM patienten WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), patientId);
        if (!q.openFirst())
            return false;
        ID = qint32(q.asInteger("ID"));
        Geschlecht = q.asString("Geschlecht");
        Anrede = q.asString("Anrede");
        Titel = q.asString("Titel");
        Name = q.asString("Name");
        Vorname = q.asString("Vorname");
        Geburtsdatum = q.asDate("Geburtsdatum");
        Geburtsort = q.asString("Geburtsdort");
        Strasse = q.asString("Strasse");
        PLZ = q.asString("PLZ");
        Ort = q.asString("Ort");
        Telefon = PhoneText(q.asString("Telefon_Privat"), q.asString("Telefon_Arbeit"), q.asString("Telefon_Mobil"));
        Fax = q.asString("Fax");
        EMail = q.asString("EMail");
        VersicherungNr = q.asString("Versicherungsnummer");
        Gebuehrensatz = qint32(q.asInteger("Abrechnungsart"));
        Briefanrede = q.asString("Briefanrede");
        Bemerkung = q.asString("Bemerkung");
        Diagnose = q.asString("Diagnose");
        Allergien = q.asString("Allergien");
        DatumAufnahme = q.asDate("DatumAufnahme");
        const qint64 insurerId = q.asInteger("KrankenkasseID");
        HausarztID = q.asInteger("HausarztID");
        // Every value of the row is copied before this point, so the query can be closed before
        // the two lookups run on the same connection.
        q.close();
        Versicherung = lookupName(db, QStringLiteral("SELECT Name FROM versicherungen WHERE ID=:ID"), insurerId);
        Hausarzt = lookupName(db, QStringLiteral("SELECT Name FROM aerzte WHERE ID=:ID"), HausarztID);
        return true;
    } catch (const DbError &) {
        Reset();
        return false;
    }
}

bool TVKPatient::isMale() const
{
    // Only "M" in either case counts as male. An empty or any other value gives the female forms
    // in RecipientBlock and LetterSalutation.
    return Geschlecht.toUpper() == QStringLiteral("M");
}

QString TVKPatient::PhoneText(const QString &privat, const QString &arbeit, const QString &mobil)
{
    const QString gap = QStringLiteral("  ");
    QString text = JoinNonEmpty(privat, arbeit, gap, QStringLiteral("A: "));
    return JoinNonEmpty(text, mobil, gap, QStringLiteral("M: "));
}

double TVKPatient::BodyMassIndex(double heightCm, double weightKg)
{
    // Guards the division against a zero or tiny divisor. Example: 180 cm and 81 kg give 1.8 × 1.8
    // = 3.24, and 81 / 3.24 = 25.
    if (heightCm < 1 || weightKg < 1)
        return 0;
    const double metres = heightCm * 0.01;
    return weightKg / (metres * metres);
}

QString TVKPatient::AddressBlock() const
{
    const QString nl = QStringLiteral("\n");
    // The title stands alone on the first line. "Dr.", "Hans", "Meier", "Weg 1", "12345", "Stadt"
    // gives "Dr.\nHans Meier\nWeg 1\n12345 Stadt"; without a title the block starts with the first
    // name.
    QString text = JoinNonEmpty(Titel, Vorname, nl);
    text = JoinNonEmpty(text, Name, QStringLiteral(" "));
    text = JoinNonEmpty(text, Strasse, nl);
    return JoinNonEmpty(text, (PLZ + QLatin1Char(' ') + Ort).trimmed(), nl);
}

QString TVKPatient::RecipientBlock() const
{
    const QString nl = QStringLiteral("\n");
    // The accusative form is written directly; replacing "Herr" in the whole block would also
    // change names and streets such as "Herrmann" or "Herrengasse".
    QString text = JoinNonEmpty(isMale() ? QStringLiteral("Herrn") : QStringLiteral("Frau"), Titel,
                                QStringLiteral(" "));
    // With the same fields and a male patient, the result is "Herrn Dr.\nHans Meier\nWeg 1\n12345
    // Stadt".
    text = JoinNonEmpty(text, Vorname, nl);
    text = JoinNonEmpty(text, Name, QStringLiteral(" "));
    text = JoinNonEmpty(text, Strasse, nl);
    return JoinNonEmpty(text, (PLZ + QLatin1Char(' ') + Ort).trimmed(), nl);
}

QString TVKPatient::LetterSalutation() const
{
    if (!Briefanrede.isEmpty())
        return Briefanrede;
    const QString sp = QStringLiteral(" ");
    QString text = isMale() ? QStringLiteral("Sehr geehrter Herr") : QStringLiteral("Sehr geehrte Frau");
    text = JoinNonEmpty(text, Titel, sp);
    // Without the patient's own line, a male "Dr." "Meier" gives "Sehr geehrter Herr Dr. Meier".
    return JoinNonEmpty(text, Name, sp);
}

QString TVKPatient::FieldValue(const QString &name, const QString &fallback) const
{
    auto is = [&name](const char *candidate) {
        // fromUtf8 lets the non-ASCII name "Gebührensatz" match.
        return name.compare(QString::fromUtf8(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("ID") || is("Nr"))
        return QString::number(ID);
    const std::pair<const char *, const QString *> plain[] = {
        {"Geschlecht", &Geschlecht}, {"Anrede", &Anrede},       {"Titel", &Titel},
        {"Name", &Name},             {"Vorname", &Vorname},     {"Geburtsort", &Geburtsort},
        {"Strasse", &Strasse},       {"PLZ", &PLZ},             {"Ort", &Ort},
        {"Ortsteil", &Ortsteil},     {"Telefon", &Telefon},     {"Fax", &Fax},
        {"EMail", &EMail},           {"Hausarzt", &Hausarzt},   {"Versicherung", &Versicherung},
        {"VersicherungNr", &VersicherungNr}, {"Bemerkung", &Bemerkung}, {"Diagnose", &Diagnose},
        {"Allergien", &Allergien},
    };
    for (const auto &[key, value] : plain)
        if (is(key))
            return *value;
    if (is("Geburtsdatum"))
        return hasDate(Geburtsdatum) ? DateText(Geburtsdatum) : QString();
    if (is("Geburtsdatum4"))
        return hasDate(Geburtsdatum) ? DateText(QStringLiteral("dd.MM.yy"), Geburtsdatum) : QString();
    if (is("Gebührensatz"))
        return QString::number(Gebuehrensatz);
    if (is("Zugangdatum"))
        return hasDate(DatumAufnahme) ? DateText(DatumAufnahme) : QString();
    if (is("Geburtsjahr"))
        return hasDate(Geburtsdatum) ? QString::number(Geburtsdatum.year()) : fallback;
    if (is("Geburtsmonat"))
        return hasDate(Geburtsdatum) ? QString::number(Geburtsdatum.month()) : fallback;
    if (is("Anschrift"))
        return AddressBlock();
    if (is("Empfaenger"))
        return RecipientBlock();
    if (is("Briefanrede"))
        return LetterSalutation();
    if (is("TelefonL")) {
        QString text = Telefon;
        // Puts the work and mobile numbers on lines of their own, so "0301  A: 0302" becomes "0301
        // \nA: 0302".
        text.replace(QStringLiteral("A:"), QStringLiteral("\nA:"));
        return text.replace(QStringLiteral("M:"), QStringLiteral("\nM:"));
    }
    if (is("AnschriftL")) {
        const QString nl = QStringLiteral("\n");
        // The fallback forms the first line, followed by street, town line and e-mail, each on its
        // own line.
        QString text = JoinNonEmpty(fallback, Strasse, nl);
        text = JoinNonEmpty(text, (PLZ + QLatin1Char(' ') + Ort).trimmed(), nl);
        return JoinNonEmpty(text, EMail, nl);
    }
    return fallback;
}
