/*
 * Implements Money's conversions to and from doubles and German text. Arithmetic works on the raw
 * count of 1/10000 units; text output rounds through roundedToCents and MoneyText compares raw
 * units, so no double enters either.
 */
#include "util/Money.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

Money Money::fromDouble(double value)
{
    const double scaled = std::round(value * Scale);
    // Results that are not finite or exceed about 9e18 units, near the qint64 limit, become a zero
    // amount.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e18)
        return Money();
    return fromRaw(static_cast<qint64>(scaled));
}

Money Money::roundedToCents() const
{
    const qint64 unit = Scale / 100;
    const qint64 half = unit / 2;
    // Rounds half away from zero on the magnitude: raw 12345 (1,2345) gives 1,23 and raw -12350
    // gives -1,24.
    const qint64 r = m_raw >= 0 ? (m_raw + half) / unit : -((-m_raw + half) / unit);
    return fromRaw(r * unit);
}

QString Money::plainText() const
{
    const qint64 cents = roundedToCents().raw() / (Scale / 100);
    const bool negative = cents < 0;
    const quint64 abs = negative ? quint64(-cents) : quint64(cents);
    QString whole = QString::number(abs / 100);
    // Inserts a point before every third digit from the right: 123456 cents give "1234", then
    // "1.234", and the text "1.234,56".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    const QString frac = QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + frac;
}

QString Money::text() const
{
    return plainText() + QStringLiteral(" €");
}

std::optional<Money> Money::parse(const QString &input)
{
    QString t = input.trimmed();
    t.remove(QStringLiteral("€"));
    t.remove(QStringLiteral("EUR"), Qt::CaseInsensitive);
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty())
        return std::nullopt;

    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9.,]+$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;

    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }

    QString whole, frac;
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        if (t.indexOf(QLatin1Char(','), comma + 1) >= 0)
            return std::nullopt;
        whole = t.left(comma);
        frac = t.mid(comma + 1);
        if (frac.contains(QLatin1Char('.')))
            return std::nullopt;
    } else {
        // Without a comma a single point followed by other than three digits is a decimal point
        // ("12.5"), otherwise points group thousands ("1.234").
        const int dot = t.lastIndexOf(QLatin1Char('.'));
        // Traced: "12.5" splits into 12 and 5, while "1.234" stays whole and becomes 1234.
        if (dot >= 0 && t.count(QLatin1Char('.')) == 1 && t.size() - dot - 1 != 3) {
            whole = t.left(dot);
            frac = t.mid(dot + 1);
        } else {
            whole = t;
        }
    }
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // Points inside the whole part group thousands: every group after the first has three digits.
    const QStringList groups = whole.split(QLatin1Char('.'));
    // The empty-first-group check also rejects a leading point such as ".123".
    for (int g = 1; g < groups.size(); ++g)
        if (groups.at(g).size() != 3 || groups.first().isEmpty())
            return std::nullopt;
    whole.remove(QLatin1Char('.'));
    // Fourteen whole digits times the scale stay below the qint64 limit; more than four decimals
    // cannot be held exactly and are refused.
    if (whole.size() > 14 || frac.size() > 4)
        return std::nullopt;

    qint64 raw = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;
    // Decimals are padded to four places, so "12,5" gives 12 * 10000 + 5000 = 125000 raw.
    const QString f = frac.leftJustified(4, QLatin1Char('0'));
    raw += f.toLongLong();
    return fromRaw(negative ? -raw : raw);
}

Money Money::operator*(double factor) const
{
    return fromDouble(toDouble() * factor);
}

QString MoneyText(bool showZero, Money amount)
{
    // "exceeds 0.005": half a cent itself is not an amount worth showing
    const qint64 halfCent = Money::Scale / 200;
    if (amount.raw() > halfCent || amount.raw() < -halfCent)
        return amount.text().trimmed();
    return showZero ? QStringLiteral("0") : QString();
}
