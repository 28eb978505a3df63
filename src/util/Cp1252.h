#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 at the edge of the file formats that fix that code page.
namespace Cp1252 {
QString toUnicode(const QByteArray &bytes);
// Characters the code page lacks become '?'.
QByteArray fromUnicode(const QString &text);
bool canEncode(const QString &text);
} // namespace Cp1252
