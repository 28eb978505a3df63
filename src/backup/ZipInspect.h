#pragma once

#include <QList>
#include <QString>

// Reads what an archive holds without extracting it (names, sizes, links, comment) and tests it.
namespace ZipInspect {

struct Entry {
    QString name;
    qint64 size = 0;
    bool dir = false;
    bool link = false;
};

struct Contents {
    bool readable = false;
    QString comment;
    QList<Entry> entries;
};

Contents read(const QString &zipFile);
// Reads every entry to its end, so a damaged entry fails its checksum; error names the first fault.
bool test(const QString &zipFile, QString *error = nullptr);

} // namespace ZipInspect
