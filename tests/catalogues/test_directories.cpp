/*
 * Tests for the diagnosis, insurer and doctor directories: adding a diagnosis to a memo,
 * activating and deactivating all diagnoses, clearing a table, XML export and import, the export
 * and import dialogs, and printing. CatalogueFixture opens a practice with scripted dialogs before
 * each test and tears it down afterwards. Rows are added through the dmData() datasets, and counts
 * are read back with plain SQL. Some tests force a failure by letting a second DbConnection hold
 * an open write transaction on the same database file, then roll it back. Import results are
 * checked through their inserted, updated, skipped and failures fields.
 */
#include "CatalogueFixture.h"
#include "catalogues/DirectoryCatalogues.h"
#include "catalogues/PositionsTarget.h"

#include <QTest>

namespace {

// Adds a diagnosis through the dataset and returns its ID, or 0 if post fails.
qint64 addDiagnosis(qint64 nummer, const QString &bezeichnung, const QString &ziffer = QString(), qint64 gruppe = 0)
{
    DbDataset &t = *dmData().tbDiagnosen;
    t.append();
    t.setValue("Nummer", nummer);
    t.setValue("Bezeichnung", bezeichnung);
    t.setValue("Ziffer", ziffer);
    t.setValue("Gruppe", gruppe);
    return t.post() ? t.currentId() : 0;
}

// Adds an insurer with a fixed Nummer, Telefon and Gruppe 2. Info is stored as UTF-8 bytes only
// when given; insurersUpdateByName checks that Info, Abrechnungsart and Nummer survive a round
// trip.
qint64 addInsurer(const QString &name, int art, const QString &info = QString())
{
    DbDataset &t = *dmData().tbsVersicherungen;
    t.append();
    t.setValue("Name", name);
    t.setValue("Nummer", "168 141 01");
    t.setValue("Telefon", "0821 555");
    t.setValue("Abrechnungsart", art);
    t.setValue("Gruppe", 2);
    if (!info.isEmpty())
        t.setValue("Info", info.toUtf8());
    return t.post() ? t.currentId() : 0;
}

// QVERIFY in a void helper only returns from the helper on failure; the calling test records the
// failure and keeps running.
void addDoctor(const QString &name)
{
    DbDataset &t = *dmData().tbsAerzte;
    t.append();
    t.setValue("Name", name);
    QVERIFY(t.post());
}

// In-memory MemoTarget, so takeOver can be checked without a widget.
struct Memo : MemoTarget {
    QString value;
    QString text() const override { return value; }
    void setText(const QString &t) override { value = t; }
};

// Maps the "which" column of the data rows: 0 is diagnoses, 1 is insurers, and any other value is
// doctors.
DbDataset *tableOf(int which)
{
    switch (which) {
    case 0: return dmData().tbDiagnosen;
    case 1: return dmData().tbsVersicherungen;
    default: return dmData().tbsAerzte;
    }
}

} // namespace

class TestDirectories : public QObject {
    Q_OBJECT

    CatalogueFixture fx;

private Q_SLOTS:
    void init() { QVERIFY(fx.setUpPractice()); }
    void cleanup() { fx.tearDownPractice(); }

    // Entries are joined with "; ". A memo that already contains the diagnosis text, even inside a
    // longer entry, is returned unchanged. The match is case-sensitive, so "kreuzschmerz" still
    // gets "Kreuzschmerz" appended. An empty diagnosis leaves the memo as it is.
    void appendDiagnosis_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty memo") << "" << "Kreuzschmerz" << "Kreuzschmerz";
        QTest::newRow("append") << "Migräne" << "Kreuzschmerz" << "Migräne; Kreuzschmerz";
        QTest::newRow("already there") << "Migräne; Kreuzschmerz" << "Kreuzschmerz" << "Migräne; Kreuzschmerz";
        QTest::newRow("part of a longer one") << "Chronischer Kreuzschmerz" << "Kreuzschmerz" << "Chronischer Kreuzschmerz";
        QTest::newRow("case counts") << "kreuzschmerz" << "Kreuzschmerz" << "kreuzschmerz; Kreuzschmerz";
        QTest::newRow("empty diagnosis") << "Migräne" << "" << "Migräne";
    }
    void appendDiagnosis()
    {
        QFETCH(QString, memo);
        QFETCH(QString, diagnosis);
        QFETCH(QString, result);
        QCOMPARE(DiagnosisCatalogue::appendDiagnosis(memo, diagnosis), result);
    }

    // takeOver reads the current row of tbDiagnosen. Repeating it on the same row returns false
    // and adds nothing; after next() the second diagnosis is appended.
    void takeOverTwiceAddsOnce()
    {
        addDiagnosis(1, "Kreuzschmerz", "M54.5");
        addDiagnosis(2, "Migräne", "G43.9");
        Memo memo;
        dmData().tbDiagnosen->first();
        QVERIFY(DiagnosisCatalogue::takeOver(memo));
        QVERIFY(!DiagnosisCatalogue::takeOver(memo));
        dmData().tbDiagnosen->next();
        QVERIFY(DiagnosisCatalogue::takeOver(memo));
        QCOMPARE(memo.value, QString("Kreuzschmerz; Migräne"));
    }

    void activateAndDeactivate()
    {
        addDiagnosis(1, "a");
        addDiagnosis(2, "b");
        fx.dialogs->answer(true);
        QVERIFY(DiagnosisCatalogue::deactivateAll());
        QCOMPARE(fx.dialogs->last().content, QString("Möchten Sie alle Diagnosen deaktivieren (A=nicht ankreuzt)?"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Aktiv=1"), 0);
        // With no answer scripted, the question counts as "no": activateAll returns false and no
        // row changes.
        QVERIFY(!DiagnosisCatalogue::activateAll()); // no answer: "no"
        QCOMPARE(fx.dialogs->last().content, QString("Möchten Sie alle Diagnosen aktivieren (A=ankreuzt)?"));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Aktiv=1"), 0);
        fx.dialogs->answer(true);
        QVERIFY(DiagnosisCatalogue::activateAll());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Aktiv=1"), 2);
    }

    void activateFailureIsReported()
    {
        addDiagnosis(1, "a");
        // A second connection with an open transaction that has written to diagnosen holds the
        // write lock, so activation fails and the failure is shown as a message. The rollback
        // releases the lock.
        DbConnection other;
        other.open(Schema::databasePath(dmData().PracticeFolder()));
        other.begin();
        DbQuery w(other, "UPDATE diagnosen SET Gruppe=1");
        w.exec();
        fx.dialogs->answer(true);
        QVERIFY(!DiagnosisCatalogue::activateAll());
        QCOMPARE(fx.dialogs->last().content, QString("Problem: Diagnosen konnten nicht aktiviert werden."));
        other.rollback();
    }

    // One row per directory, each with its table name and the failure text that names it.
    void clearTable_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("failure");
        QTest::newRow("diagnoses") << 0 << "diagnosen" << "Problem: Diagnosen konnten nicht gelöscht werden.";
        QTest::newRow("insurers") << 1 << "versicherungen" << "Problem: Versicherungen konnten nicht gelöscht werden.";
        QTest::newRow("doctors") << 2 << "aerzte" << "Problem: Ärzte konnten nicht gelöscht werden.";
    }
    void clearTable()
    {
        QFETCH(int, which);
        QFETCH(QString, table);
        QFETCH(QString, failure);
        addDiagnosis(1, "a");
        addInsurer("Alpenland", 3);
        addDoctor("Dr. Lindner");
        // Picks the clearAll of the directory chosen by the row. Each table holds one row, so an
        // unchanged count of 1 shows that nothing was deleted.
        const auto clear = [which] {
            return which == 0 ? DiagnosisCatalogue::clearAll()
                              : which == 1 ? InsurerCatalogue::clearAll() : DoctorCatalogue::clearAll();
        };
        QVERIFY(!clear()); // "Abbrechen" is the default
        QCOMPARE(fx.dialogs->last().instruction, QString("Tabelle wirklich löschen?"));
        QCOMPARE(fx.dialogs->last().buttons, QStringList({"Löschen", "Abbrechen"}));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM " + table), 1);

        // A second program holds the write lock: the failure is named, the rows stay.
        {
            DbConnection other;
            other.open(Schema::databasePath(dmData().PracticeFolder()));
            other.begin();
            DbQuery w(other, "UPDATE " + table + " SET Gruppe=1");
            w.exec();
            // Answer 0 picks the first button, "Löschen", so the deletion is attempted while the
            // other connection still holds the lock.
            fx.dialogs->answer(0);
            QVERIFY(!clear());
            QCOMPARE(fx.dialogs->last().content, failure);
            other.rollback();
        }
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM " + table), 1);

        fx.dialogs->answer(0);
        QVERIFY(clear());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM " + table), 0);
        // The cached dataset must be empty too, not only the table. The sum of 2 is the one row
        // left in each of the other two tables.
        QVERIFY(tableOf(which)->isEmpty());
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen") + CatalogueFixture::count("SELECT COUNT(*) FROM "
                                                                                                     "versicherungen")
                     + CatalogueFixture::count("SELECT COUNT(*) FROM aerzte"),
                 2); // the other two directories are untouched
    }

    // The export leaves out Ziffer and writes A (active) and G (group) as attributes; a Nummer of
    // 0 is still written. Importing into the empty practice "Zweite" inserts all three rows with
    // no Ziffer, all active, and with the XML special characters restored. A second import of the
    // same file updates the three rows instead of adding duplicates.
    void diagnosesTravelWithoutZiffer()
    {
        addDiagnosis(0, "Nummer null", "R52");
        addDiagnosis(1, "Kreuzschmerz", "M54.5", 13);
        addDiagnosis(2, "Migräne & <Aura>", "G43.1", 6);
        dmData().tbDiagnosen->last(); // index order Gruppe, POSNR, Nummer: Kreuzschmerz
        dmData().tbDiagnosen->edit();
        dmData().tbDiagnosen->setValue("Aktiv", false);
        QVERIFY(dmData().tbDiagnosen->post());
        const QString file = fx.home->file("diagnosen.xml");
        QString error;
        QVERIFY2(DiagnosisCatalogue::exportTo(file, &error), qPrintable(error));
        const QString xml = CatalogueFixture::fileText(file);
        QVERIFY(xml.contains("<TVK-Veltana-Diagnosen>"));
        QVERIFY(xml.contains("<Diagnose A=\"False\" G=\"13\" P=\"0\">"));
        QVERIFY(xml.contains("<Diagnose A=\"True\" G=\"6\" P=\"0\">"));
        QVERIFY(xml.contains("<Nummer>0</Nummer>"));
        QVERIFY(!xml.contains("M54.5"));

        QVERIFY(fx.switchTo("Zweite"));
        const auto r = DiagnosisCatalogue::importFrom(file);
        QCOMPARE(r.inserted, 3);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Ziffer IS NULL OR Ziffer=''"), 3);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Nummer=0 AND Bezeichnung='Nummer null'"), 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Nummer=1 AND Gruppe=13"), 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Bezeichnung='Migräne & <Aura>'"), 1);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Aktiv=1"), 3); // new rows are active
        QCOMPARE(DiagnosisCatalogue::importFrom(file).updated, 3);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen"), 3);
    }

    // Import matches rows on Nummer parsed as a number, so "05" updates row 5. Its Ziffer is kept
    // because the file has none, and its missing Gruppe becomes 0. Nummer 7 is inserted with
    // Gruppe 0 in place of the oversized value. The entry without a number and the non-numeric
    // "fünf" account for the one skipped entry and the one failure; the failure text starts with
    // the unparsed number.
    void diagnosisImportKeysByNumber()
    {
        const qint64 id = addDiagnosis(5, "alt", "X1", 2);
        const QString file = fx.home->file("d.xml");
        QVERIFY(CatalogueFixture::writeFile(file, R"(<TVK-Veltana-Diagnosen><Diagnosen>
<Diagnose><Nummer>05</Nummer><Bezeichnung>neu</Bezeichnung></Diagnose>
<Diagnose><Nummer>fünf</Nummer><Bezeichnung>keine Zahl</Bezeichnung></Diagnose>
<Diagnose><Bezeichnung>ohne Nummer</Bezeichnung></Diagnose>
<Diagnose><Nummer>7</Nummer><Gruppe>99999999999</Gruppe></Diagnose>
</Diagnosen></TVK-Veltana-Diagnosen>)"));
        const auto r = DiagnosisCatalogue::importFrom(file);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.inserted, 1);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.failures.size(), 1);
        QVERIFY(r.failures[0].startsWith("fünf: "));
        DbQuery q(dmData().DataBase, "SELECT Bezeichnung, Ziffer, Gruppe FROM diagnosen WHERE ID=:ID");
        q.bind("ID", id);
        QVERIFY(q.openFirst());
        QCOMPARE(q.asString("Bezeichnung"), QString("neu"));
        QCOMPARE(q.asString("Ziffer"), QString("X1")); // not carried, kept
        QCOMPARE(q.asInteger("Gruppe"), 0);            // missing: 0
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen WHERE Nummer=7 AND Gruppe=0"), 1);
    }

    // Info is exported as Bemerkung and Abrechnungsart as Gebuehrensatz. In the second practice
    // the first import inserts both insurers, and a second import matches them by name and updates
    // them.
    void insurersUpdateByName()
    {
        const qint64 id = addInsurer("Alpenland Private Krankenversicherung AG", 3, "Erstattet bis Höchstsatz.");
        addInsurer("Hanseatische", 4);
        const QString file = fx.home->file("v.xml");
        QVERIFY(InsurerCatalogue::exportTo(file, nullptr));
        const QString xml = CatalogueFixture::fileText(file);
        QVERIFY(xml.contains("<Bemerkung>Erstattet bis Höchstsatz.</Bemerkung>"));
        QVERIFY(xml.contains("<Gebuehrensatz>3</Gebuehrensatz>"));
        QVERIFY(xml.contains("<Gruppe>2</Gruppe>"));

        QVERIFY(fx.switchTo("Zweite"));
        QCOMPARE(InsurerCatalogue::importFrom(file).inserted, 2);
        QCOMPARE(InsurerCatalogue::importFrom(file).updated, 2);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM versicherungen"), 2);
        QCOMPARE(dmData().InsurerName(dmData().InsurerID("Hanseatische")), QString("Hanseatische"));
        DbQuery q(dmData().DataBase, "SELECT * FROM versicherungen WHERE Name LIKE 'Alpen%'");
        QVERIFY(q.openFirst());
        QCOMPARE(QString::fromUtf8(q.asBlob("Info")), QString("Erstattet bis Höchstsatz."));
        QCOMPARE(q.asInteger("Abrechnungsart"), 3);
        QCOMPARE(q.asString("Nummer"), QString("168 141 01"));
        Q_UNUSED(id);
    }

    // Gebuehrensatz becomes Abrechnungsart only when it is a number in range; a missing value, 42
    // or text gives 0.
    void insurerFeeGroupFromTheFile_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("art");
        QTest::newRow("missing") << "" << 0;
        QTest::newRow("5") << "<Gebuehrensatz>5</Gebuehrensatz>" << 5;
        QTest::newRow("out of range") << "<Gebuehrensatz>42</Gebuehrensatz>" << 0;
        QTest::newRow("not a number") << "<Gebuehrensatz>PKV</Gebuehrensatz>" << 0;
    }
    void insurerFeeGroupFromTheFile()
    {
        QFETCH(QString, element);
        QFETCH(int, art);
        addInsurer("ALPENLAND", 3);
        const QString file = fx.home->file("v.xml");
        // The second insurer has a name made only of spaces and counts as skipped. The file spells
        // the name "Alpenland" while the table holds "ALPENLAND"; after the update the table holds
        // the file's spelling, which the query below relies on.
        QVERIFY(CatalogueFixture::writeFile(file, ("<TVK-Veltana-Versicherungen><Versicherungen><Versicherung>"
                                                   "<Name>Alpenland</Name>" + element
                                                   + "</Versicherung><Versicherung><Name>  </Name></Versicherung>"
                                                     "</Versicherungen></TVK-Veltana-Versicherungen>")
                                                      .toUtf8()));
        const auto r = InsurerCatalogue::importFrom(file);
        QCOMPARE(r.updated, 1); // the name matched without regard to case
        QCOMPARE(r.skipped, 1);
        QCOMPARE(CatalogueFixture::count("SELECT Abrechnungsart FROM versicherungen WHERE Name='Alpenland'"), art);
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM versicherungen"), 1);
    }

    // The inner elements are valid for both directories, but the root element names neither of
    // them. Import must reject the whole file, report that nothing was read, show a message and
    // add no rows.
    void wrongRootChangesNothing_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("diagnoses") << 0;
        QTest::newRow("insurers") << 1;
    }
    void wrongRootChangesNothing()
    {
        QFETCH(int, which);
        const QString file = fx.home->file("l.xml");
        QVERIFY(CatalogueFixture::writeFile(file, "<TVK-Veltana-Leistungen><Diagnosen><Diagnose><Nummer>1</Nummer>"
                                                  "</Diagnose></Diagnosen><Versicherungen><Versicherung><Name>x</Name>"
                                                  "</Versicherung></Versicherungen></TVK-Veltana-Leistungen>"));
        const auto r = which == 0 ? DiagnosisCatalogue::importFrom(file) : InsurerCatalogue::importFrom(file);
        QVERIFY(!r.read);
        QCOMPARE(fx.dialogs->last().content, QString("Die ausgewählte Datei enthält keine verwendbaren Daten."));
        QCOMPARE(CatalogueFixture::count("SELECT COUNT(*) FROM diagnosen") + CatalogueFixture::count("SELECT COUNT(*) FROM "
                                                                                                     "versicherungen"),
                 0);
    }

    // Per directory: dialog title, proposed file name and the texts of the completion message; %1
    // in the content is replaced with the chosen path.
    void exportDialogs_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("content");
        QTest::newRow("diagnoses") << 0 << "Diagnosen exportieren..." << "Diagnosenverzeichnis.xml" << "Diagnosen exportiert"
                                   << "Das Diagnosenverzeichnis wurden in eine Datendatei im XML-Format gespeichert:<br><br><b>"
                                      "%1</b><br><br>Über die Importfunktion können Sie hieraus die gespeicherten Diagnosen "
                                      "später wieder einlesen oder in andere Praxen übernehmen.";
        QTest::newRow("insurers") << 1 << "Versicherungen exportieren..." << "Versicherungsverzeichnis.xml"
                                  << "Versicherungen exportiert"
                                  << "Das Versicherungsverzeichnis wurden in eine Datendatei im XML-Format gespeichert:<br><br>"
                                     "<b>%1</b><br><br>Über die Importfunktion können Sie hieraus die gespeicherten "
                                     "Versicherungen später wieder einlesen oder in andere Praxen übernehmen.";
    }
    void exportDialogs()
    {
        QFETCH(int, which);
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        QFETCH(QString, instruction);
        QFETCH(QString, content);
        // Records the folders and filters given to the file dialogs and scripts the save path to
        // answer with.
        PathRecordingDialogs &d = fx.recordPaths();
        const QString file = fx.home->file("aus.xml");
        d.answer(file);
        QVERIFY(which == 0 ? DiagnosisCatalogue::exportWithDialog() : InsurerCatalogue::exportWithDialog());
        QCOMPARE(d.shown()[0].title, title);
        QVERIFY(d.paths[0].endsWith("/" + proposed));
        QCOMPARE(d.last().instruction, instruction);
        QCOMPARE(d.last().content, content.arg(file));
        QVERIFY(QFile::exists(file));

        // The import dialog gets no answer, so the import returns false. The last folder offered
        // is Musterdaten under the program folder.
        d.clear();
        QVERIFY(!(which == 0 ? DiagnosisCatalogue::importWithDialog() : InsurerCatalogue::importWithDialog()));
        QCOMPARE(d.last().title, which == 0 ? QString("Diagnosen importieren...") : QString("Versicherungen importieren..."));
        QCOMPARE(d.paths.last(), Prog().ProgramFolder() + "Musterdaten");
    }

    // Only the diagnosis list shows a notice before printing, saying that only active diagnoses
    // are listed. Each list hands its job name to the printList hook, which the fixture records in
    // order.
    void printing()
    {
        DiagnosisCatalogue::printList();
        QCOMPARE(fx.dialogs->last().instruction, QString("Hinweis: Ausdruck Diagnosenverzeichnis"));
        QVERIFY(fx.dialogs->last().content.startsWith("Im gedruckten Diagnosenverzeichnis sind nur die aktiven Diagnosen "
                                                      "(Feld \"A\" angekreuzt) aufgelistet."));
        fx.dialogs->clear();
        InsurerCatalogue::printList();
        DoctorCatalogue::printList();
        QVERIFY(fx.dialogs->shown().isEmpty()); // no notice for these two
        QCOMPARE(fx.printed, QStringList({"Diagnosenverzeichnis", "Versicherungsverzeichnis", "Ärzteverzeichnis"}));
    }

    void printingWithoutListPrintingSaysSo()
    {
        // With no printList hook, printing shows a message that names the list instead of
        // printing.
        catalogueWindows().printList = nullptr;
        DoctorCatalogue::printList();
        QCOMPARE(fx.dialogs->last().kind, QString("message"));
        QVERIFY(fx.dialogs->last().content.contains("Ärzteverzeichnis"));
    }
};

QTEST_MAIN(TestDirectories)
#include "test_directories.moc"
