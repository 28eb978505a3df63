#pragma once

#include <QString>

// The question before an invoice is cancelled, the same wherever the command is offered.
// True when the user chose "Rechnung stornieren".
bool ConfirmCancelInvoice(const QString &invoiceNumber);
