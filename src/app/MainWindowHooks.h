#pragma once

#include <QtGlobal>
#include <functional>

class QWidget;

// The windows the main window opens that live in other parts of the program. Start-up fills these
// in; a command whose window is not there is not offered. Tests replace them.
struct MainWindowHooks {
    std::function<bool(QWidget *)> practiceSettings;   // true when the settings were saved
    std::function<void()> backupWindow;        // closes the practice, runs the window, reopens it
    std::function<bool()> backupOnExit;        // true when the program may close
    std::function<void(QWidget *)> serviceCatalogue;
    std::function<void(QWidget *)> diagnosisCatalogue;
    std::function<void(QWidget *)> insurerCatalogue;
    std::function<void(QWidget *)> doctorCatalogue;
    std::function<void(qint64 invoiceId)> openInvoice;
    std::function<void(qint64 patientId)> newInvoice;   // -1: without patient
    std::function<void()> payment;                       // on the current invoice
    std::function<bool(QWidget *)> patientWindow;        // on the data module's current patient
    std::function<qint64(QWidget *)> patientSearch;      // the chosen patient's ID, -1 when cancelled
    std::function<bool(QWidget *)> printChooser;         // runs the chosen print job with preview
    std::function<void(QWidget *, qint64 patientId)> patientNotes;   // the patient-file notes
};
MainWindowHooks &mainWindowHooks();
