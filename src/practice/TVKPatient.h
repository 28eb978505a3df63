#pragma once

#include <QDate>
#include <QString>

class DbConnection;

// The patient print record: the values of the patient a document is printed for, and the named
// values templates and letters ask for (address block, salutation line, phone list, birth year).
class TVKPatient {
public:
    qint32 ID = 0;
    QString Geschlecht;      // "M" for male, any case
    QString Anrede;
    QString Titel;
    QString Name;
    QString Vorname;
    QDate Geburtsdatum;      // no date when the column is empty
    QString Geburtsort;      // column `Geburtsdort`
    QString Strasse;
    QString PLZ;
    QString Ort;
    QString Ortsteil;        // never filled
    QString Telefon;         // private, work and mobile numbers, see PhoneText()
    QString Fax;
    QString EMail;
    QString Versicherung;    // insurer's name
    QString VersicherungNr;
    QString Hausarzt;        // family doctor's name
    qint32 Gebuehrensatz = 0; // column `Abrechnungsart`
    QString Briefanrede;     // the patient's own salutation line
    QString Bemerkung;
    QString Diagnose;
    QString Allergien;
    QDate DatumAufnahme;
    qint64 HausarztID = 0;   // whose record FillPatientRecord loads

    // Texts empty, numbers 0, no dates.
    void Reset();
    // Reset, then copies the `patienten` row with that ID (insurer and family doctor by name).
    // False when there is none or it cannot be read; the record then stays reset.
    bool Fill(DbConnection &db, qint64 patientId);

    // A named value ("Anschrift", "Briefanrede", "Geburtsjahr" ...), names without regard to case;
    // unknown names give the fallback.
    QString FieldValue(const QString &name, const QString &fallback = QString()) const;

    // "Anschrift": title on its own line, first name and surname, street, postcode and town.
    QString AddressBlock() const;
    // "Empfaenger": "Herrn"/"Frau" with the title, then the address block's lines.
    QString RecipientBlock() const;
    // "Briefanrede": the patient's own line, else "Sehr geehrter Herr"/"Sehr geehrte Frau" with title
    // and surname.
    QString LetterSalutation() const;
    bool isMale() const;

    // Private number, then "A: " work and "M: " mobile, two spaces between (empty ones left out).
    static QString PhoneText(const QString &privat, const QString &arbeit, const QString &mobil);
    // weight / (height in metres)²; 0 when height or weight is below 1.
    static double BodyMassIndex(double heightCm, double weightKg);
};

TVKPatient &Patient();
// Replaces the patient record with a fresh one (tests).
void resetPatient();

// Fills the patient record (on the open practice, or on `db`) and always the doctor record with the
// patient's family doctor (reset when the patient or the doctor is not found). A negative id means
// "no patient": both records are only reset. False when the patient was not found.
bool FillPatientRecord(qint64 patientId);
bool FillPatientRecord(DbConnection &db, qint64 patientId);
