/*
 * Sends a print request for one invoice and form name to the replaceable print member when it is
 * set, otherwise to PrintJobs::PrintInvoice.
 */
#include "invoicing/InvoicePrinting.h"

#include "printing/PrintJobs.h"

InvoicePrinting &invoicePrinting()
{
    static InvoicePrinting p;
    return p;
}

void PrintInvoiceForm(qint64 invoiceId, const QString &formName)
{
    if (invoicePrinting().print)
        invoicePrinting().print(invoiceId, formName);
    else
        PrintJobs::PrintInvoice(invoiceId, formName);
}
