/*
 * Small text helpers that are pure functions of their arguments: splitting at a separator, picking
 * a gendered word form, joining, counting with a unit, and cleaning text for file names or XML.
 * GenderedWord relies on FieldOf for its second form.
 */
#include "util/Texts.h"

QString FieldOf(const QString &input, QChar separator, int n)
{
    if (n < 1)
        return QString();
    // Truncating first means a separator past the 255th character is never seen. For example,
    // "a;b;c" gives "b" for n=2, "c" for n=3 and empty for n=4.
    const QString text = input.left(255);
    int start = 0;
    for (int part = 1; part < n; ++part) {
        const int next = text.indexOf(separator, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    const int end = text.indexOf(separator, start);
    // The last part asked for runs to the end only when it is the last one there is.
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString GenderedWord(const QString &text, const QString &gender, QChar separator)
{
    const int pos = text.indexOf(separator);
    if (pos < 0)
        return text;
    // The gender is trimmed and upper-cased, so " w " also picks the second form; for "a/b/c" that
    // is "b", and any other gender gives "a".
    if (gender.trimmed().toUpper() == QStringLiteral("W"))
        return FieldOf(text, separator, 2);
    return text.left(pos);
}

QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator, const QString &prefix)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return prefix + b;
    return a + separator + prefix + b;
}

QString IntOrText(int number, const QString &text)
{
    return number == 0 ? text : QString::number(number);
}

QString CountWithUnit(int n, const QString &singular, const QString &plural)
{
    // Only exactly one takes the singular, so 0 and negative counts get the plural, as in "0 "
    // plus the plural.
    return n == 1 ? QStringLiteral("1 ") + singular : QString::number(n) + QLatin1Char(' ') + plural;
}

QString CleanFileName(const QString &text, bool umlauts)
{
    QString out;
    out.reserve(text.size());
    static const QString forbidden = QStringLiteral("?>|*<:\\/+");
    // Trimming happens before forbidden characters are dropped, so "x ?" ends as "x " with its
    // trailing space.
    for (const QChar c : text.trimmed()) {
        if (forbidden.contains(c))
            continue;
        if (umlauts) {
            // Only these single precomposed code points are spelled out; every other accented
            // letter is kept as it is.
            switch (c.unicode()) {
            case 0x00E4: out += QStringLiteral("ae"); continue;
            case 0x00C4: out += QStringLiteral("Ae"); continue;
            case 0x00F6: out += QStringLiteral("oe"); continue;
            case 0x00D6: out += QStringLiteral("Oe"); continue;
            case 0x00FC: out += QStringLiteral("ue"); continue;
            case 0x00DC: out += QStringLiteral("Ue"); continue;
            case 0x00DF: out += QStringLiteral("ss"); continue;
            default: break;
            }
        }
        out += c;
    }
    return out;
}

QString XmlSafeText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            clean += c;
    return clean;
}
