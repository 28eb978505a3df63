/*
 * Checks how ReportVariables turns a "Family.Member" name or a plain name into printable text. It
 * reads from the global practice, invoice, patient and selection records, the current row of an
 * in-memory list-job table, and an in-memory positions table. initTestCase fills the globals and
 * both tables and hands the tables to one shared ReportVariables. The test functions then read
 * names through it. Some of them move the job cursor, close the positions table or register a
 * record family, and each puts that state back before it returns. A result of nullopt means the
 * name is left for the report engine to resolve.
 */
#include "app/TVKProg.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/MemoryTable.h"
#include "printing/ReportVariables.h"

#include <QTest>

namespace {
using F = MemoryTable::Field;

// The current row of a list job: an invoice journal row plus what other jobs read.
std::unique_ptr<MemoryTable> jobTable()
{
    // Fields are listed in the same order as the values setRow appends, so each value lands in the
    // column named here.
    const QMetaType text = QMetaType::fromType<QString>();
    const QMetaType integer = QMetaType::fromType<qlonglong>();
    auto t = std::make_unique<MemoryTable>("Dataset1", QList<F>{
        {"Rechnungsnummer", text}, {"Patient", text}, {"PatientID", integer}, {"Datum", text},
        {"Rechnungsbetrag", integer}, {"Summe", integer}, {"Status", integer}, {"Nummer", text},
        {"Bezeichnung", text}, {"Preis", QMetaType::fromType<Money>()}, {"Preis3", integer}, {"Faktor", text},
        {"Name", text}, {"Strasse", text}, {"PLZ", text}, {"Ort", text}, {"Telefon", text}, {"Fax", text},
        {"EMail", text}, {"Internet", text}, {"Abrechnungsart", integer}, {"Vorname", text},
        {"Geburtsdatum", QMetaType::fromType<QDate>()}, {"GebInKalenderjahr", integer}});
    // The table is opened before it is returned, so setRow can append to it and the variables can
    // read from it.
    t->open();
    return t;
}
} // namespace

class TestReportVariables : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryTable> job;
    std::unique_ptr<MemoryTableDataset> jobSet;
    std::unique_ptr<MemoryTable> positions;
    // vars is declared last, so it is destroyed before the tables and the dataset it holds
    // pointers to.
    ReportVariables vars;

    // Replaces the whole job table with a single row and puts the cursor on it. Only status and
    // invoice amount vary between callers.
    void setRow(int status, qint64 amount)
    {
        job->clear();
        // Amounts in this row are scaled by 10000: 1234500 prints as "123,45 €" and Summe 2500000
        // as "250,00 €". Preis, by contrast, is a Money of 2050 cents.
        QVERIFY(job->append({"R-0042", "Eva Berg", 17, "2024-03-01", amount, 2500000, status, "1.3",
                             "Beratung", QVariant::fromValue(Money::fromCents(2050)), 0, "2,3", "Dr. Anna Berg",
                             "Hauptstr. 1", "20095", "Hamburg", "040 1", "", "berg@praxis.de", "www.berg.de", 3,
                             "Eva", QDate(1970, 3, 5), 54}));
        job->first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The globals are reset first, so values left by other code cannot leak into the
        // expectations.
        resetProg();
        resetPraxis();
        resetRechnung();
        resetPatient();
        TVKPraxis &p = Praxis();
        p.Name1 = "Naturheilpraxis Sonne";
        p.Strasse = "Lindenweg 3";
        p.PLZ = "10115";
        p.Ort = "Berlin";
        p.Telefon = "030 123";
        p.KontoInhaber = "Eva Sonne";
        p.SteuerNr = "12/345";
        p.Preisgruppe3 = "PKV1";
        // The "<BR>" marker is what Rechnung.Eingangstext turns into a line break.
        p.Rechnungseinleitungstext = "Zeile 1<BR>Zeile 2";
        // "[Zahlungsdatum]" is replaced by the invoice date plus RZahlungszielTage when
        // AusgangZahlungText is built.
        p.ZahlungstextUW = "Bitte bis [Zahlungsdatum] zahlen.";
        p.RZahlungszielTage = 14;
        // This fee is added to the invoice amount for Rechnung.RechnungsbetragM2.
        p.MahngebuehrM2 = Money::fromCents(500);
        TVKRechnung &r = Rechnung();
        r.Rechnungsnummer = "R-0099";
        r.Datum = QDate(2024, 3, 1);
        r.Rechnungsbetrag = Money::fromCents(10000);
        r.Ausgangstext = "Danke.";
        TVKPatient &pat = Patient();
        pat.Geschlecht = "M";
        pat.Name = "Muster";
        pat.Vorname = "Max";
        pat.EMail = "max@example.org";

        job = jobTable();
        jobSet = std::make_unique<MemoryTableDataset>(job.get());
        setRow(0, 1234500);
        positions = std::make_unique<MemoryTable>("tbRPos", QList<F>{
            {"Datum", QMetaType::fromType<QString>()}, {"Ziffer", QMetaType::fromType<QString>()},
            {"Beschreibung", QMetaType::fromType<QString>()}, {"Anzahl", QMetaType::fromType<int>()},
            {"Faktor", QMetaType::fromType<double>()}, {"Betrag", QMetaType::fromType<Money>()},
            {"Gesamtbetrag", QMetaType::fromType<Money>()}});
        positions->open();
        // Ziffer is padded to check that it gets trimmed. Betrag is a zero Money, which should
        // print as nothing.
        QVERIFY(positions->append({"01.03.2024", " 1.3 ", "Beratung", 2, 1.0, QVariant::fromValue(Money()),
                                   QVariant::fromValue(Money::fromCents(4610))}));
        // Both tables must exist before they are handed over, because vars keeps only the
        // pointers.
        vars.setJobDataset(jobSet.get());
        vars.setPositions(positions.get());
    }

    void cleanupTestCase()
    {
        resetPraxis();
        resetRechnung();
        resetPatient();
        // The family is cleared here too, so a failed otherRecordFamilies cannot leave its lambda
        // registered.
        ReportVariables::setFamily("Rezept", nullptr);
    }

    void values_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Practice
        QTest::newRow("Praxis.Name1") << "Praxis.Name1" << "Naturheilpraxis Sonne";
        // Member names match case-insensitively, but family names do not (see leftToTheEngine).
        QTest::newRow("member in capitals") << "Praxis.NAME1" << "Naturheilpraxis Sonne";
        QTest::newRow("KontoInhaber") << "Praxis.KontoInhaber" << "Eva Sonne";
        QTest::newRow("SteuerNr") << "Praxis.SteuerNr" << "12/345";
        QTest::newRow("Preisgruppe3") << "Praxis.Preisgruppe3" << "PKV1";
        // Postanschrift is Name1, Strasse and "PLZ Ort" on three lines.
        QTest::newRow("Postanschrift") << "Praxis.Postanschrift" << "Naturheilpraxis Sonne\nLindenweg 3\n10115 Berlin";
        QTest::newRow("TelFax") << "Praxis.TelFax" << "Telefon  030 123";
        QTest::newRow("Praxis unknown") << "Praxis.Gibtsnicht" << "";
        // Patient
        QTest::newRow("Patient.Empfaenger") << "Patient.Empfaenger" << "Herrn\nMax Muster";
        QTest::newRow("Patient.email") << "Patient.email" << "max@example.org";
        QTest::newRow("Patient unknown") << "Patient.Gibtsnicht" << "";
        // Invoice record
        QTest::newRow("Eingangstext default") << "Rechnung.Eingangstext" << "Zeile 1\nZeile 2";
        QTest::newRow("Einleitungstext as stored") << "Rechnung.Einleitungstext" << "";
        // Ausgangstext, a blank line, then the payment text with the due date 01.03.2024 plus 14
        // days = 15.03.2024.
        QTest::newRow("AusgangZahlungText") << "Rechnung.AusgangZahlungText" << "Danke.\n\nBitte bis 15.03.2024 zahlen.";
        QTest::newRow("Rechnung.Briefanrede is the patient's") << "Rechnung.Briefanrede" << "Sehr geehrter Herr Muster";
        // 10000 cents of invoice amount plus the 500-cent fee gives "105,00 €".
        QTest::newRow("RechnungsbetragM2") << "Rechnung.RechnungsbetragM2" << "105,00 €";
        QTest::newRow("Rechnung.rechnungsnummer") << "Rechnung.rechnungsnummer" << "R-0099";
        // List job row
        QTest::newRow("Rech.Rechnungsnummer") << "Rech.Rechnungsnummer" << "R-0042";
        QTest::newRow("Rech.PatientID") << "Rech.PatientID" << "17";
        QTest::newRow("Rech.Rechnungsdatum") << "Rech.Rechnungsdatum" << "01.03.2024";
        QTest::newRow("Rech.Rechnungsbetrag") << "Rech.Rechnungsbetrag" << "123,45 €";
        QTest::newRow("Rech.Summe") << "Rech.Summe" << "250,00 €";
        // Status 0 gives a single space as the mark and "Offen" as the name.
        QTest::newRow("Rech.StatusKZ open") << "Rech.StatusKZ" << " ";
        QTest::newRow("Rech.StatusName") << "Rech.StatusName" << "Offen";
        // With a third part, "Rech" reads the global invoice record (10000 cents), not the job
        // row's 123,45 €.
        QTest::newRow("Rech other is the invoice record") << "Rech.Rechnungsbetrag.x" << "100,00 €";
        // Positions
        QTest::newRow("RPos.Datum") << "RPos.Datum" << "01.03.2024";
        QTest::newRow("RPos.Ziffer trimmed") << "RPos.Ziffer" << "1.3";
        QTest::newRow("RPos.Text") << "RPos.Text" << "Beratung";
        QTest::newRow("RPos.Anzahl") << "RPos.Anzahl" << "2";
        QTest::newRow("RPos.Faktor") << "RPos.Faktor" << "1,0";
        QTest::newRow("RPos.Betrag zero prints nothing") << "RPos.Betrag" << "";
        QTest::newRow("RPos.Gesamtbetrag") << "RPos.Gesamtbetrag" << "46,10 €";
        // Only the first two parts of the name are used.
        QTest::newRow("RPos third part ignored") << "RPos.Gesamtbetrag.Summe" << "46,10 €";
        // Catalogue rows
        QTest::newRow("Leistung.Ziffer") << "Leistung.Ziffer" << "1.3";
        QTest::newRow("Leistung.Preis") << "Leistung.Preis" << "20,50 €";
        // A zero price prints as an empty string.
        QTest::newRow("Leistung.Preis3 zero") << "Leistung.Preis3" << "";
        QTest::newRow("Leistung.Faktor") << "Leistung.Faktor" << "2,3";
        QTest::newRow("Arzt.Name") << "Arzt.Name" << "Dr. Anna Berg";
        // Strasse is not among the doctor members read from the row.
        QTest::newRow("Arzt.Strasse not listed") << "Arzt.Strasse" << "";
        QTest::newRow("Arzt.Name.x matched whole") << "Arzt.Name.x" << "";
        // The row's Fax is empty, so no fax line appears in the contact block.
        QTest::newRow("Arzt.Kontakt") << "Arzt.Kontakt" << "Hauptstr. 1\n20095 Hamburg\nTel. 040 1\nberg@praxis.de\nwww.berg.de";
        // The row's Abrechnungsart 3 selects the practice's Preisgruppe3.
        QTest::newRow("Versicherung.Gebuehrensatz") << "Versicherung.Gebuehrensatz" << "PKV1";
        QTest::newRow("Diagnose.Gruppe missing field") << "Diagnose.Gruppe" << "";
        // Birthday calendar
        QTest::newRow("GebKalender.Geburtstag") << "GebKalender.Geburtstag" << "5";
        QTest::newRow("GebKalender.Monat") << "GebKalender.Monat" << "03";
        // The month name is built from Geburtsdatum, 1970-03-05, and the third part of the name is
        // ignored.
        QTest::newRow("GebKalender.Monatname") << "GebKalender.Monatname.x" << "März";
        QTest::newRow("GebKalender.Geburtsjahr") << "GebKalender.Geburtsjahr" << "1970";
        QTest::newRow("GebKalender.GebInKalenderjahr") << "GebKalender.GebInKalenderjahr" << "54";
        // Program
        QTest::newRow("PName") << "PName" << "TVK-Programm";
        // No "Rezept" family is registered at this point, yet the name is still answered, with
        // empty text.
        QTest::newRow("Rezept without its record") << "Rezept.Text" << "";
    }

    void values()
    {
        QFETCH(QString, name);
        // nullopt means the name is not handled here. Every row in values_data expects an answer.
        const std::optional<QVariant> v = vars.value(name);
        QVERIFY(v.has_value());
        QTEST(v->toString(), "expected");
    }

    void integers()
    {
        QCOMPARE(vars.value("Rech.Status")->typeId(), QMetaType::Int);
        QCOMPARE(vars.value("RPos.Anzahl")->toInt(), 2);
        // Selection() is global state, so it is reset to a default ReportSelection at the end.
        Selection().Jahr = 2024;
        Selection().Titel = "Jahresliste";
        Selection().Rechnungssumme = Money::fromCents(123456);
        QCOMPARE(vars.value("Auswahl.Jahr")->typeId(), QMetaType::Int);
        QCOMPARE(vars.value("Auswahl.Jahr.x")->toInt(), 2024);
        QCOMPARE(vars.value("Auswahl.Titel")->toString(), QString("Jahresliste"));
        // 123456 cents prints with a thousands dot as "1.234,56 €".
        QCOMPARE(vars.value("Auswahl.Rechnungssumme")->toString(), QString("1.234,56 €"));
        Selection() = ReportSelection();
    }

    void leftToTheEngine_data()
    {
        QTest::addColumn<QString>("name");
        // "praxis" in lower case is not the Praxis family.
        QTest::newRow("family in lower case") << "praxis.Name1";
        QTest::newRow("unknown family") << "Dataset1.Name";
        QTest::newRow("unknown plain name") << "eBehandlungDatum";
        QTest::newRow("plain name in other case") << "datum";
    }

    void leftToTheEngine()
    {
        QFETCH(QString, name);
        QVERIFY(!vars.value(name).has_value());
    }

    void today()
    {
        QCOMPARE(vars.value("Datum")->toString(), QDate::currentDate().toString("dd.MM.yyyy"));
    }

    void cancelledAndZeroAmounts()
    {
        // Status 9 wraps both amounts in parentheses and marks the row "ST".
        setRow(9, 1234500);
        QCOMPARE(vars.value("Rech.Rechnungsbetrag")->toString(), QString("(123,45 €)"));
        QCOMPARE(vars.value("Rech.Summe")->toString(), QString("(250,00 €)"));
        QCOMPARE(vars.value("Rech.StatusKZ")->toString(), QString("ST"));
        // A zero invoice amount still prints "0,00 €", unlike a zero RPos.Betrag.
        setRow(0, 0);
        QCOMPARE(vars.value("Rech.Rechnungsbetrag")->toString(), QString("0,00 €"));
        // The default row is restored for the test functions that follow.
        setRow(0, 1234500);
    }

    void withoutRowOrTable()
    {
        // With the cursor past the last row, row-based names give empty text instead of nullopt.
        job->next(); // past the last row
        QCOMPARE(vars.value("Rech.Rechnungsnummer")->toString(), QString());
        QCOMPARE(vars.value("Arzt.Kontakt")->toString(), QString());
        job->first();
        // A closed positions table gives empty text. It is reopened at once for later tests.
        positions->close();
        QCOMPARE(vars.value("RPos.Text")->toString(), QString());
        positions->open();
        // A ReportVariables with no tables set still answers these names, with empty text.
        ReportVariables none;
        QCOMPARE(none.value("Rech.Rechnungsnummer")->toString(), QString());
        QCOMPARE(none.value("RPos.Text")->toString(), QString());
    }

    void otherRecordFamilies()
    {
        // setFamily is static, so the registration is seen by vars too. The lambda itself compares
        // the member name case-insensitively.
        ReportVariables::setFamily("Rezept", [](const QString &member) {
            return member.compare("Text", Qt::CaseInsensitive) == 0 ? QString("Arnica D6") : QString();
        });
        QCOMPARE(vars.value("Rezept.TEXT")->toString(), QString("Arnica D6"));
        // Passing nullptr removes the family, after which its names read as empty again.
        ReportVariables::setFamily("Rezept", nullptr);
        QCOMPARE(vars.value("Rezept.Text")->toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestReportVariables)
#include "tst_reportvariables.moc"
