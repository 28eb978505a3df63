/*
 * Exercises the options table reached through Options(): typed reads with defaults, writes and
 * their persistence, letter-case matching, behaviour while the practice is closed, ambiguous keys,
 * error dialogs and printing. DataFixture lays down and opens a practice named "Opt" before each
 * test and tears it down after, so each test starts from a fresh table. Dialogs raised during a
 * test are captured in f.dialogs, which the tests read to check a message or its absence.
 */
#include "DataFixture.h"
#include "db/DbQuery.h"

#include <QtTest>

class TestOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { f.tearDown(); }
    void defaultsAndRoundTrip();
    void typeChangeKeepsOldField();
    void caseRules();
    void integerNeedsOpenPractice();
    void closedTableWritesNothing();
    void findIdReportsAmbiguity();
    void writeIntegerMessages();
    void tooLongTextIsDropped();
    void printSettingsBindsCategory();
    void adminPasswordFromPractice();

private:
    DataFixture f;
};

void TestOptions::init()
{
    // setUp must come before layDown and open; init runs before every test slot, so no test sees
    // values written by another.
    f.setUp();
    f.layDown("Opt");
    QVERIFY(f.open("Opt"));
}

void TestOptions::defaultsAndRoundTrip()
{
    // Each read gives its default until the key is written; after that the stored value wins, even
    // over a different default.
    TVKOptions &o = Options();
    QCOMPARE(o.ReadBool("PRAXIS", "Kleinunternehmer", true), true);
    QCOMPARE(o.ReadString("PRAXIS", "Name1", "leer"), QString("leer"));
    QCOMPARE(o.ReadInteger("ZAEHLER", "Rechnung", 17), qint64(17));
    o.WriteBool("PRAXIS", "Kleinunternehmer", false);
    o.WriteString("PRAXIS", "Name1", "Naturheilpraxis Linde");
    o.WriteInteger("ZAEHLER", "Rechnung", 42);
    o.WriteFloat("RECHNUNG", "MwSt", 19.5);
    o.WriteText("RECHNUNG", "Eingangstext", "Zeile 1\nZeile 2");
    const QDateTime when(QDate(2024, 3, 1), QTime(8, 30));
    o.WriteDateTime("DATEI", "Datum", when);
    QCOMPARE(o.ReadBool("PRAXIS", "Kleinunternehmer", true), false);
    QCOMPARE(o.ReadString("PRAXIS", "Name1"), QString("Naturheilpraxis Linde"));
    QCOMPARE(o.ReadInteger("ZAEHLER", "Rechnung", 0), qint64(42));
    QCOMPARE(o.ReadFloat("RECHNUNG", "MwSt"), 19.5);
    QCOMPARE(o.ReadText("RECHNUNG", "Eingangstext"), QString("Zeile 1\nZeile 2"));
    QCOMPARE(o.ReadDateTime("DATEI", "Datum"), when);
    // A second integer write to the same key overwrites the row rather than adding one, and FindID
    // then returns a positive row ID.
    o.WriteInteger("ZAEHLER", "Rechnung", 43);
    QCOMPARE(o.ReadInteger("ZAEHLER", "Rechnung", 0), qint64(43));
    QCOMPARE(o.FindID("ZAEHLER", "Rechnung") > 0, true);

    // the values survive closing and opening the practice
    QVERIFY(dmData().ClosePractice());
    // While the practice is closed a read returns its default, here "zu", not the stored name.
    QCOMPARE(Options().ReadString("PRAXIS", "Name1", "zu"), QString("zu"));
    QVERIFY(f.open("Opt"));
    QCOMPARE(Options().ReadString("PRAXIS", "Name1"), QString("Naturheilpraxis Linde"));
    QCOMPARE(Options().ReadInteger("ZAEHLER", "Rechnung", 0), qint64(43));
}

void TestOptions::typeChangeKeepsOldField()
{
    TVKOptions &o = Options();
    // Writing a string over a bool key updates the same row: Typ becomes 0 for the string, VS
    // holds the text, and the earlier VB value stays true.
    o.WriteBool("PRAXIS", "X", true);
    o.WriteString("PRAXIS", "X", "Text");
    DbQuery q(*o.connection(), "SELECT Typ, VS, VB FROM einstellungen WHERE Name='X'");
    QVERIFY(q.openFirst());
    QCOMPARE(q.asInteger("Typ"), qint64(0));
    QCOMPARE(q.asString("VS"), QString("Text"));
    QCOMPARE(q.asBool("VB"), true);
    q.next();
    QVERIFY(q.eof());   // one row, not two
}

void TestOptions::caseRules()
{
    TVKOptions &o = Options();
    o.WriteString("Praxis", "Strasse", "Lindenweg 3");
    o.WriteBool("Praxis", "Aktiv", true);
    o.WriteFloat("Praxis", "Faktor", 2.3);
    o.WriteText("Praxis", "Notiz", "lang");
    o.WriteInteger("Praxis", "Zahl", 5);
    QCOMPARE(o.ReadString("PRAXIS", "STRASSE"), QString("Lindenweg 3"));
    QCOMPARE(o.ReadBool("praxis", "aktiv", false), true);
    QCOMPARE(o.ReadFloat("PRAXIS", "faktor"), 2.3);
    QCOMPARE(o.ReadText("PRAXIS", "NOTIZ"), QString("lang"));
    // Text, bool and float keys match regardless of letter case, but integer keys match only in
    // their exact case, so "ZAHL" misses the row written as "Zahl" and returns the default -1.
    QCOMPARE(o.ReadInteger("PRAXIS", "ZAHL", -1), qint64(-1));
    QCOMPARE(o.ReadInteger("Praxis", "Zahl", -1), qint64(5));
    // a text writer in other letter case finds the same row
    o.WriteString("PRAXIS", "STRASSE", "Eichenweg 1");
    QCOMPARE(o.ReadString("Praxis", "Strasse"), QString("Eichenweg 1"));
}

void TestOptions::integerNeedsOpenPractice()
{
    // DataFolder plus "Opt" is the folder the fixture opened, used here to open the bare table
    // without the practice.
    const QString folder = Prog().DataFolder + "Opt";
    Options().WriteInteger("ZAEHLER", "Rechnung", 9);
    QVERIFY(dmData().ClosePractice());
    // the table itself, opened without a practice, holds the key, but integers need an open practice
    QVERIFY(Options().OpenTable(folder, 1, 1));
    QCOMPARE(Options().ReadString("DATEI", "Programm"), QString("TVK Veltana"));
    QCOMPARE(Options().ReadInteger("ZAEHLER", "Rechnung", -1), qint64(-1));
    // This write, made while only the table is open, stores nothing: after reopening the practice
    // the earlier value 9 is read, not 99.
    Options().WriteInteger("ZAEHLER", "Rechnung", 99);
    Options().CloseTable();
    QVERIFY(f.open("Opt"));
    QCOMPARE(Options().ReadInteger("ZAEHLER", "Rechnung", -1), qint64(9));
}

void TestOptions::closedTableWritesNothing()
{
    QVERIFY(dmData().ClosePractice());
    TVKOptions &o = Options();
    // With the practice closed, writes are dropped, reads give their defaults and FindID returns
    // -1; reopening shows the write never reached the file.
    QVERIFY(!o.isOpen());
    o.WriteString("PRAXIS", "Name1", "geschlossen");
    QCOMPARE(o.ReadString("PRAXIS", "Name1", "Vorgabe"), QString("Vorgabe"));
    QCOMPARE(o.FindID("PRAXIS", "Name1"), qint64(-1));
    QVERIFY(f.open("Opt"));
    QCOMPARE(Options().ReadString("PRAXIS", "Name1", "Vorgabe"), QString("Vorgabe"));
}

void TestOptions::findIdReportsAmbiguity()
{
    // Two rows with the same category and name are inserted directly; FindID returns the first ID,
    // raises a dialog ending in the row count 2, and reads use that first row.
    DbQuery ins(*Options().connection(),
                "INSERT INTO einstellungen (Kategorie, Name, Typ, VS) VALUES ('A','B',0,:V)");
    ins.bind("V", "erste");
    ins.exec();
    const qint64 first = Options().connection()->lastInsertId();
    ins.bind("V", "zweite");
    ins.exec();
    QCOMPARE(Options().FindID("A", "B"), first);
    QCOMPARE(f.dialogs->last().content, QString("Unklare Datenauswahl 2"));
    QCOMPARE(Options().ReadString("A", "B"), QString("erste"));
}

void TestOptions::writeIntegerMessages()
{
    // a row that vanishes between lookup and update: the update changes nothing
    Options().WriteInteger("Z", "N", 1);
    const qint64 id = Options().FindID("Z", "N");
    DbConnection &db = *Options().connection();
    // A trigger that silently skips every update leaves the update with no rows changed, which
    // WriteInteger reports with category, name and row ID.
    db.exec("CREATE TRIGGER keep BEFORE UPDATE ON einstellungen BEGIN SELECT RAISE(IGNORE); END");
    Options().WriteInteger("Z", "N", 2);
    QCOMPARE(f.dialogs->last().content, QString("Daten konnten nicht gespeichert werden: Z N %1").arg(id));
    db.exec("DROP TRIGGER keep");
    // A trigger that aborts the update puts the database error text, here "kaputt", into the
    // dialog.
    db.exec("CREATE TRIGGER fail BEFORE UPDATE ON einstellungen BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    Options().WriteInteger("Z", "N", 3);
    QVERIFY(f.dialogs->last().content.contains("kaputt"));
}

void TestOptions::tooLongTextIsDropped()
{
    Options().WriteString("PRAXIS", "Name1", "kurz");
    const int shown = f.dialogs->shown().size();
    // A 251-character string is refused without any dialog and the old value stays; the following
    // write to another key still succeeds, so the refusal leaves the table usable.
    Options().WriteString("PRAXIS", "Name1", QString(251, 'x'));
    QCOMPARE(Options().ReadString("PRAXIS", "Name1"), QString("kurz"));
    QCOMPARE(f.dialogs->shown().size(), shown);   // silently
    Options().WriteString("PRAXIS", "Name2", "danach");
    QCOMPARE(Options().ReadString("PRAXIS", "Name2"), QString("danach"));
}

void TestOptions::printSettingsBindsCategory()
{
    Options().WriteString("PRAXIS", "Name1", "a");
    Options().WriteString("RECHNUNG", "Text", "b");
    Options().WriteString("DATEI", "PWAdmin", "");
    int handed = 0;
    // printPreview is called with each query PrintSettings hands over, and that query must have a
    // Bezeichnung field; over the three calls below it runs twice in all.
    Options().printPreview = [&](DbQuery &q) {
        ++handed;
        QCOMPARE(q.fieldIndex("Bezeichnung") >= 0, true);
    };
    // The returned counts are 2 for all categories, 1 for PRAXIS, and 0 for a category text
    // containing quotes, which selects nothing.
    QCOMPARE(Options().PrintSettings(), 2);
    QCOMPARE(Options().PrintSettings("PRAXIS"), 1);
    QCOMPARE(Options().PrintSettings("X' OR '1'='1"), 0);
    QCOMPARE(handed, 2);
}

void TestOptions::adminPasswordFromPractice()
{
    Options().WriteString("DATEI", "PWAdmin", "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA");
    // Reopening the practice loads the DATEI/PWAdmin string into Prog().AdminPassword unchanged.
    QVERIFY(f.open("Opt"));
    QCOMPARE(Prog().AdminPassword, QString("$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA"));
}

QTEST_MAIN(TestOptions)
#include "test_options.moc"
