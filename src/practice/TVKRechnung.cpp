/*
 * Holds one shared invoice record, created on first use by Rechnung(), that Fill loads from a row
 * of the `rechnungen` table. The template names are resolved by FieldValue: plain names give a
 * stored field, the rest are computed from the record together with the current Praxis() settings.
 * The fees, payment days and payment texts are read when a value is asked for, so a change to the
 * settings shows in the next print without refilling the record.
 */
#include "practice/TVKRechnung.h"

#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"
#include "util/Texts.h"

#include <QRegularExpression>
#include <memory>

namespace {
// Stays null until Rechnung() first runs; resetRechnung() sets it back to null, so the next call
// builds a fresh record.
std::unique_ptr<TVKRechnung> g_rechnung;

// Whole words only: a name like "Herrmann" or a street like "Herrenweg" stays as it is.
QString replaceWord(const QString &text, const QString &from, const QString &to)
{
    // `from` goes into the pattern as it stands. With Unicode properties, umlauts count as word
    // letters. "\bHerr\b" does not match inside "Herrn" or "Herrmann", because the following "n"
    // or "m" is also a word letter.
    const QRegularExpression word(QStringLiteral("\\b") + from + QStringLiteral("\\b"),
                                  QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    return result.replace(word, to);
}
} // namespace

TVKRechnung &Rechnung()
{
    if (!g_rechnung)
        g_rechnung = std::make_unique<TVKRechnung>();
    return *g_rechnung;
}

void resetRechnung()
{
    g_rechnung.reset();
}

// Assigning a default-built object restores every field at once: status 0, PatientID -1, empty
// texts, invalid dates and default Money.
void TVKRechnung::Reset()
{
    *this = TVKRechnung();
}

bool TVKRechnung::Fill(qint64 invoiceId)
{
    // Reads through the open practice's connection held by the data module.
    return Fill(dmData().DataBase, invoiceId);
}

bool TVKRechnung::Fill(DbConnection &db, qint64 invoiceId)
{
    // Resetting first means a false return never leaves values from an earlier invoice behind.
    Reset();
    try {
        DbQuery q(db, QStringLiteral("SELECT Status, PatientID, Rechnungsnummer, Datum, Rechnungsbetrag, Zahlungbetrag, "
                                     "DatumM1, DatumM2, DatumM3, EmpfaengerAnrede, EmpfaengerName1, EmpfaengerName2, "
                                     "EmpfaengerStrasse, EmpfaengerPLZ, EmpfaengerOrt, Patient, Diagnose, "
                                     "Eingangstext, Ausgangstext FROM rechnungen WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), invoiceId);
        // No row with that ID: the record keeps the reset values from above.
        if (!q.openFirst())
            return false;
        Status = qint32(q.asInteger("Status"));
        PatientID = qint32(q.asInteger("PatientID"));
        Rechnungsnummer = q.asString("Rechnungsnummer");
        Datum = q.asDate("Datum");
        Rechnungsbetrag = q.asMoney("Rechnungsbetrag");
        Zahlungbetrag = q.asMoney("Zahlungbetrag");
        DatumM1 = q.asDate("DatumM1");
        DatumM2 = q.asDate("DatumM2");
        DatumM3 = q.asDate("DatumM3");
        EmpfaengerAnrede = q.asString("EmpfaengerAnrede");
        EmpfaengerName1 = q.asString("EmpfaengerName1");
        EmpfaengerName2 = q.asString("EmpfaengerName2");
        EmpfaengerStrasse = q.asString("EmpfaengerStrasse");
        EmpfaengerPLZ = q.asString("EmpfaengerPLZ");
        EmpfaengerOrt = q.asString("EmpfaengerOrt");
        Patient = q.asString("Patient");
        Diagnose = q.asString("Diagnose");
        Eingangstext = q.asString("Eingangstext");
        Ausgangstext = q.asString("Ausgangstext");
        return true;
    } catch (const DbError &) {
        // A read can fail after some fields were already copied, so the record is reset again
        // before returning false.
        Reset();
        return false;
    }
}

// The fee is taken from Praxis() at call time. Example: an amount of 100.00 with MahngebuehrM2 of
// 5.00 gives 105.00 for level 2. Level 0, 4 or any other value gives the plain invoice amount.
Money TVKRechnung::AmountWithFee(int level) const
{
    const TVKPraxis &p = Praxis();
    switch (level) {
    case 1: return Rechnungsbetrag + p.MahngebuehrM1;
    case 2: return Rechnungsbetrag + p.MahngebuehrM2;
    case 3: return Rechnungsbetrag + p.MahngebuehrM3;
    default: return Rechnungsbetrag;
    }
}

QDate TVKRechnung::ReminderDate(int level) const
{
    switch (level) {
    case 1: return DatumM1;
    case 2: return DatumM2;
    case 3: return DatumM3;
    default: return QDate();
    }
}

QDate TVKRechnung::ReminderDueDate(int level) const
{
    const QDate sent = ReminderDate(level);
    // A reminder sent on day D with MZahlungszielTage 14 is due on D + 14. An invalid reminder
    // date stays invalid, and DateText then gives empty text.
    return sent.isValid() ? sent.addDays(Praxis().MZahlungszielTage) : QDate();
}

QString TVKRechnung::PaymentText() const
{
    const TVKPraxis &p = Praxis();
    // Only the PaidCash status picks the cash text; every other status, open ones included, gets
    // the transfer text.
    QString text = Status == InvoiceStatus::PaidCash ? p.ZahlungstextBAR : p.ZahlungstextUW;
    text.replace(QStringLiteral("[RZahlungszielTage]"), QString::number(p.RZahlungszielTage));
    text.replace(QStringLiteral("[MZahlungszielTage]"), QString::number(p.MZahlungszielTage));
    // The invoice due date is the invoice date plus RZahlungszielTage. The placeholder becomes
    // empty when there is no invoice date or the due date has no positive DayNumber.
    const QDate due = Datum.isValid() ? Datum.addDays(p.RZahlungszielTage) : QDate();
    text.replace(QStringLiteral("[Zahlungsdatum]"), DayNumber::fromDate(due) > 0 ? DateText(due) : QString());
    return text;
}

QString TVKRechnung::RecipientBlock() const
{
    QString block;
    // Postcode and town are joined by one space and then trimmed, so a missing part leaves no
    // stray space, and both missing give an empty line.
    for (const QString &line : {EmpfaengerAnrede, EmpfaengerName1, EmpfaengerName2, EmpfaengerStrasse,
                                (EmpfaengerPLZ + QLatin1Char(' ') + EmpfaengerOrt).trimmed()})
        block = JoinNonEmpty(block, line, QStringLiteral("\n"));
    // The salutation word "Herr" turns into "Herrn" for the address. An existing "Herrn" is not a
    // whole-word match, so it stays and never becomes "Herrnn".
    return replaceWord(block, QStringLiteral("Herr"), QStringLiteral("Herrn"));
}

QString TVKRechnung::LetterSalutation() const
{
    QString line;
    // Only the exact salutation "Frau" gets "Sehr geehrte"; any salutation containing "Herr" gets
    // "Sehr geehrter". "Frau Dr." matches neither and gets "Sehr geehrte(r) Frau Dr. ...".
    if (EmpfaengerAnrede == QStringLiteral("Frau"))
        line = QStringLiteral("Sehr geehrte");
    else if (EmpfaengerAnrede.contains(QStringLiteral("Herr")))
        line = QStringLiteral("Sehr geehrter");
    else
        line = QStringLiteral("Sehr geehrte(r)");
    if (!EmpfaengerAnrede.isEmpty())
        line += QLatin1Char(' ') + EmpfaengerAnrede;
    if (!EmpfaengerName1.isEmpty())
        line += QLatin1Char(' ') + EmpfaengerName1;
    // The salutation "Herrn" gives "Sehr geehrter Herrn Name" first, and this turns it back into
    // "Sehr geehrter Herr Name".
    return replaceWord(line, QStringLiteral("Herrn"), QStringLiteral("Herr"));
}

QString TVKRechnung::FieldValue(const QString &name) const
{
    auto is = [&name](const char *candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    // Names that map straight to a stored text. The introduction and closing texts each have two
    // accepted names.
    const std::pair<const char *, const QString *> plain[] = {
        {"Rechnungsnummer", &Rechnungsnummer},
        {"EmpfaengerAnrede", &EmpfaengerAnrede},
        {"EmpfaengerName1", &EmpfaengerName1},
        {"EmpfaengerName2", &EmpfaengerName2},
        {"EmpfaengerStrasse", &EmpfaengerStrasse},
        {"EmpfaengerLand", &EmpfaengerLand},
        {"EmpfaengerPLZ", &EmpfaengerPLZ},
        {"EmpfaengerOrt", &EmpfaengerOrt},
        {"Patient", &Patient},
        {"Diagnose", &Diagnose},
        {"Einleitungstext", &Eingangstext},
        {"Eingangstext", &Eingangstext},
        {"Abschlusstext", &Ausgangstext},
        {"Ausgangstext", &Ausgangstext},
    };
    // The first name that matches, ignoring case, wins; the plain fields are checked before the
    // computed values.
    for (const auto &[key, value] : plain)
        if (is(key))
            return *value;
    if (is("PatientID"))
        return QString::number(PatientID);
    if (is("Rechnungsdatum"))
        return DateText(Datum);
    if (is("Rechnungsbetrag"))
        return Rechnungsbetrag.text();
    if (is("Mahnbetrag"))
        return OpenAmount().text();
    // Builds names like "RechnungsbetragM2", "DatumM2" and "DatumM2Zahlung" for each level.
    // Because whole names are compared, "DatumM2" never catches "DatumM2Zahlung".
    for (int level = 1; level <= 3; ++level) {
        const QByteArray n = QByteArray::number(level);
        if (is(("RechnungsbetragM" + n).constData()))
            return AmountWithFee(level).text();
        if (is(("DatumM" + n).constData()))
            return DateText(ReminderDate(level));
        if (is(("DatumM" + n + "Zahlung").constData()))
            return DateText(ReminderDueDate(level));
    }
    if (is("Zahlungstext"))
        return PaymentText();
    // The closing text and the payment text are separated by a blank CRLF line.
    if (is("AusgangZahlungText"))
        return JoinNonEmpty(Ausgangstext, PaymentText(), QStringLiteral("\r\n\r\n"));
    if (is("Empfaenger"))
        return RecipientBlock();
    if (is("Briefanrede"))
        return LetterSalutation();
    // An unknown name gives an empty text, so a template with a misspelt field prints nothing
    // there.
    return QString();
}
