/*
 * Drives the service catalogue window TfrmLeistungen through Qt Test against a practice that is
 * set up fresh for every slot with two services, "1" and "9.1". Most slots build the window in its
 * maintenance form and find its widgets by object name. They then check both what the list model
 * shows and what reaches the leistungen table, read back through CatalogueFixture::count.
 * Selection mode is reached by passing a PositionsTarget: GridTarget writes taken-over services
 * into a PositionsGrid so the copied cells can be read back. ShowServiceCatalogue is tested as a
 * modal dialog that applies and returns a placement rectangle, and through the
 * catalogueWindows().services hook, which replaces the window entirely.
 */
#include "CatalogueFixture.h"
#include "catalogues/CatalogueModel.h"
#include "catalogues/DbNavigator.h"
#include "catalogues/PositionsTarget.h"
#include "catalogues/TfrmLeistungen.h"
#include "db/PositionsGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Appends one row to the open practice's leistungen dataset and posts it. A failing QVERIFY inside
// this void helper returns only from the helper, not from the calling slot. preis1 defaults to 0,
// which the list later shows as an empty cell in price group 1.
void addService(const QString &nummer, const QString &bezeichnung, double preis, double faktor, double preis1 = 0)
{
    DbDataset &t = *dmData().tbLeistungen;
    t.append();
    t.setValue("Nummer", nummer);
    t.setValue("Bezeichnung", bezeichnung);
    t.setValue("Preis", Money::fromDouble(preis));
    t.setValue("Faktor", faktor);
    t.setValue("Preis1", Money::fromDouble(preis1));
    QVERIFY(t.post());
}

// Smallest PositionsTarget the window accepts. Billing kind 1 makes a take-over fill in the price
// of group 1. Because currentRow is fixed at 1, the service always lands in grid row 1. Focus
// moves and total recalculation are ignored.
struct GridTarget : PositionsTarget {
    PositionsGrid grid{8};
    int billingKind() const override { return 1; }
    int rowCount() const override { return grid.rowCount(); }
    int currentRow() const override { return 1; }
    void setCell(int r, int c, const QString &text) override { grid.setCell(r, c, text); }
    void insertRow(int before) override { grid.insertRow(before); }
    void setCurrentCell(int, int) override {}
    void recomputeTotal() override {}
};

// Saves a picture of the window when VELTANA_GRAB_DIR names a folder (to look at the layout).
void grab(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("VELTANA_GRAB_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + "/" + name + ".png");
}

// Reads a column caption straight from the view's model, so a two-line caption comes back with its
// embedded line break.
QString header(QTableView *grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

} // namespace

class TestServiceWindow : public QObject {
    Q_OBJECT

    CatalogueFixture fx;

private Q_SLOTS:
    // Runs before every slot: a fresh practice with service "1" (price 20,00, factor 2,3, group-1
    // price 12,30) and service "9.1" (price 3,10, factor 1, no group price).
    void init()
    {
        QVERIFY(fx.setUpPractice());
        addService("1", "Eingehende Untersuchung", 20.0, 2.3, 12.3);
        addService("9.1", "Wegegeld bis 2 km", 3.1, 1.0);
    }
    // Runs after every slot, so each slot starts from the same two services.
    void cleanup() { fx.tearDownPractice(); }

    // Without a target the window opens for maintenance: the tools and print buttons show, the
    // take-over button is hidden, and three pages are offered.
    void maintenanceMode()
    {
        TfrmLeistungen w;
        w.show();
        QCOMPARE(w.windowTitle(), QString("Leistungsverzeichnis  [Praxis]"));
        QVERIFY(w.findChild<QPushButton *>("btWerkzeuge")->isVisible());
        QVERIFY(w.findChild<QPushButton *>("btDrucken")->isVisible());
        QVERIFY(!w.findChild<QPushButton *>("btUebernehmen")->isVisible());
        QTabWidget *pages = w.findChild<QTabWidget *>("pcSeiten");
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QString("Liste"));
        QCOMPARE(pages->tabText(1), QString("Daten"));
        QCOMPARE(pages->tabText(2), QString("Gebührensätze"));

        QTableView *grid = w.findChild<QTableView *>("dbgLeistungen");
        QVERIFY(grid);
        // Each price-group caption is the group number, a line break and the group's name; the six
        // groups follow the six fixed columns.
        const QStringList expected = {"A", "Ziffer", "Bezeichnung", "Preis\n(1-fach)", "Faktor", "Rechnung",
                                      "1\nGebüHmin", "2\nGebüHmax", "3\nPKV1", "4\nPKV2", "5\nBeihilfe", "6\nPost B"};
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(header(grid, c), expected[c]);
        QAbstractItemModel *m = grid->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 1).data().toString(), QString("1"));
        QCOMPARE(m->index(0, 3).data().toString(), QString("20,00"));
        QCOMPARE(m->index(0, 4).data().toString(), QString("2,3"));
        // The "Rechnung" column is price times factor: 20,00 × 2,3 = 46,00.
        QCOMPARE(m->index(0, 5).data().toString(), QString("46,00"));
        QCOMPARE(m->index(0, 6).data().toString(), QString("12,30"));
        QCOMPARE(m->index(1, 6).data().toString(), QString()); // no price in group 1
        // Column 0 carries the active flag as a check state rather than as text.
        QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        QStringList tools;
        // Separators are skipped so only the action texts are compared.
        for (QAction *a : w.toolsMenu()->actions())
            if (!a->isSeparator())
                tools << a->text();
        QCOMPARE(tools, QStringList({"Alle Leistungen aktivieren", "Alle Leistungen deaktivieren",
                                     "Alle Leistungen Preis = GebüH min", "Alle Leistungen Preis = GebüH max",
                                     "Komplette Tabelle löschen", "Leistungen in Datendatei exportieren...",
                                     "Leistungen aus Datendatei importieren..."}));
        QStringList print;
        for (QAction *a : w.findChild<QPushButton *>("btDrucken")->menu()->actions())
            print << a->text();
        QCOMPARE(print, QStringList({"Leistungsverzeichnis A (nur eigene Preise)",
                                     "Leistungsverzeichnis B (vollständige Preisübersicht mit Preisgruppen)"}));
        // grab saves nothing unless the environment variable is set; switching pages only serves
        // to picture the other two pages.
        grab(w, "leistungen-liste");
        w.openDataPage();
        grab(w, "leistungen-daten");
        pages->setCurrentIndex(2);
        grab(w, "leistungen-gebuehrensaetze");
    }

    // The navigator offers only Prior and Next on the list and Gebührensätze pages, and all of its
    // buttons on the data page.
    void navigatorFollowsThePage()
    {
        TfrmLeistungen w;
        w.show();
        DbNavigator *nav = w.navigator();
        QCOMPARE(nav->visibleButtons(), DbNavigator::Prior | DbNavigator::Next);
        const QPoint cell = w.grid()->visualRect(w.grid()->model()->index(1, 2)).center();
        // The click selects the row of "9.1"; the double-click on the same cell then opens the
        // data page on that record.
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(w.pages()->currentIndex(), 1);
        QCOMPARE(nav->visibleButtons(), DbNavigator::AllButtons);
        QCOMPARE(w.findChild<QLineEdit *>("dbNummer")->text(), QString("9.1"));
        // Group and position are split from the number, so "9.1" gives group 9 and position 1. The
        // group field cannot take focus.
        QCOMPARE(w.findChild<QLineEdit *>("dbGruppe")->text(), QString("9"));
        QCOMPARE(w.findChild<QLineEdit *>("dbPOSNR")->text(), QString("1"));
        QCOMPARE(w.findChild<QLineEdit *>("dbGruppe")->focusPolicy(), Qt::NoFocus);
        w.pages()->setCurrentIndex(2);
        QCOMPARE(nav->visibleButtons(), DbNavigator::Prior | DbNavigator::Next);
    }

    // A record inserted through the navigator starts active, with factor 1,0.
    void editingOnTheDataPage()
    {
        TfrmLeistungen w;
        w.show();
        w.openDataPage();
        QVERIFY(w.navigator()->insert());
        QVERIFY(w.findChild<QCheckBox *>("dbAktiv")->isChecked()); // new rows are active
        QCOMPARE(w.findChild<QLineEdit *>("dbFaktor")->text(), QString("1,0"));
        QLineEdit *nummer = w.findChild<QLineEdit *>("dbNummer");
        nummer->setFocus();
        QTest::keyClicks(nummer, "12.3");
        QTest::keyClicks(w.findChild<QLineEdit *>("dbBezeichnung"), "Gutachten");
        QLineEdit *preis = w.findChild<QLineEdit *>("dbPreis");
        QTest::keyClicks(preis, "46,20");
        QLineEdit *faktor = w.findChild<QLineEdit *>("dbFaktor");
        // Selecting all first makes the typed "2" replace "1,0" instead of being appended to it.
        faktor->selectAll();
        QTest::keyClicks(faktor, "2");
        // The bill amount follows the typed values: 46,20 × 2 = 92,40.
        QCOMPARE(w.findChild<QLineEdit *>("dbRechnungsbetrag")->text(), QString("92,40"));
        QVERIFY(w.navigator()->post());
        // Posting splits "12.3" into group 12 and position 3; the price typed as 46,20 is expected
        // as 462000 in the table.
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Nummer='12.3' AND Gruppe=12 AND POSNR=3 "
                                         "AND Bezeichnung='Gutachten' AND Faktor=2 AND Preis=462000"),
                 1);
        QCOMPARE(w.findChild<QLineEdit *>("dbGruppe")->text(), QString("12"));
    }

    // The window is never shown here. The list model is used directly, and each accepted setData
    // is written to the table at once, as the counts show.
    void checkBoxInTheList()
    {
        TfrmLeistungen w;
        QAbstractItemModel *m = w.grid()->model();
        QVERIFY(m->flags(m->index(1, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m->flags(m->index(1, 5)) & Qt::ItemIsEditable)); // "Rechnung" is calculated
        QVERIFY(m->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Aktiv=0 AND Nummer='9.1'"), 1);
        // a price typed into the list goes through the record rules
        QVERIFY(m->setData(m->index(1, 6), "0"));
        // A price of "0" typed in group 1 is stored as NULL.
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Nummer='9.1' AND Preis1 IS NULL"), 1);
        // Text that is not an amount is refused, and setData returns false.
        QVERIFY(!m->setData(m->index(1, 3), "kein Betrag"));
        // a factor shown rounded is edited at its full value
        QVERIFY(m->setData(m->index(0, 4), "2,35"));
        QCOMPARE(m->index(0, 4).data().toString(), QString("2,4"));
        QCOMPARE(m->index(0, 4).data(Qt::EditRole).toString(), QString("2,35"));
        // Rechnung uses the full factor: 20,00 × 2,35 = 47,00, whereas the displayed 2,4 would
        // give 48,00.
        QCOMPARE(m->index(0, 5).data().toString(), QString("47,00"));
    }

    // The six price-group names are edited on the Gebührensätze page and shown in the list
    // captions and on the data page.
    void priceGroupNamesRenameHeadersAndAreSavedOnClose()
    {
        TfrmLeistungen w;
        w.show();
        w.pages()->setCurrentIndex(2);
        // Preset 2 names the groups "Preis 1" to "Preis 6".
        w.choosePreset(2);
        QCOMPARE(w.priceGroupNames(), QStringList({"Preis 1", "Preis 2", "Preis 3", "Preis 4", "Preis 5", "Preis 6"}));
        QCOMPARE(Praxis().PriceGroupName(3), QString("Preis 3")); // copied at once
        // Group n is shown in column n + 5, so group 3's caption sits in column 8.
        QCOMPARE(header(w.grid(), 8), QString("3\nPreis 3"));
        w.findChild<QLineEdit *>("ePreisgruppe4")->setText("Kasse X");
        // After ePreisgruppe4 is edited, the data page is opened; there the label for group 4 and
        // the column-9 caption carry the new name.
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.findChild<QLabel *>("lbPreis4")->text(), QString("Kasse X"));
        QCOMPARE(header(w.grid(), 9), QString("4\nKasse X"));
        // Preset 1 brings back the default names, replacing "Kasse X" as well.
        w.choosePreset(1);
        QCOMPARE(w.priceGroupNames(), QStringList({"GebüHmin", "GebüHmax", "PKV 1", "PKV 2", "Beihilfe", "Post B"}));
        w.findChild<QLineEdit *>("ePreisgruppe6")->setText("Sonder");
        w.reject(); // any close saves
        // Praxis is reset and reloaded, so the checks see what the close stored, not what stayed
        // in memory.
        resetPraxis();
        Praxis().Load();
        QCOMPARE(Praxis().PriceGroupName(6), QString("Sonder"));
        QCOMPARE(Praxis().PriceGroupName(3), QString("PKV 1"));
    }

    // A mode string together with a target turns the window into a picker: only the take-over
    // button shows.
    void selectionModeTakesOverAndCloses()
    {
        GridTarget target;
        TfrmLeistungen w("Auswahl", &target);
        w.show();
        QVERIFY(w.findChild<QPushButton *>("btUebernehmen")->isVisible());
        QVERIFY(!w.findChild<QPushButton *>("btWerkzeuge")->isVisible());
        QVERIFY(!w.findChild<QPushButton *>("btDrucken")->isVisible());
        QCOMPARE(w.findChild<QPushButton *>("btUebernehmen")->text(), QString("Übernehmen"));
        grab(w, "leistungen-auswahl");
        // Moves the dataset to its first row, service "1", which the click then takes over.
        dmData().tbLeistungen->first();
        QTest::mouseClick(w.findChild<QPushButton *>("btUebernehmen"), Qt::LeftButton);
        // Taking over accepts and hides the dialog. Row 1 of the target receives the description
        // and, for billing kind 1, the group-1 price 12,30 instead of the base price 20,00.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(target.grid.cell(1, PositionsGrid::ColBeschreibung), QString("Eingehende Untersuchung"));
        QCOMPARE(target.grid.cell(1, PositionsGrid::ColPreis), QString("12,30")); // billing kind 1
    }

    // Selection mode needs a target: with nullptr the window stays in maintenance form and
    // takeOver returns false.
    void withoutTargetThereIsNoSelectionMode()
    {
        TfrmLeistungen w("Auswahl", nullptr);
        QVERIFY(!w.isSelectionMode());
        QVERIFY(!w.takeOver());
    }

    // The second print action prints list B. The name typed into ePreisgruppe1 reaches Praxis by
    // the time it prints. fx.printed collects the printed report names.
    void printMenuCopiesNamesAndPrints()
    {
        TfrmLeistungen w;
        w.findChild<QLineEdit *>("ePreisgruppe1")->setText("Minimum");
        w.findChild<QPushButton *>("btDrucken")->menu()->actions().at(1)->trigger();
        QCOMPARE(fx.printed, QStringList{"Leistungsverzeichnis B"});
        QCOMPARE(Praxis().PriceGroupName(1), QString("Minimum"));
    }

    // ShowServiceCatalogue runs the window modally, so the checks are queued on a zero-delay timer
    // that fires inside its event loop.
    void placementIsAppliedAndTaken()
    {
        QRect placement(80, 60, 900, 520);
        QRect seen;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TfrmLeistungen *>(QApplication::activeModalWidget());
            QVERIFY(w);
            // Records the geometry taken from placement on opening, then moves the window and
            // closes it. Once the call returns, placement holds the geometry the window had at
            // close, 120,90,860,500.
            seen = w->geometry();
            w->setGeometry(120, 90, 860, 500);
            w->findChild<QPushButton *>("btSchliessen")->click();
        });
        QVERIFY(ShowServiceCatalogue(QString(), nullptr, nullptr, &placement));
        QCOMPARE(seen, QRect(80, 60, 900, 520));
        QCOMPARE(placement, QRect(120, 90, 860, 500));
    }

    // Prog().ReadOnly is set before the window is built and set back at the end of the slot.
    void readOnlyPracticeOffersNoChanges()
    {
        Prog().ReadOnly = true;
        TfrmLeistungen w;
        w.show();
        w.openDataPage();
        QVERIFY(!w.navigator()->button(DbNavigator::Insert)->isEnabled());
        QVERIFY(!w.navigator()->insert());
        QVERIFY(!w.findChild<QPushButton *>("btWerkzeuge")->isEnabled());
        QVERIFY(w.findChild<QLineEdit *>("dbBezeichnung")->isReadOnly());
        QAbstractItemModel *m = w.grid()->model();
        // The check box is not offered, setData on it is refused, and both rows stay active.
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(!m->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM leistungen WHERE Aktiv=1"), 2);
        Prog().ReadOnly = false;
    }

    // With the practice closed, the list is empty. Insert is refused and Post stays disabled, even
    // after typing into the price field.
    void withoutAPracticeNothingCanBeTyped()
    {
        dmData().ClosePractice();
        TfrmLeistungen w;
        w.show();
        w.openDataPage();
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QLineEdit *preis = w.findChild<QLineEdit *>("dbPreis");
        QTest::keyClicks(preis, "12");
        QVERIFY(!w.navigator()->insert());
        QVERIFY(!w.navigator()->button(DbNavigator::Post)->isEnabled());
        w.accept();
    }

    // Assigning catalogueWindows().services replaces the window: ShowServiceCatalogue hands the
    // mode to that function and returns its result.
    void seamReplacesTheWindow()
    {
        QString seen;
        catalogueWindows().services = [&seen](const QString &mode, PositionsTarget *) {
            seen = mode;
            return true;
        };
        QVERIFY(ShowServiceCatalogue("Auswahl"));
        QCOMPARE(seen, QString("Auswahl"));
    }
};

QTEST_MAIN(TestServiceWindow)
#include "test_servicewindow.moc"
