#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Number and date conversion independent of the desktop's regional settings:
// thousands ".", decimal ",", two currency decimals, dates "dd.MM.yyyy", time ":".
struct ProgramFormat {
    QChar thousandsSeparator = QLatin1Char('.');
    QChar decimalSeparator = QLatin1Char(',');
    int currencyDecimals = 2;
    QString currencySymbol;
    QChar dateSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QChar timeSeparator = QLatin1Char(':');

    QString floatText(double value, int decimals, bool grouped = false) const;
    std::optional<double> toFloat(const QString &text) const;
    QString dateText(const QDate &date) const;
};
