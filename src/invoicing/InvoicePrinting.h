#pragma once

#include <QString>
#include <functional>

// How invoicing reaches the print jobs: an invoice ("Rechnung", "Rechnung B", "Rechnung C") or a
// reminder ("Mahnung " + level) by form name for one invoice id. Tests replace the member; unset,
// the print job of the printing side runs (template check, preview, print mark).
struct InvoicePrinting {
    std::function<void(qint64 invoiceId, const QString &formName)> print;
};
InvoicePrinting &invoicePrinting();

// Hands the job to the seam above.
void PrintInvoiceForm(qint64 invoiceId, const QString &formName);
