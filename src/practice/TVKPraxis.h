#pragma once

#include "util/Money.h"

#include <QString>
#include <QStringList>
#include <memory>

class DbConnection;

// The open practice's settings: address, practitioners, bank and tax data, payment terms, reminder
// fees, invoice texts, price-group names and the invoice counter. Kept in the settings table
// (`einstellungen`); refilled whenever a practice opens. The settings dialog and the service
// catalogue set the fields directly and call Save().
class TVKPraxis {
public:
    TVKPraxis();

    // PRAXIS
    QString Name1;
    QString Name2;
    QString Name3;
    QString Land;
    QString PLZ;
    QString Ort;
    QString Strasse;
    QString Telefon;
    QString Fax;
    QString EMail;
    QString Internet;
    QString Briefkopf;
    // BEHANDLER
    QString Behandler1;
    QString Behandler2;
    QString Behandler3;
    // RECHNUNG
    QString NummerVorsatz;
    QString KontoInhaber;
    QString KontoNr;
    QString Bank;
    QString BLZ;
    QString IBAN;
    QString BIC;
    QString SteuerNr;   // key "Steuer-Nr"
    qint32 RZahlungszielTage = 0;
    qint32 MZahlungszielTage = 0;
    Money MahngebuehrM1;
    Money MahngebuehrM2;
    Money MahngebuehrM3;
    qint16 Standardabrechnungsart = 0;
    qint32 Rechnungskopien = 1;
    bool Diagnosefeld = false;
    QString Rechnungseinleitungstext;
    QString ZahlungstextBAR;
    QString ZahlungstextUW;
    // PREISGRUPPE
    QString Preisgruppe1;
    QString Preisgruppe2;
    QString Preisgruppe3;
    QString Preisgruppe4;
    QString Preisgruppe5;
    QString Preisgruppe6;
    // ZAEHLER: the running part of the next invoice number
    qint32 RNummer = 1;
    // No settings key fills it.
    QString BetriebNr;
    // praxis.ini in the practice folder; set when a practice opens, nothing reads or writes it.
    QString IniFile;

    // Empties every text, counter 1, one copy, billing kind 0, fees 1 and 2 zero.
    void Reset();
    // Reads every key (absent keys give the defaults, an empty stored value stays empty). Also
    // hands DATEI/PWAdmin to the environment and the birthday-notice flag to Prog(). Always true.
    bool Load();
    // Writes every key but DATEI/PWAdmin in one transaction. The counter is written only when it
    // was set here (the settings dialog) or is missing in the table, so a later Save never rewinds
    // numbers drawn meanwhile, by this program or another one on the same practice. False after
    // an error (its message was shown).
    bool Save();

    // The counter as stored in the table (1 when absent). With advance the stored value is raised
    // by one in the same write transaction (safe against another program on the practice) and the
    // in-memory counter follows. Returns the number to use now; with advance 0 when the counter
    // could not be raised ("Fehler beim Erhöhen des Zählers für Rechnungsnummern" was shown): the
    // number was not reserved and must not be used.
    int InvoiceCounter(bool advance);
    // Reads (and with advance raises) ZAEHLER/RNummer on `db` inside one BEGIN IMMEDIATE
    // transaction. Throws DbError.
    static int drawCounter(DbConnection &db, bool advance);

    // Name of price group 1..6; empty for any other index.
    QString PriceGroupName(int index) const;
    // The billing kinds of the invoice editor and the settings: "0=Standardpreis", "1=<group 1>" ... "6=..."
    QStringList BillingKindChoices() const;

    // A named print value ("Name1", "Postanschrift", "MahngebührM2" ...), names without regard to
    // case; unknown names give the fallback.
    QString FieldValue(const QString &name, const QString &fallback = QString()) const;

    // Invoice numbers: prefix + counter zero-padded to four digits, every "{B}" replaced by the
    // practitioner number (index in the practitioner list + 1; 1 when none is chosen, index < 0).
    static QString FormatInvoiceNumber(const QString &prefix, int counter, int practitionerIndex);
    static QString ReplacePractitioner(const QString &text, int practitionerIndex);
    // The number of a new invoice: an empty field or "<auto>" draws from the counter, a typed number
    // is used as typed (with "{B}" replaced) and leaves the counter alone. Empty when no number
    // could be drawn.
    QString NewInvoiceNumber(const QString &typed, int practitionerIndex);
    // The editor's preview before the first save: "(" + prefix + next counter + ")".
    QString InvoiceNumberPreview();
    // The settings dialog's sample: "Muster:   " + prefix + counter.
    QString InvoiceNumberSample() const;

    // Sets (or with an empty text removes) the practice's administrator password: only its hash is
    // stored (DATEI/PWAdmin) and put in force. The caller has passed the administrator check.
    void SetAdminPassword(const QString &password);

private:
    void writeCounter(DbConnection &db);
    // The counter as last read from or written to the table; a differing RNummer was set by hand.
    qint32 m_storedCounter = 1;
};

TVKPraxis &Praxis();
// Replaces the practice settings with a fresh object (tests).
void resetPraxis();
// Registers the practice-settings load with the data module's opening steps. Start-up calls it once
// after creating the data module (tests after each resetDmData()).
void installPracticeHooks();
