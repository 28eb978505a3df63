/*
 * Drives InvoiceEditor without a window against an InvoiceFixture practice. It covers grid editing
 * and totals, fee number and diagnosis lookup, patient fill, saving with the invoice counter,
 * loading with status and lock, row operations and the defaults of a new invoice. Each test gets a
 * fresh practice from init and cleanup. Rows are set through fillRow, which edits a copy of the
 * grid and hands it back with setGrid, while editCell goes through the editor's per-cell handling.
 * Amounts are checked both as raw Money with four decimal places and as formatted text, so the
 * difference between summing and rounding shows.
 */
#include "InvoiceFixture.h"
#include "db/Schema.h"
#include "db/TVKOptions.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using PG = PositionsGrid;

class TestInvoiceEditor : public QObject {
    Q_OBJECT
    InvoiceFixture f;

    // A new invoice for Max Muster with the rows given as (Ziffer, Beschreibung, Faktor, Anzahl, Preis).
    static void fillRow(InvoiceEditor &e, int row, const QStringList &cells)
    {
        // Writes the given cells into one row in the column order Ziffer, Beschreibung, Faktor,
        // Anzahl, Preis. When the row is the last row or beyond, the grid grows to row + 2 rows so
        // an empty row stays below it; for example, row 1 of a two-row grid grows the grid to
        // three rows.
        const int cols[] = {PG::ColZiffer, PG::ColBeschreibung, PG::ColFaktor, PG::ColAnzahl, PG::ColPreis};
        PositionsGrid g = e.grid();
        if (row >= g.rowCount() - 1)
            g.setRowCount(row + 2);
        for (int i = 0; i < cells.size(); ++i)
            g.setCell(row, cols[i], cells.at(i));
        e.setGrid(g);
    }

    // The tests set RNummer to 7 and expect 8 after an automatic number has been drawn, and 7
    // after a typed one.
    static int counter() { return TVKPraxis::drawCounter(dmData().DataBase, false); }

private Q_SLOTS:
    void init() { QVERIFY(f.setUpPractice()); }
    void cleanup() { f.tearDownPractice(); }

    void totals_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("amount");
        // 2,3 × 2 × 19,99 = 91,954. The total keeps this unrounded as raw 919540, while the Gesamt
        // cell shows 91,95.
        QTest::newRow("single line not rounded")
            << QList<QStringList>{{"1.1", "Beratung", "2,3", "2", "19,99"}} << qint64(919540) << "91,95"
            << "Rechnungsbetrag:   91,95 €";
        // Two such lines sum to 183,908 before rounding, so the amount reads 183,91, not 2 × 91,95
        // = 183,90.
        QTest::newRow("lines summed before rounding")
            << QList<QStringList>{{"1.1", "Beratung", "2,3", "2", "19,99"}, {"1.1", "Beratung", "2,3", "2", "19,99"}}
            << qint64(1839080) << "91,95" << "Rechnungsbetrag:   183,91 €";
        // The P1 line with an empty factor counts as 1 × 10,00 and goes to Auslagen; the fee line
        // gives 20,00 of Honorar.
        QTest::newRow("expenses split")
            << QList<QStringList>{{"P1", "Produkt", "", "1", "10,00"}, {"1.1", "Beratung", "1", "1", "20,00"}}
            << qint64(300000) << "10,00" << "Rechnungsbetrag:   30,00 €  (Honorar: 20,00 € +  Auslagen: 10,00 €)";
        // An M number is not split off as an expense, so no breakdown is shown.
        QTest::newRow("M counts as fee")
            << QList<QStringList>{{"M1", "Material", "1", "1", "10,00"}} << qint64(100000) << "10,00"
            << "Rechnungsbetrag:   10,00 €";
        // Factor 0 is used as 1 for the sum: 1 × 3 × 5,00 = 15,00.
        QTest::newRow("factor 0 counts 1, cell kept")
            << QList<QStringList>{{"1", "Beratung", "0", "3", "5,00"}} << qint64(150000) << "15,00"
            << "Rechnungsbetrag:   15,00 €";
        // Count 0 contributes nothing and leaves Gesamt empty.
        QTest::newRow("count 0 adds nothing, Gesamt untouched")
            << QList<QStringList>{{"1", "Beratung", "1", "0", "5,00"}} << qint64(0) << "" << "Rechnungsbetrag:   0,00 €";
    }
    void totals()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(qint64, total);
        InvoiceEditor e;
        e.startNew();
        // Data rows start at 1 because row 0 holds the column headers.
        for (int i = 0; i < rows.size(); ++i)
            fillRow(e, i + 1, rows.at(i));
        QCOMPARE(e.totals().total.raw(), total);
        QFETCH(QString, firstLine);
        QFETCH(QString, amount);
        QCOMPARE(e.grid().cell(1, PG::ColGesamt), firstLine);
        QCOMPARE(e.amountText(), amount);
    }

    void dateCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("rejected");
        // Four digits are read as day and month, with the remembered year 2023.
        QTest::newRow("ddmm takes remembered year") << "2503" << "25.03.2023" << false;
        QTest::newRow("dotted") << "1.2.24" << "01.02.2024" << false;
        // "+" is not accepted as a date here and brings up the error dialog.
        QTest::newRow("plus after 31.01 is no date") << "+" << "" << true;
        QTest::newRow("letters") << "abc" << "" << true;
    }
    void dateCell()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(bool, rejected);
        // The remembered entry date supplies the year for short input.
        SetRememberedEntryDate(QDate(2023, 1, 31));
        InvoiceEditor e;
        e.startNew();
        // editCell returns false on rejection and the cell stays empty, yet the editor counts as
        // modified in every case.
        QCOMPARE(e.editCell(1, PG::ColDatum, typed), !rejected);
        QCOMPARE(e.grid().cell(1, PG::ColDatum), cell);
        QCOMPARE(f.dialogs->shown().size(), rejected ? 1 : 0);
        if (rejected) {
            QCOMPARE(f.dialogs->last().title, QStringLiteral("Uuppps"));
            QCOMPARE(f.dialogs->last().content, QStringLiteral("ungültiges Datum"));
        }
        QVERIFY(e.isModified());
    }

    void enterInEmptyDateCopiesRowAbove()
    {
        InvoiceEditor e;
        e.startNew();
        e.editCell(1, PG::ColDatum, QStringLiteral("03.04.2024"));
        // Row 2 has an empty date, so it takes the date of row 1.
        e.copyDateFromAbove(2);
        QCOMPARE(e.grid().cell(2, PG::ColDatum), QStringLiteral("03.04.2024"));
        e.copyDateFromAbove(1); // the first row has nothing above
        QCOMPARE(e.grid().cell(1, PG::ColDatum), QStringLiteral("03.04.2024"));
    }

    void numberCells()
    {
        // Prices round to two decimals and accept a dot; text that is not a number becomes 0,00.
        QCOMPARE(InvoiceEditor::priceCellText(QStringLiteral("19,989")), QStringLiteral("19,99"));
        QCOMPARE(InvoiceEditor::priceCellText(QStringLiteral("12.5")), QStringLiteral("12,50"));
        QCOMPARE(InvoiceEditor::priceCellText(QStringLiteral("abc")), QStringLiteral("0,00"));
        // Factors keep one decimal. Fee numbers are trimmed and written with a dot.
        QCOMPARE(InvoiceEditor::factorCellText(QStringLiteral("2,34")), QStringLiteral("2,3"));
        QCOMPARE(InvoiceEditor::factorCellText(QStringLiteral("x")), QStringLiteral("0,0"));
        QCOMPARE(InvoiceEditor::feeNumberText(QStringLiteral(" 19,1 ")), QStringLiteral("19.1"));
    }

    void feeNumberLooksUpService()
    {
        // Preis3 33,50 differs from Preis 20,00, so the lookup under billing kind 3 shows which
        // price group is used.
        f.addService(QStringLiteral("19.1"), QStringLiteral("Akupunktur"), 20.0, 2.3, 33.5);
        InvoiceEditor e;
        e.startNew();
        e.abrechnungsart = 3;
        QCOMPARE(e.grid().rowCount(), PG::DefaultRowCount);
        // the last but one row: a row is inserted before the last
        const int row = PG::DefaultRowCount - 2;
        // Input with a comma becomes 19.1 before the catalogue lookup.
        e.editCell(row, PG::ColZiffer, QStringLiteral("19,1"));
        QCOMPARE(e.grid().cell(row, PG::ColZiffer), QStringLiteral("19.1"));
        QCOMPARE(e.grid().cell(row, PG::ColBeschreibung), QStringLiteral("Akupunktur"));
        // A factor taken from the catalogue is written with two decimals, unlike factorCellText's
        // one.
        QCOMPARE(e.grid().cell(row, PG::ColFaktor), QStringLiteral("2,30"));
        QCOMPARE(e.grid().cell(row, PG::ColAnzahl), QStringLiteral("1"));
        QCOMPARE(e.grid().cell(row, PG::ColPreis), QStringLiteral("33,50"));
        // Editing the last but one row adds a row, and the cursor moves to the Ziffer of the next
        // row.
        QCOMPARE(e.grid().rowCount(), PG::DefaultRowCount + 1);
        QCOMPARE(e.currentRow(), row + 1);
        QCOMPARE(e.currentColumn(), int(PG::ColZiffer));
        // 2,30 × 1 × 33,50 = 77,05.
        QCOMPARE(e.totals().total, Money::fromDouble(77.05));
        QVERIFY(e.isModified());
    }

    void unknownFeeNumberKeepsRow()
    {
        InvoiceEditor e;
        e.startNew();
        fillRow(e, 1, {"", "Eigene Leistung", "1", "2", "7,00"});
        // An unknown number is normalised, but the row's own text and price stay: 2 × 7,00 =
        // 14,00.
        e.editCell(1, PG::ColZiffer, QStringLiteral("99,9"));
        QCOMPARE(e.grid().cell(1, PG::ColZiffer), QStringLiteral("99.9"));
        QCOMPARE(e.grid().cell(1, PG::ColBeschreibung), QStringLiteral("Eigene Leistung"));
        QCOMPARE(e.totals().total, Money::fromDouble(14.0));
        // emptying the fee number empties the row
        e.editCell(1, PG::ColZiffer, QStringLiteral(" "));
        QCOMPARE(e.grid().cell(1, PG::ColBeschreibung), QString());
        QCOMPARE(e.grid().cell(1, PG::ColPreis), QString());
        QCOMPARE(e.totals().total, Money());
    }

    void zeroCatalogPriceLeavesPriceCell()
    {
        // A catalogue price of 0 does not replace the 12,00 already typed.
        f.addService(QStringLiteral("5"), QStringLiteral("Gespräch"), 0.0, 1.0);
        InvoiceEditor e;
        e.startNew();
        fillRow(e, 1, {"", "", "", "", "12,00"});
        e.editCell(1, PG::ColZiffer, QStringLiteral("5"));
        QCOMPARE(e.grid().cell(1, PG::ColBeschreibung), QStringLiteral("Gespräch"));
        QCOMPARE(e.grid().cell(1, PG::ColPreis), QStringLiteral("12,00"));
    }

    void patientFill()
    {
        const qint64 max = f.maxMuster();
        const qint64 rg = f.addPatient({{"Anrede", "Frau"},
                                        {"Vorname", "Erika"},
                                        {"Name", "Kind"},
                                        {"RGAnrede", "Herr"},
                                        {"RGName1", "Hans Kind"},
                                        {"RGName2", "c/o Praxis"},
                                        {"RGStrasse", "Weg 2"},
                                        {"RGPLZ", "54321"},
                                        {"RGOrt", "Anderswo"}});
        InvoiceEditor e;
        e.startNew(max);
        QCOMPARE(e.patientId(), max);
        // The label carries the birth date when the patient has one. Anrede Herr becomes Herrn,
        // and name1 joins Titel, Vorname and Name.
        QCOMPARE(e.patientLabel, QStringLiteral("Max Muster, geb. 01.02.1960"));
        QCOMPARE(e.recipient.anrede, QStringLiteral("Herrn"));
        QCOMPARE(e.recipient.name1, QStringLiteral("Dr. Max Muster"));
        QCOMPARE(e.recipient.name2, QString());
        QCOMPARE(e.recipient.ort, QStringLiteral("Musterstadt"));
        QCOMPARE(e.diagnose, QStringLiteral("Rückenschmerzen"));

        // The second patient has RG fields, so the recipient comes from them rather than from the
        // patient's own name, and the label has no date.
        QVERIFY(e.fillPatient(rg));
        QCOMPARE(e.patientLabel, QStringLiteral("Erika Kind"));
        QCOMPARE(e.recipient.anrede, QStringLiteral("Herrn"));
        QCOMPARE(e.recipient.name1, QStringLiteral("Hans Kind"));
        QCOMPARE(e.recipient.name2, QStringLiteral("c/o Praxis"));
        QCOMPARE(e.recipient.strasse, QStringLiteral("Weg 2"));
        QCOMPARE(e.recipient.plz, QStringLiteral("54321"));

        // an unknown number empties the recipient but never drops unsaved positions' flag
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        // touch marks the editor modified, and the failed fill must keep that state.
        e.touch();
        // An unknown ID returns false, sets the patient ID to -1 and clears both the recipient and
        // the diagnosis.
        QVERIFY(!e.fillPatient(rg + 100));
        QCOMPARE(e.patientId(), qint64(-1));
        QCOMPARE(e.recipient.name1, QString());
        QCOMPARE(e.diagnose, QString());
        QVERIFY(e.isModified());
    }

    void overlongPatientNameStillSaves()
    {
        const qint64 id = f.addPatient({{"Namenszusatz", "Freifrau von"},
                                        {"Titel", "Prof. Dr."},
                                        {"Vorname", "Adelheid Karoline Mechthild"},
                                        {"Name", "Hohenzollern-Sigmaringen"}});
        InvoiceEditor e;
        e.startNew(id);
        // Namenszusatz, Titel, Vorname and Name together exceed 50 characters. name1 is cut to 50,
        // so the later save does not fail.
        QCOMPARE(e.recipient.name1.size(), 50);
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
    }

    void saveNumbers_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("practitioner");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("counterAfter");
        // Counter 7 with prefix RE- gives RE-0007 and advances the counter to 8. A typed number is
        // stored as typed and leaves the counter at 7.
        QTest::newRow("auto") << "RE-" << "<auto>" << -1 << "RE-0007" << 8;
        QTest::newRow("typed") << "RE-" << "X-1" << -1 << "X-1" << 7;
        // {B} is replaced by a practitioner digit: practitioner 1 gives R2-0007, and the typed
        // A{B} with practitioner -1 is stored as A1.
        QTest::newRow("practitioner in prefix") << "R{B}-" << "<auto>" << 1 << "R2-0007" << 8;
        QTest::newRow("typed with practitioner") << "" << "A{B}" << -1 << "A1" << 7;
    }
    void saveNumbers()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, typed);
        QFETCH(int, practitioner);
        QFETCH(QString, stored);
        QFETCH(int, counterAfter);
        Praxis().NummerVorsatz = prefix;
        Praxis().Behandler1 = QStringLiteral("A");
        Praxis().Behandler2 = QStringLiteral("B");
        Options().WriteInteger(QStringLiteral("ZAEHLER"), QStringLiteral("RNummer"), 7);
        InvoiceEditor e;
        e.startNew(f.maxMuster());
        e.number = typed;
        e.practitioner = practitioner;
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        QCOMPARE(e.number, stored);
        QCOMPARE(f.column(e.invoiceId(), "Rechnungsnummer").toString(), stored);
        QCOMPARE(counter(), counterAfter);
        QVERIFY(!e.isModified());
        QCOMPARE(e.titleText(), QStringLiteral("Rechnung Nr.  ") + stored);
        // After saving, the title shows the stored number and the caption shows the new ID.
        QCOMPARE(e.captionText(), QStringLiteral("TVK Veltana - Rechnung  [%1]").arg(e.invoiceId()));
    }

    void saveWritesColumns()
    {
        // With a 14-day payment term, ZahlbarBis is 01.03.2024 + 14 days = 15.03.2024.
        Praxis().RZahlungszielTage = 14;
        const qint64 pid = f.maxMuster();
        InvoiceEditor e;
        e.startNew(pid);
        e.date = QDate(2024, 3, 1);
        e.abrechnungsart = 2;
        e.openingText = QStringLiteral("Vorab<BR>Text");
        e.closingText = QStringLiteral("Ende\r\nZeile");
        // Cash payment stores Zahlungsart 1 and status PaidCash.
        e.setCash(true);
        fillRow(e, 1, {"P1", "Produkt", "", "1", "10,00"});
        fillRow(e, 2, {"1.1", "Beratung", "2,3", "2", "19,99"});
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        const qint64 id = e.invoiceId();
        QVERIFY(id > 0);
        QCOMPARE(f.column(id, "PatientID").toLongLong(), pid);
        QCOMPARE(f.column(id, "Patient").toString(), QStringLiteral("Max Muster, geb. 01.02.1960"));
        QCOMPARE(f.column(id, "EmpfaengerAnrede").toString(), QStringLiteral("Herrn"));
        QCOMPARE(f.column(id, "EmpfaengerName1").toString(), QStringLiteral("Dr. Max Muster"));
        QCOMPARE(f.column(id, "Abrechnungsart").toInt(), 2);
        QCOMPARE(f.column(id, "Zahlungsart").toInt(), 1);
        QCOMPARE(f.column(id, "Status").toInt(), InvoiceStatus::PaidCash);
        // 10,00 + 91,954 = 101,954, raw 1019540.
        QCOMPARE(f.column(id, "Rechnungsbetrag").toLongLong(), qint64(1019540));
        QCOMPARE(f.column(id, "Datum").toString(), QStringLiteral("2024-03-01"));
        QCOMPARE(f.column(id, "ZahlbarBis").toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(f.column(id, "Eingangstext").toString(), QStringLiteral("Vorab<BR>Text"));
        QCOMPARE(f.column(id, "Ausgangstext").toString(), QStringLiteral("Ende\r\nZeile"));
        QVERIFY(f.column(id, "BehandlerID").isNull()); // no practitioner in this practice
        // Positions are stored as a blob, which PositionsGrid::fromBlob must read back.
        const auto g = PositionsGrid::fromBlob(f.column(id, "Leistungen").toByteArray());
        QVERIFY(g);
        QCOMPARE(g->cell(2, PG::ColGesamt), QStringLiteral("91,95"));
        QCOMPARE(g->cell(1, PG::ColZiffer), QStringLiteral("P1"));

        // saving again changes the same row
        e.editCell(2, PG::ColAnzahl, QStringLiteral("1"));
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        QCOMPARE(e.invoiceId(), id);
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(1));
        QCOMPARE(f.column(id, "Rechnungsbetrag").toLongLong(), qint64(559770));
    }

    void saveNeedsPatientAndNumber()
    {
        InvoiceEditor e;
        e.startNew();
        // The refused saves leave no invoice row and the counter still at 1.
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::NoPatient);
        QCOMPARE(f.dialogs->last().content, QStringLiteral("Bitte vor dem Speichern der Rechnung Patient auswählen"));
        e.fillPatient(f.maxMuster());
        // A number of only spaces counts as missing.
        e.number = QStringLiteral("  ");
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::NoNumber);
        QCOMPARE(f.dialogs->last().content, QStringLiteral("Bitte geben Sie zunächst eine Rechnungs-Nr. ein."));
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(0));
        QCOMPARE(counter(), 1);
    }

    void failedSaveGivesNumberBack()
    {
        Options().WriteInteger(QStringLiteral("ZAEHLER"), QStringLiteral("RNummer"), 7);
        InvoiceEditor e;
        e.startNew(f.maxMuster());
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        e.recipient.name1 = QString(60, QLatin1Char('x')); // longer than the column: the post fails
        f.dialogs->clear();
        // The failed save gives its number back: the ID stays -1, the number returns to <auto>,
        // the counter returns to 7 and the editor stays modified.
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Failed);
        QVERIFY(f.dialogs->texts().contains(QStringLiteral("Rechnung konnte nicht gespeichert werden")));
        QCOMPARE(e.invoiceId(), qint64(-1));
        QCOMPARE(e.number, QStringLiteral("<auto>"));
        QVERIFY(e.isModified());
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(0));
        QCOMPARE(counter(), 7);
        // corrected, the next save takes the same number
        e.recipient.name1 = QStringLiteral("Max Muster");
        // The retried save draws the same 7 again, as 0007.
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        QCOMPARE(e.number, QStringLiteral("0007"));
        QCOMPARE(counter(), 8);
    }

    void savesInvoiceOutsideListFilter()
    {
        InvoiceEditor e;
        e.startNew(f.maxMuster());
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        const qint64 id = e.invoiceId();
        // The list filter now excludes this invoice, yet loading and saving still reach it by ID.
        dmData().SetInvoiceFilter(QStringLiteral("ID<>:X"), {{QStringLiteral("X"), id}});
        InvoiceEditor again;
        QVERIFY(again.load(id));
        again.editCell(1, PG::ColAnzahl, QStringLiteral("3"));
        // 3 × 10,00 = 30,00 updates the same row, raw 300000.
        QCOMPARE(again.save(), InvoiceEditor::SaveResult::Saved);
        QCOMPARE(again.invoiceId(), id);
        QCOMPARE(f.count("SELECT COUNT(*) FROM rechnungen"), qint64(1));
        QCOMPARE(f.column(id, "Rechnungsbetrag").toLongLong(), qint64(300000));
    }

    void loadRoundTrip()
    {
        Praxis().Behandler1 = QStringLiteral("A");
        Praxis().Behandler2 = QStringLiteral("B");
        InvoiceEditor e;
        e.startNew(f.maxMuster());
        e.practitioner = 1;
        e.number = QStringLiteral("R-1");
        e.diagnose = QStringLiteral("Diagnose X");
        fillRow(e, 1, {"1.1", "Beratung", "2,3", "2", "19,99"});
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Saved);
        const qint64 id = e.invoiceId();

        InvoiceEditor l;
        QVERIFY(l.load(id));
        QVERIFY(!l.isModified());
        QVERIFY(!l.isLocked());
        QCOMPARE(l.number, QStringLiteral("R-1"));
        QCOMPARE(l.practitioner, 1);
        QCOMPARE(l.diagnose, QStringLiteral("Diagnose X"));
        QCOMPARE(l.patientId(), e.patientId());
        QCOMPARE(l.recipient.name1, QStringLiteral("Dr. Max Muster"));
        // Totals are recomputed from the loaded grid: raw 919540, as in totals.
        QCOMPARE(l.totals().total.raw(), qint64(919540));
        QCOMPARE(l.grid().cell(1, PG::ColBeschreibung), QStringLiteral("Beratung"));
        QCOMPARE(l.statusText(), QStringLiteral("Offen"));
        // An ID without a row fails to load.
        QVERIFY(!l.load(id + 1000));
    }

    void loadStatusAndLock_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("locked");
        // Status 2 shows DatumM2 and status 5 shows ZahlungDatum from the inserted row, while
        // status 4 shows no date. Being printed or having status 9 locks the invoice.
        QTest::newRow("reminder 2") << 2 << false << "Mahnung 2    10.04.2024" << false;
        QTest::newRow("part paid") << 5 << false << "Teilzahlung    20.04.2024" << false;
        QTest::newRow("court order has no date") << 4 << false << "Mahnbescheid" << false;
        QTest::newRow("printed") << 0 << true << "Offen" << true;
        QTest::newRow("cancelled") << 9 << false << "Storniert" << true;
    }
    void loadStatusAndLock()
    {
        QFETCH(int, status);
        QFETCH(bool, printed);
        QFETCH(QString, statusText);
        QFETCH(bool, locked);
        // The row is inserted by SQL without the editor, so load sees exactly these columns.
        DbQuery q(dmData().DataBase,
                  QStringLiteral("INSERT INTO rechnungen (Rechnungsnummer, Status, Druck, DatumM2, ZahlungDatum) "
                                 "VALUES ('R-9', :S, :D, '2024-04-10', '2024-04-20')"));
        q.bind(QStringLiteral("S"), status);
        q.bind(QStringLiteral("D"), printed);
        q.exec();
        const qint64 id = dmData().DataBase.lastInsertId();
        InvoiceEditor e;
        QVERIFY(e.load(id));
        QCOMPARE(e.statusText(), statusText);
        QCOMPARE(e.isLocked(), locked);
        // LiftInvoiceLock() unlocks each of these cases.
        LiftInvoiceLock();
        QVERIFY(!e.isLocked());
    }

    void loadOldEightColumnLayout()
    {
        // An eight-column layout without a Faktor column.
        QJsonArray cells{QJsonArray{"ID", "POS", "Datum", "Ziffer", "Leistungsbeschreibung", "Anzahl", "Preis", "Gesamt"},
                         QJsonArray{"", "", "01.02.2024", "1.1", "Beratung", "2", "10,00", "20,00"}};
        QJsonObject o{{"format", "grid"}, {"version", 1}, {"cols", 8}, {"rows", 2}, {"cells", cells}};
        DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO rechnungen (Rechnungsnummer, Leistungen) VALUES ('A', :L)"));
        q.bind(QStringLiteral("L"), QJsonDocument(o).toJson(QJsonDocument::Compact));
        q.exec();
        InvoiceEditor e;
        QVERIFY(e.load(dmData().DataBase.lastInsertId()));
        // On load a Faktor column is inserted: its header reads Faktor, data rows are empty, and
        // the total is 2 × 10,00 = 20,00.
        QCOMPARE(e.grid().cell(0, PG::ColFaktor), QStringLiteral("Faktor"));
        QCOMPARE(e.grid().cell(1, PG::ColFaktor), QString());
        QCOMPARE(e.grid().cell(1, PG::ColAnzahl), QStringLiteral("2"));
        QCOMPARE(e.totals().total, Money::fromDouble(20.0));
    }

    void unreadablePositionsAreNeverOverwritten()
    {
        DbQuery q(dmData().DataBase,
                  QStringLiteral("INSERT INTO rechnungen (Rechnungsnummer, PatientID, Leistungen) VALUES ('A', 1, :L)"));
        // Bytes that cannot be read as a grid.
        q.bind(QStringLiteral("L"), QByteArray("\x01\x02garbage"));
        q.exec();
        const qint64 id = dmData().DataBase.lastInsertId();
        InvoiceEditor e;
        QVERIFY(e.load(id));
        QVERIFY(f.dialogs->last().content.startsWith(QStringLiteral("Die Rechnungspositionen können nicht gelesen werden")));
        // Even with locks lifted the editor stays locked, and save fails without touching the
        // stored bytes.
        LiftInvoiceLock();
        QVERIFY(e.isLocked());
        QCOMPARE(e.save(), InvoiceEditor::SaveResult::Failed);
        QCOMPARE(f.column(id, "Leistungen").toByteArray(), QByteArray("\x01\x02garbage"));
    }

    void deleteRow()
    {
        InvoiceEditor e;
        e.startNew();
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        fillRow(e, 2, {"2", "Massage", "1", "1", "5,00"});
        const int rows = e.grid().rowCount();
        e.setCurrentCell(2, PG::ColZiffer);
        // Answers are button indices: 1 is Abbrechen, 0 is Löschen.
        f.dialogs->answer(1); // Abbrechen
        QVERIFY(!e.deleteCurrentRow());
        QCOMPARE(e.grid().rowCount(), rows);
        const auto &asked = f.dialogs->last();
        QCOMPARE(asked.instruction, QStringLiteral("Rechnungsposition löschen"));
        // The question shows the row's Ziffer, here 2.
        QCOMPARE(asked.content, QStringLiteral("Möchten Sie die aktuelle Rechnungsposition aus der Tabelle löschen?<BR><br>   2"));
        QCOMPARE(asked.buttons, (QStringList{"Löschen", "Abbrechen"}));
        f.dialogs->answer(0); // Löschen
        QVERIFY(e.deleteCurrentRow());
        QCOMPARE(e.grid().rowCount(), rows - 1);
        QCOMPARE(e.totals().total, Money::fromDouble(10.0));
        // a row without description goes without a question
        f.dialogs->clear();
        e.setCurrentCell(3, PG::ColZiffer);
        QVERIFY(e.deleteCurrentRow());
        QCOMPARE(f.dialogs->shown().size(), 0);
        QCOMPARE(e.grid().rowCount(), rows - 2);
    }

    void insertRowBelow()
    {
        InvoiceEditor e;
        e.startNew();
        fillRow(e, 1, {"1", "Beratung", "1", "1", "10,00"});
        fillRow(e, 2, {"2", "Massage", "1", "1", "5,00"});
        // Inserting below row 1 puts an empty row at 2, shifts Massage to row 3 and moves the
        // cursor to the new row's Datum.
        e.setCurrentCell(1, PG::ColPreis);
        e.insertRowBelow();
        QCOMPARE(e.currentRow(), 2);
        QCOMPARE(e.currentColumn(), int(PG::ColDatum));
        QCOMPARE(e.grid().cell(2, PG::ColBeschreibung), QString());
        QCOMPARE(e.grid().cell(3, PG::ColBeschreibung), QStringLiteral("Massage"));
        QVERIFY(e.isModified());
    }

    void diagnoses()
    {
        f.addDiagnosis(12, QStringLiteral("M54.5"), QStringLiteral("Kreuzschmerz"));
        f.addDiagnosis(13, QStringLiteral("R51"), QStringLiteral("Kopfschmerz"));
        InvoiceEditor e;
        e.startNew();
        e.diagnose = QStringLiteral("Vorbefund");
        // Lookup works by Nummer (12) and by Ziffer (R51); each result is appended to the existing
        // text with "; ".
        QVERIFY(e.addDiagnosis(QStringLiteral("12")));
        QVERIFY(e.addDiagnosis(QStringLiteral("R51")));
        QVERIFY(e.addDiagnosis(QStringLiteral("12"))); // found, but already there
        // An unknown number or Ziffer returns false and adds nothing.
        QVERIFY(!e.addDiagnosis(QStringLiteral("99")));
        QVERIFY(!e.addDiagnosis(QStringLiteral("XYZ")));
        // The entry found by its Ziffer carries that code in parentheses.
        QCOMPARE(e.diagnose, QStringLiteral("Vorbefund; Kreuzschmerz; Kopfschmerz (R51)"));
        QVERIFY(e.isModified());
    }

    void paymentKind()
    {
        InvoiceEditor e;
        e.startNew();
        // A new invoice shows no status text until a payment kind is set.
        QCOMPARE(e.statusText(), QString());
        e.setCash(true);
        QCOMPARE(e.status(), InvoiceStatus::PaidCash);
        QCOMPARE(e.statusText(), QStringLiteral("Bar Bezahlt"));
        e.setCash(false);
        QCOMPARE(e.status(), InvoiceStatus::Open);
        QCOMPARE(e.statusText(), QStringLiteral("Offen"));
        QVERIFY(e.isModified());
    }

    void prefillFromOrder()
    {
        InvoiceEditor e;
        e.startNew(f.maxMuster());
        InvoiceOrderPrefill order;
        order.diagnose = QStringLiteral("Lumbago");
        order.prescriber = QStringLiteral("Dr. Beispiel");
        order.orderDate = QDate(2024, 2, 3);
        // Treatment dates separated by ";" appear in the closing text joined by ", ".
        order.treatmentDates = QStringLiteral("05.02.2024;07.02.2024");
        order.therapy = QStringLiteral("Manuelle Therapie");
        order.count = QStringLiteral("6");
        e.prefillFromOrder(order);
        QCOMPARE(e.diagnose, QStringLiteral("Lumbago"));
        QCOMPARE(e.openingText, QStringLiteral("Behandlung aufgrund der Verordnung von Dr. Beispiel vom 03.02.2024."));
        QCOMPARE(e.closingText, QStringLiteral("Behandlungsdatum: 05.02.2024, 07.02.2024"));
        QCOMPARE(e.grid().cell(1, PG::ColBeschreibung), QStringLiteral("Manuelle Therapie"));
        QCOMPARE(e.grid().cell(1, PG::ColAnzahl), QStringLiteral("6"));
        // Without treatment dates no closing text is written.
        order.treatmentDates.clear();
        InvoiceEditor noDates;
        noDates.startNew();
        noDates.prefillFromOrder(order);
        QCOMPARE(noDates.closingText, QString());
    }

    void newInvoiceDefaults()
    {
        // Billing kind 4 becomes the default. The practitioner choices hold only Dr. Zwei, and the
        // new invoice takes index 0.
        Praxis().Standardabrechnungsart = 4;
        Praxis().Behandler2 = QStringLiteral("Dr. Zwei");
        Praxis().Preisgruppe4 = QStringLiteral("PKV2");
        Options().WriteInteger(QStringLiteral("ZAEHLER"), QStringLiteral("RNummer"), 42);
        Praxis().NummerVorsatz = QStringLiteral("RE-");
        InvoiceEditor e;
        e.startNew();
        QCOMPARE(e.number, QStringLiteral("<auto>"));
        QCOMPARE(e.date, QDate::currentDate());
        QCOMPARE(e.abrechnungsart, 4);
        QCOMPARE(e.practitioner, 0);
        QCOMPARE(InvoiceEditor::practitionerChoices(), QStringList{QStringLiteral("Dr. Zwei")});
        QCOMPARE(InvoiceEditor::billingKindChoices().value(4), QStringLiteral("4=PKV2"));
        QCOMPARE(InvoiceEditor::billingKindChoices().value(0), QStringLiteral("0=Standardpreis"));
        // The preview shows the counter 42 padded to four digits behind the prefix, in
        // parentheses.
        QCOMPARE(e.counterPreview(), QStringLiteral("(RE-0042)"));
        QCOMPARE(e.titleText(), QStringLiteral("Neue Rechnung"));
        QCOMPARE(e.grid().rowCount(), PG::DefaultRowCount);
        QVERIFY(!e.isModified());
    }
};

QTEST_MAIN(TestInvoiceEditor)
#include "test_invoiceeditor.moc"
