/*
 * Tests loading and saving of templates through TemplateXml and Report. Covered are round trips of
 * every .fr3 file under the test directory and of a hand-built template that sets each attribute,
 * saving after in-memory edits, randomly damaged input, and a table of malformed inputs with their
 * exact messages. Also covered are missing and unreadable files, built-in templates by name, band
 * lookup and binding, and the split of text into literal and bracketed expression segments. Reader
 * errors begin with "Zeile n:", and Report puts the file name before them.
 */
#include "ReportTestData.h"
#include "TestFolder.h"
#include "printing/ReportExpression.h"
#include "printing/TemplateXml.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QDirIterator>
#include <QImage>
#include <QtTest>

class TestReportTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripFiles_data();
    void roundTripFiles();
    void roundTripEveryAttribute();
    void designerChangeSaved();
    void mutatedTemplatesNeverCrash();
    void malformed_data();
    void malformed();
    void missingFileIsEmptyReport();
    void unreadableFileNamesIt();
    void builtinByName();
    void findAndBindBand();
    void expressions_data();
    void expressions();
};

void TestReportTemplate::roundTripFiles_data()
{
    QTest::addColumn<QString>("file");
    // A recursive scan makes every template file a row, including the golden cases. Rows are named
    // by their path relative to the test folder.
    QDirIterator it(testPath(QString()), {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QTest::newRow(qPrintable(QDir(testPath(QString())).relativeFilePath(f))) << f;
    }
}

// Load, save, load again: same model, and saving that gives the same text.
void TestReportTemplate::roundTripFiles()
{
    QFETCH(QString, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    ReportTemplate first;
    const auto r = TemplateXml::read(f.readAll(), first);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QByteArray saved = TemplateXml::write(first);
    ReportTemplate second;
    const auto r2 = TemplateXml::read(saved, second);
    QVERIFY2(r2.ok, qPrintable(r2.error));
    // The two models must be equal, and writing the second must give bytes identical to the first
    // write, so write is stable for a given model.
    QVERIFY(first == second);
    QCOMPARE(TemplateXml::write(second), saved);
}

void TestReportTemplate::roundTripEveryAttribute()
{
    ReportTemplate t;
    // Quotes and XML special characters check that the name is escaped and read back intact.
    t.name = QStringLiteral("Alles <&> \"drin\"");
    t.description = QStringLiteral("Prüfung");
    t.dialogs.append({QStringLiteral("D"), QStringLiteral("Angaben"),
                      {{QStringLiteral("eDatum"), QStringLiteral("Datum"), DialogFieldKind::Date, QStringLiteral("heute")},
                       {QStringLiteral("eVon"), QString(), DialogFieldKind::Time, QStringLiteral("08:15")},
                       {QStringLiteral("eText"), QStringLiteral("Text"), DialogFieldKind::Text, QString()}}});
    ReportPage page;
    page.name = QStringLiteral("Karte");
    page.width = 210;
    page.height = 148.5;
    page.marginLeft = 7.25;
    page.marginTop = 0;
    ReportBand band;
    band.type = BandType::GroupHeader;
    band.name = QStringLiteral("G");
    band.height = 12.5;
    band.condition = QStringLiteral("[A.B]");
    band.startNewPage = true;
    band.printOnFirstPage = false;
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    // A negative position is kept as written.
    text.x = -2.5;
    text.y = 1;
    text.width = 50;
    text.height = 5;
    // Leading and trailing spaces, CRLF, a tab, markup characters and brackets must come back
    // verbatim, so the writer may not trim or normalise text.
    text.text = QStringLiteral("  Zeile 1\r\nZeile 2 [A.B] & <b>\tTab  ");
    text.dataField = QStringLiteral("Feld");
    text.style = {QStringLiteral("Times New Roman"), 8.5, true, true, true, QColor(10, 20, 30), HAlign::Justify,
                  VAlign::Bottom, false, 1.25};
    text.canGrow = true;
    text.frame = {FrameLeft | FrameBottom, 0.5, QColor(200, 0, 0), QColor(240, 240, 240, 128)};
    ReportObject line;
    line.kind = ObjectKind::Line;
    // A negative width is kept for a line, whereas malformed_data shows the reader rejecting one
    // on a rect.
    line.width = -20;
    line.height = 3;
    line.frame.width = 0.7;
    line.frame.color = Qt::blue;
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.frame.sides = FrameNone;
    rect.frame.fill = Qt::yellow;
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The image is embedded as PNG bytes in pictureData, while filePicture only names a file.
    QBuffer buffer(&picture.pictureData);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    picture.pictureFormat = QStringLiteral("png");
    picture.keepAspect = false;
    ReportObject filePicture;
    filePicture.kind = ObjectKind::Picture;
    filePicture.pictureFile = QStringLiteral("Praxisschild.bmp");
    ReportObject check;
    check.kind = ObjectKind::CheckBox;
    check.checked = true;
    check.tag = -3;
    band.objects = {text, line, rect, picture, filePicture, check};
    page.bands.append(band);
    ReportBand master;
    master.type = BandType::MasterData;
    master.name = QStringLiteral("Rechnungspositionen");
    master.dataset = QStringLiteral("RPos");
    master.columns = 3;
    master.columnWidth = 66.5;
    page.bands.append(master);
    t.pages.append(page);
    // A default-constructed page checks that default values survive the round trip too.
    t.pages.append(ReportPage());

    const QByteArray xml = TemplateXml::write(t);
    ReportTemplate back;
    const auto r = TemplateXml::read(xml, back);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The text is compared on its own first, so a failure shows the differing strings.
    QCOMPARE(back.pages.value(0).bands.value(0).objects.value(0).text, text.text);
    QVERIFY(back.pages.value(0).bands.value(0).objects == band.objects);
    QVERIFY(back == t);
}

void TestReportTemplate::designerChangeSaved()
{
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("Rechnung.fr3"), readTestFile(QStringLiteral("golden/invoice/template.fr3")));
    Report report;
    QVERIFY(report.loadFromFile(path));
    ReportBand *band = report.findBand(QStringLiteral("Rechnungspositionen"));
    QVERIFY(band);
    // findBand returns a pointer into the report's template, so these edits appear in
    // reportTemplate() and in what saveToFile writes.
    band->objects[2].style.bold = true;
    band->objects[2].text = QStringLiteral("[RPos.Beschreibung]\r\n(geändert)");
    band->height = 7.5;
    const ReportTemplate changed = report.reportTemplate();
    QVERIFY(report.saveToFile(path));
    Report again;
    QVERIFY(again.loadFromFile(path));
    QVERIFY(again.reportTemplate() == changed);

    QVERIFY(!report.saveToFile(folder.file(QStringLiteral("fehlt/Rechnung.fr3"))));
    // The message names only the file name, not the folder.
    QCOMPARE(report.errorText(), QStringLiteral("Das Formular „Rechnung.fr3“ kann nicht gespeichert werden."));
    // The failed save left the previously saved file unchanged.
    Report untouched;
    QVERIFY(untouched.loadFromFile(path));
    QVERIFY(untouched.reportTemplate() == changed);
}

// Broken copies of a real template (bytes changed, cut, lines swapped) give a message or a
// template that composes; never a crash or a hang.
void TestReportTemplate::mutatedTemplatesNeverCrash()
{
    const QByteArray original = readTestFile(QStringLiteral("golden/invoice/template.fr3"));
    QVERIFY(!original.isEmpty());
    // A fixed seed makes all 300 rounds identical on every run, so a failure can be reproduced.
    QRandomGenerator random(20250317);
    int broken = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray xml = original;
        // One to four edits per round: replace a byte, cut at a position, insert one character
        // from the list, or remove up to 39 bytes.
        const int edits = 1 + random.bounded(4);
        for (int e = 0; e < edits; ++e) {
            const int at = random.bounded(int(xml.size()));
            switch (random.bounded(4)) {
            case 0: xml[at] = char(random.bounded(256)); break;
            case 1: xml.truncate(at); break;
            case 2: xml.insert(at, "<>\"&-1e9[]"[random.bounded(10)]); break;
            default: xml.remove(at, random.bounded(40)); break;
            }
            // Stops once the buffer is empty, since no position is left to pick.
            if (xml.isEmpty())
                break;
        }
        ReportTemplate t;
        const auto r = TemplateXml::read(xml, t);
        if (!r.ok) {
            ++broken;
            // Every rejection must carry a line number.
            QVERIFY2(r.error.startsWith(QStringLiteral("Zeile ")), qPrintable(r.error));
            continue;
        }
        ReportComposer composer(t);
        // The callback returns each name as its value, so every expression resolves to some text.
        composer.setValueCallback([](const QString &name) -> std::optional<QVariant> { return name; });
        PreparedReport out;
        composer.compose(out);
        // The page limit is what catches a runaway composition.
        QVERIFY(out.pageCount() < 1000);
    }
    // More than 100 of the 300 rounds must be rejected, so the edits really do break the file.
    QVERIFY(broken > 100);
}

void TestReportTemplate::malformed_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    const QByteArray head = "<?xml version=\"1.0\"?>\n<report>\n<page>\n";
    const QByteArray tail = "</page>\n</report>\n";
    QTest::newRow("not xml") << QByteArray("Das ist kein XML") << QStringLiteral("Zeile 1: Die Datei ist kein gültiges XML");
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4) << QStringLiteral("Zeile 1: Die Datei ist kein gültiges XML");
    // Only the start of the message is checked for empty input.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Die Datei ist");
    QTest::newRow("unclosed") << QByteArray(head + "<band type=\"masterdata\">\n")
                              << QStringLiteral("Die Datei ist kein gültiges XML");
    QTest::newRow("wrong root") << QByteArray("<bericht/>") << QStringLiteral("Zeile 1: Das Wurzelelement muss „report“ heißen, nicht „bericht“.");
    QTest::newRow("unknown band") << QByteArray(head + "<band type=\"kopfzeile\" height=\"5\"/>\n" + tail)
                                  << QStringLiteral("Zeile 4: Unbekannter Bandtyp „kopfzeile“.");
    QTest::newRow("band without type") << QByteArray(head + "<band height=\"5\"/>\n" + tail)
                                       << QStringLiteral("Zeile 4: Das Element „band“ braucht das Attribut „type“.");
    // A decimal comma is rejected; numbers need a point.
    QTest::newRow("bad number") << QByteArray(head + "<band type=\"footer\" height=\"5\">\n<text x=\"1,5\"/>\n</band>\n" + tail)
                                << QStringLiteral("Zeile 5: Ungültige Zahl „1,5“ im Attribut „x“.");
    QTest::newRow("nan") << QByteArray(head + "<band type=\"footer\" height=\"nan\"/>\n" + tail)
                         << QStringLiteral("Zeile 4: Ungültige Zahl „nan“ im Attribut „height“.");
    // A finite but huge value gets the same message as nan.
    QTest::newRow("huge") << QByteArray(head + "<band type=\"footer\" height=\"1e300\"/>\n" + tail)
                          << QStringLiteral("Zeile 4: Ungültige Zahl „1e300“ im Attribut „height“.");
    QTest::newRow("negative width") << QByteArray(head + "<band type=\"footer\" height=\"5\">\n<rect width=\"-4\"/>\n</band>\n" + tail)
                                    << QStringLiteral("Zeile 5: Das Attribut „width“ darf nicht negativ sein („-4“).");
    QTest::newRow("unknown object") << QByteArray(head + "<band type=\"footer\">\n\n<kreis/>\n</band>\n" + tail)
                                    << QStringLiteral("Zeile 6: Unbekanntes Element „kreis“ in „band“.");
    QTest::newRow("unknown attribute") << QByteArray(head + "<band type=\"footer\" hoehe=\"5\"/>\n" + tail)
                                       << QStringLiteral("Zeile 4: Unbekanntes Attribut „hoehe“ im Element „band“.");
    QTest::newRow("bad flag") << QByteArray(head + "<band type=\"footer\"><text bold=\"ja\"/></band>\n" + tail)
                              << QStringLiteral("Zeile 4: Im Attribut „bold“ ist nur „true“ oder „false“ erlaubt, nicht „ja“.");
    QTest::newRow("bad color") << QByteArray(head + "<band type=\"footer\"><rect fill=\"lila-ish\"/></band>\n" + tail)
                               << QStringLiteral("Zeile 4: Ungültige Farbe „lila-ish“ im Attribut „fill“.");
    QTest::newRow("bad align") << QByteArray(head + "<band type=\"footer\"><text align=\"mitte\"/></band>\n" + tail)
                               << QStringLiteral("Zeile 4: Ungültiger Wert „mitte“ im Attribut „align“.");
    QTest::newRow("font size zero") << QByteArray(head + "<band type=\"footer\"><text size=\"0\"/></band>\n" + tail)
                                    << QStringLiteral("Zeile 4: Die Schriftgröße 0 liegt nicht zwischen 1 und 400 Punkt.");
    QTest::newRow("no columns") << QByteArray(head + "<band type=\"masterdata\" columns=\"0\"/>\n" + tail)
                                << QStringLiteral("Zeile 4: Die Spaltenzahl 0 liegt nicht zwischen 1 und 20.");
    // Margins of 60 + 50 = 110 mm exceed the 100 mm page width.
    QTest::newRow("margins") << QByteArray("<report>\n<page width=\"100\" left=\"60\" right=\"50\"/>\n</report>")
                             << QStringLiteral("Zeile 2: Die Seitenränder sind größer als die Seite.");
    // Pages must be at least 10 × 10 mm, so a width of 0 fails.
    QTest::newRow("tiny page") << QByteArray("<report>\n<page width=\"0\"/>\n</report>")
                               << QStringLiteral("Zeile 2: Die Seite ist zu klein (mindestens 10 × 10 mm).");
    QTest::newRow("element in text") << QByteArray(head + "<band type=\"footer\"><text>a<b>c</b></text></band>\n" + tail)
                                     << QStringLiteral("Zeile 4: Im Element „text“ ist nur Text erlaubt.");
    QTest::newRow("broken picture data")
        << QByteArray(head + "<band type=\"footer\"><picture><data>%%%</data></picture></band>\n" + tail)
        << QStringLiteral("Zeile 4: Die eingebetteten Bilddaten sind beschädigt.");
    QTest::newRow("newer version") << QByteArray("<report version=\"7\"/>")
                                   << QStringLiteral("Zeile 1: Die Formatversion 7 ist neuer als dieses Programm.");
    QTest::newRow("stray text") << QByteArray("<report>\nHallo\n</report>") << QStringLiteral("Unerwarteter Text „Hallo“.");
    // Each entity level multiplies by ten: a has 10 characters, e has 100,000, and the name would
    // hold 1,000,000. The input must be rejected as invalid XML, not expanded.
    QTest::newRow("entity bomb")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>\n"
                      "<report name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>")
        << QStringLiteral("Die Datei ist kein gültiges XML");
}

void TestReportTemplate::malformed()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    ReportTemplate t;
    const auto r = TemplateXml::read(xml, t);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
    // A failed read leaves the template empty, with nothing partially filled.
    QVERIFY(t.isEmpty());

    // Through the report: the file name comes first, nothing is prepared.
    TestFolder folder;
    const QString path = folder.write(QStringLiteral("Kaputt.fr3"), xml);
    Report report;
    QVERIFY(!report.loadFromFile(path));
    QVERIFY2(report.errorText().startsWith(QStringLiteral("Fehler im Formular „Kaputt.fr3“, Zeile ")), qPrintable(report.errorText()));
    // After a failed load, prepare still succeeds and produces zero pages.
    QVERIFY(report.prepare());
    QCOMPARE(report.prepared().pageCount(), 0);
}

void TestReportTemplate::missingFileIsEmptyReport()
{
    TestFolder folder;
    Report report;
    // A missing file is not an error: the load succeeds, the report is empty, and there is no
    // message.
    QVERIFY(report.loadFromFile(folder.file(QStringLiteral("gibtsnicht.fr3"))));
    QVERIFY(report.isEmpty());
    QVERIFY(report.errorText().isEmpty());
    QVERIFY(report.prepare());
    QCOMPARE(report.prepared().pageCount(), 0);
}

void TestReportTemplate::unreadableFileNamesIt()
{
    TestFolder folder;
    // A directory with a template-like name cannot be read as a file and gives the "cannot be
    // read" message.
    QDir(folder.path()).mkdir(QStringLiteral("Ordner.fr3"));
    Report asFolder;
    QVERIFY(!asFolder.loadFromFile(folder.file(QStringLiteral("Ordner.fr3"))));
    QCOMPARE(asFolder.errorText(), QStringLiteral("Das Formular „Ordner.fr3“ kann nicht gelesen werden."));

    // Root ignores file permissions, so the permission case below would load anyway.
    if (geteuid() == 0)
        QSKIP("root reads every file");
    const QString path = folder.write(QStringLiteral("Gesperrt.fr3"), "<report/>");
    // Owner write-only with no read bit, so opening for reading fails.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    Report report;
    QVERIFY(!report.loadFromFile(path));
    QCOMPARE(report.errorText(), QStringLiteral("Das Formular „Gesperrt.fr3“ kann nicht gelesen werden."));
}

void TestReportTemplate::builtinByName()
{
    Report report;
    // A known built-in name loads that template. An unknown name still returns true but leaves the
    // report empty.
    QVERIFY(report.loadBuiltin(QStringLiteral("fr3_verzeichnis_test")));
    QCOMPARE(report.reportTemplate().name, QStringLiteral("Fehler"));
    QVERIFY(report.loadBuiltin(QStringLiteral("FR3_Unbekannt")));
    QVERIFY(report.isEmpty());
}

void TestReportTemplate::findAndBindBand()
{
    Report report;
    QVERIFY(report.loadFromFile(testPath(QStringLiteral("golden/group_month/template.fr3"))));
    MemoryTable table(QStringLiteral("Kal"), {{QStringLiteral("Monat")}});
    MemoryTableDataset ds(&table);
    QVERIFY(report.findBand(QStringLiteral("Kalender")));
    QCOMPARE(report.findBand(QStringLiteral("Kalender"))->type, BandType::MasterData);
    QVERIFY(report.bindBand(QStringLiteral("Kalender"), &ds));
    QVERIFY(!report.bindBand(QStringLiteral("Monat"), &ds)); // a group header, no data band
    // A band name that does not exist can neither be bound nor found.
    QVERIFY(!report.bindBand(QStringLiteral("Verzeichnis"), &ds));
    QVERIFY(!report.findBand(QStringLiteral("Verzeichnis")));
}

void TestReportTemplate::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts"); // literal 'x', expression <x>
    QTest::newRow("plain") << "Rechnung" << "'Rechnung'";
    QTest::newRow("one") << "[Praxis.Name1]" << "<Praxis.Name1>";
    QTest::newRow("mixed") << "Seite [PAGE#] von [TOTALPAGES#]" << "'Seite '<PAGE#>' von '<TOTALPAGES#>";
    QTest::newRow("blanks trimmed") << "[ Patient.Name ]" << "<Patient.Name>";
    // Empty brackets are not an expression and stay literal.
    QTest::newRow("empty brackets") << "a[]b" << "'a[]b'";
    QTest::newRow("unclosed") << "Betrag [offen" << "'Betrag [offen'";
    // A second "[" starts the expression again, so "[a " becomes literal text and only "b" is an
    // expression.
    QTest::newRow("reopened") << "[a [b]" << "'[a '<b>";
    QTest::newRow("closing only") << "a]b" << "'a]b'";
    QTest::newRow("adjacent") << "[A][B]" << "<A><B>";
    // Empty text gives no segments at all.
    QTest::newRow("empty") << "" << "";
}

void TestReportTemplate::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, parts);
    QString got;
    for (const TextSegment &s : ReportExpression::split(text))
        got += s.expression ? QLatin1Char('<') + s.text + QLatin1Char('>') : QLatin1Char('\'') + s.text + QLatin1Char('\'');
    QCOMPARE(got, parts);
}

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
