#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// An amount of money held exactly as a signed 64-bit integer of 1/10000 units.
// Conversions from floating point round to the nearest unit.
class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { Money m; m.m_raw = raw; return m; }
    static Money fromDouble(double value);
    static constexpr Money fromCents(qint64 cents) { return fromRaw(cents * 100); }

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    constexpr bool isZero() const { return m_raw == 0; }

    // Rounded to whole cents (half away from zero).
    Money roundedToCents() const;

    // "1.234,56" (two decimals, German separators, no symbol)
    QString plainText() const;
    // "1.234,56 €"
    QString text() const;

    // Reads amounts as a German user types them: "1.234,56", "1234,5 €", "-12", "12.50".
    // Empty text is nullopt; so is anything that is not an amount.
    static std::optional<Money> parse(const QString &text);

    constexpr Money operator-() const { return fromRaw(-m_raw); }
    constexpr Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    // Multiplication by a factor or quantity, rounded to the nearest unit.
    Money operator*(double factor) const;
    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)

// Amounts whose absolute value exceeds half a cent as "1.234,56 €"; otherwise "0" when showZero, else "".
QString MoneyText(bool showZero, Money amount);
