/*
 * Tests the services catalogue. It covers how saving a row derives group and position from Nummer
 * and normalises factor and prices, and how invoice amounts and lookups pick a price by billing
 * kind. It checks how a lookup result is written into an invoice grid and the bulk actions with
 * their confirmation dialogs. It also covers XML export and import with their merge and rejection
 * rules, price-group names and list printing. Each test starts from a fresh practice, seeds rows
 * through addService and checks results by querying the database directly, plus the dialogs and
 * print jobs the fixture records; GridTarget stands in for the invoice editor so takeOver can be
 * observed without a window.
 */
#include "CatalogueFixture.h"
#include "catalogues/PositionsTarget.h"
#include "catalogues/ServiceCatalogue.h"
#include "catalogues/ServiceLookup.h"
#include "db/PositionsGrid.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Seed record for addService: a null preis or faktor is stored as SQL null, and gruppen fills
// Preis1, Preis2, … in order, leaving later groups unset.
struct Service {
    QString nummer;
    QString bezeichnung;
    QVariant preis;  // double or null
    QVariant faktor; // double or null
    QVariantList gruppen = {}; // Preis1.. as doubles
};

// Appends through the practice's Leistungen dataset, so whatever the dataset does on post happens
// as in the application. Returns 0 when post fails, otherwise the new row's ID, which tests check
// is positive and pass to stored().
qint64 addService(const Service &s)
{
    DbDataset &t = *dmData().tbLeistungen;
    t.append();
    t.setValue("Nummer", s.nummer);
    t.setValue("Bezeichnung", s.bezeichnung);
    if (s.preis.isNull())
        t.setNull("Preis");
    else
        t.setValue("Preis", Money::fromDouble(s.preis.toDouble()));
    if (s.faktor.isNull())
        t.setNull("Faktor");
    else
        t.setValue("Faktor", s.faktor.toDouble());
    for (int i = 0; i < s.gruppen.size(); ++i)
        t.setValue(QStringLiteral("Preis%1").arg(i + 1), Money::fromDouble(s.gruppen[i].toDouble()));
    if (!t.post())
        return 0;
    return t.currentId();
}

// Reads one column of one row straight from the database, bypassing the dataset, so the value is
// what was actually saved. A missing row gives a marker string instead of null, so it cannot pass
// for a stored null. The field name is spliced into the SQL text.
QVariant stored(qint64 id, const QString &field)
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT %1 FROM leistungen WHERE ID=:ID").arg(field));
    q.bind("ID", id);
    return q.openFirst() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
}

// The invoice editor's grid as a matrix.
struct GridTarget : PositionsTarget {
    // Starts with four rows and row 1 current. row and column record where takeOver moves the
    // cursor, and totals counts requests to recompute the sum.
    PositionsGrid grid{4};
    int kind = 0;
    int row = 1;
    int column = 0;
    int totals = 0;
    int billingKind() const override { return kind; }
    int rowCount() const override { return grid.rowCount(); }
    int currentRow() const override { return row; }
    void setCell(int r, int c, const QString &text) override { grid.setCell(r, c, text); }
    void insertRow(int before) override { grid.insertRow(before); }
    void setCurrentCell(int r, int c) override { row = r; column = c; }
    void recomputeTotal() override { ++totals; }
};

} // namespace

class TestServices : public QObject {
    Q_OBJECT

    CatalogueFixture fx;

private Q_SLOTS:
    // Each test gets an empty practice; cleanup removes it again.
    void init() { QVERIFY(fx.setUpPractice()); }
    void cleanup() { fx.tearDownPractice(); }

    void positionFromNummer_data()
    {
        QTest::addColumn<QString>("nummer");
        QTest::addColumn<int>("gruppe");
        QTest::addColumn<int>("posnr");
        // The part before the first point becomes the group and the next part the position, with
        // further parts ignored; a non-numeric group gives 0, and a comma splits nothing.
        QTest::newRow("19.1.2") << "19.1.2" << 19 << 1;
        QTest::newRow("19") << "19" << 19 << 0;
        QTest::newRow("A.1") << "A.1" << 0 << 1;
        QTest::newRow("comma is no separator") << "19,1" << 0 << 0;
    }
    void positionFromNummer()
    {
        QFETCH(QString, nummer);
        QFETCH(int, gruppe);
        QFETCH(int, posnr);
        // Price and factor are fixed at 1.0, so only Nummer varies between rows.
        const qint64 id = addService({nummer, "x", 1.0, 1.0});
        QVERIFY(id > 0);
        QCOMPARE(stored(id, "Gruppe").toInt(), gruppe);
        QCOMPARE(stored(id, "POSNR").toInt(), posnr);
    }

    void factorAndPricesOnSaving_data()
    {
        QTest::addColumn<QVariant>("faktor");
        QTest::addColumn<double>("expected");
        // On saving, 0.05, a missing factor and a negative one all become 1.0, while 0.1 and 2.3
        // are kept.
        QTest::newRow("0.05") << QVariant(0.05) << 1.0;
        QTest::newRow("empty") << QVariant() << 1.0;
        QTest::newRow("0.1 stays") << QVariant(0.1) << 0.1;
        QTest::newRow("2.3 stays") << QVariant(2.3) << 2.3;
        QTest::newRow("negative") << QVariant(-2.0) << 1.0;
    }
    void factorAndPricesOnSaving()
    {
        QFETCH(QVariant, faktor);
        QFETCH(double, expected);
        // Zero prices are stored as null after saving; only Preis2 keeps a value, 12.50 stored as
        // the raw Money of 1250 cents.
        const qint64 id = addService({"1", "Untersuchung", 0.0, faktor, {0.0, 12.5, 0.0, 0.0, 0.0, 0.0}});
        QVERIFY(id > 0);
        QCOMPARE(stored(id, "Faktor").toDouble(), expected);
        QVERIFY(stored(id, "Preis").isNull());
        QVERIFY(stored(id, "Preis1").isNull());
        QCOMPARE(stored(id, "Preis2").toLongLong(), Money::fromCents(1250).raw());
        QVERIFY(stored(id, "Preis3").isNull());
    }

    // Unlike Preis and Preis1 to Preis6, a zero in Preis7 and Preis8 is stored as 0 rather than
    // null.
    void preis7And8KeepZero()
    {
        DbDataset &t = *dmData().tbLeistungen;
        t.append();
        t.setValue("Nummer", "7");
        t.setValue("Preis7", Money());
        t.setValue("Preis8", Money());
        QVERIFY(t.post());
        QCOMPARE(stored(t.currentId(), "Preis7"), QVariant(qint64(0)));
        QCOMPARE(stored(t.currentId(), "Preis8"), QVariant(qint64(0)));
    }

    // New rows start with Faktor 1.0 and Aktiv set before anything is written; cancel discards the
    // appended row.
    void newRowDefaults()
    {
        DbDataset &t = *dmData().tbLeistungen;
        t.append();
        QCOMPARE(t.asFloat("Faktor"), 1.0);
        QVERIFY(t.asBool("Aktiv"));
        t.cancel();
        DbDataset &d = *dmData().tbDiagnosen;
        d.append();
        QVERIFY(d.asBool("Aktiv"));
        d.cancel();
    }

    void invoiceAmount_data()
    {
        QTest::addColumn<QVariant>("preis");
        QTest::addColumn<QVariant>("faktor");
        QTest::addColumn<qint64>("cents");
        // 20.00 × 2.3 gives 46.00 and 12.30 × 1.8 gives 22.14; a missing factor counts as 1 and a
        // missing price gives 0.
        QTest::newRow("20.00 x 2.3") << QVariant(Money::fromCents(2000).raw()) << QVariant(2.3) << qint64(4600);
        QTest::newRow("no factor") << QVariant(Money::fromCents(2000).raw()) << QVariant() << qint64(2000);
        QTest::newRow("no price") << QVariant() << QVariant(2.3) << qint64(0);
        QTest::newRow("12.30 x 1.8") << QVariant(Money::fromCents(1230).raw()) << QVariant(1.8) << qint64(2214);
    }
    void invoiceAmount()
    {
        QFETCH(QVariant, preis);
        QFETCH(QVariant, faktor);
        QFETCH(qint64, cents);
        QCOMPARE(serviceInvoiceAmount(preis, faktor), Money::fromCents(cents));
    }

    void invoiceAmountOfTheCurrentRow()
    {
        DbDataset &t = *dmData().tbLeistungen;
        t.append();
        t.setValue("Nummer", "1");
        t.setValue("Preis", Money::fromCents(2000));
        t.setValue("Faktor", 2.3);
        // Rechnungsbetrag uses the dataset's current values, including unsaved edits.
        QCOMPARE(Rechnungsbetrag(t), Money::fromCents(4600)); // also while editing
        t.setNull("Faktor");
        QCOMPARE(Rechnungsbetrag(t), Money::fromCents(2000));
        t.cancel();
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("bezeichnung");
        QTest::addColumn<qint64>("cents");
        // Lookup treats comma and point in Nummer as equal both ways. Kind 0 reads Preis and kinds
        // 3 and 6 read Preis3 and Preis6 (13.00, 16.00). Kinds 9 and -1 find nothing at all, while
        // a kind whose group has no price still finds the service with price 0.
        QTest::newRow("comma finds point") << "19,1" << 0 << "Punkt" << qint64(1000);
        QTest::newRow("point finds point") << "19.1" << 0 << "Punkt" << qint64(1000);
        QTest::newRow("point finds comma") << "20.4" << 0 << "Komma" << qint64(500);
        QTest::newRow("kind 3 = Preis3") << "19.1" << 3 << "Punkt" << qint64(1300);
        QTest::newRow("kind 6 = Preis6") << "19,1" << 6 << "Punkt" << qint64(1600);
        QTest::newRow("kind 9 = nothing") << "19.1" << 9 << "" << qint64(0);
        QTest::newRow("kind -1 = nothing") << "19.1" << -1 << "" << qint64(0);
        QTest::newRow("unknown") << "99" << 0 << "" << qint64(0);
        QTest::newRow("no price in group") << "20,4" << 2 << "Komma" << qint64(0);
    }
    void lookup()
    {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, bezeichnung);
        QFETCH(qint64, cents);
        // The first service has group prices 11 to 16; the second has none, so any group kind
        // gives 0 for it.
        QVERIFY(addService({"19.1", "Punkt", 10.0, 2.3, {11.0, 12.0, 13.0, 14.0, 15.0, 16.0}}));
        QVERIFY(addService({"20,4", "Komma", 5.0, 1.0}));
        const TLeistungsdaten s = LookupService(typed, kind);
        QCOMPARE(s.Bezeichnung, bezeichnung);
        QCOMPARE(s.Preis, Money::fromCents(cents));
        QCOMPARE(s.found(), !bezeichnung.isEmpty());
        // Faktor is compared as a float, the type of the lookup result's field.
        if (s.found() && bezeichnung == "Punkt")
            QCOMPARE(s.Faktor, 2.3f);
    }

    void lookupOfPreis7()
    {
        DbDataset &t = *dmData().tbLeistungen;
        t.append();
        t.setValue("Nummer", "P1");
        t.setValue("Bezeichnung", "Produkt");
        t.setValue("Preis7", Money::fromCents(777));
        QVERIFY(t.post());
        // Kind 7 reads Preis7. Kind 8 still finds the service, with a zero price because Preis8
        // was never set.
        QCOMPARE(LookupService("P1", 7).Preis, Money::fromCents(777));
        QCOMPARE(LookupService("P1", 8).Preis, Money());
        QVERIFY(LookupService("P1", 8).found());
    }

    void lookupWithoutPracticeIsEmpty()
    {
        // With the practice closed the lookup reports nothing found.
        dmData().ClosePractice();
        QVERIFY(!LookupService("1", 0).found());
    }

    void takeOverFillsTheCurrentRow()
    {
        // For kind 2 the price comes from Preis2 (12.50). Factor and price cells are written with
        // a decimal comma and two decimals, and the count cell with "1". The cursor moves to the
        // next row's Ziffer column and the total is recomputed once.
        QVERIFY(addService({"19.1", "Punkt", 10.0, 2.3, {11.0, 12.5}}));
        GridTarget g;
        g.kind = 2;
        g.row = 1;
        QVERIFY(ServiceCatalogue::takeOver("19.1", g));
        QCOMPARE(g.grid.cell(1, PositionsGrid::ColZiffer), QString("19.1"));
        QCOMPARE(g.grid.cell(1, PositionsGrid::ColBeschreibung), QString("Punkt"));
        QCOMPARE(g.grid.cell(1, PositionsGrid::ColFaktor), QString("2,30"));
        QCOMPARE(g.grid.cell(1, PositionsGrid::ColAnzahl), QString("1"));
        QCOMPARE(g.grid.cell(1, PositionsGrid::ColPreis), QString("12,50"));
        QCOMPARE(g.grid.rowCount(), 4); // row 1 was not the last but one
        QCOMPARE(g.row, 2);
        QCOMPARE(g.column, int(PositionsGrid::ColZiffer));
        QCOMPARE(g.totals, 1);
    }

    // Preis4 is empty, so the existing price cell stays. Because the current row is the last but
    // one, an empty row is inserted before the last, and the cursor moves onto it.
    void takeOverWithoutPriceKeepsThePriceCell()
    {
        QVERIFY(addService({"5", "Beratung", 9.3, 1.0}));
        GridTarget g;
        g.kind = 4; // Preis4 is empty
        g.grid.setCell(2, PositionsGrid::ColPreis, "7,00");
        g.row = 2; // the last but one of 4 rows
        QVERIFY(ServiceCatalogue::takeOver("5", g));
        QCOMPARE(g.grid.cell(2, PositionsGrid::ColPreis), QString("7,00"));
        QCOMPARE(g.grid.cell(2, PositionsGrid::ColBeschreibung), QString("Beratung"));
        QCOMPARE(g.grid.rowCount(), 5); // an empty row was inserted before the last
        QVERIFY(g.grid.cell(3, PositionsGrid::ColBeschreibung).isEmpty());
        QCOMPARE(g.row, 3);
    }

    // An unknown billing kind makes takeOver return false before touching any cell or the total.
    void takeOverWithAnInvalidBillingKindChangesNothing()
    {
        QVERIFY(addService({"5", "Beratung", 9.3, 1.0}));
        GridTarget g;
        g.kind = 9;
        QVERIFY(!ServiceCatalogue::takeOver("5", g));
        QVERIFY(g.grid.cell(1, PositionsGrid::ColBeschreibung).isEmpty());
        QCOMPARE(g.totals, 0);
    }

    // Each bulk action asks a yes/no question titled with the program title. answer(true) queues
    // "yes", after which the dataset is re-read so its current row shows the new Aktiv value. A
    // "no" leaves the rows as they were.
    void activateAndDeactivate()
    {
        const qint64 a = addService({"1", "a", 1.0, 1.0});
        const qint64 b = addService({"2", "b", 1.0, 1.0});
        fx.dialogs->answer(true);
        QVERIFY(ServiceCatalogue::deactivateAll());
        QCOMPARE(fx.dialogs->last().content, QString("Möchten Sie alle Leistungen deaktivieren (A=nicht ankreuzt)?"));
        QCOMPARE(fx.dialogs->last().title, Prog().ProgramTitle);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Aktiv=1"), 0);
        QVERIFY(!dmData().tbLeistungen->asBool("Aktiv")); // the table was refreshed

        fx.dialogs->answer(false);
        QVERIFY(!ServiceCatalogue::activateAll());
        QCOMPARE(fx.dialogs->last().content, QString("Möchten Sie alle Leistungen aktivieren (A=ankreuzt)?"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Aktiv=1"), 0);

        fx.dialogs->answer(true);
        QVERIFY(ServiceCatalogue::activateAll());
        QVERIFY(stored(a, "Aktiv").toBool() && stored(b, "Aktiv").toBool());
    }

    // Group 2's price is copied into Preis for every service that has one; the product without
    // group prices keeps its 8.00. A second run with group 1 overwrites Preis again, with 12.30.
    void priceFromGroupKeepsOwnPriceWithoutGroupPrice()
    {
        const qint64 a = addService({"1", "a", 19.0, 1.0, {12.3, 25.6}});
        const qint64 b = addService({"P1", "Produkt", 8.0, 1.0});
        fx.dialogs->answer(true);
        QVERIFY(ServiceCatalogue::priceFromGroup(2));
        QCOMPARE(fx.dialogs->last().content,
                 QString("Möchten Sie für alle Leistungen den Preis der GebüH max übernehmen?"));
        QCOMPARE(stored(a, "Preis").toLongLong(), Money::fromCents(2560).raw());
        QCOMPARE(stored(b, "Preis").toLongLong(), Money::fromCents(800).raw());
        fx.dialogs->answer(true);
        QVERIFY(ServiceCatalogue::priceFromGroup(1));
        QCOMPARE(stored(a, "Preis").toLongLong(), Money::fromCents(1230).raw());
    }

    // A second connection opens the same database file, begins a transaction and runs an UPDATE,
    // holding the write lock. activateAll then fails and reports this in a message dialog. The
    // rollback at the end releases the lock.
    void bulkFailureIsReported()
    {
        addService({"1", "a", 1.0, 1.0});
        // Another program holds the write lock: the statement fails and says so.
        DbConnection other;
        other.open(Schema::databasePath(dmData().PracticeFolder()));
        other.begin();
        DbQuery w(other, "UPDATE leistungen SET Art=1");
        w.exec();
        fx.dialogs->answer(true);
        QVERIFY(!ServiceCatalogue::activateAll());
        QCOMPARE(fx.dialogs->last().kind, QString("message"));
        QCOMPARE(fx.dialogs->last().content, QString("Problem: Leistungen konnten nicht aktiviert werden."));
        other.rollback();
    }

    // The question uses a warning icon and two buttons; without a queued answer it cancels.
    // answer(0) picks the first button, "Löschen", which empties both the table and the dataset.
    void clearTableAsksFirst()
    {
        addService({"1", "a", 1.0, 1.0});
        addService({"2", "b", 1.0, 1.0});
        QVERIFY(!ServiceCatalogue::clearAll()); // default button: Abbrechen
        const auto &asked = fx.dialogs->last();
        QCOMPARE(asked.instruction, QString("Tabelle wirklich löschen?"));
        QCOMPARE(asked.buttons, QStringList({"Löschen", "Abbrechen"}));
        QCOMPARE(asked.icon, DialogIcon::Warning);
        QVERIFY(asked.content.startsWith("Alle Einträge in der Tabelle werden komplett gelöscht.<br><br><b>Achtung:"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen"), 2);
        fx.dialogs->answer(0);
        QVERIFY(ServiceCatalogue::clearAll());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen"), 0);
        QVERIFY(dmData().tbLeistungen->isEmpty());
    }

    void exportThenImportIntoAnEmptyPractice()
    {
        // Covers varied group prices, an XML-special Bezeichnung, a multi-line Beschreibung and an
        // inactive row, to show what survives an export and import into another practice.
        addService({"1", "Untersuchung", 19.0, 2.3, {12.3, 25.6, 25.6, 21.76, 20.28, 18.95}});
        addService({"9.1", "Wegegeld", 3.1, 1.0, {3.1}});
        addService({"A.1", "Beschreibung & <Sonderzeichen> \"ä\"", 0.1234, 1.0});
        dmData().tbLeistungen->first();
        dmData().tbLeistungen->edit();
        dmData().tbLeistungen->setValue("Beschreibung", "Zeile 1\nZeile 2");
        dmData().tbLeistungen->setValue("Aktiv", false);
        QVERIFY(dmData().tbLeistungen->post());
        const QString file = fx.home->file("leistungen.xml");
        QString error;
        QVERIFY2(ServiceCatalogue::exportTo(file, &error), qPrintable(error));

        // Lists each row's exchanged columns ordered by Nummer, writing a marker for null so null
        // and empty text stay distinct. Aktiv is not among them.
        const auto snapshot = [] {
            QStringList rows;
            DbQuery q(dmData().DataBase, "SELECT Nummer, Bezeichnung, Beschreibung, Preis, Faktor, Preis1, Preis2, "
                                         "Preis3, Preis4, Preis5, Preis6, Gruppe, POSNR FROM leistungen ORDER BY Nummer");
            for (q.open(); !q.eof(); q.next()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cells << (q.isNull(i) ? "<null>" : q.value(i).toString());
                rows << cells.join('|');
            }
            return rows;
        };
        const QStringList before = snapshot();
        // The second practice starts with an empty Leistungen table.
        QVERIFY(fx.switchTo("Zweite"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen"), 0);
        const auto result = ServiceCatalogue::importFrom(file);
        QVERIFY(result.read);
        QCOMPARE(result.inserted, 3);
        QCOMPARE(snapshot(), before);
        // Aktiv is not carried: new rows are active
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Aktiv=1"), 3);
        QCOMPARE(dmData().tbLeistungen->recordCount(), 3); // the window's table sees them

        // the same file again updates instead of duplicating
        const auto again = ServiceCatalogue::importFrom(file);
        // A repeated import matches every entry by Ziffer and updates it, leaving the data
        // identical.
        QCOMPARE(again.updated, 3);
        QCOMPARE(again.inserted, 0);
        QCOMPARE(snapshot(), before);
    }

    void exportedFileShape()
    {
        // The practice's name for price group 3 appears in the file header as P3.
        Praxis().Preisgruppe3 = "PKV eins";
        addService({"19.1", "Punkt", 10.0, 2.3, {0.0, 12.5}});
        const QString file = fx.home->file("shape.xml");
        QVERIFY(ServiceCatalogue::exportTo(file, nullptr));
        const QString xml = CatalogueFixture::fileText(file);
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TVK-Veltana-Leistungen>"));
        QVERIFY(xml.contains("<Programm>" + Prog().ProgramTitle + "</Programm>"));
        QVERIFY(xml.contains("<Praxis>Praxis</Praxis>"));
        QVERIFY(QRegularExpression("<Datum>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d</Datum>").match(xml).hasMatch());
        QVERIFY(xml.contains("<P3>PKV eins</P3>"));
        // Each entry carries the active flag, group and position as attributes. Numbers are
        // written with a point and without trailing zeros (10, 2.3, 12.5).
        QVERIFY(xml.contains("<Leistung A=\"True\" G=\"19\" P=\"1\">"));
        QVERIFY(xml.contains("<Ziffer>19.1</Ziffer>"));
        QVERIFY(xml.contains("<Faktor>2.3</Faktor>"));
        QVERIFY(xml.contains("<Preis>10</Preis>"));
        QVERIFY(xml.contains("<P2>12.5</P2>"));
        // The header may hold group-name elements such as P1, so the absence of P1 is checked only
        // in the entries part. A zero group price is left out.
        const QString services = xml.mid(xml.indexOf("<Leistungen>"));
        QVERIFY(!services.contains("<P1>")); // no price in group 1
        QVERIFY(!xml.contains("<Beschreibung>")); // empty text left out
    }

    void controlCharactersDoNotSpoilTheFile()
    {
        // The Bezeichnung embeds two control characters. The exported file must still import, and
        // the stored name has them removed.
        addService({"1", QString("Kopf") + QChar(7) + "schmerz" + QChar(0x1b), 5.0, 1.0});
        const QString file = fx.home->file("steuer.xml");
        QVERIFY(ServiceCatalogue::exportTo(file, nullptr));
        QVERIFY(fx.switchTo("Zweite"));
        QCOMPARE(ServiceCatalogue::importFrom(file).inserted, 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Bezeichnung='Kopfschmerz'"), 1);
    }

    void exportWithDialogAsksAndReports()
    {
        addService({"1", "a", 1.0, 1.0});
        const QString file = fx.home->file("Verzeichnis");
        // recordPaths records the start path and filter of each file dialog. The answered path has
        // no extension, and the export appends ".xml".
        PathRecordingDialogs &d = fx.recordPaths();
        d.answer(file);
        QVERIFY(ServiceCatalogue::exportWithDialog());
        const auto &shown = d.shown();
        QCOMPARE(shown[0].kind, QString("saveFile"));
        QCOMPARE(shown[0].title, QString("Leistungen exportieren..."));
        // The dialog starts at the default file name in the export folder under the home
        // directory; the success notice quotes the full saved path.
        QCOMPARE(d.paths[0], CatalogueExchange::exportFolder() + "/Leistungsverzeichnis.xml");
        QVERIFY(d.paths[0].startsWith(QDir::homePath())); // the (test) user's documents
        QVERIFY(d.filters[0].startsWith("XML-Datendatei (*.xml"));
        QVERIFY(QFile::exists(file + ".xml"));
        QCOMPARE(fx.dialogs->last().instruction, QString("Leistungen exportiert"));
        QCOMPARE(fx.dialogs->last().content,
                 "Das Leistungsverzeichnis wurden in eine Datendatei im XML-Format gespeichert:<br><br><b>" + file
                     + ".xml</b><br><br>Über die Importfunktion können Sie hieraus die gespeicherten Leistungen "
                       "später wieder einlesen oder in andere Praxen übernehmen.");
    }

    void exportIntoAMissingFolderFails()
    {
        // The folders in this path do not exist, so saving fails with a message and the call
        // returns false.
        const QString file = fx.home->file("gibt/es/nicht.xml");
        fx.dialogs->answer(file);
        QVERIFY(!ServiceCatalogue::exportWithDialog());
        QCOMPARE(fx.dialogs->last().kind, QString("message"));
        QVERIFY(fx.dialogs->last().content.startsWith("Die Datei konnte nicht gespeichert werden:"));
    }

    void importMergesByZifferWithoutCase()
    {
        // The existing row is made inactive to show that the import's A attribute is not applied.
        const qint64 id = addService({"A.1", "alt", 5.0, 1.0, {6.0, 7.0}});
        dmData().tbLeistungen->edit();
        dmData().tbLeistungen->setValue("Aktiv", false);
        QVERIFY(dmData().tbLeistungen->post());
        const QString file = fx.home->file("merge.xml");
        QVERIFY(CatalogueFixture::writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<TVK-Veltana-Leistungen>
  <Leistungen>
    <Leistung A="True"><Ziffer>a.1</Ziffer><Bezeichnung>neu</Bezeichnung><P2>7.5</P2></Leistung>
    <Leistung><Ziffer></Ziffer><Bezeichnung>ohne Ziffer</Bezeichnung></Leistung>
    <Irgendwas><Ziffer>B</Ziffer><Preis>-3</Preis><Faktor>unsinn</Faktor></Irgendwas>
    <Leistung><Ziffer>b</Ziffer><Bezeichnung>zweimal</Bezeichnung></Leistung>
  </Leistungen>
</TVK-Veltana-Leistungen>)"));
        // "a.1" matches "A.1" regardless of case, replacing Nummer, Bezeichnung and P2 and keeping
        // fields the file omits. The entry with an empty Ziffer is skipped. The element not named
        // Leistung is still read and inserted as "B", with its negative price stored as null and
        // its unreadable factor as 1. The later "b" then updates that row.
        const auto r = ServiceCatalogue::importFrom(file);
        // the second "b" updates the row the first one made, not the row updated before it
        QCOMPARE(r.updated, 2);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Bezeichnung='zweimal'"), 1);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(stored(id, "Nummer").toString(), QString("a.1"));
        QCOMPARE(stored(id, "Bezeichnung").toString(), QString("neu"));
        QCOMPARE(stored(id, "Preis").toLongLong(), Money::fromCents(500).raw());  // missing: kept
        QCOMPARE(stored(id, "Preis1").toLongLong(), Money::fromCents(600).raw());
        QCOMPARE(stored(id, "Preis2").toLongLong(), Money::fromCents(750).raw());
        QCOMPARE(stored(id, "Aktiv").toBool(), false);                           // A is not read
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Nummer='b' AND Faktor=1 AND Preis IS NULL"), 1);
        // A successful merge shows no message dialog.
        QVERIFY(!fx.dialogs->shown().size() || fx.dialogs->last().kind != "message");
    }

    void importOfAnotherProgramsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Wrong root element, a diagnoses file, truncated XML, non-XML bytes, an empty file and a
        // DTD are each rejected with the message that starts as given, before any row changes.
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Rechnungen><Leistungen><Leistung>"
                                                  "<Ziffer>1</Ziffer></Leistung></Leistungen></Rechnungen>")
                                    << "Die ausgewählte Datei enthält keine verwendbaren Daten.";
        QTest::newRow("diagnoses file") << QByteArray("<TVK-Veltana-Diagnosen><Diagnosen/></TVK-Veltana-Diagnosen>")
                                        << "Die ausgewählte Datei enthält keine verwendbaren Daten.";
        QTest::newRow("broken xml") << QByteArray("<TVK-Veltana-Leistungen><Leistungen><Leistung><Ziffer>1</Ziffer>"
                                                  "</Leistung><Leistung><Ziffer>2</Ziff")
                                    << "Die ausgewählte Datei ist keine gültige XML-Datei";
        QTest::newRow("not xml") << QByteArray("PK\x03\x04\x00\x01binary") << "Die ausgewählte Datei ist keine gültige XML-Datei";
        QTest::newRow("empty file") << QByteArray() << "Die ausgewählte Datei ist keine gültige XML-Datei";
        // Five nested entities, each repeating the previous one ten times, would expand three &e;
        // references to 300000 characters. The import refuses any document type definition first.
        QTest::newRow("entity bomb") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                                   "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                                                   "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                                                   "<TVK-Veltana-Leistungen><Leistungen><Leistung><Ziffer>&e;&e;&e;"
                                                   "</Ziffer></Leistung></Leistungen></TVK-Veltana-Leistungen>")
                                     << "Die ausgewählte Datei enthält eine Dokumenttyp-Definition";
    }
    void importOfAnotherProgramsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        addService({"1", "bleibt", 5.0, 1.0});
        const QString file = fx.home->file("fremd.xml");
        QVERIFY(CatalogueFixture::writeFile(file, content));
        // The pre-existing row must survive every rejected file unchanged.
        QVERIFY(!ServiceCatalogue::importFrom(file).read);
        QVERIFY2(fx.dialogs->last().content.startsWith(message), qPrintable(fx.dialogs->last().content));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen"), 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Bezeichnung='bleibt'"), 1);
    }

    void externalEntitiesAreNotRead()
    {
        const QString secret = fx.home->write("geheim.txt", "GEHEIMER INHALT");
        const QString file = fx.home->file("extern.xml");
        // The file declares an entity referring to a text file in the test home and uses it as
        // Bezeichnung. Whatever importFrom returns, that file's text must not reach the table.
        QVERIFY(CatalogueFixture::writeFile(file, ("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://"
                                                   + secret + "\">]><TVK-Veltana-Leistungen><Leistungen><Leistung>"
                                                   "<Ziffer>1</Ziffer><Bezeichnung>&x;</Bezeichnung></Leistung>"
                                                   "</Leistungen></TVK-Veltana-Leistungen>").toUtf8()));
        ServiceCatalogue::importFrom(file);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Bezeichnung LIKE '%GEHEIM%'"), 0);
    }

    void importOfAMissingFile()
    {
        // A missing file gives read=false and a message starting with the read error.
        QVERIFY(!ServiceCatalogue::importFrom(fx.home->file("fehlt.xml")).read);
        QVERIFY(fx.dialogs->last().content.startsWith("Die Datei konnte nicht gelesen werden:"));
    }

    void rowsThatCannotBeSavedAreLeftOut()
    {
        const QString longZiffer(21, QLatin1Char('9'));
        const QString file = fx.home->file("teils.xml");
        // A 21-character Ziffer cannot be stored, so that row fails and is listed as "Ziffer:
        // reason". An oversized or NaN price is stored as null and an oversized factor as 1, so
        // the other two rows are inserted.
        QVERIFY(CatalogueFixture::writeFile(file, (R"(<TVK-Veltana-Leistungen><Leistungen>
<Leistung><Ziffer>1</Ziffer><Bezeichnung>gut</Bezeichnung><Preis>1e300</Preis><Faktor>1e300</Faktor></Leistung>
<Leistung><Ziffer>)" + longZiffer + R"(</Ziffer><Bezeichnung>zu lang</Bezeichnung></Leistung>
<Leistung><Ziffer>2</Ziffer><Bezeichnung>auch gut</Bezeichnung><Preis>nan</Preis></Leistung>
</Leistungen></TVK-Veltana-Leistungen>)").toUtf8()));
        const auto r = ServiceCatalogue::importFrom(file);
        QCOMPARE(r.inserted, 2);
        QCOMPARE(r.failures.size(), 1);
        QVERIFY(r.failures[0].startsWith(longZiffer + ": "));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen"), 2);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Preis IS NULL AND Faktor=1"), 2);
        // one notice for all, not one per row
        QCOMPARE(fx.dialogs->shown().size(), 1);
        QVERIFY(fx.dialogs->last().content.startsWith("1 von 3 Einträgen konnten nicht übernommen werden:"));
    }

    void importWithDialogStartsInMusterdaten()
    {
        PathRecordingDialogs &d = fx.recordPaths();
        // With no path answered the dialog counts as cancelled. It opens in the program folder's
        // Musterdaten directory.
        QVERIFY(!ServiceCatalogue::importWithDialog()); // cancelled
        QCOMPARE(d.paths, QStringList{Prog().ProgramFolder() + "Musterdaten"});
        QCOMPARE(fx.dialogs->last().title, QString("Leistungen importieren..."));
    }

    void priceGroupPresets()
    {
        // Each preset gives six group names. The saved names, including an empty sixth, are
        // written to the practice settings; reloading them shows they persisted.
        QCOMPARE(ServiceCatalogue::presetNames(ServiceCatalogue::PriceGroupPreset::Heilpraktiker),
                 QStringList({"GebüHmin", "GebüHmax", "PKV 1", "PKV 2", "Beihilfe", "Post B"}));
        QCOMPARE(ServiceCatalogue::presetNames(ServiceCatalogue::PriceGroupPreset::Eigene),
                 QStringList({"Preis 1", "Preis 2", "Preis 3", "Preis 4", "Preis 5", "Preis 6"}));
        QVERIFY(ServiceCatalogue::savePriceGroupNames({"a", "b", "c", "d", "e", ""}));
        resetPraxis();
        Praxis().Load();
        QCOMPARE(ServiceCatalogue::priceGroupNames(), QStringList({"a", "b", "c", "d", "e", ""}));
    }

    void printListShowsTheNoticeFirst_data()
    {
        QTest::addColumn<bool>("variantB");
        QTest::addColumn<QString>("job");
        QTest::newRow("A") << false << "Leistungsverzeichnis A";
        QTest::newRow("B") << true << "Leistungsverzeichnis B";
    }
    void printListShowsTheNoticeFirst()
    {
        QFETCH(bool, variantB);
        QFETCH(QString, job);
        // The callback runs when the notice is shown and fails the test if a job was already
        // printed, which proves the notice comes before printing. It is cleared afterwards so
        // later dialogs skip the check.
        fx.dialogs->onShown = [this](const ScriptedDialogs::Shown &) { QVERIFY(fx.printed.isEmpty()); };
        ServiceCatalogue::printList(variantB);
        fx.dialogs->onShown = nullptr;
        QCOMPARE(fx.printed, QStringList{job});
        QCOMPARE(fx.dialogs->last().instruction, QString("Hinweis: Ausdruck Leistungsverzeichnis"));
        QVERIFY(fx.dialogs->last().content.startsWith("Im gedruckten Leistungsverzeichnis sind nur die aktivierten "
                                                      "Leistungen (Feld \"A\" angekreuzt) aufgelistet.<br><br>"));
    }
};

QTEST_MAIN(TestServices)
#include "test_services.moc"
