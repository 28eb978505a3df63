/*
 * Tests how practice databases are laid down, judged current and upgraded from older layouts.
 * Schema describes the tables and creates a practice folder; PracticeUpgrade checks the version
 * stamped on patienten and, when it is below 1.1, rebuilds the tables in three steps, reporting
 * progress to an UpgradeHost. RecordingHost logs each host callback so a test can compare the
 * exact sequence, and the helpers turn layouts and rows into sorted strings so that databases
 * compare regardless of field order. makeOldPractice builds the older layout that most upgrade
 * tests start from.
 */
#include "db/DbConnection.h"
#include "db/DbQuery.h"
#include "db/PracticeUpgrade.h"
#include "db/Schema.h"

#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

// Records each host callback as a string in call order, so a test compares the whole sequence with
// one QCOMPARE; nothing is shown or closed.
struct RecordingHost : UpgradeHost {
    QStringList calls;
    void closePractice() override { calls << QStringLiteral("close"); }
    void showWait(const QString &text) override { calls << QStringLiteral("wait ") + text; }
    void hideWait() override { calls << QStringLiteral("hide"); }
    void showMessage(int number) override { calls << QStringLiteral("message %1").arg(number); }
    void playSignal() override { calls << QStringLiteral("signal"); }
    void setBusy(bool busy) override { calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
};

// Fields, indexes, description and version of a table, in a form that compares regardless of
// field order (fields added by an upgrade go to the end of the record).
QString layoutOf(DbConnection &db, const QString &table, bool withVersion)
{
    const TableDef def = db.tableDef(table);
    QStringList fields;
    for (const FieldDef &f : def.fields)
        fields << QStringLiteral("%1 %2(%3)").arg(f.name.toLower(), FieldTypeName(f.type)).arg(f.size);
    fields.sort();
    QStringList indexes;
    for (const IndexDef &ix : def.indexes)
        indexes << QStringLiteral("%1 on %2%3%4").arg(ix.name, ix.fields.join(QLatin1Char(',')),
                                                      ix.unique ? QStringLiteral(" unique") : QString(),
                                                      ix.descending ? QStringLiteral(" desc") : QString());
    indexes.sort();
    const auto v = db.userVersion(table);
    // The version is appended only when asked, so an upgraded table can be compared with a fresh
    // one on layout alone.
    return fields.join(QLatin1Char('\n')) + QStringLiteral("\n--\n") + indexes.join(QLatin1Char('\n'))
           + QStringLiteral("\n--\n") + db.tableDescription(table)
           + (withVersion ? QStringLiteral(" %1.%2").arg(v.major).arg(v.minor) : QString());
}

// Every row of a table with the given fields (all when none are given), by name.
QStringList rowsOf(DbConnection &db, const QString &table, const QStringList &fields = {})
{
    QStringList rows;
    // An empty field list selects every column; the listed names are pasted into the SQL text, and
    // rows come in ID order, so each table read this way needs an ID field.
    const QString list = fields.isEmpty() ? QStringLiteral("*") : fields.join(QStringLiteral(", "));
    DbQuery q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(list, table));
    for (q.open(); !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << q.fieldName(c).toLower() + QLatin1Char('=')
                         + (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
        cells.sort();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList fieldNames(DbConnection &db, const QString &table)
{
    QStringList names;
    for (const FieldDef &f : db.tableDef(table).fields)
        names << f.name;
    return names;
}

QStringList snapshot(DbConnection &db)
{
    // All tables with their versioned layouts and rows, sorted by table text, so two snapshots are
    // equal only when nothing changed.
    QStringList all;
    for (const QString &t : db.tableNames())
        all << t + QLatin1Char('\n') + layoutOf(db, t, true) + QLatin1Char('\n') + rowsOf(db, t).join(QLatin1Char('\n'));
    all.sort();
    return all;
}

TableDef without(TableDef t, const QStringList &fields)
{
    for (const QString &f : fields)
        t.fields.removeAt(t.fieldIndex(f));
    t.indexes.clear();
    return t.version(1, 0);
}

void exec(DbConnection &db, const QString &sql, const QVariantMap &params = {})
{
    // Runs one statement with each map entry bound as a named parameter.
    DbQuery q(db, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

// A practice as an older program version left it: fields of the upgrade list missing, indexes
// missing or different, `patienten` below 1.1, the legacy positions table present, rows in all.
void makeOldPractice(const QString &folder, const QStringList &leaveOut = {})
{
    QDir().mkpath(folder);
    DbConnection db;
    db.open(Schema::databasePath(folder), QString(), DbConnection::OpenMode::CreateIfMissing);
    // The old rechnungen has its own index on Datum and Nummer, leistungen an extra ixAlt,
    // patienten an ixName, and rechnungspositionen exists only in this old layout.
    const QList<TableDef> old{
        without(Schema::rechnungen(), {"Rechnungstyp", "DatumM1", "DatumM2", "DatumM3"})
            .index("ixRechnungsdatum", {"Datum", "Nummer"}, false, true),
        without(Schema::leistungen(), {"Preis", "Faktor"}).index("ixAlt", {"Bezeichnung"}),
        without(Schema::diagnosen(), {}),
        without(Schema::versicherungen(), {"Info", "Nummer"}),
        without(Schema::aerzte(), {"Info", "Nummer", "Betriebnummer", "Fachrichtung", "Briefanrede"}),
        without(Schema::patienten(), {"Familienstand", "Abrechnungsart", "Beruf", "Diagnose", "Allergien", "Ortsteil"})
            .index("ixName", {"Name"}),
        without(Schema::dokumente(), {"Text"}),
        TableDef("rechnungspositionen", "Positionen").autoInc().field("RechnungsID", FieldType::Integer)
            .string("Text", 80).version(1, 0),
    };
    // Tables named in leaveOut are not created, and their inserts below are skipped.
    for (const TableDef &t : old)
        if (!leaveOut.contains(t.name))
            db.createTable(t);
    if (!leaveOut.contains("patienten")) {
        // The three patients get IDs 1 to 3; after deleting Zander, oldLayoutIsUpgraded expects
        // the next ID to be 4.
        for (const char *name : {"Müller", "Äbersold", "Zander"})
            exec(db, "INSERT INTO patienten (Name, Vorname, Geburtsdatum, Bemerkung) VALUES (:N, 'Anna', '1970-05-01', 'alt')",
                 {{"N", QString::fromUtf8(name)}});
        exec(db, "DELETE FROM patienten WHERE Name='Zander'"); // the counter must not reuse ID 3
        // Stamps patienten at 1.0, below the 1.1 that counts as current, so an upgrade is due.
        db.setUserVersion("patienten", 1, 0);
    }
    exec(db, "INSERT INTO rechnungen (Datum, Nummer, Rechnungsnummer, Rechnungsbetrag, PatientID, Leistungen) "
             "VALUES ('2024-02-01', 7, 'RE-0007', 123400, 1, X'7B7D')");
    // These Nummer values are the servicePosition cases, so the Gruppe and POSNR the upgrade
    // derives can be checked; the 99s stored here must be replaced.
    if (!leaveOut.contains("leistungen"))
        for (const char *n : {"12.3", "12", "A.1", "12.3.4", "19,1", ""})
            exec(db, "INSERT INTO leistungen (Nummer, Bezeichnung, Gruppe, POSNR) VALUES (:N, 'L', 99, 99)",
                 {{"N", QString::fromUtf8(n)}});
    exec(db, "INSERT INTO diagnosen (Nummer, Ziffer, Bezeichnung) VALUES (1, 'M54.5', 'Kreuzschmerz')");
    exec(db, "INSERT INTO versicherungen (Name) VALUES ('Kasse')");
    exec(db, "INSERT INTO aerzte (Name) VALUES ('Dr. Test')");
    if (!leaveOut.contains("dokumente"))
        exec(db, "INSERT INTO dokumente (PID, Typ, Daten) VALUES (1, 'NOTIZ', X'4869')");
    exec(db, "INSERT INTO rechnungspositionen (RechnungsID, Text) VALUES (1, 'Pos')");
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servicePosition_data()
    {
        // Nummer is split at points: the first part gives Gruppe, the second POSNR, further parts
        // are ignored, spaces are trimmed, and a part that is not a number or does not fit gives
        // 0; " 20 . 4 " gives 20 and 4.
        QTest::addColumn<QString>("nummer");
        QTest::addColumn<int>("gruppe");
        QTest::addColumn<int>("posnr");
        QTest::newRow("12.3") << "12.3" << 12 << 3;
        QTest::newRow("12") << "12" << 12 << 0;
        QTest::newRow("A.1") << "A.1" << 0 << 1;
        QTest::newRow("12.3.4") << "12.3.4" << 12 << 3;
        QTest::newRow("comma is no separator") << "19,1" << 0 << 0;
        QTest::newRow("expense") << "P1" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("spaces") << " 20 . 4 " << 20 << 4;
        QTest::newRow("empty first part") << ".5" << 0 << 5;
        QTest::newRow("too large") << "99999999999.1" << 0 << 1;
    }

    void servicePosition()
    {
        QFETCH(QString, nummer);
        QFETCH(int, gruppe);
        QFETCH(int, posnr);
        QCOMPARE(Schema::servicePositionOf(nummer), (Schema::ServicePosition{gruppe, posnr}));
    }

    void newPracticeIsLaidDown()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Neue Praxis");
        QVERIFY(!Schema::isPractice(folder));
        // layDownPractice creates the folder with praxis.ini, a Formulare folder and praxis.db,
        // and isPractice turns true only afterwards.
        QVERIFY(Schema::layDownPractice(folder));
        QVERIFY(Schema::isPractice(folder));
        QVERIFY(QFileInfo(tmp.file("Neue Praxis/praxis.ini")).isFile());
        QVERIFY(QFileInfo(tmp.file("Neue Praxis/Formulare")).isDir());
        QCOMPARE(Schema::practiceFiles().value(0), QStringLiteral("praxis.db"));

        DbConnection db;
        db.open(Schema::databasePath(folder));
        QStringList names = db.tableNames();
        names.sort();
        QCOMPARE(names, (QStringList{"aerzte", "diagnosen", "dokumente", "leistungen", "patienten", "rechnungen",
                                     "versicherungen"}));
        // Each table read back must match its definition in fields, description and indexes by
        // name, fields and direction; versions are 1.0 except patienten at 1.1.
        for (const TableDef &t : Schema::practiceTables()) {
            const TableDef read = db.tableDef(t.name);
            QCOMPARE(read.fields, t.fields);
            QCOMPARE(read.description, t.description);
            QCOMPARE(read.indexes.size(), t.indexes.size());
            for (const IndexDef &ix : t.indexes) {
                const IndexDef *r = read.findIndex(ix.name);
                QVERIFY2(r, qPrintable(t.name + "." + ix.name));
                QCOMPARE(r->fields, ix.fields);
                QCOMPARE(r->descending, ix.descending);
            }
            const auto v = db.userVersion(t.name);
            QCOMPARE(v.major, 1);
            QCOMPARE(v.minor, t.name == QLatin1String("patienten") ? 1 : 0);
        }
        QVERIFY(PracticeUpgrade::isCurrent(db));
        QCOMPARE(db.tableDef("aerzte").description, QStringLiteral("Ärzte"));
        QCOMPARE(*db.tableDef("patienten").findField("Geburtsdort"), (FieldDef{"Geburtsdort", FieldType::String, 50}));
        QCOMPARE(db.tableDef("rechnungen").findField("PatientID")->type, FieldType::LargeInt);
        QCOMPARE(db.tableDef("rechnungen").findField("Rechnungsnummer")->size, 25);

        // Laying down again over it changes nothing.
        exec(db, "INSERT INTO patienten (Name) VALUES ('Bleibt')");
        db.close();
        QVERIFY(!Schema::layDownPractice(folder));
        db.open(Schema::databasePath(folder));
        QCOMPARE(rowsOf(db, "patienten").size(), 1);
        QVERIFY(!Schema::layDownPractice(QString()));
    }

    void layDownFailureLeavesNoMarker()
    {
        TestFolder tmp;
        // A file where the folder should be: nothing can be created.
        tmp.write("Blockiert", "x");
        // A plain file named like the practice folder blocks creation, and no practice is
        // recognized there afterwards.
        QVERIFY(!Schema::layDownPractice(tmp.file("Blockiert")));
        QVERIFY(!Schema::isPractice(tmp.file("Blockiert")));
        // A folder that cannot be written.
        QDir().mkpath(tmp.file("Nur lesen"));
        QFile::setPermissions(tmp.file("Nur lesen"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Skipped when the folder stays writable despite its permissions, since then laying down
        // would not fail.
        if (QFileInfo(tmp.file("Nur lesen")).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!Schema::layDownPractice(tmp.file("Nur lesen/Praxis")));
        QFile::setPermissions(tmp.file("Nur lesen"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void newPracticeIsNotUpgradedOnFirstOpening()
    {
        TestFolder tmp;
        const QString folder = tmp.file("P");
        QVERIFY(Schema::layDownPractice(folder));
        QFile f(Schema::databasePath(folder));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        RecordingHost host;
        // A freshly laid practice is current, so AutoUpgrade returns false, calls no host method
        // and leaves the database file byte for byte unchanged.
        QVERIFY(!PracticeUpgrade::AutoUpgrade(folder, QString(), host));
        QCOMPARE(host.calls, QStringList());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void versionCheck_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("current");
        // Only the patienten version decides: 1.1 or later is current, including 2.0; anything
        // lower, or never stamped, is not.
        QTest::newRow("never stamped") << 0 << 0 << false;
        QTest::newRow("1.0") << 1 << 0 << false;
        QTest::newRow("0.5") << 0 << 5 << false;
        QTest::newRow("1.1") << 1 << 1 << true;
        QTest::newRow("1.2") << 1 << 2 << true;
        QTest::newRow("2.0 is newer, no downgrade") << 2 << 0 << true;
    }

    void versionCheck()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, current);
        TestFolder tmp;
        const QString folder = tmp.file("P");
        QVERIFY(Schema::layDownPractice(folder));
        {
            DbConnection db;
            db.open(Schema::databasePath(folder));
            db.setUserVersion("patienten", major, minor);
            QCOMPARE(PracticeUpgrade::isCurrent(db), current);
        }
        RecordingHost host;
        // AutoUpgrade returns true exactly when it upgraded, that is, when the practice was not
        // current.
        QCOMPARE(PracticeUpgrade::AutoUpgrade(folder, QString(), host), !current);
        // A manual repair does not lower a later version either.
        PracticeUpgrade::UpgradePractice(folder, QString());
        DbConnection db;
        db.open(Schema::databasePath(folder));
        const auto v = db.userVersion("patienten");
        // A stale version ends at 1.1 after the repair; a current one keeps its stamp.
        QCOMPARE(v.major, current ? major : 1);
        QCOMPARE(v.minor, current ? minor : 1);
    }

    void oldLayoutIsUpgraded()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Alt");
        makeOldPractice(folder);
        QHash<QString, QStringList> oldFields, oldRows;
        {
            DbConnection db;
            db.open(Schema::databasePath(folder));
            for (const QString &t : db.tableNames()) {
                oldFields[t] = fieldNames(db, t);
                // Gruppe and POSNR are left out of the comparison because the upgrade recomputes
                // them from Nummer.
                oldFields[t].removeAll("Gruppe");
                oldFields[t].removeAll("POSNR");
                oldRows[t] = rowsOf(db, t, oldFields[t]);
            }
        }

        RecordingHost host;
        QVERIFY(PracticeUpgrade::AutoUpgrade(folder, QString(), host));
        const QStringList pass{"busy", "close", "idle"};
        // Expected: message 111, then a wait text for each of the three steps, with busy, close
        // and idle after steps 1 and 2, and after step 3 hide, signal and message 112.
        const QStringList expected = QStringList{"message 111", "wait Datenbankreparatur: Schritt 1 von 3"} + pass
                                     + QStringList{"wait Datenbankreparatur: Schritt 2 von 3"} + pass
                                     + QStringList{"wait Datenbankreparatur: Schritt 3 von 3", "hide", "signal",
                                                   "message 112"};
        QCOMPARE(host.calls, expected);

        const QString fresh = tmp.file("Neu");
        QVERIFY(Schema::layDownPractice(fresh));
        DbConnection db, ref;
        db.open(Schema::databasePath(folder));
        ref.open(Schema::databasePath(fresh));
        for (const TableDef &t : Schema::practiceTables()) {
            // Layouts are compared without versions, which are checked separately as 1.1 for every
            // table.
            QCOMPARE(layoutOf(db, t.name, false), layoutOf(ref, t.name, false));
            const auto v = db.userVersion(t.name);
            QCOMPARE(QStringLiteral("%1.%2").arg(v.major).arg(v.minor), QStringLiteral("1.1"));
        }
        QVERIFY(PracticeUpgrade::isCurrent(db));

        // Every row is kept with its values; the added fields are empty (Faktor aside, which is 1).
        QCOMPARE(db.tableNames().size(), oldRows.size());
        for (auto it = oldRows.cbegin(); it != oldRows.cend(); ++it) {
            QCOMPARE(rowsOf(db, it.key(), oldFields[it.key()]), it.value());
            for (const QString &f : fieldNames(db, it.key())) {
                // Every field the old table lacked, apart from the derived Gruppe, POSNR and
                // Faktor, must be null in all rows.
                if (oldFields[it.key()].contains(f) || f == "Gruppe" || f == "POSNR" || f == "Faktor")
                    continue;
                for (const QString &r : rowsOf(db, it.key(), {f}))
                    QCOMPARE(r, f.toLower() + "=<null>");
            }
        }

        // Gruppe and POSNR follow from Nummer; the legacy table keeps its index.
        DbQuery q(db, "SELECT Nummer, Gruppe, POSNR, Faktor FROM leistungen ORDER BY ID");
        QStringList derived;
        for (q.open(); !q.eof(); q.next())
            derived << QStringLiteral("%1:%2.%3 f%4").arg(q.asString(0)).arg(q.asInteger(1)).arg(q.asInteger(2))
                           .arg(q.asFloat(3));
        // Each entry reads Nummer:Gruppe.POSNR and factor, e.g. "12.3.4" gives 12.3 and "19,1"
        // gives 0.0, as in servicePosition, with Faktor 1 throughout.
        QCOMPARE(derived, (QStringList{"12.3:12.3 f1", "12:12.0 f1", "A.1:0.1 f1", "12.3.4:12.3 f1", "19,1:0.0 f1",
                                       ":0.0 f1"}));
        QVERIFY(db.tableDef("rechnungspositionen").findIndex("ixRechnung"));
        // ixAlt is not part of the current leistungen layout, so the upgrade removes it.
        QVERIFY(!db.tableDef("leistungen").findIndex("ixAlt"));

        // The auto-increment counter survives: a deleted ID is not handed out again.
        exec(db, "INSERT INTO patienten (Name) VALUES ('Neu')");
        // IDs 1 to 3 were used before the upgrade, so the next patient gets 4.
        QCOMPARE(db.lastInsertId(), qint64(4));
    }

    void upgradeTwiceChangesNothing()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Alt");
        makeOldPractice(folder);
        PracticeUpgrade::UpgradePractice(folder, QString());
        QStringList once;
        {
            DbConnection db;
            db.open(Schema::databasePath(folder));
            once = snapshot(db);
        }
        RecordingHost host;
        PracticeUpgrade::UpgradePractice(folder, QString(), &host);
        DbConnection db;
        db.open(Schema::databasePath(folder));
        // A second upgrade leaves an identical snapshot, and with a host it reports only one busy,
        // close, idle pass.
        QCOMPARE(snapshot(db), once);
        QCOMPARE(host.calls, (QStringList{"busy", "close", "idle"}));
    }

    void missingPatientsAndDocumentsAreRecreated()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Alt");
        // With patienten and dokumente left out, the upgrade creates both empty in the current
        // layout and the practice becomes current; a dropped diagnosen is not recreated.
        makeOldPractice(folder, {"patienten", "dokumente"});
        PracticeUpgrade::UpgradePractice(folder, QString());
        DbConnection db;
        db.open(Schema::databasePath(folder));
        QVERIFY(db.tableExists("patienten"));
        QVERIFY(db.tableExists("dokumente"));
        QVERIFY(rowsOf(db, "patienten").isEmpty());
        QVERIFY(PracticeUpgrade::isCurrent(db));
        QCOMPARE(db.tableDef("dokumente").fields, Schema::dokumente().fields);
        // Other missing tables stay missing.
        db.dropTable("diagnosen");
        db.close();
        PracticeUpgrade::UpgradePractice(folder, QString());
        db.open(Schema::databasePath(folder));
        QVERIFY(!db.tableExists("diagnosen"));
    }

    void missingServiceTableEndsThePass()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Alt");
        makeOldPractice(folder, {"leistungen"});
        // Without leistungen the upgrade throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, PracticeUpgrade::UpgradePractice(folder, QString()));

        // On opening: the messages and the signal come all the same, then the error.
        RecordingHost host;
        // AutoUpgrade still shows message 111 first and ends with hide, signal and message 112
        // before the error surfaces, but never reaches step 2.
        QVERIFY_THROWS_EXCEPTION(DbError, PracticeUpgrade::AutoUpgrade(folder, QString(), host));
        QCOMPARE(host.calls.first(), QStringLiteral("message 111"));
        QCOMPARE(host.calls.mid(host.calls.size() - 3), (QStringList{"hide", "signal", "message 112"}));
        QVERIFY(!host.calls.contains("wait Datenbankreparatur: Schritt 2 von 3"));

        // The manual repair goes on with the next step after a failed one.
        RecordingHost manual;
        // RepairPractice collects errors instead of throwing and continues to step 3; two failures
        // come back and no hide is recorded.
        const QList<DbError> errors = PracticeUpgrade::RepairPractice(folder, QString(), manual, false);
        QCOMPARE(errors.size(), 2);
        QVERIFY(manual.calls.contains("wait Datenbankreparatur: Schritt 3 von 3"));
        QVERIFY(!manual.calls.contains("hide"));
    }

    void missingPracticeIsAnError()
    {
        TestFolder tmp;
        RecordingHost host;
        // A folder without a practice throws before any host callback.
        QVERIFY_THROWS_EXCEPTION(DbError, PracticeUpgrade::AutoUpgrade(tmp.file("fehlt"), QString(), host));
        QCOMPARE(host.calls, QStringList());
    }

    void encryptedPracticeNeedsItsPassword()
    {
        TestFolder tmp;
        const QString folder = tmp.file("Geheim");
        QVERIFY(Schema::layDownPractice(folder));
        {
            DbConnection db;
            db.open(Schema::databasePath(folder));
            db.rekey("Kennwort 1");
            // After rekeying, the version is set back to 1.0 so an upgrade is due; without the
            // password AutoUpgrade fails with KeyRequired, and with it the upgrade runs and the
            // database stays encrypted.
            db.setUserVersion("patienten", 1, 0);
        }
        RecordingHost host;
        try {
            PracticeUpgrade::AutoUpgrade(folder, QString(), host);
            QFAIL("opened without password");
        } catch (const DbError &e) {
            QCOMPARE(e.code(), DbCode::KeyRequired);
        }
        QVERIFY(PracticeUpgrade::AutoUpgrade(folder, "Kennwort 1", host));
        DbConnection db;
        db.open(Schema::databasePath(folder), "Kennwort 1");
        QVERIFY(PracticeUpgrade::isCurrent(db));
        QVERIFY(db.isEncrypted());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
