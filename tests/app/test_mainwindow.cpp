/*
 * Tests the main window's logic. It covers how invoice marks are chosen from status and elapsed
 * days, the birth-date check, status bar and title texts with and without an open practice,
 * invoice search, cancelling an invoice, deleting a patient, the hooks that stand in for
 * sub-windows, and the clock text. Every test starts from a fresh DataFixture, and cleanup also
 * resets mainWindowHooks. Dialog answers are queued on the fixture's scripted dialogs before an
 * action, and the shown dialog is read back through last(). openWithInvoices gives the
 * practice-based tests four open invoices to count, filter and search.
 */
#include "DataFixture.h"
#include "app/MainWindowHooks.h"
#include "app/MainWindowMarks.h"
#include "app/TfrmMain.h"
#include "db/DbQuery.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace MainWindowMarks;

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { f.setUp(); }
    // Resetting the hooks matters because the lambdas set in emptyListOpensNewInvoice and
    // patientCommands capture that test's locals by reference and would dangle in the next test.
    void cleanup() { f.tearDown(); mainWindowHooks() = MainWindowHooks(); }
    void invoiceMarks_data();
    void invoiceMarks();
    void futureBirthDate();
    void statusWithoutPractice();
    void statusWithPractice();
    void searchInvoice();
    void cancelInvoice_data();
    void cancelInvoice();
    void deletePatientKeepsInvoices();
    void emptyListOpensNewInvoice();
    void patientCommands();
    void clock();
    void looks();

private:
    void openWithInvoices();
    // init and cleanup run around every test function and every data row, so each row of a
    // data-driven test gets its own laid-down practice.
    DataFixture f;
};

void TestMainWindow::invoiceMarks_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("daysSinceDue");   // today minus the date the mark depends on
    QTest::addColumn<int>("expected");
    const QDate today(2024, 6, 20);
    Q_UNUSED(today)
    QTest::newRow("open, last day of the term") << 0 << 14 << int(InvoiceMark::None);
    QTest::newRow("open, day after the term") << 0 << 15 << int(InvoiceMark::Overdue);
    QTest::newRow("reminder 1 within its term") << 1 << 10 << int(InvoiceMark::None);
    QTest::newRow("reminder 1 after its term") << 1 << 11 << int(InvoiceMark::Reminder);
    QTest::newRow("reminder 2 after its term") << 2 << 11 << int(InvoiceMark::Reminder);
    // Reminder 3, court order and part payment give their mark at 0 days, and paid or cancelled
    // still hold at 100 days, so for these statuses elapsed time does not decide.
    QTest::newRow("reminder 3") << 3 << 0 << int(InvoiceMark::Reminder);
    QTest::newRow("court order") << 4 << 0 << int(InvoiceMark::Reminder);
    QTest::newRow("part payment") << 5 << 0 << int(InvoiceMark::Overdue);
    QTest::newRow("paid") << 6 << 100 << int(InvoiceMark::Paid);
    QTest::newRow("paid cash") << 7 << 100 << int(InvoiceMark::Paid);
    QTest::newRow("not paid") << 8 << 0 << int(InvoiceMark::Locked);
    QTest::newRow("cancelled") << 9 << 100 << int(InvoiceMark::Cancelled);
}

void TestMainWindow::invoiceMarks()
{
    QFETCH(int, status);
    QFETCH(int, daysSinceDue);
    QFETCH(int, expected);
    const QDate today(2024, 6, 20);
    InvoiceRow row;
    row.status = status;
    // All three dates get the same value, so the row holds whichever date invoiceMark consults for
    // the status. For example, 11 days before 2024-06-20 is 2024-06-09.
    row.zahlbarBis = today.addDays(-daysSinceDue);
    row.datumM1 = today.addDays(-daysSinceDue);
    row.datumM2 = today.addDays(-daysSinceDue);
    // invoice term 14 days, reminder term 10 days
    QCOMPARE(int(invoiceMark(row, today, 14, 10)), expected);
}

void TestMainWindow::futureBirthDate()
{
    // Only a strictly later date counts as born in the future; the same day and an invalid QDate
    // both give false.
    QVERIFY(bornInFuture(QDate(2030, 1, 1), QDate(2024, 1, 1)));
    QVERIFY(!bornInFuture(QDate(2024, 1, 1), QDate(2024, 1, 1)));
    QVERIFY(!bornInFuture(QDate(), QDate(2024, 1, 1)));
}

void TestMainWindow::openWithInvoices()
{
    f.layDown("Praxis Am See");
    QVERIFY(f.open("Praxis Am See"));
    DbDataset &r = *dmData().tbRechnungen;
    const QList<QPair<QString, QDate>> invoices = {{"R149", QDate(2024, 1, 3)},
                                                   {"R150", QDate(2024, 2, 3)},
                                                   {"R151", QDate(2024, 3, 3)},
                                                   {"A200", QDate(2024, 4, 3)}};
    // All four invoices are posted with status 0. Three numbers start with R, which is why the R%
    // filter later leaves 3 of 4.
    for (const auto &[number, date] : invoices) {
        r.append();
        r.setValue("Rechnungsnummer", number);
        r.setValue("Datum", date);
        r.setValue("Status", qint64(0));
        QVERIFY(r.post());
    }
    // Moves the dataset back to its first record after the appends, before any window is built on
    // it.
    r.first();
}

void TestMainWindow::statusWithoutPractice()
{
    TfrmMain w;
    // With no practice opened, the title and panel 4 ask the user to choose one, and the page
    // control pgc stays hidden.
    w.RefreshStatus();
    QCOMPARE(w.windowTitle(), QString(" TVK Veltana - [Praxis auswählen]"));
    QCOMPARE(w.statusPanel(4)->text(), QString(" Klicken Sie auf Datei>Praxis auswählen"));
    QVERIFY(w.statusPanel(0)->text().isEmpty());
    QVERIFY(!w.findChild<QWidget *>("pgc")->isVisibleTo(&w));
}

void TestMainWindow::statusWithPractice()
{
    openWithInvoices();
    TfrmMain w;
    w.showPage(TfrmMain::InvoicePage);
    w.RefreshStatus();
    QCOMPARE(w.windowTitle(), QString(" TVK Veltana - [Praxis Am See]"));
    // Panel 0 carries today's date in d.M.yyyy form, so it is compared with the current date, not
    // a fixed one.
    QCOMPARE(w.statusPanel(0)->text(), " " + QDate::currentDate().toString("d.M.yyyy"));
    QCOMPARE(w.statusPanel(1)->text(), QString(" 4 Rechnungen"));
    QVERIFY(w.statusPanel(3)->text().isEmpty());
    QVERIFY(!w.statusShowsLock());

    // The bound parameter P = "R%" drops A200, so the count falls from 4 to 3 and the filter
    // indicator turns on; RefreshStatus must run again to show it.
    dmData().SetInvoiceFilter("Rechnungsnummer LIKE :P", {{"P", "R%"}});
    w.RefreshStatus();
    QCOMPARE(w.statusPanel(1)->text(), QString(" 3 Rechnungen"));
    QVERIFY(w.statusShowsFilter());

    // The read-only flag is only reflected after the next RefreshStatus, which fills panel 3 and
    // sets the lock indicator.
    Prog().ReadOnly = true;
    w.RefreshStatus();
    QCOMPARE(w.statusPanel(3)->text(), QString(" Schreibschutz"));
    QVERIFY(w.statusShowsLock());
}

void TestMainWindow::searchInvoice()
{
    openWithInvoices();
    TfrmMain w;
    auto *entry = w.findChild<QLineEdit *>("eSuchenRechnung");
    // With an empty entry field, SearchInvoice only asks for input through a dialog.
    w.SearchInvoice();
    QCOMPARE(f.dialogs->last().instruction, QString("Rechnung suchen"));
    // Lower-case "r15" matches both R150 and R151, so the match ignores case; on a hit the field
    // is cleared.
    entry->setText("r15");
    w.SearchInvoice();
    // newest first: R151 comes before R150
    QCOMPARE(dmData().tbRechnungen->asString("Rechnungsnummer"), QString("R151"));
    QVERIFY(entry->text().isEmpty());
    // Without a match the current record stays on R151 and the typed text is kept.
    entry->setText("X9");
    w.SearchInvoice();
    QCOMPARE(dmData().tbRechnungen->asString("Rechnungsnummer"), QString("R151"));
    QCOMPARE(entry->text(), QString("X9"));
}

void TestMainWindow::cancelInvoice_data()
{
    // A numeric answer picks a button by index (0 = "Rechnung stornieren", 1 = "Abbrechen"), and a
    // null QVariant stands for closing the dialog; only the first sets status 9, the cancelled
    // status of the invoiceMarks rows.
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("cancel it") << QVariant(0) << 9;
    QTest::newRow("keep it") << QVariant(1) << 0;
    QTest::newRow("closed") << QVariant() << 0;
}

void TestMainWindow::cancelInvoice()
{
    QFETCH(QVariant, answer);
    QFETCH(int, status);
    openWithInvoices();
    TfrmMain w;
    DbDataset &r = *dmData().tbRechnungen;
    QVERIFY(r.locate("Rechnungsnummer", "R150"));
    // The id is kept so the status can be read back with a direct SQL query instead of through the
    // dataset.
    const qint64 id = r.currentId();
    f.dialogs->answer(answer);
    w.CancelInvoice();
    const auto &d = f.dialogs->last();
    QCOMPARE(d.instruction, QString("Rechnung stornieren?"));
    QVERIFY(d.content.startsWith("<B>Rechnung Nr. R150</B><BR><BR>Die Rechnung bleibt in der Datenbank gespeichert"));
    QCOMPARE(d.buttons, QStringList({"Rechnung stornieren", "Abbrechen"}));
    QCOMPARE(r.recordCount(), qint64(4));   // never deleted
    DbQuery q(dmData().DataBase, "SELECT Status FROM rechnungen WHERE ID=:ID");
    q.bind("ID", id);
    QVERIFY(q.openFirst());
    QCOMPARE(int(q.asInteger("Status")), status);
}

void TestMainWindow::deletePatientKeepsInvoices()
{
    openWithInvoices();
    DbDataset &p = *dmData().tbsPatienten;
    p.append();
    p.setValue("Name", "Weg");
    QVERIFY(p.post());
    const qint64 id = p.currentId();
    // The UPDATE has no WHERE clause, so all four invoices are linked to the new patient.
    DbQuery link(dmData().DataBase, "UPDATE rechnungen SET PatientID=:P");
    link.bind("P", id);
    link.exec();
    TfrmMain w;
    f.dialogs->answer(0);
    w.DeletePatient();
    QCOMPARE(f.dialogs->last().instruction, QString("Patient Nr. %1 wirklich löschen?").arg(id));
    // The patient record is gone while all four invoices still carry its id.
    QCOMPARE(p.recordCount(), qint64(0));
    DbQuery q(dmData().DataBase, "SELECT COUNT(*) AS N FROM rechnungen WHERE PatientID=:P");
    q.bind("P", id);
    QVERIFY(q.openFirst());
    QCOMPARE(q.asInteger("N"), qint64(4));
}

void TestMainWindow::emptyListOpensNewInvoice()
{
    f.layDown("Leer");
    QVERIFY(f.open("Leer"));
    QList<qint64> newFor, opened;
    mainWindowHooks().newInvoice = [&](qint64 patient) { newFor << patient; };
    mainWindowHooks().openInvoice = [&](qint64 id) { opened << id; };
    TfrmMain w;
    // In a practice without invoices, OpenCurrentInvoice asks for a new invoice with patient -1
    // and never calls openInvoice.
    w.OpenCurrentInvoice();
    QCOMPARE(newFor, QList<qint64>({-1}));
    QVERIFY(opened.isEmpty());
}

void TestMainWindow::patientCommands()
{
    f.layDown("Pat");
    QVERIFY(f.open("Pat"));
    DbDataset &p = *dmData().tbsPatienten;
    qint64 berg = 0;
    for (const char *name : {"Adam", "Berg", "Cordes"}) {
        p.append();
        p.setValue("Name", name);
        QVERIFY(p.post());
        if (QString(name) == "Berg")
            berg = p.currentId();
    }
    p.first();
    QList<qint64> shown;
    // The stub records which patient is current when the patient window would open, and reports it
    // as shown.
    mainWindowHooks().patientWindow = [&](QWidget *) {
        shown << dmData().tbsPatienten->currentId();
        return true;
    };
    qint64 found = -1;
    // Returning -1 stands for a cancelled search; the test later sets found to Berg's id.
    mainWindowHooks().patientSearch = [&](QWidget *) { return found; };
    TfrmMain w;
    w.SearchPatient();   // cancelled: nothing opens
    QVERIFY(shown.isEmpty());
    found = berg;
    w.SearchPatient();
    QCOMPARE(shown, QList<qint64>({berg}));
    // NewPatient shows the hint and also opens the patient window, which raises shown to two.
    w.NewPatient();
    QCOMPARE(f.dialogs->last().content,
             QString("Klicken Sie zum Einfügen von neuen Patienten\nim Fenster \"Patientendatenblatt\" auf den roten "
                     "Schalter (+)."));
    QCOMPARE(shown.size(), 2);
}

void TestMainWindow::clock()
{
    // Days and months are unpadded, hours and minutes are zero-padded, and seconds are dropped.
    // The week is the ISO week, so 1 Jan 2021 falls in week 53.
    QCOMPARE(TfrmMain::clockText(QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30))),
             QString("KW 11   Fr. 15.3.2024    09:05 Uhr"));
    QCOMPARE(TfrmMain::clockText(QDateTime(QDate(2021, 1, 1), QTime(23, 59))),
             QString("KW 53   Fr. 1.1.2021    23:59 Uhr"));
}

void TestMainWindow::looks()
{
    openWithInvoices();
    TfrmMain w;
    // A fixed size makes the saved screenshot next to the test binary repeatable; the grid must
    // still hold all four invoices.
    w.resize(1100, 600);
    w.showPage(TfrmMain::InvoicePage);
    w.RefreshStatus();
    w.show();
    QVERIFY(w.grab().save(QCoreApplication::applicationDirPath() + "/look_frmMain.png"));
    QCOMPARE(w.findChild<QTableView *>("dbgRechnungen")->model()->rowCount(), 4);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
