/*
 * Tests the diagnoses, insurers and doctors catalogue windows against a practice database that the
 * fixture sets up before each test and removes after it. Each test builds a window and checks its
 * title, grid headers, cell text and tools-menu entries. It then drives buttons, the navigator and
 * the data-page editors, and verifies the effect through SQL counts, the dialogs the fixture
 * records and the print job names it collects. fill() seeds the rows every test relies on. The
 * last test replaces the catalogue-window callbacks to check that the free Show* functions forward
 * to them.
 */
#include "CatalogueFixture.h"
#include "catalogues/CatalogueModel.h"
#include "catalogues/DbNavigator.h"
#include "catalogues/DirectoryCatalogues.h"
#include "catalogues/PositionsTarget.h"
#include "catalogues/TfrmDiagnosen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Writes a PNG only when the environment variable is set and non-empty, so ordinary runs leave no
// files; the given name becomes the file name inside that directory.
void grab(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("VELTANA_GRAB_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + "/" + name + ".png");
}

// Reads the horizontal header text of each model column in order, so comparisons cover the exact
// visible column sequence.
QStringList headers(QTableView *grid)
{
    QStringList h;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        h << grid->model()->headerData(c, Qt::Horizontal).toString();
    return h;
}

// Separators are left out, so the result lists only the action texts in menu order.
QStringList toolTexts(CatalogueWindow &w)
{
    QStringList t;
    for (QAction *a : w.toolsMenu()->actions())
        if (!a->isSeparator())
            t << a->text();
    return t;
}

// Minimal MemoTarget holding its text in a plain string, so a test can read what a selection-mode
// window writes back.
struct Memo : MemoTarget {
    QString value;
    QString text() const override { return value; }
    void setText(const QString &t) override { value = t; }
};

// Seeds three diagnoses, one insurer and two doctors. A failed post records a test failure and
// returns from this helper, so init then continues with a partial set.
void fill()
{
    DbDataset &d = *dmData().tbDiagnosen;
    const QStringList names = {"Kreuzschmerz", "Zervikalneuralgie", "Migräne ohne Aura"};
    for (int i = 0; i < names.size(); ++i) {
        d.append();
        // Numbers 1 to 3 in order, so the third grid row's Nr column reads "3".
        d.setValue("Nummer", i + 1);
        d.setValue("Bezeichnung", names[i]);
        d.setValue("Gruppe", 13);
        QVERIFY(d.post());
    }
    DbDataset &v = *dmData().tbsVersicherungen;
    v.append();
    v.setValue("Name", "Alpenland Private Krankenversicherung AG");
    v.setValue("Nummer", "168 141 01");
    // This value is what the insurers grid shows under Gebührensatz and what the data-page combo
    // shows as its current text.
    v.setValue("Abrechnungsart", 3);
    QVERIFY(v.post());
    DbDataset &a = *dmData().tbsAerzte;
    a.append();
    a.setValue("Name", "Dr. med. Katharina Lindner");
    a.setValue("Nummer", "2840137");
    a.setValue("PLZ", "79102");
    a.setValue("Ort", "Freiburg im Breisgau");
    QVERIFY(a.post());
    // The second doctor has only a name, which produces a grid cell ending in an empty second
    // line.
    a.append();
    a.setValue("Name", "Dr. med. Stefan Rauch");
    QVERIFY(a.post());
    // Each append leaves the cursor on the row just posted; rewinding makes the first record
    // current, e.g. the data page opens on the first diagnosis.
    for (DbDataset *t : {&d, &v, &a})
        t->first();
}

} // namespace

class TestDirectoryWindows : public QObject {
    Q_OBJECT

    CatalogueFixture fx;

private Q_SLOTS:
    // Every test gets a fresh practice plus the seed rows, and cleanup removes it, so no test sees
    // another's edits.
    void init()
    {
        QVERIFY(fx.setUpPractice());
        fill();
    }
    void cleanup() { fx.tearDownPractice(); }

    void diagnosesMaintenance()
    {
        TfrmDiagnosen w;
        w.show();
        // The title has two spaces before the bracketed practice name.
        QCOMPARE(w.windowTitle(), QString("Diagnosen  [Praxis]"));
        QCOMPARE(headers(w.grid()), QStringList({"A", "Nr", "Bezeichnung"}));
        QCOMPARE(w.grid()->model()->index(2, 1).data().toString(), QString("3"));
        QCOMPARE(toolTexts(w), QStringList({"Alle Diagnosen aktivieren", "Alle Diagnosen deaktivieren",
                                            "Komplette Tabelle löschen", "Diagnosen in Datendatei exportieren...",
                                            "Diagnosen aus Datendatei importieren..."}));
        // Without a selection target the take-over button is hidden and the tools button shown;
        // selection mode reverses both.
        QVERIFY(!w.findChild<QPushButton *>("btUebernehmen")->isVisible());
        QVERIFY(w.findChild<QPushButton *>("btWerkzeuge")->isVisible());
        grab(w, "diagnosen-liste");
        QTest::mouseClick(w.findChild<QPushButton *>("btDrucken"), Qt::LeftButton);
        // Printing first shows a notice, which the fixture records, then the job name appears in
        // its printed list.
        QCOMPARE(fx.dialogs->last().instruction, QString("Hinweis: Ausdruck Diagnosenverzeichnis"));
        QCOMPARE(fx.printed, QStringList{"Diagnosenverzeichnis"});
        w.openDataPage();
        // In maintenance mode the data page shows every navigator button.
        QCOMPARE(w.navigator()->visibleButtons(), DbNavigator::AllButtons);
        QCOMPARE(w.findChild<QPlainTextEdit *>("dbBezeichnung")->toPlainText(), QString("Kreuzschmerz"));
        grab(w, "diagnosen-daten");
        QTest::mouseClick(w.findChild<QPushButton *>("btSchliessen"), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void diagnosesSelectionStaysOpen()
    {
        Memo memo;
        memo.value = "Schlafstörung";
        // Passing a memo target opens the window in selection mode.
        TfrmDiagnosen w("Auswahl", &memo);
        w.show();
        QPushButton *take = w.findChild<QPushButton *>("btUebernehmen");
        QVERIFY(take->isVisible());
        QVERIFY(!w.findChild<QPushButton *>("btWerkzeuge")->isVisible());
        QVERIFY(!w.findChild<QPushButton *>("btDrucken")->isVisible());
        QTest::mouseClick(take, Qt::LeftButton);
        // The expected text contains the first diagnosis once, so a second take-over of a
        // diagnosis already in the memo leaves the text unchanged.
        QTest::mouseClick(take, Qt::LeftButton);
        dmData().tbDiagnosen->last();
        // Moving the dataset cursor to the last row changes what the next take-over appends,
        // joined with "; ".
        QTest::mouseClick(take, Qt::LeftButton);
        // The window stays open after a take-over so several diagnoses can be picked in turn.
        QVERIFY(w.isVisible());
        QCOMPARE(memo.value, QString("Schlafstörung; Kreuzschmerz; Migräne ohne Aura"));
        grab(w, "diagnosen-auswahl");
    }

    void editingADiagnosis()
    {
        TfrmDiagnosen w;
        w.show();
        w.openDataPage();
        QVERIFY(w.navigator()->insert());
        QTest::keyClicks(w.findChild<QLineEdit *>("dbNummer"), "44");
        QTest::keyClicks(w.findChild<QPlainTextEdit *>("dbBezeichnung"), "Tinnitus");
        QTest::keyClicks(w.findChild<QLineEdit *>("dbZiffer"), "H93.1");
        QVERIFY(w.navigator()->post());
        // Aktiv was never typed, yet the row is stored active, which is the default for new
        // diagnoses.
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Nummer=44 AND Bezeichnung='Tinnitus' "
                                         "AND Ziffer='H93.1' AND Aktiv=1"),
                 1);
    }

    void insurers()
    {
        TfrmVersicherungen w;
        w.show();
        QCOMPARE(w.windowTitle(), QString("Versicherungsverzeichnis  [Praxis]"));
        QCOMPARE(headers(w.grid()), QStringList({"Name", "Nummer", "Gebührensatz"}));
        // Row 0, column 2 is the only insurer's Abrechnungsart, seeded as 3.
        QCOMPARE(w.grid()->model()->index(0, 2).data().toString(), QString("3"));
        QCOMPARE(toolTexts(w), QStringList({"Tabelle löschen", "Versicherungen in Datendatei exportieren...",
                                            "Versicherungen aus Datendatei importieren..."}));
        QVERIFY(!w.findChild<QPushButton *>("btUebernehmen")->isVisible());
        grab(w, "versicherungen-liste");
        w.openDataPage();
        QCOMPARE(w.findChild<QLineEdit *>("dbNummer")->toolTip(), QString("Versicherungsnummer"));
        QComboBox *art = w.findChild<QComboBox *>("dbAbrechnungsart");
        QCOMPARE(art->count(), 7);
        QCOMPARE(art->currentText(), QString("3"));
        art->setCurrentIndex(5);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
        // window react as it would to a user choice; the stored value then becomes 5.
        Q_EMIT art->activated(5);
        QTest::keyClicks(w.findChild<QPlainTextEdit *>("dbInfo"), "Tarif HP80");
        QVERIFY(w.navigator()->post());
        // The query returns a single value here, so count() reads the stored Abrechnungsart rather
        // than a row count.
        QCOMPARE(CatalogueFixture::count("SELECT Abrechnungsart FROM versicherungen"), 5);
        DbQuery q(dmData().DataBase, "SELECT Info FROM versicherungen");
        QVERIFY(q.openFirst());
        // Info is stored as a blob and read back as UTF-8 bytes.
        QCOMPARE(QString::fromUtf8(q.asBlob(0)), QString("Tarif HP80"));
        grab(w, "versicherungen-daten");
        QTest::mouseClick(w.findChild<QPushButton *>("btDrucken"), Qt::LeftButton);
        QCOMPARE(fx.printed, QStringList{"Versicherungsverzeichnis"});
    }

    void doctors()
    {
        TfrmAerzte w;
        w.show();
        QCOMPARE(w.windowTitle(), QString("Ärzteverzeichnis  [Praxis]"));
        QCOMPARE(headers(w.grid()), QStringList({"Name"}));
        // The cell joins name and number with two spaces, then a line break, then PLZ and Ort.
        QCOMPARE(w.grid()->model()->index(0, 0).data().toString(),
                 QString("Dr. med. Katharina Lindner  2840137\n79102 Freiburg im Breisgau"));
        // Without number, PLZ or Ort the cell is just the name plus a trailing line break.
        QCOMPARE(w.grid()->model()->index(1, 0).data().toString(), QString("Dr. med. Stefan Rauch\n"));
        QCOMPARE(toolTexts(w), QStringList({"Tabelle löschen"}));
        grab(w, "aerzte-liste");
        w.openDataPage();
        QComboBox *anrede = w.findChild<QComboBox *>("dbBriefanrede");
        QVERIFY(anrede->isEditable());
        QCOMPARE(anrede->count(), 11);
        QCOMPARE(anrede->itemText(0), QString("Sehr geehrter Herr Kollege"));
        QCOMPARE(anrede->itemText(10), QString("Liebe"));
        // Index 1 of the editable preset list is stored as its text, which the count below checks.
        anrede->setCurrentIndex(1);
        QVERIFY(w.navigator()->post());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM aerzte WHERE Briefanrede='Sehr geehrte Frau Kollegin'"), 1);
        // The editor still shows the first doctor's town, so posting kept the same record current.
        QCOMPARE(w.findChild<QLineEdit *>("dbOrt")->text(), QString("Freiburg im Breisgau"));
        grab(w, "aerzte-daten");
    }

    void deletingAsksFirst()
    {
        TfrmVersicherungen w;
        w.openDataPage();
        QVERIFY(!w.navigator()->remove()); // answered "no"
        // The confirmation text is recorded; the row stays until a "yes" answer is queued.
        QCOMPARE(fx.dialogs->last().content, QString("Datensatz löschen?"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM versicherungen"), 1);
        fx.dialogs->answer(true);
        QVERIFY(w.navigator()->remove());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM versicherungen"), 0);
        // The grid follows the dataset and becomes empty after the delete.
        QCOMPARE(w.grid()->model()->rowCount(), 0);
    }

    void selectionModeHasNoToolsMenu()
    {
        Memo memo;
        TfrmDiagnosen w("Auswahl", &memo);
        w.show();
        // In selection mode the request to show the tools menu has no effect; a maintenance window
        // shows it, and it is closed so no popup outlives the test.
        w.showToolsMenu(w.mapToGlobal(QPoint(10, 10)));
        QVERIFY(!w.toolsMenu()->isVisible());
        TfrmDiagnosen m;
        m.show();
        m.showToolsMenu(m.mapToGlobal(QPoint(10, 10)));
        QVERIFY(m.toolsMenu()->isVisible());
        m.toolsMenu()->close();
    }

    void seams()
    {
        int insurers = 0;
        int doctors = 0;
        MemoTarget *seen = nullptr;
        Memo memo;
        // catalogueWindows() holds replaceable callbacks that the Show* functions call, so the
        // test counts calls instead of opening windows; ShowDiagnosisCatalogue passes the memo
        // pointer through and returns the callback's result.
        catalogueWindows().insurers = [&] { ++insurers; };
        catalogueWindows().doctors = [&] { ++doctors; };
        catalogueWindows().diagnoses = [&](const QString &, MemoTarget *t) {
            seen = t;
            return true;
        };
        ShowInsurerCatalogue();
        ShowDoctorCatalogue();
        QVERIFY(ShowDiagnosisCatalogue("Auswahl", &memo));
        QCOMPARE(insurers, 1);
        QCOMPARE(doctors, 1);
        QCOMPARE(seen, &memo);
    }
};

QTEST_MAIN(TestDirectoryWindows)
#include "test_directorywindows.moc"
