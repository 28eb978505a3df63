#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// ZIP archives through libzip. Archives from outside are hostile: extraction accepts only entry
// names that stay inside the target folder and stops at a byte cap.
namespace ZipArchive {

struct Result {
    bool ok = false;
    QString error;       // German, for the user
    QStringList files;   // entries written (extract) or added (create)
};

// Progress: bytes done, bytes in all; return false to cancel.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Relative, non-empty, without "..", "\", ":" or a leading "/".
bool isSafeEntryName(const QString &name);

// Extracts every entry (directories included) below targetFolder, which must exist.
// Rejects the whole archive before writing when any entry is unsafe, a link or a duplicate.
Result extract(const QString &zipFile, const QString &targetFolder, qint64 maxBytes = qint64(8) << 30,
               const Progress &progress = {});
Result extractData(const QByteArray &zipData, const QString &targetFolder, qint64 maxBytes = qint64(8) << 30);

// What an archive holds, read without extracting it.
struct Entry {
    QString name;
    qint64 size = 0;   // as the archive's directory claims
    bool dir = false;
    bool link = false;
};
struct Contents {
    bool readable = false;   // false: not an archive, or a damaged directory
    QString comment;
    QList<Entry> entries;
};
Contents read(const QString &zipFile);
QStringList entryNames(const QString &zipFile);
// The archive comment; empty when there is none or the file is no archive.
QString comment(const QString &zipFile);
// Reads every entry to its end, so a damaged entry fails its checksum; error names the first fault.
bool test(const QString &zipFile, QString *error = nullptr);

// Writes a new archive (replacing zipFile) with the given files, named relative to baseFolder.
Result create(const QString &zipFile, const QString &baseFolder, const QStringList &relativeFiles,
              const QString &archiveComment = QString(), int level = 9, const Progress &progress = {});

} // namespace ZipArchive
