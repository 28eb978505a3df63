/*
 * A Qt Test suite that drives the invoice editor, the patient picker and the additional-text
 * dialog through their widgets. The fixture builds a practice database before each test and
 * removes it afterwards. Tests swap in lambdas for the print, patient-pick, additional-text and
 * service-catalogue hooks, and script message answers through f.dialogs. Results are checked in
 * widget texts and also in the rechnungen table via fixture queries. Hooks set on invoiceWindows()
 * are reset right after use, so later tests get the default behaviour.
 */
#include "InvoiceFixture.h"
#include "app/TVKProg.h"
#include "invoicing/InvoiceWindows.h"
#include "invoicing/TfrmPatientenauswahl.h"
#include "invoicing/TfrmRechnungBearbeiten.h"
#include "invoicing/TfrmRechnungText.h"
#include "practice/InvoiceStatus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using PG = PositionsGrid;

// Every test slot shares the fixture member f; Qt Test calls init before each slot and cleanup
// after it, so no slot sees another's data.
class TestInvoiceWindow : public QObject {
    Q_OBJECT
    InvoiceFixture f;

    // Writes a picture of the window when VELTANA_GRAB names a folder.
    static void grab(QWidget &w, const QString &name)
    {
        // With the variable unset, the widget is never shown, so the suite runs without opening
        // windows.
        const QString folder = qEnvironmentVariable("VELTANA_GRAB");
        if (folder.isEmpty())
            return;
        // The widget is shown and pending events are processed so it is laid out before it is
        // rendered to the image.
        w.show();
        QCoreApplication::processEvents();
        w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Row is one-based, so row 1 is table row 0. The cell is made current before its text is set,
    // as a user typing there would do, and the editor's reactions to the change are checked from
    // there.
    static void typeCell(TfrmRechnungBearbeiten &w, int row, int column, const QString &text)
    {
        w.sgRP->setCurrentCell(row - 1, column);
        w.sgRP->item(row - 1, column)->setText(text);
    }

    // Sends a Return press and release to the widget, as the keyboard would.
    static void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

private Q_SLOTS:
    // A failed practice setup fails the test here, before the slot body runs.
    void init() { QVERIFY(f.setUpPractice()); }
    void cleanup() { f.tearDownPractice(); }

    // The service is priced at 20.0 with factor 2.3, giving 46,00 per row; a count of 2 makes
    // 92,00, which is stored as 920000, the amount times 10000.
    void newInvoiceByKeyboard()
    {
        Praxis().NummerVorsatz = QStringLiteral("RE-");
        Praxis().Diagnosefeld = true;
        Praxis().RZahlungszielTage = 14;
        const qint64 pid = f.maxMuster();
        f.addService(QStringLiteral("19.1"), QStringLiteral("Akupunktur"), 20.0, 2.3);
        f.addDiagnosis(7, QStringLiteral("R51"), QStringLiteral("Kopfschmerz"));
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1);
        QCOMPARE(w.lbTitel->text(), QStringLiteral("Neue Rechnung"));
        QCOMPARE(w.eRechnungsnummer->text(), QStringLiteral("<auto>"));
        QCOMPARE(w.lbZaehler->text(), QStringLiteral("(RE-0001)"));
        QVERIFY(!w.ePatientNr->isHidden());
        QVERIFY(!w.lbPatientHinweis->isHidden());
        QVERIFY(!w.btAuswahl->isHidden());
        QVERIFY(w.lbBehandler->isHidden()); // no practitioner in this practice
        QCOMPARE(w.cbAbrechnungsart->itemText(0), QStringLiteral("0=Standardpreis"));
        // A new invoice starts with one row fewer than the grid's default row count.
        QCOMPARE(w.sgRP->rowCount(), PG::DefaultRowCount - 1);
        QVERIFY(!w.btSpeichern->isEnabled());

        // a number that is no patient asks again
        w.ePatientNr->setText(QStringLiteral("999"));
        // Entering an unknown patient number keeps the number field visible and fills no name.
        pressEnter(w.ePatientNr);
        QVERIFY(!w.ePatientNr->isHidden());
        QCOMPARE(w.eName1->text(), QString());

        w.ePatientNr->setText(QString::number(pid));
        pressEnter(w.ePatientNr);
        // A known patient hides the number entry and fills salutation and name; saving only
        // becomes possible once a patient is set.
        QVERIFY(w.ePatientNr->isHidden());
        QCOMPARE(w.eAnrede->text(), QStringLiteral("Herrn"));
        QCOMPARE(w.eName1->text(), QStringLiteral("Dr. Max Muster"));
        QCOMPARE(w.lbPatient->text(), QStringLiteral("Max Muster, geb. 01.02.1960"));
        QVERIFY(w.btSpeichern->isEnabled());

        w.eDiagnoseNr->setText(QStringLiteral("7"));
        pressEnter(w.eDiagnoseNr);
        // Diagnosis 7 is appended after the text already in the field, with "; " between them, and
        // the number field is cleared for the next entry.
        QCOMPARE(w.mDiagnose->toPlainText(), QStringLiteral("Rückenschmerzen; Kopfschmerz"));
        QCOMPARE(w.eDiagnoseNr->text(), QString());

        typeCell(w, 1, PG::ColDatum, QStringLiteral("01.03.2024"));
        // The fee number is typed with a comma, yet it finds the service stored as "19.1", fills
        // description and total, and moves the cursor to the next row's fee number column.
        typeCell(w, 1, PG::ColZiffer, QStringLiteral("19,1"));
        QCOMPARE(w.sgRP->item(0, PG::ColBeschreibung)->text(), QStringLiteral("Akupunktur"));
        QCOMPARE(w.sgRP->item(0, PG::ColGesamt)->text(), QStringLiteral("46,00"));
        QCOMPARE(w.sgRP->currentRow(), 1);
        QCOMPARE(w.sgRP->currentColumn(), int(PG::ColZiffer));
        typeCell(w, 1, PG::ColAnzahl, QStringLiteral("2"));
        QCOMPARE(w.lbBetrag->text(), QStringLiteral("Rechnungsbetrag:   92,00 €"));
        grab(w, QStringLiteral("invoice-editor-new"));

        QTest::mouseClick(w.btSpeichern, Qt::LeftButton);
        // Saving replaces the counter preview with the real number in the title, and disables the
        // button again because nothing is modified.
        QCOMPARE(w.lbTitel->text(), QStringLiteral("Rechnung Nr.  RE-0001"));
        QCOMPARE(w.windowTitle(), QStringLiteral("TVK Veltana - Rechnung  [%1]").arg(w.editor().invoiceId()));
        QVERIFY(w.lbZaehler->isHidden());
        QVERIFY(!w.btSpeichern->isEnabled());
        QCOMPARE(f.column(w.editor().invoiceId(), "Diagnose").toString(), QStringLiteral("Rückenschmerzen; Kopfschmerz"));
        QCOMPARE(f.column(w.editor().invoiceId(), "Rechnungsbetrag").toLongLong(), qint64(920000));
    }

    // Checks how Enter and Down move the cursor through the grid, and how the cell rules apply to
    // committed text.
    void enterMovesThroughCells()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1);
        w.show();
        w.sgRP->setFocus();
        typeCell(w, 1, PG::ColDatum, QStringLiteral("05.03.2024"));
        w.sgRP->setCurrentCell(0, PG::ColPreis);
        // Enter on the price column wraps to the date column of the next row.
        pressEnter(w.sgRP);
        QCOMPARE(w.sgRP->currentRow(), 1);
        QCOMPARE(w.sgRP->currentColumn(), int(PG::ColDatum));
        pressEnter(w.sgRP); // empty date below the first row copies the one above
        QCOMPARE(w.sgRP->item(1, PG::ColDatum)->text(), QStringLiteral("05.03.2024"));
        QCOMPARE(w.sgRP->currentColumn(), int(PG::ColZiffer));
        // typing into a cell editor and pressing Enter commits through the cell rules and moves on
        w.sgRP->setCurrentCell(1, PG::ColFaktor);
        w.sgRP->editItem(w.sgRP->item(1, PG::ColFaktor));
        auto *cellEditor = w.sgRP->viewport()->findChild<QLineEdit *>();
        QVERIFY(cellEditor);
        // A factor typed as "2,34" is committed as "2,3", so the factor is kept to one decimal.
        QTest::keyClicks(cellEditor, QStringLiteral("2,34"));
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits through a queued call
        QCOMPARE(w.sgRP->item(1, PG::ColFaktor)->text(), QStringLiteral("2,3"));
        QCOMPARE(w.sgRP->currentColumn(), int(PG::ColAnzahl));
        QVERIFY(w.editor().isModified());
        // a fee number found in the catalogue puts the cursor on the next row's fee number
        f.addService(QStringLiteral("3"), QStringLiteral("Massage"), 15.0, 1.0);
        // The previous cell editor is only deleted later; flushing deferred deletes stops
        // findChild from returning the closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed cell editor
        w.sgRP->setCurrentCell(2, PG::ColZiffer);
        w.sgRP->editItem(w.sgRP->item(2, PG::ColZiffer));
        cellEditor = w.sgRP->viewport()->findChild<QLineEdit *>();
        QVERIFY(cellEditor);
        cellEditor->clear();
        QTest::keyClicks(cellEditor, QStringLiteral("3"));
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(w.sgRP->item(2, PG::ColBeschreibung)->text(), QStringLiteral("Massage"));
        QCOMPARE(w.sgRP->currentRow(), 3);
        QCOMPARE(w.sgRP->currentColumn(), int(PG::ColZiffer));
        const int rows = w.sgRP->rowCount();
        w.sgRP->setCurrentCell(rows - 1, PG::ColZiffer);
        // Down on the last row appends a new row and moves into it.
        QTest::keyClick(w.sgRP, Qt::Key_Down);
        QCOMPARE(w.sgRP->rowCount(), rows + 1);
        QCOMPARE(w.sgRP->currentRow(), rows);
    }

    // Answer indexes follow the button list Ja, Nein, Abbrechen, and each answer must be set
    // before mayClose asks. Abbrechen keeps the window, Nein closes without saving, and Ja saves
    // one row.
    void closeQuery()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1, f.maxMuster());
        // Opening a new invoice with a patient already counts as a change, so closing asks.
        QVERIFY(w.editor().isModified());
        f.dialogs->answer(2); // Abbrechen
        QVERIFY(!w.mayClose());
        QCOMPARE(f.dialogs->last().instruction, QStringLiteral("Rechnung wurde geändert"));
        QCOMPARE(f.dialogs->last().content, QStringLiteral("Möchten Sie die geänderten Daten speichern?"));
        QCOMPARE(f.dialogs->last().buttons, (QStringList{"Ja", "Nein", "Abbrechen"}));
        f.dialogs->answer(1); // Nein
        QVERIFY(w.mayClose());
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(0));
        f.dialogs->answer(0); // Ja
        QVERIFY(w.mayClose());
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(1));
    }

    // If the user chooses to save but saving fails, the window stays open and the failure message
    // is shown instead.
    void closeQueryKeepsWindowWhenSaveFails()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1);
        w.editor().touch();
        f.dialogs->answer(0); // Ja, but there is no patient
        QVERIFY(!w.mayClose());
        QCOMPARE(f.dialogs->last().content, QStringLiteral("Bitte vor dem Speichern der Rechnung Patient auswählen"));
    }

    // Both rows should lock the editor: a printed invoice with status 0, and status 9 without
    // printing.
    void lockedInvoice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << 0 << true;
        QTest::newRow("cancelled") << 9 << false;
    }
    void lockedInvoice()
    {
        QFETCH(int, status);
        QFETCH(bool, printed);
        DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO rechnungen (Rechnungsnummer, PatientID, Status, Druck) "
                                                    "VALUES ('R-5', 1, :S, :D)"));
        q.bind(QStringLiteral("S"), status);
        q.bind(QStringLiteral("D"), printed);
        q.exec();
        const qint64 id = dmData().DataBase.lastInsertId();
        {
            TfrmRechnungBearbeiten w;
            w.openInvoice(id);
            QVERIFY(!w.sgRP->isEnabled());
            QVERIFY(!w.pnKopf->isEnabled());
            QVERIFY(w.btSpeichern->isHidden());
            QVERIFY(w.btZeileEinfuegen->isHidden());
            QVERIFY(w.rbBar->isHidden());
            QVERIFY(w.btDrucken->isEnabled());
            QVERIFY(w.ePatientNr->isHidden());
            grab(w, QStringLiteral("invoice-editor-locked"));
        }
        // Once the lock is lifted, the same stored invoice opens editable.
        LiftInvoiceLock();
        TfrmRechnungBearbeiten w;
        w.openInvoice(id);
        QVERIFY(w.sgRP->isEnabled());
        QVERIFY(!w.btSpeichern->isHidden());
    }

    // An invoice with no services refuses to print and prints nothing.
    void printing()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1, f.maxMuster());
        w.printInvoice(QStringLiteral("Rechnung B"));
        QCOMPARE(f.dialogs->last().content, QStringLiteral("Rechnung leer. Bitte zunächst Leistungen eintragen."));
        QVERIFY(f.printed.isEmpty());
        typeCell(w, 1, PG::ColBeschreibung, QStringLiteral("Beratung"));
        typeCell(w, 1, PG::ColAnzahl, QStringLiteral("1"));
        typeCell(w, 1, PG::ColPreis, QStringLiteral("30"));
        // A price typed as "30" is reformatted to two decimals with a comma.
        QCOMPARE(w.sgRP->item(0, PG::ColPreis)->text(), QStringLiteral("30,00"));
        // the print job marks the row as printed; the editor shows it locked afterwards
        invoicePrinting().print = [this](qint64 id, const QString &form) {
            f.printed << QString::number(id) + QLatin1Char(':') + form;
            DbQuery q(dmData().DataBase, QStringLiteral("UPDATE rechnungen SET Druck=1 WHERE ID=:ID"));
            q.bind(QStringLiteral("ID"), id);
            q.exec();
        };
        // The print menu has three entries; the second one prints form B.
        const QList<QAction *> items = w.pmDrucken->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(1)->text(), QStringLiteral("Rechnung - Formular B"));
        items.at(1)->trigger();
        // Printing a new invoice saves it first, so a real id reaches the print hook.
        QVERIFY(w.editor().invoiceId() > 0);
        QCOMPARE(f.printed, QStringList{QString::number(w.editor().invoiceId()) + QStringLiteral(":Rechnung B")});
        QVERIFY(!w.sgRP->isEnabled());
    }

    void additionalText()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1, f.maxMuster());
        QString shownOpening;
        // The hook sees the invoice number and the current opening text, and returns new texts
        // through its reference parameters.
        invoiceWindows().additionalText = [&](QWidget *, const QString &number, QString &opening, QString &closing) {
            shownOpening = number + QLatin1Char('|') + opening;
            opening = QStringLiteral("Zeile 1\nZeile 2");
            closing = QStringLiteral("Schluss 1\nSchluss 2");
            return true;
        };
        QTest::mouseClick(w.btZusatztext, Qt::LeftButton);
        // The default hooks are restored at once, so a failing compare below cannot leave the
        // lambda with its dangling captures in place.
        invoiceWindows() = InvoiceWindows();
        // a new invoice is saved first, so the dialog can name its number
        QCOMPARE(shownOpening, QStringLiteral("0001|"));
        // The opening text is stored with <BR> line breaks and the closing text with CRLF; the
        // ForDialog accessors turn both back into plain newlines.
        QCOMPARE(w.editor().openingText, QStringLiteral("Zeile 1<BR>Zeile 2"));
        QCOMPARE(w.editor().closingText, QStringLiteral("Schluss 1\r\nSchluss 2"));
        QVERIFY(w.editor().isModified());
        // Once additional text exists, the button is marked in red through its style sheet.
        QVERIFY(w.btZusatztext->styleSheet().contains(QStringLiteral("#c00000")));
        QCOMPARE(w.editor().openingTextForDialog(), QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(w.editor().closingTextForDialog(), QStringLiteral("Schluss 1\nSchluss 2"));
    }

    void cashChoice()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1, f.maxMuster());
        // A new invoice defaults to bank transfer; choosing cash sets the PaidCash status and its
        // label.
        QVERIFY(w.rbUeberweisung->isChecked());
        QTest::mouseClick(w.rbBar, Qt::LeftButton);
        QCOMPARE(w.editor().status(), InvoiceStatus::PaidCash);
        QCOMPARE(w.lbStatus->text(), QStringLiteral("Bar Bezahlt"));
    }

    // The help button shows the input help text, and the diagnosis plus button opens the diagnosis
    // entry message.
    void helpTexts()
    {
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1);
        QTest::mouseClick(w.btHilfe, Qt::LeftButton);
        QCOMPARE(f.dialogs->last().instruction, QStringLiteral("Hilfe Rechnungseingabe"));
        QVERIFY(f.dialogs->last().content.startsWith(QStringLiteral("<B>Datumseingabe (mögliche Eingaben):</B>")));
        QVERIFY(f.dialogs->last().content.endsWith(QStringLiteral("Minus-Schalter = aktuelle Zeile löschen.")));
        QTest::mouseClick(w.btDiagnosePlus, Qt::LeftButton);
        QCOMPARE(f.dialogs->last().instruction, QStringLiteral("Diagnosen eingeben"));
    }

    void patientPicker()
    {
        const qint64 a = f.addPatient({{"Name", "Zeller"}, {"Vorname", "Zoe"}});
        const qint64 b = f.addPatient({{"Name", "Abel"}, {"Vorname", "Anna"}, {"Geburtsdatum", QDate(1990, 5, 6)}});
        TfrmPatientenauswahl picker;
        // The list is sorted so that Abel comes before Zeller and is selected first; column 1
        // shows "Name, Vorname".
        QCOMPARE(picker.dbgPatienten->model()->rowCount(), 2);
        QCOMPARE(picker.dbgPatienten->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pat.-Nr."));
        QCOMPARE(picker.dbgPatienten->model()->index(0, 1).data().toString(), QStringLiteral("Abel, Anna"));
        QCOMPARE(picker.currentPatientId(), b);
        Q_UNUSED(a);

        // The pick hook returns patient b, so the click fills the invoice without showing the
        // picker.
        invoiceWindows().pickPatient = [b](QWidget *) { return b; };
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1);
        QTest::mouseClick(w.btAuswahl, Qt::LeftButton);
        invoiceWindows() = InvoiceWindows();
        QCOMPARE(w.editor().patientId(), b);
        // The address field shows the first name before the last name, unlike the picker's list.
        QCOMPARE(w.eName1->text(), QStringLiteral("Anna Abel"));
    }

    void serviceCatalogueTakeOver()
    {
        f.addService(QStringLiteral("3"), QStringLiteral("Massage"), 15.0, 1.0);
        // The catalogue hook only takes services over in "Auswahl" mode with a target; otherwise
        // it reports false.
        catalogueWindows().services = [](const QString &mode, PositionsTarget *target) {
            return mode == QStringLiteral("Auswahl") && target
                && ServiceCatalogue_takeOver(target);
        };
        TfrmRechnungBearbeiten w;
        w.openInvoice(-1, f.maxMuster());
        w.sgRP->setCurrentCell(0, PG::ColZiffer);
        QTest::mouseClick(w.btLeistungen, Qt::LeftButton);
        QCOMPARE(w.sgRP->item(0, PG::ColBeschreibung)->text(), QStringLiteral("Massage"));
        // Fee number 3 at price 15.0 and factor 1.0 gives 15,00 on the current row and as the
        // invoice total.
        QCOMPARE(w.lbBetrag->text(), QStringLiteral("Rechnungsbetrag:   15,00 €"));
    }

    void additionalTextDialog()
    {
        TfrmRechnungText d(QStringLiteral("RE-7"), QStringLiteral("A\nB"), QStringLiteral("C"));
        // The dialog title puts a single space before the number, while the editor title uses two.
        QCOMPARE(d.lbTitel->text(), QStringLiteral("Rechnung Nr. RE-7"));
        QCOMPARE(d.opening(), QStringLiteral("A\nB"));
        d.mAbschlusstext->setPlainText(QStringLiteral("D"));
        QCOMPARE(d.closing(), QStringLiteral("D"));
        grab(d, QStringLiteral("invoice-text"));
    }

    void placementRemembered()
    {
        // FRL, FRT, FRR and FRB hold the left, top, right and bottom edges; the rectangle is built
        // from the corner points (20,30) and (819,629).
        Prog().FRL = 20;
        Prog().FRT = 30;
        Prog().FRR = 819;
        Prog().FRB = 629;
        TfrmRechnungBearbeiten w;
        QCOMPARE(w.geometry(), QRect(QPoint(20, 30), QPoint(819, 629)));
        w.openInvoice(-1);
        w.setGeometry(QRect(40, 50, 900, 700));
        // Closing writes the geometry back; 40 + 900 - 1 gives right edge 939.
        w.close();
        QCOMPARE(Prog().FRL, 40);
        QCOMPARE(Prog().FRR, 939);
    }

private:
    // Static, so the lambda without captures can call it; it is defined after the catalogue header
    // is included.
    static bool ServiceCatalogue_takeOver(PositionsTarget *target);
};

#include "catalogues/ServiceCatalogue.h"

// Takes over catalogue entry "3" into the target grid and returns whether that succeeded.
bool TestInvoiceWindow::ServiceCatalogue_takeOver(PositionsTarget *target)
{
    return ServiceCatalogue::takeOver(QStringLiteral("3"), *target);
}

// Creates the application object and runs every private slot in order; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestInvoiceWindow)
#include "test_invoicewindow.moc"
