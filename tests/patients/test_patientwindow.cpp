/*
 * Checks the patient data window against a fixture database of three patients, four invoices and
 * three patient-file entries. init builds a fresh practice database, fills it through the add
 * helpers, puts the shared patient table on patient 1 and swaps the mail launcher for a recorder.
 * cleanup clears the window seams and the launcher again, so each test starts from the same state.
 * Tests plug lambdas into the patientWindows() seams to see which invoice, entry, file or print
 * job the window passes on. They drive fx.dialogs by queuing an answer before the command that
 * asks, then reading last() afterwards.
 */
#include "DataFixture.h"

#include "catalogues/DbNavigator.h"
#include "db/DbQuery.h"
#include "letters/MailHandOff.h"
#include "patients/PatientWindows.h"
#include "patients/TfrmPatientendaten.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPatient.h"
#include "util/Dates.h"

#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Hands a drop to the window as Qt does while a drag is under way.
struct DropTarget : TfrmPatientendaten {
    // dropEvent is protected in the window; this public forwarder lets a test deliver a hand-built
    // QDropEvent without a real drag.
    void drop(QDropEvent *event) { dropEvent(event); }
};

// The patient window on a practice with three patients, their invoices and patient-file entries.
class TestPatientWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before and cleanup after every test slot, including each data row of the
    // data-driven tests.
    void init();
    void cleanup();
    void header();
    void headerWithoutBirthDate();
    void invoiceList();
    void invoiceListEmpty();
    void cancelInvoice();
    void showInvoiceThroughSeam();
    void fileList();
    void fileListEmptyAndCategory();
    void fileListUnreadable();
    void showAndDeleteFileEntry();
    void commandsLeftOutWithoutSeams();
    void keys();
    void pageKeysInComboBox();
    // The _data slot adds the rows; QtTest then runs birthDateEntry once per row, with QFETCH
    // reading that row's columns.
    void birthDateEntry_data();
    void birthDateEntry();
    void leavingAsks_data();
    void leavingAsks();
    void leavingKeepsWhatCannotBeSaved();
    void searchMovesToPatient();
    void email();
    void pictureFromFile();
    void pictureDropAndReadOnly();
    void savePicture();
    void printMenu();
    void emptyTable();
    void executeRunsModally();
    void grab();

private:
    // Helpers write straight into the database with SQL, so the shared patient table sees new rows
    // only after goTo refreshes it.
    void addPatient(qint64 id, const QString &name, const QString &vorname, const QDate &birth,
                    const QString &sex = QStringLiteral("W"));
    void addInvoice(qint64 id, qint64 patientId, const QDate &date, const QString &number, qint64 cents, int status);
    void addEntry(qint64 id, qint64 patientId, const QDate &date, const QString &caption, const QString &typ,
                  const QString &category, const QString &text = QString());
    void goTo(qint64 patientId);
    QString writePicture(const QSize &size);
    // Owns the temporary home folder, the practice database and the dialog recorder used as
    // fx.dialogs.
    DataFixture fx;
    // Filled by the launcher installed in init with the arguments the window would pass to the
    // mail program.
    QStringList mailArgs;
};

void TestPatientWindow::addPatient(qint64 id, const QString &name, const QString &vorname, const QDate &birth,
                                   const QString &sex)
{
    // Status is fixed at 0 for every fixture patient.
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO patienten (ID, Name, Vorname, Geburtsdatum, Geschlecht, Status) "
                                                "VALUES (:ID, :Name, :Vorname, :Geb, :G, 0)"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("Name"), name);
    q.bind(QStringLiteral("Vorname"), vorname);
    q.bind(QStringLiteral("Geb"), birth);
    q.bind(QStringLiteral("G"), sex);
    q.exec();
}

// The amount is given in cents and bound as Money, e.g. 5050 is shown as 50,50 € in the invoice
// list; the diagnosis is the same for all invoices.
void TestPatientWindow::addInvoice(qint64 id, qint64 patientId, const QDate &date, const QString &number, qint64 cents,
                                   int status)
{
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO rechnungen (ID, PatientID, Datum, Rechnungsnummer, Diagnose, "
                                                "Rechnungsbetrag, Status) VALUES (:ID, :P, :D, :N, 'Migräne', :B, :S)"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("P"), patientId);
    q.bind(QStringLiteral("D"), date);
    q.bind(QStringLiteral("N"), number);
    q.bind(QStringLiteral("B"), Money::fromCents(cents));
    q.bind(QStringLiteral("S"), status);
    q.exec();
}

// Typ decides how an entry is shown and opened: the tests expect NTZ as a note and RPWS as a
// prescription.
void TestPatientWindow::addEntry(qint64 id, qint64 patientId, const QDate &date, const QString &caption,
                                 const QString &typ, const QString &category, const QString &text)
{
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO dokumente (ID, PID, DatumE, Bezeichnung, Typ, Kategorie, Text) "
                                                "VALUES (:ID, :P, :D, :B, :T, :K, :X)"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("P"), patientId);
    q.bind(QStringLiteral("D"), date);
    q.bind(QStringLiteral("B"), caption);
    q.bind(QStringLiteral("T"), typ);
    q.bind(QStringLiteral("K"), category);
    // An empty text is stored as NULL, not as an empty blob; other text is stored as UTF-8 bytes.
    if (text.isEmpty())
        q.bindNull(QStringLiteral("X"));
    else
        q.bind(QStringLiteral("X"), text.toUtf8());
    q.exec();
}

void TestPatientWindow::goTo(qint64 patientId)
{
    // Refresh first, because rows inserted by SQL are not in the dataset yet; QVERIFY in a helper
    // records a failure but only returns from the helper.
    dmData().tbsPatienten->refresh();
    QVERIFY(dmData().tbsPatienten->locateId(patientId));
}

QString TestPatientWindow::writePicture(const QSize &size)
{
    // Every call writes the same bild.png, so a later call overwrites the picture from an earlier
    // one.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = fx.home->file(QStringLiteral("bild.png"));
    image.save(path);
    return path;
}

void TestPatientWindow::init()
{
    fx.setUp();
    // Seams are reset before the database is opened, so no lambda from a previous test reaches a
    // window built here.
    patientWindows() = PatientWindows();
    fx.layDown(QStringLiteral("Praxis"));
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    addPatient(1, QStringLiteral("Albers"), QStringLiteral("Anna"), QDate(1960, 3, 1));
    // Patient 2 has an invalid QDate as birth date and is male; patient 3 has no invoices and no
    // entries, which the empty-list tests rely on.
    addPatient(2, QStringLiteral("Berg"), QStringLiteral("Bruno"), QDate(), QStringLiteral("M"));
    addPatient(3, QStringLiteral("Claus"), QStringLiteral("Clara"), QDate(1990, 5, 5));
    addInvoice(10, 1, QDate(2026, 1, 10), QStringLiteral("R-10"), 10000, 0);
    // Invoice R-11 is cancelled (status ST), so it is shown in parentheses and left out of the
    // sum; R-12 has status 6 and still counts.
    addInvoice(11, 1, QDate(2026, 2, 10), QStringLiteral("R-11"), 5050, StatusIndex(QStringLiteral("ST")));
    addInvoice(12, 1, QDate(2026, 3, 10), QStringLiteral("R-12"), 2525, 6);
    addInvoice(13, 2, QDate(2026, 3, 10), QStringLiteral("R-13"), 999, 0);
    // Only entry 20 has text; the two others get NULL text through addEntry.
    addEntry(20, 1, QDate(2026, 1, 5), QStringLiteral("Erstanamnese"), QStringLiteral("NTZ"), QStringLiteral("Anamnese"),
             QStringLiteral("Kopfschmerz <seit> Jahren"));
    addEntry(21, 1, QDate(2026, 2, 5), QStringLiteral("Laborbefund"), QStringLiteral("PDF"), QStringLiteral("Labor"));
    addEntry(22, 1, QDate(2026, 3, 5), QStringLiteral("Rezept vom 5.3."), QStringLiteral("RPWS"), QStringLiteral("Rezept"));
    goTo(1);
    mailArgs.clear();
    // Returning 0 stands for a successful launch; no mail program is started.
    MailHandOff::setLauncher([this](const QString &, const QStringList &args) {
        mailArgs = args;
        return 0;
    });
}

void TestPatientWindow::cleanup()
{
    // The launcher is a static setting, so it is cleared before the fixture is torn down.
    MailHandOff::setLauncher(nullptr);
    patientWindows() = PatientWindows();
    fx.tearDown();
}

void TestPatientWindow::header()
{
    TfrmPatientendaten w;
    w.prepare();
    QCOMPARE(w.windowTitle(), QStringLiteral("TVK Veltana - Patientendatenblatt"));
    QCOMPARE(w.lbTitel->text(), QStringLiteral("Anna Albers, geb. 01.03.1960"));
    QCOMPARE(w.lbPatientNr->text(), QStringLiteral(" Patient-Nr.  1"));
    QVERIFY(w.lbAlter->text().startsWith(QStringLiteral("Alter:  ")));
    // Patient 1 is female and gets the red title panel.
    QCOMPARE(w.pnTitle->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(w.dbGeburtstdatum->text(), QStringLiteral("01.03.1960"));

    // Height and weight typed on the health page give the BMI at once.
    w.eGroesse->setText(QStringLiteral("180"));
    // QLineEdit::setText does not emit textEdited, so the tests emit it by hand to reach the
    // window's edit handling.
    emit w.eGroesse->textEdited(w.eGroesse->text());
    w.eGewicht->setText(QStringLiteral("81"));
    emit w.eGewicht->textEdited(w.eGewicht->text());
    // BMI = weight / height², here 81 / 1.80² = 81 / 3.24 = 25.0, written with a decimal comma.
    QCOMPARE(w.lbBMI->text(), QStringLiteral("BMI: 25,0"));
    // Typing puts the shared dataset into edit state with a post still due.
    QVERIFY(dmData().tbsPatienten->isEditing());
    QVERIFY(w.postPending());
    QCOMPARE(dmData().tbsPatienten->asFloat(QStringLiteral("Gewicht")), 81.0);

    // Moving on: a man shows the navy panel.
    QVERIFY(w.dbNav->next());
    QCOMPARE(w.lbPatientNr->text(), QStringLiteral(" Patient-Nr.  2"));
    QCOMPARE(w.pnTitle->palette().color(QPalette::Window), QColor(0, 0, 128));
    QVERIFY(w.lbBMI->text().isEmpty());

    // A new patient.
    QVERIFY(w.handleKey(Qt::Key_F4));
    QCOMPARE(w.windowTitle(), QStringLiteral("** Neuer Patient **"));
}

void TestPatientWindow::headerWithoutBirthDate()
{
    goTo(2);
    TfrmPatientendaten w;
    w.prepare();
    // Without a valid birth date the title has only first and last name, and the age label stays
    // empty.
    QCOMPARE(w.lbTitel->text(), QStringLiteral("Bruno Berg"));
    QVERIFY(w.lbAlter->text().isEmpty());
}

void TestPatientWindow::invoiceList()
{
    TfrmPatientendaten w;
    w.prepare();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    // Patient 1 has three invoices; column 0 is hidden from view.
    QCOMPARE(w.sgRechnungen->rowCount(), 3);
    QVERIFY(w.sgRechnungen->isColumnHidden(0));
    QStringList numbers, amounts, statuses;
    for (int r = 0; r < 3; ++r) {
        numbers << w.sgRechnungen->item(r, 2)->text();
        amounts << w.sgRechnungen->item(r, 4)->text();
        statuses << w.sgRechnungen->item(r, 5)->text();
    }
    // Rows are newest first, so row 2 holds the oldest invoice, R-10.
    QCOMPARE(numbers, (QStringList{"R-12", "R-11", "R-10"}));
    QCOMPARE(amounts, (QStringList{QStringLiteral("25,25 €"), QStringLiteral("(50,50 €)"), QStringLiteral("100,00 €")}));
    QCOMPARE(statuses.at(1), StatusName(StatusIndex(QStringLiteral("ST"))));
    // Sum 100,00 + 25,25 = 125,25; the cancelled 50,50 is not counted.
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 125,25 €"));

    // Moving to the next patient reloads the list.
    QVERIFY(w.dbNav->next());
    // The dataset move alone reloads the list: patient 2 has one invoice of 9,99 €.
    QCOMPARE(w.sgRechnungen->rowCount(), 1);
    QCOMPARE(w.sgRechnungen->item(0, 2)->text(), QStringLiteral("R-13"));
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 9,99 €"));
}

void TestPatientWindow::invoiceListEmpty()
{
    goTo(3);
    TfrmPatientendaten w;
    w.prepare();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    // With no invoices the grid keeps one placeholder row that has no item in column 0.
    QCOMPARE(w.sgRechnungen->rowCount(), 1);
    QVERIFY(!w.sgRechnungen->item(0, 0));
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 0,00 €"));
    // Showing an invoice from the placeholder row only reports that there is none.
    w.showInvoiceCommand();
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Keine Rechnung vorhanden."));
}

void TestPatientWindow::cancelInvoice()
{
    TfrmPatientendaten w;
    w.prepare();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    // Row 2 is R-10, the oldest invoice.
    w.sgRechnungen->selectRow(2);
    // Answers are button indexes: 1 is the second button, Abbrechen, so nothing changes and the
    // sum stays 125,25 €.
    fx.dialogs->answer(1);        // Abbrechen
    w.cancelInvoiceCommand();
    const auto asked = fx.dialogs->last();
    QCOMPARE(asked.instruction, QStringLiteral("Rechnung stornieren?"));
    QCOMPARE(asked.content, QStringLiteral("<B>Rechnung Nr. R-10</B><BR><BR>Die Rechnung bleibt in der Datenbank gespeichert "
                                           "und erhält den Status \"ST\" (Storniert).<BR><BR>(Das Löschen bereits "
                                           "gespeicherten von Rechnungen ist aus rechtlichen Gründen nicht möglich)"));
    QCOMPARE(asked.buttons, (QStringList{"Rechnung stornieren", "Abbrechen"}));
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 125,25 €"));

    // Index 0 confirms the cancellation.
    fx.dialogs->answer(0);
    w.sgRechnungen->selectRow(2);
    w.cancelInvoiceCommand();
    // R-10 is now shown in parentheses, and the sum drops to 25,25 €, from R-12 alone.
    QCOMPARE(w.sgRechnungen->item(2, 4)->text(), QStringLiteral("(100,00 €)"));
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 25,25 €"));
    // The new status is written to the database, not only to the grid.
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT Status FROM rechnungen WHERE ID=10"));
    QVERIFY(q.openFirst());
    QCOMPARE(int(q.asInteger(0)), StatusIndex(QStringLiteral("ST")));
}

void TestPatientWindow::showInvoiceThroughSeam()
{
    QList<qint64> opened, created;
    // Both seams are set before the window is built.
    patientWindows().openInvoice = [&opened](qint64 id) { opened << id; };
    patientWindows().newInvoice = [&created](qint64 id) { created << id; };
    TfrmPatientendaten w;
    w.prepare();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    w.sgRechnungen->selectRow(1);
    w.showInvoiceCommand();
    // Row 1 is R-11, so the seam gets that invoice's ID, 11, and the selection stays on row 1.
    QCOMPARE(opened, QList<qint64>{11});
    QCOMPARE(w.sgRechnungen->currentRow(), 1);
    w.btRechnungNeu->click();
    // The new-invoice seam gets the current patient's ID, not an invoice ID.
    QCOMPARE(created, QList<qint64>{1});
}

void TestPatientWindow::fileList()
{
    patientWindows().fileCategories = [] { return QStringList{"Anamnese", "Labor", "Rezept"}; };
    patientWindows().openEntry = [](QWidget *, PatientRules::EntryAction, qint64) {};
    patientWindows().deleteEntry = [](qint64) { return true; };
    TfrmPatientendaten w;
    w.prepare();
    // Four items: the "<alle>" entry first, then the three categories from the seam in their
    // order.
    QCOMPARE(w.cbKategorie->count(), 4);
    QCOMPARE(w.cbKategorie->itemText(0), QStringLiteral("<alle>"));
    // The window must be shown for the isVisible checks on the buttons below.
    w.show();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    QCOMPARE(w.lbAkteAnzahl->text(), QStringLiteral("3 Einträge in Patientenakte"));
    QCOMPARE(w.sgAkte->rowCount(), 3);
    // Entries are newest first and column 0 holds the entry ID: row 0 is entry 22, row 2 is entry
    // 20.
    QCOMPARE(w.sgAkte->item(0, 0)->text(), QStringLiteral("22"));
    QCOMPARE(w.sgAkte->item(0, 3)->text(), QStringLiteral("Rezept vom 5.3."));
    // Entries without text show the caption, then the category in brackets; entry 22's category is
    // not shown in column 3.
    QCOMPARE(w.sgAkte->item(1, 3)->text(), QStringLiteral("Laborbefund   [Labor]"));
    QCOMPARE(w.sgAkte->item(2, 3)->text(),
             QStringLiteral("<B><U>Erstanamnese   [Anamnese]</U></B><BR>Kopfschmerz <seit> Jahren"));
    QCOMPARE(w.sgAkte->item(1, 2)->text(), QStringLiteral("05.02.2026"));
    QVERIFY(w.btAkteAnzeigen->isVisible());
    QVERIFY(w.btAkteDelete->isVisible());
    // A note's text makes its row taller than a one-line row.
    QVERIFY(w.sgAkte->rowHeight(2) > w.sgAkte->rowHeight(1));

    w.sgAkte->selectRow(1);
    // Selecting a row shows that entry's ID and type.
    QCOMPARE(w.lbDocID->text(), QStringLiteral("DID 21 PDF"));

    // Index 2 is "Labor" (0 "<alle>", 1 Anamnese, 2 Labor); activated is emitted by hand because
    // setCurrentIndex does not emit it.
    w.cbKategorie->setCurrentIndex(2);
    emit w.cbKategorie->activated(2);
    QCOMPARE(w.sgAkte->rowCount(), 1);
    QCOMPARE(w.sgAkte->item(0, 0)->text(), QStringLiteral("21"));
    // One entry gives the singular wording.
    QCOMPARE(w.lbAkteAnzahl->text(), QStringLiteral("1 Eintrag in Patientenakte"));
}

void TestPatientWindow::fileListEmptyAndCategory()
{
    patientWindows().fileCategories = [] { return QStringList{"Labor"}; };
    patientWindows().openEntry = [](QWidget *, PatientRules::EntryAction, qint64) {};
    patientWindows().deleteEntry = [](qint64) { return true; };
    goTo(2);
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    // Patient 2 has no entries: a placeholder row, a "none" label and hidden show and delete
    // buttons.
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    QCOMPARE(w.lbAkteAnzahl->text(), QStringLiteral("Kein Eintrag in Patientenakte vorhanden"));
    QCOMPARE(w.sgAkte->rowCount(), 1);
    QVERIFY(w.btAkteAnzeigen->isHidden());
    QVERIFY(w.btAkteDelete->isHidden());
    // Showing the empty row does nothing.
    int opened = 0;
    // The seam is swapped after the window is built and still counts calls, so the window reads it
    // at call time.
    patientWindows().openEntry = [&opened](QWidget *, PatientRules::EntryAction, qint64) { ++opened; };
    w.showFileEntryCommand();
    QCOMPARE(opened, 0);
}

void TestPatientWindow::fileListUnreadable()
{
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    // The table is dropped after prepare but before the page change, so the list is read when the
    // file page is opened.
    DbQuery(dmData().DataBase, QStringLiteral("DROP TABLE dokumente")).exec();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    QCOMPARE(fx.dialogs->last().content,
             QStringLiteral("Fehler 301: Patientenakte konnte nicht gelesen werden.\nBitte führen Sie die "
                            "Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."));
    // After the read error the count label falls back to the empty wording.
    QCOMPARE(w.lbAkteAnzahl->text(), QStringLiteral("Kein Eintrag in Patientenakte vorhanden"));
}

void TestPatientWindow::showAndDeleteFileEntry()
{
    QList<QPair<int, qint64>> opened;
    QList<qint64> deleted;
    patientWindows().openEntry = [&opened](QWidget *, PatientRules::EntryAction a, qint64 id) {
        opened << qMakePair(int(a), id);
        // The action follows the entry type: entry 22 (RPWS) opens as a prescription, entry 20
        // (NTZ) as a note.
        Q_ASSERT(Patient().ID == 1); // the patient record is filled first
    };
    patientWindows().deleteEntry = [&deleted](qint64 id) {
        deleted << id;
        DbQuery q(dmData().DataBase, QStringLiteral("DELETE FROM dokumente WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), id);
        q.exec();
        return true;
    };
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    w.sgAkte->selectRow(0);
    w.showFileEntryCommand();
    w.sgAkte->selectRow(2);
    w.showFileEntryCommand();
    QCOMPARE(opened, (QList<QPair<int, qint64>>{{int(PatientRules::EntryAction::Prescription), 22},
                                                {int(PatientRules::EntryAction::Note), 20}}));
    QCOMPARE(w.sgAkte->currentRow(), 2); // the row stays selected

    w.sgAkte->selectRow(1);
    // Cancel: the deleteEntry seam must not be called.
    fx.dialogs->answer(1);
    w.deleteFileEntryCommand();
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Eintrag aus Patientenakte löschen?"));
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Das Dokument <b>DID 21</b> wird aus der Datenbank gelöscht"));
    QCOMPARE(fx.dialogs->last().buttons, (QStringList{"Dokument löschen", "Abbrechen"}));
    QVERIFY(deleted.isEmpty());
    // The row is selected again before the second try, which is confirmed with answer 0.
    w.sgAkte->selectRow(1);
    fx.dialogs->answer(0);
    w.deleteFileEntryCommand();
    QCOMPARE(deleted, QList<qint64>{21});
    // After deletion the list is reloaded, leaving entries 22 and 20.
    QCOMPARE(w.lbAkteAnzahl->text(), QStringLiteral("2 Einträge in Patientenakte"));
}

void TestPatientWindow::commandsLeftOutWithoutSeams()
{
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    // After init has reset the seams, all these buttons are hidden, while search and close stay
    // shown.
    for (QPushButton *b : {w.btAkteNotiz, w.btAkteText, w.btAkteVerordnung, w.btAkteBild, w.btAkteDatei, w.btAkteScan,
                           w.btAkteRezept, w.btPrint, w.btRechnungslistePatient})
        QVERIFY2(b->isHidden(), qPrintable(b->objectName()));
    QVERIFY(!w.btSearch->isHidden());
    QVERIFY(!w.btClose->isHidden());

    // With the print jobs connected: forms and the invoice overview, but no prescriptions yet.
    installPatientPrinting();
    // p is checked without prepare: with printing installed, which buttons are visible is fixed by
    // construction alone.
    TfrmPatientendaten p;
    QVERIFY(!p.btPrint->isHidden());
    QVERIFY(!p.btRechnungslistePatient->isHidden());
    QVERIFY(p.btAkteRezept->isHidden());
    QStringList offered;
    // Hidden actions and separators are skipped, so only the printable forms are listed and no
    // prescription entries.
    for (QAction *a : p.pmnuPrint->actions())
        if (a->isVisible() && !a->isSeparator())
            offered << a->text();
    QCOMPARE(offered, (QStringList{"Patientenkarteikarte", "Adress-Etikett (Etikettendrucker)", "Behandlungsbescheinigung"}));
}

void TestPatientWindow::keys()
{
    TfrmPatientendaten w;
    w.prepare();
    // handleKey returns true when the window used the key.
    DbDataset *t = dmData().tbsPatienten;
    QVERIFY(w.handleKey(Qt::Key_PageDown));
    // Page keys move the shared table: PageDown from patient 1 to 2, PageUp back to 1.
    QCOMPARE(t->currentId(), 2);
    QVERIFY(w.handleKey(Qt::Key_PageUp));
    QCOMPARE(t->currentId(), 1);
    QVERIFY(w.handleKey(Qt::Key_F8));
    QVERIFY(t->isEditing());
    // Esc while editing does not close.
    w.show();
    // Esc is used but does not close while the record is being edited.
    QVERIFY(w.handleKey(Qt::Key_Escape));
    QVERIFY(w.isVisible());
    t->setValue(QStringLiteral("Ort"), QStringLiteral("Bremen"));
    // F9 posts the edit and leaves edit state, keeping the new Ort value.
    QVERIFY(w.handleKey(Qt::Key_F9));
    QVERIFY(!t->isEditing());
    QCOMPARE(t->asString(QStringLiteral("Ort")), QStringLiteral("Bremen"));
    // F4 inserts a new patient with the data module's defaults; F9 saves it.
    QVERIFY(w.handleKey(Qt::Key_F4));
    QCOMPARE(t->state(), DbDataset::State::Insert);
    // A new record starts as female.
    QVERIFY(w.rbWeiblich->isChecked());
    w.dbName->setText(QStringLiteral("Neu"));
    emit w.dbName->textEdited(w.dbName->text());
    // Clicking the male radio button sets Geschlecht to M in the new record.
    w.rbMaennlich->click();
    QVERIFY(w.handleKey(Qt::Key_F9));
    QCOMPARE(t->asString(QStringLiteral("Name")), QStringLiteral("Neu"));
    QCOMPARE(t->asString(QStringLiteral("Geschlecht")), QStringLiteral("M"));
    // The saved record gets a new ID above the three fixture patients, and the title returns to
    // the normal wording.
    QVERIFY(t->currentId() > 3);
    QCOMPARE(w.windowTitle(), QStringLiteral("TVK Veltana - Patientendatenblatt"));
    // Esc while browsing closes.
    QVERIFY(w.handleKey(Qt::Key_Escape));
    QVERIFY(!w.isVisible());
}

void TestPatientWindow::pageKeysInComboBox()
{
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    // The window must be active for setFocus to take effect, since handleKey depends on which
    // widget has focus.
    QApplication::setActiveWindow(&w);
    w.dbAnrede->setFocus();
    // In the combo box, PageDown is left to the box (returns false) and the record does not
    // change; in a line edit it moves to the next patient.
    QVERIFY(!w.handleKey(Qt::Key_PageDown));
    QCOMPARE(dmData().tbsPatienten->currentId(), 1);
    w.dbName->setFocus();
    QVERIFY(w.handleKey(Qt::Key_PageDown));
    QCOMPARE(dmData().tbsPatienten->currentId(), 2);
}

void TestPatientWindow::birthDateEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("eight digits") << "24121955" << "24.12.1955" << QDate(1955, 12, 24);
    // Six digits take a two-digit year: 05 is read as 2005.
    QTest::newRow("six digits") << "240105" << "24.01.2005" << QDate(2005, 1, 24);
    // Day and month without a leading zero are padded when shown.
    QTest::newRow("with dots") << "3.4.1970" << "03.04.1970" << QDate(1970, 4, 3);
    QTest::newRow("not a date") << "abc" << "" << QDate();
    // 31 February does not exist, so the field is cleared and no date is stored, the same as for
    // text that is no date.
    QTest::newRow("no such day") << "31021970" << "" << QDate();
}

void TestPatientWindow::birthDateEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, stored);
    // DatumAufnahme is set in the database so the test can show that saving leaves it alone; goTo
    // then reloads it.
    DbQuery(dmData().DataBase, QStringLiteral("UPDATE patienten SET DatumAufnahme='2020-06-15' WHERE ID=1")).exec();
    goTo(1);
    // The remembered date is seeded so the test can tell whether a valid entry replaces it:
    // invalid input leaves 2001-01-01.
    SetRememberedEntryDate(QDate(2001, 1, 1));
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    QApplication::setActiveWindow(&w);
    w.dbGeburtstdatum->setFocus();
    w.dbGeburtstdatum->setText(typed);
    emit w.dbGeburtstdatum->textEdited(typed);
    // Return makes the field read what was typed and reformat it.
    QVERIFY(w.handleKey(Qt::Key_Return));
    QCOMPARE(w.dbGeburtstdatum->text(), shown);
    QVERIFY(w.handleKey(Qt::Key_F9));
    QCOMPARE(dmData().tbsPatienten->asDate(QStringLiteral("Geburtsdatum")), stored);
    QCOMPARE(dmData().tbsPatienten->asDate(QStringLiteral("DatumAufnahme")), QDate(2020, 6, 15));
    // Saving does not read the shown dates again: the quick entry remembers what was typed.
    QCOMPARE(RememberedEntryDate(), stored.isValid() ? stored : QDate(2001, 1, 1));
    QVERIFY(w.dbGeburtstdatum->hasFocus() == false); // Enter moved on
}

void TestPatientWindow::leavingAsks_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("yes saves") << true;
    QTest::newRow("no discards") << false;
}

void TestPatientWindow::leavingAsks()
{
    QFETCH(bool, save);
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    w.dbOrt->setText(QStringLiteral("Kiel"));
    emit w.dbOrt->textEdited(w.dbOrt->text());
    // answer(bool) answers the yes/no question: true saves, false discards; either way the window
    // closes as Accepted.
    fx.dialogs->answer(save);
    w.btClose->click();
    QCOMPARE(fx.dialogs->last().kind, QStringLiteral("question"));
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Möchten Sie die geänderten Daten speichern?"));
    QCOMPARE(fx.dialogs->last().title, QStringLiteral("Datenbank"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT Ort FROM patienten WHERE ID=1"));
    QVERIFY(q.openFirst());
    // On "no" the edit is thrown away and Ort stays empty in the database.
    QCOMPARE(q.asString(0), save ? QStringLiteral("Kiel") : QString());
}

void TestPatientWindow::leavingKeepsWhatCannotBeSaved()
{
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    // Longer than the field's 40 characters: the engine refuses to save it.
    const QString tooLong(60, QLatin1Char('x'));
    w.dbName->setText(tooLong);
    emit w.dbName->textEdited(tooLong);
    // Saving is tried and fails, so the window stays open, still editing, with the long text kept.
    fx.dialogs->answer(true);
    w.btClose->click();
    QVERIFY(w.isVisible());
    QVERIFY(dmData().tbsPatienten->isEditing());
    QCOMPARE(w.dbName->text(), tooLong);
    // Discarding closes.
    fx.dialogs->answer(false);
    w.btClose->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(dmData().tbsPatienten->asString(QStringLiteral("Name")), QStringLiteral("Albers"));
}

void TestPatientWindow::searchMovesToPatient()
{
    // The seam returns the ID picked in the search; -1 means nothing was picked.
    patientWindows().searchPatient = [](QWidget *) { return qint64(3); };
    TfrmPatientendaten w;
    w.prepare();
    w.dbOrt->setText(QStringLiteral("Kiel"));
    emit w.dbOrt->textEdited(w.dbOrt->text());
    // F7 with a pending edit first asks whether to save; the queued yes lets the search go on.
    fx.dialogs->answer(true);
    QVERIFY(w.handleKey(Qt::Key_F7));
    QCOMPARE(fx.dialogs->last().title, QStringLiteral("Datenbank"));
    QCOMPARE(dmData().tbsPatienten->currentId(), 3);
    QCOMPARE(w.lbTitel->text(), QStringLiteral("Clara Claus, geb. 05.05.1990"));
    patientWindows().searchPatient = [](QWidget *) { return qint64(-1); };
    w.searchCommand();
    // A search returning -1 leaves the table on patient 3.
    QCOMPARE(dmData().tbsPatienten->currentId(), 3);
}

void TestPatientWindow::email()
{
    TfrmPatientendaten w;
    w.prepare();
    // Without an address only a message is shown, and the launcher is never called.
    w.emailCommand();
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Keine E-Mailadresse angegeben"));
    QVERIFY(mailArgs.isEmpty());
    w.dbEMail->setText(QStringLiteral("anna@example.org"));
    emit w.dbEMail->textEdited(w.dbEMail->text());
    // The button posts the pending address before building the mail; the arguments hold the
    // address, the subject and a greeting with the patient's full name.
    w.btEmail->click();
    QVERIFY(!dmData().tbsPatienten->isEditing()); // posted first
    QVERIFY(mailArgs.contains(QStringLiteral("anna@example.org")));
    QVERIFY(mailArgs.contains(QStringLiteral("Post aus der Praxis")));
    QVERIFY(mailArgs.contains(QStringLiteral("Hallo Anna Albers\n")));
}

void TestPatientWindow::pictureFromFile()
{
    TfrmPatientendaten w;
    w.prepare();
    // The queued answer is the path returned by the file-open dialog.
    fx.dialogs->answer(writePicture(QSize(800, 600)));
    w.insertPictureCommand();
    QCOMPARE(fx.dialogs->last().title, QStringLiteral("Bilddatei auswählen"));
    // Inserting from a file also posts the record.
    QVERIFY(!dmData().tbsPatienten->isEditing());
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT Bild FROM patienten WHERE ID=1"));
    QVERIFY(q.openFirst());
    const QByteArray jpeg = q.asBlob(0);
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage stored = reader.read();
    // The 800×600 PNG is stored as a JPEG of 413×531.
    QCOMPARE(stored.size(), QSize(413, 531));
    QVERIFY(!w.dbBild->pixmap().isNull());

    // Deleting clears the field; saved with the next post.
    w.deletePicture();
    QVERIFY(dmData().tbsPatienten->isEditing());
    QVERIFY(w.postPending());
    QVERIFY(dmData().tbsPatienten->asBlob(QStringLiteral("Bild")).isEmpty());

    // A file that is no picture leaves the record unchanged (in edit state).
    const QString text = fx.home->file(QStringLiteral("kein-bild.png"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    // insertPicture returns false for a file that cannot be read as an image, and the field stays
    // empty.
    QVERIFY(!w.insertPicture(text));
    QVERIFY(dmData().tbsPatienten->asBlob(QStringLiteral("Bild")).isEmpty());
}

void TestPatientWindow::pictureDropAndReadOnly()
{
    QList<QString> filed;
    // Records the patient ID and the file name that the window files for the patient.
    patientWindows().addFile = [&filed](QWidget *, qint64 id, const QString &path) {
        filed << QString::number(id) + QLatin1Char(':') + QFileInfo(path).fileName();
    };
    DropTarget w;
    w.prepare();
    // Master-data page: only the first file counts; a missing file is reported.
    w.dropFiles({fx.home->file(QStringLiteral("fehlt.jpg")), writePicture(QSize(600, 800))});
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Keine gültige Grafikdatei"));
    QVERIFY(dmData().tbsPatienten->asBlob(QStringLiteral("Bild")).isEmpty());
    // A file dropped from the desktop reaches the window, not the field under the mouse.
    QVERIFY(w.acceptDrops());
    // The line edits refuse drops, so a drop over a field reaches the window's own handler.
    QVERIFY(!w.dbName->acceptDrops());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(writePicture(QSize(600, 800))),
                  QUrl::fromLocalFile(fx.home->file(QStringLiteral("fehlt.jpg")))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop carries the picture first and the missing file second; the picture is stored and
    // the event is accepted.
    w.drop(&drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(!dmData().tbsPatienten->asBlob(QStringLiteral("Bild")).isEmpty());
    // Patient-file page: filed for the patient.
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    // On the file page only the first path is filed, under patient 1; the PDFs are never created,
    // as the seam gets the path only.
    w.dropFiles({fx.home->file(QStringLiteral("a.pdf")), fx.home->file(QStringLiteral("b.pdf"))});
    QCOMPARE(filed, QStringList{QStringLiteral("1:a.pdf")});
    // Other pages ignore drops.
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    // On the invoice page the drop is ignored and the seam is not called.
    w.dropFiles({fx.home->file(QStringLiteral("c.pdf"))});
    QCOMPARE(filed.size(), 1);

    // Read-only: nothing changes.
    Prog().ReadOnly = true;
    TfrmPatientendaten ro;
    ro.prepare();
    const QByteArray before = dmData().tbsPatienten->asBlob(QStringLiteral("Bild"));
    // In read-only mode neither a drop nor deletePicture changes the picture or starts editing.
    ro.dropFiles({writePicture(QSize(800, 600))});
    ro.deletePicture();
    QVERIFY(!dmData().tbsPatienten->isEditing());
    QCOMPARE(dmData().tbsPatienten->asBlob(QStringLiteral("Bild")), before);
    ro.pgc->setCurrentIndex(TfrmPatientendaten::PageAkte);
    ro.dropFiles({fx.home->file(QStringLiteral("d.pdf"))});
    QCOMPARE(filed.size(), 1);
    // In read-only mode the navigator's insert button is disabled.
    QVERIFY(!ro.dbNav->button(DbNavigator::Insert)->isEnabled());
    Prog().ReadOnly = false;
}

void TestPatientWindow::savePicture()
{
    TfrmPatientendaten w;
    w.prepare();
    w.savePictureAs();
    // With no stored picture, saving shows a message instead of a save dialog.
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Kein Bild vorhanden"));
    QVERIFY(w.insertPicture(writePicture(QSize(413, 200))));
    const QString target = fx.home->file(QStringLiteral("export.jpg"));
    // The queued path is what the save-file dialog returns.
    fx.dialogs->answer(target);
    w.savePictureAs();
    QCOMPARE(fx.dialogs->last().title, QStringLiteral("Bilddatei speichern unter"));
    QVERIFY(fx.dialogs->shown().last().kind == QStringLiteral("saveFile"));
    QFile out(target);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The written file has the same bytes as the stored blob.
    QCOMPARE(out.readAll(), dmData().tbsPatienten->asBlob(QStringLiteral("Bild")));
    // Already 413 wide: kept at its size.
    QCOMPARE(QImage(target).size(), QSize(413, 200));
}

void TestPatientWindow::printMenu()
{
    QStringList calls;
    // Each print job records the form name, the ID and the name from Patient(), showing that the
    // patient record is filled before printing.
    patientWindows().printForm = [&calls](QWidget *, const QString &form, qint64 id) {
        calls << form + QLatin1Char('/') + QString::number(id) + QLatin1Char('/') + Patient().Name;
    };
    patientWindows().newPrescription = [&calls](QWidget *, const QString &kind) { calls << kind; };
    int resets = 0;
    patientWindows().resetPrescription = [&resets] { ++resets; };
    TfrmPatientendaten w;
    w.prepare();
    w.show();
    QVERIFY(w.btPrint->isVisible());
    // printCommand runs for every non-separator action, hidden ones included, so the three
    // prescription kinds are sent to newPrescription.
    for (QAction *a : w.pmnuPrint->actions())
        if (!a->isSeparator())
            w.printCommand(a->text());
    // Menu texts map to form names: "Adress-Etikett (Etikettendrucker)" prints as "Adressetiketten
    // (Etikettendrucker)".
    QCOMPARE(calls, (QStringList{"RPWS", "RPHM", "RPPV", "Patientenkarteikarte/1/Albers",
                                 "Adressetiketten (Etikettendrucker)/1/Albers", "Behandlungsbescheinigung/1/Albers"}));
    // resetPrescription runs once per command: six commands, six resets.
    QCOMPARE(resets, 6);
    // After the print commands the window is on the patient-file page.
    QCOMPARE(w.pgc->currentIndex(), int(TfrmPatientendaten::PageAkte));
}

void TestPatientWindow::emptyTable()
{
    // With the table refreshed empty, the header labels stay blank and the sum is zero.
    DbQuery(dmData().DataBase, QStringLiteral("DELETE FROM patienten")).exec();
    dmData().tbsPatienten->refresh();
    TfrmPatientendaten w;
    w.prepare();
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageRechnungen);
    QVERIFY(w.lbTitel->text().isEmpty());
    QVERIFY(w.lbPatientNr->text().isEmpty());
    QCOMPARE(w.lbSumme->text(), QStringLiteral("Summe: 0,00 €"));
    // Typing without a patient changes nothing; F4 starts one.
    w.dbName->setText(QStringLiteral("Ohne"));
    emit w.dbName->textEdited(w.dbName->text());
    // Typing while there is no current record does not start editing.
    QVERIFY(!dmData().tbsPatienten->isEditing());
    w.pgc->setCurrentIndex(TfrmPatientendaten::PageHauptdaten);
    QVERIFY(w.handleKey(Qt::Key_F4));
    w.dbName->setText(QStringLiteral("Erster"));
    emit w.dbName->textEdited(w.dbName->text());
    QVERIFY(w.handleKey(Qt::Key_F9));
    QCOMPARE(dmData().tbsPatienten->recordCount(), 1);
    // The new patient has no birth date, so the title is just the name.
    QCOMPARE(w.lbTitel->text(), QStringLiteral("Erster"));
}

void TestPatientWindow::executeRunsModally()
{
    int resets = 0;
    patientWindows().resetPrescription = [&resets] { ++resets; };
    patientWindows().fileCategories = [] { return QStringList{"Labor"}; };
    goTo(2);
    TfrmPatientendaten w;
    bool checked = false;
    // The zero-delay timer fires inside Execute's modal loop, once the window is shown.
    QTimer::singleShot(0, &w, [&] {
        // On entry the window shows the main page, the "<alle>" category and the current patient
        // 2.
        checked = w.isVisible() && w.pgc->currentIndex() == TfrmPatientendaten::PageHauptdaten
            && w.cbKategorie->currentText() == QStringLiteral("<alle>") && w.lbTitel->text() == QStringLiteral("Bruno Berg");
        // Leaving the patient shown on the last one: the table stays there afterwards.
        w.dbNav->next();
        w.btClose->click();
    });
    // Closing with the close button makes Execute return true; resetPrescription ran once during
    // the run.
    QVERIFY(w.Execute());
    QVERIFY(checked);
    QCOMPARE(resets, 1);
    QCOMPARE(dmData().tbsPatienten->currentId(), 3);

    TfrmPatientendaten esc;
    // Esc while browsing ends the modal run, and Execute returns false.
    QTimer::singleShot(0, &esc, [&esc] { esc.handleKey(Qt::Key_Escape); });
    QVERIFY(!esc.Execute());
}

void TestPatientWindow::grab()
{
    // Writing pictures is optional: without the variable the test is skipped and nothing is
    // written.
    const QString folder = qEnvironmentVariable("VELTANA_GRAB");
    if (folder.isEmpty())
        QSKIP("set VELTANA_GRAB to a folder to write pictures of the window");
    // Every seam is connected so the command buttons are shown in the pictures.
    patientWindows().fileCategories = [] { return QStringList{"Labor"}; };
    patientWindows().openEntry = [](QWidget *, PatientRules::EntryAction, qint64) {};
    patientWindows().deleteEntry = [](qint64) { return true; };
    patientWindows().notes = [](QWidget *, qint64) {};
    patientWindows().newPrescription = [](QWidget *, const QString &) {};
    patientWindows().addFileQuiet = [](QWidget *, qint64, const QString &) {};
    patientWindows().newInvoice = [](qint64) {};
    patientWindows().openInvoice = [](qint64) {};
    TfrmPatientendaten w;
    w.prepare();
    QVERIFY(w.insertPicture(writePicture(QSize(800, 600))));
    w.show();
    // One PNG per page, for pages 0 to 3, named patient-0.png to patient-3.png.
    for (int page = 0; page < 4; ++page) {
        w.pgc->setCurrentIndex(page);
        QVERIFY(w.grab().save(folder + QStringLiteral("/patient-%1.png").arg(page)));
    }
}

// QTEST_MAIN creates the application and runs all slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPatientWindow)
#include "test_patientwindow.moc"
