#include "invoicing/InvoicePrinting.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "printing/TfrmPreviewFR.h"

#include <QFileInfo>

InvoicePrinting &invoicePrinting()
{
    static InvoicePrinting p;
    return p;
}

namespace {
void printWithPreview(qint64 invoiceId, const QString &formName)
{
    const QString path = Prog().FormsFolder + formName + QStringLiteral(".fr3");
    if (!QFileInfo(path).isFile()) {
        TaskDialog d;
        d.title = Prog().ProgramTitle;
        d.icon = DialogIcon::Warning;
        d.instruction = QStringLiteral("Formular nicht vorhanden");
        d.content = QStringLiteral("<B>Das zum Drucken benötigte Formular wurde nicht gefunden<BR><BR><B>")
            + QFileInfo(path).fileName()
            + QStringLiteral("</B><BR><BR>Bitte erstellen Sie die Formulare mit dem eingebauten Formulareditor "
                             "selbst (Praxisdaten>Formulare>Formulare bearbeiten) oder wenden Sie sich an den TVK "
                             "Formularservice.");
        dialogs().task(d);
        return;
    }
    TfrmPreviewFR window(dialogParent());
    window.ShowInvoice(formName, path, invoiceId);
}
} // namespace

void PrintInvoiceForm(qint64 invoiceId, const QString &formName)
{
    if (invoicePrinting().print)
        invoicePrinting().print(invoiceId, formName);
    else
        printWithPreview(invoiceId, formName);
}
