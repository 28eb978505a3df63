#pragma once

#include "util/Money.h"

#include <QDate>
#include <QString>
#include <functional>

class DbDataset;

// The payment dialog without its window: works on the current row of the invoice table (the
// data module's `tbRechnungen`), putting the row into edit mode on the first change; nothing is
// copied. Any status may follow any other.
class PaymentControl {
public:
    explicit PaymentControl(DbDataset &invoices);

    DbDataset &table() const { return m_table; }
    qint64 invoiceId() const;
    bool isChanged() const { return m_changed; }

    // Opening: clears the changed flag. A cancelled invoice only informs.
    void open();
    bool isCancelled() const;
    // "Rechnung storniert am " + the cancellation date.
    QString cancelledText() const;

    int status() const;
    // The status choice: takes effect on the row at once.
    void setStatus(int status);
    // What the window shows for a status.
    static bool reminderGroupEnabled(int status) { return status >= 1 && status <= 4; }
    static bool partialAmountVisible(int status) { return status == 5; }
    static bool focusPaymentDate(int status) { return status == 6 || status == 7; }

    // A click into a reminder date field: today into the date of the chosen level (1..3) when it
    // is still empty. True when a date was filled.
    bool fillReminderDate();
    // A typed date (reminder dates "DatumM1".."DatumM3", "ZahlungDatum") read through the quick
    // date entry; what it cannot read is stored as empty. Returns the date stored.
    QDate setDate(const QString &field, const QString &text);
    QDate date(const QString &field) const;
    // The partial payment; false (nothing stored) for a text that is not an amount.
    bool setPartialAmount(const QString &text);
    Money partialAmount() const;

    // "Mahnung drucken": today into the level's empty date, the row saved, then the form
    // "Mahnung " + status printed. False when the status is no reminder level or the save failed.
    bool printReminder();

    // "OK": when changed, saves the row (a failure cancels the edit), plays the signal sound and
    // returns true; otherwise false.
    bool accept();
    // Closing any other way: the dialog's unsaved changes are dropped.
    void discard();

    // The signal sound; tests replace it.
    std::function<void()> playSignal;

private:
    bool ensureEditing();

    DbDataset &m_table;
    bool m_changed = false;
};
