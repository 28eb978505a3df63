#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <optional>

// The small rules of the patient window and the birthday notice, free of any window.
namespace PatientRules {

// Whole years between the day before the birth date and `day`, a year being 365.25 days;
// nothing when there is no birth date.
std::optional<int> AgeInYears(const QDate &birth, const QDate &day);
// The age as text, "###" when it cannot be computed.
QString AgeText(const QDate &birth, const QDate &day);
// "Alter:  " + age + " Jahre" for birth dates after day 10 of the date scale, else empty.
QString AgeLabel(const QDate &birth, const QDate &today);

// Vorname, " " Name, ", geb. " date; each separator only between two non-empty parts.
QString TitleText(const QString &vorname, const QString &name, const QDate &birth);
// "BMI: " + one decimal when the index is above 1, else empty.
QString BmiLabel(double heightCm, double weightKg);

// "Kein Eintrag in Patientenakte vorhanden", "1 Eintrag in Patientenakte", "n Einträge in Patientenakte".
QString FileCountText(int count);
// The "Eintrag" cell: caption with its category (not for "Rezept"), and the entry's text under a
// bold, underlined caption when there is one.
QString FileEntryCell(const QString &bezeichnung, const QString &kategorie, const QString &text);
// The icon number of an entry type in the date column, -1 for none.
int FileTypeIcon(const QString &typ);

// What showing a patient-file entry does, by its type.
enum class EntryAction { Note, Order, Prescription, Letter, Image, File };
EntryAction ActionForType(const QString &typ);

// Picture of a patient: 413 x 531 pixels (35 x 45 mm at 300 dpi), the picture scaled into it and
// centred on white; a picture already 413 wide or 531 high is kept as it is. 300 dpi either way.
constexpr int PortraitWidth = 413;
constexpr int PortraitHeight = 531;
QImage FitPortrait(const QImage &picture);
// JPEG bytes of the picture for the `Bild` field.
QByteArray PortraitJpeg(const QImage &picture);
// "Patient-000042.jpg"
QString PictureFileName(qint64 patientId);

// Line of the birthday list: " - Vorname Name, geb. Mo. 01.03.1960  (66 Jahre)".
QString BirthdayLine(const QString &vorname, const QString &name, const QDate &birth, const QDate &day);
// "Montag 1.3.2026"
QString BirthdayDayText(const QDate &day);

} // namespace PatientRules
