#pragma once

#include "util/Money.h"

#include <QDate>
#include <QList>
#include <QString>

class DbConnection;

// The lists the patient windows read: a patient's invoices and patient-file entries, the patient
// search and the birthday list. Every value is bound; a list that cannot be read comes back empty
// with ok = false.
namespace PatientQueries {

struct InvoiceRow {
    qint64 id = 0;
    QDate datum;
    QString nummer;
    QString diagnose;
    Money betrag;
    int status = 0;
    bool cancelled() const;
    // The amount in currency format, in parentheses for a cancelled invoice.
    QString amountText() const;
};
// Newest first; sum = all amounts except cancelled invoices.
QList<InvoiceRow> Invoices(DbConnection &db, qint64 patientId, Money *sum = nullptr, bool *ok = nullptr);

struct FileEntry {
    qint64 id = 0;
    QString typ;
    QDate datum;
    QString bezeichnung;
    QString kategorie;
    QString text;
};
// Entries of the patient, newest first; an empty category lists all.
QList<FileEntry> FileEntries(DbConnection &db, qint64 patientId, const QString &category, bool *ok = nullptr);

struct PatientMatch {
    qint64 id = -1;
    QString name;
    QString vorname;
    QDate geburtsdatum;
    QString entry() const { return name + QStringLiteral(", ") + vorname; }
    // Name, first name, then number and birth date on a second line.
    QString selectionText() const;
};
// The search text read as a birth date first (the quick date entry), then as a patient number,
// then as the beginning of a name (without regard to case). An empty text finds nothing.
QList<PatientMatch> Search(DbConnection &db, const QString &text, bool *ok = nullptr);

// The birthday list's lines for that day, the oldest patient first.
QStringList BirthdayLines(DbConnection &db, const QDate &day, bool *ok = nullptr);

} // namespace PatientQueries
