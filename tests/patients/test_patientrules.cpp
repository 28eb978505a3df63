/*
 * Table-driven Qt Test cases for the pure patient rules: age and title labels, BMI text, file-list
 * texts and icons, the action chosen for each entry type, fitting a portrait onto a 413 x 531
 * canvas at 300 dpi, its JPEG export, and birthday lines. Each `_data` slot adds named columns,
 * and its partner slot reads them back with QFETCH, so the names and types must match within each
 * pair. Every rule gets its "today" as an argument, so the expected strings do not depend on the
 * clock.
 */
#include "patients/PatientRules.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

using namespace PatientRules;

class TestPatientRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void age_data();
    void age();
    void title_data();
    void title();
    void bmi_data();
    void bmi();
    void fileTexts();
    void entryActions_data();
    void entryActions();
    void portrait_data();
    void portrait();
    void portraitJpegKeepsSizeAndResolution();
    void birthdayLine();
};

void TestPatientRules::age_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("label");
    // Birth dates are fixed against 13 Dec 2026, e.g. born 14 Dec 1960 gives 2026 - 1960 - 1 = 65
    // because the birthday is still a day away.
    const QDate today(2026, 12, 13);
    QTest::newRow("born today") << today << today << "Alter:  0 Jahre";
    QTest::newRow("birthday today") << QDate(1960, 12, 13) << today << "Alter:  66 Jahre";
    QTest::newRow("birthday tomorrow") << QDate(1960, 12, 14) << today << "Alter:  65 Jahre";
    QTest::newRow("no birth date") << QDate() << today << "";
    // Dates up to 9 Jan 1900 yield an empty label, while 10 Jan 1900 is counted: 2026 - 1900 =
    // 126.
    QTest::newRow("day 10 is no date") << QDate(1900, 1, 9) << today << "";
    QTest::newRow("day 11 counts") << QDate(1900, 1, 10) << today << "Alter:  126 Jahre";
}

void TestPatientRules::age()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QString, label);
    QCOMPARE(AgeLabel(birth, today), label);
}

void TestPatientRules::title_data()
{
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("title");
    // A comma precedes "geb." only when a name is present, and with no name the bare dd.MM.yyyy
    // date remains.
    QTest::newRow("all") << "Anna" << "Müller" << QDate(1960, 3, 1) << "Anna Müller, geb. 01.03.1960";
    QTest::newRow("no birth date") << "Anna" << "Müller" << QDate() << "Anna Müller";
    QTest::newRow("no first name") << "" << "Müller" << QDate(1960, 3, 1) << "Müller, geb. 01.03.1960";
    QTest::newRow("date only") << "" << "" << QDate(1960, 3, 1) << "01.03.1960";
    QTest::newRow("nothing") << "" << "" << QDate() << "";
}

void TestPatientRules::title()
{
    QFETCH(QString, vorname);
    QFETCH(QString, name);
    QFETCH(QDate, birth);
    QFETCH(QString, title);
    QCOMPARE(TitleText(vorname, name, birth), title);
}

void TestPatientRules::bmi_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("weight");
    QTest::addColumn<QString>("label");
    // Height is in centimetres: 81 / 1.80² = 25.0 and 70 / 1.65² = 25.71, printed with one decimal
    // and a comma.
    QTest::newRow("180/81") << 180.0 << 81.0 << "BMI: 25,0";
    QTest::newRow("165/70") << 165.0 << 70.0 << "BMI: 25,7";
    QTest::newRow("no height") << 0.0 << 81.0 << "";
    QTest::newRow("height below 1") << 0.5 << 81.0 << "";
    QTest::newRow("no weight") << 180.0 << 0.0 << "";
}

void TestPatientRules::bmi()
{
    QFETCH(double, height);
    QFETCH(double, weight);
    QFETCH(QString, label);
    QCOMPARE(BmiLabel(height, weight), label);
}

void TestPatientRules::fileTexts()
{
    QCOMPARE(FileCountText(0), QStringLiteral("Kein Eintrag in Patientenakte vorhanden"));
    QCOMPARE(FileCountText(1), QStringLiteral("1 Eintrag in Patientenakte"));
    QCOMPARE(FileCountText(7), QStringLiteral("7 Einträge in Patientenakte"));
    // The category is bracketed after the name for "Befund"/"Labor" but left out for "Rezept
    // 1"/"Rezept", and a non-empty third argument switches the cell to HTML with the text under a
    // bold underlined title.
    QCOMPARE(FileEntryCell("Befund", "Labor", ""), QStringLiteral("Befund   [Labor]"));
    QCOMPARE(FileEntryCell("Rezept 1", "Rezept", ""), QStringLiteral("Rezept 1"));
    QCOMPARE(FileEntryCell("Notiz", "", "Kopfschmerz"), QStringLiteral("<B><U>Notiz</U></B><BR>Kopfschmerz"));
    // Lower-case "stt" is accepted, and an unlisted type such as PNG gives -1.
    QCOMPARE(FileTypeIcon("stt"), 0);
    QCOMPARE(FileTypeIcon("PDF"), 4);
    QCOMPARE(FileTypeIcon("JPEG"), 5);
    QCOMPARE(FileTypeIcon("PNG"), -1);
    QCOMPARE(PictureFileName(42), QStringLiteral("Patient-000042.jpg"));
}

void TestPatientRules::entryActions_data()
{
    QTest::addColumn<QString>("typ");
    QTest::addColumn<int>("action");
    QTest::newRow("NTZ") << "NTZ" << int(EntryAction::Note);
    QTest::newRow("NOTIZ") << "NOTIZ" << int(EntryAction::Note);
    QTest::newRow("VO") << "VO" << int(EntryAction::Order);
    QTest::newRow("RPWS") << "RPWS" << int(EntryAction::Prescription);
    QTest::newRow("RPHM") << "RPHM" << int(EntryAction::Prescription);
    QTest::newRow("RPPV") << "RPPV" << int(EntryAction::Prescription);
    QTest::newRow("STT") << "STT" << int(EntryAction::Letter);
    QTest::newRow("TXT") << "TXT" << int(EntryAction::Letter);
    QTest::newRow("PNG") << "PNG" << int(EntryAction::Image);
    QTest::newRow("TIF") << "TIF" << int(EntryAction::Image);
    // JPEG falls to File although PNG and TIF open as images, and an empty type also gives File.
    QTest::newRow("JPEG is a file") << "JPEG" << int(EntryAction::File);
    QTest::newRow("PDF") << "PDF" << int(EntryAction::File);
    QTest::newRow("empty") << "" << int(EntryAction::File);
}

void TestPatientRules::entryActions()
{
    QFETCH(QString, typ);
    QFETCH(int, action);
    QCOMPARE(int(ActionForType(typ)), action);
}

// Worked sizes: landscape scales to width 413, height 413 * 600 / 800 = 309.75 → 310, top (531 -
// 310) / 2 = 110; portrait scales to height 531, width 531 * 600 / 800 = 398.25 → 398, left (413 -
// 398) / 2 = 7. The last two rows expect the input size back unchanged.
void TestPatientRules::portrait_data()
{
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QRect>("content"); // where the (red) picture lies on the canvas
    // 800 x 600 -> 413 x 310, centred vertically.
    QTest::newRow("landscape") << QSize(800, 600) << QSize(413, 531) << QRect(0, 110, 413, 310);
    // 600 x 800 -> 398 x 531, centred horizontally.
    QTest::newRow("portrait") << QSize(600, 800) << QSize(413, 531) << QRect(7, 0, 398, 531);
    // A square is not wider than high: enlarged to the height, its sides cut off.
    QTest::newRow("square") << QSize(100, 100) << QSize(413, 531) << QRect(0, 0, 413, 531);
    QTest::newRow("already 413 wide") << QSize(413, 700) << QSize(413, 700) << QRect(0, 0, 413, 700);
    QTest::newRow("already 531 high") << QSize(200, 531) << QSize(200, 531) << QRect(0, 0, 200, 531);
}

void TestPatientRules::portrait()
{
    QFETCH(QSize, input);
    QFETCH(QSize, output);
    QFETCH(QRect, content);
    QImage image(input, QImage::Format_RGB32);
    // The source is solid red, so any non-red pixel in the result is canvas padding.
    image.fill(Qt::red);
    const QImage fitted = FitPortrait(image);
    QCOMPARE(fitted.size(), output);
    // dotsPerMeter * 0.0254 converts to dots per inch.
    QCOMPARE(qRound(fitted.dotsPerMeterX() * 0.0254), 300);
    const QPoint inside = content.center();
    QCOMPARE(QColor(fitted.pixel(inside)), QColor(Qt::red));
    // The white-padding checks run only when there are at least two pixels of margin, so rows
    // whose content touches the edge skip them.
    if (content.top() > 1)
        QCOMPARE(QColor(fitted.pixel(inside.x(), content.top() - 2)), QColor(Qt::white));
    if (content.left() > 1)
        QCOMPARE(QColor(fitted.pixel(content.left() - 2, inside.y())), QColor(Qt::white));
    // Both corners of the content rectangle must be red, which pins the scaled size and offset to
    // the exact pixel.
    QCOMPARE(QColor(fitted.pixel(content.topLeft())), QColor(Qt::red));
    QCOMPARE(QColor(fitted.pixel(content.bottomRight())), QColor(Qt::red));
}

void TestPatientRules::portraitJpegKeepsSizeAndResolution()
{
    QImage image(800, 600, QImage::Format_ARGB32);
    // A fully transparent source tests how the alpha channel is flattened when saved as JPEG.
    image.fill(Qt::transparent);
    const QByteArray jpeg = PortraitJpeg(FitPortrait(image));
    // JPEG data begins with the FF D8 start-of-image marker.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QBuffer buffer;
    buffer.setData(jpeg);
    // Decoding the bytes again shows that size and resolution survive the encoding, not just the
    // in-memory image.
    QImageReader reader(&buffer, "jpg");
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(413, 531));
    QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 300);
    // Transparent parts become white, not black.
    QVERIFY(QColor(back.pixel(200, 250)).lightness() > 240);
}

void TestPatientRules::birthdayLine()
{
    // The weekday is abbreviated ("Di.") and the age is computed on the given day.
    QCOMPARE(BirthdayLine("Anna", "Müller", QDate(1960, 3, 1), QDate(2026, 3, 1)),
             QStringLiteral(" - Anna Müller, geb. Di. 01.03.1960  (66 Jahre)"));
    // The day text uses the full weekday and no leading zeros.
    QCOMPARE(BirthdayDayText(QDate(2026, 3, 1)), QStringLiteral("Sonntag 1.3.2026"));
}

QTEST_GUILESS_MAIN(TestPatientRules)
#include "test_patientrules.moc"
