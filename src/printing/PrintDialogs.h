#pragma once

#include "printing/PrintJobs.h"

// The program's own selection windows behind the print jobs, each run modally; nullopt when the
// user cancels.
std::optional<QString> RunPrintChooser(QWidget *parent);
std::optional<JournalSelection> RunJournalDialog(bool overview);
std::optional<InvoiceSelection> RunInvoiceDialog(const QString &currentNumber);
std::optional<PatientSelection> RunPatientFormDialog(const QString &job);
