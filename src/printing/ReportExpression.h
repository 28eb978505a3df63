#pragma once

#include <QList>
#include <QString>

// A template text split into literal pieces and [bracketed] expressions.
struct TextSegment {
    bool expression = false;
    QString text; // literal text, or the expression name without brackets

    bool operator==(const TextSegment &) const = default;
};

namespace ReportExpression {

inline const QString PageNumber = QStringLiteral("PAGE#");
inline const QString TotalPages = QStringLiteral("TOTALPAGES#");

// "[" up to the next "]" is an expression; a "[" without its "]" and an empty "[]" stay literal.
QList<TextSegment> split(const QString &text);
bool isPageVariable(const QString &name);
bool hasPageVariable(const QList<TextSegment> &segments);

} // namespace ReportExpression
