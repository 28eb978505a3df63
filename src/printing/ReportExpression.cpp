#include "printing/ReportExpression.h"

namespace ReportExpression {

QList<TextSegment> split(const QString &text)
{
    QList<TextSegment> out;
    QString literal;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = int(text.indexOf(QLatin1Char(']'), i + 1));
            // A second "[" before the "]" makes the first one literal.
            const int reopen = int(text.indexOf(QLatin1Char('['), i + 1));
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
