/*
 * Tests the data module dmData() on practices laid down by DataFixture in a temporary data folder.
 * Each slot lays down and opens its own practice, then works through DbDataset tables or DbQuery
 * statements. A second DbConnection on the same file stands in for another program instance.
 * Messages and questions go to ScriptedDialogs, whose record of shown dialogs and scripted answers
 * lets slots check wording and steer choices. The slots cover opening and closing, record rules
 * applied on post, lookups, practice creation and selection, database passwords, lock and change
 * conflicts, and the invoice filter.
 */
#include "DataFixture.h"
#include "db/DbQuery.h"
#include "practice/InvoiceStatus.h"

#include <QtTest>

class TestDataModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every slot starts and ends with a freshly reset program environment.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }
    void emptyNameTouchesNothing();
    void openAndClose();
    void sampleDataWarning();
    void patientRules();
    void invoiceRules();
    void cancelKeepsFirstDate();
    void lookups();
    void invoiceDateBound();
    void newPractice();
    void selectPractice();
    void encryptedPractice_data();
    void encryptedPractice();
    void changeDatabasePassword();
    void lockConflicts_data();
    void lockConflicts();
    void changedBehindEdit();
    void duplicateKeyOnPost();
    void invoiceFilter();

private:
    // Appends and posts an invoice due 14 days after its date. Returns the new ID, or 0 when the
    // post fails.
    qint64 addInvoice(const QString &number, const QDate &date, int status = 0);
    DataFixture f;
};

qint64 TestDataModule::addInvoice(const QString &number, const QDate &date, int status)
{
    DbDataset &t = *dmData().tbRechnungen;
    t.append();
    t.setValue("Rechnungsnummer", number);
    t.setValue("Datum", date);
    t.setValue("Status", qint64(status));
    t.setValue("ZahlbarBis", date.addDays(14));
    if (!t.post())
        return 0;
    return t.currentId();
}

// Opening without a practice name fails without any dialog and without creating anything in the
// data folder.
void TestDataModule::emptyNameTouchesNothing()
{
    Prog().PracticeName.clear();
    QVERIFY(!dmData().OpenPractice(false));
    QVERIFY(!DBStatus().Open);
    QVERIFY(!dmData().DataBase.isOpen());
    QCOMPARE(f.dialogs->shown().size(), 0);
    QVERIFY(QDir(Prog().DataFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestDataModule::openAndClose()
{
    const QString folder = f.layDown("Praxis Linde");
    QVERIFY(f.open("Praxis Linde"));
    QVERIFY(DBStatus().Open);
    QCOMPARE(DBStatus().InvoiceCount, qint64(0));
    // Every table of the data module must be open; on failure the table name is printed.
    for (DbDataset *t : dmData().tables())
        QVERIFY2(t->isOpen(), qPrintable(t->tableName()));
    QCOMPARE(dmData().tbRechnungen->indexName(), QString("ixRechnungsdatum"));
    QCOMPARE(dmData().tbsPatienten->indexName(), QString("ixName"));
    // The forms folder lies inside the practice folder and exists after opening.
    QCOMPARE(Prog().FormsFolder, folder + "/Formulare/");
    QVERIFY(QFileInfo(Prog().FormsFolder).isDir());
    QVERIFY(!Prog().ReadOnly);
    QVERIFY(Options().isOpen());
    QCOMPARE(f.dialogs->shown().size(), 0);   // no warning for an ordinary practice

    // Closing writes the program version into einstellungen, which is read back here through a
    // separate connection.
    QVERIFY(dmData().ClosePractice());
    QVERIFY(!DBStatus().Open);
    QVERIFY(!dmData().DataBase.isOpen());
    // the version stamp went into the settings
    DbConnection c;
    c.open(Schema::databasePath(folder));
    DbQuery q(c, "SELECT VS FROM einstellungen WHERE Kategorie='DATEI' AND Name='Programmversion'");
    QVERIFY(q.openFirst());
    QCOMPARE(q.asString("VS"), QString("1.4.18.3"));
}

// Opening the practice named "Musterpraxis" shows a warning.
void TestDataModule::sampleDataWarning()
{
    f.layDown("Musterpraxis");
    QVERIFY(f.open("Musterpraxis"));
    QCOMPARE(f.dialogs->last().instruction, QString("Achtung Musterdaten!"));
    QVERIFY(f.dialogs->last().content.startsWith("Sie arbeiten zur Zeit mit <b>Musterdaten</b>."));
    QCOMPARE(f.dialogs->last().icon, DialogIcon::Warning);
    // every opening warns again
    QVERIFY(f.open("Musterpraxis"));
    // Two openings, two warnings.
    QCOMPARE(f.dialogs->shown().size(), 2);
}

// New patients start with Status 0, sex "W" and today's admission date. Posting without a birth
// date leaves it NULL and stamps today as the last change.
void TestDataModule::patientRules()
{
    f.layDown("P");
    QVERIFY(f.open("P"));
    DbDataset &p = *dmData().tbsPatienten;
    p.append();
    QCOMPARE(p.asInteger("Status"), qint64(0));
    QCOMPARE(p.asString("Geschlecht"), QString("W"));
    QCOMPARE(p.asDate("DatumAufnahme"), QDate::currentDate());
    p.setValue("Name", "Ohne");
    QVERIFY(p.post());
    QVERIFY(p.isNull("Geburtsdatum"));
    QCOMPARE(p.asDate("DatumLetzteAenderung"), QDate::currentDate());

    // a "zero" birth date from an old import is no date either
    QVERIFY(p.edit());
    p.setValue("Geburtsdatum", QDate(1899, 12, 30));
    QVERIFY(p.post());
    QVERIFY(p.isNull("Geburtsdatum"));
    QVERIFY(p.edit());
    p.setValue("Geburtsdatum", QDate(1961, 5, 4));
    QVERIFY(p.post());
    QCOMPARE(p.asDate("Geburtsdatum"), QDate(1961, 5, 4));
}

void TestDataModule::invoiceRules()
{
    f.layDown("R");
    QVERIFY(f.open("R"));
    DbDataset &r = *dmData().tbRechnungen;
    r.append();
    r.setValue("Rechnungsnummer", "2024-0001");
    r.setValue("Datum", QDate(1900, 1, 2));   // day 3: no date
    r.setValue("ZahlungDatum", QDate(1900, 1, 1));
    r.setValue("Status", qint64(0));
    // After the post, both early dates are NULL.
    QVERIFY(r.post());
    QVERIFY(r.isNull("Datum"));
    QVERIFY(r.isNull("ZahlungDatum"));

    QVERIFY(r.edit());
    r.setValue("Datum", QDate(2024, 3, 1));
    r.setValue("ZahlbarBis", QDate(2024, 3, 15));
    // Posting with status "ST" clears ZahlbarBis and fills the empty ZahlungDatum with today;
    // Datum keeps its value.
    r.setValue("Status", qint64(StatusIndex("ST")));
    QVERIFY(r.post());
    QVERIFY(r.isNull("ZahlbarBis"));
    QCOMPARE(r.asDate("ZahlungDatum"), QDate::currentDate());
    QCOMPARE(r.asDate("Datum"), QDate(2024, 3, 1));
}

// Cancelling an invoice a second time keeps the date of the first cancellation.
void TestDataModule::cancelKeepsFirstDate()
{
    f.layDown("S");
    QVERIFY(f.open("S"));
    const qint64 id = addInvoice("1", QDate(2024, 5, 1));
    QVERIFY(dmData().CancelInvoice(id));
    // The date is set directly in the database so that the second cancel finds a date different
    // from today.
    DbQuery back(dmData().DataBase, "UPDATE rechnungen SET Zahlungdatum=:D WHERE ID=:ID");
    back.bind("D", QDate(2024, 6, 1));   // pretend the cancellation happened then
    back.bind("ID", id);
    back.exec();
    QVERIFY(dmData().CancelInvoice(id));
    DbQuery q(dmData().DataBase, "SELECT Status, ZahlbarBis, ZahlungDatum FROM rechnungen WHERE ID=:ID");
    q.bind("ID", id);
    QVERIFY(q.openFirst());
    QCOMPARE(q.asInteger("Status"), qint64(9));
    QVERIFY(q.isNull("ZahlbarBis"));
    QCOMPARE(q.asDate("ZahlungDatum"), QDate(2024, 6, 1));
}

// InsurerID returns the ID for a known name, 0 for an unknown name and -1 for an empty one.
void TestDataModule::lookups()
{
    f.layDown("L");
    QVERIFY(f.open("L"));
    DbDataset &v = *dmData().tbsVersicherungen;
    v.append();
    v.setValue("Name", "Hanse Privat");
    QVERIFY(v.post());
    const qint64 id = v.currentId();
    QCOMPARE(dmData().InsurerID("Hanse Privat"), id);
    QCOMPARE(dmData().InsurerID("Unbekannt"), qint64(0));
    QCOMPARE(dmData().InsurerID(""), qint64(-1));
    // A name containing quotes finds nothing, so it is matched as a value and not joined into the
    // SQL text.
    QCOMPARE(dmData().InsurerID("Hanse Privat' OR '1'='1"), qint64(0));
    QCOMPARE(dmData().InsurerName(id), QString("Hanse Privat"));
    // An ID without a row gives an empty name; doctor lookups behave the same on an empty table.
    QCOMPARE(dmData().InsurerName(id + 100), QString());
    QCOMPARE(dmData().DoctorID("Dr. Niemand"), qint64(0));
    QCOMPARE(dmData().DoctorName(1), QString());
}

// MIN and MAX are taken over invoice dates. No invoices give an invalid date, and so does any
// other argument.
void TestDataModule::invoiceDateBound()
{
    f.layDown("D");
    QVERIFY(f.open("D"));
    QVERIFY(!dmData().InvoiceDateBound("MIN").isValid());
    QVERIFY(!dmData().InvoiceDateBound("MAX").isValid());
    addInvoice("1", QDate(2024, 2, 1));
    addInvoice("2", QDate(2023, 12, 24));
    addInvoice("3", QDate(2025, 1, 7));
    QCOMPARE(dmData().InvoiceDateBound("MIN"), QDate(2023, 12, 24));
    QCOMPARE(dmData().InvoiceDateBound("MAX"), QDate(2025, 1, 7));
    QVERIFY(!dmData().InvoiceDateBound("AVG").isValid());
}

// NewPractice gets its name through askNewName, which here returns f.newName.
void TestDataModule::newPractice()
{
    f.layDown("Alt");
    QVERIFY(f.open("Alt"));
    f.newName = "Alt";
    // A name already in use is refused with a message.
    QVERIFY(!dmData().NewPractice());
    QCOMPARE(f.dialogs->last().content, QString("Datenbank existiert bereits."));

    // cancelled: the previous practice is opened again
    f.newName.clear();
    QVERIFY(!dmData().NewPractice());
    QVERIFY(DBStatus().Open);
    QCOMPARE(Prog().PracticeName, QString("Alt"));

    // A name that leads out of the data folder is refused, and nothing is created outside it.
    f.newName = "../ausserhalb";
    QVERIFY(!dmData().NewPractice());
    QVERIFY(!QFileInfo::exists(f.home->file("ausserhalb")));

    f.newName = "Neue Praxis";
    QVERIFY(dmData().NewPractice());
    QVERIFY(Schema::isPractice(Prog().DataFolder + "Neue Praxis"));
    QVERIFY(!DBStatus().Open);   // the caller opens it
}

// practiceWindows().choose is replaced so each SelectPractice call picks the current value of
// chosen.
void TestDataModule::selectPractice()
{
    f.layDown("Eins");
    f.layDown("Zwei");
    QDir().mkpath(Prog().DataFolder + "Leer");
    QString chosen = "Zwei";
    practiceWindows().choose = [&](const QString &, std::function<bool()>) { return chosen; };
    dmData().SelectPractice();
    QVERIFY(DBStatus().Open);
    QCOMPARE(Prog().PracticeName, QString("Zwei"));

    // a folder without a practice gets one under its own name first
    chosen = "Leer";
    dmData().SelectPractice();
    QVERIFY(DBStatus().Open);
    QCOMPARE(Prog().PracticeName, QString("Leer"));
    QVERIFY(Schema::isPractice(Prog().DataFolder + "Leer"));

    chosen.clear();   // cancelled: nothing changes
    dmData().SelectPractice();
    QCOMPARE(Prog().PracticeName, QString("Leer"));
    QVERIFY(DBStatus().Open);
}

// Three answers to the password question: the right password, a wrong one, and an invalid QVariant
// for cancel.
void TestDataModule::encryptedPractice_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << QVariant("Sonne7") << true;
    QTest::newRow("wrong") << QVariant("Mond") << false;
    QTest::newRow("cancelled") << QVariant() << false;
}

void TestDataModule::encryptedPractice()
{
    QFETCH(QVariant, typed);
    QFETCH(bool, opens);
    const QString folder = f.layDown("Geheim");
    {
        DbConnection c;
        c.open(Schema::databasePath(folder));
        c.rekey("Sonne7");
    }
    // Queues the typed value as the answer to the next dialog.
    f.dialogs->answer(typed);
    QCOMPARE(f.open("Geheim"), opens);
    QCOMPARE(f.dialogs->shown().first().kind, QString("password"));
    QCOMPARE(f.dialogs->shown().first().title, QString("Datenbankkennwort"));
    QCOMPARE(DBStatus().Open, opens);
    if (opens) {
        QCOMPARE(Prog().DatabasePassword, QString("Sonne7"));
        QCOMPARE(f.dialogs->shown().size(), 1);
    } else {
        QVERIFY(Prog().PracticeName.isEmpty());
        QCOMPARE(f.dialogs->last().kind, QString("message"));
        QVERIFY(f.dialogs->last().content.contains("Geheim"));
    }
}

void TestDataModule::changeDatabasePassword()
{
    const QString folder = f.layDown("K");
    QVERIFY(f.open("K"));
    addInvoice("R-7", QDate(2024, 7, 7));
    QVERIFY(dmData().ChangeDatabasePassword("neu!"));
    QCOMPARE(f.dialogs->last().content, QString("Das Datenbank-Kennwort wurde geändert."));
    QVERIFY(DbConnection::fileIsEncrypted(Schema::databasePath(folder)));
    QVERIFY(f.open("K"));   // the password in memory opens it without asking
    QCOMPARE(f.dialogs->last().content, QString("Das Datenbank-Kennwort wurde geändert."));
    QCOMPARE(dmData().tbRechnungen->recordCount(), qint64(1));

    // An empty password removes the encryption; after that, whatever password is held in memory no
    // longer matters on opening.
    QVERIFY(dmData().ChangeDatabasePassword(QString()));
    QVERIFY(!DbConnection::fileIsEncrypted(Schema::databasePath(folder)));
    Prog().DatabasePassword = "irgendwas";
    QVERIFY(f.open("K"));
    QCOMPARE(dmData().tbRechnungen->recordCount(), qint64(1));

    // For a practice name with no database, the change fails with an error message.
    Prog().PracticeName = "Fehlt";
    QVERIFY(!dmData().ChangeDatabasePassword("x"));
    QCOMPARE(f.dialogs->last().content, QString("Fehler beim Ändern des Datenbank-Kennworts"));
}

void TestDataModule::lockConflicts_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("retry") << true;
    QTest::newRow("abort") << false;
}

// A second connection holds the write lock while a patient is edited; the answer to the lock
// question decides whether the edit is retried.
void TestDataModule::lockConflicts()
{
    QFETCH(bool, retry);
    const QString folder = f.layDown("Lock");
    QVERIFY(f.open("Lock"));
    DbDataset &p = *dmData().tbsPatienten;
    p.append();
    p.setValue("Name", "Berg");
    QVERIFY(p.post());

    // another program instance holds the write lock
    DbConnection other;
    other.open(Schema::databasePath(folder));
    other.begin();
    // WHERE 1=0 changes no row, so the transaction holds the lock without altering data.
    other.exec("UPDATE patienten SET Vorname='X' WHERE 1=0");
    f.dialogs->answer(retry);
    // onShown runs while the question is displayed; releasing the lock there lets a retry succeed.
    f.dialogs->onShown = [&](const ScriptedDialogs::Shown &) {
        if (other.inTransaction())
            other.rollback();   // the other instance finishes while the question is open
    };
    QCOMPARE(p.edit(), retry);
    const auto q = f.dialogs->shown().first();
    QCOMPARE(q.kind, QString("question"));
    QCOMPARE(q.content, QString("Datenbankfehler:\nDer Datensatz ist zur Zeit gesperrt. Möchten Sie es erneut "
                                "versuchen."));
    QCOMPARE(q.icon, DialogIcon::Warning);
    // A retried edit ends in Edit state; an abort leaves the dataset in Browse.
    QCOMPARE(p.state(), retry ? DbDataset::State::Edit : DbDataset::State::Browse);
}

void TestDataModule::changedBehindEdit()
{
    const QString folder = f.layDown("Chg");
    QVERIFY(f.open("Chg"));
    DbDataset &p = *dmData().tbsPatienten;
    for (const char *name : {"Adler", "Berg"}) {
        p.append();
        p.setValue("Name", name);
        QVERIFY(p.post());
    }
    QVERIFY(p.locate("Name", "Adler"));
    const qint64 adler = p.currentId();
    DbConnection other;
    other.open(Schema::databasePath(folder));
    const QString notice = "Der Datensatz wurde von einem anderen Benutzer geändert. Die Daten werden jetzt aktualisiert.";

    // changed by the other instance: the table is refreshed and the delete goes through on that row
    DbQuery upd(other, "UPDATE patienten SET Vorname='Anna' WHERE ID=:ID");
    upd.bind("ID", adler);
    upd.exec();
    // The other instance changed Adler after it was loaded. Remove shows the notice, refreshes and
    // still deletes Adler, leaving Berg as the current and only row.
    QVERIFY(p.remove());
    QCOMPARE(f.dialogs->last().content, notice);
    QCOMPARE(p.recordCount(), qint64(1));
    QCOMPARE(p.asString("Name"), QString("Berg"));

    // deleted by the other instance: nothing else may be deleted in its place
    p.append();
    p.setValue("Name", "Zander");
    QVERIFY(p.post());
    QVERIFY(p.locate("Name", "Berg"));
    DbQuery del(other, "DELETE FROM patienten WHERE ID=:ID");
    del.bind("ID", p.currentId());
    del.exec();
    // Berg is already gone, so remove fails after the notice, and the refreshed table holds only
    // Zander.
    QVERIFY(!p.remove());
    QCOMPARE(f.dialogs->last().content, notice);
    QCOMPARE(p.recordCount(), qint64(1));
    QVERIFY(p.locate("Name", "Zander"));
}

void TestDataModule::duplicateKeyOnPost()
{
    f.layDown("Dup");
    QVERIFY(f.open("Dup"));
    // the practice tables have no unique index of their own besides the ID; a practice's own index
    // (as older versions allowed) makes the duplicate
    dmData().DataBase.exec("CREATE UNIQUE INDEX test_ziffer ON diagnosen(Ziffer)");
    DbDataset &d = *dmData().tbDiagnosen;
    d.append();
    d.setValue("Ziffer", "A1");
    QVERIFY(d.post());
    d.append();
    d.setValue("Ziffer", "A1");
    // The second "A1" hits the unique index, so post fails with an error message.
    QVERIFY(!d.post());
    QCOMPARE(f.dialogs->last().content,
             QString("Datenbankfehler: Doppelter Eintrag in Schlüsselfeld!\nEin Datensatz mit diesem Eintrag ist "
                     "bereits vorhanden.\nBitte ändern Sie die Daten und speichern Sie erneut."));
    QCOMPARE(f.dialogs->last().icon, DialogIcon::Error);
    QVERIFY(d.isEditing());   // the user can correct and save again
    d.setValue("Ziffer", "B2");
    QVERIFY(d.post());
    QCOMPARE(d.recordCount(), qint64(2));
}

// SetInvoiceFilter takes a condition with named parameters, and DBStatus().InvoiceCount follows
// the filtered row count.
void TestDataModule::invoiceFilter()
{
    f.layDown("F");
    QVERIFY(f.open("F"));
    addInvoice("1", QDate(2024, 1, 5), 0);
    addInvoice("2", QDate(2024, 2, 5), 6);
    addInvoice("3", QDate(2024, 3, 5), 6);
    dmData().SetInvoiceFilter("Status=:S", {{"S", 6}});
    QCOMPARE(DBStatus().InvoiceCount, qint64(2));
    // newest first, as the invoice list shows them
    QCOMPARE(dmData().tbRechnungen->asString("Rechnungsnummer"), QString("3"));
    // An empty condition removes the filter, and all three invoices count again.
    dmData().SetInvoiceFilter(QString());
    QCOMPARE(DBStatus().InvoiceCount, qint64(3));
}

// QTEST_MAIN supplies main, and the .moc include is needed for the Q_OBJECT class declared here.
QTEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
