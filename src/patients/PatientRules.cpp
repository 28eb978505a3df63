/*
 * Pure functions turning patient values into the texts, icon numbers and pictures that the patient
 * window and the birthday notice show. None of them keeps state, so each result depends only on
 * its arguments. AgeInYears is the base of AgeText, which both AgeLabel and BirthdayLine use, so
 * every shown age follows one rule. PortraitJpeg copies the resolution of whatever picture it
 * gets, so the 300 dpi survive into the JPEG only when FitPortrait ran first. Day names come from
 * an explicitly German locale, whatever the system locale is.
 */
#include "patients/PatientRules.h"

#include "practice/TVKPatient.h"
#include "util/Dates.h"

#include <QBuffer>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace PatientRules {

std::optional<int> AgeInYears(const QDate &birth, const QDate &day)
{
    if (!birth.isValid() || !day.isValid())
        return std::nullopt;
    // Counting from the day before birth lets the birthday itself complete the year. On a 66th
    // birthday with 16 leap days in between, daysTo gives 24107 days, and 24107 / 365.25 = 66.001,
    // which truncates to 66. Counting from the birth day itself would give 24106 / 365.25 =
    // 65.998, and so 65.
    const qint64 days = birth.addDays(-1).daysTo(day);
    // std::trunc rounds toward zero, so a day up to a year before the birth date yields 0 rather
    // than a negative age.
    return int(std::trunc(double(days) / 365.25));
}

QString AgeText(const QDate &birth, const QDate &day)
{
    const auto age = AgeInYears(birth, day);
    return age ? QString::number(*age) : QStringLiteral("###");
}

QString AgeLabel(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || DayNumber::fromDate(birth) <= 10)
        return QString();
    return QStringLiteral("Alter:  ") + AgeText(birth, today) + QStringLiteral(" Jahre");
}

QString TitleText(const QString &vorname, const QString &name, const QDate &birth)
{
    QString t = vorname;
    // With an empty first name no leading space is added; an empty first name, the name Muster and
    // no birth date give just "Muster".
    if (!t.isEmpty() && !name.isEmpty())
        t += QLatin1Char(' ');
    t += name;
    const QString born = DateText(birth);
    if (!t.isEmpty() && !born.isEmpty())
        t += QStringLiteral(", geb. ");
    return t + born;
}

QString BmiLabel(double heightCm, double weightKg)
{
    const double bmi = TVKPatient::BodyMassIndex(heightCm, weightKg);
    // The negated comparison also rejects NaN, because every comparison with NaN fails, so an
    // index that cannot be computed gives an empty label just like one of 1 or less.
    if (!(bmi > 1))
        return QString();
    // The result has one decimal and a German decimal comma, so an index of 23.46 shows as "BMI:
    // 23,5".
    return QStringLiteral("BMI: ") + QString::number(bmi, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FileCountText(int count)
{
    // Negative counts are treated like zero.
    if (count <= 0)
        return QStringLiteral("Kein Eintrag in Patientenakte vorhanden");
    if (count == 1)
        return QStringLiteral("1 Eintrag in Patientenakte");
    return QString::number(count) + QStringLiteral(" Einträge in Patientenakte");
}

QString FileEntryCell(const QString &bezeichnung, const QString &kategorie, const QString &text)
{
    QString caption = bezeichnung;
    // The comparison with "Rezept" is exact and case-sensitive; any other non-empty category is
    // appended in brackets.
    if (!kategorie.isEmpty() && kategorie != QStringLiteral("Rezept"))
        caption += QStringLiteral("   [") + kategorie + QLatin1Char(']');
    if (text.isEmpty())
        return caption;
    // With text present, the result is HTML: the caption bold and underlined, then a line break,
    // then the text as given.
    return QStringLiteral("<B><U>") + caption + QStringLiteral("</U></B><BR>") + text;
}

int FileTypeIcon(const QString &typ)
{
    // Matching ignores case but, unlike ActionForType, the type is not trimmed, so surrounding
    // spaces give -1.
    const QString t = typ.toUpper();
    if (t == QStringLiteral("STT"))
        return 0;
    if (t == QStringLiteral("DOC"))
        return 1;
    if (t == QStringLiteral("XLS"))
        return 2;
    if (t == QStringLiteral("PDF"))
        return 4;
    if (t == QStringLiteral("BMP") || t == QStringLiteral("TIF") || t == QStringLiteral("JPG") || t == QStringLiteral("JPEG"))
        return 5;
    return -1;
}

EntryAction ActionForType(const QString &typ)
{
    // The type is trimmed and upper-cased first, so " ntz " counts as a note; any unrecognised
    // type, including an empty one, falls back to File.
    const QString t = typ.trimmed().toUpper();
    if (t == QStringLiteral("NTZ") || t == QStringLiteral("NOTIZ"))
        return EntryAction::Note;
    if (t == QStringLiteral("VO"))
        return EntryAction::Order;
    if (t == QStringLiteral("RPWS") || t == QStringLiteral("RPPV") || t == QStringLiteral("RPHM"))
        return EntryAction::Prescription;
    if (t == QStringLiteral("STT") || t == QStringLiteral("TXT"))
        return EntryAction::Letter;
    if (t == QStringLiteral("JPG") || t == QStringLiteral("TIF") || t == QStringLiteral("BMP") || t == QStringLiteral("PNG"))
        return EntryAction::Image;
    return EntryAction::File;
}

namespace {
void setPrintResolution(QImage &image)
{
    // 300 dots per inch divided by 0.0254 metres per inch gives 11811 dots per metre after
    // rounding.
    const int dpm = qRound(300 / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}
} // namespace

QImage FitPortrait(const QImage &picture)
{
    if (picture.isNull())
        return QImage();
    if (picture.width() == PortraitWidth || picture.height() == PortraitHeight) {
        QImage kept = picture;
        setPrintResolution(kept);
        return kept;
    }
    // Landscape pictures are fitted to the width and all others to the height; an 800 x 600
    // picture becomes 413 pixels wide and about 310 high.
    const QImage scaled = picture.width() > picture.height()
        ? picture.scaledToWidth(PortraitWidth, Qt::SmoothTransformation)
        : picture.scaledToHeight(PortraitHeight, Qt::SmoothTransformation);
    // The scaled picture is centred on a white canvas; for the example above it is drawn at
    // horizontal offset 0 and a vertical offset of about 110.
    QImage canvas(PortraitWidth, PortraitHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // resolution is set and the canvas is returned.
        QPainter p(&canvas);
        p.drawImage((PortraitWidth - scaled.width()) / 2, (PortraitHeight - scaled.height()) / 2, scaled);
    }
    setPrintResolution(canvas);
    return canvas;
}

QByteArray PortraitJpeg(const QImage &picture)
{
    // JPEG has no transparency: flatten onto white first.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
    }
    // The new image does not take over the source's resolution, so it is copied across; without
    // this the 300 dpi set by FitPortrait would be lost in the JPEG.
    flat.setDotsPerMeterX(picture.dotsPerMeterX());
    flat.setDotsPerMeterY(picture.dotsPerMeterY());
    QByteArray bytes;
    // The buffer writes into bytes, so the JPEG encoded at quality 90 ends up in the returned
    // array.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPG", 90);
    return bytes;
}

QString PictureFileName(qint64 patientId)
{
    // The number is padded with zeros to at least six digits; longer numbers are kept whole.
    return QStringLiteral("Patient-%1.jpg").arg(patientId, 6, 10, QLatin1Char('0'));
}

namespace {
QString shortDayName(const QDate &day)
{
    QString s = QLocale(QLocale::German, QLocale::Germany).dayName(day.dayOfWeek(), QLocale::ShortFormat);
    // The locale's short name may end in dots, which are removed because BirthdayLine appends its
    // own ". " after it.
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
} // namespace

QString BirthdayLine(const QString &vorname, const QString &name, const QDate &birth, const QDate &day)
{
    // The age is taken at the listed day, not at today, so a line for tomorrow shows the age
    // reached tomorrow.
    return QStringLiteral(" - ") + vorname + QLatin1Char(' ') + name + QStringLiteral(", geb. ")
        + shortDayName(birth) + QStringLiteral(". ") + DateText(birth) + QStringLiteral("  (")
        + AgeText(birth, day) + QStringLiteral(" Jahre)");
}

QString BirthdayDayText(const QDate &day)
{
    // Unlike DateText, this format has no leading zeros, and the day name is the long German one.
    return QLocale(QLocale::German, QLocale::Germany).dayName(day.dayOfWeek(), QLocale::LongFormat)
        + QLatin1Char(' ') + day.toString(QStringLiteral("d.M.yyyy"));
}

} // namespace PatientRules
