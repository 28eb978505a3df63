#pragma once

#include <QString>

// The n-th part (from 1) of the text split at the separator; the last part runs to the end;
// empty when there are fewer parts. Only the first 255 characters count.
QString FieldOf(const QString &text, QChar separator, int n);
// With the separator in the text: its first part, or the second for gender "W".
QString GenderedWord(const QString &text, const QString &gender, QChar separator = QLatin1Char('/'));
// b empty: a; a empty: prefix + b; else a + separator + prefix + b.
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator,
                     const QString &prefix = QString());
QString IntOrText(int number, const QString &text);
QString CountWithUnit(int n, const QString &singular, const QString &plural);
// The text without the control characters an XML 1.0 document cannot hold (tab and line breaks stay).
QString XmlSafeText(const QString &text);
// Trims and drops ? > | * < : \ / + ; with umlauts also spells ä ö ü ß out.
QString CleanFileName(const QString &text, bool umlauts);
