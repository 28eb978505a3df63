#pragma once

#include <QString>
#include <functional>

class QWidget;
struct InvoiceOrderPrefill;

// The small windows the invoice editor opens, replaceable in tests. Unset members run the real
// windows modally.
struct InvoiceWindows {
    // The patient picker: the chosen patient's ID, -1 when cancelled.
    std::function<qint64(QWidget *parent)> pickPatient;
    // The additional-text dialog on the shown texts (line breaks as "\n"); true on "Übernehmen".
    std::function<bool(QWidget *parent, const QString &number, QString &opening, QString &closing)> additionalText;
};
InvoiceWindows &invoiceWindows();

qint64 PickPatient(QWidget *parent);
bool EditAdditionalText(QWidget *parent, const QString &number, QString &opening, QString &closing);

// Runs the invoice editor modally. invoiceId >= 0 edits that invoice; -1 starts a new one, for
// patientId when >= 0, prefilled from `order` when given. True when closed with "Schließen".
// numberOut receives the number field's text when the window closes (an order keeps it).
bool OpenInvoiceEditor(qint64 invoiceId, qint64 patientId = -1, const InvoiceOrderPrefill *order = nullptr,
                       QWidget *parent = nullptr, QString *numberOut = nullptr);

// Runs the payment dialog on the data module's current invoice row; true when closed with "OK"
// after a change.
bool OpenPaymentDialog(QWidget *parent = nullptr);

// Connects the main window's invoice commands to these windows. Start-up calls it once.
void installInvoicingHooks();
