/*
 * Checks how the patient and doctor records are filled from the database and how TVKPatient and
 * TVKArzt build text members through FieldValue. Each test function gets a fresh "Praxis" database
 * from DataFixture and reset global Patient() and Arzt() records. insertRow writes rows with bound
 * values. FillPatientRecord and FillDoctorRecord then load them into the globals, whose fields are
 * compared. The table-driven tests build a TVKPatient directly with patientOf, or call the static
 * PhoneText and BodyMassIndex helpers, without touching the database.
 */
#include "../data/DataFixture.h"
#include "db/DbQuery.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"

#include <QTest>

namespace {
// Builds an INSERT whose column list and named placeholders come from the map keys, binds each
// value to its placeholder, and returns the new row's id.
qint64 insertRow(const QString &table, const QVariantMap &columns)
{
    QStringList names, params;
    // Both loops walk the same map in the same order, so each column name lines up with its
    // ":name" parameter.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        params << ":" + it.key();
    }
    DbQuery q(dmData().DataBase,
              "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + params.join(", ") + ")");
    for (auto it = columns.begin(); it != columns.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // The id comes from the connection, so it belongs to the INSERT just executed.
    return dmData().DataBase.lastInsertId();
}

// Copies only the fields used for address and salutation blocks into a patient that has no
// database row. Any field not present in the map becomes an empty string.
TVKPatient patientOf(const QVariantMap &fields)
{
    TVKPatient p;
    p.Geschlecht = fields.value("Geschlecht").toString();
    p.Titel = fields.value("Titel").toString();
    p.Vorname = fields.value("Vorname").toString();
    p.Name = fields.value("Name").toString();
    p.Strasse = fields.value("Strasse").toString();
    p.PLZ = fields.value("PLZ").toString();
    p.Ort = fields.value("Ort").toString();
    p.Briefanrede = fields.value("Briefanrede").toString();
    return p;
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT

    DataFixture fx;

private Q_SLOTS:
    void init()
    {
        // The fixture is set up before the globals are reset, and the database is laid down before
        // it is opened.
        fx.setUp();
        resetPatient();
        resetArzt();
        fx.layDown("Praxis");
        QVERIFY(fx.open("Praxis"));
    }

    void cleanup()
    {
        // The globals are reset after teardown, so the next test starts with empty patient and
        // doctor records.
        fx.tearDown();
        resetPatient();
        resetArzt();
    }

    void fillCopiesColumnsAndDoctor()
    {
        const qint64 insurer = insertRow("versicherungen", {{"Name", "Hanse Kasse"}});
        const qint64 doctor = insertRow("aerzte", {{"Name", "Dr. med. Anna Berg"}, {"Strasse", "Hauptstr. 1"},
                                                   {"PLZ", "20095"}, {"Ort", "Hamburg"}, {"Telefon", "040 1"},
                                                   {"Fax", "040 2"}, {"EMail", "berg@praxis.de"},
                                                   {"Internet", "www.berg.de"}, {"Briefanrede", "Liebe Anna"},
                                                   {"Nummer", "N-7"}, {"Betriebnummer", "B-8"}});
        // The column is spelled "Geburtsdort", yet the record exposes it as "Geburtsort".
        // Briefanrede is left empty so that a salutation gets generated.
        const qint64 id = insertRow("patienten",
            {{"Geschlecht", "W"}, {"Anrede", "Frau"}, {"Titel", "Dr."}, {"Name", "Müller"}, {"Vorname", "Eva"},
             {"Geburtsdatum", QDate(1970, 3, 5)}, {"Geburtsdort", "Kiel"}, {"Strasse", "Weg 2"}, {"PLZ", "24103"},
             {"Ort", "Kiel"}, {"Ortsteil", "Mitte"}, {"Telefon_Privat", "0431 1"}, {"Telefon_Arbeit", "0431 2"},
             {"Telefon_Mobil", "0171 3"}, {"Fax", "0431 9"}, {"EMail", "eva@example.org"},
             {"KrankenkasseID", insurer}, {"Versicherungsnummer", "V123"}, {"Abrechnungsart", 3},
             {"HausarztID", doctor}, {"Briefanrede", ""}, {"Bemerkung", "b"}, {"Diagnose", "d"},
             {"Allergien", "a"}, {"DatumAufnahme", QDate(2020, 1, 2)}});

        // Filling the patient also loads the family doctor named by HausarztID into Arzt().
        QVERIFY(FillPatientRecord(id));
        const TVKPatient &p = Patient();
        QCOMPARE(p.FieldValue("ID"), QString::number(id));
        QCOMPARE(p.FieldValue("Nr"), QString::number(id));
        QCOMPARE(p.FieldValue("Geburtsort"), QString("Kiel"));
        // Ortsteil is stored in the row but does not reach this member.
        QCOMPARE(p.FieldValue("Ortsteil"), QString());
        QCOMPARE(p.FieldValue("Geburtsdatum"), QString("05.03.1970"));
        // Geburtsdatum4 uses a two-digit year: 05.03.70.
        QCOMPARE(p.FieldValue("Geburtsdatum4"), QString("05.03.70"));
        QCOMPARE(p.FieldValue("Geburtsjahr"), QString("1970"));
        QCOMPARE(p.FieldValue("Geburtsmonat"), QString("3"));
        QCOMPARE(p.FieldValue("Zugangdatum"), QString("02.01.2020"));
        QCOMPARE(p.FieldValue("Versicherung"), QString("Hanse Kasse"));
        QCOMPARE(p.FieldValue("VersicherungNr"), QString("V123"));
        // Gebührensatz returns the Abrechnungsart 3, and the next line shows the lookup ignores
        // case, umlaut included.
        QCOMPARE(p.FieldValue("Gebührensatz"), QString("3"));
        QCOMPARE(p.FieldValue("GEBÜHRENSATZ"), QString("3"));
        QCOMPARE(p.FieldValue("Hausarzt"), QString("Dr. med. Anna Berg"));
        // Private number first, then "  A: " work and "  M: " mobile. TelefonL puts a line break
        // after each two-space gap.
        QCOMPARE(p.FieldValue("Telefon"), QString("0431 1  A: 0431 2  M: 0171 3"));
        QCOMPARE(p.FieldValue("TelefonL"), QString("0431 1  \nA: 0431 2  \nM: 0171 3"));
        QCOMPARE(p.FieldValue("Anschrift"), QString("Dr.\nEva Müller\nWeg 2\n24103 Kiel"));
        // Empfaenger puts Anrede and Titel on the first line, then name, street and "PLZ Ort".
        QCOMPARE(p.FieldValue("Empfaenger"), QString("Frau Dr.\nEva Müller\nWeg 2\n24103 Kiel"));
        QCOMPARE(p.FieldValue("Briefanrede"), QString("Sehr geehrte Frau Dr. Müller"));
        // The second argument replaces the name line, and the e-mail address is appended as a last
        // line.
        QCOMPARE(p.FieldValue("AnschriftL", "Eva Müller"), QString("Eva Müller\nWeg 2\n24103 Kiel\neva@example.org"));
        QCOMPARE(p.FieldValue("Bemerkung") + p.FieldValue("Diagnose") + p.FieldValue("Allergien"), QString("bda"));
        // An unknown member returns the given fallback.
        QCOMPARE(p.FieldValue("unbekannt", "fb"), QString("fb"));

        const TVKArzt &a = Arzt();
        QCOMPARE(a.ID, qint32(doctor));
        QCOMPARE(a.FieldValue("Nummer"), QString());     // never filled
        QCOMPARE(a.FieldValue("BetriebNr"), QString());
        QCOMPARE(a.FieldValue("email"), QString("berg@praxis.de"));
        QCOMPARE(a.FieldValue("Internet"), QString("www.berg.de"));
        QCOMPARE(a.FieldValue("Briefanrede"), QString("Liebe Anna"));
        QCOMPARE(a.FieldValue("Postanschrift"), QString("Dr. med. Anna Berg\nHauptstr. 1\n20095 Hamburg"));
        // The second argument is put in front of the doctor's name on the first line.
        QCOMPARE(a.FieldValue("Postanschrift", "Praxis"), QString("Praxis Dr. med. Anna Berg\nHauptstr. 1\n20095 Hamburg"));
        // Kontakt is not a doctor member here, so the fallback is returned.
        QCOMPARE(a.FieldValue("Kontakt", "fb"), QString("fb"));
    }

    void unknownDoctorAndPatient()
    {
        const qint64 doctor = insertRow("aerzte", {{"Name", "Dr. Alt"}});
        // No doctor has id 999.
        const qint64 id = insertRow("patienten", {{"Name", "Ohne"}, {"HausarztID", 999}});
        QVERIFY(FillDoctorRecord(doctor));
        QCOMPARE(Arzt().Name, QString("Dr. Alt"));

        // A family doctor that does not exist: no name, doctor record reset.
        QVERIFY(FillPatientRecord(id));
        QCOMPARE(Patient().FieldValue("Hausarzt"), QString());
        QCOMPARE(Arzt().ID, -1);
        QCOMPARE(Arzt().Name, QString());

        // A patient that does not exist, and "no patient": both records reset, nothing survives.
        QVERIFY(FillPatientRecord(id));
        QVERIFY(FillDoctorRecord(doctor));
        QVERIFY(!FillPatientRecord(id + 100));
        QCOMPARE(Patient().Name, QString());
        QCOMPARE(Arzt().ID, -1);
        QVERIFY(FillPatientRecord(id));
        QVERIFY(FillDoctorRecord(doctor));
        // -1 stands for "no patient": it returns false and empties both records.
        QVERIFY(!FillPatientRecord(-1));
        QCOMPARE(Patient().Name, QString());
        QCOMPARE(Arzt().Name, QString());
    }

    void emptyDatesGiveFallbackOrNothing()
    {
        const qint64 id = insertRow("patienten", {{"Name", "Ohne"}});
        QVERIFY(FillPatientRecord(id));
        QCOMPARE(Patient().FieldValue("Geburtsjahr", "fb"), QString("fb")); // not "1899"
        QCOMPARE(Patient().FieldValue("Geburtsmonat", "fb"), QString("fb"));
        // Date members return empty text for an empty date and ignore the fallback, unlike
        // Geburtsjahr and Geburtsmonat.
        QCOMPARE(Patient().FieldValue("Geburtsdatum", "fb"), QString());
        QCOMPARE(Patient().FieldValue("Geburtsdatum4", "fb"), QString());
        QCOMPARE(Patient().FieldValue("Zugangdatum", "fb"), QString());
    }

    void blocks_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("anschrift");
        QTest::addColumn<QString>("empfaenger");
        QTest::addColumn<QString>("briefanrede");

        QTest::newRow("male with title")
            << QVariantMap{{"Geschlecht", "M"}, {"Titel", "Dr."}, {"Vorname", "Max"}, {"Name", "Muster"},
                           {"Strasse", "Weg 1"}, {"PLZ", "10115"}, {"Ort", "Berlin"}}
            << "Dr.\nMax Muster\nWeg 1\n10115 Berlin" << "Herrn Dr.\nMax Muster\nWeg 1\n10115 Berlin"
            << "Sehr geehrter Herr Dr. Muster";
        QTest::newRow("lower-case m is male")
            << QVariantMap{{"Geschlecht", "m"}, {"Vorname", "Max"}, {"Name", "Muster"}}
            << "Max Muster" << "Herrn\nMax Muster" << "Sehr geehrter Herr Muster";
        QTest::newRow("female without title")
            << QVariantMap{{"Geschlecht", "W"}, {"Vorname", "Eva"}, {"Name", "Berg"}, {"Ort", "Kiel"}}
            << "Eva Berg\nKiel" << "Frau\nEva Berg\nKiel" << "Sehr geehrte Frau Berg";
        // Without a first name, the surname goes on the salutation line: "Frau Berg".
        QTest::newRow("no sex counts as female")
            << QVariantMap{{"Name", "Berg"}, {"PLZ", "24103"}}
            << "Berg\n24103" << "Frau Berg\n24103" << "Sehr geehrte Frau Berg";
        QTest::newRow("own salutation line wins")
            << QVariantMap{{"Geschlecht", "M"}, {"Name", "Berg"}, {"Briefanrede", "Lieber Paul"}}
            << "Berg" << "Herrn Berg" << "Lieber Paul";
        // Only the salutation turns into "Herrn": names and streets containing "Herr" stay.
        QTest::newRow("Herr inside names")
            << QVariantMap{{"Geschlecht", "M"}, {"Vorname", "Herrmann"}, {"Name", "Herr"}, {"Strasse", "Herrengasse 3"}}
            << "Herrmann Herr\nHerrengasse 3" << "Herrn\nHerrmann Herr\nHerrengasse 3" << "Sehr geehrter Herr Herr";
        // With no fields at all, only the female salutation is left.
        QTest::newRow("empty") << QVariantMap{} << "" << "Frau" << "Sehr geehrte Frau";
    }

    void blocks()
    {
        QFETCH(QVariantMap, fields);
        const TVKPatient p = patientOf(fields);
        QTEST(p.FieldValue("Anschrift"), "anschrift");
        QTEST(p.FieldValue("Empfaenger"), "empfaenger");
        QTEST(p.FieldValue("Briefanrede"), "briefanrede");
    }

    void phoneText_data()
    {
        QTest::addColumn<QString>("privat");
        QTest::addColumn<QString>("arbeit");
        QTest::addColumn<QString>("mobil");
        QTest::addColumn<QString>("telefon");
        QTest::addColumn<QString>("telefonL");
        QTest::newRow("none") << "" << "" << "" << "" << "";
        QTest::newRow("private only") << "030 1" << "" << "" << "030 1" << "030 1";
        QTest::newRow("private and mobile") << "030 1" << "" << "0171 2" << "030 1  M: 0171 2" << "030 1  \nM: 0171 2";
        // Without a private number, TelefonL still begins with a line break.
        QTest::newRow("mobile only") << "" << "" << "0171 2" << "M: 0171 2" << "\nM: 0171 2";
        QTest::newRow("work and mobile") << "" << "040 3" << "0171 2" << "A: 040 3  M: 0171 2" << "\nA: 040 3  \nM: 0171 2";
    }

    void phoneText()
    {
        QFETCH(QString, privat);
        QFETCH(QString, arbeit);
        QFETCH(QString, mobil);
        TVKPatient p;
        p.Telefon = TVKPatient::PhoneText(privat, arbeit, mobil);
        QTEST(p.FieldValue("Telefon"), "telefon");
        // The member is looked up in lower case to show that case is ignored.
        QTEST(p.FieldValue("telefonl"), "telefonL");
    }

    void bodyMassIndex_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("bmi");
        // The height is in centimetres: 81 / 1.8² = 81 / 3.24 = 25.0.
        QTest::newRow("180/81") << 180.0 << 81.0 << 25.0;
        QTest::newRow("160/64") << 160.0 << 64.0 << 25.0;
        QTest::newRow("no height") << 0.0 << 81.0 << 0.0;
        // A height below 1 gives 0 rather than a huge index.
        QTest::newRow("height below 1") << 0.5 << 81.0 << 0.0;
        QTest::newRow("no weight") << 180.0 << 0.0 << 0.0;
    }

    void bodyMassIndex()
    {
        QFETCH(double, height);
        QFETCH(double, weight);
        QFETCH(double, bmi);
        // The results are compared within 1e-9, because the division may not come out exact in
        // floating point.
        QVERIFY(qAbs(TVKPatient::BodyMassIndex(height, weight) - bmi) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
