/*
 * Starts the program: it sets up the application and the shared program object, and ends early for
 * update mode or when another instance already runs. It then wires modules together by filling the
 * seams of hook objects (patientWindows(), mainWindowHooks(), practiceSettingsHooks(),
 * catalogueWindows()), which other modules call later. All of this happens before TfrmMain is
 * built and run. The main window lives in its own block so that it is destroyed before the data
 * module is reset and the temporary folder removed.
 */
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/MainWindowHooks.h"
#include "app/SingleInstance.h"
#include "app/TVKProg.h"
#include "app/TfrmMain.h"
#include "app/WaitWindow.h"
#include "backup/BackupWindows.h"
#include "backup/PatientExchange.h"
#include "catalogues/CatalogueRules.h"
#include "catalogues/CatalogueWindows.h"
#include "db/TdmData.h"
#include "invoicing/InvoiceEditor.h"
#include "invoicing/InvoiceWindows.h"
#include "patientfile/NotesWindows.h"
#include "patientfile/PatientFileCommands.h"
#include "patientfile/TVKAkte.h"
#include "patients/PatientWindows.h"
#include "practice/PracticeOptions.h"
#include "printing/PrintJobs.h"
#include "printing/QuickLists.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"

#include <QApplication>
#include <QIcon>
#include <QRect>
#include <QTimer>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik Software"));
    QApplication::setApplicationName(QStringLiteral("TVK Veltana"));

    TVKProg &prog = Prog();
    prog.init();
    // quitProgram gets an empty function, so calling it does nothing during this run.
    prog.quitProgram = [] {};
    // In update mode the program removes its temporary folder and returns 0; main builds no window
    // and opens no data module on this path.
    if (prog.HandleUpdateMode(QApplication::arguments())) {
        prog.removeTempFolder();
        return 0;
    }

    SingleInstance instance(QStringLiteral("tvk-veltana"));
    // A second start only notifies the running instance, which raises its window through
    // activationRequested below, and exits with 0. Only the first instance listens for such
    // notices.
    if (instance.notifyRunning()) {
        prog.removeTempFolder();
        return 0;
    }
    instance.listen();

    QApplication::setApplicationDisplayName(prog.ProgramTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/veltana.svg")));
    SetRememberedEntryDate(QDate::currentDate());

    auto *splash = new TVKSplashFRM(prog.ProgramTitle);
    splash->show();
    // Events are processed once so the splash paints before the start-up work below runs.
    QApplication::processEvents();
    // Called for its side effect: the data module exists before the install functions register on
    // it, for example installPatientFile adding to dmData().afterOpenHooks.
    dmData();
    installPracticeHooks();
    installPatientFile();
    installNotesWindows();
    installCatalogueRules();
    installInvoicingHooks();
    installBirthdayNotice();
    installPatientPrinting();
    installQuickLists();
    PatientWindows &patient = patientWindows();
    patient.fileCategories = &PatientFileCommands::categories;
    patient.addFile = &PatientFileCommands::addFile;
    patient.addFileQuiet = &PatientFileCommands::addFileQuiet;
    patient.deleteEntry = &PatientFileCommands::deleteEntry;
    // From the patient window the notes window shows the person (true); the main window's entry
    // below passes false.
    patient.notes = [](QWidget *parent, qint64 patientId) { Akte().OpenNotesWindow(parent, patientId, true); };
    mainWindowHooks().patientNotes = [](QWidget *parent, qint64 patientId) {
        Akte().OpenNotesWindow(parent, patientId, false);
    };
    patient.openEntry = [](QWidget *parent, PatientRules::EntryAction action, qint64 entryId) {
        using Action = PatientRules::EntryAction;
        TVKAkte &akte = Akte();
        // Files always open externally, and images do too when no image viewer is set. A note
        // needs a note viewer; anything else, including a note without one, gets the information
        // box. Example: Action::Image with an empty imageViewer goes to OpenExternal.
        if (action == Action::File || (action == Action::Image && !akte.imageViewer))
            akte.OpenExternal(entryId);
        else if (action == Action::Image)
            akte.ShowImage(parent, entryId);
        else if (action == Action::Note && akte.noteViewer)
            akte.ShowNote(parent, entryId);
        else
            dialogs().message(QStringLiteral("Dieser Eintrag kann in dieser Programmversion nicht geöffnet werden."),
                              DialogIcon::Information, Prog().ProgramTitle);
    };
    MainWindowHooks &hooks = mainWindowHooks();
    hooks.practiceSettings = [](QWidget *parent) { return ShowPracticeSettings(parent); };
    PracticeSettingsHooks &settings = practiceSettingsHooks();
    settings.exportPatients = &PatientExchange::ExportPatients;
    settings.importPatients = &PatientExchange::ImportPatientsCommand;
    // mainWindowHooks().serviceCatalogue is looked up at call time, so this reaches the lambda
    // assigned further down.
    settings.serviceCatalogue = [](QWidget *parent) { mainWindowHooks().serviceCatalogue(parent); };
    settings.liftInvoiceLock = [] { LiftInvoiceLock(true); };
    settings.invoiceLockLifted = &InvoiceLockLifted;
    hooks.patientWindow = [](QWidget *parent) { return ShowPatientWindow(parent); };
    hooks.patientSearch = [](QWidget *parent) { return SearchPatient(parent); };
    hooks.printChooser = [](QWidget *parent) {
        // the jobs offer the invoice and patient the lists stand on
        PrintContext context;
        TdmData &dm = dmData();
        // Only an open, non-empty table contributes; otherwise the context keeps no invoice or
        // patient and the chooser gets none.
        if (dm.tbRechnungen->isOpen() && !dm.tbRechnungen->isEmpty()) {
            context.invoiceId = dm.tbRechnungen->currentId();
            context.invoiceNumber = dm.tbRechnungen->asString(QStringLiteral("Rechnungsnummer"));
        }
        if (dm.tbsPatienten->isOpen() && !dm.tbsPatienten->isEmpty())
            context.patientId = dm.tbsPatienten->currentId();
        return PrintJobs::ShowPrintChooser(parent, context);
    };
    catalogueWindows().printList = &PrintJobs::PrintCatalogueList;
    hooks.backupWindow = OpenBackupWindow;
    hooks.backupOnExit = BackupOnExit;
    // the two large catalogues open where they were last closed, for the running session
    hooks.serviceCatalogue = [](QWidget *parent) {
        // One static rectangle per catalogue, passed by pointer and kept for the process lifetime,
        // so the two catalogues never share a position.
        static QRect placement;
        ShowServiceCatalogue(QString(), nullptr, parent, &placement);
    };
    hooks.diagnosisCatalogue = [](QWidget *parent) {
        static QRect placement;
        ShowDiagnosisCatalogue(QString(), nullptr, parent, &placement);
    };
    hooks.insurerCatalogue = [](QWidget *parent) { ShowInsurerCatalogue(parent); };
    hooks.doctorCatalogue = [](QWidget *parent) { ShowDoctorCatalogue(parent); };

    int result = 0;
    {
        // The connection uses the window as its context object, so it ends when the window is
        // destroyed at the end of this block.
        TfrmMain mainWindow;
        QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow, [&mainWindow] {
            mainWindow.showNormal();
            mainWindow.raise();
            mainWindow.activateWindow();
        });
        // The splash is gone before startUp(). When startUp() returns false the event loop never
        // runs and result stays 0.
        splash->close();
        delete splash;
        if (mainWindow.startUp()) {
            mainWindow.show();
            result = QApplication::exec();
        }
    }
    // Teardown runs whether or not the window started, after the main window has been destroyed.
    resetDmData();
    prog.HideWait();
    prog.removeTempFolder();
    return result;
}
