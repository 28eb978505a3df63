/*
 * Checks that the built-in form templates can be looked up and copied into a practice folder, and
 * that the bundled sample practice unpacks into a database that needs no upgrade. BuiltInForms
 * answers which names exist and where each resource lies, and ProvideForms(practicePath) writes
 * the available ones into that practice's Formulare folder. Each test builds practice folders
 * under a TestFolder, calls ProvideForms and compares file contents byte for byte with the
 * resources through readAll. The sample test extracts a zip resource, then opens its database and
 * checks schema, versions and data invariants through DbQuery and PositionsGrid.
 */
#include "db/DbConnection.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "db/PracticeUpgrade.h"
#include "db/ProvideForms.h"
#include "db/Schema.h"
#include "util/ZipArchive.h"

#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file only
// compares equal to an empty result.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The one template name the tests rely on being built in and written by ProvideForms.
const QString Sign = QStringLiteral("Praxisschild.bmp");

} // namespace

class TestSchemaForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Names are matched exactly, and an unknown name and an empty name are both unavailable. The
    // resource must start with the BMP "BM" signature. The count of 19 names and the obsolete
    // entry are pinned, so adding or retiring a template changes this test.
    void signIsBuiltIn()
    {
        QVERIFY(BuiltInForms::isAvailable(Sign));
        const QByteArray bmp = readAll(BuiltInForms::resourcePath(Sign));
        QVERIFY(bmp.startsWith("BM"));
        QVERIFY(!BuiltInForms::isAvailable(QStringLiteral("gibt es nicht.fr3")));
        QVERIFY(!BuiltInForms::isAvailable(QString()));
        QCOMPARE(BuiltInForms::names().size(), 19);
        QVERIFY(BuiltInForms::obsoleteNames().contains(QStringLiteral("Adress-Etikett (Etikettendrucker).fr3")));
    }

    // ProvideForms creates the Formulare folder when it is missing. The folder must then hold
    // exactly the available built-in names, sorted as QDir::Name lists them, and the sign must
    // equal its resource.
    void formsFolderIsFilled()
    {
        TestFolder tmp;
        const QString practice = tmp.file("Praxis");
        ProvideForms(practice);
        const QDir forms(practice + "/Formulare");
        QVERIFY(forms.exists());
        QCOMPARE(readAll(forms.filePath(Sign)), readAll(BuiltInForms::resourcePath(Sign)));
        // Only what is built in is written: no placeholders for templates not yet there.
        QStringList expected;
        for (const QString &name : BuiltInForms::names())
            if (BuiltInForms::isAvailable(name))
                expected << name;
        expected.sort();
        QCOMPARE(forms.entryList(QDir::Files, QDir::Name), expected);
    }

    // A user's own copy of a template and files with unlisted names stay as they are. A stray sign
    // directly in the practice folder is removed, and every obsolete name is deleted. Only after
    // the user deletes the sign does a second call write the built-in version again.
    void userFilesSurviveAndDeletedOnesReturn()
    {
        TestFolder tmp;
        const QString practice = tmp.file("Praxis");
        tmp.write("Praxis/Formulare/" + Sign, "eigenes Schild");
        tmp.write("Praxis/Formulare/Briefkopf.stv", "eigener Briefkopf");
        tmp.write("Praxis/" + Sign, "verirrt");
        for (const QString &old : BuiltInForms::obsoleteNames())
            tmp.write("Praxis/Formulare/" + old, "alt");

        ProvideForms(practice);
        QCOMPARE(readAll(tmp.file("Praxis/Formulare/" + Sign)), QByteArray("eigenes Schild"));
        QCOMPARE(readAll(tmp.file("Praxis/Formulare/Briefkopf.stv")), QByteArray("eigener Briefkopf"));
        QVERIFY(!QFile::exists(tmp.file("Praxis/" + Sign)));
        for (const QString &old : BuiltInForms::obsoleteNames())
            QVERIFY2(!QFile::exists(tmp.file("Praxis/Formulare/" + old)), qPrintable(old));

        QVERIFY(QFile::remove(tmp.file("Praxis/Formulare/" + Sign)));
        ProvideForms(practice);
        QCOMPARE(readAll(tmp.file("Praxis/Formulare/" + Sign)), readAll(BuiltInForms::resourcePath(Sign)));
    }

    // ProvideForms reports nothing and must leave existing data alone: a file named Formulare is
    // not replaced, and a practice path that is a file or is empty changes nothing.
    void errorsAreIgnored()
    {
        TestFolder tmp;
        // A file where the forms folder belongs, and a practice path that is a file.
        tmp.write("Praxis/Formulare", "keine Ordner");
        ProvideForms(tmp.file("Praxis"));
        QCOMPARE(readAll(tmp.file("Praxis/Formulare")), QByteArray("keine Ordner"));
        tmp.write("Datei", "x");
        ProvideForms(tmp.file("Datei"));
        ProvideForms(QString());
        QCOMPARE(readAll(tmp.file("Datei")), QByteArray("x"));
    }

    void sampleArchiveUnpacksIntoAWorkingPractice()
    {
        QFile res(QStringLiteral(":/dbdata/Musterpraxis.zip"));
        QVERIFY(res.open(QIODevice::ReadOnly));
        TestFolder tmp;
        const ZipArchive::Result r = ZipArchive::extractData(res.readAll(), tmp.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        // Every extracted path must lie below Musterpraxis/, so the archive unpacks into a single
        // folder.
        for (const QString &f : r.files)
            QVERIFY2(f.startsWith(QStringLiteral("Musterpraxis/")), qPrintable(f));
        const QString practice = tmp.file("Musterpraxis");
        QVERIFY(Schema::isPractice(practice));
        QVERIFY(QFile::exists(practice + "/praxis.ini"));
        QCOMPARE(readAll(practice + "/Formulare/" + Sign), readAll(BuiltInForms::resourcePath(Sign)));

        // Opening it does not upgrade: every table is current.
        UpgradeHost quiet;
        // A false result is what the test accepts as nothing to upgrade.
        QVERIFY(!PracticeUpgrade::AutoUpgrade(practice, QString(), quiet));

        DbConnection db;
        db.open(Schema::databasePath(practice));
        QCOMPARE(db.integrityCheck(), QStringList{"ok"});
        // einstellungen is not part of practiceTables(), so it is appended to check its fields and
        // minor version as well.
        for (const TableDef &t : Schema::practiceTables() + QList<TableDef>{Schema::einstellungen()}) {
            QCOMPARE(db.tableDef(t.name).fields, t.fields);
            QCOMPARE(db.userVersion(t.name).minor, 1);
        }

        // Invoices: every status, totals that match their positions, expenses among them.
        QSet<int> statuses;
        int invoices = 0, withExpenses = 0;
        qint64 maxNumber = 0;
        DbQuery q(db, "SELECT Rechnungsnummer, Nummer, Status, Rechnungsbetrag, Leistungen, Datum FROM rechnungen");
        // For each invoice the stored Rechnungsbetrag must equal the total recomputed from its
        // Leistungen blob. A blob that does not parse gives a null grid, and the invoice number
        // goes into the failure message.
        for (q.open(); !q.eof(); q.next()) {
            ++invoices;
            statuses.insert(int(q.asInteger("Status")));
            maxNumber = qMax(maxNumber, q.asInteger("Nummer"));
            QVERIFY(q.asDate("Datum").year() == 2025 || q.asDate("Datum").year() == 2026);
            const auto grid = PositionsGrid::fromBlob(q.asBlob("Leistungen"));
            QVERIFY2(grid, qPrintable(q.asString("Rechnungsnummer")));
            QVERIFY(!grid->positionRows().isEmpty());
            const PositionsGrid::Totals t = grid->totals();
            QCOMPARE(t.total, q.asMoney("Rechnungsbetrag"));
            if (!t.expenses.isZero())
                ++withExpenses;
        }
        QVERIFY(invoices >= 140);
        // Ten distinct Status values are required, not just ten invoices.
        QCOMPARE(statuses.size(), 10);
        QVERIFY(withExpenses >= 10);

        // Patients: birthdays in every month, one in the future, separate invoice addresses, titles.
        QSet<int> months;
        int future = 0, invoiceAddress = 0, titles = 0, patients = 0;
        DbQuery p(db, "SELECT Geburtsdatum, RGName1, Titel FROM patienten");
        for (p.open(); !p.eof(); p.next()) {
            ++patients;
            const QDate born = p.asDate("Geburtsdatum");
            // Patients without a valid birth date are skipped for the month set.
            if (born.isValid())
                months.insert(born.month());
            // Any birth date after the end of 2026 counts as future, and exactly one patient must
            // have one.
            if (born > QDate(2026, 12, 31))
                ++future;
            invoiceAddress += p.asString("RGName1").isEmpty() ? 0 : 1;
            titles += p.asString("Titel").isEmpty() ? 0 : 1;
        }
        QVERIFY(patients >= 35);
        QCOMPARE(months.size(), 12);
        QCOMPARE(future, 1);
        QVERIFY(invoiceAddress >= 2);
        QVERIFY(titles >= 2);

        // The counter continues after the last invoice; notes lie in the patient file.
        DbQuery s(db, "SELECT VI FROM einstellungen WHERE Kategorie='ZAEHLER' AND Name='RNummer'");
        QVERIFY(s.openFirst());
        // The RNummer counter must be one past the highest invoice Nummer, so the next issued
        // number neither repeats nor skips.
        QCOMPARE(s.asInteger(0), maxNumber + 1);
        DbQuery n(db, "SELECT COUNT(*) FROM dokumente WHERE Typ='NOTIZ'");
        QVERIFY(n.openFirst());
        QVERIFY(n.asInteger(0) >= 20);
        // Exactly one service row in group 12 with position 1 must carry the number "12.1".
        DbQuery g(db, "SELECT COUNT(*) FROM leistungen WHERE Gruppe=12 AND POSNR=1 AND Nummer='12.1'");
        QVERIFY(g.openFirst());
        QCOMPARE(g.asInteger(0), qint64(1));
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestSchemaForms)
#include "test_schema_forms.moc"
