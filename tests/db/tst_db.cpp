// Tests of the database engine binding (src/db): connection, encryption, rekey, backup, schema,
// queries, collation, the four error situations, crash safety, dataset navigation and the model.
#include "TestFolder.h"
#include "db/DatasetModel.h"
#include "db/DbConnection.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <unistd.h>

namespace {

// Shared password with a space and an umlaut, so key handling sees non-ASCII text.
const QString Pw = QStringLiteral("geheim Ä1");

// Test table covering every FieldType used in these tests, with composite indexes and version 1.1.
// schemaRoundTrip expects tableDef() to return exactly these fields and indexes. duplicateKey
// relies on ixNr rejecting a repeated Nr, and the navigation tests pair ixDatumDesc with a
// descending ORDER BY.
TableDef patientDef()
{
    return TableDef(QStringLiteral("patienten"), QStringLiteral("Patienten"))
        .autoInc()
        .field(QStringLiteral("M"), FieldType::Boolean)
        .field(QStringLiteral("Status"), FieldType::SmallInt)
        .field(QStringLiteral("GruppeID"), FieldType::Word)
        .string(QStringLiteral("Name"), 40)
        .string(QStringLiteral("Vorname"), 40)
        .field(QStringLiteral("Geburtsdatum"), FieldType::Date)
        .string(QStringLiteral("Ort"), 80)
        .field(QStringLiteral("Groesse"), FieldType::Float)
        .field(QStringLiteral("Betrag"), FieldType::Currency)
        .field(QStringLiteral("Nr"), FieldType::Integer)
        .field(QStringLiteral("Gross"), FieldType::LargeInt)
        .field(QStringLiteral("Geaendert"), FieldType::DateTime)
        .field(QStringLiteral("Bemerkung"), FieldType::Memo)
        .field(QStringLiteral("Bild"), FieldType::Blob)
        .index(QStringLiteral("ixName"), {QStringLiteral("Name"), QStringLiteral("Vorname")})
        .index(QStringLiteral("ixGeburtsdatum"), {QStringLiteral("Geburtsdatum"), QStringLiteral("Name"), QStringLiteral("Vorname")})
        .index(QStringLiteral("ixNr"), {QStringLiteral("Nr")}, true)
        .index(QStringLiteral("ixDatumDesc"), {QStringLiteral("Geburtsdatum"), QStringLiteral("Name")}, false, true)
        .version(1, 1);
}

// Holds case, umlaut and ß/ss variants (Müller/müller, Weiß/Weiss), so collation and locate see
// near-duplicates.
const QStringList Names = {QStringLiteral("Müller"), QStringLiteral("Meier"), QStringLiteral("Öztürk"), QStringLiteral("Schulz"),
                           QStringLiteral("Ärger"), QStringLiteral("Abel"), QStringLiteral("Zander"), QStringLiteral("Weiß"),
                           QStringLiteral("Weiss"), QStringLiteral("müller"), QStringLiteral("Becker")};
const QStringList Orte = {QStringLiteral("Berlin"), QStringLiteral("München"), QStringLiteral("Köln")};

// n patients with repeating names (many ties), some without birth date.
void fillPatients(DbConnection &db, int n)
{
    // All inserts run in one transaction that is committed at the end. Row i gets Nr i+1, Ort
    // Orte[i % 3], Name Names[(i*7) % 11], Vorname V0 to V4, Betrag i*101 cents and M true for
    // even i. It gets no birth date when i % 9 == 0. For example, 600 rows give 200 in München (i
    // = 1, 4, 7, ...), and Nr 1 (i = 0) lives in Berlin.
    DbTransaction tx(db);
    DbQuery q(db, QStringLiteral("INSERT INTO patienten (Name, Vorname, Ort, Nr, Geburtsdatum, Betrag, M) "
                                 "VALUES (:Name, :Vorname, :Ort, :Nr, :Geb, :Betrag, :M)"));
    for (int i = 0; i < n; ++i) {
        q.bind(QStringLiteral("Name"), Names[(i * 7) % Names.size()]);
        q.bind(QStringLiteral("Vorname"), QStringLiteral("V%1").arg((i * 13) % 5));
        q.bind(QStringLiteral("Ort"), Orte[i % Orte.size()]);
        q.bind(QStringLiteral("Nr"), i + 1);
        q.bind(QStringLiteral("Geb"), i % 9 == 0 ? QDate() : QDate(1950, 1, 1).addDays((i * 37) % 9000));
        q.bind(QStringLiteral("Betrag"), Money::fromCents(i * 101));
        q.bind(QStringLiteral("M"), i % 2 == 0);
        q.exec();
    }
    tx.commit();
}

// Binds every entry of params by name, runs sql and collects column 0 of each row. The tests use
// it to get the expected ID order to compare datasets against.
QList<qint64> idsBySql(DbConnection &db, const QString &sql, const QVariantMap &params = {})
{
    DbQuery q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    QList<qint64> out;
    for (q.open(); !q.eof(); q.next())
        out << q.asInteger(0);
    return out;
}

// Returns the first n bytes. The tests compare them with the 16-byte plain SQLite header.
QByteArray fileHead(const QString &path, int n = 16)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
}

QByteArray fileAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs fn and returns the code of any DbError it throws, or 0 when it returns normally. Other
// exception types pass through.
int expectCode(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const DbError &e) {
        return e.code();
    }
    return 0;
}

} // namespace

class TestDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets the key derivation cost before any test opens an encrypted file. The crash child in
    // main sets the same values because this slot never runs there.
    void initTestCase() { DbConnection::setKeyDerivationCost(1, 1 << 16); }

    void openDistinguishesFailures();
    void encryptedFileIsUnreadableWithoutKey();
    void rekeySetChangeRemoveKeepsData();
    void backupAndRestore();
    void maintenance();
    void readOnly();
    void schemaRoundTrip();
    void addMissingFieldsKeepsData();
    void queryParametersAndGetters();
    void germanCollation();
    void upperWithUmlauts();
    void duplicateKey();
    void recordLockedAndRetry();
    void tableLocked();
    void recordChangedBehindEdit();
    void crashMidTransactionKeepsLastCommit();
    void datasetNavigationFilteredOrdered_data();
    void datasetNavigationFilteredOrdered();
    void datasetLocate();
    void datasetEditingAndEvents();
    void datasetRefreshKeepsPosition();
    void datasetFetchesOnDemand();
    void modelFollowsDataset();
};

// Each failure has its own code: a missing file, a file that is not a database, a password given
// with no key file beside it, and a missing or wrong password for an encrypted file. A failed open
// leaves the connection closed. Once the key file is deleted, even the right password fails with
// KeyFileMissing.
void TestDb::openDistinguishesFailures()
{
    TestFolder dir;
    DbConnection db;
    QCOMPARE(expectCode([&] { db.open(dir.file("fehlt.db")); }), DbCode::FileMissing);
    dir.write("text.db", QByteArray("Dies ist keine Datenbank, nur Text, der lang genug ist.").repeated(50));
    QCOMPARE(expectCode([&] { db.open(dir.file("text.db")); }), DbCode::NotADatabase);
    QCOMPARE(expectCode([&] { db.open(dir.file("text.db"), Pw); }), DbCode::KeyFileMissing);

    const QString file = dir.file("praxis.db");
    db.open(file, Pw, DbConnection::OpenMode::CreateIfMissing);
    QVERIFY(db.isEncrypted());
    db.createTable(patientDef());
    db.close();
    QCOMPARE(expectCode([&] { db.open(file); }), DbCode::KeyRequired);
    QCOMPARE(expectCode([&] { db.open(file, QStringLiteral("falsch")); }), DbCode::WrongKey);
    QVERIFY(!db.isOpen());
    db.open(file, Pw);
    // Table lookup ignores case.
    QVERIFY(db.tableExists(QStringLiteral("PATIENTEN")));
    db.close();
    QFile::remove(DbConnection::keyFilePath(file));
    QCOMPARE(expectCode([&] { db.open(file, Pw); }), DbCode::KeyFileMissing);
}

void TestDb::encryptedFileIsUnreadableWithoutKey()
{
    TestFolder dir;
    const QString file = dir.file("praxis.db");
    {
        DbConnection db;
        db.open(file, Pw, DbConnection::OpenMode::CreateIfMissing);
        db.createTable(patientDef());
        DbQuery q(db, QStringLiteral("INSERT INTO patienten (Name) VALUES (:n)"));
        q.bind(QStringLiteral("n"), QStringLiteral("Geheimnisträger"));
        q.exec();
    }
    // Plain SQLite files start with this 16-byte magic, and an encrypted one must not.
    QVERIFY(fileHead(file) != QByteArray("SQLite format 3\0", 16));
    // Neither the inserted text nor the password may appear in plaintext in the database or its
    // key file.
    QVERIFY(!fileAll(file).contains(QStringLiteral("Geheimnisträger").toUtf8()));
    QVERIFY(!fileAll(DbConnection::keyFilePath(file)).contains(Pw.toUtf8()));
    QVERIFY(DbConnection::fileIsEncrypted(file));
    DbConnection db;
    // "geheim" is a prefix of the real password and must still be rejected.
    QCOMPARE(expectCode([&] { db.open(file, QStringLiteral("geheim")); }), DbCode::WrongKey);
    db.open(file, Pw);
    DbQuery q(db, QStringLiteral("SELECT Name FROM patienten"));
    QVERIFY(q.openFirst());
    // Getters find columns regardless of case, so "NAME" reads Name.
    QCOMPARE(q.asString("NAME"), QStringLiteral("Geheimnisträger"));
}

// rekey is tested on an open connection through three changes: setting a key on a plain file,
// changing it, and removing it with an empty string. check() proves the rows and the table
// metadata (version 1.1, description, four indexes) survive each change.
void TestDb::rekeySetChangeRemoveKeepsData()
{
    TestFolder dir;
    const QString file = dir.file("praxis.db");
    DbConnection db;
    db.open(file, QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 50);
    QVERIFY(!db.isEncrypted());
    QCOMPARE(fileHead(file), QByteArray("SQLite format 3\0", 16));

    auto check = [&](int rows) {
        DbQuery q(db, QStringLiteral("SELECT COUNT(*), SUM(Nr) FROM patienten"));
        q.open();
        QCOMPARE(q.asInteger(0), qint64(rows));
        const TableDef def = db.tableDef(QStringLiteral("patienten"));
        QCOMPARE(def.versionMajor, 1);
        QCOMPARE(def.versionMinor, 1);
        QCOMPARE(def.description, QStringLiteral("Patienten"));
        QCOMPARE(def.indexes.size(), 4);
    };

    db.rekey(Pw); // set
    QVERIFY(db.isEncrypted());
    QVERIFY(fileHead(file) != QByteArray("SQLite format 3\0", 16));
    check(50);
    // AUTOINCREMENT continues after the export
    DbQuery ins(db, QStringLiteral("INSERT INTO patienten (Name, Nr) VALUES ('Neu', 1000)"));
    ins.exec();
    // 50 rows were filled, so the next AUTOINCREMENT id must be 51.
    QCOMPARE(db.lastInsertId(), qint64(51));
    db.close();
    QCOMPARE(expectCode([&] { db.open(file); }), DbCode::KeyRequired);
    db.open(file, Pw);
    check(51);

    db.rekey(QStringLiteral("neues Kennwort")); // change
    db.close();
    QCOMPARE(expectCode([&] { db.open(file, Pw); }), DbCode::WrongKey);
    db.open(file, QStringLiteral("neues Kennwort"));
    check(51);

    db.rekey(QString()); // remove
    QVERIFY(!db.isEncrypted());
    // Removing the key deletes the key file and, after close, leaves a plain SQLite header.
    QVERIFY(!QFile::exists(DbConnection::keyFilePath(file)));
    db.close();
    QCOMPARE(fileHead(file), QByteArray("SQLite format 3\0", 16));
    db.open(file);
    check(51);
    // No temporary ".rekey" file may remain after the three rekeys.
    QVERIFY(!QFile::exists(file + ".rekey"));
}

// Backs up an encrypted database of 3000 rows, checks the progress reports, and restores the
// backup over the same database shrunk to 10 rows.
void TestDb::backupAndRestore()
{
    TestFolder dir;
    const QString file = dir.file("praxis.db");
    const QString bkp = dir.file("sicherung/praxis.bkp");
    QDir().mkpath(dir.file("sicherung"));
    DbConnection db;
    db.open(file, Pw, DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 3000);
    qint64 lastDone = -1, lastTotal = -1;
    int calls = 0;
    // The callback receives done and total and returns true to go on. At least two calls are
    // expected, and the last must report done equal to total.
    db.backupTo(bkp, [&](qint64 done, qint64 total) { ++calls; lastDone = done; lastTotal = total; return true; });
    QVERIFY(calls >= 2);
    QCOMPARE(lastDone, lastTotal);
    QVERIFY(fileHead(bkp) != QByteArray("SQLite format 3\0", 16)); // the copy stays encrypted
    QVERIFY(QFile::exists(DbConnection::keyFilePath(bkp)));
    {
        DbConnection b;
        // The backup keeps the source password and rejects another one.
        QCOMPARE(expectCode([&] { b.open(bkp, QStringLiteral("x")); }), DbCode::WrongKey);
        b.open(bkp, Pw);
        QCOMPARE(b.integrityCheck(), QStringList{QStringLiteral("ok")});
        DbQuery q(b, QStringLiteral("SELECT COUNT(*) FROM patienten"));
        q.open();
        QCOMPARE(q.asInteger(0), qint64(3000));
    }
    // Cancelled backup leaves no file
    QCOMPARE(expectCode([&] { db.backupTo(dir.file("x.bkp"), [](qint64, qint64) { return false; }); }), DbCode::Cancelled);
    QVERIFY(!QFile::exists(dir.file("x.bkp")));

    // Removing rows Nr 11 to 3000 leaves 10, so the count of 3000 after restoring can only come
    // from the backup.
    db.exec(QStringLiteral("DELETE FROM patienten WHERE Nr > 10"));
    db.close();
    // A wrong password or a damaged backup leaves the target untouched.
    QCOMPARE(expectCode([&] { DbConnection::restoreFile(bkp, QStringLiteral("x"), file); }), DbCode::WrongKey);
    // With the right password the file is replaced by the backup content.
    DbConnection::restoreFile(bkp, Pw, file);
    db.open(file, Pw);
    DbQuery q(db, QStringLiteral("SELECT COUNT(*) FROM patienten"));
    q.open();
    QCOMPARE(q.asInteger(0), qint64(3000));
}

// After deleting 1900 of 2000 rows, compact() must shrink the file. Integrity check and repair
// both report "ok", and the connection must use journal_mode delete and synchronous level 2.
void TestDb::maintenance()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 2000);
    const qint64 before = QFileInfo(dir.file("p.db")).size();
    db.exec(QStringLiteral("DELETE FROM patienten WHERE Nr > 100"));
    db.compact();
    QVERIFY(QFileInfo(dir.file("p.db")).size() < before);
    QCOMPARE(db.integrityCheck(), QStringList{QStringLiteral("ok")});
    QCOMPARE(db.repair(), QStringList{QStringLiteral("ok")});
    DbQuery jm(db, QStringLiteral("PRAGMA journal_mode"));
    jm.open();
    QCOMPARE(jm.asString(0), QStringLiteral("delete"));
    DbQuery sy(db, QStringLiteral("PRAGMA synchronous"));
    sy.open();
    QCOMPARE(sy.asInteger(0), qint64(2)); // FULL
}

// There are two ways to be read-only: the forceReadOnly option and a file without write
// permission. In the first case both a dataset edit and a direct exec fail with ReadOnly.
void TestDb::readOnly()
{
    TestFolder dir;
    const QString file = dir.file("p.db");
    {
        DbConnection db;
        db.open(file, QString(), DbConnection::OpenMode::CreateIfMissing);
        db.createTable(patientDef());
        fillPatients(db, 5);
    }
    DbConnection db;
    DbConnection::Options o;
    o.forceReadOnly = true;
    db.open(file, QString(), DbConnection::OpenMode::Existing, o);
    QVERIFY(db.isReadOnly());
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.open();
    QCOMPARE(ds.recordCount(), qint64(5));
    QCOMPARE(expectCode([&] { ds.edit(); }), DbCode::ReadOnly);
    QCOMPARE(expectCode([&] { db.exec(QStringLiteral("DELETE FROM patienten")); }), DbCode::ReadOnly);
    db.close();

    // root ignores file permissions, so the permission half is skipped for it.
    if (geteuid() == 0)
        QSKIP("root can write everywhere; file-permission detection not testable");
    QFile::setPermissions(file, QFile::ReadOwner);
    db.open(file);
    QVERIFY(db.isReadOnly());
    // Gives the owner write permission back after the check.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// Creating a table and reading its definition back must give the same fields, indexes, description
// and version. Table names compare without regard to case and are listed in lowercase. Creating an
// existing table raises Engine.
void TestDb::schemaRoundTrip()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    const TableDef def = patientDef();
    db.createTable(def);
    QVERIFY(db.tableExists(QStringLiteral("Patienten")));
    QVERIFY(!db.tableExists(QStringLiteral("rechnungen")));
    QCOMPARE(db.tableNames(), QStringList{QStringLiteral("patienten")});
    QCOMPARE(expectCode([&] { db.createTable(def); }), DbCode::Engine);

    const TableDef back = db.tableDef(QStringLiteral("PATIENTEN"));
    QCOMPARE(back.name, QStringLiteral("patienten"));
    QCOMPARE(back.fields, def.fields);
    QCOMPARE(back.indexes, def.indexes);
    QCOMPARE(back.description, QStringLiteral("Patienten"));
    QCOMPARE(back.versionMajor, 1);
    QCOMPARE(back.versionMinor, 1);

    // Version and description are kept per table and read back directly.
    db.setUserVersion(QStringLiteral("patienten"), 2, 3);
    QCOMPARE(db.userVersion(QStringLiteral("patienten")).major, 2);
    QCOMPARE(db.userVersion(QStringLiteral("patienten")).minor, 3);
    db.setTableDescription(QStringLiteral("patienten"), QStringLiteral("Ärzte"));
    QCOMPARE(db.tableDescription(QStringLiteral("patienten")), QStringLiteral("Ärzte"));

    // The same index name on two tables (ixName on patienten, aerzte, versicherungen)
    db.createTable(TableDef(QStringLiteral("aerzte"), QStringLiteral("Ärzte")).autoInc().string(QStringLiteral("Name"), 150)
                       .index(QStringLiteral("ixName"), {QStringLiteral("Name")}));
    // ixName already exists on patienten, so the index name only needs to be unique within its
    // table.
    QCOMPARE(db.tableDef(QStringLiteral("aerzte")).indexes.size(), 1);

    fillPatients(db, 20);
    // Dropping and recreating the indexes keeps the 20 rows, and the recreated set must equal the
    // definition.
    db.dropIndexes(QStringLiteral("patienten"));
    QVERIFY(db.tableDef(QStringLiteral("patienten")).indexes.isEmpty());
    db.createIndexes(QStringLiteral("patienten"), def.indexes);
    QCOMPARE(db.tableDef(QStringLiteral("patienten")).indexes, def.indexes);
    DbQuery q(db, QStringLiteral("SELECT COUNT(*) FROM patienten"));
    q.open();
    QCOMPARE(q.asInteger(0), qint64(20));
    q.close(); // DROP needs no statement of the connection in the middle of a result

    db.dropTable(QStringLiteral("aerzte"));
    QVERIFY(!db.tableExists(QStringLiteral("aerzte")));
    // A dropped table reports major version 0.
    QCOMPARE(db.userVersion(QStringLiteral("aerzte")).major, 0);
}

// addMissingFields adds the columns of the new definition that the table lacks and returns their
// names in definition order. A second call adds nothing. Existing rows stay, read NULL in the new
// columns, and can then be edited.
void TestDb::addMissingFieldsKeepsData()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    TableDef old(QStringLiteral("aerzte"), QStringLiteral("Ärzte"));
    old.autoInc().string(QStringLiteral("Name"), 150).index(QStringLiteral("ixName"), {QStringLiteral("Name")});
    db.createTable(old);
    db.exec(QStringLiteral("INSERT INTO aerzte (Name) VALUES ('Dr. Ähnlich'), ('Dr. Berg')"));

    TableDef now = old;
    now.field(QStringLiteral("Info"), FieldType::Blob).string(QStringLiteral("Nummer"), 15).string(QStringLiteral("Briefanrede"), 100);
    QCOMPARE(db.addMissingFields(now), (QStringList{QStringLiteral("Info"), QStringLiteral("Nummer"), QStringLiteral("Briefanrede")}));
    QCOMPARE(db.addMissingFields(now), QStringList());
    QCOMPARE(db.tableDef(QStringLiteral("aerzte")).fields, now.fields);

    DbDataset ds(db, QStringLiteral("aerzte"));
    ds.setIndexName(QStringLiteral("ixName"));
    ds.open();
    QCOMPARE(ds.recordCount(), qint64(2));
    // Field names in dataset getters ignore case too.
    QCOMPARE(ds.asString(QStringLiteral("name")), QStringLiteral("Dr. Ähnlich"));
    QVERIFY(ds.isNull(QStringLiteral("Nummer")));
    ds.edit();
    ds.setValue(QStringLiteral("Nummer"), QStringLiteral("123"));
    QVERIFY(ds.post());
    QCOMPARE(ds.asString(QStringLiteral("Nummer")), QStringLiteral("123"));
}

// Parameter names bind regardless of case, and each type round-trips through bind and the typed
// getters. Binding an unknown name fails at bind time, while a known but unbound parameter fails
// at open.
void TestDb::queryParametersAndGetters()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    DbQuery ins(db, QStringLiteral("INSERT INTO patienten (Name, M, Status, Geburtsdatum, Groesse, Betrag, Gross, Geaendert, Bild, Nr) "
                                   "VALUES (:Name, :M, :Status, :Geb, :Groesse, :Betrag, :Gross, :Geaendert, :Bild, :Nr)"));
    QVERIFY(ins.parameterNames().contains(QStringLiteral("Geb")));
    ins.bind(QStringLiteral("name"), QStringLiteral("Weiß"));
    ins.bind(QStringLiteral("M"), true);
    ins.bind(QStringLiteral("STATUS"), 3);
    ins.bind(QStringLiteral("Geb"), QDate(1961, 2, 28));
    ins.bind(QStringLiteral("Groesse"), 1.82);
    ins.bind(QStringLiteral("Betrag"), Money::fromRaw(1234567));
    ins.bind(QStringLiteral("Gross"), qint64(1) << 40);
    ins.bind(QStringLiteral("Geaendert"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    ins.bind(QStringLiteral("Bild"), QByteArray("\x00\x01\xff", 3));
    ins.bind(QStringLiteral("Nr"), 1);
    // exec returns the number of affected rows.
    QCOMPARE(ins.exec(), qint64(1));
    QCOMPARE(expectCode([&] { ins.bind(QStringLiteral("Unbekannt"), 1); }), DbCode::FieldNotFound);
    ins.bind(QStringLiteral("Nr"), 2);
    // The second row stores NULL both for the unbound date and for the null QString name, as the
    // reads after next() show.
    ins.bindNull(QStringLiteral("Geb"));
    ins.bind(QStringLiteral("Name"), QString());
    QCOMPARE(ins.exec(), qint64(1));

    DbQuery q(db, QStringLiteral("SELECT * FROM patienten WHERE Nr >= :Min ORDER BY Nr"));
    QCOMPARE(expectCode([&] { q.open(); }), DbCode::FieldNotFound); // unbound parameter
    q.bind(QStringLiteral("min"), 1);
    q.open();
    QVERIFY(!q.eof());
    QCOMPARE(q.asString(QStringLiteral("NAME")), QStringLiteral("Weiß"));
    QCOMPARE(q.asBool(QStringLiteral("m")), true);
    QCOMPARE(q.asInteger(QStringLiteral("Status")), qint64(3));
    QCOMPARE(q.asDate(QStringLiteral("Geburtsdatum")), QDate(1961, 2, 28));
    QCOMPARE(q.asFloat(QStringLiteral("Groesse")), 1.82);
    QCOMPARE(q.asMoney(QStringLiteral("Betrag")), Money::fromRaw(1234567));
    QCOMPARE(q.asInteger(QStringLiteral("Gross")), qint64(1) << 40);
    QCOMPARE(q.asDateTime(QStringLiteral("Geaendert")), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(q.asBlob(QStringLiteral("Bild")), QByteArray("\x00\x01\xff", 3));
    QVERIFY(q.isNull(QStringLiteral("Bemerkung")));
    QCOMPARE(expectCode([&] { q.asString(QStringLiteral("Gibtsnicht")); }), DbCode::FieldNotFound);
    q.next();
    QVERIFY(!q.eof());
    QVERIFY(q.isNull(QStringLiteral("Geburtsdatum")));
    QVERIFY(!q.asDate(QStringLiteral("Geburtsdatum")).isValid());
    QVERIFY(q.isNull(QStringLiteral("Name")));
    q.next();
    // Two rows were inserted, so the second next() reaches eof.
    QVERIFY(q.eof());

    // Dialect helpers and aggregates
    DbQuery a(db, QStringLiteral("SELECT SUM(Betrag) AS S, YEAR(Geburtsdatum) AS Y, MONTH(Geburtsdatum) AS Mo, "
                                 "DAY(Geburtsdatum) AS D FROM patienten WHERE Nr=1"));
    a.open();
    // SUM over the single row returns its Betrag, and YEAR, MONTH and DAY split 1961-02-28.
    QCOMPARE(a.asMoney(QStringLiteral("s")), Money::fromRaw(1234567));
    QCOMPARE(a.asInteger(QStringLiteral("Y")), qint64(1961));
    QCOMPARE(a.asInteger(QStringLiteral("MO")), qint64(2));
    QCOMPARE(a.asInteger(QStringLiteral("d")), qint64(28));

    DbQuery u(db, QStringLiteral("UPDATE patienten SET Status=:S WHERE Nr>:N"));
    u.bind(QStringLiteral("S"), 9);
    u.bind(QStringLiteral("N"), 0);
    // Both rows have Nr above 0, so two rows are updated.
    QCOMPARE(u.exec(), qint64(2));
    // A syntax error surfaces when the DbQuery is constructed, as DbCode::Sql.
    QCOMPARE(expectCode([&] { DbQuery bad(db, QStringLiteral("SELEKT 1")); }), DbCode::Sql);
}

// ORDER BY Name and a walk through the ixName index must give the same German order. An umlaut
// sorts right after its base letter (Arzt, Ärzte; Ozean, Öztürk), lowercase comes before uppercase
// among otherwise equal names (müller, Müller), and ss comes before ß (Strasse, Straße).
void TestDb::germanCollation()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    const QStringList input = {QStringLiteral("Zander"), QStringLiteral("Öztürk"), QStringLiteral("Ozean"), QStringLiteral("Müller"),
                               QStringLiteral("müller"), QStringLiteral("Muller"), QStringLiteral("Mahler"), QStringLiteral("Ärzte"),
                               QStringLiteral("Arzt"), QStringLiteral("Straße"), QStringLiteral("Strasse"), QStringLiteral("Strauß"),
                               QStringLiteral("Bäcker"), QStringLiteral("Backer"), QStringLiteral("abel")};
    DbQuery ins(db, QStringLiteral("INSERT INTO patienten (Name) VALUES (:n)"));
    for (const QString &n : input) {
        ins.bind(QStringLiteral("n"), n);
        ins.exec();
    }
    const QStringList expected = {QStringLiteral("abel"), QStringLiteral("Arzt"), QStringLiteral("Ärzte"), QStringLiteral("Backer"),
                                  QStringLiteral("Bäcker"), QStringLiteral("Mahler"), QStringLiteral("Muller"), QStringLiteral("müller"),
                                  QStringLiteral("Müller"), QStringLiteral("Ozean"), QStringLiteral("Öztürk"), QStringLiteral("Strasse"),
                                  QStringLiteral("Straße"), QStringLiteral("Strauß"), QStringLiteral("Zander")};
    QStringList viaSql;
    DbQuery q(db, QStringLiteral("SELECT Name FROM patienten ORDER BY Name"));
    for (q.open(); !q.eof(); q.next())
        viaSql << q.asString(0);
    QCOMPARE(viaSql, expected);

    QStringList viaIndex;
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setIndexName(QStringLiteral("ixName"));
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
        viaIndex << ds.asString(QStringLiteral("Name"));
    QCOMPARE(viaIndex, expected);

    // "=" on a DE column distinguishes case and ß/ss (only identical texts are equal).
    DbQuery eq(db, QStringLiteral("SELECT COUNT(*) FROM patienten WHERE Name=:n"));
    eq.bind(QStringLiteral("n"), QStringLiteral("Müller"));
    eq.open();
    // Only the exact "Müller" counts, not "müller" or "Muller".
    QCOMPARE(eq.asInteger(0), qint64(1));
    DbQuery rng(db, QStringLiteral("SELECT COUNT(*) FROM patienten WHERE Name BETWEEN 'A' AND 'B'"));
    rng.open();
    QCOMPARE(rng.asInteger(0), qint64(3)); // abel, Arzt, Ärzte
}

// UPPER and LOWER handle umlauts and ß, so "straße" becomes "STRASSE", and UPPER(NULL) stays NULL.
// UPPER on both sides matches Müller, MÜLLER and müller (3 rows) but not Mueller.
void TestDb::upperWithUmlauts()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    db.exec(QStringLiteral("INSERT INTO patienten (Name) VALUES ('Müller'), ('MÜLLER'), ('müller'), ('Mueller'), ('Öl')"));
    DbQuery u(db, QStringLiteral("SELECT UPPER(:a) AS U, LOWER(:b) AS L, UPPER(NULL) AS N"));
    u.bind(QStringLiteral("a"), QStringLiteral("müller straße äöü"));
    u.bind(QStringLiteral("b"), QStringLiteral("ÄÖÜ MÜLLER"));
    u.open();
    QCOMPARE(u.asString(QStringLiteral("U")), QStringLiteral("MÜLLER STRASSE ÄÖÜ"));
    QCOMPARE(u.asString(QStringLiteral("L")), QStringLiteral("äöü müller"));
    QVERIFY(u.isNull(QStringLiteral("N")));
    DbQuery q(db, QStringLiteral("SELECT COUNT(*) FROM patienten WHERE UPPER(Name) = UPPER(:n)"));
    q.bind(QStringLiteral("n"), QStringLiteral("mÜller"));
    q.open();
    QCOMPARE(q.asInteger(0), qint64(3));
    DbQuery l(db, QStringLiteral("SELECT COUNT(*) FROM patienten WHERE UPPER(Name) LIKE UPPER(:n)"));
    l.bind(QStringLiteral("n"), QStringLiteral("öl%"));
    l.open();
    // With UPPER on both sides of LIKE, "öl%" matches only Öl.
    QCOMPARE(l.asInteger(0), qint64(1));
}

// Rows with Nr 1 to 3 exist, so Nr 2 and later Nr 3 collide on ixNr. A post-error handler that
// returns Abort makes post() return false and keeps the Insert state, so the value can be
// corrected. Without a handler the DuplicateKey error is thrown.
void TestDb::duplicateKey()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 3);
    DbQuery q(db, QStringLiteral("INSERT INTO patienten (Nr) VALUES (2)"));
    try {
        q.exec();
        QFAIL("no error");
    } catch (const DbError &e) {
        QCOMPARE(e.code(), DbCode::DuplicateKey);
        QVERIFY(e.isDuplicateKey());
        QVERIFY(!e.message().isEmpty());
    }
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.open();
    int handlerCalls = 0;
    int seenCode = 0;
    ds.onPostError = [&](DbDataset &, const DbError &e) {
        ++handlerCalls;
        seenCode = e.code();
        return DbErrorAction::Abort;
    };
    ds.append();
    ds.setValue(QStringLiteral("Nr"), 3);
    QVERIFY(!ds.post());
    QCOMPARE(handlerCalls, 1);
    QCOMPARE(seenCode, DbCode::DuplicateKey);
    QCOMPARE(ds.state(), DbDataset::State::Insert); // stays in insert after abort
    ds.setValue(QStringLiteral("Nr"), 4);
    QVERIFY(ds.post());
    // The 3 filled rows plus the Nr 4 record.
    QCOMPARE(ds.recordCount(), qint64(4));
    ds.onPostError = nullptr;
    ds.append();
    ds.setValue(QStringLiteral("Nr"), 4);
    QCOMPARE(expectCode([&] { ds.post(); }), DbCode::DuplicateKey);
    // Cancel discards the second, failed insert.
    ds.cancel();
}

// Two connections share one encrypted file, with a 50 ms busy timeout so waits end quickly. While
// b holds an uncommitted write, edit, post and remove on a's dataset report RecordLocked. A
// handler that returns Retry makes the dataset try the step again.
void TestDb::recordLockedAndRetry()
{
    TestFolder dir;
    const QString file = dir.file("p.db");
    DbConnection::Options o;
    o.busyTimeoutMs = 50;
    DbConnection a, b;
    a.open(file, Pw, DbConnection::OpenMode::CreateIfMissing, o);
    a.createTable(patientDef());
    fillPatients(a, 10);
    b.open(file, Pw, DbConnection::OpenMode::Existing, o);

    DbDataset ds(a, QStringLiteral("patienten"));
    ds.open();
    b.begin(); // the other program instance is writing
    b.exec(QStringLiteral("UPDATE patienten SET Status=1 WHERE Nr=5"));
    // Without a handler the error is thrown.
    QCOMPARE(expectCode([&] { ds.edit(); }), DbCode::RecordLocked);

    int calls = 0;
    ds.onEditError = [&](DbDataset &, const DbError &e) {
        ++calls;
        // Retry is returned only for the first RecordLocked, after b commits, so the second
        // attempt succeeds and calls stays 1.
        if (e.code() == DbCode::RecordLocked && calls == 1) {
            b.commit(); // the other one finishes; the user answers "Ja" (retry)
            return DbErrorAction::Retry;
        }
        return DbErrorAction::Fail;
    };
    QVERIFY(ds.edit());
    QCOMPARE(calls, 1);
    ds.setValue(QStringLiteral("Ort"), QStringLiteral("Hamburg"));

    // Locked again at post time: the post handler sees RecordLocked.
    b.begin();
    b.exec(QStringLiteral("UPDATE patienten SET Status=2 WHERE Nr=6"));
    int postCode = 0;
    ds.onPostError = [&](DbDataset &, const DbError &e) { postCode = e.code(); return DbErrorAction::Abort; };
    QVERIFY(!ds.post());
    QCOMPARE(postCode, DbCode::RecordLocked);
    // The rollback ends the lock, and the same pending edit then posts with Ort kept.
    b.rollback();
    QVERIFY(ds.post());
    QCOMPARE(ds.asString(QStringLiteral("Ort")), QStringLiteral("Hamburg"));

    // Delete while locked
    b.begin();
    b.exec(QStringLiteral("UPDATE patienten SET Status=2 WHERE Nr=6"));
    ds.onEditError = nullptr;
    // remove consults onEditError, and with the handler cleared the error is thrown.
    QCOMPARE(expectCode([&] { ds.remove(); }), DbCode::RecordLocked);
    b.rollback();
    QVERIFY(ds.remove());
    // 10 rows minus the removed one.
    QCOMPARE(ds.recordCount(), qint64(9));
}

// An exclusive open by b blocks a's refresh and edit, and any further open, with TableLocked. Once
// b closes, a works again without reopening.
void TestDb::tableLocked()
{
    TestFolder dir;
    const QString file = dir.file("p.db");
    DbConnection::Options o;
    o.busyTimeoutMs = 50;
    DbConnection a;
    a.open(file, QString(), DbConnection::OpenMode::CreateIfMissing, o);
    a.createTable(patientDef());
    fillPatients(a, 10);
    DbDataset ds(a, QStringLiteral("patienten"));
    ds.open();

    DbConnection b;
    DbConnection::Options ex = o;
    ex.exclusive = true; // another instance holds the database exclusively (upgrade/repair)
    b.open(file, QString(), DbConnection::OpenMode::Existing, ex);

    QCOMPARE(expectCode([&] { ds.refresh(); }), DbCode::TableLocked);
    QCOMPARE(expectCode([&] { ds.edit(); }), DbCode::TableLocked);
    DbConnection c;
    QCOMPARE(expectCode([&] { c.open(file, QString(), DbConnection::OpenMode::Existing, o); }), DbCode::TableLocked);
    b.close();
    ds.refresh();
    QVERIFY(ds.edit());
    ds.cancel();
}

// A post checks the row against the database: a change by b between edit and post raises
// RecordChanged. Refreshing after cancel then shows b's value.
void TestDb::recordChangedBehindEdit()
{
    TestFolder dir;
    const QString file = dir.file("p.db");
    DbConnection::Options o;
    o.busyTimeoutMs = 50;
    DbConnection a, b;
    a.open(file, QString(), DbConnection::OpenMode::CreateIfMissing, o);
    a.createTable(patientDef());
    fillPatients(a, 10);
    b.open(file, QString(), DbConnection::OpenMode::Existing, o);

    DbDataset ds(a, QStringLiteral("patienten"));
    ds.open();
    QVERIFY(ds.locate(QStringLiteral("Nr"), 4));
    QVERIFY(ds.edit());
    ds.setValue(QStringLiteral("Ort"), QStringLiteral("Dresden"));
    b.exec(QStringLiteral("UPDATE patienten SET Ort='Leipzig' WHERE Nr=4")); // the other user
    QCOMPARE(expectCode([&] { ds.post(); }), DbCode::RecordChanged);
    ds.cancel();
    ds.refresh();
    QCOMPARE(ds.asString(QStringLiteral("Ort")), QStringLiteral("Leipzig"));

    // Delete of a row changed meanwhile: the program's handler refreshes and retries.
    b.exec(QStringLiteral("UPDATE patienten SET Ort='Jena' WHERE Nr=4"));
    int calls = 0;
    // The handler refreshes so the dataset sees b's latest version, then asks for a retry. remove
    // therefore succeeds after one call.
    ds.onEditError = [&](DbDataset &d, const DbError &e) {
        ++calls;
        if (e.code() != DbCode::RecordChanged)
            return DbErrorAction::Fail;
        d.refresh();
        return DbErrorAction::Retry;
    };
    QVERIFY(ds.remove());
    QCOMPARE(calls, 1);
    // The removed row can no longer be located.
    QVERIFY(!ds.locate(QStringLiteral("Nr"), 4));

    // Edit of a row deleted meanwhile
    QVERIFY(ds.locate(QStringLiteral("Nr"), 7));
    b.exec(QStringLiteral("DELETE FROM patienten WHERE Nr=7"));
    ds.onEditError = nullptr;
    // Editing a row that b has deleted fails with RecordChanged and leaves the dataset browsing.
    QCOMPARE(expectCode([&] { ds.edit(); }), DbCode::RecordChanged);
    QCOMPARE(ds.state(), DbDataset::State::Browse);
}

// Runs in the child process started by crashMidTransactionKeepsLastCommit. It opens the file,
// begins a transaction, inserts 2000 rows with a 2000-character note and updates every row's Ort.
// It then prints READY and sleeps forever without committing, so the parent can kill it
// mid-transaction.
static int crashChild(const QString &file)
{
    DbConnection db;
    db.open(file, Pw);
    db.exec(QStringLiteral("PRAGMA cache_size=5")); // make the engine write pages before commit
    db.begin();
    DbQuery q(db, QStringLiteral("INSERT INTO patienten (Name, Bemerkung) VALUES ('Halb', :b)"));
    q.bind(QStringLiteral("b"), QString(2000, QLatin1Char('x')));
    for (int i = 0; i < 2000; ++i)
        q.exec();
    db.exec(QStringLiteral("UPDATE patienten SET Ort='Kaputt'"));
    fputs("READY\n", stdout);
    // Without the flush, READY could stay in the stdout buffer and the parent would wait in vain.
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Commits 300 rows, then kills a child in the middle of a larger transaction and reopens the file.
// The file must pass the integrity check, still hold exactly 300 rows and contain no row with Ort
// 'Kaputt'.
void TestDb::crashMidTransactionKeepsLastCommit()
{
    TestFolder dir;
    const QString file = dir.file("p.db");
    {
        DbConnection db;
        db.open(file, Pw, DbConnection::OpenMode::CreateIfMissing);
        db.createTable(patientDef());
        fillPatients(db, 300);
    }
    QProcess child;
    // The test binary starts itself again, and main switches on --crash-child.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), file});
    QVERIFY(child.waitForStarted());
    // Allows up to 30 seconds for the child to reach READY.
    QVERIFY(child.waitForReadyRead(30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("READY"));
    QVERIFY(QFile::exists(file + "-journal")); // the transaction is really in flight
    child.kill();
    QVERIFY(child.waitForFinished());

    DbConnection db;
    db.open(file, Pw);
    QCOMPARE(db.integrityCheck(), QStringList{QStringLiteral("ok")});
    DbQuery q(db, QStringLiteral("SELECT COUNT(*), SUM(Ort='Kaputt') FROM patienten"));
    q.open();
    QCOMPARE(q.asInteger(0), qint64(300));
    // The SUM of the comparison counts the rows whose Ort is 'Kaputt'.
    QCOMPARE(q.asInteger(1), qint64(0));
}

// Each row pairs an index with the ORDER BY that gives the same sequence, with ID breaking ties,
// plus a window size. An empty index means primary (ID) order. Small windows such as 7 force many
// window changes across the 200 filtered rows.
void TestDb::datasetNavigationFilteredOrdered_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("window");
    QTest::newRow("ixName") << "ixName" << "Name, Vorname, ID" << 16;
    QTest::newRow("ixGeburtsdatum (NULLs)") << "ixGeburtsdatum" << "Geburtsdatum, Name, Vorname, ID" << 7;
    QTest::newRow("descending") << "ixDatumDesc" << "Geburtsdatum DESC, Name DESC, ID" << 10;
    QTest::newRow("primary") << "" << "ID" << 25;
}

// For each index, forward, backward and random navigation under the München filter must give the
// same IDs as the SQL query. The cache limit is three windows, and cachedRowCount must stay within
// it.
void TestDb::datasetNavigationFilteredOrdered()
{
    QFETCH(QString, index);
    QFETCH(QString, order);
    QFETCH(int, window);
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 600);
    const QVariantMap params{{QStringLiteral("Ort"), QStringLiteral("München")}};
    const QList<qint64> expected = idsBySql(db, QStringLiteral("SELECT ID FROM patienten WHERE Ort=:Ort ORDER BY ") + order, params);
    // 600 rows spread over three towns give 200 München rows.
    QCOMPARE(expected.size(), 200);

    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setWindowSize(window);
    ds.setCacheLimit(3 * window);
    ds.setIndexName(index);
    ds.setFilter(QStringLiteral("Ort = :Ort"), params);
    ds.open();
    QCOMPARE(ds.recordCount(), qint64(200));
    QList<qint64> forward;
    for (ds.first(); !ds.eof(); ds.next()) {
        // recNo starts at 0 and counts positions within the filter.
        QCOMPARE(ds.recNo(), qint64(forward.size()));
        forward << ds.currentId();
    }
    QCOMPARE(forward, expected);
    QVERIFY(ds.cachedRowCount() <= 3 * window);

    QList<qint64> backward;
    for (ds.last(); !ds.bof(); ds.prior())
        backward.prepend(ds.currentId());
    QCOMPARE(backward, expected);

    // The fixed seed makes the 60 jumps repeatable. The next() after each jump checks moving on
    // from an arbitrary position.
    QRandomGenerator rng(42);
    for (int k = 0; k < 60; ++k) {
        const int n = int(rng.bounded(200));
        QVERIFY(ds.moveTo(n));
        QCOMPARE(ds.currentId(), expected[n]);
        if (n + 1 < 200) {
            ds.next();
            QCOMPARE(ds.currentId(), expected[n + 1]);
        }
    }
    // Valid positions are 0 to 199, so both neighbours outside that range fail.
    QVERIFY(!ds.moveTo(200));
    QVERIFY(!ds.moveTo(-1));

    // locate within the filter and order
    const qint64 target = expected[137];
    DbQuery t(db, QStringLiteral("SELECT Nr FROM patienten WHERE ID=:id"));
    t.bind(QStringLiteral("id"), target);
    t.open();
    // Locating by Nr, with a lowercase field name, must land on position 137 of the filtered
    // order.
    QVERIFY(ds.locate(QStringLiteral("nr"), t.asInteger(0)));
    QCOMPARE(ds.recNo(), qint64(137));
    QCOMPARE(ds.currentId(), target);
    ds.next();
    QCOMPARE(ds.currentId(), expected[138]);
    QVERIFY(!ds.locate(QStringLiteral("Nr"), 1)); // Nr 1 lives in Berlin, outside the filter
}

// From 300 rows, excluding Köln leaves 200 in ixName order, fetched in windows of 8. By default
// locate matches exactly, and the case-insensitive and partial-key flags widen the match. A null
// value finds a row without a birth date. Each hit must sit at the same recNo as in the SQL order.
void TestDb::datasetLocate()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 300);
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setWindowSize(8);
    ds.setIndexName(QStringLiteral("ixName"));
    ds.setFilter(QStringLiteral("Ort <> :o"), {{QStringLiteral("o"), QStringLiteral("Köln")}});
    ds.open();
    const QList<qint64> expected = idsBySql(db, QStringLiteral("SELECT ID FROM patienten WHERE Ort<>'Köln' ORDER BY Name, Vorname, ID"));

    QVERIFY(ds.locate({QStringLiteral("Name"), QStringLiteral("Vorname")}, {QStringLiteral("Weiß"), QStringLiteral("V3")}));
    const QList<qint64> weiss = idsBySql(db, QStringLiteral("SELECT ID FROM patienten WHERE Ort<>'Köln' AND Name='Weiß' AND Vorname='V3' ORDER BY ID"));
    // The first match in ixName order is the one with the lowest ID, because ID breaks ties among
    // equal Name and Vorname.
    QCOMPARE(ds.currentId(), weiss.first());
    QCOMPARE(ds.currentId(), expected[ds.recNo()]);

    // No stored name is exactly "MÜLLER", only Müller and müller.
    QVERIFY(!ds.locate(QStringLiteral("Name"), QStringLiteral("MÜLLER")));
    QVERIFY(ds.locate(QStringLiteral("Name"), QStringLiteral("MÜLLER"), DbDataset::LocateCaseInsensitive));
    QCOMPARE(ds.asString(QStringLiteral("Name")).toUpper(), QStringLiteral("MÜLLER"));
    QCOMPARE(ds.currentId(), expected[ds.recNo()]);
    QVERIFY(ds.locate(QStringLiteral("Name"), QStringLiteral("Schu"), DbDataset::LocatePartialKey));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("Schulz"));
    QVERIFY(ds.locate(QStringLiteral("Name"), QStringLiteral("öz"), DbDataset::LocatePartialKey | DbDataset::LocateCaseInsensitive));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("Öztürk"));
    QCOMPARE(ds.currentId(), expected[ds.recNo()]);
    QVERIFY(ds.locate(QStringLiteral("Geburtsdatum"), QVariant())); // no date
    QVERIFY(ds.isNull(QStringLiteral("Geburtsdatum")));
    const qint64 here = ds.recNo();
    // A failed locate leaves the position unchanged.
    QVERIFY(!ds.locate(QStringLiteral("Name"), QStringLiteral("Niemand")));
    QCOMPARE(ds.recNo(), here);
    QVERIFY(ds.locateId(expected.last()));
    QCOMPARE(ds.recNo(), qint64(expected.size() - 1));
}

// onNewRecord fills defaults on append, onBeforePost runs before every post attempt, onAfterPost
// only after a successful post, and onBeforeDelete before each remove. The events list records
// that order.
void TestDb::datasetEditingAndEvents()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 30);
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setIndexName(QStringLiteral("ixName"));
    QStringList events;
    ds.onNewRecord = [&](DbDataset &d) {
        events << "new";
        d.setValue(QStringLiteral("Status"), 0);
        d.setValue(QStringLiteral("Geburtsdatum"), QDate());
        d.setValue(QStringLiteral("Ort"), QStringLiteral("Neustadt"));
    };
    ds.onBeforePost = [&](DbDataset &d) { events << "beforePost"; d.setValue(QStringLiteral("Geaendert"), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))); };
    ds.onAfterPost = [&](DbDataset &) { events << "afterPost"; };
    ds.onBeforeDelete = [&](DbDataset &) { events << "beforeDelete"; };
    ds.open();

    ds.append();
    QCOMPARE(ds.state(), DbDataset::State::Insert);
    QCOMPARE(ds.asString(QStringLiteral("Ort")), QStringLiteral("Neustadt"));
    ds.setValue(QStringLiteral("Name"), QStringLiteral("Aachen"));
    ds.setValue(QStringLiteral("Nr"), 500);
    ds.setValue(QStringLiteral("M"), true);
    ds.setValue(QStringLiteral("Betrag"), Money::fromCents(1999));
    ds.setValue(QStringLiteral("Groesse"), 1.75);
    ds.setValue(QStringLiteral("Bild"), QByteArray("PNG"));
    // type checks
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("Status"), 70000); }), DbCode::TypeMismatch);
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("GruppeID"), -1); }), DbCode::TypeMismatch);
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("Nr"), QStringLiteral("zwölf")); }), DbCode::TypeMismatch);
    // Word rejects negatives and SmallInt rejects 70000. Text that is not a number and an
    // impossible date fail conversion, and an unknown field fails lookup.
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("Geburtsdatum"), QStringLiteral("31.02.2020")); }), DbCode::TypeMismatch);
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("Unbekannt"), 1); }), DbCode::FieldNotFound);
    // string length is checked on post
    ds.setValue(QStringLiteral("Vorname"), QString(41, QLatin1Char('x')));
    int postCode = 0;
    ds.onPostError = [&](DbDataset &, const DbError &e) { postCode = e.code(); return DbErrorAction::Abort; };
    // The failed post already ran onBeforePost, hence the two "beforePost" entries below.
    QVERIFY(!ds.post());
    QCOMPARE(postCode, DbCode::StringTooLong);
    // 40 "ä" fit the 40-character limit, so length is counted in characters, not in the 80 UTF-8
    // bytes.
    ds.setValue(QStringLiteral("Vorname"), QString(40, QChar(0x00E4)));
    QVERIFY(ds.post());
    QCOMPARE(events, (QStringList{"new", "beforePost", "beforePost", "afterPost"}));
    QCOMPARE(ds.state(), DbDataset::State::Browse);
    QCOMPARE(ds.recNo(), qint64(0)); // "Aachen" sorts first
    QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("Aachen"));
    QCOMPARE(ds.asBool(QStringLiteral("M")), true);
    QCOMPARE(ds.asMoney(QStringLiteral("Betrag")), Money::fromCents(1999));
    QCOMPARE(ds.asFloat(QStringLiteral("Groesse")), 1.75);
    QCOMPARE(ds.asBlob(QStringLiteral("Bild")), QByteArray("PNG"));
    QVERIFY(!ds.asDate(QStringLiteral("Geburtsdatum")).isValid());
    QCOMPARE(ds.asDateTime(QStringLiteral("Geaendert")), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(ds.recordCount(), qint64(31));
    const qint64 newId = ds.currentId();
    // The new id comes after the 30 filled ids.
    QVERIFY(newId > 30);

    // editing a key moves the row; the dataset follows it
    events.clear();
    QVERIFY(ds.edit());
    ds.setValue(QStringLiteral("Name"), QStringLiteral("Zzz"));
    QVERIFY(ds.post());
    QCOMPARE(ds.currentId(), newId);
    // With 31 rows, "Zzz" sorts last at position 30, and next() then reaches eof.
    QCOMPARE(ds.recNo(), qint64(30));
    ds.next();
    QVERIFY(ds.eof());

    // cancel restores
    QVERIFY(ds.edit());
    ds.setValue(QStringLiteral("Name"), QStringLiteral("Verworfen"));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("Verworfen"));
    ds.cancel();
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("Zzz"));
    // After cancel the dataset is browsing, so both setValue and post are invalid.
    QCOMPARE(expectCode([&] { ds.setValue(QStringLiteral("Name"), QStringLiteral("x")); }), DbCode::InvalidState);
    QCOMPARE(expectCode([&] { ds.post(); }), DbCode::InvalidState);

    // delete: the next row takes the place, at the end the previous one
    QVERIFY(ds.remove());
    QCOMPARE(ds.recordCount(), qint64(30));
    // Removing the last row makes the previous one (position 29) current.
    QCOMPARE(ds.recNo(), qint64(29));
    ds.moveTo(5);
    // Reads the id of position 6 and steps back to 5, so the removal below can be checked against
    // it.
    const qint64 sixth = [&] { ds.next(); const qint64 id = ds.currentId(); ds.prior(); return id; }();
    QVERIFY(ds.remove());
    QCOMPARE(ds.currentId(), sixth);
    // Only the Zzz edit posted and the two removes fired hooks after the clear, and the cancelled
    // edit fired none.
    QCOMPARE(events, (QStringList{"beforePost", "afterPost", "beforeDelete", "beforeDelete"}));

    // a before-post exception aborts the post
    ds.onBeforePost = [](DbDataset &) { throw DbError(DbCode::Constraint, QStringLiteral("nein")); };
    ds.edit();
    ds.setValue(QStringLiteral("Ort"), QStringLiteral("X"));
    QCOMPARE(expectCode([&] { ds.post(); }), DbCode::Constraint);
    // The thrown error passes out of post, and the dataset stays in Edit.
    QCOMPARE(ds.state(), DbDataset::State::Edit);
    ds.cancel();
}

// refresh keeps the current row by ID when rows are inserted before it. When that row is gone, the
// row now at its position becomes current. Switching the index also keeps the current row.
void TestDb::datasetRefreshKeepsPosition()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 100);
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setIndexName(QStringLiteral("ixName"));
    ds.setWindowSize(10);
    ds.open();
    ds.moveTo(50);
    const qint64 id = ds.currentId();
    db.exec(QStringLiteral("INSERT INTO patienten (Name) VALUES ('Aaaa'), ('Aaab')")); // two rows before it
    ds.refresh();
    QCOMPARE(ds.currentId(), id);
    // Two names that sort before the current row move it from 50 to 52.
    QCOMPARE(ds.recNo(), qint64(52));
    QCOMPARE(ds.recordCount(), qint64(102));
    // current row deleted elsewhere: the row now at its place becomes current
    DbQuery d(db, QStringLiteral("DELETE FROM patienten WHERE ID=:id"));
    d.bind(QStringLiteral("id"), id);
    d.exec();
    ds.refresh();
    QCOMPARE(ds.recNo(), qint64(52));
    QVERIFY(ds.currentId() != id);
    // switching the index keeps the current row
    const qint64 cur = ds.currentId();
    ds.setIndexName(QStringLiteral("ixGeburtsdatum"));
    QCOMPARE(ds.currentId(), cur);
    const QList<qint64> expected = idsBySql(db, QStringLiteral("SELECT ID FROM patienten ORDER BY Geburtsdatum, Name, Vorname, ID"));
    QCOMPARE(ds.currentId(), expected[ds.recNo()]);
}

void TestDb::datasetFetchesOnDemand()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 5000);
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setIndexName(QStringLiteral("ixName"));
    ds.setWindowSize(50);
    ds.setCacheLimit(200);
    ds.open();
    // The 5000-row table is read in windows of 50, and at most 200 rows stay cached, even after
    // jumping to position 4000 and to the last row.
    QCOMPARE(ds.cachedRowCount(), 50); // one window, not the table
    QVERIFY(ds.moveTo(4000));
    QVERIFY(ds.cachedRowCount() <= 200);
    const QList<qint64> expected = idsBySql(db, QStringLiteral("SELECT ID FROM patienten ORDER BY Name, Vorname, ID"));
    QCOMPARE(ds.currentId(), expected[4000]);
    ds.last();
    QCOMPARE(ds.currentId(), expected.last());
    QVERIFY(ds.cachedRowCount() <= 200);
}

// The model shows one column per added field and keeps the current row in step with its selection
// model in both directions. Default formatting gives dates as dd.MM.yyyy, Money as plainText,
// right alignment for money, and a check state for the Boolean column.
void TestDb::modelFollowsDataset()
{
    TestFolder dir;
    DbConnection db;
    db.open(dir.file("p.db"), QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    fillPatients(db, 40);
    DbDataset ds(db, QStringLiteral("patienten"));
    ds.setIndexName(QStringLiteral("ixName"));
    ds.setWindowSize(8);
    ds.open();
    DatasetModel model(&ds);
    model.addColumn(QStringLiteral("Name"), QStringLiteral("Name"));
    model.addColumn(QStringLiteral("Geburtsdatum"), QStringLiteral("Geb.-Datum"));
    model.addColumn(QStringLiteral("Betrag"), QStringLiteral("Betrag"));
    model.addColumn(QStringLiteral("M"), QString());
    // Returning an invalid QVariant keeps the default display. Only cell (0,0) is overridden here.
    model.setDisplayFunction([&](qint64 row, int column, const QVariant &) -> QVariant {
        if (column == 0 && row == 0)
            return QStringLiteral("erste");
        return QVariant();
    });
    QCOMPARE(model.rowCount(), 40);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Geb.-Datum"));
    // A column with an empty title shows its field name.
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("M"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("erste"));
    ds.moveTo(10);
    QCOMPARE(model.data(model.index(10, 0)).toString(), ds.asString(QStringLiteral("Name")));
    QCOMPARE(model.data(model.index(10, 1)).toString(), ds.asDate(QStringLiteral("Geburtsdatum")).toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(model.data(model.index(10, 2)).toString(), ds.asMoney(QStringLiteral("Betrag")).plainText());
    QCOMPARE(model.data(model.index(10, 3), Qt::CheckStateRole).value<Qt::CheckState>(),
             ds.asBool(QStringLiteral("M")) ? Qt::Checked : Qt::Unchecked);
    QVERIFY(model.data(model.index(10, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // dataset -> view
    QCOMPARE(model.selectionModel()->currentIndex().row(), 10);
    ds.last();
    QCOMPARE(model.selectionModel()->currentIndex().row(), 39);
    // view -> dataset
    model.selectionModel()->setCurrentIndex(model.index(25, 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(ds.recNo(), qint64(25));
    // a filter resets the model
    ds.setFilter(QStringLiteral("Ort=:o"), {{QStringLiteral("o"), QStringLiteral("Köln")}});
    // Köln is the Ort for i % 3 == 2, which covers 13 of the 40 rows (i = 2, 5, ..., 38).
    QCOMPARE(model.rowCount(), 13);
}

// With --crash-child the process runs crashChild before any QCoreApplication exists and never
// reaches the test runner. It sets the same key derivation cost as initTestCase, because that slot
// does not run here.
int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--crash-child") == 0) {
        DbConnection::setKeyDerivationCost(1, 1 << 16);
        return crashChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestDb t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_db.moc"
