/*
 * Converts numbers and dates between values and text in the program's fixed separators. It formats
 * or parses in the C locale and then swaps separators, so the desktop's regional settings never
 * enter.
 */
#include "util/ProgramFormat.h"

#include <QLocale>

QString ProgramFormat::floatText(double value, int decimals, bool grouped) const
{
    QLocale c = QLocale::c();
    if (!grouped)
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = c.toString(value, 'f', decimals);
    // swap the C locale's separators for ours
    s.replace(QLatin1Char(','), QChar(0x1));
    s.replace(QLatin1Char('.'), decimalSeparator);
    s.replace(QChar(0x1), thousandsSeparator);
    return s;
}

std::optional<double> ProgramFormat::toFloat(const QString &text) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Parsing reverses this: "1.234,50" loses its dots, then "1234,50" becomes "1234.50", giving
    // 1234.5; blank or unparsable text gives nullopt.
    t.remove(thousandsSeparator);
    t.replace(decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString ProgramFormat::dateText(const QDate &date) const
{
    return date.isValid() ? date.toString(shortDateFormat) : QString();
}
