/*
 * Opens the invoicing windows modally and connects them to the main window's commands. The patient
 * picker and the additional-text dialog first check the replaceable members of the shared
 * InvoiceWindows object, and build the real dialog only when that member is unset. The invoice
 * editor and the payment dialog are always built directly. Every window falls back to
 * dialogParent() when no parent is given.
 */
#include "invoicing/InvoiceWindows.h"

#include "app/Dialogs.h"
#include "app/MainWindowHooks.h"
#include "invoicing/TfrmPatientenauswahl.h"
#include "invoicing/TfrmRechnungBearbeiten.h"
#include "invoicing/TfrmRechnungText.h"
#include "invoicing/TfrmVKZahlung.h"

InvoiceWindows &invoiceWindows()
{
    static InvoiceWindows w;
    return w;
}

qint64 PickPatient(QWidget *parent)
{
    if (invoiceWindows().pickPatient)
        return invoiceWindows().pickPatient(parent);
    TfrmPatientenauswahl w(parent ? parent : dialogParent());
    // A cancelled or closed picker gives -1, whatever row was current.
    return w.exec() == QDialog::Accepted ? w.chosenId() : -1;
}

bool EditAdditionalText(QWidget *parent, const QString &number, QString &opening, QString &closing)
{
    if (invoiceWindows().additionalText)
        return invoiceWindows().additionalText(parent, number, opening, closing);
    TfrmRechnungText w(number, opening, closing, parent ? parent : dialogParent());
    // On cancel the caller's opening and closing texts are left untouched; they are overwritten
    // only after acceptance.
    if (w.exec() != QDialog::Accepted)
        return false;
    opening = w.opening();
    closing = w.closing();
    return true;
}

bool OpenInvoiceEditor(qint64 invoiceId, qint64 patientId, const InvoiceOrderPrefill *order, QWidget *parent,
                       QString *numberOut)
{
    TfrmRechnungBearbeiten w(parent ? parent : dialogParent());
    w.openInvoice(invoiceId, patientId, order);
    // The exec() result is not used. The return value comes from closedWithClose(), so closing
    // with Esc or the title bar reports false.
    w.exec();
    if (numberOut)
        *numberOut = w.editor().number;
    return w.closedWithClose();
}

bool OpenPaymentDialog(QWidget *parent)
{
    TfrmVKZahlung w(parent ? parent : dialogParent());
    return w.Open();
}

void installInvoicingHooks()
{
    MainWindowHooks &h = mainWindowHooks();
    h.openInvoice = [](qint64 invoiceId) { OpenInvoiceEditor(invoiceId); };
    // -1 as invoiceId makes the editor start a new invoice for the given patient.
    h.newInvoice = [](qint64 patientId) { OpenInvoiceEditor(-1, patientId); };
    h.payment = [] { OpenPaymentDialog(); };
}
