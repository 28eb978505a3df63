/*
 * Tests the invoice status helpers StatusCode, StatusName and StatusIndex, and the invoice record
 * returned by Rechnung(): Fill loads it from a rechnungen row by ID, and FieldValue renders its
 * fields as text, partly combined with practice settings held by Praxis(). init resets both the
 * practice and the invoice objects, installs the hooks and opens a fresh practice. insertInvoice
 * writes rows straight into the table, and storeSettings writes settings and reloads Praxis. The
 * fieldValue test runs storeSettings before Fill and FieldValue, so the fees, payment days and
 * texts it expects come from the stored settings.
 */
#include "../data/DataFixture.h"
#include "db/DbQuery.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"

#include <QTest>

namespace {
// Lays down one invoice row from column -> value (the columns are this test's own, the values bound).
qint64 insertInvoice(const QVariantMap &columns)
{
    // Column names and their ":name" parameters are built from the same map in the same order, so
    // each value binds to its own column.
    QStringList names, params;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        params << ":" + it.key();
    }
    DbQuery q(dmData().DataBase, "INSERT INTO rechnungen (" + names.join(", ") + ") VALUES (" + params.join(", ") + ")");
    for (auto it = columns.begin(); it != columns.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // The new row's ID is what Fill is given.
    return dmData().DataBase.lastInsertId();
}

// Doubles and ints get their typed writers; everything else, including empty strings, goes through
// WriteText.
void storeSettings(const QVariantMap &settings)
{
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QString category = it.key().section('/', 0, 0);
        const QString key = it.key().section('/', 1);
        if (it.value().typeId() == QMetaType::Double)
            Options().WriteFloat(category, key, it.value().toDouble());
        else if (it.value().typeId() == QMetaType::Int)
            Options().WriteInteger(category, key, it.value().toInt());
        else
            Options().WriteText(category, key, it.value().toString());
    }
    // Without this reload Praxis would keep its defaults, and FieldValue would ignore the settings
    // just written.
    Praxis().Load();
}
} // namespace

class TestRechnung : public QObject {
    Q_OBJECT

    DataFixture fx;

private Q_SLOTS:
    void init()
    {
        fx.setUp();
        resetPraxis();
        resetRechnung();
        installPracticeHooks();
        fx.layDown("Praxis");
        QVERIFY(fx.open("Praxis"));
    }

    void cleanup()
    {
        fx.tearDown();
        resetPraxis();
        resetRechnung();
    }

    // Status numbers 0 to 9 map to a code and a name; status 0's code is a single space, and
    // numbers outside the range give empty strings.
    void status_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << " " << "Offen";
        QTest::newRow("1") << 1 << "M1" << "Mahnung 1";
        QTest::newRow("4") << 4 << "MB" << "Mahnbescheid";
        QTest::newRow("5") << 5 << "TZ" << "Teilzahlung";
        QTest::newRow("7") << 7 << "BA" << "Bar Bezahlt";
        QTest::newRow("8") << 8 << "NB" << "Nicht bezahlt";
        QTest::newRow("9") << 9 << "ST" << "Storniert";
        QTest::newRow("10") << 10 << "" << "";
        QTest::newRow("-1") << -1 << "" << "";
    }

    void status()
    {
        QFETCH(int, number);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(StatusCode(number), code);
        QCOMPARE(StatusName(number), name);
        // Only non-blank codes are mapped back, since out-of-range numbers have no code to look
        // up.
        if (!code.trimmed().isEmpty())
            QCOMPARE(StatusIndex(code), number);
    }

    // Lower-case, blank or padded text must all give 0, so only the exact code finds its status.
    void statusIndexOfOtherTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("lower case") << "st";
        QTest::newRow("space") << " ";
        QTest::newRow("empty") << "";
        QTest::newRow("padded") << "ST ";
    }

    void statusIndexOfOtherTexts()
    {
        QFETCH(QString, code);
        QCOMPARE(StatusIndex(code), 0);
    }

    // Fill copies the stored columns into the record; a reminder date left unset stays a null
    // QDate.
    void fillFromRow()
    {
        const qint64 id = insertInvoice({{"Status", 5},
                                         {"PatientID", 17},
                                         {"Rechnungsnummer", "R1-0042"},
                                         {"Datum", QDate(2024, 3, 1)},
                                         {"Rechnungsbetrag", QVariant::fromValue(Money::fromCents(10000))},
                                         {"Zahlungbetrag", QVariant::fromValue(Money::fromCents(4000))},
                                         {"DatumM2", QDate(2024, 5, 10)},
                                         {"EmpfaengerAnrede", "Frau"},
                                         {"EmpfaengerName1", "Eva Muster"},
                                         {"EmpfaengerLand", "DE"},
                                         {"EmpfaengerOrt", "Freiburg"},
                                         {"Patient", "Eva Muster, geb. 01.02.1980"},
                                         {"Diagnose", "Rückenschmerz"},
                                         {"Eingangstext", "Folgende Leistungen"},
                                         {"Ausgangstext", "Mit freundlichen Grüßen"}});
        TVKRechnung &r = Rechnung();
        QVERIFY(r.Fill(id));
        QCOMPARE(r.Status, 5);
        QCOMPARE(r.PatientID, 17);
        QCOMPARE(r.Rechnungsnummer, QString("R1-0042"));
        QCOMPARE(r.Datum, QDate(2024, 3, 1));
        QCOMPARE(r.Rechnungsbetrag, Money::fromCents(10000));
        QCOMPARE(r.Zahlungbetrag, Money::fromCents(4000));
        QVERIFY(r.DatumM1.isNull());
        QCOMPARE(r.DatumM2, QDate(2024, 5, 10));
        QCOMPARE(r.EmpfaengerName1, QString("Eva Muster"));
        // EmpfaengerLand stays empty after Fill although the row holds "DE".
        QVERIFY(r.EmpfaengerLand.isEmpty());
        QCOMPARE(r.Diagnose, QString("Rückenschmerz"));
        QCOMPARE(r.Ausgangstext, QString("Mit freundlichen Grüßen"));

        // an unknown ID leaves a reset record
        QVERIFY(!r.Fill(id + 100));
        // After a failed Fill the record is reset, and PatientID reads -1 rather than 0.
        QCOMPARE(r.PatientID, -1);
        QVERIFY(r.Rechnungsnummer.isEmpty());
        QCOMPARE(r.Rechnungsbetrag, Money());
    }

    // base is an unpaid invoice of 100,00 € with an invoice date; part adds a payment of 40,00 €
    // with status 5, and reminded adds a second reminder date.
    void fieldValue_data()
    {
        QTest::addColumn<QVariantMap>("invoice");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QVariant hundred = QVariant::fromValue(Money::fromCents(10000));
        const QVariantMap base = {{"Datum", QDate(2024, 3, 1)}, {"Rechnungsbetrag", hundred}, {"Status", 0}};
        QVariantMap part = base;
        part["Zahlungbetrag"] = QVariant::fromValue(Money::fromCents(4000));
        part["Status"] = 5;
        QVariantMap reminded = base;
        reminded["DatumM2"] = QDate(2024, 5, 10);

        QTest::newRow("amount") << base << QVariantMap{} << "Rechnungsbetrag" << "100,00 €";
        // RechnungsbetragMn is the amount plus fee n; with the default fees 0, 5 and 10 this gives
        // 100, 105 and 110 €.
        QTest::newRow("M1 default fee 0") << base << QVariantMap{} << "RechnungsbetragM1" << "100,00 €";
        QTest::newRow("M2 fee 5") << base << QVariantMap{{"RECHNUNG/MahngebuehrM2", 5.0}} << "RechnungsbetragM2"
                                  << "105,00 €";
        QTest::newRow("M3 default fee 10") << base << QVariantMap{} << "rechnungsbetragm3" << "110,00 €";
        // Mahnbetrag is the amount less the payment made: 100 − 40 = 60,00 €.
        QTest::newRow("open amount after partial payment") << part << QVariantMap{} << "Mahnbetrag" << "60,00 €";
        // The reminder amount adds the fee to the full amount and ignores the partial payment.
        QTest::newRow("M2 ignores partial payment") << part << QVariantMap{{"RECHNUNG/MahngebuehrM2", 5.0}}
                                                    << "RechnungsbetragM2" << "105,00 €";
        QTest::newRow("open amount unpaid") << base << QVariantMap{} << "Mahnbetrag" << "100,00 €";
        QTest::newRow("amount zero") << QVariantMap{{"Status", 0}} << QVariantMap{} << "Rechnungsbetrag" << "0,00 €";
        // Dates are rendered as dd.MM.yyyy.
        QTest::newRow("invoice date") << base << QVariantMap{} << "Rechnungsdatum" << "01.03.2024";
        QTest::newRow("reminder date") << reminded << QVariantMap{} << "DatumM2" << "10.05.2024";
        // The reminder's due date is the reminder date plus MZahlungszielTage, 7 by default: the
        // 10th becomes the 17th, or the 20th with 10 days.
        QTest::newRow("reminder due date") << reminded << QVariantMap{} << "DatumM2Zahlung" << "17.05.2024";
        QTest::newRow("reminder due date 10 days") << reminded << QVariantMap{{"RECHNUNG/MZahlungszielTage", 10}}
                                                   << "DatumM2Zahlung" << "20.05.2024";
        // A reminder without a date gives empty fields for both its date and its due date.
        QTest::newRow("reminder not sent") << reminded << QVariantMap{} << "DatumM1" << "";
        QTest::newRow("reminder not sent, no due date") << reminded << QVariantMap{} << "DatumM3Zahlung" << "";
        // Status 0 uses the transfer text, and [Zahlungsdatum] is the invoice date plus
        // RZahlungszielTage, 14 by default: the 1st becomes the 15th.
        QTest::newRow("transfer text with date")
            << base << QVariantMap{} << "Zahlungstext"
            << "Bitte überweisen Sie den Rechnungsbetrag bis zum 15.03.2024 auf das unten angegebene Konto.";
        QVariantMap paid = base;
        paid["Status"] = 6;
        // Status 6 takes ZahlungstextUW and status 7 takes the cash text ZahlungstextBAR.
        QTest::newRow("status 6 gets the transfer text")
            << paid << QVariantMap{{"RECHNUNG/ZahlungstextUW", "Überweisung"}} << "Zahlungstext" << "Überweisung";
        QVariantMap cash = base;
        cash["Status"] = 7;
        QTest::newRow("status 7 gets the cash text") << cash << QVariantMap{} << "Zahlungstext"
                                                     << "Betrag dankend erhalten.";
        const QVariantMap allThree = {
            {"RECHNUNG/ZahlungstextUW",
             "Zahlbar binnen [RZahlungszielTage] Tagen bis [Zahlungsdatum]; Mahnfrist [MZahlungszielTage] Tage; "
             "spätestens [Zahlungsdatum]."}};
        // Every placeholder is replaced at each place it occurs.
        QTest::newRow("every placeholder, date twice")
            << base << allThree << "Zahlungstext"
            << "Zahlbar binnen 14 Tagen bis 15.03.2024; Mahnfrist 7 Tage; spätestens 15.03.2024.";
        QTest::newRow("placeholders in cash text")
            << cash << QVariantMap{{"RECHNUNG/ZahlungstextBAR", "Erhalten [RZahlungszielTage]/[Zahlungsdatum]"}}
            << "Zahlungstext" << "Erhalten 14/15.03.2024";
        // Placeholders are matched case-sensitively, so "[zahlungsdatum]" stays as it is.
        QTest::newRow("placeholder case matters")
            << base << QVariantMap{{"RECHNUNG/ZahlungstextUW", "bis [zahlungsdatum]"}} << "Zahlungstext"
            << "bis [zahlungsdatum]";
        // With 30 payment days, the 1st gives the 31st.
        QTest::newRow("30 days across a month")
            << base << QVariantMap{{"RECHNUNG/RZahlungszielTage", 30}, {"RECHNUNG/ZahlungstextUW", "[Zahlungsdatum]"}}
            << "Zahlungstext" << "31.03.2024";
        // Without an invoice date, [Zahlungsdatum] is replaced by nothing rather than left
        // standing.
        QTest::newRow("no invoice date, no due date")
            << QVariantMap{{"Status", 0}} << QVariantMap{{"RECHNUNG/ZahlungstextUW", "bis [Zahlungsdatum]."}}
            << "Zahlungstext" << "bis .";
        QVariantMap closing = cash;
        closing["Ausgangstext"] = "Vielen Dank.";
        // The closing and payment texts are joined by an empty line ("\r\n\r\n"); when one of them
        // is empty, the other comes alone with no separator.
        QTest::newRow("closing and payment text") << closing << QVariantMap{} << "AusgangZahlungText"
                                                  << "Vielen Dank.\r\n\r\nBetrag dankend erhalten.";
        QTest::newRow("payment text alone")
            << cash << QVariantMap{} << "AusgangZahlungText" << "Betrag dankend erhalten.";
        QTest::newRow("closing text alone")
            << closing << QVariantMap{{"RECHNUNG/ZahlungstextBAR", ""}} << "AusgangZahlungText" << "Vielen Dank.";
        // Abschlusstext gives the closing text, and Einleitungstext gives the opening text
        // Eingangstext.
        QTest::newRow("closing text by its other name") << closing << QVariantMap{} << "Abschlusstext"
                                                        << "Vielen Dank.";
        QVariantMap opening = base;
        opening["Eingangstext"] = "Für meine Behandlung";
        QTest::newRow("opening text") << opening << QVariantMap{} << "Einleitungstext" << "Für meine Behandlung";
        QVariantMap numbered = base;
        numbered["Rechnungsnummer"] = "R2-0042";
        numbered["PatientID"] = 815;
        QTest::newRow("number") << numbered << QVariantMap{} << "rechnungsnummer" << "R2-0042";
        QTest::newRow("patient id") << numbered << QVariantMap{} << "PatientID" << "815";
        // EmpfaengerLand gives an empty string even when the row stores a country.
        QTest::newRow("country is never filled") << QVariantMap{{"EmpfaengerLand", "DE"}} << QVariantMap{}
                                                 << "EmpfaengerLand" << "";
        // An unknown name gives an empty string.
        QTest::newRow("unknown name") << numbered << QVariantMap{} << "Rechnungsdatum2" << "";
    }

    void fieldValue()
    {
        QFETCH(QVariantMap, invoice);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        storeSettings(settings);
        QVERIFY(Rechnung().Fill(insertInvoice(invoice)));
        QCOMPARE(Rechnung().FieldValue(name), expected);
    }

    // "Herr" becomes "Herrn" in the address block and "Sehr geehrter Herr" in the letter line;
    // "Frau" gives "Sehr geehrte Frau"; any other salutation gives the neutral "Sehr geehrte(r)"
    // followed by the salutation and name.
    void recipient_data()
    {
        QTest::addColumn<QString>("salutation");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("letterLine");
        QTest::newRow("Herr") << "Herr" << "Max Muster" << "" << "Hauptstr. 1" << "79098" << "Freiburg"
                              << "Herrn\nMax Muster\nHauptstr. 1\n79098 Freiburg" << "Sehr geehrter Herr Max Muster";
        QTest::newRow("Herrn") << "Herrn" << "Max Muster" << "" << "Hauptstr. 1" << "79098" << "Freiburg"
                               << "Herrn\nMax Muster\nHauptstr. 1\n79098 Freiburg" << "Sehr geehrter Herr Max Muster";
        QTest::newRow("Frau") << "Frau" << "Eva Muster" << "c/o Praxis" << "Hauptstr. 1" << "79098" << "Freiburg"
                              << "Frau\nEva Muster\nc/o Praxis\nHauptstr. 1\n79098 Freiburg"
                              << "Sehr geehrte Frau Eva Muster";
        QTest::newRow("empty salutation") << "" << "Familie Muster" << "" << "Hauptstr. 1" << "79098" << "Freiburg"
                                          << "Familie Muster\nHauptstr. 1\n79098 Freiburg"
                                          << "Sehr geehrte(r) Familie Muster";
        // "Herr Dr." still counts as Herr: "Herrn Dr." in the block, "Sehr geehrter" in the letter
        // line; "Frau Dr." only gets the neutral form.
        QTest::newRow("Herr Dr.") << "Herr Dr." << "Max Muster" << "" << "" << "" << "Freiburg"
                                  << "Herrn Dr.\nMax Muster\nFreiburg" << "Sehr geehrter Herr Dr. Max Muster";
        QTest::newRow("Frau Dr. is not exactly Frau") << "Frau Dr." << "Eva Muster" << "" << "" << "" << ""
                                                      << "Frau Dr.\nEva Muster" << "Sehr geehrte(r) Frau Dr. Eva Muster";
        // Empty lines are left out, and PLZ and town share one line, either one alone when the
        // other is missing.
        QTest::newRow("no street and postcode") << "Frau" << "Eva Muster" << "" << "" << "" << "Freiburg"
                                                << "Frau\nEva Muster\nFreiburg" << "Sehr geehrte Frau Eva Muster";
        QTest::newRow("postcode without town") << "Frau" << "Eva Muster" << "" << "" << "79098" << ""
                                               << "Frau\nEva Muster\n79098" << "Sehr geehrte Frau Eva Muster";
        // Only the salutation word changes: "Herr" inside the name, street or town stays
        // untouched.
        QTest::newRow("names containing Herr stay") << "Herr" << "Klaus Herrmann" << "" << "Herrenstr. 2" << ""
                                                    << "Herrnhut" << "Herrn\nKlaus Herrmann\nHerrenstr. 2\nHerrnhut"
                                                    << "Sehr geehrter Herr Klaus Herrmann";
        // A name line starting with "Herr" is rewritten to "Herrn" in the block, while the letter
        // line stays neutral because the salutation field is empty.
        QTest::newRow("salutation typed into the name line") << "" << "Herr Max Muster" << "" << "" << "" << ""
                                                             << "Herrn Max Muster" << "Sehr geehrte(r) Herr Max Muster";
        // With nothing stored, the block is empty and the letter line is just the neutral
        // greeting.
        QTest::newRow("nothing") << "" << "" << "" << "" << "" << "" << "" << "Sehr geehrte(r)";
    }

    void recipient()
    {
        QFETCH(QString, salutation);
        QFETCH(QString, name1);
        QFETCH(QString, name2);
        QFETCH(QString, street);
        QFETCH(QString, postcode);
        QFETCH(QString, town);
        QFETCH(QString, block);
        QFETCH(QString, letterLine);
        const qint64 id = insertInvoice({{"EmpfaengerAnrede", salutation},
                                         {"EmpfaengerName1", name1},
                                         {"EmpfaengerName2", name2},
                                         {"EmpfaengerStrasse", street},
                                         {"EmpfaengerPLZ", postcode},
                                         {"EmpfaengerOrt", town}});
        QVERIFY(Rechnung().Fill(id));
        QCOMPARE(Rechnung().FieldValue("Empfaenger"), block);
        QCOMPARE(Rechnung().FieldValue("briefanrede"), letterLine);
        // EmpfaengerAnrede returns the stored salutation unchanged, not the "Herrn" form used in
        // the block.
        QCOMPARE(Rechnung().FieldValue("EmpfaengerAnrede"), salutation);
    }

    // Reset must bring every kind of field back to its empty value, PatientID to -1, and make date
    // fields render as empty strings.
    void resetEmptiesEverything()
    {
        TVKRechnung &r = Rechnung();
        r.Status = 7;
        r.PatientID = 3;
        r.Rechnungsbetrag = Money::fromCents(100);
        r.DatumM3 = QDate(2024, 1, 1);
        r.EmpfaengerLand = "D";
        r.Ausgangstext = "x";
        r.Reset();
        QCOMPARE(r.Status, 0);
        QCOMPARE(r.PatientID, -1);
        QCOMPARE(r.Rechnungsbetrag, Money());
        QVERIFY(r.DatumM3.isNull());
        QVERIFY(r.EmpfaengerLand.isEmpty());
        QVERIFY(r.Ausgangstext.isEmpty());
        QCOMPARE(r.FieldValue("Rechnungsdatum"), QString());
    }
};

QTEST_MAIN(TestRechnung)
#include "test_rechnung.moc"
