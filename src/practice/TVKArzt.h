#pragma once

#include <QString>

class DbConnection;

// The doctor print record: the family doctor of the patient whose document is printed. Templates
// and letters ask it for named values ("Arzt.Name", "Arzt.Postanschrift").
class TVKArzt {
public:
    qint32 ID = -1;
    QString Nummer;      // never filled
    QString BetriebNr;   // never filled
    QString Name;
    QString Strasse;
    QString PLZ;
    QString Ort;
    QString Telefon;
    QString Fax;
    QString EMail;
    QString Internet;
    QString Briefanrede;

    // Texts empty, ID -1.
    void Reset();
    // Reset, then copies the `aerzte` row with that ID. False when there is none or it cannot be
    // read; the record then stays reset.
    bool Fill(DbConnection &db, qint64 doctorId);

    // A named value ("Name", "Postanschrift" ...), names without regard to case; unknown names give
    // the fallback.
    QString FieldValue(const QString &name, const QString &fallback = QString()) const;
};

TVKArzt &Arzt();
// Replaces the doctor record with a fresh one (tests).
void resetArzt();

// Fills the doctor record from the open practice (Reset when the doctor is not found).
bool FillDoctorRecord(qint64 doctorId);
