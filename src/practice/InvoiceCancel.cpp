#include "practice/InvoiceCancel.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"

bool ConfirmCancelInvoice(const QString &invoiceNumber)
{
    TaskDialog ask;
    ask.title = Prog().ProgramTitle;
    ask.icon = DialogIcon::Warning;
    ask.instruction = QStringLiteral("Rechnung stornieren?");
    ask.content = QStringLiteral("<B>Rechnung Nr. ") + invoiceNumber.toHtmlEscaped()
        + QStringLiteral("</B><BR><BR>Die Rechnung bleibt in der Datenbank gespeichert und erhält den Status "
                         "\"ST\" (Storniert).<BR><BR>(Das Löschen bereits gespeicherten von Rechnungen ist aus "
                         "rechtlichen Gründen nicht möglich)");
    ask.buttons = {QStringLiteral("Rechnung stornieren"), QStringLiteral("Abbrechen")};
    ask.defaultButton = 1;
    ask.cancelButton = 1;
    return dialogs().task(ask) == 0;
}
