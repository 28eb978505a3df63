/*
 * Converts between QDates, day numbers counted from the epoch, and German date and time texts, and
 * derives weeks, quarters, school years and half years. readDate and readTime match whole strings
 * only and feed ReadDateTimeText, TextToDate and ParseDateEntry. ParseDateEntry completes short
 * entries from a remembered date held in this file and replaces that date with each date it
 * accepts.
 */
#include "util/Dates.h"

#include <QRegularExpression>

namespace DayNumber {
QDate epoch() { return QDate(1899, 12, 30); }

int fromDate(const QDate &date)
{
    return date.isValid() ? int(epoch().daysTo(date)) : 0;
}

QDate toDate(int day)
{
    return day > 0 ? epoch().addDays(day) : QDate();
}

QDate toDateBelow10IsNone(int day)
{
    return isNoDate(day) ? QDate() : epoch().addDays(day);
}
} // namespace DayNumber

QString DateText(const QString &format, const QDate &date)
{
    // Dates on or before the epoch count as no date and give empty text, just as a null date does.
    if (!date.isValid() || DayNumber::fromDate(date) <= 0)
        return QString();
    return date.toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
}

namespace {

int twoDigitYear(int yy)
{
    // Two-digit years fall within fifty years either side of the current year.
    const int current = QDate::currentDate().year();
    // Places yy in the current century, then moves it by a century into the range above current-50
    // and up to current+50; yy equal to the current year's last two digits plus 60 lands 40 years
    // back.
    int year = (current / 100) * 100 + yy;
    if (year > current + 50)
        year -= 100;
    else if (year <= current - 50)
        year += 100;
    return year;
}

std::optional<QDate> readDate(const QString &text)
{
    // The year is optional but the dot before it is not, so "5.3." takes the current year and
    // "5.3" fails; QDate rejects impossible days such as 31.02.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int d = m.captured(1).toInt();
    const int mo = m.captured(2).toInt();
    const QString y = m.captured(3);
    int year = QDate::currentDate().year();
    if (y.size() == 2)
        year = twoDigitYear(y.toInt());
    else if (y.size() == 4)
        year = y.toInt();
    const QDate date(year, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> readTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QDate g_remembered = QDate::currentDate();

} // namespace

std::optional<QDateTime> ReadDateTimeText(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only the first space splits date from time; a lone date gets midnight and a lone time gets
    // the epoch as its day.
    const int space = text.indexOf(QLatin1Char(' '));
    if (space < 0) {
        if (auto d = readDate(text))
            return QDateTime(*d, QTime(0, 0));
        if (auto t = readTime(text))
            return QDateTime(DayNumber::epoch(), *t);
        return std::nullopt;
    }
    const auto d = readDate(text.left(space));
    const auto t = readTime(text.mid(space + 1).trimmed());
    if (!d || !t)
        return std::nullopt;
    return QDateTime(*d, *t);
}

bool IsDateTimeText(const QString &text)
{
    return ReadDateTimeText(text).has_value();
}

QDate TextToDate(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return QDate();
    bool isNumber = false;
    const int year = text.toInt(&isNumber);
    // A plain number is a year: "1234" gives 1 January 1234, while 0 or a number above 9999 gives
    // no date instead of reaching the date reader.
    if (isNumber)
        return year > 0 && year <= 9999 ? QDate(year, 1, 1) : QDate();
    const auto dt = ReadDateTimeText(text);
    return dt ? dt->date() : QDate();
}

QDate RememberedEntryDate() { return g_remembered; }
void SetRememberedEntryDate(const QDate &date) { g_remembered = date; }

QDate ParseDateEntry(const QString &input)
{
    QString text = input;
    text.replace(QLatin1Char(','), QLatin1Char('.'));

    const QDate r = g_remembered;
    auto digits = [&](int from, int len, bool *ok) { return text.mid(from, len).toInt(ok); };
    QDate result;
    bool ok1 = true, ok2 = true, ok3 = true;

    // Any dot means a full date text; a blank or "0" repeats the remembered date and "+" or "-"
    // steps a day from it; 2, 4, 6 or 8 digits are DD, DDMM, DDMMYY (read as 20YY) or DDMMYYYY,
    // missing parts coming from the remembered date, so "0503" is 5 March of its year; other
    // lengths give no date.
    if (text.contains(QLatin1Char('.'))) {
        const auto d = readDate(text.trimmed());
        result = d ? *d : QDate();
    } else if (text == QStringLiteral(" ") || text == QStringLiteral("0")) {
        result = r;
    } else if (text == QStringLiteral("+") || text == QStringLiteral("-")) {
        result = QDate(r.year(), r.month(), r.day() + (text == QStringLiteral("+") ? 1 : -1));
    } else if (text.size() == 2) {
        const int d = digits(0, 2, &ok1);
        result = ok1 ? QDate(r.year(), r.month(), d) : QDate();
    } else if (text.size() == 4) {
        const int d = digits(0, 2, &ok1), m = digits(2, 2, &ok2);
        result = ok1 && ok2 ? QDate(r.year(), m, d) : QDate();
    } else if (text.size() == 6) {
        const int d = digits(0, 2, &ok1), m = digits(2, 2, &ok2), y = digits(4, 2, &ok3);
        result = ok1 && ok2 && ok3 ? QDate(2000 + y, m, d) : QDate();
    } else if (text.size() == 8) {
        const int d = digits(0, 2, &ok1), m = digits(2, 2, &ok2), y = digits(4, 4, &ok3);
        result = ok1 && ok2 && ok3 ? QDate(y, m, d) : QDate();
    }

    // Day numbers below 10 are refused like invalid dates, and only an accepted date becomes the
    // remembered one, so a failed entry leaves it unchanged.
    if (!result.isValid() || DayNumber::isNoDate(DayNumber::fromDate(result)))
        return QDate();
    g_remembered = result;
    return result;
}

int WeekNumber(const QDate &date)
{
    if (!date.isValid())
        return 0;
    // The ISO week is that of the Thursday in the same Monday-based week, counted in whole weeks
    // from 1 January of that Thursday's year, plus one.
    const QDate thursday = date.addDays(4 - date.dayOfWeek());
    return int(QDate(thursday.year(), 1, 1).daysTo(thursday) / 7) + 1;
}

int QuarterOf(const QDate &date)
{
    return date.isValid() ? (date.month() - 1) / 3 + 1 : 0;
}

QDate QuarterStart(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    return QDate(date.year(), (QuarterOf(date) - 1) * 3 + 1, 1);
}

QDate QuarterEnd(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    // For a date in May: start 1 April, plus three months 1 July, minus a day 30 June.
    return QuarterStart(date).addMonths(3).addDays(-1);
}

QString SchoolYearText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // School years begin in August: September of year Y gives "Y/Y+1", March gives "Y-1/Y".
    const int first = date.month() >= 8 ? date.year() : date.year() - 1;
    return QStringLiteral("%1/%2").arg(first).arg(first + 1);
}

int HalfYearOf(const QDate &date)
{
    if (!date.isValid())
        return 0;
    const int m = date.month();
    return (m == 1 || m >= 8) ? 1 : 2;
}
