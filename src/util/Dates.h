#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Day numbers count days from 30.12.1899 (day 0). Stored files and some rules speak in them;
// inside the program a date is a QDate and a null QDate is "no date".
namespace DayNumber {
constexpr int Epoch_Year = 1899;
QDate epoch();
// Null date gives 0.
int fromDate(const QDate &date);
// Day 0 or below is no date.
QDate toDate(int day);
// Several rules treat any day below 10 as no date.
QDate toDateBelow10IsNone(int day);
inline bool isNoDate(int day) { return day < 10; }
} // namespace DayNumber

// "dd.MM.yyyy" of the date, or the given format (Qt format string); empty for no date.
QString DateText(const QString &format, const QDate &date);
inline QString DateText(const QDate &date) { return DateText(QString(), date); }

// Reads "TT.MM.JJJJ", "TT.MM.JJ", "T.M.JJ", "TT.MM." (current year), optionally followed by a time.
std::optional<QDateTime> ReadDateTimeText(const QString &text);
bool IsDateTimeText(const QString &text);

// Empty text: no date; a whole number above 0: 1 January of that year; else the date read, or no date.
QDate TextToDate(const QString &text);

// The quick date entry with its remembered date (today at program start).
QDate ParseDateEntry(const QString &text);
QDate RememberedEntryDate();
void SetRememberedEntryDate(const QDate &date);

int WeekNumber(const QDate &date);
int QuarterOf(const QDate &date);
QDate QuarterStart(const QDate &date);
QDate QuarterEnd(const QDate &date);
QString SchoolYearText(const QDate &date);
int HalfYearOf(const QDate &date);
