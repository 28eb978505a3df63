#include "printing/ReportExpression.h"

#include <QVector>

namespace ReportExpression {

QList<TextSegment> split(const QString &text)
{
    QList<TextSegment> out;
    QString literal;
    const int n = int(text.size());
    // Next "]" and next "[" after each position, found in one pass from the end, so that a text full
    // of unmatched brackets costs linear time.
    QVector<int> nextClose(n + 1, -1), nextOpen(n + 1, -1);
    for (int k = n - 1; k >= 0; --k) {
        nextClose[k] = text.at(k) == QLatin1Char(']') ? k : nextClose[k + 1];
        nextOpen[k] = text.at(k) == QLatin1Char('[') ? k : nextOpen[k + 1];
    }
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = nextClose[i + 1];
            // A second "[" before the "]" makes the first one literal.
            const int reopen = nextOpen[i + 1];
            if (close > i + 1 && (reopen < 0 || reopen > close)) {
                const QString name = text.mid(i + 1, close - i - 1).trimmed();
                if (!name.isEmpty()) {
                    if (!literal.isEmpty())
                        out.append({false, literal});
                    literal.clear();
                    out.append({true, name});
                    i = close + 1;
                    continue;
                }
            }
        }
        literal.append(c);
        ++i;
    }
    if (!literal.isEmpty())
        out.append({false, literal});
    return out;
}

bool isPageVariable(const QString &name)
{
    return name == PageNumber || name == TotalPages;
}

bool hasPageVariable(const QList<TextSegment> &segments)
{
    for (const TextSegment &s : segments)
        if (s.expression && isPageVariable(s.text))
            return true;
    return false;
}

} // namespace ReportExpression
