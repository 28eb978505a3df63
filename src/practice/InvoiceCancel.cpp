/*
 * Asks the user, through a warning confirmation, whether to cancel an invoice, and explains that
 * the invoice stays stored with status ST.
 */
#include "practice/InvoiceCancel.h"

#include "app/Dialogs.h"

bool ConfirmCancelInvoice(const QString &invoiceNumber)
{
    // The number is HTML-escaped because it is placed into rich text next to the <B> and <BR>
    // tags.
    return ConfirmWarning(QStringLiteral("Rechnung stornieren?"),
                          QStringLiteral("<B>Rechnung Nr. ") + invoiceNumber.toHtmlEscaped()
                              + QStringLiteral("</B><BR><BR>Die Rechnung bleibt in der Datenbank gespeichert und erhält "
                                               "den Status \"ST\" (Storniert).<BR><BR>(Das Löschen bereits "
                                               "gespeicherten von Rechnungen ist aus rechtlichen Gründen nicht möglich)"),
                          QStringLiteral("Rechnung stornieren"));
}
