#pragma once

#include "util/Money.h"

#include <QDate>
#include <QString>

class DbConnection;

// The invoice print record: the values of the invoice being printed, and the named values that
// invoice and reminder templates ask for (amounts with reminder fees, due dates, recipient block,
// salutation, payment text). Practice values come from Praxis().
class TVKRechnung {
public:
    qint32 Status = 0;
    qint32 PatientID = -1;
    QString Rechnungsnummer;
    QDate Datum;                  // no date when the column is empty
    Money Rechnungsbetrag;
    Money Zahlungbetrag;
    QDate DatumM1;
    QDate DatumM2;
    QDate DatumM3;
    QString EmpfaengerAnrede;
    QString EmpfaengerName1;
    QString EmpfaengerName2;
    QString EmpfaengerStrasse;
    QString EmpfaengerLand;       // never filled from the invoice
    QString EmpfaengerPLZ;
    QString EmpfaengerOrt;
    QString Patient;
    QString Diagnose;
    QString Eingangstext;
    QString Ausgangstext;

    void Reset();
    // Reset, then copies the invoice row with that ID (on the open practice, or on `db`).
    // False when there is no such row or it cannot be read; the record then stays reset.
    bool Fill(qint64 invoiceId);
    bool Fill(DbConnection &db, qint64 invoiceId);

    // A named value ("Rechnungsbetrag", "Empfaenger", "Zahlungstext" ...), names without regard to
    // case; empty for unknown names. Money in the program's currency format, dates "dd.MM.yyyy"
    // (empty for no date).
    QString FieldValue(const QString &name) const;

    // Invoice amount plus the practice's fee of reminder level 1..3.
    Money AmountWithFee(int level) const;
    // What is still open: invoice amount minus amount paid.
    Money OpenAmount() const { return Rechnungsbetrag - Zahlungbetrag; }
    // The reminder's date plus the practice's reminder payment days; no date for a reminder not sent.
    QDate ReminderDueDate(int level) const;
    QDate ReminderDate(int level) const;
    // The cash text for status "BA", else the transfer text, with "[RZahlungszielTage]",
    // "[MZahlungszielTage]" and "[Zahlungsdatum]" replaced.
    QString PaymentText() const;
    // Salutation, names, street and postcode with town, one per line without empty lines; the word
    // "Herr" becomes "Herrn" (whole words only: "Herrmann" stays).
    QString RecipientBlock() const;
    // "Sehr geehrte Frau ...", "Sehr geehrter Herr ...", else "Sehr geehrte(r) ..."; the word "Herrn"
    // becomes "Herr".
    QString LetterSalutation() const;
};

TVKRechnung &Rechnung();
// Replaces the invoice record with a fresh one (tests).
void resetRechnung();
