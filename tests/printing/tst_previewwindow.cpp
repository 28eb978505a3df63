/*
 * Tests the print preview window TfrmPreviewFR together with how invoice positions are read. init
 * lays down a practice, fills its address fields and inserts one doctor, one patient with that
 * doctor as family doctor and invoice R-0042 with two positions. It also swaps the mail launcher
 * for a recorder. Every Show* call runs the window's modal loop through the hook set with
 * setModalRunner, so most checks run inside that lambda while the window and its prepared report
 * are alive. The printer dialog is replaced the same way. Helpers find boxes in the prepared
 * report by name and build ReportClick values. cleanup clears every static hook, because the
 * lambdas capture the test object and its locals.
 */
#include "../data/DataFixture.h"
#include "ReportTestData.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "letters/MailHandOff.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/InvoicePositions.h"
#include "printing/ReportOutput.h"
#include "printing/TfrmFREditTextfeld.h"
#include "printing/TfrmPreviewFR.h"

#include <QDesktopServices>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QWheelEvent>
#include <QUrl>
#include <QPrinter>
#include <QTest>
#include <QToolButton>

// Takes the place of the desktop's PDF viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The list is held by reference, so it must outlive the catcher.
    explicit UrlCatcher(QStringList &urls) : m_urls(urls) {}
public Q_SLOTS:
    // The slot name matches the method name given to QDesktopServices::setUrlHandler.
    void open(const QUrl &url) { m_urls << url.toString(); }
private:
    QStringList &m_urls;
};

namespace {
// Builds an INSERT with one named parameter per map key and binds the values; QVariantMap keeps
// its keys sorted, so columns appear in alphabetical order.
qint64 insertRow(const QString &table, const QVariantMap &columns)
{
    QStringList names, params;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        params << ":" + it.key();
    }
    DbQuery q(dmData().DataBase, "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + params.join(", ") + ")");
    for (auto it = columns.begin(); it != columns.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // Returns the connection's last inserted ID, which the tests use as the new row's key.
    return dmData().DataBase.lastInsertId();
}

bool printedMark(qint64 invoiceId)
{
    DbQuery q(dmData().DataBase, "SELECT Druck FROM rechnungen WHERE ID=:ID");
    q.bind("ID", invoiceId);
    // False both when the invoice row is missing and when its Druck flag is unset.
    return q.openFirst() && q.asBool(0);
}

// One grid row: date, fee number, description, factor, count, price.
PositionsGrid gridOf(const QList<QStringList> &rows)
{
    // Row 0 is left empty and data starts at row 1, so the grid has one more row than given; a
    // missing cell reads as an empty string.
    PositionsGrid grid(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &c = rows.at(r);
        grid.setCell(r + 1, PositionsGrid::ColDatum, c.value(0));
        grid.setCell(r + 1, PositionsGrid::ColZiffer, c.value(1));
        grid.setCell(r + 1, PositionsGrid::ColBeschreibung, c.value(2));
        grid.setCell(r + 1, PositionsGrid::ColFaktor, c.value(3));
        grid.setCell(r + 1, PositionsGrid::ColAnzahl, c.value(4));
        grid.setCell(r + 1, PositionsGrid::ColPreis, c.value(5));
    }
    return grid;
}

QStringList rowsOf(const MemoryTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.fields().size(); ++c) {
            const QVariant v = t.value(r, c);
            // Money cells are shown with plainText, e.g. "41,00"; everything else with toString;
            // cells are joined by '|'.
            cells << (v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().plainText() : v.toString());
        }
        out << cells.join('|');
    }
    return out;
}

QString pageTexts(const PreparedReport &pages)
{
    return pages.textDump();
}

BoxRef findBox(const PreparedReport &pages, const QString &name)
{
    // Searches page by page, band by band, box by box, and returns the first box with that name; a
    // default BoxRef when none matches.
    for (int p = 0; p < pages.pageCount(); ++p)
        for (int b = 0; b < pages.pages.at(p).bands.size(); ++b)
            for (int x = 0; x < pages.pages.at(p).bands.at(b).boxes.size(); ++x)
                if (pages.pages.at(p).bands.at(b).boxes.at(x).name == name)
                    return BoxRef{p, b, x};
    return BoxRef{};
}

ReportClick clickOn(PreparedReport &pages, const QString &name, Qt::KeyboardModifiers modifiers = {})
{
    ReportClick c;
    c.box = findBox(pages, name);
    // The click carries the box's kind, text, checked state, tag and siblings; when no box matches
    // those fields keep their defaults.
    const PreparedBox *box = pages.box(c.box);
    if (box) {
        c.kind = box->kind;
        c.name = box->name;
        c.text = box->text;
        c.checked = box->checked;
        c.tag = box->tag;
        c.siblings = pages.siblings(c.box);
    }
    c.button = Qt::LeftButton;
    c.modifiers = modifiers;
    return c;
}
} // namespace

class TestPreviewWindow : public QObject {
    Q_OBJECT

    DataFixture fx;
    TestFolder out;
    qint64 doctor = 0;
    qint64 patient = 0;
    qint64 invoice = 0;
    QStringList mailArgs;
    int mails = 0;

    // Each invoice totals 8300 cents (83,00) for the same recipient, with Druck false so
    // printedMark starts out false.
    qint64 addInvoice(const QString &number, const QByteArray &blob, int status = 0)
    {
        return insertRow("rechnungen", {{"Rechnungsnummer", number}, {"Datum", QDate(2024, 3, 1)},
                                        {"PatientID", patient}, {"Status", status},
                                        {"Rechnungsbetrag", QVariant::fromValue(Money::fromCents(8300))},
                                        {"EmpfaengerAnrede", "Herr"}, {"EmpfaengerName1", "Max Muster"},
                                        {"EmpfaengerStrasse", "Weg 1"}, {"EmpfaengerPLZ", "10115"},
                                        {"EmpfaengerOrt", "Berlin"}, {"Patient", "Max Muster, 05.03.1970"},
                                        {"Leistungen", blob}, {"Druck", false}});
    }

private Q_SLOTS:
    void init()
    {
        fx.setUp();
        resetPraxis();
        resetRechnung();
        resetPatient();
        resetArzt();
        installPracticeHooks();
        fx.layDown("Praxis");
        QVERIFY(fx.open("Praxis"));
        Praxis().Name1 = "Naturheilpraxis Sonne";
        Praxis().Strasse = "Lindenweg 3";
        Praxis().PLZ = "10115";
        Praxis().Ort = "Berlin";
        Praxis().Telefon = "030 123";
        Praxis().EMail = "info@sonne.de";
        Praxis().Internet = "www.sonne.de";
        doctor = insertRow("aerzte", {{"Name", "Dr. Anna Berg"}});
        patient = insertRow("patienten", {{"Geschlecht", "M"}, {"Vorname", "Max"}, {"Name", "Muster"},
                                          {"Strasse", "Weg 1"}, {"PLZ", "10115"}, {"Ort", "Berlin"},
                                          {"EMail", "max@example.org"}, {"HausarztID", doctor}});
        const PositionsGrid grid = gridOf({{"01.03.2024", "1,3", "Beratung", "", "2", "20,50"},
                                           {"", "19.1", "Akupunktur", "2,3", "1", "10"}});
        invoice = addInvoice("R-0042", grid.toBlob());
        mails = 0;
        mailArgs.clear();
        // The recorder keeps the last argument list, counts the calls and reports success with 0.
        MailHandOff::setLauncher([this](const QString &, const QStringList &args) {
            mailArgs = args;
            ++mails;
            return 0;
        });
        // Points the cache folder into the fixture's home so cached files stay inside the test's
        // folder.
        qputenv("XDG_CACHE_HOME", fx.home->file("cache").toUtf8());
    }

    void cleanup()
    {
        TfrmPreviewFR::setModalRunner(nullptr);
        ReportOutput::setPrinterDialog(nullptr);
        MailHandOff::setLauncher(nullptr);
        fx.tearDown();
        resetPraxis();
        resetRechnung();
        resetPatient();
        resetArzt();
    }

    void positionRows()
    {
        // The table is opened before filling; fill returns how many grid rows became positions.
        auto table = InvoicePositions::createTable();
        table->open();
        const QString longText(300, QChar('x'));
        const PositionsGrid grid = gridOf({
            {"01.03.2024", "1,3", "Beratung", "", "2", "20,50"},  // empty factor: 1
            {"", "19.1", "Akupunktur", "2,3", "1", "10"},          // date of the row above
            {"05.03.2024", "", "", "", "1", "99"},                 // no description: not printed
            {"", "x", "Labor", "0", "zwei", "abc"},                // not numbers: 0; factor 0 counts 1
            {"", "", longText, "", "1", "1"},                      // long texts print in full
        });
        // Five grid rows give four positions, because the row without a description is left out.
        QCOMPARE(InvoicePositions::fill(*table, grid), 4);
        // Columns are date, number, description, count, factor, price, total. Row one: 2 x 20,50 x
        // factor 1 = 41,00. Row two: 1 x 10 x 2.3 = 23,00. The 05.03.2024 date of the dropped row
        // still carries down to the rows after it.
        QCOMPARE(rowsOf(*table), QStringList({
            "01.03.2024|1.3|Beratung|2|1|20,50|41,00",
            "01.03.2024|19.1|Akupunktur|1|2.3|10,00|23,00",
            "05.03.2024|x|Labor|0|1|0,00|0,00",
            "05.03.2024||" + longText + "|1|1|1,00|1,00",
        }));
    }

    void olderLayoutWithoutFactor()
    {
        // A version 1 grid with eight columns and no factor column: the factor is 1, and 3 x 5,00
        // gives 15,00.
        const QByteArray blob = R"({"format":"grid","version":1,"cols":8,"rows":2,"cells":[
            ["ID","Pos","Datum","Ziffer","Beschreibung","Anzahl","Preis","Gesamt"],
            ["","1","01.03.2024","1","Alt","3","5,00","15,00"]]})";
        const qint64 id = addInvoice("R-0001", blob);
        auto table = InvoicePositions::createTable();
        table->open();
        QString error;
        QVERIFY(InvoicePositions::loadInvoice(dmData().DataBase, id, *table, &error));
        QCOMPARE(error, QString());
        QCOMPARE(rowsOf(*table), QStringList{"01.03.2024|1|Alt|3|1|5,00|15,00"});
    }

    void loadingAnInvoiceFillsTheRecords()
    {
        auto table = InvoicePositions::createTable();
        table->open();
        // Loading also fills the global invoice, patient and doctor records from the invoice's
        // patient and that patient's family doctor.
        QVERIFY(InvoicePositions::loadInvoice(dmData().DataBase, invoice, *table));
        QCOMPARE(Rechnung().Rechnungsnummer, QString("R-0042"));
        QCOMPARE(Patient().Name, QString("Muster"));
        QCOMPARE(Patient().Hausarzt, QString("Dr. Anna Berg"));
        QCOMPARE(Arzt().ID, qint32(doctor));
        QCOMPARE(table->rowCount(), 2);

        // A broken positions blob: the invoice loads, the positions are empty and the reason told.
        const qint64 broken = addInvoice("R-0002", "kaputt");
        QString error;
        QVERIFY(InvoicePositions::loadInvoice(dmData().DataBase, broken, *table, &error));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!error.isEmpty());

        // No such invoice: nothing of the one before survives.
        QVERIFY(!InvoicePositions::loadInvoice(dmData().DataBase, 9999, *table));
        // A failed load clears all three records, and the doctor ID returns to -1.
        QCOMPARE(Rechnung().Rechnungsnummer, QString());
        QCOMPARE(Patient().Name, QString());
        QCOMPARE(Arzt().ID, -1);
    }

    void singleInvoice()
    {
        int runs = 0;
        // The runner replaces the modal loop; runs shows that ShowInvoice started it exactly once.
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            ++runs;
            QCOMPARE(w.windowTitle(), QString("Druckvorschau: Rechnung"));
            QCOMPARE(w.mode(), TfrmPreviewFR::Mode::Invoice);
            QVERIFY(!w.btPrintCopies->isHidden());
            // The copies button shows the practice's invoice copy count, two here.
            QCOMPARE(w.btPrintCopies->text(), QString("2x"));
            QVERIFY(!w.btEMail->isHidden());
            QCOMPARE(w.btClose->text(), QString(" Schließen"));
            QCOMPARE(w.btClose->toolTip(), QString("Fenster schließen [ESC]"));
            QCOMPARE(w.statusPageText(), QString(" 1  Seite"));
            QCOMPARE(w.statusFormText(), QString("Formular:  template.fr3"));
            const QString dump = pageTexts(w.report().prepared());
            // The address block turns the salutation "Herr" into "Herrn"; the dump escapes line
            // breaks as \n.
            QVERIFY2(dump.contains("\"Herrn\\nMax Muster\\nWeg 1\\n10115 Berlin\""), qPrintable(dump));
            QVERIFY(dump.contains("\"Akupunktur\""));
            QVERIFY(dump.contains("\"23,00 €\""));
            QVERIFY(dump.contains("\"Folgende Leistungen werden nach der Gebührenordnung berechnet:\""));

            // A cancelled printer dialog prints nothing and leaves the invoice open.
            ReportOutput::setPrinterDialog([](QPrinter &) { return false; });
            QVERIFY(!w.printOnce());
            QVERIFY(!printedMark(invoice));
            QVERIFY(!w.preview()->isLocked());

            int dialogsShown = 0;
            // The second printer dialog counts how often it is shown and accepts.
            ReportOutput::setPrinterDialog([&dialogsShown](QPrinter &) { ++dialogsShown; return true; });
            w.printer().setOutputFormat(QPrinter::PdfFormat);
            w.printer().setOutputFileName(out.file("einmal.pdf"));
            QVERIFY(w.printOnce());
            QCOMPARE(dialogsShown, 1);
            // A successful print sets the invoice's Druck flag and writes the PDF file.
            QVERIFY(printedMark(invoice));
            QVERIFY(QFile::exists(out.file("einmal.pdf")));

            w.printer().setOutputFileName(out.file("kopien.pdf"));
            QVERIFY(w.printCopies());
            QCOMPARE(dialogsShown, 1); // copies print without the dialog
            QVERIFY(QFile(out.file("kopien.pdf")).size() > 0);
        });
        TfrmPreviewFR w;
        w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
        QCOMPARE(runs, 1);
    }

    void oneCopyHidesTheCopiesButton()
    {
        // With a single copy per invoice the copies button is hidden, and e-mail stays available.
        Praxis().Rechnungskopien = 1;
        TfrmPreviewFR::setModalRunner([](TfrmPreviewFR &w) {
            QVERIFY(w.btPrintCopies->isHidden());
            QVERIFY(!w.btEMail->isHidden());
        });
        TfrmPreviewFR w;
        w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
    }

    void emailOfAnInvoice()
    {
        // The scripted answer is the index of the chosen button.
        fx.dialogs->answer(0); // "E-Mail senden"
        QString pdf;
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            pdf = QDir(Prog().TempFolder).filePath("Rechnung_R-0042_A.pdf");
            QFile::remove(pdf);
            w.sendEMail();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        TfrmPreviewFR w;
        w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
        Q_UNUSED(w);
        QCOMPARE(fx.dialogs->shown().size(), 1);
        const ScriptedDialogs::Shown &ask = fx.dialogs->last();
        QCOMPARE(ask.title, Prog().ProgramTitle);
        QCOMPARE(ask.instruction, QString("Rechnung per E-Mail senden"));
        QCOMPARE(ask.content, QString("Möchten Sie die Rechnung über Ihr Standard E-Mailprogramm versenden.<BR><BR>"
                                      "<B>Adresse des Empfängers:<BR>max@example.org</B><BR><BR>Je nach Einstellungen des "
                                      "E-Mailprogramms wird die Mail direkt verschickt oder zunächt in den Postausgang gelegt."));
        QCOMPARE(ask.buttons, QStringList({"E-Mail senden", "Abbrechen"}));
        QCOMPARE(mails, 1);
        const QString body = "Herrn\nMax Muster\nWeg 1\n10115 Berlin\n\nSehr geehrter Herr Muster,\n\n"
                             "in der Anlage zur dieser E-Mail erhalten Sie Ihre Rechnung als PDF-Datei zum Ausdrucken.\n\n"
                             "Bitte überweisen Sie den Betrag auf das angegebene Konto.\n\nMit freundlichen Grüßen\n\n"
                             "Naturheilpraxis Sonne\n\nNaturheilpraxis Sonne\nLindenweg 3\n10115 Berlin\n\n"
                             "Telefon  030 123\nE-Mail  info@sonne.de\n\nwww.sonne.de";
        // Arguments 0 to 4 are the encoding flag, subject and body; argument 6 is the attached
        // file, and the recipient follows from index 7.
        QCOMPARE(mailArgs.mid(0, 5), QStringList({"--utf8", "--subject", "Rechnung R-0042", "--body", body}));
        QCOMPARE(mailArgs.mid(7), QStringList({"--to", "max@example.org"}));
        const QString attached = mailArgs.value(6);
        // The hand-off copy is named with an underscore, and its content starts with the PDF
        // signature.
        QCOMPARE(QFileInfo(attached).fileName(), QString("Rechnung_R-0042.pdf"));
        QFile f(attached);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        // The program's own copy is gone; the mail program reads the hand-off copy.
        QVERIFY(!QFile::exists(QDir(Prog().TempFolder).filePath("Rechnung_R-0042.pdf")));
    }

    void emailCancelledOrWithoutAddress()
    {
        // Choosing the second button cancels: the window is not accepted and no mail is launched.
        fx.dialogs->answer(1); // "Abbrechen"
        TfrmPreviewFR::setModalRunner([](TfrmPreviewFR &w) {
            w.sendEMail();
            QVERIFY(w.result() != QDialog::Accepted);
        });
        {
            TfrmPreviewFR w;
            w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
        }
        QCOMPARE(mails, 0);

        // Without a stored address the question shows an empty address, and the mail still
        // launches, without a recipient argument.
        DbQuery q(dmData().DataBase, "UPDATE patienten SET EMail=NULL WHERE ID=:ID");
        q.bind("ID", patient);
        q.exec();
        fx.dialogs->clear();
        fx.dialogs->answer(0);
        TfrmPreviewFR::setModalRunner([](TfrmPreviewFR &w) { w.sendEMail(); });
        {
            TfrmPreviewFR w;
            w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
        }
        QVERIFY(fx.dialogs->last().content.contains("Adresse des Empfängers:<BR></B>"));
        QCOMPARE(mails, 1);
        QVERIFY(!mailArgs.contains("--to"));
    }

    void invoiceNumbersMakeSafeFileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("mailFile");
        QTest::addColumn<QString>("pdfFile");
        // Mail file names replace blanks and slashes with underscores; PDF file names keep blanks
        // and replace only slashes, e.g. "../R/7" gives "Rechnung .._R_7.pdf".
        QTest::newRow("blanks") << "R 2024 7" << "Rechnung_R_2024_7.pdf" << "Rechnung R 2024 7.pdf";
        QTest::newRow("folders") << "../R/7" << "Rechnung_.._R_7.pdf" << "Rechnung .._R_7.pdf";
        QTest::newRow("plain") << "0007" << "Rechnung_0007.pdf" << "Rechnung 0007.pdf";
    }

    void invoiceNumbersMakeSafeFileNames()
    {
        QFETCH(QString, number);
        QTEST(TfrmPreviewFR::invoiceMailFileName(number), "mailFile");
        QTEST(TfrmPreviewFR::pdfFileName(number), "pdfFile");
    }

    void pdfExport()
    {
        QStringList opened;
        UrlCatcher catcher(opened);
        // File URLs go to the catcher instead of a desktop viewer; the handler is removed after
        // the run so no later URL reaches the destroyed catcher.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        fx.dialogs->answer(QVariant()); // file dialog cancelled: the window stays
        // The chosen name has no extension, and exportPdf adds ".pdf".
        fx.dialogs->answer(out.file("ausgabe"));
        TfrmPreviewFR::setModalRunner([this](TfrmPreviewFR &w) {
            QCOMPARE(w.exportPdf(), QString());
            QVERIFY(w.result() != QDialog::Accepted);
            // A successful export accepts the window and opens the file through QDesktopServices.
            QCOMPARE(w.exportPdf(), out.file("ausgabe.pdf"));
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        TfrmPreviewFR w;
        w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(fx.dialogs->last().kind, QString("saveFile"));
        QVERIFY(QFileInfo(out.file("ausgabe.pdf")).size() > 1000);
        QCOMPARE(opened, QStringList{QUrl::fromLocalFile(out.file("ausgabe.pdf")).toString()});
        // Exporting a PDF leaves the invoice's Druck flag unset.
        QVERIFY(!printedMark(invoice)); // a PDF is no print
    }

    void textEditModeAndClicks()
    {
        TfrmPreviewFR::setModalRunner([this](TfrmPreviewFR &w) {
            PreparedReport &pages = w.report().prepared();
            QStringList asked;
            w.setTextEditor([&asked](const QString &label, const QString &text) -> std::optional<QString> {
                asked << label + "=" + text;
                return QString("Geändert");
            });
            // A plain click changes nothing; with Ctrl it opens the editor.
            w.handleClick(clickOn(pages, "Memo1"));
            QVERIFY(asked.isEmpty());
            w.handleClick(clickOn(pages, "Memo1", Qt::ControlModifier));
            QCOMPARE(asked, QStringList{"Textfeld:  M1=Max Muster"});
            // The edit changes the prepared box and marks its page as modified.
            QCOMPARE(pages.box(findBox(pages, "Memo1"))->text, QString("Geändert"));
            QVERIFY(pages.pages.first().modified);

            // The toggle: a notice when pressed, none when released; clicks edit while it is down.
            w.btTextEdit->click();
            QVERIFY(w.btTextEdit->isChecked());
            QCOMPARE(fx.dialogs->shown().size(), 1);
            QCOMPARE(fx.dialogs->last().title, QString("Druckvorschau"));
            QCOMPARE(fx.dialogs->last().instruction, QString("Ausdruck anpassen"));
            QVERIFY(fx.dialogs->last().content.startsWith("<b>Der Bearbeitungsmodus wurde aktiviert.</b><br><br>"));
            w.handleClick(clickOn(pages, "Arzt"));
            // While the toggle is down, a plain click opens the editor as well.
            QCOMPARE(asked.size(), 2);
            QCOMPARE(asked.last(), QString("Textfeld:  Arzt=Dr. Anna Berg"));
            w.btTextEdit->click();
            QVERIFY(!w.btTextEdit->isChecked());
            // Releasing the toggle shows no second notice.
            QCOMPARE(fx.dialogs->shown().size(), 1);

            // Check boxes with a common positive tag: at most one ticked; tag 0 is on its own.
            auto checked = [&pages](const char *name) { return pages.box(findBox(pages, name))->checked; };
            w.handleClick(clickOn(pages, "Ja"));
            QVERIFY(checked("Ja"));
            QVERIFY(!checked("Nein"));
            w.handleClick(clickOn(pages, "Frei"));
            QVERIFY(checked("Frei"));
            QVERIFY(checked("Ja"));
            w.handleClick(clickOn(pages, "Ja"));
            QVERIFY(!checked("Ja"));
            QVERIFY(!checked("Nein"));
        });
        TfrmPreviewFR w;
        // The record form has neither a copies button nor an e-mail button.
        w.ShowRecordForm("Formular", testPath("preview/form.fr3"), patient);
        QCOMPARE(w.windowTitle(), QString("Druckvorschau: Formular"));
        QVERIFY(w.btPrintCopies->isHidden());
        QVERIFY(w.btEMail->isHidden());
    }

    void recordFormWithoutPatient()
    {
        // The patient record is filled first, so the test can show that a form without a patient
        // clears it.
        FillPatientRecord(patient);
        TfrmPreviewFR::setModalRunner([](TfrmPreviewFR &w) {
            QVERIFY(!pageTexts(w.report().prepared()).contains("Muster"));
            QCOMPARE(w.preview()->zoomMode(), ReportPreview::ZoomMode::WholePage);
        });
        TfrmPreviewFR w;
        w.ShowRecordForm("Formular", testPath("preview/form.fr3"), std::nullopt);
        QCOMPARE(Patient().Name, QString());
        QCOMPARE(Arzt().ID, -1);
    }

    void patientForms()
    {
        const qint64 second = insertRow("patienten", {{"Vorname", "Eva"}, {"Name", "Berg"}});
        // A one-column table of patient IDs serves as the dataset that drives the forms.
        MemoryTable rows("Patienten", {{"ID", QMetaType::fromType<qlonglong>()}});
        rows.open();
        rows.append({patient});
        rows.append({second});
        MemoryTableDataset dataset(&rows);

        // Without the band each row gets a form of its own, printed for that row's patient.
        QString dump;
        // dump is overwritten on each modal run, so after the second block it holds the list's
        // text.
        TfrmPreviewFR::setModalRunner([&dump](TfrmPreviewFR &w) { dump = pageTexts(w.report().prepared()); });
        {
            TfrmPreviewFR w;
            w.ShowPatientForm(&dataset, "Formular", testPath("preview/form.fr3"));
            QCOMPARE(w.report().prepared().pageCount(), 2);
        }
        QVERIFY(dump.contains("\"Max Muster\""));
        QVERIFY(dump.contains("\"Eva Berg\""));

        // With the band: one pass over all patients.
        {
            TfrmPreviewFR w;
            w.ShowPatientForm(&dataset, "Liste", testPath("preview/patientband.fr3"));
            QCOMPARE(w.report().prepared().pageCount(), 1);
        }
        QVERIFY(dump.contains("\"Muster, Max\""));
        QVERIFY(dump.contains("\"Berg, Eva\""));
    }

    void batchOfInvoices()
    {
        const PositionsGrid grid = gridOf({{"02.03.2024", "2", "Massage", "", "1", "30"}});
        const qint64 second = addInvoice("R-0043", grid.toBlob());
        // The dataset order, R-0042 then R-0043, is the order of the invoices in the dump.
        MemoryTable rows("Rechnungen", {{"ID", QMetaType::fromType<qlonglong>()}, {"Rechnungsnummer", QMetaType::fromType<QString>()}});
        rows.open();
        rows.append({invoice, "R-0042"});
        rows.append({second, "R-0043"});
        MemoryTableDataset dataset(&rows);
        int runs = 0;
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            ++runs;
            QCOMPARE(w.windowTitle(), QString("Druckvorschau Rechnungen"));
            const QString dump = pageTexts(w.report().prepared());
            QVERIFY(dump.contains("\"Akupunktur\""));
            QVERIFY(dump.contains("\"Massage\""));
            QVERIFY(dump.indexOf("R-0042") < dump.indexOf("R-0043"));
            QVERIFY(!w.btEMail->isVisibleTo(&w));
            QVERIFY(!printedMark(invoice));
            ReportOutput::setPrinterDialog([](QPrinter &) { return true; });
            w.printer().setOutputFormat(QPrinter::PdfFormat);
            w.printer().setOutputFileName(out.file("stapel.pdf"));
            QVERIFY(w.printOnce());
            // Printing a batch sets the Druck flag on every invoice in it.
            QVERIFY(printedMark(invoice));
            QVERIFY(printedMark(second));
        });
        {
            TfrmPreviewFR w;
            w.ShowInvoiceBatch(&dataset, "Rechnungen", testPath("golden/invoice/template.fr3"));
        }
        QCOMPARE(runs, 1);

        // A missing template: back at once, no window.
        TfrmPreviewFR w;
        w.ShowInvoiceBatch(&dataset, "Rechnungen", out.file("fehlt.fr3"));
        QCOMPARE(runs, 1);
    }

    void listPrintingMarksNothing()
    {
        // Status 9 marks a cancelled invoice with no positions blob.
        const qint64 cancelled = addInvoice("R-0050", QByteArray(), 9);
        MemoryTable rows("Dataset1", {{"ID", QMetaType::fromType<qlonglong>()}, {"Rechnungsnummer", QMetaType::fromType<QString>()},
                                      {"Rechnungsbetrag", QMetaType::fromType<qlonglong>()}, {"Status", QMetaType::fromType<int>()}});
        rows.open();
        // The amount column holds 830000 and 1000000; the list prints them as 83,00 € and 100,00
        // €.
        rows.append({invoice, "R-0042", 830000, 0});
        rows.append({cancelled, "R-0050", 1000000, 9});
        MemoryTableDataset dataset(&rows);
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            QCOMPARE(w.windowTitle(), QString(" Druckvorschau"));
            QCOMPARE(w.statusFormText(), QString("Formular:  "));
            QVERIFY(w.btPrintCopies->isHidden());
            const QString dump = pageTexts(w.report().prepared());
            QVERIFY2(dump.contains("\"83,00 €\""), qPrintable(dump));
            // The cancelled row's amount is printed in parentheses.
            QVERIFY(dump.contains("\"(100,00 €)\""));
            QVERIFY(dump.contains("\"ST\""));
            ReportOutput::setPrinterDialog([](QPrinter &) { return true; });
            w.printer().setOutputFormat(QPrinter::PdfFormat);
            w.printer().setOutputFileName(out.file("liste.pdf"));
            QVERIFY(w.printOnce());
        });
        TfrmPreviewFR w;
        w.ShowList(&dataset, "Rechnungsliste_Test");
        // Printing a list sets the Druck flag on no invoice.
        QVERIFY(!printedMark(invoice));
        QVERIFY(!printedMark(cancelled));
    }

    void toolbarLayout()
    {
        TfrmPreviewFR::setModalRunner([](TfrmPreviewFR &w) {
            w.resize(900, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QWidget *bar = w.btZoomPage->parentWidget();
            // The zoom buttons sit at the right of the bar: 5 px from its edge, 2 px apart, and
            // the text edit toggle 5 px before them.
            QCOMPARE(w.btZoomPage->geometry().right() + 1, bar->width() - 5);
            QCOMPARE(w.btZoomWidth->geometry().right() + 1, w.btZoomPage->x() - 2);
            QCOMPARE(w.btZoom100->geometry().right() + 1, w.btZoomWidth->x() - 2);
            QCOMPARE(w.btTextEdit->geometry().right() + 1, w.btZoom100->x() - 5);
            w.resize(1100, 600);
            // After a resize the buttons keep their place at the right edge.
            QCOMPARE(w.btZoomPage->geometry().right() + 1, bar->width() - 5);
            w.btZoomWidth->click();
            QCOMPARE(w.preview()->zoomMode(), ReportPreview::ZoomMode::PageWidth);
            w.btZoom100->click();
            QCOMPARE(w.preview()->zoomMode(), ReportPreview::ZoomMode::Default);
            QCOMPARE(w.preview()->zoomFactor(), 1.0);
            w.btZoomPage->click();
            QCOMPARE(w.preview()->zoomMode(), ReportPreview::ZoomMode::WholePage);

            // The wheel over the tool bar scrolls the pages.
            w.btZoom100->click();
            QScrollBar *scroll = w.preview()->verticalScrollBar();
            QVERIFY(scroll->maximum() > 0);
            scroll->setValue(0);
            const QPoint at = w.btClose->rect().center();
            // A wheel step of -120 over the close button has to scroll the preview's pages down
            // from the top.
            QWheelEvent wheel(at, w.btClose->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.btClose, &wheel);
            QVERIFY(scroll->value() > 0);
            w.btZoomPage->click();
            // Pictures and a PDF are written only when VELTANA_SHOTS names a folder.
            const QString shots = qEnvironmentVariable("VELTANA_SHOTS");
            if (!shots.isEmpty()) {
                w.btZoomWidth->click();
                w.grab().save(shots + "/preview.png");
                ReportOutput::writePdf(w.report().prepared(), shots + "/rechnung.pdf", PdfOptions());
                TfrmFREditTextfeld edit(TfrmFREditTextfeld::labelFor("Memo12"), "Max Muster\nWeg 1");
                edit.grab().save(shots + "/textfeld.png");
            }
            w.close();
        });
        TfrmPreviewFR w;
        w.ShowInvoice("Rechnung", testPath("golden/invoice/template.fr3"), invoice);
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
