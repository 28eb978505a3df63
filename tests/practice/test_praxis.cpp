/*
 * Tests the practice settings object returned by Praxis(): its in-memory defaults, loading and
 * saving rows of the einstellungen table through Options(), drawing invoice numbers from a shared
 * counter, text fields for documents, price group names and admin password hashing. Before each
 * test, init resets that object, installs the practice hooks, and lays down and opens a fresh
 * practice folder through the DataFixture. The helpers in the anonymous namespace write settings
 * and read einstellungen rows directly, so a test can check what Load and Save actually see in the
 * table. A second DbConnection on the same database file stands in for another program, to test
 * counter draws and saves while two writers compete.
 */
#include "../data/DataFixture.h"
#include "db/DbQuery.h"
#include "practice/TVKPraxis.h"
#include "util/PasswordHash.h"

#include <QTest>

namespace {
// Folder laid down and opened in init; secondProgram opens the database in this same folder, so
// both connections share one file.
const QString Folder = QStringLiteral("Praxis");

// Writes settings given as "KATEGORIE/Name" -> value, each with the writer of its value's type.
void store(const QVariantMap &settings)
{
    TVKOptions &o = Options();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        // The category is the text before the first slash and the key is everything after it, so
        // "RECHNUNG/Steuer-Nr" gives RECHNUNG and Steuer-Nr.
        const QString category = it.key().section(QLatin1Char('/'), 0, 0);
        const QString key = it.key().section(QLatin1Char('/'), 1);
        // The writer is chosen by the QVariant's type: a literal 2.5 is Double, 30 is Int, false
        // is Bool, and string literals fall through to the default branch.
        switch (it.value().typeId()) {
        case QMetaType::Double: o.WriteFloat(category, key, it.value().toDouble()); break;
        case QMetaType::Int: o.WriteInteger(category, key, it.value().toInt()); break;
        case QMetaType::Bool: o.WriteBool(category, key, it.value().toBool()); break;
        default:
            // These keys are the ones saveWritesEveryKeyWithItsType expects as TypLongText, so
            // they go through WriteText; every other string goes through WriteString.
            if (key == QStringLiteral("Briefkopf") || key.startsWith(QStringLiteral("Zahlungstext"))
                || key == QStringLiteral("Rechnungseinleitungstext"))
                o.WriteText(category, key, it.value().toString());
            else
                o.WriteString(category, key, it.value().toString());
        }
    }
}

// Reads the counter's VI column directly, bypassing TVKPraxis; -1 means no ZAEHLER/RNummer row
// exists, which keeps a missing row distinct from a stored 0.
qint64 storedCounter(DbConnection &db)
{
    DbQuery q(db, QStringLiteral("SELECT VI FROM einstellungen WHERE Kategorie='ZAEHLER' AND Name='RNummer'"));
    return q.openFirst() ? q.asInteger("VI") : -1;
}

// Used to prove that defaults and failed saves leave no rows in a category.
int rowsOf(DbConnection &db, const QString &category)
{
    DbQuery q(db, QStringLiteral("SELECT COUNT(*) AS N FROM einstellungen WHERE Kategorie=:K"));
    q.bind(QStringLiteral("K"), category);
    // The result of openFirst is not checked because COUNT(*) always returns exactly one row, 0
    // for an empty category.
    q.openFirst();
    return int(q.asInteger("N"));
}

// Returns the Typ column of one key, or -1 when Save wrote no row for it, as the PWAdmin case
// expects.
int typOf(DbConnection &db, const QString &category, const QString &key)
{
    DbQuery q(db, QStringLiteral("SELECT Typ FROM einstellungen WHERE Kategorie=:K AND Name=:N"));
    q.bind(QStringLiteral("K"), category);
    q.bind(QStringLiteral("N"), key);
    return q.openFirst() ? int(q.asInteger("Typ")) : -1;
}
} // namespace

class TestPraxis : public QObject {
    Q_OBJECT

    DataFixture fx;

    // A second program on the same practice file.
    std::unique_ptr<DbConnection> secondProgram()
    {
        // A separate connection on the same database path, so its transactions and draws compete
        // with dmData().DataBase exactly as another program's would.
        auto db = std::make_unique<DbConnection>();
        db->open(Schema::databasePath(Prog().DataFolder + Folder));
        // The short busy timeout makes a locked database fail quickly, so the tests under a held
        // transaction end in an error instead of a long wait.
        db->setBusyTimeout(20);
        return db;
    }

private Q_SLOTS:
    // The state from the previous test is cleared and the hooks are installed before the folder is
    // opened, so opening the practice runs with them in place.
    void init()
    {
        fx.setUp();
        resetPraxis();
        installPracticeHooks();
        fx.layDown(Folder);
        QVERIFY(fx.open(Folder));
    }

    void cleanup()
    {
        fx.tearDown();
        // Resetting again after tearDown keeps a test's changes to the Praxis() object from
        // reaching the next test.
        resetPraxis();
    }

    // Expects these values from opening a new practice without any stored settings.
    void freshPracticeDefaults()
    {
        const TVKPraxis &p = Praxis();
        QCOMPARE(p.RNummer, 1);
        QCOMPARE(p.RZahlungszielTage, 14);
        QCOMPARE(p.MZahlungszielTage, 7);
        QCOMPARE(p.MahngebuehrM1, Money());
        QCOMPARE(p.MahngebuehrM2, Money::fromCents(500));
        QCOMPARE(p.MahngebuehrM3, Money::fromCents(1000));
        QCOMPARE(p.Rechnungskopien, 2);
        QCOMPARE(p.Standardabrechnungsart, qint16(0));
        QVERIFY(p.Diagnosefeld);
        QVERIFY(Prog().BirthdayNotice);
        const QStringList groups = {"GebüHmin", "GebüHmax", "PKV1", "PKV2", "Beihilfe", "Post B"};
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(p.PriceGroupName(i), groups[i - 1]);
        QCOMPARE(p.Rechnungseinleitungstext, QString("Folgende Leistungen werden nach der Gebührenordnung berechnet:"));
        QCOMPARE(p.ZahlungstextBAR, QString("Betrag dankend erhalten."));
        QCOMPARE(p.ZahlungstextUW, QString("Bitte überweisen Sie den Rechnungsbetrag bis zum [Zahlungsdatum] auf das "
                                           "unten angegebene Konto."));
        QVERIFY(p.Name1.isEmpty() && p.NummerVorsatz.isEmpty() && p.Briefkopf.isEmpty());
        QCOMPARE(p.IniFile, QDir(Prog().DataFolder + Folder).filePath("praxis.ini"));
        // defaults live in memory only
        for (const char *category : {"PRAXIS", "RECHNUNG", "PREISGRUPPE", "ZAEHLER"})
            QCOMPARE(rowsOf(dmData().DataBase, category), 0);
        // With no stored counter and an empty prefix, the first number is counter 1 padded to four
        // digits.
        QCOMPARE(Praxis().NewInvoiceNumber(QString(), -1), QString("0001"));
    }

    // Reset empties the fields rather than restoring the defaults: the copies drop from the
    // default 2 to 1, and the M2 fee, transfer text and price group names become empty.
    void resetIsNotTheDefaults()
    {
        TVKPraxis &p = Praxis();
        p.Reset();
        QCOMPARE(p.Rechnungskopien, 1);
        QCOMPARE(p.MahngebuehrM2, Money());
        QVERIFY(p.ZahlungstextUW.isEmpty());
        QVERIFY(p.Preisgruppe1.isEmpty());
        QCOMPARE(p.RNummer, 1);
    }

    // Each row stores one setting, runs Load, and compares the one field named in the hash built
    // in loadStoredValues.
    void loadStoredValues_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // A stored empty value replaces the default name instead of falling back to it.
        QTest::newRow("empty Preisgruppe3 stays empty") << QVariantMap{{"PREISGRUPPE/Preisgruppe3", ""}}
                                                        << "Preisgruppe3" << "";
        QTest::newRow("Preisgruppe4 renamed") << QVariantMap{{"PREISGRUPPE/Preisgruppe4", "Privat"}} << "Preisgruppe4"
                                              << "Privat";
        QTest::newRow("payment days") << QVariantMap{{"RECHNUNG/RZahlungszielTage", 30}} << "RZahlungszielTage"
                                      << "30";
        // Money text uses a decimal comma and a trailing euro sign.
        QTest::newRow("fee as float") << QVariantMap{{"RECHNUNG/MahngebuehrM2", 2.5}} << "MahngebuehrM2"
                                      << "2,50 €";
        // 1.23456 is expected to load as raw 12346: the fee keeps four decimals and rounds to
        // nearest instead of truncating to 12345.
        QTest::newRow("fee rounds to nearest") << QVariantMap{{"RECHNUNG/MahngebuehrM3", 1.23456}}
                                               << "MahngebuehrM3raw" << "12346";
        QTest::newRow("diagnosis field off") << QVariantMap{{"RECHNUNG/Diagnosefeld", false}} << "Diagnosefeld"
                                             << "false";
        QTest::newRow("birthday notice off") << QVariantMap{{"PRAXIS/Geburtstagshinweis", false}}
                                             << "Geburtstagshinweis" << "false";
        QTest::newRow("empty stored payment text") << QVariantMap{{"RECHNUNG/ZahlungstextBAR", ""}}
                                                   << "ZahlungstextBAR" << "";
        QTest::newRow("counter") << QVariantMap{{"ZAEHLER/RNummer", 42}} << "RNummer" << "42";
        // The stored key has a hyphen, but the field is SteuerNr.
        QTest::newRow("tax number key with hyphen") << QVariantMap{{"RECHNUNG/Steuer-Nr", "12/345/67890"}}
                                                    << "SteuerNr" << "12/345/67890";
        // Lower-case category and key must still load into Name1, so the lookup does not depend on
        // case.
        QTest::newRow("key in other case") << QVariantMap{{"praxis/name1", "Praxis Sonnenhof"}} << "Name1"
                                           << "Praxis Sonnenhof";
    }

    void loadStoredValues()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        store(settings);
        TVKPraxis &p = Praxis();
        QVERIFY(p.Load());
        // Renders each field as a string so one comparison covers every type; M3 is shown raw,
        // because the rounding case is invisible in the two-decimal text.
        const QHash<QString, QString> shown = {
            {"Preisgruppe3", p.Preisgruppe3},
            {"Preisgruppe4", p.Preisgruppe4},
            {"RZahlungszielTage", QString::number(p.RZahlungszielTage)},
            {"MahngebuehrM2", p.MahngebuehrM2.text()},
            {"MahngebuehrM3raw", QString::number(p.MahngebuehrM3.raw())},
            {"Diagnosefeld", p.Diagnosefeld ? "true" : "false"},
            {"Geburtstagshinweis", Prog().BirthdayNotice ? "true" : "false"},
            {"ZahlungstextBAR", p.ZahlungstextBAR},
            {"RNummer", QString::number(p.RNummer)},
            {"SteuerNr", p.SteuerNr},
            {"Name1", p.Name1},
        };
        // Without this check, a field name missing from the hash would yield an empty value and
        // pass silently for rows that expect "".
        QVERIFY(shown.contains(field));
        QCOMPARE(shown.value(field), expected);
    }

    // Each row names a key Save must write and the Typ it must carry; -1 means Save must write no
    // row for that key.
    void saveWritesEveryKeyWithItsType_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("typ");
        QTest::newRow("string") << "PRAXIS" << "Name1" << int(TVKOptions::TypText);
        QTest::newRow("memo letterhead") << "PRAXIS" << "Briefkopf" << int(TVKOptions::TypLongText);
        QTest::newRow("memo payment text") << "RECHNUNG" << "ZahlungstextUW" << int(TVKOptions::TypLongText);
        QTest::newRow("integer") << "RECHNUNG" << "Rechnungskopien" << int(TVKOptions::TypInteger);
        // The qint16 field must still be stored with the integer type.
        QTest::newRow("16-bit integer") << "RECHNUNG" << "Standardabrechnungsart" << int(TVKOptions::TypInteger);
        QTest::newRow("float fee") << "RECHNUNG" << "MahngebuehrM3" << int(TVKOptions::TypFloat);
        QTest::newRow("boolean") << "RECHNUNG" << "Diagnosefeld" << int(TVKOptions::TypBool);
        QTest::newRow("birthday flag") << "PRAXIS" << "Geburtstagshinweis" << int(TVKOptions::TypBool);
        QTest::newRow("counter") << "ZAEHLER" << "RNummer" << int(TVKOptions::TypInteger);
        QTest::newRow("price group") << "PREISGRUPPE" << "Preisgruppe6" << int(TVKOptions::TypText);
        QTest::newRow("tax number") << "RECHNUNG" << "Steuer-Nr" << int(TVKOptions::TypText);
        // Save must not write the admin password; only SetAdminPassword writes it, as
        // adminPasswordStoredAsHash shows.
        QTest::newRow("admin password is not written") << "DATEI" << "PWAdmin" << -1;
    }

    void saveWritesEveryKeyWithItsType()
    {
        QFETCH(QString, category);
        QFETCH(QString, key);
        QFETCH(int, typ);
        QVERIFY(Praxis().Save());
        QCOMPARE(typOf(dmData().DataBase, category, key), typ);
    }

    void saveAndLoadRoundTrip()
    {
        TVKPraxis &p = Praxis();
        p.Name1 = "Naturheilpraxis Lindenhof";
        p.Briefkopf = "Zeile 1\nZeile 2";
        p.Behandler3 = "Dr. Ute Berg";
        p.SteuerNr = "12/345/67890";
        p.MahngebuehrM1 = Money::fromCents(250);
        // A raw value below a cent checks that all four stored decimals survive the round trip.
        p.MahngebuehrM3 = Money::fromRaw(123456);
        p.Standardabrechnungsart = 3;
        // A count of zero must reload as 0 and not turn back into the default 2.
        p.Rechnungskopien = 0;
        p.Diagnosefeld = false;
        // A cleared price group must reload empty rather than as its default name.
        p.Preisgruppe2 = QString();
        p.RNummer = 100;
        Prog().BirthdayNotice = false;
        QVERIFY(p.Save());

        // Resetting the object and flipping BirthdayNotice back ensures every value compared below
        // comes from the table, not from memory.
        resetPraxis();
        Prog().BirthdayNotice = true;
        TVKPraxis &q = Praxis();
        QVERIFY(q.Load());
        QCOMPARE(q.Name1, p.Name1);
        QCOMPARE(q.Briefkopf, QString("Zeile 1\nZeile 2"));
        QCOMPARE(q.Behandler3, QString("Dr. Ute Berg"));
        QCOMPARE(q.SteuerNr, QString("12/345/67890"));
        QCOMPARE(q.MahngebuehrM1, Money::fromCents(250));
        // M2 was never changed, so the saved and reloaded value is still the 5,00 € default.
        QCOMPARE(q.MahngebuehrM2, Money::fromCents(500));
        QCOMPARE(q.MahngebuehrM3, Money::fromRaw(123456));
        QCOMPARE(q.Standardabrechnungsart, qint16(3));
        QCOMPARE(q.Rechnungskopien, 0);
        QVERIFY(!q.Diagnosefeld);
        QCOMPARE(q.Preisgruppe2, QString());
        QCOMPARE(q.RNummer, 100);
        QVERIFY(!Prog().BirthdayNotice);
    }

    // {B} in the prefix becomes the practitioner's list index plus one, or 1 when there is none;
    // the counter is padded to four digits; storedAfter is the counter expected in the table and
    // in RNummer afterwards.
    void invoiceNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("practitioner");   // index in the list, -1 none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("storedAfter");
        // Index 1 gives "2", so prefix "R{B}-" and counter 42 give "R2-0042" and the counter moves
        // to 43.
        QTest::newRow("practitioner 2") << "R{B}-" << 42 << 1 << "" << "R2-0042" << 43;
        QTest::newRow("no practitioner") << "R{B}-" << 42 << -1 << "" << "R1-0042" << 43;
        // "<auto>" typed by the user is treated like an empty entry and draws a new number.
        QTest::newRow("<auto> draws") << "R{B}-" << 42 << 2 << "<auto>" << "R3-0042" << 43;
        // Every {B} is replaced, and index 0 gives 1.
        QTest::newRow("placeholder twice") << "{B}/{B}-" << 7 << 0 << "" << "1/1-0007" << 8;
        // Padding only fills up to four digits; 12345 stays as it is.
        QTest::newRow("five digits unpadded") << "" << 12345 << -1 << "" << "12345" << 12346;
        // A "%1" in the prefix comes out literally, so the prefix is not used as a format string.
        QTest::newRow("prefix is literal") << "%1-" << 5 << -1 << "" << "%1-0005" << 6;
        // A typed number is used as given with only {B} replaced, and no number is drawn, so the
        // counter stays at 42.
        QTest::newRow("typed number keeps counter") << "R{B}-" << 42 << 1 << "X{B}-99" << "X2-99" << 42;
        // {B} is matched case-sensitively: a lower-case {b} stays in the number.
        QTest::newRow("typed lower-case placeholder") << "" << 42 << 1 << "R{b}" << "R{b}" << 42;
    }

    void invoiceNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(int, counter);
        QFETCH(int, practitioner);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, storedAfter);
        store({{"RECHNUNG/NummerVorsatz", prefix}, {"ZAEHLER/RNummer", counter}});
        TVKPraxis &p = Praxis();
        p.Load();
        // The preview shows the prefix with {B} unreplaced and the padded counter in parentheses,
        // without drawing; "R{B}-" and 42 give "(R{B}-0042)".
        QCOMPARE(p.InvoiceNumberPreview(), "(" + prefix + QString::number(counter).rightJustified(4, '0') + ")");
        QCOMPARE(p.NewInvoiceNumber(typed, practitioner), expected);
        QCOMPARE(storedCounter(dmData().DataBase), qint64(storedAfter));
        QCOMPARE(p.RNummer, storedAfter);
    }

    // InvoiceCounter(false) only peeks at the next number, while true hands out the current number
    // and stores it plus one: 42, then 43, leaving 44 stored.
    void drawingTwoNumbersThenSaveNeverRewinds()
    {
        store({{"ZAEHLER/RNummer", 42}});
        TVKPraxis &p = Praxis();
        p.Load();
        QCOMPARE(p.InvoiceCounter(false), 42);
        QCOMPARE(p.InvoiceCounter(true), 42);
        QCOMPARE(p.InvoiceCounter(true), 43);
        QCOMPARE(storedCounter(dmData().DataBase), 44);
        QCOMPARE(p.InvoiceCounter(false), 44);
        // the service catalogue closes: price groups change, the counter must stay
        p.Preisgruppe1 = "Kasse";
        // Save must not write the older in-memory counter back over numbers already handed out.
        QVERIFY(p.Save());
        QCOMPARE(storedCounter(dmData().DataBase), 44);
        // The sample shows the next number, padded, after a fixed label.
        QCOMPARE(p.InvoiceNumberSample(), QString("Muster:   0044"));
    }

    // Another connection draws 10 and 11 while p still holds 10 from Load; Save must keep the
    // stored 12 and pull it into p.RNummer.
    void saveKeepsNumbersDrawnByAnotherProgram()
    {
        store({{"ZAEHLER/RNummer", 10}});
        TVKPraxis &p = Praxis();
        p.Load();
        auto other = secondProgram();
        QCOMPARE(TVKPraxis::drawCounter(*other, true), 10);
        QCOMPARE(TVKPraxis::drawCounter(*other, true), 11);
        QVERIFY(p.Save());
        QCOMPARE(storedCounter(dmData().DataBase), 12);
        QCOMPARE(p.RNummer, 12);
    }

    // A counter changed in memory since Load, here lowered from 50 to 7, is expected to be written
    // by Save and drawn next.
    void settingsDialogMaySetTheCounter()
    {
        store({{"ZAEHLER/RNummer", 50}});
        TVKPraxis &p = Praxis();
        p.Load();
        p.RNummer = 7;
        QVERIFY(p.Save());
        QCOMPARE(storedCounter(dmData().DataBase), 7);
        QCOMPARE(p.InvoiceCounter(true), 7);
    }

    // Draws alternate between the two connections, and no number may be handed out twice.
    void twoConnectionsDrawDistinctNumbers()
    {
        TVKPraxis &p = Praxis();
        auto other = secondProgram();
        QList<int> drawn;
        for (int i = 0; i < 3; ++i) {
            drawn << p.InvoiceCounter(true);
            drawn << TVKPraxis::drawCounter(*other, true);
        }
        QCOMPARE(drawn, (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(storedCounter(*other), 7);
        QCOMPARE(p.RNummer, 6);   // follows only its own draws; Save keeps the stored 7
        QVERIFY(p.Save());
        QCOMPARE(storedCounter(dmData().DataBase), 7);
    }

    // While the other connection holds a write transaction, p cannot draw: it returns 0, shows one
    // error message, and NewInvoiceNumber gives an empty number.
    void drawFailsWhileAnotherProgramWrites()
    {
        store({{"ZAEHLER/RNummer", 20}});
        TVKPraxis &p = Praxis();
        p.Load();
        auto other = secondProgram();
        {
            DbTransaction busy(*other);
            // The draw inside the open transaction takes 20, so after the commit the stored
            // counter is 21.
            QCOMPARE(TVKPraxis::drawCounter(*other, true), 20);
            // Clearing first leaves only the failed draw's message to compare.
            fx.dialogs->clear();
            QCOMPARE(p.InvoiceCounter(true), 0);
            QCOMPARE(fx.dialogs->texts(), QStringList{"Fehler beim Erhöhen des Zählers für Rechnungsnummern"});
            QCOMPARE(p.NewInvoiceNumber(QString(), -1), QString());
            busy.commit();
        }
        // Once the lock is gone, p draws the 21 left by the committed draw, and 22 is stored.
        QCOMPARE(p.InvoiceCounter(true), 21);
        QCOMPARE(storedCounter(dmData().DataBase), 22);
    }

    // A save blocked by another writer must fail with a single message and write nothing.
    void saveFailsWhileAnotherProgramWrites()
    {
        TVKPraxis &p = Praxis();
        p.Name1 = "Neu";
        auto other = secondProgram();
        DbTransaction busy(*other);
        TVKPraxis::drawCounter(*other, true);
        fx.dialogs->clear();
        QVERIFY(!p.Save());
        QCOMPARE(fx.dialogs->shown().size(), 1);
        QCOMPARE(fx.dialogs->last().kind, QString("message"));
        QVERIFY(!fx.dialogs->last().content.isEmpty());
        // The rollback also discards the other connection's draw and frees the database for the
        // second save.
        busy.rollback();
        // nothing of the failed save reached the table
        QCOMPARE(rowsOf(dmData().DataBase, "PRAXIS"), 0);
        QVERIFY(p.Save());
        QCOMPARE(Options().ReadString("PRAXIS", "Name1"), QString("Neu"));
    }

    // With no practice open, peeking returns the in-memory counter 1, drawing fails with 0 and the
    // error message, and Save fails.
    void drawWithoutOpenPractice()
    {
        dmData().ClosePractice();
        fx.dialogs->clear();
        QCOMPARE(Praxis().InvoiceCounter(false), 1);
        QCOMPARE(Praxis().InvoiceCounter(true), 0);
        QCOMPARE(fx.dialogs->texts(), QStringList{"Fehler beim Erhöhen des Zählers für Rechnungsnummern"});
        QVERIFY(!Praxis().Save());
        // loading without a settings table gives the defaults
        Praxis().Name1 = "alt";
        QVERIFY(Praxis().Load());
        QVERIFY(Praxis().Name1.isEmpty());
        QCOMPARE(Praxis().RZahlungszielTage, 14);
        QCOMPARE(Praxis().Rechnungskopien, 2);
        QCOMPARE(Praxis().Preisgruppe1, QString("GebüHmin"));
        QCOMPARE(Praxis().RNummer, 1);
    }

    // Each row stores settings, loads them, and compares one field by name; the full map fills
    // every address field.
    void fieldValue_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QVariantMap full = {{"PRAXIS/Name1", "Praxis Lindenhof"}, {"PRAXIS/Name2", "Ute Berg"},
                                  {"PRAXIS/Name3", "Heilpraktikerin"},  {"PRAXIS/Strasse", "Am Markt 3"},
                                  {"PRAXIS/PLZ", "79098"},              {"PRAXIS/Ort", "Freiburg"}};
        // Postanschrift joins its lines with "\n" and puts PLZ and Ort on one line separated by a
        // space.
        QTest::newRow("Postanschrift full") << full << "Postanschrift"
                                            << "Praxis Lindenhof\nUte Berg\nHeilpraktikerin\nAm Markt 3\n79098 Freiburg";
        QTest::newRow("Postanschrift without Name2/Name3")
            << QVariantMap{{"PRAXIS/Name1", "Praxis Lindenhof"}, {"PRAXIS/Strasse", "Am Markt 3"},
                           {"PRAXIS/PLZ", "79098"}, {"PRAXIS/Ort", "Freiburg"}}
            << "Postanschrift" << "Praxis Lindenhof\nAm Markt 3\n79098 Freiburg";
        // Empty fields are left out with no blank line in their place; without a PLZ, Ort stands
        // alone.
        QTest::newRow("Postanschrift without PLZ")
            << QVariantMap{{"PRAXIS/Name1", "Praxis Lindenhof"}, {"PRAXIS/Ort", "Freiburg"}} << "Postanschrift"
            << "Praxis Lindenhof\nFreiburg";
        QTest::newRow("Postanschrift only Name3") << QVariantMap{{"PRAXIS/Name3", "Heilpraktikerin"}}
                                                  << "Postanschrift" << "Heilpraktikerin";
        // With nothing stored, the result is an empty string with no stray separators.
        QTest::newRow("Postanschrift empty") << QVariantMap{} << "Postanschrift" << "";
        // The window-envelope line joins the parts with a bullet between spaces instead of line
        // breaks.
        QTest::newRow("Fensterbrief") << full << "AnschriftFensterbrief"
                                      << "Praxis Lindenhof \u2022 Am Markt 3 \u2022 79098 Freiburg";
        QTest::newRow("Fensterbrief without street")
            << QVariantMap{{"PRAXIS/Name1", "Praxis Lindenhof"}, {"PRAXIS/Ort", "Freiburg"}}
            << "AnschriftFensterbrief" << "Praxis Lindenhof \u2022 Freiburg";
        // Labels are followed by two spaces, and a missing number drops its whole line.
        QTest::newRow("TelFax both") << QVariantMap{{"PRAXIS/Telefon", "0761 1"}, {"PRAXIS/Fax", "0761 2"}}
                                     << "TelFax" << "Telefon  0761 1\nTelefax  0761 2";
        QTest::newRow("TelFax fax only") << QVariantMap{{"PRAXIS/Fax", "0761 2"}} << "TelFax" << "Telefax  0761 2";
        QTest::newRow("TelFax none") << QVariantMap{} << "TelFax" << "";
        QTest::newRow("TelFaxMail") << QVariantMap{{"PRAXIS/Telefon", "0761 1"}, {"PRAXIS/EMail", "a@b.de"}}
                                    << "TelFaxMail" << "Telefon  0761 1\nE-Mail  a@b.de";
        QTest::newRow("TelFaxMail mail only") << QVariantMap{{"PRAXIS/EMail", "a@b.de"}} << "TelFaxMail"
                                              << "E-Mail  a@b.de";
        // Fees of 0 and of half a cent both give an empty field rather than an amount.
        QTest::newRow("fee 0 is empty") << QVariantMap{{"RECHNUNG/MahngebuehrM1", 0.0}} << "MahngebührM1" << "";
        QTest::newRow("fee half a cent is empty") << QVariantMap{{"RECHNUNG/MahngebuehrM1", 0.005}} << "MahngebührM1"
                                                  << "";
        QTest::newRow("fee 2.5") << QVariantMap{{"RECHNUNG/MahngebuehrM1", 2.5}} << "MahngebührM1" << "2,50 €";
        QTest::newRow("default fee 2") << QVariantMap{} << "MahngebührM2" << "5,00 €";
        // The name matches regardless of case, and the thousands are grouped with a dot.
        QTest::newRow("fee thousands") << QVariantMap{{"RECHNUNG/MahngebuehrM3", 1234.5}} << "mahngebührm3"
                                       << "1.234,50 €";
        QTest::newRow("name in lower case") << full << "name1" << "Praxis Lindenhof";
        QTest::newRow("tax number") << QVariantMap{{"RECHNUNG/Steuer-Nr", "12/345"}} << "SteuerNr" << "12/345";
        QTest::newRow("IBAN") << QVariantMap{{"RECHNUNG/IBAN", "DE02 1203"}} << "IBAN" << "DE02 1203";
        // BetriebNr gives an empty string even when settings are present.
        QTest::newRow("BetriebNr is always empty") << full << "BetriebNr" << "";
        // Names FieldValue does not handle give back the caller's fallback, even when a matching
        // setting is stored.
        QTest::newRow("account holder falls back") << QVariantMap{{"RECHNUNG/KontoInhaber", "Ute Berg"}}
                                                   << "KontoInhaber" << "<fallback>";
        QTest::newRow("country falls back") << QVariantMap{{"PRAXIS/Land", "D"}} << "Land" << "<fallback>";
        QTest::newRow("unknown falls back") << full << "Name4" << "<fallback>";
    }

    void fieldValue()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        store(settings);
        Praxis().Load();
        // The distinct "<fallback>" shows which names FieldValue does not resolve itself.
        QCOMPARE(Praxis().FieldValue(name, "<fallback>"), expected);
    }

    // Only indexes 1 to 6 name a price group; anything outside gives an empty string.
    void priceGroupName_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("1") << 1 << "GebüHmin";
        QTest::newRow("6") << 6 << "Post B";
        QTest::newRow("7") << 7 << "";
        QTest::newRow("-1") << -1 << "";
    }

    void priceGroupName()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(Praxis().PriceGroupName(index), expected);
    }

    // The password must be stored only as a hash in DATEI/PWAdmin, the same hash must be in force
    // in Prog(), and an empty password must clear both.
    void adminPasswordStoredAsHash()
    {
        Praxis().SetAdminPassword("Lindenblatt");
        const QString stored = Options().ReadString("DATEI", "PWAdmin");
        QVERIFY(PasswordHash::looksLikeHash(stored));
        QVERIFY(!stored.contains("Lindenblatt"));
        QVERIFY(PasswordHash::verify(stored, "Lindenblatt"));
        QCOMPARE(Prog().AdminPassword, stored);

        // the next opening puts the stored hash in force
        dmData().ClosePractice();
        // Clearing the in-memory value first proves that opening the practice, not the earlier
        // call, sets it again.
        Prog().AdminPassword.clear();
        QVERIFY(fx.open(Folder));
        QCOMPARE(Prog().AdminPassword, stored);

        Praxis().SetAdminPassword(QString());
        QCOMPARE(Options().ReadString("DATEI", "PWAdmin", "x"), QString());
        QVERIFY(Prog().AdminPassword.isEmpty());
    }

    // A plain-text admin password found in the table is replaced by its hash when the practice
    // opens, and the hash still verifies against the old text.
    void clearTextAdminPasswordIsReplacedByItsHash()
    {
        Options().WriteString("DATEI", "PWAdmin", "altesKennwort");
        dmData().ClosePractice();
        QVERIFY(fx.open(Folder));
        const QString stored = Options().ReadString("DATEI", "PWAdmin");
        QVERIFY(PasswordHash::looksLikeHash(stored));
        QVERIFY(PasswordHash::verify(stored, "altesKennwort"));
        QCOMPARE(Prog().AdminPassword, stored);
    }

    // Opening a second practice must not keep values from the first, and IniFile must move to the
    // new folder.
    void switchingPracticesLeavesNothingBehind()
    {
        Praxis().Name1 = "Erste Praxis";
        Praxis().NummerVorsatz = "A-";
        QVERIFY(Praxis().Save());
        fx.layDown("Zweite");
        QVERIFY(fx.open("Zweite"));
        QVERIFY(Praxis().Name1.isEmpty());
        QVERIFY(Praxis().NummerVorsatz.isEmpty());
        QCOMPARE(Praxis().IniFile, QDir(Prog().DataFolder + "Zweite").filePath("praxis.ini"));
    }
};

QTEST_MAIN(TestPraxis)
#include "test_praxis.moc"
