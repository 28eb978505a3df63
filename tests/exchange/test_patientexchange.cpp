/*
 * Exercises the XML patient exchange end to end against a freshly laid-down practice database.
 * Patients are written with addRow and addPatient, exported with PatientExchange::writeFile, and
 * read back either with importFile or with the dialog-driven ImportPatients, ExportPatients and
 * ImportPatientsCommand. Each test runs between init and cleanup. init resets practice settings,
 * installs the practice hooks, opens the folder and then creates a scratch TestFolder; cleanup
 * undoes these steps in reverse. Results are checked through the file text, the counts in
 * PatientExchange::Result, SQL counts over patienten and the dialogs recorded by fx.dialogs, whose
 * queued answers feed the prompts in the order they are asked.
 */
#include "../data/DataFixture.h"
#include "backup/PatientExchange.h"
#include "db/DbQuery.h"
#include "practice/PracticeOptions.h"
#include "practice/TVKPraxis.h"
#include "practice/TfrmOptions.h"
#include "util/PasswordHash.h"

#include <QBuffer>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

namespace {
// Practice folder laid down and opened for every test; importIntoAnotherPractice switches to a
// second folder to get a database with IDs of its own.
const QString Folder = QStringLiteral("Praxis");

// Appends a row to any dataset, sets each map entry as a field of that name, and returns the new
// row's ID, or -1 when post() refuses the row.
qint64 addRow(DbDataset *table, const QVariantMap &values)
{
    table->append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table->setValue(it.key(), it.value());
    if (!table->post())
        return -1;
    return table->currentId();
}

qint64 addPatient(const QVariantMap &values)
{
    return addRow(dmData().tbsPatienten, values);
}

// Returns the first column of the first row as an int, or -1 when the query yields no row. Some
// tests use it to read a single stored value such as Abrechnungsart rather than a COUNT.
int count(const QString &sql)
{
    DbQuery q(dmData().DataBase, sql);
    return q.openFirst() ? int(q.asInteger(0)) : -1;
}

// One row of patienten as text, field -> value.
QVariantMap patient(qint64 id)
{
    // Every column of the row, keyed by field name. An ID without a row gives an empty map, so
    // later lookups on it see invalid QVariants.
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM patienten WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), id);
    QVariantMap row;
    if (q.openFirst())
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.fieldName(i), q.value(i));
    return row;
}

// Builds a minimal exchange document: the root, Programm and the Patienten list around the given
// patient elements. It has no Praxis block, so imports are tested without practice data in the
// file.
QByteArray exchangeFile(const QByteArray &patients)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TVK-Veltana><Programm>X</Programm><Patienten>" + patients
        + "</Patienten></TVK-Veltana>";
}
} // namespace

class TestPatientExchange : public QObject {
    Q_OBJECT

    DataFixture fx;
    // Scratch folder for export and import files. It is rebuilt in init and dropped in cleanup
    // before the fixture tears down.
    std::unique_ptr<TestFolder> files;

    // Exports to Patientendaten.xml in the scratch folder. A failure is only logged and the path
    // is still returned, so it is the caller's later open or import of that file that fails the
    // test.
    QString exportNow()
    {
        const QString path = files->file("Patientendaten.xml");
        QString error;
        if (!PatientExchange::writeFile(path, &error))
            qWarning() << error;
        return path;
    }

    // Returns the import counts, or an empty optional with the error logged; tests assert on that
    // optional.
    std::optional<PatientExchange::Result> importNow(const QString &path)
    {
        QString error;
        auto r = PatientExchange::importFile(path, &error);
        if (!r)
            qWarning() << error;
        return r;
    }

private Q_SLOTS:
    void init()
    {
        // Fixture setup and the practice resets come before layDown and open; cleanup undoes the
        // same steps in the opposite order.
        fx.setUp();
        resetPraxis();
        installPracticeHooks();
        fx.layDown(Folder);
        QVERIFY(fx.open(Folder));
        files = std::make_unique<TestFolder>();
    }

    void cleanup()
    {
        // Assigning a default-constructed PracticeSettingsHooks removes the wiring that
        // importFromThePracticeSettingsDialog sets, so it does not reach later tests.
        practiceSettingsHooks() = PracticeSettingsHooks();
        files.reset();
        fx.tearDown();
        resetPraxis();
    }

    void exportWritesTheFormat()
    {
        Praxis().Name1 = "Naturheilpraxis Sonnenschein";
        Praxis().Ort = "Köln";
        const qint64 doctor = addRow(dmData().tbsAerzte, {{"Name", "Dr. Weiß"}});
        const qint64 insurer = addRow(dmData().tbsVersicherungen, {{"Name", "Barmer"}});
        // 200 bytes encode to 268 Base64 characters. With lines of at most 76 characters that
        // gives four lines, which exercises the line wrapping checked below.
        const QByteArray picture(200, '\x07');
        addPatient({{"Name", "Müller"}, {"Vorname", "Jürgen"}, {"Geburtsdatum", QDate(1968, 3, 7)},
                    {"HausarztID", doctor}, {"KrankenkasseID", insurer}, {"Groesse", 1.756}, {"Abrechnungsart", 3},
                    {"Diagnose", "Rücken\nSchulter"}, {"Bild", picture}});
        // A second patient with no birth date, doctor, insurer or picture shows which elements are
        // omitted and which are written empty.
        addPatient({{"Name", "Ohne"}, {"Vorname", "Datum"}});

        QFile file(exportNow());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(file.readAll());
        // Header, root and Programm must open the file, with tab indentation and one element per
        // line.
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TVK-Veltana>\n\t<Programm>"));
        QVERIFY(xml.contains("\t<Praxis>\n\t\t<Name1>Naturheilpraxis Sonnenschein</Name1>\n\t\t<Name2></Name2>\n"
                             "\t\t<Strasse></Strasse>\n\t\t<PLZ></PLZ>\n\t\t<Ort>Köln</Ort>\n\t\t<Telefon></Telefon>\n"
                             "\t\t<Fax></Fax>\n\t\t<Internet></Internet>\n\t</Praxis>"));
        // Dates are written as ISO date-time at midnight UTC.
        QVERIFY(xml.contains("<Geburtsdatum>1968-03-07T00:00:00Z</Geburtsdatum>"));
        QCOMPARE(xml.count("<Geburtsdatum>"), 1);   // only the patient who has one
        QVERIFY(xml.contains("<Hausarzt>Dr. Weiß</Hausarzt>"));
        QVERIFY(xml.contains("<Versicherung>Barmer</Versicherung>"));
        QVERIFY(xml.contains("<Groesse>1.756</Groesse>"));
        // An unset weight is written as 0, while a patient without a doctor gets an empty Hausarzt
        // element.
        QVERIFY(xml.contains("<Gewicht>0</Gewicht>"));
        QVERIFY(xml.contains("<Abrechnungsart>3</Abrechnungsart>"));
        QVERIFY(xml.contains("<Hausarzt></Hausarzt>"));
        // The admission date is today's, so only its shape is matched.
        QVERIFY(xml.contains(QRegularExpression("<DatumAufnahme>\\d{4}-\\d\\d-\\d\\dT00:00:00Z</DatumAufnahme>")));
        QCOMPARE(xml.count("<Bild>"), 1);
        // Takes the text between the single Bild pair. Every line must stay within 76 characters,
        // and the whole must decode back to the original bytes.
        const QString bild = xml.section("<Bild>", 1).section("</Bild>", 0, 0);
        for (const QString &line : bild.split('\n'))
            QVERIFY(line.size() <= 76);
        QCOMPARE(QByteArray::fromBase64(bild.toLatin1()), picture);
        // element order within a patient
        const QString first = xml.section("<Patient ID=", 1, 1);
        const QStringList order = {"Anrede", "Name", "Vorname", "Geschlecht", "Geburtsdatum", "PLZ", "Briefanrede",
                                   "Hausarzt", "Versicherung", "Abrechnungsart", "Bemerkung", "Groesse", "Gewicht",
                                   "RGOrt", "DatumAufnahme", "DatumLetzteAenderung", "Bild"};
        // Each element must be found after the previous one. A missing element gives -1, which is
        // not greater than the starting -1 or any later position, so the check fails.
        int at = -1;
        for (const QString &e : order) {
            const int next = first.indexOf("<" + e + ">");
            QVERIFY2(next > at, qPrintable(e));
            at = next;
        }
    }

    void emptyDateIsTheEpoch()
    {
        // An invalid QDate is written as 1899-12-30. readDate accepts both the date-time form and
        // a bare ISO date, and returns nothing for the dotted German form or an impossible day
        // such as 30 February.
        QCOMPARE(PatientExchange::dateTimeText(QDate()), QString("1899-12-30T00:00:00Z"));
        QCOMPARE(PatientExchange::readDate("1968-03-07T00:00:00Z"), std::optional<QDate>(QDate(1968, 3, 7)));
        QCOMPARE(PatientExchange::readDate("1968-03-07"), std::optional<QDate>(QDate(1968, 3, 7)));
        QVERIFY(!PatientExchange::readDate("07.03.1968"));
        QVERIFY(!PatientExchange::readDate("1968-02-30T00:00:00Z"));
    }

    void roundTripIntoTheSamePracticeUpdatesInPlace()
    {
        // Non-ASCII text, a birth date and picture bytes make the round trip check encoding and
        // Base64 as well as plain text.
        const qint64 a = addPatient({{"Name", "Müller"}, {"Vorname", "Jürgen"}, {"Geburtsdatum", QDate(1968, 3, 7)},
                                     {"Ort", "Köln"}, {"Bemerkung", "ßäöü – 漢"}, {"Bild", QByteArray("\x89PNG")}});
        const qint64 b = addPatient({{"Name", "Schmidt"}, {"Vorname", "Anna"}, {"Gewicht", 61.5}});
        const QVariantMap before = patient(a);
        const QString path = exportNow();

        // Importing the file just exported into the same database matches both patients: 2
        // updated, 0 added, and the row count stays 2.
        const auto r = importNow(path);
        QVERIFY(r);
        QCOMPARE(r->updated, 2);
        QCOMPARE(r->added, 0);
        QCOMPARE(count("SELECT COUNT(*) FROM patienten"), 2);
        const QVariantMap after = patient(a);
        // Each listed field must come back unchanged, including Geschlecht, which was never set.
        for (const char *field : {"Name", "Vorname", "Geburtsdatum", "Ort", "Bemerkung", "Bild", "Geschlecht"})
            QCOMPARE(after.value(field), before.value(field));
        QCOMPARE(patient(b).value("Gewicht").toDouble(), 61.5);
    }

    void importIntoAnotherPractice()
    {
        const qint64 doctor = addRow(dmData().tbsAerzte, {{"Name", "Dr. Weiß"}});
        addPatient({{"Name", "Müller"}, {"Vorname", "Jürgen"}, {"HausarztID", doctor}, {"Telefon_Mobil", "0170 1"}});
        addPatient({{"Name", "Neu"}, {"Vorname", "Nora"}, {"Abrechnungsart", 2}});
        const QString path = exportNow();

        // In the second practice the patient Vorhanden is inserted first, so the imported Müller
        // cannot keep the ID it has in the file.
        fx.layDown("Andere");
        QVERIFY(fx.open("Andere"));
        addPatient({{"Name", "Vorhanden"}, {"Vorname", "Vera"}});
        // A doctor of the same name exists in the target practice; the import must link Müller to
        // this row's ID, found by name.
        const qint64 there = addRow(dmData().tbsAerzte, {{"Name", "Dr. Weiß"}});
        const auto r = importNow(path);
        QVERIFY(r);
        QCOMPARE(r->added, 2);
        DbQuery q(dmData().DataBase, "SELECT * FROM patienten WHERE Name='Müller'");
        QVERIFY(q.openFirst());
        QVERIFY(q.asInteger("ID") > 1);   // a number of its own, not the file's
        QCOMPARE(q.asInteger("HausarztID"), there);
        QCOMPARE(q.asString("Telefon_Mobil"), QString("0170 1"));
        // Here count returns the first column, which is the stored billing kind 2.
        QCOMPARE(count("SELECT Abrechnungsart FROM patienten WHERE Name='Neu'"), 2);
    }

    void matchingRules()
    {
        const qint64 doctor = addRow(dmData().tbsAerzte, {{"Name", "Dr. Alt"}});
        // Two patients are both named Meier Eva; every Meier element must be matched to the first
        // of them.
        const qint64 first = addPatient({{"Name", "Meier"}, {"Vorname", "Eva"}, {"HausarztID", doctor}, {"Ort", "Bonn"}});
        const qint64 second = addPatient({{"Name", "Meier"}, {"Vorname", "Eva"}, {"Ort", "Ulm"}});
        const qint64 born = addPatient({{"Name", "Kurz"}, {"Vorname", "Karl"}, {"Geburtsdatum", QDate(1950, 1, 2)},
                                        {"HausarztID", doctor}});
        // The file holds five elements: a Meier in different case with an empty Hausarzt, a Meier
        // with Ort and doctor, one without Name, and two Kurz Karl that differ only in birth date,
        // the second naming an unknown doctor.
        const QString path = files->write(
            "in.xml",
            exchangeFile("<Patient><Name>MEIER</Name><Vorname>eva</Vorname><Hausarzt></Hausarzt></Patient>"
                         "<Patient><Name>Meier</Name><Vorname>Eva</Vorname><Ort>Kiel</Ort><Hausarzt>Dr. Alt</Hausarzt></Patient>"
                         "<Patient><Vorname>Ohne Name</Vorname><Ort>Nirgends</Ort></Patient>"
                         "<Patient><Name>Kurz</Name><Vorname>Karl</Vorname><Geburtsdatum>1951-01-02T00:00:00Z</Geburtsdatum></Patient>"
                         "<Patient><Name>Kurz</Name><Vorname>Karl</Vorname><Geburtsdatum>1950-01-02T00:00:00Z</Geburtsdatum>"
                         "<Hausarzt>Dr. Niemand</Hausarzt></Patient>"));
        const auto r = importNow(path);
        QVERIFY(r);
        // The 3 updates are the two Meier elements and Kurz born 1950. The element without a Name
        // is counted as nameless and is not inserted.
        QCOMPARE(r->updated, 3);
        QCOMPARE(r->added, 1);      // Kurz born 1951 is another patient
        QCOMPARE(r->nameless, 1);
        // both Meier elements went to the first Meier; the second stays untouched
        QCOMPARE(patient(first).value("Ort").toString(), QString("Kiel"));
        QCOMPARE(patient(first).value("Name").toString(), QString("Meier"));
        QCOMPARE(patient(first).value("HausarztID").toLongLong(), doctor);   // empty text left it alone
        QCOMPARE(patient(second).value("Ort").toString(), QString("Ulm"));
        // an unknown doctor clears the number; a missing element clears the text
        QCOMPARE(patient(born).value("HausarztID").toLongLong(), 0);
        // The nameless element's Ort never reaches the table.
        QCOMPARE(count("SELECT COUNT(*) FROM patienten WHERE Ort='Nirgends'"), 0);
        // The original Kurz plus the one added for 1951.
        QCOMPARE(count("SELECT COUNT(*) FROM patienten WHERE Name='Kurz'"), 2);
    }

    void brokenValuesSkipOnlyTheirPatient_data()
    {
        // Each row supplies one malformed element for the middle patient; the import must reject
        // that patient alone.
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("picture not Base64") << QByteArray("<Bild>@@@@</Bild>");
        QTest::newRow("birth date not a date") << QByteArray("<Geburtsdatum>gestern</Geburtsdatum>");
        QTest::newRow("weight not a number") << QByteArray("<Gewicht>schwer</Gewicht>");
        QTest::newRow("billing kind out of range") << QByteArray("<Abrechnungsart>99</Abrechnungsart>");
        // One character over MaxTextSize, so the limit itself is the boundary.
        QTest::newRow("text beyond the limit")
            << "<Bemerkung>" + QByteArray(PatientExchange::MaxTextSize + 1, 'x') + "</Bemerkung>";
    }

    void brokenValuesSkipOnlyTheirPatient()
    {
        QFETCH(QByteArray, bad);
        // The third element has a second Name and a weight with a decimal comma. The first Name is
        // kept, and 70,5 is read as 70.5.
        const QString path = files->write(
            "in.xml", exchangeFile("<Patient><Name>Gut</Name><Vorname>Eins</Vorname></Patient>"
                                   "<Patient><Name>Schlecht</Name>" + bad + "</Patient>"
                                   "<Patient><Name>Gut</Name><Vorname>Zwei</Vorname>"
                                   "<Name>Doppelt</Name><Gewicht>70,5</Gewicht></Patient>"));
        const auto r = importNow(path);
        QVERIFY(r);
        // Gut Eins and Gut Zwei are both added rather than merged, and the broken patient is
        // counted once as failed.
        QCOMPARE(r->added, 2);
        QCOMPARE(r->failed, 1);
        QCOMPARE(count("SELECT COUNT(*) FROM patienten WHERE Name='Schlecht'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM patienten WHERE Name='Gut' AND Gewicht=70.5"), 1);
    }

    void longTextsAreCutToTheirField()
    {
        // A 60-character Name is cut to 40 characters, and Geschlecht MW is cut to M, instead of
        // the patient being rejected.
        const QString path = files->write(
            "in.xml", exchangeFile("<Patient><Name>" + QByteArray(60, 'N') + "</Name><Geschlecht>MW</Geschlecht></Patient>"));
        QVERIFY(importNow(path));
        QCOMPARE(count("SELECT COUNT(*) FROM patienten WHERE Name='" + QString(40, 'N') + "' AND Geschlecht='M'"), 1);
    }

    void hostileFiles_data()
    {
        // Each row pairs a file with the expected dialog: the text before ':' is the dialog kind,
        // the rest is a text the dialog must contain.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");   // what the user is shown
        QTest::newRow("not well-formed") << exchangeFile("<Patient><Name>A</Patient>") << "message:keine gültige XML-Datei";
        // The length is given explicitly because the bytes contain zeros, which would otherwise
        // end the literal early.
        QTest::newRow("not XML at all") << QByteArray("PK\x03\x04\x00\x01garbage", 14) << "message:keine gültige XML-Datei";
        // Well-formed XML with a different root is refused as having no usable data, just like a
        // root without a Patienten list.
        QTest::newRow("another kind of file")
            << QByteArray("<?xml version=\"1.0\"?><Leistungen><Patienten><Patient><Name>A</Name></Patient></Patienten></Leistungen>")
            << "task:Datei enthält keine verwendbaren Daten";
        QTest::newRow("no patient list")
            << QByteArray("<TVK-Veltana><Programm>X</Programm></TVK-Veltana>") << "task:Datei enthält keine verwendbaren Daten";
        // Entity a is 10 characters, and each of b to j repeats the previous one ten times, so &j;
        // would expand to 10^10 characters. The import must refuse the document type definition
        // instead.
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                          .arg(QChar('a' + i)).arg(QChar('a' + i - 1)).toLatin1();
        laughs += "]><TVK-Veltana><Patienten><Patient><Name>&j;</Name></Patient></Patienten></TVK-Veltana>";
        QTest::newRow("entity expansion") << laughs << "message:Dokumenttyp-Definition";
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        const QString path = files->write("in.xml", content);
        // ImportPatients reports failure, writes no patient and shows exactly one dialog.
        QVERIFY(!PatientExchange::ImportPatients(path));
        QCOMPARE(count("SELECT COUNT(*) FROM patienten"), 0);
        QCOMPARE(fx.dialogs->shown().size(), 1);
        const auto &shown = fx.dialogs->last();
        QCOMPARE(shown.kind, kind.section(':', 0, 0));
        QVERIFY2((shown.instruction + shown.content).contains(kind.section(':', 1)), qPrintable(shown.content));
        // Task dialogs carry the import title and a closing explanatory sentence.
        if (shown.kind == "task") {
            QCOMPARE(shown.title, QString("Datenimport Patientendaten"));
            QVERIFY(shown.content.endsWith(" kann Patientendate aus XML-Dateien einlesen, die in anderen TVK-Programmen "
                                           "erzeugt wurden."));
        }
    }

    void exportFollowsTheListOrder()
    {
        addPatient({{"Name", "Zander"}});
        addPatient({{"Name", "Adler"}});
        // Switching the patient list to the ixName index makes the export follow name order, Adler
        // before Zander. IDs stay those of the database: Adler, added second, is written with ID
        // 2.
        dmData().tbsPatienten->setIndexName("ixName");
        QFile file(exportNow());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.indexOf("<Name>Adler</Name>") < xml.indexOf("<Name>Zander</Name>"));
        QVERIFY(xml.contains("<Patient ID=\"2\">"));
    }

    void externalEntitiesAreNotRead()
    {
        const QByteArray secret = "geheimer Inhalt";
        // A real file with known content is referenced by a SYSTEM entity, so any read of it would
        // put its text into Name and Vorname.
        const QString outside = files->write("draussen.txt", secret);
        const QString path = files->write(
            "in.xml", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + outside.toUtf8()
                          + "\">]><TVK-Veltana><Patienten><Patient><Name>&x;</Name><Vorname>&x;</Vorname></Patient>"
                            "</Patienten></TVK-Veltana>");
        // a file that declares entities is refused whole
        QVERIFY(!importNow(path));
        QCOMPARE(count("SELECT COUNT(*) FROM patienten"), 0);
    }

    void importReportsWhatWasSkipped()
    {
        // B has a picture that is not Base64, so one patient is imported and one is reported as
        // skipped.
        const QString path = files->write(
            "in.xml", exchangeFile("<Patient><Name>A</Name></Patient><Patient><Name>B</Name><Bild>!</Bild></Patient>"));
        QVERIFY(PatientExchange::ImportPatients(path));
        const auto &shown = fx.dialogs->last();
        QCOMPARE(shown.instruction, QString("Patientendaten eingelesen"));
        QVERIFY(shown.content.startsWith("Aus der ausgewählten Datendatei wurden Patientendaten in die eigene "
                                         "Praxisdatenbank eingelesen.<br><br>Unbekannte Patienten wurden zusätzlich "
                                         "eingefügt, bei vorhandenen wurden die Daten aktualisiert."));
        QVERIFY(shown.content.contains("1 Patienteneinträge"));
    }

    void exportCommand()
    {
        addPatient({{"Name", "A"}});
        // The target is given without an extension, and the command writes it with .XML appended.
        // An old file is removed first, so the existence check proves this run wrote it.
        const QString target = files->file("Ausgabe");
        QFile::remove(target + ".XML");
        // The queued answer fills the save dialog, which is the first dialog shown.
        fx.dialogs->answer(target);
        PatientExchange::ExportPatients();
        QCOMPARE(fx.dialogs->shown().first().title, QString("Daten speichern unter..."));
        QVERIFY(QFile::exists(target + ".XML"));
        QCOMPARE(fx.dialogs->last().instruction, QString("Patientendaten exportiert"));
        QVERIFY(fx.dialogs->last().content.contains("<b>" + target + ".XML</b>"));

        // a folder that cannot be written reports the failure, not success
        fx.dialogs->clear();
        // A path inside a folder that does not exist cannot be written, so a message dialog
        // reports the failure.
        fx.dialogs->answer(files->file("fehlt/Patientendaten.xml"));
        PatientExchange::ExportPatients();
        QCOMPARE(fx.dialogs->last().kind, QString("message"));
        QVERIFY(fx.dialogs->last().content.startsWith("Die Datei konnte nicht gespeichert werden"));
    }

    void importFromThePracticeSettingsDialog()
    {
        // as start-up wires it
        practiceSettingsHooks().exportPatients = &PatientExchange::ExportPatients;
        practiceSettingsHooks().importPatients = &PatientExchange::ImportPatientsCommand;
        const QString path = files->write("in.xml", exchangeFile("<Patient><Name>A</Name></Patient>"
                                                                 "<Patient><Name>B</Name></Patient>"));
        // The patient count label starts at 0 in the empty practice.
        TfrmOptions w;
        QCOMPARE(w.lbPatienten->text(), QString("0"));
        // Answers are consumed in the order asked: button 0 confirms the import, then the file
        // dialog receives the path.
        fx.dialogs->answer(0);
        fx.dialogs->answer(path);
        w.pmnuZusatzfunktionen->findChild<QAction *>("mnuPatientenImport")->trigger();
        QCOMPARE(fx.dialogs->last().instruction, QString("Patientendaten eingelesen"));
        // After the import the label is refreshed to the two new patients.
        QCOMPARE(w.lbPatienten->text(), QString("2"));
    }

    void importCommandGates()
    {
        const QString path = files->write("in.xml", exchangeFile("<Patient><Name>A</Name></Patient>"));
        // wrong administrator password: nothing else is asked
        Prog().AdminPassword = PasswordHash::hash("geheim");
        fx.dialogs->answer(QString("falsch"));
        PatientExchange::ImportPatientsCommand();
        QCOMPARE(fx.dialogs->shown().size(), 2);   // the prompt and message 510
        QCOMPARE(fx.dialogs->last().instruction, QString("Kennwort ungültig"));

        // read-only practice
        fx.dialogs->clear();
        fx.dialogs->answer(QString("geheim"));
        // The read-only flag is set for this case only and cleared again before the next one.
        Prog().ReadOnly = true;
        PatientExchange::ImportPatientsCommand();
        QCOMPARE(fx.dialogs->last().content,
                 QString("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        Prog().ReadOnly = false;

        // "Abbrechen" is the default: no file is asked for
        fx.dialogs->clear();
        // With no answer queued only the confirmation appears, and the command ends without asking
        // for a file.
        PatientExchange::ImportPatientsCommand();
        QCOMPARE(fx.dialogs->shown().size(), 1);
        QCOMPARE(fx.dialogs->last().buttons, QStringList({"Patientendaten einlesen", "Abbrechen"}));
        QVERIFY(fx.dialogs->last().content.contains("<B>Bittel legen Sie zur Sicherheit vorher eine Datensicherung an"));

        // an empty file has no root element
        fx.dialogs->clear();
        // A file of only whitespace has no root element and is refused as having no usable data.
        fx.dialogs->answer(0);
        fx.dialogs->answer(files->write("leer.xml", "  \n"));
        PatientExchange::ImportPatientsCommand();
        QCOMPARE(fx.dialogs->last().content, QString("Die ausgewählte XML-Datei enthält keine verwendbaren Daten."));

        fx.dialogs->clear();
        fx.dialogs->answer(0);
        // The full path: confirm, then choose the file. The second dialog shown is the open
        // dialog, and one patient is written.
        fx.dialogs->answer(path);
        PatientExchange::ImportPatientsCommand();
        QCOMPARE(fx.dialogs->shown().at(1).title, QString("XML-Datei öffnen..."));
        QCOMPARE(fx.dialogs->last().instruction, QString("Patientendaten eingelesen"));
        QCOMPARE(count("SELECT COUNT(*) FROM patienten"), 1);
    }
};

QTEST_MAIN(TestPatientExchange)
#include "test_patientexchange.moc"
