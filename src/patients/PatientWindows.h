#pragma once

#include "patients/PatientRules.h"

#include <QString>
#include <functional>

class QWidget;

// What the patient windows reach outside this folder: the patient file, prescriptions and orders,
// letters, print jobs, the scanner and the invoice editor. Start-up fills these in; a command whose
// member is unset is not offered. Tests replace them.
struct PatientWindows {
    // Patient-file store.
    std::function<QStringList()> fileCategories;                             // categories for the filter
    std::function<void(QWidget *, qint64 patientId, const QString &path)> addFile;       // with confirmation
    std::function<void(QWidget *, qint64 patientId, const QString &path)> addFileQuiet;  // entry dialog only
    std::function<bool(qint64 entryId)> deleteEntry;
    // Opens an entry (note viewer, order, prescription, letter editor, image viewer, or the stored file
    // with its associated program).
    std::function<void(QWidget *, PatientRules::EntryAction action, qint64 entryId)> openEntry;
    std::function<void(QWidget *, qint64 patientId)> notes;                    // notes window with person data
    std::function<void(QWidget *, qint64 patientId)> scan;
    // New prescription of kind "RPWS", "RPHM" or "RPPV"; new order ("VO").
    std::function<void(QWidget *, const QString &kind)> newPrescription;
    std::function<void(QWidget *)> newOrder;
    std::function<void()> resetPrescription;                                   // empties the prescription record
    // Template chooser on the forms folder ("stv"), then a new letter for the patient.
    std::function<void(QWidget *, qint64 patientId)> newLetter;
    // Form print jobs: "Patientenkarteikarte", "Adressetiketten (Etikettendrucker)",
    // "Behandlungsbescheinigung", and the patient's invoice overview.
    std::function<void(QWidget *, const QString &form, qint64 patientId)> printForm;
    std::function<void(QWidget *, qint64 patientId)> invoiceOverview;
    // Invoice editor; unset, the main window's hooks are used when they are set.
    std::function<void(qint64 patientId)> newInvoice;
    std::function<void(qint64 invoiceId)> openInvoice;
    // The patient search (unset: the real window) - result ID or -1.
    std::function<qint64(QWidget *)> searchPatient;
};
PatientWindows &patientWindows();

// Runs the patient window modally on the data module's current patient; true when closed with
// " Schließen".
bool ShowPatientWindow(QWidget *parent = nullptr);
// Runs the patient search; the chosen patient's ID, -1 when cancelled.
qint64 SearchPatient(QWidget *parent = nullptr);
// Shows the birthday notice when patients have their birthday today.
void ShowBirthdayNotice(QWidget *parent = nullptr);
// Registers the birthday notice with the data module (start-up, once).
void installBirthdayNotice();
// Connects the window's form printing and invoice overview to the print jobs (start-up, once).
void installPatientPrinting();
