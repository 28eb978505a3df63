/*
 * Entry points that open the patient window, the patient search and the birthday notice. Each
 * refuses to run while the database is closed and falls back to dialogParent() when no parent is
 * given. The file also wires start-up hooks into the shared PatientWindows record.
 */
#include "patients/PatientWindows.h"

#include "app/Dialogs.h"
#include "db/TdmData.h"
#include "patients/TfrmGeburtstagsHinweis.h"
#include "patients/TfrmPatientendaten.h"
#include "patients/TfrmSuchenPatient.h"
#include "printing/PrintJobs.h"

PatientWindows &patientWindows()
{
    // A function-local static: one record, created on the first call and shared by every caller.
    static PatientWindows windows;
    return windows;
}

bool ShowPatientWindow(QWidget *parent)
{
    if (!DBStatus().Open)
        return false;
    TfrmPatientendaten window(parent ? parent : dialogParent());
    return window.Execute();
}

qint64 SearchPatient(QWidget *parent)
{
    if (!DBStatus().Open)
        return -1;
    TfrmSuchenPatient window(parent ? parent : dialogParent());
    return window.Execute();
}

void ShowBirthdayNotice(QWidget *parent)
{
    if (!DBStatus().Open)
        return;
    TfrmGeburtstagsHinweis window(parent ? parent : dialogParent());
    window.Execute();
}

void installBirthdayNotice()
{
    dmData().birthdayNotice = [] { ShowBirthdayNotice(); };
}

void installPatientPrinting()
{
    PatientWindows &w = patientWindows();
    // The window argument is not used; the print job gets only the form name and the patient ID.
    w.printForm = [](QWidget *, const QString &form, qint64 patientId) {
        // The certificate is a record form; card and label are patient forms.
        if (form == QStringLiteral("Behandlungsbescheinigung"))
            PrintJobs::PrintRecordForm(form, true, patientId);
        else
            PrintJobs::PrintPatientForm(form, true, patientId);
    };
    w.invoiceOverview = [](QWidget *, qint64 patientId) { PrintJobs::PrintPatientInvoices(patientId); };
}
