// The quick lists: the five fixed list layouts run by the print jobs, composed over a practice of
// known patients, doctors, insurers and invoices, and their preview window.
#include "../data/DataFixture.h"
#include "db/DbQuery.h"
#include "db/DbTransaction.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "printing/PrintJobs.h"
#include "printing/QuickLists.h"
#include "printing/ReportOutput.h"
#include "printing/ReportPreview.h"
#include "printing/TfrmVKQRPreview.h"
#include "util/Money.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

namespace {

// What one preview showed.
struct Shown {
    // Filled in init's modal runner, once for each preview the job opens: the window title, a copy
    // of its prepared pages and the two status bar texts.
    QString caption;
    PreparedReport pages;
    QString statusPages;
    QString statusProgress;
    // Each flag is taken as "not hidden", so it says whether the button is laid out to show, not
    // whether it is enabled. A default Shown, which run returns when no preview or more than one
    // opened, has all three false.
    bool priorShown = false;
    bool nextShown = false;
    bool printShown = false;
};

// The texts of the boxes of that name, in page order.
QStringList texts(const PreparedReport &report, const QString &box)
{
    // Walks every page, band and box in print order, so a box repeated on each page gives one
    // entry per page. A name that never occurs gives an empty list, while a box that is present
    // with no text gives one empty string, as the lbSeite checks rely on.
    QStringList out;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &b : band.boxes)
                if (b.name == box)
                    out << b.text;
    return out;
}

// Wraps the page in a throwaway report so that the page-level query shares the walk above.
QStringList texts(const PreparedPage &page, const QString &box)
{
    PreparedReport one;
    one.pages << page;
    return texts(one, box);
}

// Band names of one page in print order, used to check which bands open and close each page.
QStringList bandNames(const PreparedPage &page)
{
    QStringList out;
    for (const PreparedBand &band : page.bands)
        out << band.name;
    return out;
}

// The detail rows: the named boxes of each data band, joined by " | ".
QStringList rows(const PreparedReport &report, const QStringList &boxes)
{
    // Only the Gruppe and Zeilen bands count; titles, headings, sums and footers are skipped.
    QStringList out;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands) {
            if (band.name == QLatin1String("Gruppe")) {
                // A group header becomes "# " plus the text of its first box; value(0) yields an
                // empty box if the band has none.
                out << "# " + band.boxes.value(0).text;
                continue;
            }
            if (band.name != QLatin1String("Zeilen"))
                continue;
            // Cells follow the order of the boxes argument, not the band's own order. A requested
            // name missing from the band adds no cell, so the joined row gets shorter instead of
            // getting an empty cell.
            QStringList cells;
            for (const QString &name : boxes)
                for (const PreparedBox &b : band.boxes)
                    if (b.name == name)
                        cells << b.text;
            out << cells.join(" | ");
        }
    return out;
}

// Counts the page objects in the raw PDF file, or returns -1 if the file cannot be read.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The negative lookahead keeps "/Type /Pages" tree nodes out of the count, so only single
    // pages match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 maps each byte to one character, so binary streams in the file cannot break the
    // decoding.
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace

class TestQuickLists : public QObject {
    Q_OBJECT

    DataFixture fx;
    // Each preview opened during a job appends one entry here; run clears it first.
    QList<Shown> shown;
    // Target folder for PDF snapshots, taken from VELTANA_SHOTS; when it is empty, shoot writes
    // nothing.
    QString shots;
    // Optional step run inside the modal runner after the preview has been recorded, so a test can
    // drive the live window. init resets it to nullptr.
    std::function<void(TfrmVKQRPreview &)> inWindow;

    // Binds the values by position as P0, P1 and so on, which must match the :P0 style
    // placeholders in the SQL.
    void exec(const QString &sql, const QList<QVariant> &values)
    {
        DbQuery q(dmData().DataBase, sql);
        for (int i = 0; i < values.size(); ++i)
            q.bind(QStringLiteral("P%1").arg(i), values.at(i));
        q.exec();
    }

    // An invalid birth date is stored as null. A doctor or insurer of 0 matches no row in aerzte
    // or versicherungen, whose IDs are 1 and 2.
    void patient(qint64 id, const QString &name, const QString &first, const QString &sex, const QDate &born,
                 const QString &street, const QString &zip, const QString &place, const QString &phone, int doctor,
                 int insurer)
    {
        exec("INSERT INTO patienten (ID, Name, Vorname, Geschlecht, Geburtsdatum, Strasse, PLZ, Ort, Telefon_Privat,"
             " HausarztID, KrankenkasseID) VALUES (:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10)",
             {id, name, first, sex, born.isValid() ? QVariant(born) : QVariant(), street, zip, place, phone, doctor, insurer});
    }

    // The cents go through Money so that the column holds Money's raw fixed-point value, not a
    // plain cent count.
    void invoice(const QString &number, qint64 patientId, const QDate &date, qint64 cents, int status,
                 const QString &diagnosis = QString())
    {
        exec("INSERT INTO rechnungen (Rechnungsnummer, PatientID, Datum, Rechnungsbetrag, Status, Diagnose)"
             " VALUES (:P0,:P1,:P2,:P3,:P4,:P5)",
             {number, patientId, date, Money::fromCents(cents).raw(), status, diagnosis});
    }

    // Runs a job through the print jobs with the quick lists installed.
    Shown run(const QString &job)
    {
        // Only previews opened by this job are counted. With none or several, a default Shown is
        // returned, so later checks fail instead of reading stale data.
        shown.clear();
        PrintJobs::RunJob(job);
        if (shown.size() != 1)
            return Shown();
        return shown.first();
    }

    void shoot(const PreparedReport &pages, const QString &name)
    {
        if (!shots.isEmpty())
            ReportOutput::writePdf(pages, shots + "/" + name + ".pdf", PdfOptions());
    }

    // IDs start at 100 so they stay clear of the fixture patients 1 to 4. Zero-padded names
    // (Muster000, Muster001, ...) sort in number order. Every patient lives in Köln with doctor 1
    // and insurer 1, and each optional invoice is open, with 1000 + i cents.
    void manyPatients(int count, bool withInvoices)
    {
        // All inserts share one transaction, committed at the end.
        DbTransaction tx(dmData().DataBase);
        for (int i = 0; i < count; ++i) {
            const qint64 id = 100 + i;
            patient(id, QStringLiteral("Muster%1").arg(i, 3, 10, QLatin1Char('0')), "Max", "M", QDate(1960, 1, 1),
                    "Weg 1", "50667", "Köln", "", 1, 1);
            if (withInvoices)
                invoice(QStringLiteral("M%1").arg(id), id, QDate(2026, 4, 1), 1000 + i, 0);
        }
        tx.commit();
    }

private slots:
    void init()
    {
        fx.setUp();
        shots = qEnvironmentVariable("VELTANA_SHOTS");
        fx.layDown("Test");
        QVERIFY(fx.open("Test"));
        Praxis().Name1 = QStringLiteral("Naturheilpraxis Sonnenhof");
        Prog().ProgramTitle = QStringLiteral("TVK Veltana");
        Prog().ProductVersion = QStringLiteral("1.4.18.3");
        exec("INSERT INTO aerzte (ID, Name) VALUES (1, 'Dr. Adler'), (2, 'Dr. Berg')", {});
        exec("INSERT INTO versicherungen (ID, Name) VALUES (1, 'AOK Test'), (2, 'Barmer Test')", {});
        // Zander has no birth date and no doctor, and Schmidt has no insurer, so each is missing
        // from one grouped list. Zander also has no invoice and so is missing from the turnover
        // list.
        patient(1, "Müller", "Anna", "W", QDate(1970, 2, 1), "Hauptstr. 1", "10115", "Berlin", "030 111", 1, 1);
        patient(2, "Schmidt", "Bernd", "M", QDate(1965, 7, 15), "Ringweg 5", "80331", "München", "", 2, 0);
        patient(3, "Zander", "Clara", "W", QDate(), "Am Markt 3", "10117", "Berlin", "", 0, 2);
        patient(4, "Bauer", "Dieter", "M", QDate(1980, 12, 24), "Bahnhofstr. 9", "80333", "München", "089 222", 1, 2);
        // Patient 1 has 100,00 + 50,50 (cancelled) + 25,00 = 17550 cents, patient 2 has 30000 and
        // patient 4 has 1000. This gives the turnover order 2, 1, 4.
        invoice("R1", 1, QDate(2026, 1, 10), 10000, 0, "Rückenschmerzen");
        invoice("R2", 1, QDate(2026, 3, 5), 5050, InvoiceStatus::Cancelled, "Migräne");
        invoice("R3", 1, QDate(2026, 2, 1), 2500, InvoiceStatus::Paid);
        invoice("R4", 2, QDate(2026, 1, 20), 30000, 1);
        invoice("R5", 4, QDate(2026, 1, 20), 1000, 0);
        // Cleared after the data setup so that the dialog checks see only what the job itself
        // shows.
        fx.dialogs->clear();
        // Hooks and print context go back to their defaults before the quick lists are installed,
        // so every test starts from the same job setup.
        printJobHooks() = PrintJobHooks();
        printContext() = PrintContext();
        installQuickLists();
        inWindow = nullptr;
        // Replaces the modal run of the preview. It records what the window shows, then hands the
        // window to inWindow, and returns without user input.
        TfrmVKQRPreview::setModalRunner([this](TfrmVKQRPreview &w) {
            Shown s;
            s.caption = w.windowTitle();
            s.pages = w.prepared();
            s.statusPages = w.statusPageText();
            s.statusProgress = w.statusProgressText();
            s.priorShown = !w.btPrior->isHidden();
            s.nextShown = !w.btNext->isHidden();
            s.printShown = !w.btPrint->isHidden();
            shown << s;
            if (inWindow)
                inWindow(w);
        });
    }

    void cleanup()
    {
        // The runner and printer dialog overrides are removed, and the hooks reset, before the
        // fixture is torn down.
        TfrmVKQRPreview::setModalRunner(nullptr);
        ReportOutput::setPrinterDialog(nullptr);
        printJobHooks() = PrintJobHooks();
        fx.tearDown();
        resetPraxis();
        resetPatient();
    }

    void jobNames_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        // The kind is stored as an int and cast back to QuickLists::Kind in the test.
        QTest::newRow("Orte") << "Patientenliste nach Orten" << int(QuickLists::Kind::ByPlace) << "Patienten nach Orten";
        QTest::newRow("Hausärzte") << "Patientenliste nach Hausärzten" << int(QuickLists::Kind::ByDoctor)
                                   << "Patienten nach Hausärzten";
        QTest::newRow("Versicherungen") << "Patientenliste nach Versicherungen" << int(QuickLists::Kind::ByInsurer)
                                        << "Patienten nach Versicherungen";
        QTest::newRow("Umsatz") << "Patientenliste nach Umsatz" << int(QuickLists::Kind::ByTurnover)
                                << "Patienten nach Umsatz";
        QTest::newRow("Rechnungen") << "Rechnungsübersicht Patient" << int(QuickLists::Kind::PatientInvoices)
                                    << "Rechnungsübersicht";
    }

    // Each job opens its list with the practice, the title, the headings and the page footer.
    void jobNames()
    {
        QFETCH(QString, job);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QCOMPARE(QuickLists::kindOf(job), std::optional<QuickLists::Kind>(QuickLists::Kind(kind)));
        QCOMPARE(QuickLists::title(QuickLists::Kind(kind)), title);
        // The invoice overview lists one patient's invoices, so a current patient is set for every
        // row.
        printContext().patientId = 1;
        const Shown s = run(job);
        QCOMPARE(s.caption, title);
        QVERIFY(!s.pages.isEmpty());
        QCOMPARE(texts(s.pages, "lbPraxis"), QStringList{"Naturheilpraxis Sonnenhof"});
        QCOMPARE(texts(s.pages, "lbTitel"), QStringList{title});
        QCOMPARE(texts(s.pages, "lbProgramm"), QStringList{"TVK Veltana 1.4.18.3"});
        // The page count text is singular here, " 1  Seite", and plural, " N  Seiten", for longer
        // lists.
        QCOMPARE(s.statusPages, QString(" 1  Seite"));
        QCOMPARE(s.statusProgress, QString("100%"));
        // Only the turnover list leaves out the page number on its first page.
        const bool turnover = QuickLists::Kind(kind) == QuickLists::Kind::ByTurnover;
        QCOMPARE(texts(s.pages, "lbSeite"), QStringList{turnover ? QString() : QString("Seite 1")});
        // No message dialog, because every list has rows in the fixture data.
        QVERIFY(fx.dialogs->shown().isEmpty());
        shoot(s.pages, job);
        // A job name outside the five gives no kind.
        QVERIFY(!QuickLists::kindOf("Rechnungsjournal"));
    }

    void headings_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("headings");
        // The leading and trailing spaces are part of the printed headings.
        const QStringList patients{" Name", "Ort", "Telefon", "Pat.-Nr. "};
        QTest::newRow("Orte") << "Patientenliste nach Orten"
                              << QStringList{" Patient  [Pat.-Nr.]", "Anschrift", "Telefon", "Pat.-Nr. "};
        QTest::newRow("Hausärzte") << "Patientenliste nach Hausärzten" << patients;
        QTest::newRow("Versicherungen") << "Patientenliste nach Versicherungen" << patients;
        // Two columns of records, each with its headings.
        QTest::newRow("Umsatz") << "Patientenliste nach Umsatz"
                                << QStringList{" Patient  [Pat.-Nr.]", "Umsatz", " Patient  [Pat.-Nr.]", "Umsatz"};
        QTest::newRow("Rechnungen") << "Rechnungsübersicht Patient"
                                    << QStringList{"Rech-Datum", "Rech-Nr.", "Rechnungsbetrag", "Status", "Diagnose"};
    }

    void headings()
    {
        QFETCH(QString, job);
        QFETCH(QStringList, headings);
        printContext().patientId = 1;
        const Shown s = run(job);
        // The checks below read the first page only, so the list must fit on one page.
        QCOMPARE(s.pages.pageCount(), 1);
        QStringList got;
        // startsWith also takes in the invoice overview's first-page band "SpaltenErsteSeite" and
        // both heading sets of the turnover list's two columns.
        for (const PreparedBand &band : s.pages.pages.first().bands)
            if (band.name.startsWith("Spalten"))
                for (const PreparedBox &b : band.boxes)
                    if (b.name.startsWith("lbSpalte"))
                        got << b.text;
        QCOMPARE(got, headings);
    }

    // The grouped lists print each group's value once, above its rows; patients without a house
    // doctor or insurer are not listed.
    void groupedLists_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("expected");
        // Addresses read street, four spaces, then zip and place; ", Tel. " and the number follow
        // only when a phone is stored.
        QTest::newRow("Orte") << "Patientenliste nach Orten" << QStringList{"Patient", "Anschrift"}
                              << QStringList{"# Berlin",
                                             "Zander, Clara [3] | Am Markt 3    10117 Berlin",
                                             "Müller, Anna [1] | Hauptstr. 1    10115 Berlin, Tel. 030 111",
                                             "# München",
                                             "Bauer, Dieter [4] | Bahnhofstr. 9    80333 München, Tel. 089 222",
                                             "Schmidt, Bernd [2] | Ringweg 5    80331 München"};
        // Rows read name, six spaces, sex in lower case, two spaces, then birth date. Zander's
        // missing date leaves the space after "w" empty in the insurer list.
        QTest::newRow("Hausärzte") << "Patientenliste nach Hausärzten" << QStringList{"ID", "Name", "Ort"}
                                   << QStringList{"# Dr. Adler",
                                                  "4 | Bauer, Dieter      m  24.12.1980 | München",
                                                  "1 | Müller, Anna      w  01.02.1970 | Berlin",
                                                  "# Dr. Berg",
                                                  "2 | Schmidt, Bernd      m  15.07.1965 | München"};
        QTest::newRow("Versicherungen") << "Patientenliste nach Versicherungen" << QStringList{"ID", "Name", "Ort"}
                                        << QStringList{"# AOK Test",
                                                       "1 | Müller, Anna      w  01.02.1970 | Berlin",
                                                       "# Barmer Test",
                                                       "4 | Bauer, Dieter      m  24.12.1980 | München",
                                                       "3 | Zander, Clara      w   | Berlin"};
    }

    void groupedLists()
    {
        QFETCH(QString, job);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, expected);
        const Shown s = run(job);
        QCOMPARE(rows(s.pages, boxes), expected);
        // The places list is left out of the alignment check on the ID box.
        if (job != "Patientenliste nach Orten") {
            // The number stands right-aligned under "Pat.-Nr. ".
            for (const PreparedBand &band : s.pages.pages.first().bands)
                for (const PreparedBox &b : band.boxes)
                    if (b.name == "ID")
                        QCOMPARE(b.style.align, HAlign::Right);
        }
    }

    // Turnover: highest first, as money; patients without invoices are left out; cancelled
    // invoices count as the query sums them.
    void turnover()
    {
        const Shown s = run("Patientenliste nach Umsatz");
        // Müller's 17550 cents are 10000 + 5050 + 2500, so the cancelled R2 is included. Zander,
        // with no invoice, gets no row.
        QCOMPARE(rows(s.pages, {"Patient", "Umsatz"}),
                 (QStringList{"Schmidt, Bernd [2] | " + Money::fromCents(30000).text(),
                              "Müller, Anna [1] | " + Money::fromCents(17550).text(),
                              "Bauer, Dieter [4] | " + Money::fromCents(1000).text()}));
        // Its only page carries no page number, but the program line.
        QCOMPARE(texts(s.pages, "lbSeite"), QStringList{QString()});
        QCOMPARE(texts(s.pages, "lbProgramm"), QStringList{"TVK Veltana 1.4.18.3"});
    }

    // Over several pages the turnover list numbers its pages from the second on, and its records
    // fill two columns.
    void turnoverPages()
    {
        // 180 patients with invoices plus the three fixture patients with invoices give the 183
        // detail bands counted below.
        manyPatients(180, true);
        const Shown s = run("Patientenliste nach Umsatz");
        QVERIFY(s.pages.pageCount() >= 2);
        QCOMPARE(texts(s.pages.pages[0], "lbSeite"), QStringList{QString()});
        // Page index i shows "Seite i+1", so the second page reads "Seite 2".
        for (int i = 1; i < s.pages.pageCount(); ++i)
            QCOMPARE(texts(s.pages.pages[i], "lbSeite"), QStringList{QString("Seite %1").arg(i + 1)});
        QSet<int> lefts;
        int details = 0;
        for (const PreparedPage &page : s.pages.pages)
            for (const PreparedBand &band : page.bands)
                if (band.name == "Zeilen") {
                    // Rounding the left edge to whole units gives one value per column, so two
                    // values mean the records fill both columns.
                    lefts.insert(qRound(band.rect.left()));
                    ++details;
                }
        QCOMPARE(details, 183);
        QCOMPARE(lefts.size(), 2);
        QCOMPARE(s.statusPages, QString(" %1  Seiten").arg(s.pages.pageCount()));
        QVERIFY(s.priorShown && s.nextShown && s.printShown);
        shoot(s.pages, "Umsatz lang");
    }

    // A long list repeats title and headings on every page and numbers every page.
    void longListRepeatsHeadings()
    {
        // 120 patients in Köln plus the four fixture patients give the 124 rows counted below.
        manyPatients(120, false);
        const Shown s = run("Patientenliste nach Orten");
        QVERIFY(s.pages.pageCount() >= 2);
        int listed = 0;
        for (int i = 0; i < s.pages.pageCount(); ++i) {
            const PreparedPage &page = s.pages.pages[i];
            const QStringList bands = bandNames(page);
            // Every page, not only the first, opens with the title and the headings and closes
            // with the footer.
            QCOMPARE(bands.mid(0, 2), (QStringList{"Titel", "Spalten"}));
            QCOMPARE(bands.last(), QString("Fuss"));
            QCOMPARE(texts(page, "lbSeite"), QStringList{QString("Seite %1").arg(i + 1)});
            listed += int(bands.count("Zeilen"));
        }
        QCOMPARE(listed, 124);
        // Köln's header is printed once, the other places' too.
        QCOMPARE(texts(s.pages, "lbGruppe"), (QStringList{"Berlin", "Köln", "München"}));
    }

    // A patient's invoices: header lines, one row per invoice, newest first, and the sum of all
    // listed amounts, cancelled ones included.
    void patientInvoices()
    {
        // Filling patient 1's billing fields makes the billing address box print; its lines are
        // joined with "\n" below a "Rechnungsanschrift:" heading.
        exec("UPDATE patienten SET RGAnrede='Frau', RGName1='Versicherung Nord', RGStrasse='Postfach 9', RGPLZ='20095',"
             " RGOrt='Hamburg' WHERE ID=1", {});
        printContext().patientId = 1;
        const Shown s = run("Rechnungsübersicht Patient");
        QCOMPARE(s.caption, QString("Rechnungsübersicht"));
        QCOMPARE(texts(s.pages, "lbPatientNr"), QStringList{"Patient-Nr.  1"});
        QCOMPARE(texts(s.pages, "lbPatient"), QStringList{"Anna Müller, geb. 01.02.1970  [w]"});
        const QString address = texts(s.pages, "lbAnschrift").value(0);
        // One line break each, as the patient record writes the address.
        QVERIFY2(!address.contains('\r') && !address.contains("\n\n"), qPrintable(address));
        QVERIFY2(address.contains("Müller") && address.contains("10115 Berlin"), qPrintable(address));
        QCOMPARE(texts(s.pages, "lbRechnungsanschrift"),
                 QStringList{"Rechnungsanschrift:\nFrau\nVersicherung Nord\nPostfach 9\n20095 Hamburg"});
        // Rows are newest first: 05.03, 01.02, 10.01. R3 has no diagnosis, so its last cell is
        // empty.
        QCOMPARE(rows(s.pages, {"Datum", "Rechnungsnummer", "Rechnungsbetrag", "Status", "Diagnose"}),
                 (QStringList{"05.03.2026 | R2 | " + Money::fromCents(5050).text() + " | " + StatusCode(9) + " | Migräne",
                              "01.02.2026 | R3 | " + Money::fromCents(2500).text() + " | " + StatusCode(6) + " | ",
                              "10.01.2026 | R1 | " + Money::fromCents(10000).text() + " | " + StatusCode(0)
                                  + " | Rückenschmerzen"}));
        QCOMPARE(texts(s.pages, "lbSumme"), QStringList{"Summe:  " + Money::fromCents(17550).text()});
        // The sum comes once, after the last row.
        QCOMPARE(bandNames(s.pages.pages.last()).mid(bandNames(s.pages.pages.last()).lastIndexOf("Zeilen") + 1),
                 (QStringList{"Summe", "Fuss"}));
        // Each run starts its sum at 0.
        const Shown again = run("Rechnungsübersicht Patient");
        QCOMPARE(texts(again.pages, "lbSumme"), QStringList{"Summe:  " + Money::fromCents(17550).text()});
        shoot(s.pages, "Rechnungsübersicht");
    }

    void statusCodes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("code");
        QTest::newRow("offen") << QVariant(0) << StatusCode(0);
        QTest::newRow("Mahnung 2") << QVariant(2) << StatusCode(2);
        QTest::newRow("storniert") << QVariant(9) << StatusCode(9);
        // A stored text that is no number and a null value both print an empty status.
        QTest::newRow("keine Zahl") << QVariant(QString("xx")) << QString();
        QTest::newRow("leer") << QVariant() << QString();
    }

    // The status prints as its two-letter code; a status that is no number prints nothing.
    void statusCodes()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, code);
        // Patient 4 has only invoice R5, so the status and sum checks see one row.
        exec("UPDATE rechnungen SET Status=:P0 WHERE PatientID=4", {stored});
        printContext().patientId = 4;
        const Shown s = run("Rechnungsübersicht Patient");
        QCOMPARE(texts(s.pages, "Status"), QStringList{code});
        // Without billing fields no billing address is printed.
        QCOMPARE(texts(s.pages, "lbRechnungsanschrift"), QStringList{QString()});
        QCOMPARE(texts(s.pages, "lbSumme"), QStringList{"Summe:  " + Money::fromCents(1000).text()});
    }

    // A long invoice list: the patient's lines on the first page only, the headings on every page,
    // the sum once at the end.
    void longInvoiceList()
    {
        DbTransaction tx(dmData().DataBase);
        qint64 cents = 0;
        for (int i = 0; i < 90; ++i) {
            // Ninety invoices L000 to L089 on consecutive days from 1 January 2025, with statuses
            // cycling from 0 to 9. The running total is 90 × 1234 + (0 + ... + 89) = 111060 + 4005
            // = 115065 cents.
            invoice(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), 2, QDate(2025, 1, 1).addDays(i), 1234 + i, i % 10);
            cents += 1234 + i;
        }
        tx.commit();
        printContext().patientId = 2;
        const Shown s = run("Rechnungsübersicht Patient");
        QVERIFY(s.pages.pageCount() >= 2);
        // The patient band and a separate heading band appear on the first page only.
        QCOMPARE(bandNames(s.pages.pages[0]).mid(0, 3), (QStringList{"Titel", "Patient", "SpaltenErsteSeite"}));
        for (int i = 1; i < s.pages.pageCount(); ++i) {
            QCOMPARE(bandNames(s.pages.pages[i]).mid(0, 2), (QStringList{"Titel", "Spalten"}));
            QVERIFY(!bandNames(s.pages.pages[i]).contains("Patient"));
        }
        // R4's 30000 cents are added to the loop total, giving 145065.
        QCOMPARE(texts(s.pages, "lbSumme"), QStringList{"Summe:  " + Money::fromCents(cents + 30000).text()});
        // The 90 new invoices plus R4.
        QCOMPARE(texts(s.pages, "Rechnungsnummer").size(), 91);
    }

    // The preview's page buttons, page count and clicks.
    void previewWindow()
    {
        manyPatients(120, false);
        int pages = 0;
        inWindow = [&pages](TfrmVKQRPreview &w) {
            pages = w.prepared().pageCount();
            // The window is shown so that clicks, page rectangles and resizing behave as on
            // screen.
            w.show();
            QCOMPARE(w.preview()->currentPage(), 0);
            QVERIFY(!w.btPrior->isEnabled());
            w.btNext->click();
            QCOMPARE(w.preview()->currentPage(), 1);
            QVERIFY(w.btPrior->isEnabled());
            w.btPrior->click();
            QCOMPARE(w.preview()->currentPage(), 0);
            w.btZoom100->click();
            QCOMPARE(w.preview()->zoomFactor(), 1.0);
            const QPoint onPage = w.preview()->pageRect(0).center();
            QTest::mouseClick(w.preview()->viewport(), Qt::LeftButton, {}, onPage);
            // A left click on the page zooms in by 0.1, from 1.0 to 1.1. The tolerance is needed
            // because 1.0 + 0.1 is not exactly 1.1 in floating point.
            QVERIFY(qAbs(w.preview()->zoomFactor() - 1.1) < 1e-9);
            QTest::mouseClick(w.preview()->viewport(), Qt::RightButton, {}, w.preview()->pageRect(0).center());
            QVERIFY(qAbs(w.preview()->zoomFactor() - 1.0) < 1e-9);
            w.btZoomPage->click();
            QCOMPARE(w.preview()->zoomMode(), ReportPreview::ZoomMode::WholePage);
            // The zoom buttons keep to the right edge: 5, 2 and 2 pixels apart.
            w.resize(900, 600);
            // Lets the resize apply before the button geometry is read.
            QCoreApplication::processEvents();
            const int right = w.btZoom100->parentWidget()->width();
            // QRect::right() is x + width - 1, hence the + 1 to get the edge just after the
            // button.
            QCOMPARE(w.btZoom100->geometry().right() + 1, right - 5);
            QCOMPARE(w.btZoomPage->geometry().right() + 1, w.btZoom100->x() - 2);
            QCOMPARE(w.btZoomWidth->geometry().right() + 1, w.btZoomPage->x() - 2);
            QCOMPARE(w.btClose->toolTip(), QString("Druckvorschau schließen ESC"));
        };
        const Shown s = run("Patientenliste nach Orten");
        QVERIFY(pages >= 2);
        QVERIFY(s.priorShown && s.nextShown && s.printShown);
        QCOMPARE(s.statusPages, QString(" %1  Seiten").arg(pages));
    }

    // A list of one page shows neither page button.
    void onePageHidesPageButtons()
    {
        const Shown s = run("Patientenliste nach Orten");
        QCOMPARE(s.pages.pageCount(), 1);
        QVERIFY(!s.priorShown);
        QVERIFY(!s.nextShown);
        QVERIFY(s.printShown);
    }

    // Printing: the printer dialog, then one full run of the list per copy; a cancelled dialog
    // prints nothing.
    void printing()
    {
        manyPatients(120, false);
        TestFolder out;
        int pages = 0;
        bool cancelled = true;
        bool printed = false;
        inWindow = [&](TfrmVKQRPreview &w) {
            pages = w.prepared().pageCount();
            // First a dialog that refuses, so printList must return false and leave the preview
            // unlocked.
            ReportOutput::setPrinterDialog([](QPrinter &) { return false; });
            cancelled = !w.printList();
            QVERIFY(!w.preview()->isLocked());
            ReportOutput::setPrinterDialog([&out](QPrinter &p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(out.file("liste.pdf"));
                // Two copies, so the PDF must hold twice the preview's page count.
                p.setCopyCount(2);
                return true;
            });
            printed = w.printList();
        };
        run("Patientenliste nach Orten");
        QVERIFY(pages >= 2);
        QVERIFY(cancelled);
        QVERIFY(printed);
        QCOMPARE(pdfPages(out.file("liste.pdf")), 2 * pages);
    }

    // Without rows the job tells and no list opens.
    void noRowsOpensNothing()
    {
        // With no invoices, the turnover list has no rows.
        exec("DELETE FROM rechnungen", {});
        const Shown s = run("Patientenliste nach Umsatz");
        QVERIFY(shown.isEmpty());
        // The job reports this in exactly one message and opens no preview.
        QCOMPARE(fx.dialogs->shown().size(), 1);
        QCOMPARE(fx.dialogs->shown().first().content, QString("Es sind keine Einträge im Patientenverzeichnis vorhanden."));
    }
};

QTEST_MAIN(TestQuickLists)
#include "tst_quicklists.moc"
