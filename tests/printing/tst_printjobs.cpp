// Print jobs against the sample practice: the built-in forms and lists, the job queries with their
// filters and messages, the chooser and the selection dialogs.
#include "DataFixture.h"
#include "db/DbQuery.h"
#include "db/ProvideForms.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/PrintJobs.h"
#include "printing/PrintSelectionDialogs.h"
#include "printing/ReportOutput.h"
#include "printing/ReportVariables.h"
#include "printing/TDBPrintFRM.h"
#include "printing/TfrmPreviewFR.h"
#include "util/ZipArchive.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct Run {
    TfrmPreviewFR::Mode mode = TfrmPreviewFR::Mode::None;
    QString caption;
    QString text;        // every text of the prepared pages
    QStringList boxes;   // the names of the prepared views
    int pages = 0;
    QString templatePath;
};

QStringList boxNames(const PreparedReport &report)
{
    QStringList names;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &box : band.boxes)
                names << box.name;
    return names;
}

QString pageTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &box : band.boxes)
                texts << box.text;
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT

    DataFixture fx;
    QList<Run> runs;
    QString shots;

    qint64 invoiceId(const QString &number)
    {
        DbQuery q(dmData().DataBase, "SELECT ID FROM rechnungen WHERE Rechnungsnummer=:N");
        q.bind("N", number);
        return q.openFirst() ? q.asInteger("ID") : -1;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : fx.dialogs->shown())
            if (s.kind == "message")
                out << s.content;
        return out;
    }

    void shoot(TfrmPreviewFR &w, const QString &name)
    {
        if (shots.isEmpty())
            return;
        PdfOptions options;
        ReportOutput::writePdf(w.report().prepared(), shots + "/" + name + ".pdf", options);
    }

private slots:
    void init()
    {
        fx.setUp();
        shots = qEnvironmentVariable("VELTANA_SHOTS");
        QFile res(QStringLiteral(":/dbdata/Musterpraxis.zip"));
        QVERIFY(res.open(QIODevice::ReadOnly));
        QVERIFY(ZipArchive::extractData(res.readAll(), Prog().DataFolder).ok);
        installPracticeHooks();
        QVERIFY(fx.open("Musterpraxis"));
        fx.dialogs->clear();
        runs.clear();
        printJobHooks() = PrintJobHooks();
        printContext() = PrintContext();
        TfrmPreviewFR::setModalRunner([this](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
        });
    }

    void cleanup()
    {
        TfrmPreviewFR::setModalRunner(nullptr);
        printJobHooks() = PrintJobHooks();
        fx.tearDown();
        resetPraxis();
        resetRechnung();
        resetPatient();
        resetArzt();
    }

    // The delivered invoice forms and reminders print the sample invoice with all its parts.
    void invoiceForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("status");
        const QStringList all{"Rechnungsbetrag", "Diagnose:", "IBAN DE10", "Heilpraktiker"};
        QTest::newRow("Rechnung") << "Rechnung" << all << QStringList{} << 0;
        QTest::newRow("Rechnung B") << "Rechnung B" << all << QStringList{"PDatum", "PZiffer", "KDatum"} << 0;
        QTest::newRow("Rechnung C") << "Rechnung C" << all << QStringList{"PDatum", "KDatum"} << 0;
        QTest::newRow("Mahnung 1") << "Mahnung 1" << QStringList{"Zahlungserinnerung", "Mahngebühr", "IBAN DE10"}
                                   << QStringList{"PDatum", "Diagnose:"} << 1;
        QTest::newRow("Mahnung 2") << "Mahnung 2" << QStringList{"2. Mahnung", "Zu zahlender Betrag"} << QStringList{} << 2;
        QTest::newRow("Mahnung 3") << "Mahnung 3" << QStringList{"Letzte Mahnung", "Mahnverfahren"} << QStringList{} << 3;
    }

    void invoiceForms()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        QFETCH(int, status);
        DbQuery q(dmData().DataBase, "SELECT ID, Rechnungsnummer, DatumM1, DatumM2, DatumM3 FROM rechnungen WHERE Status=:S ORDER BY Rechnungsnummer");
        q.bind("S", status);
        QVERIFY(q.openFirst());
        const qint64 id = q.asInteger("ID");
        const QString number = q.asString("Rechnungsnummer");
        const QDate reminded = status ? q.asDate(QString("DatumM%1").arg(status)) : QDate();
        q.close();
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
            shoot(w, form);
        });
        PrintJobs::PrintInvoice(id, form);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::Invoice);
        QCOMPARE(runs[0].caption, "Druckvorschau: " + form);
        QVERIFY(runs[0].pages >= 1);
        QVERIFY2(runs[0].text.contains(number), qPrintable(runs[0].text));
        QVERIFY(runs[0].text.contains(Praxis().Name1));
        for (const QString &e : expected)
            QVERIFY2(runs[0].text.contains(e), qPrintable(e));
        if (reminded.isValid())
            QVERIFY(runs[0].text.contains(reminded.toString("dd.MM.yyyy")));
        for (const QString &a : absent) {
            QVERIFY2(!runs[0].text.contains(a), qPrintable(a));
            QVERIFY2(!runs[0].boxes.contains(a), qPrintable(a));
        }
        QVERIFY(!runs[0].text.contains('['));
    }

    // The catalogue lists print from their built-in template whatever the forms folder holds.
    void catalogueLists_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("heading");
        QTest::newRow("A") << "Leistungsverzeichnis A" << "Leistungen WHERE Aktiv=1" << "Rechnungsbetrag";
        QTest::newRow("B") << "Leistungsverzeichnis B" << "Leistungen WHERE Aktiv=1" << "Gebührensätze";
        QTest::newRow("Diagnosen") << "Diagnosenverzeichnis" << "Diagnosen WHERE Aktiv=1" << "Diagnosenverzeichnis";
        QTest::newRow("Versicherungen") << "Versicherungsverzeichnis" << "Versicherungen" << "Gebührensatz";
        QTest::newRow("Ärzte") << "Ärzteverzeichnis" << "Aerzte" << "Anschrift und Kontakt";
    }

    void catalogueLists()
    {
        QFETCH(QString, job);
        QFETCH(QString, table);
        QFETCH(QString, heading);
        QFile::remove(Prog().FormsFolder + "FR3_Verzeichnis_Leistungen.fr3");
        QFile stray(Prog().FormsFolder + "FR3_Verzeichnis_Diagnosen.fr3");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("<report version=\"1\"><page/></report>");
        stray.close();
        DbQuery count(dmData().DataBase, "SELECT COUNT(*) AS N FROM " + table);
        QVERIFY(count.openFirst());
        const qint64 rows = count.asInteger("N");
        QVERIFY(rows > 0);
        count.close();
        printJobHooks().quickList = [](const QuickListRun &) { QFAIL("no quick list"); };
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, job);
        });
        PrintJobs::RunJob(job);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::List);
        QCOMPARE(runs[0].caption, QString(" Druckvorschau"));
        QVERIFY(runs[0].templatePath.isEmpty());
        QVERIFY2(runs[0].text.contains(heading), qPrintable(runs[0].text.left(300)));
        QVERIFY(runs[0].text.contains(Prog().ProgramTitle));
        QVERIFY(runs[0].text.contains(Praxis().Name1));
        // One data row per record: the first column's view repeats for every row.
        const QString first = job.startsWith("Leistung") ? "Ziffer" : job.startsWith("Diag") ? "Nummer" : "Name";
        QCOMPARE(runs[0].boxes.count(first), int(rows));
        QVERIFY2(!runs[0].text.contains("[Leistung.") && !runs[0].text.contains("[Praxis."), qPrintable(runs[0].text));
        QVERIFY(messages().isEmpty());
    }

    void catalogueListWithoutEntriesTells()
    {
        DbQuery(dmData().DataBase, "UPDATE Diagnosen SET Aktiv=0").exec();
        PrintJobs::PrintCatalogueList("Diagnosenverzeichnis");
        QVERIFY(runs.isEmpty());
        QCOMPARE(messages(), QStringList{"Es sind keine Einträge im Diagnosenverzeichnis vorhanden."});
    }

    // The journal lists cancelled invoices in brackets but leaves them out of its sum.
    void journalSumLeavesCancelledOut()
    {
        JournalSelection chosen;
        chosen.from = QDate(2000, 1, 1);
        chosen.to = QDate(2099, 12, 31);
        printJobHooks().journalDialog = [&](bool overview) {
            return overview ? std::optional<JournalSelection>() : std::optional<JournalSelection>(chosen);
        };
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, "Rechnungsjournal");
        });
        PrintJobs::RunJob("Rechnungsjournal");
        QCOMPARE(runs.size(), 1);
        DbQuery q(dmData().DataBase, "SELECT SUM(Rechnungsbetrag) AS S, COUNT(*) AS N FROM rechnungen WHERE Status<>9");
        QVERIFY(q.openFirst());
        const Money expected = q.asMoney("S");
        q.close();
        QCOMPARE(Selection().Rechnungssumme, expected);
        QCOMPARE(Selection().Titel, QString("01.01.2000 - 31.12.2099"));
        QVERIFY(runs[0].text.contains("Summe:\n" + expected.text()) || runs[0].text.contains(expected.text()));
        DbQuery c(dmData().DataBase, "SELECT Rechnungsbetrag FROM rechnungen WHERE Status=9");
        QVERIFY(c.openFirst());
        QVERIFY(runs[0].text.contains("(" + c.asMoney("Rechnungsbetrag").text() + ")"));
    }

    void journalFilters_data()
    {
        QTest::addColumn<int>("practitioner");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("title");
        QTest::newRow("alle") << -1 << -1 << 0 << "" << "01.01.2025 - 31.12.2025";
        QTest::newRow("Behandler") << 1 << -1 << 0 << " AND BehandlerID=1" << "01.01.2025 - 31.12.2025  Markus Feldmann";
        QTest::newRow("Status") << -1 << 6 << 0 << " AND Status=6" << "01.01.2025 - 31.12.2025  [Bezahlt]";
        QTest::newRow("bar") << -1 << -1 << 1 << " AND Zahlungsart=1" << "01.01.2025 - 31.12.2025  [Barzahlung]";
        QTest::newRow("Überweisung") << 0 << -1 << 2 << " AND BehandlerID=0 AND Zahlungsart<>1"
                                     << "01.01.2025 - 31.12.2025  Johanna Berger [Überweisung]";
    }

    void journalFilters()
    {
        QFETCH(int, practitioner);
        QFETCH(int, status);
        QFETCH(int, payment);
        QFETCH(QString, where);
        QFETCH(QString, title);
        JournalSelection s;
        s.from = QDate(2025, 1, 1);
        s.to = QDate(2025, 12, 31);
        s.practitioner = practitioner;
        s.practitionerName = practitioner == 1 ? "Markus Feldmann" : "Johanna Berger";
        s.status = status;
        s.statusText = "Bezahlt";
        s.payment = payment;
        QCOMPARE(PrintJobs::journalTitle(s, false), title);
        const JobSql job = PrintJobs::journalSql(s, false);
        DbQuery q(dmData().DataBase);
        q.prepare(job.sql);
        job.bindTo(q);
        QStringList got;
        for (q.open(); !q.eof(); q.next())
            got << q.asString("Rechnungsnummer");
        DbQuery e(dmData().DataBase, "SELECT Rechnungsnummer FROM rechnungen WHERE Datum BETWEEN '2025-01-01' AND '2025-12-31'"
                                     + where + " ORDER BY Datum, Rechnungsnummer");
        QStringList expected;
        for (e.open(); !e.eof(); e.next())
            expected << e.asString("Rechnungsnummer");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got, expected);
    }

    void overviewSumsPerStatus()
    {
        JournalSelection s;
        s.from = QDate(2000, 1, 1);
        s.to = QDate(2099, 12, 31);
        printJobHooks().journalDialog = [&](bool overview) {
            return overview ? std::optional<JournalSelection>(s) : std::nullopt;
        };
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, "Rechnungsuebersicht");
        });
        PrintJobs::RunJob("Rechnungsübersicht");
        QCOMPARE(runs.size(), 1);
        DbQuery q(dmData().DataBase, "SELECT COUNT(DISTINCT Status) AS N FROM rechnungen");
        QVERIFY(q.openFirst());
        QCOMPARE(runs[0].boxes.count("StatusName"), int(q.asInteger("N")));
        QVERIFY(runs[0].text.contains("Storniert"));
        QVERIFY(runs[0].text.contains("Rechnungsübersicht"));
        // Cancelled invoices are left out of the total, as in the journal.
        DbQuery t(dmData().DataBase, "SELECT SUM(Rechnungsbetrag) AS S FROM rechnungen WHERE Status<>9");
        QVERIFY(t.openFirst());
        QCOMPARE(Selection().Rechnungssumme, t.asMoney("S"));
    }

    void journalWithoutInvoicesTells()
    {
        printJobHooks().journalDialog = [](bool) {
            JournalSelection s;
            s.from = QDate(1990, 1, 1);
            s.to = QDate(1990, 12, 31);
            return std::optional<JournalSelection>(s);
        };
        PrintJobs::RunJob("Rechnungsjournal");
        PrintJobs::RunJob("Rechnungsübersicht");
        QVERIFY(runs.isEmpty());
        QCOMPARE(messages(), QStringList({"Es sind keine Rechnungen vorhanden.", "Es sind keine Rechnungen vorhanden."}));
        printJobHooks().journalDialog = [](bool) { return std::optional<JournalSelection>(); };
        PrintJobs::RunJob("Rechnungsjournal");
        QCOMPARE(messages().size(), 2);
    }

    void birthdayCalendar()
    {
        fx.dialogs->answer(QString("1950"));
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, "Geburtstagskalender");
        });
        PrintJobs::RunJob("Geburtstagskalender");
        QCOMPARE(fx.dialogs->shown().first().kind, QString("input"));
        QCOMPARE(fx.dialogs->shown().first().title, QString("Geburtstagskalender"));
        QCOMPARE(Selection().Jahr, 1950);
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs[0].text.contains("Geburtstagskalender 1950"));
        QVERIFY(runs[0].text.contains("Januar"));
        // A patient born after the chosen year has a negative age in it.
        DbQuery q(dmData().DataBase, "SELECT Name, YEAR(Geburtsdatum) AS J FROM patienten WHERE Geburtsdatum IS NOT NULL ORDER BY Geburtsdatum DESC");
        QVERIFY(q.openFirst());
        QVERIFY(q.asInteger("J") > 1950);
        QVERIFY(runs[0].text.contains("\n" + QString::number(1950 - q.asInteger("J")) + "\n"));
        DbQuery n(dmData().DataBase, "SELECT COUNT(*) AS N FROM patienten WHERE Geburtsdatum IS NOT NULL");
        QVERIFY(n.openFirst());
        QCOMPARE(runs[0].boxes.count("Name"), int(n.asInteger("N")));
    }

    void calendarYear_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("year");
        QTest::newRow("Zahl") << QVariant(QString(" 2031 ")) << 2031;
        QTest::newRow("keine Zahl") << QVariant(QString("nächstes")) << 2026;
        QTest::newRow("abgebrochen") << QVariant() << 2026;
    }

    void calendarYear()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, year);
        const std::optional<QString> a = answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt;
        QCOMPARE(PrintJobs::calendarYear(a, 2026), year);
    }
};

QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
