/*
 * Converts between Windows-1252 bytes and QStrings one character at a time. Bytes 0x80 to 0x9F are
 * looked up in High; every other byte, and each slot holding 0, maps to the code point of the same
 * value, so decoding never fails. Encoding fails only for characters outside both the table and
 * that identity range.
 */
#include "util/Cp1252.h"

namespace {
// 0x80..0x9F; 0 marks the five undefined positions, which map to the C1 control of the same value.
constexpr char16_t High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Returns the byte for c, or -1 when the code page has none, by a linear search over the 32 table
// slots.
int encode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (High[i] == u || (High[i] == 0 && u == 0x80 + i))
            return 0x80 + i;
    return -1;
}
} // namespace

namespace Cp1252 {
QString toUnicode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && High[b - 0x80] != 0)
            out += QChar(High[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

QByteArray fromUnicode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int b = encode(c);
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool canEncode(const QString &text)
{
    for (const QChar c : text)
        if (encode(c) < 0)
            return false;
    return true;
}
} // namespace Cp1252
