/*
 * Tests the output side of prepared reports: PDF export, printing, datasets, pictures and the
 * prompts of report dialogs. Most cases compose a golden case through composeCase and then inspect
 * the result. PDF content is checked with the poppler command-line tools; initTestCase records
 * whether pdftotext and pdffonts are on the path, and the cases that need them skip otherwise.
 * Dialogs, printer prompts and dialog askers are replaced with scripted hooks, which each test
 * clears again at its end.
 */
#include "ReportTestData.h"
#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "printing/ReportOutput.h"
#include "printing/ReportPainter.h"
#include "printing/TemplateXml.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Runs a poppler tool on the file and returns its output; empty when the tool is missing.
QString poppler(const QString &tool, const QStringList &args)
{
    // Checked first, so a missing tool yields an empty string instead of a failed process start.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return QString();
    QProcess p;
    p.start(tool, args);
    // Waits up to 30 seconds; only stdout is returned and stderr is ignored.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Loads golden/<name>/template.fr3, then data.json, then composes. The result is true only when
// all three steps succeed and the dump is non-empty. Because && short-circuits, the data is not
// loaded when the template fails, and the load error text is dropped.
bool composeCase(Report &report, ReportTestData &data, const QString &name)
{
    QString error;
    return report.loadFromFile(testPath(QStringLiteral("golden/%1/template.fr3").arg(name)))
        && data.load(testPath(QStringLiteral("golden/%1/data.json").arg(name)), &error) && !data.compose(report).isEmpty();
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pdfTextsFontsAndInfo();
    void pdfPageSizes();
    void pdfOutlineHasEveryPage();
    void pdfExportAsksAndReports();
    void printUncollatedCopies();
    void printerDialogCancelled();
    void datasetNotifiesAndCallbackSeesRow();
    void memoryTableRefusesBadRows();
    void pictures();
    void prepareCancelledByDialogKeepsPages();

private:
    bool m_poppler = false;
};

void TestReportOutput::initTestCase()
{
    // Both tools must be present for m_poppler to be true; the PDF cases check this flag before
    // calling poppler().
    m_poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

void TestReportOutput::pdfTextsFontsAndInfo()
{
    if (!m_poppler)
        QSKIP("poppler-utils missing");
    Report report;
    ReportTestData data;
    QVERIFY(composeCase(report, data, QStringLiteral("invoice")));
    // The two-page count is what the per-page footer checks below rely on.
    QCOMPARE(report.prepared().pageCount(), 2);
    TestFolder folder;
    const QString pdf = folder.file(QStringLiteral("Rechnung R2025-0147.pdf"));
    PdfOptions options;
    options.title = QStringLiteral("Rechnung");
    options.subject = QStringLiteral("Rechnung R2025-0147");
    options.author = QStringLiteral("Naturheilpraxis Sonnenhof");
    options.creator = QStringLiteral("TVK Veltana");
    QVERIFY(report.exportPdf(pdf, options));
    // Optional copy of the exported PDF to a path chosen through the environment, for looking at
    // by hand.
    if (!qEnvironmentVariableIsEmpty("VELTANA_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("VELTANA_KEEP_PDF"));

    // -layout keeps the visual line layout, and "-" sends the text to stdout, where poppler()
    // captures it.
    const QString text = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &expected : {QStringLiteral("Naturheilpraxis Sonnenhof"), QStringLiteral("R2025-0147"),
                                    QStringLiteral("Gebührenverzeichnis für Heilpraktiker"), QStringLiteral("450,00 €"),
                                    QStringLiteral("Seite 1 von 2"), QStringLiteral("Seite 2 von 2"),
                                    QStringLiteral("Wärmeanwendung mit Fango-Packung"), QStringLiteral("IBAN DE12 6805 0101 0001 2345 67")})
        QVERIFY2(text.contains(expected), qPrintable(expected));

    const QString fonts = poppler(QStringLiteral("pdffonts"), {pdf});
    // mid(2) drops the two header lines of the pdffonts table (column titles and dashes), leaving
    // one line per font.
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(line.contains(QLatin1String("LiberationSans")), qPrintable(line));
        // Columns: name type encoding emb sub uni object ID
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Counted from the right because the type column can be two words and the object ID is two
        // numbers. For "X+LiberationSans CID TrueType Identity-H yes yes yes 7 0" there are 9
        // tokens, and index 9−5 = 4 is the "emb" column.
        QVERIFY2(cols.size() >= 7 && cols.at(cols.size() - 5) == QLatin1String("yes"), qPrintable(line));
    }

    const QString info = poppler(QStringLiteral("pdfinfo"), {pdf});
    // Each pattern ends in \n, so the value must match exactly; a title of "Rechnung R2025-0147"
    // would not satisfy this check.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Rechnung\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Rechnung R2025-0147\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Naturheilpraxis Sonnenhof\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+TVK Veltana\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // pdfinfo appends the paper name in parentheses when the page size matches a standard format.
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
}

void TestReportOutput::pdfPageSizes()
{
    if (!m_poppler)
        QSKIP("poppler-utils missing");
    // A landscape card followed by a portrait page of another size.
    const QByteArray xml = "<report><page width=\"210\" height=\"148.5\"><band type=\"reporttitle\" height=\"10\">"
                           "<text width=\"50\" height=\"6\">Karte</text></band></page>"
                           "<page width=\"105\" height=\"148\"><band type=\"reporttitle\" height=\"10\">"
                           "<text width=\"50\" height=\"6\">Rezept</text></band></page></report>";
    Report report;
    QVERIFY(report.loadFromData(xml));
    QVERIFY(report.prepare());
    QCOMPARE(report.prepared().pageCount(), 2);
    TestFolder folder;
    const QString pdf = folder.file(QStringLiteral("seiten.pdf"));
    QVERIFY(report.exportPdf(pdf, {}));
    // -f 1 -l 2 makes pdfinfo print a size line for each of pages 1 and 2.
    const QString info = poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), pdf});
    // pdfinfo reports sizes in points, and multiplying by 25.4/72 gives millimetres; for example,
    // 595.28 pt becomes 210 mm.
    const auto size = [&info](int page) {
        const auto m = QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+)").arg(page)).match(info);
        return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72);
    };
    const QSizeF first = size(1);
    const QSizeF second = size(2);
    // A 0.5 mm tolerance absorbs the rounding of the point values.
    QVERIFY2(qAbs(first.width() - 210) < 0.5 && qAbs(first.height() - 148.5) < 0.5, qPrintable(info));
    QVERIFY2(qAbs(second.width() - 105) < 0.5 && qAbs(second.height() - 148) < 0.5, qPrintable(info));
    const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QLatin1String("Karte")) && text.contains(QLatin1String("Rezept")));
}

void TestReportOutput::pdfOutlineHasEveryPage()
{
    if (!m_poppler)
        QSKIP("poppler-utils missing");
    Report report;
    ReportTestData data;
    QVERIFY(composeCase(report, data, QStringLiteral("three_pages")));
    TestFolder folder;
    const QString pdf = folder.file(QStringLiteral("liste.pdf"));
    PdfOptions options;
    options.title = QStringLiteral("Liste");
    QVERIFY(report.exportPdf(pdf, options));
    // -xml writes the outline as <outline> with <item page="n"> entries, -stdout prints it, -i
    // skips images and -q suppresses messages.
    const QString xml = poppler(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-stdout"),
                                                              QStringLiteral("-i"), QStringLiteral("-q"), pdf});
    QVERIFY2(xml.contains(QStringLiteral("<outline>")), qPrintable(xml.left(2000)));
    // Each page must have its own outline entry titled "Seite n" that points to that page.
    for (int page = 1; page <= 3; ++page)
        QVERIFY(xml.contains(QStringLiteral("<item page=\"%1\">Seite %1</item>").arg(page)));
    // The file reads without repairs.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished());
    QCOMPARE(info.exitCode(), 0);
    // pdfinfo writes warnings about damaged structure to stderr, so an exit code of 0 with empty
    // stderr is the check.
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
}

void TestReportOutput::pdfExportAsksAndReports()
{
    // answer sets the reply for the next dialog and last() returns the most recent request;
    // setDialogs(nullptr) at the end removes the hook.
    ScriptedDialogs &dialogs = ScriptedDialogs::install();
    Report report;
    ReportTestData data;
    QVERIFY(composeCase(report, data, QStringLiteral("append")));
    TestFolder folder;
    PdfOptions options;
    options.showDialog = true;
    options.creator = QStringLiteral("TVK Veltana");

    dialogs.answer(folder.file(QStringLiteral("gewaehlt")));
    const QString written = ReportOutput::exportPdf(report.prepared(), folder.file(QStringLiteral("Rechnung R1.pdf")), options);
    // The name given in the dialog has no suffix. exportPdf adds ".pdf" and returns the path
    // actually written, not the suggested one.
    QCOMPARE(written, folder.file(QStringLiteral("gewaehlt.pdf")));
    QVERIFY(QFileInfo(written).size() > 1000);
    QCOMPARE(dialogs.last().kind, QStringLiteral("saveFile"));
    QCOMPARE(dialogs.last().title, QStringLiteral("PDF-Datei speichern"));

    // An invalid QVariant stands for a cancelled dialog: the export returns an empty string and
    // writes nothing.
    dialogs.answer(QVariant()); // cancelled
    QCOMPARE(ReportOutput::exportPdf(report.prepared(), folder.file(QStringLiteral("x.pdf")), options), QString());
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("x.pdf"))));

    options.showDialog = false;
    const QString bad = folder.file(QStringLiteral("fehlt/ordner/y.pdf"));
    // With the dialog off, a path inside a nonexistent folder fails. The empty result comes
    // together with a message dialog that names the full path.
    QCOMPARE(ReportOutput::exportPdf(report.prepared(), bad, options), QString());
    QCOMPARE(dialogs.last().kind, QStringLiteral("message"));
    QCOMPARE(dialogs.last().content, QStringLiteral("Die PDF-Datei „%1“ konnte nicht geschrieben werden.").arg(bad));
    setDialogs(nullptr);
}

void TestReportOutput::printUncollatedCopies()
{
    if (!m_poppler)
        QSKIP("poppler-utils missing");
    Report report;
    ReportTestData data;
    QVERIFY(composeCase(report, data, QStringLiteral("append")));
    QCOMPARE(report.prepared().pageCount(), 2);
    TestFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(QStringLiteral("druck.pdf")));
    int dialogs = 0;
    // Counting hook: with the third option false (no printer dialog), print must never call it.
    ReportOutput::setPrinterDialog([&dialogs](QPrinter &) { ++dialogs; return true; });
    // Three copies, not collated, no printer dialog.
    QVERIFY(report.print(printer, {3, false, false}));
    QCOMPARE(dialogs, 0);
    ReportOutput::setPrinterDialog(nullptr);
    const QString text = poppler(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")});
    // pdftotext separates pages with form feeds. Two pages times three uncollated copies give six
    // pages, ordered 1,1,1,2,2,2 by invoice number.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QStringList numbers;
    for (const QString &p : pages)
        numbers << QRegularExpression(QStringLiteral("R2025-000\\d")).match(p).captured(0);
    QCOMPARE(numbers, QStringList({"R2025-0001", "R2025-0001", "R2025-0001", "R2025-0002", "R2025-0002", "R2025-0002"}));
}

void TestReportOutput::printerDialogCancelled()
{
    Report report;
    ReportTestData data;
    QVERIFY(composeCase(report, data, QStringLiteral("append")));
    TestFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(QStringLiteral("nie.pdf")));
    int shownWithCopies = 0;
    // Records the copy count the printer has when the dialog would appear, then cancels by
    // returning false.
    ReportOutput::setPrinterDialog([&shownWithCopies](QPrinter &p) {
        shownWithCopies = p.copyCount();
        return false;
    });
    QVERIFY(!report.print(printer, {2, false, true}));
    ReportOutput::setPrinterDialog(nullptr);
    // The requested copies (2) are set on the printer before the dialog runs.
    QCOMPARE(shownWithCopies, 2);
    // A cancelled dialog produces no output file.
    QVERIFY(!QFile::exists(printer.outputFileName()));

    // Nothing prepared: nothing to print, no dialog.
    Report empty;
    QVERIFY(!empty.print(printer, {}));
}

void TestReportOutput::datasetNotifiesAndCallbackSeesRow()
{
    // Ziffer uses the default column type and Anzahl is int. The third argument matches the band
    // name used in the template below.
    MemoryTable table(QStringLiteral("tbRPos"), {{QStringLiteral("Ziffer")}, {QStringLiteral("Anzahl"), QMetaType::fromType<int>()}},
                      QStringLiteral("Rechnungspositionen"));
    table.open();
    QVERIFY(table.append({QStringLiteral("1"), 1}));
    QVERIFY(table.append({QStringLiteral("20.4"), 2}));
    QVERIFY(table.append({QStringLiteral("26.1"), 3}));
    // onFirst and onNext read the table's current row, so the recorded events show the cursor is
    // already on the row when each notification fires.
    MemoryTableDataset ds(&table, QStringLiteral("rdsRPos"));
    QStringList events;
    ds.setOnFirst([&] { events << QStringLiteral("first:") + table.value(QStringLiteral("Ziffer")).toString(); });
    ds.setOnNext([&] { events << QStringLiteral("next:") + table.value(QStringLiteral("Ziffer")).toString(); });

    Report report;
    // Three boxes read the same row in three ways: Z through the value callback under the name
    // RPos.Ziffer, A through the field attribute, and D through the dataset name with a quoted
    // field.
    QVERIFY(report.loadFromData("<report><page width=\"100\" height=\"100\">"
                                "<band type=\"masterdata\" name=\"Rechnungspositionen\" height=\"5\">"
                                "<text name=\"Z\" width=\"20\" height=\"5\">[RPos.Ziffer]</text>"
                                "<text name=\"A\" x=\"20\" width=\"20\" height=\"5\" field=\"Anzahl\"/>"
                                "<text name=\"D\" x=\"40\" width=\"20\" height=\"5\">[rdsRPos.\"Anzahl\"]</text>"
                                "</band></page></report>"));
    QVERIFY(report.bindBand(QStringLiteral("Rechnungspositionen"), &ds));
    // The program's callback reads the table's current row, as the preview window does.
    report.setValueCallback([&table](const QString &name) -> std::optional<QVariant> {
        if (name == QLatin1String("RPos.Ziffer"))
            return table.value(QStringLiteral("Ziffer")).toString().trimmed();
        return std::nullopt;
    });
    QVERIFY(report.prepare());
    // One first-notification for row 1, then one next for each later row; there is no call past
    // the last row.
    QCOMPARE(events, QStringList({"first:1", "next:20.4", "next:26.1"}));
    QStringList printed;
    for (const PreparedBand &b : report.prepared().pages.at(0).bands)
        printed << b.boxes.at(0).text + QLatin1Char('/') + b.boxes.at(1).text + QLatin1Char('/') + b.boxes.at(2).text;
    // Each band prints its row as Z/A/D; the second row, for example, gives "20.4/2/2".
    QCOMPARE(printed, QStringList({"1/1/1", "20.4/2/2", "26.1/3/3"}));

    // A failing notification does not stop the report.
    ds.setOnNext([] { throw std::runtime_error("Patient nicht lesbar"); });
    QVERIFY(report.prepare());
    // The exception from onNext is caught, and all three rows still print.
    QCOMPARE(report.prepared().pages.at(0).bands.size(), 3);

    // A closed table walks nothing.
    table.close();
    QVERIFY(report.prepare());
    // With the table closed, prepare still succeeds and yields one page with no bands, not zero
    // pages.
    QCOMPARE(report.prepared().pageCount(), 1);
    QVERIFY(report.prepared().pages.at(0).bands.isEmpty());
}

void TestReportOutput::memoryTableRefusesBadRows()
{
    // The third value of the Text column limits it to 4 characters.
    MemoryTable table(QStringLiteral("t"), {{QStringLiteral("Text"), QMetaType::fromType<QString>(), 4},
                                            {QStringLiteral("Anzahl"), QMetaType::fromType<int>()}});
    table.open();
    // Rejected: "zu lang" (7 characters, over the limit of 4), "abc" (not an int), and three
    // values for two columns. Accepted: "7" (converted to int 7) and a one-value row that leaves
    // Anzahl empty.
    QVERIFY(!table.append({QStringLiteral("zu lang"), 1}));
    QVERIFY(!table.append({QStringLiteral("ok"), QStringLiteral("abc")}));
    QVERIFY(!table.append({QStringLiteral("a"), 1, 2}));
    QVERIFY(table.append({QStringLiteral("ok"), QStringLiteral("7")}));
    QVERIFY(table.append({QStringLiteral("leer")}));
    QCOMPARE(table.rowCount(), 2);
    // Field lookup ignores case, and an unknown field gives null. The cursor sits on the first
    // appended row, whose Anzahl is 7.
    QCOMPARE(table.value(QStringLiteral("anzahl")), QVariant(7));
    QVERIFY(table.value(QStringLiteral("Fehlt")).isNull());
    table.next();
    // The second row was appended without Anzahl, so its value is null.
    QVERIFY(table.value(QStringLiteral("Anzahl")).isNull());
    table.next();
    QVERIFY(table.eof());
    // Past the end, value() returns an invalid QVariant rather than a null one.
    QVERIFY(!table.value(QStringLiteral("Text")).isValid());
}

void TestReportOutput::pictures()
{
    TestFolder folder;
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.file(QStringLiteral("Praxisschild.png"))));
    // A file one level above the test folder, reached through "../". The template refers to it
    // both relatively and by its absolute path.
    const QString outside = folder.file(QStringLiteral("../ausserhalb.png"));
    red.save(outside);
    folder.write(QStringLiteral("logo.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                             "<rect width=\"10\" height=\"10\" fill=\"blue\"/></svg>");
    const QString path = folder.write(
        QStringLiteral("Bild.fr3"),
        "<report><page width=\"100\" height=\"100\" left=\"0\" top=\"0\"><band type=\"reporttitle\" height=\"50\">"
        "<picture name=\"Datei\" width=\"20\" height=\"10\" file=\"Praxisschild.png\"/>"
        "<picture name=\"Svg\" x=\"30\" width=\"10\" height=\"10\" file=\"logo.svg\"/>"
        "<picture name=\"Hinaus\" y=\"20\" width=\"10\" height=\"10\" file=\"../ausserhalb.png\"/>"
        "<picture name=\"Absolut\" y=\"30\" width=\"10\" height=\"10\" file=\"" + outside.toUtf8() + "\"/>"
        "<picture name=\"Fehlt\" y=\"40\" width=\"10\" height=\"10\" file=\"gibtsnicht.png\"/>"
        "</band></page></report>");
    Report report;
    QVERIFY2(report.loadFromFile(path), qPrintable(report.errorText()));
    QVERIFY(report.prepare());
    const QList<PreparedBox> &boxes = report.prepared().pages.at(0).bands.at(0).boxes;
    // Boxes follow template order. The PNG keeps its 20×10 pixel size, and the SVG is kept as
    // data. Both paths leading outside the folder give no picture, and the missing file gives none
    // without failing prepare.
    QCOMPARE(boxes.at(0).image.size(), QSize(20, 10));
    QVERIFY(!boxes.at(1).svg.isEmpty());
    QVERIFY(boxes.at(2).image.isNull() && boxes.at(2).svg.isEmpty());
    QVERIFY(boxes.at(3).image.isNull());
    QVERIFY(boxes.at(4).image.isNull());
    QFile::remove(outside);

    // Painted: the raster picture's red and the vector picture's blue reach the page.
    QImage page(1000, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // At 10 pixels per millimetre: (100,50) is at 10 mm/5 mm inside the red 20×10 mm picture;
        // (350,50) is at 35 mm, inside the SVG spanning 30–40 mm; (50,250) is at 25 mm height,
        // inside the "../" box, which stays white.
        ReportPainter::paintPage(painter, report.prepared().pages.at(0), 10.0);
    }
    QCOMPARE(page.pixelColor(100, 50), QColor(Qt::red));
    QCOMPARE(page.pixelColor(350, 50), QColor(Qt::blue));
    QCOMPARE(page.pixelColor(50, 250), QColor(Qt::white));
}

void TestReportOutput::prepareCancelledByDialogKeepsPages()
{
    Report report;
    QVERIFY(report.loadFromFile(testPath(QStringLiteral("golden/dialog_values/template.fr3"))));
    QStringList asked;
    bool answer = true;
    // The static asker receives each dialog page with its field values already filled from their
    // defaults. Returning false cancels the run.
    Report::setDialogAsker([&](const DialogPage &page, QMap<QString, QString> &values) {
        asked << page.caption << values.value(QStringLiteral("eBehandlungDatum")) << values.value(QStringLiteral("eBehandlungVon"));
        return answer;
    });
    QVERIFY(report.prepare());
    // The date field defaults to today's date in dd.MM.yyyy format, and the time field defaults to
    // 09:00.
    QCOMPARE(asked, QStringList({"Behandlungsbescheinigung", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), "09:00"}));
    QCOMPARE(report.prepared().pageCount(), 1);

    // Appending (one form per patient) asks once for the whole batch.
    QVERIFY(report.prepare(false));
    QCOMPARE(asked.size(), 3);
    QCOMPARE(report.prepared().pageCount(), 2);

    // Cancelled: nothing composed, the pages before stay.
    answer = false;
    // The cancelled run asks once (6 values in total), returns false and leaves both earlier pages
    // in place.
    QVERIFY(!report.prepare());
    QCOMPARE(asked.size(), 6);
    QCOMPARE(report.prepared().pageCount(), 2);
    // After a cancel the next appending run asks again.
    QVERIFY(!report.prepare(false));
    QCOMPARE(asked.size(), 9);
    Report::setDialogAsker(nullptr);
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
