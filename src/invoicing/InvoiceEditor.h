#pragma once

#include "catalogues/PositionsTarget.h"
#include "db/PositionsGrid.h"
#include "util/Money.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The recipient block of an invoice.
struct InvoiceRecipient {
    QString anrede;
    QString name1;
    QString name2;
    QString strasse;
    QString plz;
    QString ort;
};

// What the editor takes from a patient row.
struct PatientForInvoice {
    qint64 id = -1;
    QString label;      // "Vorname Name, geb. dd.MM.yyyy"
    InvoiceRecipient recipient;
    QString diagnose;
};

// What a new invoice takes over from a prescription order.
struct InvoiceOrderPrefill {
    QString diagnose;
    QString prescriber;
    QDate orderDate;
    QString treatmentDates; // ";"-separated
    QString therapy;
    QString count;
};

// The invoice editor without its window: the fields of one invoice, its positions grid, totals,
// loading, patient filling, cell rules, row insert/delete and saving. The window shows these
// values and hands every user change back here; tests drive it directly.
class InvoiceEditor : public QObject, public PositionsTarget {
    Q_OBJECT
public:
    enum class SaveResult { Saved, NoPatient, NoNumber, NoNumberDrawn, Failed };

    InvoiceEditor();

    // --- Opening --------------------------------------------------------------------------------
    // A new invoice (practice defaults); with patientId >= 0 that patient is filled in.
    void startNew(qint64 patientId = -1);
    // Loads the invoice row; false when there is none (the editor then holds a new invoice).
    bool load(qint64 invoiceId);
    // Fills the recipient, label and diagnosis from the patient; false (and the recipient emptied,
    // patient id -1) when there is no such patient. Sets the modified flag to the result.
    bool fillPatient(qint64 patientId);
    static std::optional<PatientForInvoice> readPatient(qint64 patientId);

    // Practitioner names (non-empty Behandler1..3) and billing kinds ("0=Standardpreis", "1=" + ...).
    static QStringList practitionerChoices();
    static QStringList billingKindChoices();

    // A new invoice prefilled from an order: diagnosis, opening text naming the prescriber and the
    // order date, closing text with the treatment dates, one position with the therapy and count.
    void prefillFromOrder(const InvoiceOrderPrefill &order);

    // The additional texts as the text dialog shows them (line breaks), and taken back from it:
    // the opening text keeps its line breaks as "<BR>", the closing text as CR LF.
    QString openingTextForDialog() const;
    QString closingTextForDialog() const;
    void takeAdditionalTexts(const QString &opening, const QString &closing);
    bool hasAdditionalText() const { return !openingText.isEmpty() || !closingText.isEmpty(); }

    // --- Fields ---------------------------------------------------------------------------------
    qint64 invoiceId() const { return m_invoiceId; }
    qint64 patientId() const { return m_patientId; }
    bool isNew() const { return m_invoiceId < 0; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    int status() const { return m_status; }
    bool isPrinted() const { return m_printed; }
    // Printed or cancelled, and the lock not lifted for this program run.
    bool isLocked() const;

    QString number;            // "<auto>" for a new invoice until saved
    QDate date;
    int abrechnungsart = 0;    // billing kind: 0 = Preis, 1..6 = price group
    int practitioner = -1;     // index in practitionerChoices(); -1 = none
    InvoiceRecipient recipient;
    QString patientLabel;
    QString diagnose;
    QString openingText;
    QString closingText;
    bool cash() const { return m_cash; }
    // "Barzahlung" (true) or " Überweisung"; changes the status and sets the modified flag.
    void setCash(bool cash);
    // User edits of a header field call this.
    void touch() { setModified(true); }

    // "Rechnung Nr.  " + number, or "Neue Rechnung".
    QString titleText() const;
    // "TVK Veltana - Rechnung  [" + id + "]" once saved; empty for a new invoice.
    QString captionText() const;
    // Status name and, for reminder or payment statuses, four spaces and the date.
    QString statusText() const { return m_statusText; }
    // "(" + prefix + next counter + ")" for a new invoice.
    QString counterPreview() const;

    // --- Positions ------------------------------------------------------------------------------
    const PositionsGrid &grid() const { return m_grid; }
    void setGrid(const PositionsGrid &grid);
    int currentColumn() const { return m_col; }

    // A cell the user has finished editing: applies the column's rule (date, fee number with
    // lookup, price, factor), sets the modified flag and recomputes the total when needed.
    // False when the date was rejected ("ungültiges Datum" was shown and the cell emptied).
    bool editCell(int row, int column, const QString &text);
    // Enter in an empty "Datum" cell below the first data row copies the date of the row above.
    void copyDateFromAbove(int row);
    // "+" button: an empty row below the current one, cursor to its date.
    void insertRowBelow();
    // "-" button: removes the current row, asking first when it has a description.
    bool deleteCurrentRow();
    // Arrow down in the last row.
    void appendRow();
    // True when no row has a description.
    bool isEmptyInvoice() const { return m_grid.positionRows().isEmpty(); }

    PositionsGrid::Totals totals() const { return m_totals; }
    // "Rechnungsbetrag:   " + total, with the split into fees and expenses when there are expenses.
    QString amountText() const;

    // --- Diagnoses ------------------------------------------------------------------------------
    // The diagnosis-number entry: a number >= 0 looks up `Nummer`, anything else `Ziffer`. Appends
    // a found text to the diagnosis with "; " unless it is there already. True when found.
    bool addDiagnosis(const QString &entry);
    static QString diagnosisText(const QString &entry);

    // --- Saving ---------------------------------------------------------------------------------
    // Draws the number (for "<auto>" or empty) and writes the row in one transaction: a failed
    // save leaves no row and gives the number back. Shows the messages of each outcome.
    SaveResult save();

    // PositionsTarget (the service catalogue's take-over)
    int billingKind() const override { return abrechnungsart; }
    int rowCount() const override { return m_grid.rowCount(); }
    int currentRow() const override { return m_row; }
    void setCell(int row, int column, const QString &text) override;
    void insertRow(int before) override;
    void setCurrentCell(int row, int column) override;
    void recomputeTotal() override;

    // Cell rules, reachable on their own.
    static QString priceCellText(const QString &text);   // two decimals
    static QString factorCellText(const QString &text);  // one decimal
    static QString feeNumberText(const QString &text);   // commas become points

Q_SIGNALS:
    void gridChanged();
    void cursorChanged(int row, int column);
    void totalsChanged();
    void modifiedChanged(bool modified);
    void headerChanged(); // number, title, status, recipient ... after load, fill or save

private:
    void updateStatusText();
    void clearPatient();
    bool writeRow(const QString &drawnNumber);

    PositionsGrid m_grid;
    PositionsGrid::Totals m_totals;
    qint64 m_invoiceId = -1;
    qint64 m_patientId = -1;
    bool m_modified = false;
    int m_status = 0;
    bool m_printed = false;
    bool m_cash = false;
    QString m_statusText;
    QDate m_reminder[3];
    QDate m_paymentDate;
    bool m_unreadable = false; // the positions blob could not be read: never overwrite it
    int m_row = 1;
    int m_col = PositionsGrid::ColDatum;
};

// F6 in the practice settings dialog lifts the lock of printed and cancelled invoices for the rest
// of the program run.
void LiftInvoiceLock(bool lifted = true);
bool InvoiceLockLifted();
