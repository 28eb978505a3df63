// Print jobs against the sample practice: the built-in forms and lists, the job queries with their
// filters and messages, the chooser and the selection dialogs.
#include "DataFixture.h"
#include "TestFolder.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "db/ProvideForms.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/PrintJobs.h"
#include "printing/PrintSelectionDialogs.h"
#include "printing/Report.h"
#include "printing/ReportOutput.h"
#include "printing/ReportVariables.h"
#include "printing/TDBPrintFRM.h"
#include "printing/TfrmPreviewFR.h"
#include "util/ZipArchive.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QGroupBox>
#include <QPrinter>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Snapshot of one preview taken inside the modal runner while the window still exists, so each
// test can check mode, caption, texts and view names after the job returns instead of looking at a
// visible window.
struct Run {
    TfrmPreviewFR::Mode mode = TfrmPreviewFR::Mode::None;
    QString caption;
    QString text;        // every text of the prepared pages
    QStringList boxes;   // the names of the prepared views
    // Page count of the prepared report; the invoice tests require at least 1, and the patient
    // form tests compare it with the number of patients.
    int pages = 0;
    // Stays empty when a list is printed from its built-in template, as catalogueLists checks;
    // batch invoices end with the chosen form file's name.
    QString templatePath;
};

// Walks pages, then bands, then boxes in print order and adds one entry per placed box, so
// counting a name counts how often a view was placed, e.g. 45 "PBeschreibung" entries for an
// invoice with 45 positions.
QStringList boxNames(const PreparedReport &report)
{
    QStringList names;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &box : band.boxes)
                names << box.name;
    return names;
}

// Joins every box text with a newline, so a value can be searched as "\n-35\n" without matching
// part of a longer number. An empty box still adds an empty line, which is why exact comparisons
// such as "Patient:  " work.
QString pageTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &box : band.boxes)
                texts << box.text;
    // A report with no boxes yields an empty string, not a single newline.
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// Each test runs on a fresh copy of the sample practice unpacked in init; jobs never open a real
// window because the preview, printer and dialog hooks are replaced with recorders.
class TestPrintJobs : public QObject {
    Q_OBJECT

    DataFixture fx;
    // Filled by the modal runner in order of preview; init clears it so each test starts at zero.
    QList<Run> runs;
    // Output folder taken from the environment; when it is empty no PDF or screenshot is written
    // and the tests only check data.
    QString shots;

    // Looks up an invoice by its number and returns -1 when no row matches, which the print calls
    // then receive unchanged.
    qint64 invoiceId(const QString &number)
    {
        DbQuery q(dmData().DataBase, "SELECT ID FROM rechnungen WHERE Rechnungsnummer=:N");
        q.bind("N", number);
        return q.openFirst() ? q.asInteger("ID") : -1;
    }

    // Keeps only dialogs of kind "message", in the order shown, so warnings and input prompts do
    // not disturb the expected message lists.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : fx.dialogs->shown())
            if (s.kind == "message")
                out << s.content;
        return out;
    }

    // Writes the prepared report as a PDF named after the test row; the early return makes it a
    // no-op in normal runs.
    void shoot(TfrmPreviewFR &w, const QString &name)
    {
        if (shots.isEmpty())
            return;
        PdfOptions options;
        ReportOutput::writePdf(w.report().prepared(), shots + "/" + name + ".pdf", options);
    }

private slots:
    // Order matters: the data must be unpacked before the practice opens, and the dialog recorder
    // is cleared after opening so that only the test's own dialogs are counted.
    void init()
    {
        fx.setUp();
        shots = qEnvironmentVariable("VELTANA_SHOTS");
        QFile res(QStringLiteral(":/dbdata/Musterpraxis.zip"));
        QVERIFY(res.open(QIODevice::ReadOnly));
        // The archive is unpacked into the program's data folder, overwriting what an earlier test
        // changed there.
        QVERIFY(ZipArchive::extractData(res.readAll(), Prog().DataFolder).ok);
        installPracticeHooks();
        QVERIFY(fx.open("Musterpraxis"));
        fx.dialogs->clear();
        runs.clear();
        // Hooks and context are global; resetting them drops lambdas that captured locals of the
        // previous test.
        printJobHooks() = PrintJobHooks();
        printContext() = PrintContext();
        // Dialog pages of templates take their defaults.
        Report::setDialogAsker([](const DialogPage &page, QMap<QString, QString> &values) {
            for (const DialogField &f : page.fields)
                values[f.name] = Report::defaultValue(f);
            return true;
        });
        // Default runner records each preview without showing it; tests that also save a PDF or
        // print replace it with their own lambda.
        TfrmPreviewFR::setModalRunner([this](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
        });
    }

    // Undoes every static hook first, since later lambdas capture locals of a finished test, then
    // closes the fixture and resets the global practice, invoice, patient and doctor records for
    // the next test.
    void cleanup()
    {
        TfrmPreviewFR::setModalRunner(nullptr);
        ReportOutput::setPrinterDialog(nullptr);
        Report::setDialogAsker(nullptr);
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
        // Texts every invoice form must carry; reminders use their own lists instead.
        const QStringList all{"Rechnungsbetrag", "Diagnose:", "IBAN DE10", "Heilpraktiker"};
        // Status picks which sample invoice is printed: 0 an invoice without reminder, 1 to 3 one
        // at that reminder level.
        QTest::newRow("Rechnung") << "Rechnung" << all << QStringList{} << 0;
        // The absent names are columns the B and C forms leave out; they may appear neither as
        // text nor as view name.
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
        // Takes the first invoice of the wanted status by number, so each row prints a fixed
        // sample invoice.
        DbQuery q(dmData().DataBase, "SELECT ID, Rechnungsnummer, DatumM1, DatumM2, DatumM3 FROM rechnungen WHERE Status=:S ORDER BY Rechnungsnummer");
        q.bind("S", status);
        QVERIFY(q.openFirst());
        const qint64 id = q.asInteger("ID");
        const QString number = q.asString("Rechnungsnummer");
        // The reminder date column follows the status: status 2 reads DatumM2. Status 0 leaves an
        // invalid date, which skips the date check below.
        const QDate reminded = status ? q.asDate(QString("DatumM%1").arg(status)) : QDate();
        q.close();
        // Replaces the default runner to also save a PDF per form.
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
            shoot(w, form);
        });
        // Runs synchronously: the runner is called before PrintInvoice returns, so runs holds
        // exactly one entry here.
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
            // Checking both text and view name means a form must drop a column's view, not just
            // leave it blank.
            QVERIFY2(!runs[0].text.contains(a), qPrintable(a));
            QVERIFY2(!runs[0].boxes.contains(a), qPrintable(a));
        }
        // No '[' left means every bracketed report variable was replaced by a value.
        QVERIFY(!runs[0].text.contains('['));
    }

    // The catalogue lists print from their built-in template whatever the forms folder holds.
    void catalogueLists_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("heading");
        // The table column holds the FROM and WHERE part used to count the expected rows; the
        // service lists count only active entries.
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
        // Deleting the service template and writing a near-empty diagnosis template shows that the
        // lists use their built-in layout whatever the forms folder holds.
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
        // Catalogue lists must reach the preview; being routed to the quick list fails the test.
        printJobHooks().quickList = [](const QuickListRun &) { QFAIL("no quick list"); };
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, job);
        });
        PrintJobs::RunJob(job);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::List);
        // The list caption starts with a space.
        QCOMPARE(runs[0].caption, QString(" Druckvorschau"));
        QVERIFY(runs[0].templatePath.isEmpty());
        QVERIFY2(runs[0].text.contains(heading), qPrintable(runs[0].text.left(300)));
        QVERIFY(runs[0].text.contains(Prog().ProgramTitle));
        QVERIFY(runs[0].text.contains(Praxis().Name1));
        // One data row per record: the first column's view repeats for every row.
        const QString first = job.startsWith("Leistung") ? "Ziffer" : job.startsWith("Diag") ? "Nummer" : "Name";
        // With 40 active services "Ziffer" must be placed 40 times, neither fewer for cut rows nor
        // more for repeated headings.
        QCOMPARE(runs[0].boxes.count(first), int(rows));
        QVERIFY2(!runs[0].text.contains("[Leistung.") && !runs[0].text.contains("[Praxis."), qPrintable(runs[0].text));
        QVERIFY(messages().isEmpty());
    }

    void catalogueListWithoutEntriesTells()
    {
        // Deactivating every diagnosis leaves the list empty; the job then shows a message instead
        // of a preview.
        DbQuery(dmData().DataBase, "UPDATE Diagnosen SET Aktiv=0").exec();
        PrintJobs::PrintCatalogueList("Diagnosenverzeichnis");
        QVERIFY(runs.isEmpty());
        QCOMPARE(messages(), QStringList{"Es sind keine Einträge im Diagnosenverzeichnis vorhanden."});
    }

    // The journal lists cancelled invoices in brackets but leaves them out of its sum.
    void journalSumLeavesCancelledOut()
    {
        // The range spans every sample invoice, so the journal sum is compared with a sum over the
        // whole table.
        JournalSelection chosen;
        chosen.from = QDate(2000, 1, 1);
        chosen.to = QDate(2099, 12, 31);
        // The hook receives true for the overview; returning nothing there makes sure only the
        // journal path can produce the preview.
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
        // The expected sum leaves out status 9, the status chosen by "Storniert" in the journal
        // dialog.
        DbQuery q(dmData().DataBase, "SELECT SUM(Rechnungsbetrag) AS S, COUNT(*) AS N FROM rechnungen WHERE Status<>9");
        QVERIFY(q.openFirst());
        const Money expected = q.asMoney("S");
        q.close();
        // The job stores the sum and the dd.MM.yyyy title range in the global Selection, where the
        // template reads them.
        QCOMPARE(Selection().Rechnungssumme, expected);
        QCOMPARE(Selection().Titel, QString("01.01.2000 - 31.12.2099"));
        QVERIFY(runs[0].text.contains("Summe:\n" + expected.text()) || runs[0].text.contains(expected.text()));
        DbQuery c(dmData().DataBase, "SELECT Rechnungsbetrag FROM rechnungen WHERE Status=9");
        QVERIFY(c.openFirst());
        // Needs at least one status 9 invoice in the sample; its amount must appear in parentheses
        // in the list.
        QVERIFY(runs[0].text.contains("(" + c.asMoney("Rechnungsbetrag").text() + ")"));
    }

    void journalFilters_data()
    {
        // Practitioner -1 and status -1 mean no filter; payment 0 means all, 1 cash and 2
        // transfer, which filters Zahlungsart<>1.
        QTest::addColumn<int>("practitioner");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("title");
        // Name and status text are set in every row but reach the title only when that filter is
        // not -1, as this row shows.
        QTest::newRow("alle") << -1 << -1 << 0 << "" << "01.01.2025 - 31.12.2025";
        // The title appends the practitioner's name after two spaces and status or payment in
        // brackets.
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
        // false selects the journal, not the overview.
        QCOMPARE(PrintJobs::journalTitle(s, false), title);
        // The returned SQL carries placeholders; bindTo fills them before the query opens.
        const JobSql job = PrintJobs::journalSql(s, false);
        DbQuery q(dmData().DataBase);
        q.prepare(job.sql);
        job.bindTo(q);
        QStringList got;
        for (q.open(); !q.eof(); q.next())
            got << q.asString("Rechnungsnummer");
        // The expected order Datum, then Rechnungsnummer must match the job's order, since the
        // lists are compared item by item.
        DbQuery e(dmData().DataBase, "SELECT Rechnungsnummer FROM rechnungen WHERE Datum BETWEEN '2025-01-01' AND '2025-12-31'"
                                     + where + " ORDER BY Datum, Rechnungsnummer");
        QStringList expected;
        for (e.open(); !e.eof(); e.next())
            expected << e.asString("Rechnungsnummer");
        // Guards against two empty lists passing the comparison.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got, expected);
    }

    void overviewSumsPerStatus()
    {
        JournalSelection s;
        s.from = QDate(2000, 1, 1);
        s.to = QDate(2099, 12, 31);
        // Only the overview call gets a selection; the journal path returns nothing.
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
        // One "StatusName" view per status present in the table, so the overview groups by status.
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
        // No sample invoice lies in 1990, so both jobs find nothing.
        printJobHooks().journalDialog = [](bool) {
            JournalSelection s;
            s.from = QDate(1990, 1, 1);
            s.to = QDate(1990, 12, 31);
            return std::optional<JournalSelection>(s);
        };
        PrintJobs::RunJob("Rechnungsjournal");
        PrintJobs::RunJob("Rechnungsübersicht");
        QVERIFY(runs.isEmpty());
        // Journal and overview give the same message and open no preview.
        QCOMPARE(messages(), QStringList({"Es sind keine Rechnungen vorhanden.", "Es sind keine Rechnungen vorhanden."}));
        // A cancelled dialog ends the job silently, so the message count stays at 2.
        printJobHooks().journalDialog = [](bool) { return std::optional<JournalSelection>(); };
        PrintJobs::RunJob("Rechnungsjournal");
        QCOMPARE(messages().size(), 2);
    }

    void birthdayCalendar()
    {
        // Queues the answer for the year prompt the calendar shows first.
        fx.dialogs->answer(QString("1950"));
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, "Geburtstagskalender");
        });
        PrintJobs::RunJob("Geburtstagskalender");
        QCOMPARE(fx.dialogs->shown().first().kind, QString("input"));
        QCOMPARE(fx.dialogs->shown().first().title, QString("Geburtstagskalender"));
        // The entered year is stored in the global Selection for the template.
        QCOMPARE(Selection().Jahr, 1950);
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs[0].text.contains("Geburtstagskalender 1950"));
        QVERIFY(runs[0].text.contains("Januar"));
        // A patient born after the chosen year has a negative age in it.
        DbQuery q(dmData().DataBase, "SELECT Name, YEAR(Geburtsdatum) AS J FROM patienten WHERE Geburtsdatum IS NOT NULL ORDER BY Geburtsdatum DESC");
        QVERIFY(q.openFirst());
        QVERIFY(q.asInteger("J") > 1950);
        // Age is the chosen year minus the birth year, so for a birth year of 1985 and 1950 the
        // box holds -35, between newlines.
        QVERIFY(runs[0].text.contains("\n" + QString::number(1950 - q.asInteger("J")) + "\n"));
        DbQuery n(dmData().DataBase, "SELECT COUNT(*) AS N FROM patienten WHERE Geburtsdatum IS NOT NULL");
        QVERIFY(n.openFirst());
        // One "Name" view per patient with a birth date; patients without one are left out.
        QCOMPARE(runs[0].boxes.count("Name"), int(n.asInteger("N")));
    }

    void calendarYear_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("year");
        // Surrounding spaces are trimmed, so " 2031 " gives 2031.
        QTest::newRow("Zahl") << QVariant(QString(" 2031 ")) << 2031;
        // Text that is no number and a cancelled prompt both fall back to the year passed in, 2026
        // here.
        QTest::newRow("keine Zahl") << QVariant(QString("nächstes")) << 2026;
        QTest::newRow("abgebrochen") << QVariant() << 2026;
    }

    void calendarYear()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, year);
        // An invalid QVariant stands for a cancelled prompt and becomes nullopt.
        const std::optional<QString> a = answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt;
        QCOMPARE(PrintJobs::calendarYear(a, 2026), year);
    }

    // A missing form is reported with its file name, and nothing is prepared or marked.
    void missingTemplateIsReported()
    {
        QVERIFY(QFile::remove(Prog().FormsFolder + "Mahnung 2.fr3"));
        // The form file is looked up before anything is prepared, so no preview runs.
        PrintJobs::PrintInvoice(invoiceId("RE-0001"), "Mahnung 2");
        QVERIFY(runs.isEmpty());
        // Exactly one dialog: the warning, and no reminder is marked or printed.
        QCOMPARE(fx.dialogs->shown().size(), 1);
        const auto &d = fx.dialogs->last();
        QCOMPARE(d.instruction, QString("Formular nicht vorhanden"));
        QCOMPARE(d.icon, DialogIcon::Warning);
        // The content is HTML naming the missing file in bold, followed by a link.
        QVERIFY(d.content.startsWith("<B>Das zum Drucken benötigte Formular wurde nicht gefunden<BR><BR><B>Mahnung 2.fr3</B>"));
        QVERIFY(d.content.contains("<a href="));
    }

    // Opening the practice again brings a deleted invoice form back; a changed one stays.
    void deletedInvoiceFormReturns()
    {
        // The plain invoice form is deleted and the B form overwritten with the practice's own
        // content.
        const QString form = Prog().FormsFolder + "Rechnung.fr3";
        const QString own = Prog().FormsFolder + "Rechnung B.fr3";
        QVERIFY(QFile::remove(form));
        QFile f(own);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<report version=\"1\"/>");
        f.close();
        // Opening again restores missing delivered forms from the resources but leaves existing
        // files as they are.
        QVERIFY(fx.open("Musterpraxis"));
        QFile back(form), builtin(":/forms/Rechnung.fr3");
        QVERIFY(back.open(QIODevice::ReadOnly) && builtin.open(QIODevice::ReadOnly));
        // The restored form must be byte for byte the delivered one.
        QCOMPARE(back.readAll(), builtin.readAll());
        QFile mine(own);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("<report version=\"1\"/>"));
    }

    void invoiceSelection_data()
    {
        // The kind is stored as int because the data column holds no enum type; ByDate uses the
        // fixed March 2025 range set below.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("where");
        QTest::newRow("aktuell") << int(InvoiceSelection::Kind::Current) << "" << "" << "Rechnungsnummer='RE-0007'";
        QTest::newRow("ungedruckt") << int(InvoiceSelection::Kind::Unprinted) << "" << "" << "Druck=0";
        QTest::newRow("Datum") << int(InvoiceSelection::Kind::ByDate) << "" << "" << "Datum BETWEEN '2025-03-01' AND '2025-03-31'";
        QTest::newRow("Nummern") << int(InvoiceSelection::Kind::ByNumber) << "RE-0010" << "RE-0012"
                                 << "Rechnungsnummer IN ('RE-0010','RE-0011','RE-0012')";
        // With only a lower number the range has no upper end.
        QTest::newRow("ab Nummer") << int(InvoiceSelection::Kind::ByNumber) << "RE-0070" << "" << "Rechnungsnummer>='RE-0070'";
        // Compared as texts: "RE-9" lies after "RE-0080".
        QTest::newRow("als Text") << int(InvoiceSelection::Kind::ByNumber) << "RE-9" << "" << "0=1";
        // The quoted text is bound as a plain value; as text it sorts between "RE-0010" and
        // "RE-0011", so only RE-0011 lies in the range.
        QTest::newRow("Anführung") << int(InvoiceSelection::Kind::ByNumber) << "RE-0010' OR '1'='1" << "RE-0011" << "Rechnungsnummer='RE-0011'";
    }

    void invoiceSelection()
    {
        QFETCH(int, kind);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, where);
        InvoiceSelection s;
        s.kind = InvoiceSelection::Kind(kind);
        s.from = QDate(2025, 3, 1);
        s.to = QDate(2025, 3, 31);
        s.numberFrom = from;
        s.numberTo = to;
        // Marks numbers below RE-0040 as printed so the Unprinted row has both kinds; the expected
        // query runs after this update.
        DbQuery(dmData().DataBase, "UPDATE rechnungen SET Druck=1 WHERE Rechnungsnummer<'RE-0040'").exec();
        // RE-0007 is the current invoice used by the Current kind.
        const JobSql job = PrintJobs::invoiceSql(s, invoiceId("RE-0007"));
        DbQuery q(dmData().DataBase);
        q.prepare(job.sql);
        job.bindTo(q);
        QStringList got;
        for (q.open(); !q.eof(); q.next())
            got << q.asString("Rechnungsnummer");
        // The job must order by number, since the lists are compared in order.
        DbQuery e(dmData().DataBase, "SELECT Rechnungsnummer FROM rechnungen WHERE " + where + " ORDER BY Rechnungsnummer");
        QStringList expected;
        for (e.open(); !e.eof(); e.next())
            expected << e.asString("Rechnungsnummer");
        QCOMPARE(got, expected);
    }

    // Printing the unprinted invoices marks them; the next run finds none.
    void unprintedInvoicesTwice()
    {
        // Leaves exactly RE-0003 and RE-0005 unprinted.
        DbQuery(dmData().DataBase, "UPDATE rechnungen SET Druck=1 WHERE Rechnungsnummer<>'RE-0003' AND Rechnungsnummer<>'RE-0005'").exec();
        DbQuery(dmData().DataBase, "UPDATE rechnungen SET Druck=0 WHERE Rechnungsnummer IN ('RE-0003','RE-0005')").exec();
        QString offered;
        // The dialog receives the current invoice number from the print context.
        printJobHooks().invoiceDialog = [&](const QString &current) {
            offered = current;
            InvoiceSelection s;
            s.kind = InvoiceSelection::Kind::Unprinted;
            s.templateName = "Rechnung C";
            return std::optional<InvoiceSelection>(s);
        };
        printContext().invoiceNumber = "RE-0004";
        TestFolder out;
        // The printer dialog is accepted without showing anything.
        ReportOutput::setPrinterDialog([](QPrinter &) { return true; });
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            // Printing goes into a PDF in a temporary folder; printOnce must succeed.
            w.printer().setOutputFormat(QPrinter::PdfFormat);
            w.printer().setOutputFileName(out.file("druck.pdf"));
            QVERIFY(w.printOnce());
        });
        PrintJobs::RunJob("Rechnungen drucken");
        QCOMPARE(offered, QString("RE-0004"));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::InvoiceBatch);
        // The batch caption ends with a space.
        QCOMPARE(runs[0].caption, QString("Druckvorschau Rechnungen "));
        QVERIFY(runs[0].templatePath.endsWith("/Rechnung C.fr3"));
        QVERIFY(runs[0].text.contains("RE-0003") && runs[0].text.contains("RE-0005"));
        // RE-0004 is current but already printed, so the Unprinted kind leaves it out.
        QVERIFY(!runs[0].text.contains("RE-0004"));
        // The second run finds no unprinted invoice, so the first print must have marked both;
        // only a message follows.
        PrintJobs::RunJob("Rechnungen drucken");
        QCOMPARE(runs.size(), 1);
        QCOMPARE(messages(), QStringList{"Es sind keine passenden Rechnungen vorhanden."});
    }

    void patientSelection_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("where");
        // Group 0 is all, 1 the current patient (11, passed below), 2 female, 3 male.
        QTest::newRow("alle") << 0 << "" << "" << "1=1";
        QTest::newRow("aktuell") << 1 << "" << "" << "ID=11";
        QTest::newRow("weiblich") << 2 << "" << "" << "Geschlecht='W'";
        QTest::newRow("männlich") << 3 << "" << "" << "Geschlecht='M'";
        QTest::newRow("Nr. von") << 0 << "von" << "30" << "ID>=30";
        QTest::newRow("Nr. bis") << 0 << "bis" << "5" << "ID<=5";
        QTest::newRow("Ort") << 0 << "Ort" << "Bad Krozingen" << "Ort='Bad Krozingen'";
        // The quoted value is matched as a literal place, so no patient is found.
        QTest::newRow("Ort mit Anführung") << 0 << "Ort" << "x' OR '1'='1" << "0=1";
        // An unknown doctor name resolves to 0, and the filter then lists patients whose
        // HausarztID is 0.
        QTest::newRow("Hausarzt unbekannt") << 0 << "Hausarzt" << "Dr. Niemand" << "HausarztID=0";
        // A birth year matches any date in that year.
        QTest::newRow("Geburtsjahr") << 0 << "Jahr" << "1971" << "Geburtsdatum LIKE '1971-%'";
        QTest::newRow("Gebührengruppe") << 0 << "Gruppe" << "2" << "Abrechnungsart=2";
    }

    void patientSelection()
    {
        QFETCH(int, group);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, where);
        PatientSelection s;
        s.group = PatientSelection::Group(group);
        // Only the field named by the row is set; all other filters stay unset.
        if (field == "von") s.idFrom = value.toLongLong();
        if (field == "bis") s.idTo = value.toLongLong();
        if (field == "Ort") s.place = value;
        if (field == "Hausarzt") s.doctor = value;
        if (field == "Jahr") s.birthYear = value.toInt();
        if (field == "Gruppe") s.priceGroup = value.toInt();
        const JobSql job = PrintJobs::patientSql(s, 11, PrintJobs::doctorIdByName(s.doctor), 0);
        DbQuery q(dmData().DataBase);
        q.prepare(job.sql);
        job.bindTo(q);
        QList<qint64> got;
        for (q.open(); !q.eof(); q.next())
            got << q.asInteger("ID");
        // Patients are expected in name order, then first name.
        DbQuery e(dmData().DataBase, "SELECT ID FROM patienten WHERE " + where + " ORDER BY Name, Vorname");
        QList<qint64> expected;
        for (e.open(); !e.eof(); e.next())
            expected << e.asInteger("ID");
        QCOMPARE(got, expected);
    }

    void doctorAndInsurerByName()
    {
        // The doctor with the highest ID is used so the lookup is not just the first row.
        DbQuery a(dmData().DataBase, "SELECT ID, Name FROM aerzte ORDER BY ID DESC");
        QVERIFY(a.openFirst());
        QCOMPARE(PrintJobs::doctorIdByName(a.asString("Name")), a.asInteger("ID"));
        // An altered name with an extra letter finds no doctor and gives 0.
        QCOMPARE(PrintJobs::doctorIdByName(a.asString("Name").toUpper() + "x"), qint64(0));
        DbQuery v(dmData().DataBase, "SELECT ID, Name FROM versicherungen ORDER BY ID DESC");
        QVERIFY(v.openFirst());
        QCOMPARE(PrintJobs::insurerIdByName(v.asString("Name")), v.asInteger("ID"));
        // An unknown insurer also gives 0.
        QCOMPARE(PrintJobs::insurerIdByName("gibt es nicht"), qint64(0));
    }

    // Any other job name is a patient form of that name: the practice's own file is printed
    // through the patient selection, a missing one is reported before anything is asked.
    void ownFileIsAPatientForm()
    {
        // A minimal own form with one masterdata band and one text per patient.
        QFile f(Prog().FormsFolder + "Patienten Checkliste.fr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<report version=\"1\" name=\"Liste\"><page name=\"S\" width=\"210\" height=\"297\">"
                "<band type=\"masterdata\" name=\"Patientendaten\" height=\"5\" dataset=\"P\">"
                "<text name=\"N\" x=\"0\" y=\"0\" width=\"100\" height=\"5\">[Patient.Name], [Patient.Vorname]</text>"
                "</band></page></report>");
        f.close();
        QString asked;
        // The hook records which job asked, to prove the selection dialog was shown.
        printJobHooks().patientDialog = [&](const QString &job) {
            asked = job;
            PatientSelection s;
            s.group = PatientSelection::Group::Female;
            s.place = "Freiburg im Breisgau";
            return std::optional<PatientSelection>(s);
        };
        PrintJobs::RunJob("Patienten Checkliste");
        QCOMPARE(asked, QString("Patienten Checkliste"));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::PatientForm);
        QCOMPARE(runs[0].caption, QString("Druckvorschau: Formular "));
        DbQuery e(dmData().DataBase, "SELECT Name, Vorname FROM patienten WHERE Geschlecht='W' AND Ort='Freiburg im Breisgau' ORDER BY Name, Vorname");
        QStringList expected;
        for (e.open(); !e.eof(); e.next())
            expected << e.asString("Name") + ", " + e.asString("Vorname");
        QVERIFY(expected.size() > 1);
        // The exact text means one box per selected patient in name order and nothing else on the
        // pages.
        QCOMPARE(runs[0].text, expected.join('\n'));

        asked.clear();
        // No file exists for this name, so the job reports it before asking; asked stays empty.
        PrintJobs::RunJob("Neues Formular");
        QVERIFY(asked.isEmpty());
        QCOMPARE(fx.dialogs->last().instruction, QString("Formular nicht vorhanden"));
        QCOMPARE(runs.size(), 1);

        printJobHooks().patientDialog = [](const QString &) {
            PatientSelection s;
            s.place = "Atlantis";
            return std::optional<PatientSelection>(s);
        };
        PrintJobs::RunJob("Patienten Checkliste");
        // Only this entry counts, so the earlier missing-form warning is a dialog of another kind.
        QCOMPARE(messages(), QStringList{"Es sind keine passenden Patienten vorhanden."});
    }

    void patientFormForOnePatient()
    {
        // A card form that prints the patient's ID and name.
        QFile f(Prog().FormsFolder + "Patientenkarteikarte.fr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<report version=\"1\" name=\"Karte\"><page name=\"S\" width=\"210\" height=\"148.5\">"
                "<band type=\"masterdata\" name=\"Patientendaten\" height=\"5\" dataset=\"P\">"
                "<text name=\"N\" x=\"0\" y=\"0\" width=\"100\" height=\"5\">[Patient.ID] [Patient.Name]</text>"
                "</band></page></report>");
        f.close();
        // Printing for patient 11 prepares only that patient.
        PrintJobs::PrintPatientForm("Patientenkarteikarte", true, 11);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].text, QString("11 Kaltenbach"));
        // An unknown ID opens no preview and shows the message instead.
        PrintJobs::PrintPatientForm("Patientenkarteikarte", true, 999999);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(messages(), QStringList{"Es sind keine passenden Patienten vorhanden."});
    }

    void patientWindowForms()
    {
        // The two delivered window forms run as a record form and a patient form.
        PrintJobs::PrintPatientWindowForm("Behandlungsbescheinigung", 11);
        PrintJobs::PrintPatientWindowForm("Adressetiketten (Etikettendrucker)", 11);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::RecordForm);
        QCOMPARE(runs[1].mode, TfrmPreviewFR::Mode::PatientForm);
        // The label printer form prints one page for the one patient.
        QCOMPARE(runs[1].pages, 1);
        QVERIFY(runs[1].text.contains("Petra Kaltenbach"));
    }

    void recordFormForPatientOrNone()
    {
        // A record form with a title band and no dataset; the patient fields come from the given
        // patient.
        QFile f(Prog().FormsFolder + "Behandlungsbescheinigung.fr3");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<report version=\"1\" name=\"B\"><page name=\"S\" width=\"148\" height=\"105\">"
                "<band type=\"reporttitle\" name=\"T\" height=\"5\">"
                "<text name=\"N\" x=\"0\" y=\"0\" width=\"100\" height=\"5\">Patient: [Patient.Vorname] [Patient.Name]</text>"
                "</band></page></report>");
        f.close();
        PrintJobs::PrintRecordForm("Behandlungsbescheinigung", true, 11);
        // Without a patient both variables are empty, leaving "Patient:" followed by two spaces.
        PrintJobs::PrintRecordForm("Behandlungsbescheinigung", true, std::nullopt);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::RecordForm);
        QCOMPARE(runs[0].caption, QString("Druckvorschau: Formular "));
        QCOMPARE(runs[0].text, QString("Patient: Petra Kaltenbach"));
        QCOMPARE(runs[1].text, QString("Patient:  "));
    }

    // The quick lists get their opened query; a patient's invoice list its header lines too.
    void quickLists_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("count");
        // The count query gives the expected rows for each list.
        QTest::newRow("Orte") << "Patientenliste nach Orten" << "SELECT COUNT(*) AS N FROM patienten";
        QTest::newRow("Hausärzte") << "Patientenliste nach Hausärzten"
                                   << "SELECT COUNT(*) AS N FROM patienten p JOIN aerzte a ON p.HausarztID=a.ID";
        QTest::newRow("Versicherungen") << "Patientenliste nach Versicherungen"
                                        << "SELECT COUNT(*) AS N FROM patienten p JOIN versicherungen v ON p.KrankenkasseID=v.ID";
        // Counts each patient with invoices once.
        QTest::newRow("Umsatz") << "Patientenliste nach Umsatz" << "SELECT COUNT(DISTINCT PatientID) AS N FROM rechnungen";
        // Counts the invoices of patient 11, set in the print context below.
        QTest::newRow("Patient") << "Rechnungsübersicht Patient" << "SELECT COUNT(*) AS N FROM rechnungen WHERE PatientID=11";
    }

    void quickLists()
    {
        QFETCH(QString, job);
        QFETCH(QString, count);
        printContext().patientId = 11;
        QString got;
        int rows = 0;
        QStringList header;
        // The hook counts from the current row to the end, so the job must pass the query already
        // opened at its first row.
        printJobHooks().quickList = [&](const QuickListRun &run) {
            got = run.job;
            header = run.header;
            for (; !run.query->eof(); run.query->next())
                ++rows;
        };
        PrintJobs::RunJob(job);
        QCOMPARE(got, job);
        DbQuery n(dmData().DataBase, count);
        QVERIFY(n.openFirst());
        QVERIFY(rows > 0);
        QCOMPARE(rows, int(n.asInteger("N")));
        if (job == "Rechnungsübersicht Patient") {
            // Only the patient invoice list gets header lines: number, name with birth date and
            // sex, and more lines; the third ends the name with "\n\r".
            QCOMPARE(header.size(), 4);
            QCOMPARE(header[0], QString("Patient-Nr.  11"));
            QCOMPARE(header[1], QString("Petra Kaltenbach, geb. 19.11.1971  [w]"));
            QVERIFY(header[2].contains("Kaltenbach\n\r"));
        } else {
            QVERIFY(header.isEmpty());
        }
    }

    void quickListWithoutRowsTells()
    {
        printJobHooks().quickList = [](const QuickListRun &) { QFAIL("nothing to list"); };
        // An unknown patient has no invoices; the quick list must not be called.
        PrintJobs::PrintPatientInvoices(999999);
        QCOMPARE(messages(), QStringList{"Es sind keine Rechnungen vorhanden."});
    }

    void dateMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // A fixed day keeps the expected ranges stable.
        const QDate today(2026, 5, 13); // a Wednesday
        QTest::newRow("Heute") << "Heute" << today << today;
        // The week runs Monday to Sunday around the Wednesday.
        QTest::newRow("Woche") << "Woche" << QDate(2026, 5, 11) << QDate(2026, 5, 17);
        QTest::newRow("Monat") << "Monat" << QDate(2026, 5, 1) << QDate(2026, 5, 31);
        QTest::newRow("Jahr") << "Jahr" << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        // "Quartal" is the quarter holding the day: April to June.
        QTest::newRow("Quartal") << "Quartal" << QDate(2026, 4, 1) << QDate(2026, 6, 30);
        QTest::newRow("1. Quartal") << "1. Quartal" << QDate(2026, 1, 1) << QDate(2026, 3, 31);
        QTest::newRow("3. Quartal") << "3. Quartal" << QDate(2026, 7, 1) << QDate(2026, 9, 30);
        QTest::newRow("4. Quartal") << "4. Quartal" << QDate(2026, 10, 1) << QDate(2026, 12, 31);
    }

    void dateMenu()
    {
        QFETCH(QString, entry);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The range comes back as an optional pair of dates.
        const auto range = PrintJobs::dateMenuRange(entry, QDate(2026, 5, 13));
        QVERIFY(range);
        QCOMPARE(range->first, from);
        QCOMPARE(range->second, to);
        // The start never lies after the end.
        QCOMPARE(range->first.daysTo(range->second) >= 0, true);
    }

    void dateMenuAllSpansTheInvoices()
    {
        DbQuery q(dmData().DataBase, "SELECT MIN(Datum) AS A, MAX(Datum) AS B FROM rechnungen");
        QVERIFY(q.openFirst());
        // "Alle" ignores the given day and spans the earliest to the latest invoice.
        const auto range = PrintJobs::dateMenuRange("Alle", QDate::currentDate());
        QVERIFY(range);
        QCOMPARE(range->first, q.asDate("A"));
        QCOMPARE(range->second, q.asDate("B"));
        q.close();
        // With no invoices the entry still gives a range, but both dates are invalid.
        DbQuery(dmData().DataBase, "DELETE FROM rechnungen").exec();
        const auto none = PrintJobs::dateMenuRange("Alle", QDate::currentDate());
        QVERIFY(none && !none->first.isValid() && !none->second.isValid());
    }

    void chooser()
    {
        TDBPrintFRM w;
        QCOMPARE(w.windowTitle(), QString(" Drucken"));
        // The tree has three groups, all expanded.
        QCOMPARE(w.tvAuswahl->topLevelItemCount(), 3);
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem *g = w.tvAuswahl->topLevelItem(i);
            QVERIFY(g->isExpanded());
            seen << g->text(0);
            for (int j = 0; j < g->childCount(); ++j)
                seen << g->child(j)->text(0);
        }
        // Three group titles plus their 3, 12 and 5 jobs give 23 entries.
        QCOMPARE(seen.size(), 3 + 3 + 12 + 5);
        QCOMPARE(seen.mid(0, 4), QStringList({"Rechnungen", "Rechnungen drucken", "Rechnungsjournal", "Rechnungsübersicht"}));
        QVERIFY(!w.btDrucken->isEnabled());
        // Collapsing is refused; the group stays expanded.
        w.tvAuswahl->collapseItem(w.tvAuswahl->topLevelItem(1));
        QVERIFY(w.tvAuswahl->topLevelItem(1)->isExpanded());
        // Selecting a group leaves both buttons off; selecting a job turns both on.
        QVERIFY(w.select("Patienten"));
        QVERIFY(!w.btDrucken->isEnabled() && !w.btVorschau->isEnabled());
        QVERIFY(w.select("Geburtstagskalender"));
        QVERIFY(w.btDrucken->isEnabled() && w.btVorschau->isEnabled());
        QCOMPARE(w.btDrucken->toolTip(), QString("Ausdruck starten"));
        if (!shots.isEmpty())
            w.grab().save(shots + "/chooser.png");
        // The preview button accepts the dialog, and job() returns the selected name.
        w.btVorschau->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.job(), QString("Geburtstagskalender"));
    }

    void chooserRunsTheJob()
    {
        // The hook stands in for the chooser; ShowPrintChooser runs the chosen job and returns
        // true.
        printJobHooks().chooser = [](QWidget *) { return std::optional<QString>("Ärzteverzeichnis"); };
        QVERIFY(PrintJobs::ShowPrintChooser());
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs[0].text.contains("Ärzteverzeichnis"));
        // Nothing chosen returns false and runs no job.
        printJobHooks().chooser = [](QWidget *) { return std::optional<QString>(); };
        QVERIFY(!PrintJobs::ShowPrintChooser());
        QCOMPARE(runs.size(), 1);
        // The main window's current patient reaches the job it starts.
        printJobHooks().chooser = [](QWidget *) { return std::optional<QString>("Rechnungsübersicht Patient"); };
        qint64 listed = -1;
        // The hook reads PatientID from the first row of the opened query.
        printJobHooks().quickList = [&](const QuickListRun &run) { listed = run.query->asInteger("PatientID"); };
        QVERIFY(PrintJobs::ShowPrintChooser(nullptr, PrintContext{-1, QString(), 11}));
        QCOMPARE(listed, qint64(11));
    }

    void journalDialog()
    {
        // Only the second practitioner is named, so the combo holds two entries and index 1
        // selects that one.
        Praxis().Behandler1.clear();
        Praxis().Behandler2 = "Markus Feldmann";
        Praxis().Behandler3.clear();
        TfrmPrintRechnungsjournal w(false);
        QCOMPARE(w.lbUeberschrift->text(), QString("Rechnungsjournal drucken"));
        // Dates default to the start of the current year through today.
        QCOMPARE(w.eDatumVon->date(), QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(w.eDatumBis->date(), QDate::currentDate());
        QCOMPARE(w.cbBehandler->count(), 2);
        // The status combo holds 11 entries.
        QCOMPARE(w.cbStatus->count(), 11);
        w.cbBehandler->setCurrentIndex(1);
        w.cbStatus->setCurrentText("Storniert");
        w.cbZahlungsweise->setCurrentIndex(1);
        const JournalSelection s = w.selection();
        // Only the second practitioner named: listed first, filtering number 0.
        QCOMPARE(s.practitioner, 0);
        QCOMPARE(s.practitionerName, QString("Markus Feldmann"));
        QCOMPARE(s.status, 9);
        QCOMPARE(s.payment, 1);
        if (!shots.isEmpty())
            w.grab().save(shots + "/journal.png");
        // The date menu sets both dates.
        const QList<QAction *> entries = w.btDatum->menu()->actions();
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries.first()->text(), QString("Heute"));
        entries.at(3)->trigger(); // "Jahr"
        QCOMPARE(w.eDatumVon->date(), QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(w.eDatumBis->date(), QDate(QDate::currentDate().year(), 12, 31));
        entries.last()->trigger(); // "Alle": first to last invoice
        DbQuery q(dmData().DataBase, "SELECT MIN(Datum) AS A, MAX(Datum) AS B FROM rechnungen");
        QVERIFY(q.openFirst());
        QCOMPARE(w.eDatumVon->date(), q.asDate("A"));
        QCOMPARE(w.eDatumBis->date(), q.asDate("B"));
        // The overview dialog has its own heading and a disabled payment combo.
        TfrmPrintRechnungsjournal o(true);
        QCOMPARE(o.lbUeberschrift->text(), QString("Rechnungsübersicht drucken"));
        QVERIFY(!o.cbZahlungsweise->isEnabled());
        o.cbZahlungsweise->setCurrentIndex(2);
        // Even when its index changes, the overview ignores the payment combo and reports 0.
        QCOMPARE(o.selection().payment, 0);
    }

    void invoiceDialog()
    {
        // The current number is shown in the radio text.
        TfrmPrintRechnungen w("RE-0042");
        QCOMPARE(w.rbAktuell->text(), QString(" Aktuelle Rechnung (RE-0042)"));
        QVERIFY(w.rbAktuell->isChecked());
        // The number fields start with the prefix "RE-"; keys typed into them append to it.
        QCOMPARE(w.eNummerVon->text(), QString("RE-"));
        // The start date defaults to 30 days ago.
        QCOMPARE(w.eDatumVon->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(w.cbFormular->itemText(0), QString("Rechnung -  Standardformular"));
        QCOMPARE(w.selection().kind, InvoiceSelection::Kind::Current);
        QCOMPARE(w.selection().templateName, QString("Rechnung"));
        // Typing into a number field switches to the number choice.
        QTest::keyClicks(w.eNummerBis, "0050");
        QVERIFY(w.rbNummer->isChecked());
        QCOMPARE(w.selection().numberTo, QString("RE-0050"));
        // Changing a date switches to the date choice.
        w.eDatumVon->setDate(QDate(2025, 2, 1));
        QVERIFY(w.rbDatum->isChecked());
        // Index 1 is the B form.
        w.cbFormular->setCurrentIndex(1);
        QCOMPARE(w.selection().templateName, QString("Rechnung B"));
        QCOMPARE(w.selection().kind, InvoiceSelection::Kind::ByDate);
        if (!shots.isEmpty())
            w.grab().save(shots + "/rechnungen.png");
    }

    void patientFormDialog()
    {
        TfrmPrintPatientFormular w("Patienten Namenliste");
        QCOMPARE(w.lbFormular->text(), QString("Formular: Patienten Namenliste"));
        QCOMPARE(w.gbPatienten->title(), QString(" Patienten auswählen  "));
        PatientSelection s = w.selection();
        // Without input every optional filter is empty and the doctor text blank.
        QVERIFY(!s.idFrom && !s.birthYear && !s.priceGroup && s.doctor.isEmpty());
        // Index 3 selects male patients.
        w.cbPatientengruppe->setCurrentIndex(3);
        w.ePatNrVon->setText("12");
        w.eGeburtsjahr->setText("1971");
        // Surrounding spaces are trimmed.
        w.eHausarzt->setText(" Dr. Berg ");
        // "0" gives price group 0, which is set, unlike an empty field.
        w.cbGebuehrengruppe->setCurrentText("0");
        s = w.selection();
        QCOMPARE(s.group, PatientSelection::Group::Male);
        QCOMPARE(*s.idFrom, qint64(12));
        // The upper bound stays unset when left empty.
        QVERIFY(!s.idTo);
        QCOMPARE(*s.birthYear, 1971);
        QCOMPARE(s.doctor, QString("Dr. Berg"));
        QCOMPARE(*s.priceGroup, 0);
        if (!shots.isEmpty())
            w.grab().save(shots + "/patientformular.png");
    }

    // The delivered patient forms: cards and printer labels one page per patient, lists and the
    // label sheet walk the patients on shared pages.
    void patientForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("pagePerPatient");
        // The view column names the view placed once per patient.
        QTest::newRow("Karteikarte") << "Patientenkarteikarte" << "Nummer" << true;
        QTest::newRow("Etikettendrucker") << "Adressetiketten (Etikettendrucker)" << "Empfaenger" << true;
        QTest::newRow("A4-Bogen") << "Adressetiketten (DIN A4-Bogen)" << "Empfaenger" << false;
        QTest::newRow("Adressenliste") << "Patienten Adressenliste" << "Name" << false;
        QTest::newRow("Namenliste") << "Patienten Namenliste" << "Name" << false;
        QTest::newRow("Checkliste") << "Patienten Checkliste" << "Name" << false;
    }

    void patientForms()
    {
        QFETCH(QString, form);
        QFETCH(QString, view);
        QFETCH(bool, pagePerPatient);
        // An empty selection means all patients.
        printJobHooks().patientDialog = [](const QString &) { return std::optional<PatientSelection>(PatientSelection()); };
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, form);
        });
        PrintJobs::RunJob(form);
        QCOMPARE(runs.size(), 1);
        DbQuery n(dmData().DataBase, "SELECT COUNT(*) AS N FROM patienten");
        QVERIFY(n.openFirst());
        const int patients = int(n.asInteger("N"));
        QCOMPARE(runs[0].boxes.count(view), patients);
        // Cards and printer labels give one page per patient; lists and the A4 sheet share pages,
        // so fewer pages than patients.
        if (pagePerPatient)
            QCOMPARE(runs[0].pages, patients);
        else
            QVERIFY(runs[0].pages < patients);
        QVERIFY2(!runs[0].text.contains("[Patient.") && !runs[0].text.contains("[Praxis."), qPrintable(runs[0].text.left(400)));
        // The first patient in name order is on the first page.
        DbQuery first(dmData().DataBase, "SELECT Name FROM patienten ORDER BY Name, Vorname");
        QVERIFY(first.openFirst());
        QVERIFY(runs[0].text.contains(first.asString("Name")));
    }

    // The delivered record forms print the patient and, for prescriptions, the prescription record.
    void recordForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Rezept") << "Rezept" << QStringList{"Rp.", "Naturheilpraxis am Lindenhof", "Kaltenbach, Petra", "3x täglich 10 Tropfen", "01.02.26"};
        QTest::newRow("Heilmittel") << "Rezept Heilmittel" << QStringList{"Kaltenbach, Petra", "19.11.71", "3x täglich 10 Tropfen"};
        QTest::newRow("Privat") << "Rezept Privat" << QStringList{"Privatrezept", "Bahnhofstraße 57", "01.02.26"};
        QTest::newRow("Bescheinigung") << "Behandlungsbescheinigung"
                                       << QStringList{"Petra Kaltenbach, geboren am 19.11.1971, am 03.02.2026 von 08:30 bis 09:15 Uhr",
                                                      "Freiburg im Breisgau, "};
    }

    void recordForms()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, expected);
        // Stands in for the prescription record: Text and Datum are answered in any case, every
        // other member is empty.
        ReportVariables::setFamily("Rezept", [](const QString &member) {
            return member.compare("Text", Qt::CaseInsensitive) == 0 ? QString("Tinctura Arnicae\n3x täglich 10 Tropfen")
                : member.compare("Datum", Qt::CaseInsensitive) == 0 ? QString("01.02.26") : QString();
        });
        // Fills the three treatment fields only for a page with exactly three fields; any other
        // page makes the asker return false.
        Report::setDialogAsker([](const DialogPage &page, QMap<QString, QString> &values) {
            if (page.fields.size() != 3)
                return false;
            // These values appear unchanged in the certificate text.
            values["eBehandlungDatum"] = "03.02.2026";
            values["eBehandlungVon"] = "08:30";
            values["eBehandlungBis"] = "09:15";
            return true;
        });
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, form);
        });
        PrintJobs::PrintRecordForm(form, true, 11);
        // Reset before the checks, since a failing check leaves the function at once.
        ReportVariables::setFamily("Rezept", nullptr);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].pages, 1);
        for (const QString &e : expected)
            QVERIFY2(runs[0].text.contains(e), qPrintable(e + " in " + runs[0].text));
        QVERIFY2(!runs[0].text.contains('['), qPrintable(runs[0].text));
    }

    // A long invoice runs over pages: the position heading repeats, the footer with the bank data
    // stands on every page, the total and payment text once at the end.
    void longInvoiceRunsOverPages()
    {
        // 45 positions of 1 × 10,00: every third gets a date (i=0 gives 01.03.2025, i=3 gives
        // 02.03.2025), ziffer 20.0 to 20.6, and every fifth a long description.
        PositionsGrid grid;
        for (int i = 0; i < 45; ++i)
            grid.appendPosition(i % 3 ? QString() : QString("%1.03.2025").arg(1 + i / 3, 2, 10, QChar('0')), "20." + QString::number(i % 7),
                                i % 5 ? "Injektion, intramuskulär" : "Eingehende, das gewöhnliche Maß übersteigende Untersuchung einschließlich Beratung",
                                "", "1", "10,00");
        const qint64 id = invoiceId("RE-0001");
        DbQuery u(dmData().DataBase, "UPDATE rechnungen SET Leistungen=:L, Rechnungsbetrag=:B WHERE ID=:ID");
        u.bind("L", grid.toBlob());
        // The raw amount prints as 450,00 €, the sum of 45 × 10,00, as checked at the end.
        u.bind("B", Money::fromRaw(4500000));
        u.bind("ID", id);
        u.exec();
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), boxNames(w.report().prepared()),
                        w.report().prepared().pageCount(), w.templatePath()};
            shoot(w, "Rechnung lang");
        });
        PrintJobs::PrintInvoice(id, "Rechnung");
        QCOMPARE(runs.size(), 1);
        const int pages = runs[0].pages;
        QVERIFY(pages >= 2);
        QCOMPARE(runs[0].boxes.count("PBeschreibung"), 45);
        // The bank footer appears on every page; the position heading on each page but one; the
        // total once.
        QCOMPARE(runs[0].boxes.count("FussBank"), pages);
        QCOMPARE(runs[0].boxes.count("FKLeistung"), pages - 1);
        QCOMPARE(runs[0].boxes.count("Summe"), 1);
        // Page numbers read "Seite n von N" with the total count.
        QVERIFY(runs[0].text.contains("Seite 2 von " + QString::number(pages)));
        QVERIFY(runs[0].text.contains("450,00 €"));
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// test.
QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
