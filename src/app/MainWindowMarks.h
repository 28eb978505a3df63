#pragma once

#include <QDate>
#include <QIcon>
#include <QString>

class DbDataset;

// What the main window's lists mark on a row: the invoice state icons and the patient born in the
// future. Pure rules, so the lists and the tests agree.
namespace MainWindowMarks {

enum class InvoiceMark { None, Overdue, Reminder, Paid, Locked, Cancelled };

struct InvoiceRow {
    int status = 0;
    QDate zahlbarBis;
    QDate datumM1;
    QDate datumM2;
    bool printed = false;
};

// The state icon of an invoice row on `today`, with the practice's invoice term and reminder term in days.
InvoiceMark invoiceMark(const InvoiceRow &row, const QDate &today, int invoiceTermDays, int reminderTermDays);
bool bornInFuture(const QDate &birthDate, const QDate &today);

// Moves the invoice list to the first invoice whose number begins with `text` (without regard to
// case); false (and no move) when none does.
bool findInvoice(DbDataset &invoices, const QString &text);

// The pictures of the marks, drawn by the program (16 x 16).
QIcon markIcon(InvoiceMark mark);
QIcon printMarkIcon();
QIcon filterIcon();
QIcon lockIcon();
QIcon warningIcon();

} // namespace MainWindowMarks
