/*
 * Reads, tests, extracts and writes ZIP archives through libzip. Extraction opens an archive from
 * a file or from a memory buffer and lists its directory with listEntries. It validates every
 * entry in a first pass and only then writes files in a second pass, where it counts the real
 * bytes against the cap. ZipPtr discards any archive it still holds, so an early return never
 * writes changes back. create builds the archive under a ".part" name and hands it to ReplaceFile
 * only after zip_close has succeeded.
 */
#include "util/ZipArchive.h"

#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <optional>

#include <sys/stat.h>
#include <zip.h>

namespace ZipArchive {

namespace {
struct ZipCloser {
    // zip_discard closes the handle without writing pending changes, unlike zip_close.
    void operator()(zip_t *z) const { if (z) zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

Result fail(const QString &text)
{
    Result r;
    r.error = text;
    return r;
}

// The entries of an open archive; nullopt when its directory cannot be read.
std::optional<QList<Entry>> listEntries(zip_t *z)
{
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    // Any unreadable entry, or one without a name, makes the whole listing nullopt. The list's
    // positions therefore always match libzip's indices, and extractFrom relies on that. An entry
    // whose size is not stated counts as 0 bytes.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return std::nullopt;
        Entry e;
        e.name = QString::fromUtf8(st.name);
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.dir = e.name.endsWith(QLatin1Char('/'));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // The high 16 bits of Unix external attributes hold the file mode, so only entries made on
        // Unix can be detected as links here.
        e.link = zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.append(e);
    }
    return entries;
}

ZipPtr openArchive(const QString &zipFile, bool check)
{
    int err = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency while opening; the error code is
    // dropped, and a failure yields a null ZipPtr.
    return ZipPtr(zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | (check ? ZIP_CHECKCONS : 0), &err));
}

Result extractFrom(zip_t *z, const QString &targetFolder, qint64 maxBytes, const Progress &progress)
{
    const QDir target(targetFolder);
    if (!target.exists())
        return fail(QStringLiteral("Der Zielordner \"%1\" existiert nicht.").arg(targetFolder));

    const auto listed = listEntries(z);
    if (!listed)
        return fail(QStringLiteral("Das Archiv ist beschädigt."));
    QSet<QString> seen;
    qint64 total = 0;
    for (const Entry &e : *listed) {
        if (!isSafeEntryName(e.name))
            return fail(QStringLiteral("Das Archiv enthält einen unzulässigen Dateinamen: %1").arg(e.name));
        if (e.link)
            return fail(QStringLiteral("Das Archiv enthält eine Verknüpfung: %1").arg(e.name));
        // Duplicates are judged case-insensitively and with a directory's trailing slash removed,
        // so "Doc/" and "doc" collide.
        const QString key = (e.dir ? e.name.chopped(1) : e.name).toLower();
        if (seen.contains(key))
            return fail(QStringLiteral("Das Archiv enthält den Eintrag %1 mehrfach.").arg(e.name));
        seen.insert(key);
        total += e.size;
    }
    // This check uses only the sizes the directory claims; the write loop below counts again.
    if (total > maxBytes)
        return fail(QStringLiteral("Das Archiv ist zu groß."));

    Result result;
    qint64 written = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // The loop index doubles as libzip's entry index because listEntries skips nothing.
    for (int index = 0; index < listed->size(); ++index) {
        const Entry &e = listed->at(index);
        const QString path = target.filePath(e.dir ? e.name.chopped(1) : e.name);
        if (e.dir) {
            if (!QDir().mkpath(path))
                return fail(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(path));
            continue;
        }
        // The result is not checked here; a missing parent folder makes out.open fail below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        zip_file_t *zf = zip_fopen_index(z, zip_uint64_t(index), 0);
        if (!zf)
            return fail(QStringLiteral("Der Eintrag %1 kann nicht gelesen werden.").arg(e.name));
        // QSaveFile writes to a temporary file and renames it only on commit, so an entry that
        // fails midway leaves no partial file; entries written before it stay.
        QSaveFile out(path);
        bool ok = out.open(QIODevice::WriteOnly);
        while (ok) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) { ok = false; break; }
            if (n == 0) break;
            // written runs across all entries, so the cap limits the whole extraction, not each
            // file.
            written += n;
            // the sizes in the directory may lie: count what really comes out
            if (written > maxBytes) { ok = false; break; }
            ok = out.write(buffer.constData(), n) == n;
            // progress gets the bytes written so far and the claimed total; returning false stops
            // at once with "Abgebrochen.".
            if (ok && progress && !progress(written, total)) {
                zip_fclose(zf);
                return fail(QStringLiteral("Abgebrochen."));
            }
        }
        zip_fclose(zf);
        // A cap overrun is reported as "too large" rather than as a broken entry.
        if (!ok || !out.commit())
            return fail(written > maxBytes ? QStringLiteral("Das Archiv ist zu groß.")
                                           : QStringLiteral("Der Eintrag %1 kann nicht entpackt werden.").arg(e.name));
        result.files.append(e.name);
    }
    result.ok = true;
    return result;
}
} // namespace

bool isSafeEntryName(const QString &name)
{
    // Backslash and colon are refused, which shuts out Windows-style separators and drive letters;
    // a NUL would end the name early at the system call.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    // Splitting "dir/" gives ["dir", ""], which passes, while "a//b" and "a/./b" fail.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p == QStringLiteral("..") || p == QStringLiteral("."))
            return false;
        // only a directory entry's trailing "/" leaves an empty last part
        if (p.isEmpty() && i != parts.size() - 1)
            return false;
    }
    return true;
}

Result extract(const QString &zipFile, const QString &targetFolder, qint64 maxBytes, const Progress &progress)
{
    ZipPtr z = openArchive(zipFile, true);
    if (!z)
        return fail(QStringLiteral("Die Datei \"%1\" ist kein gültiges ZIP-Archiv.").arg(zipFile));
    return extractFrom(z.get(), targetFolder, maxBytes, progress);
}

Result extractData(const QByteArray &zipData, const QString &targetFolder, qint64 maxBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // With flags 0 the source reads zipData in place without taking ownership; that holds because
    // extraction finishes before this function returns.
    zip_source_t *src = zip_source_buffer_create(zipData.constData(), zip_uint64_t(zipData.size()), 0, &error);
    if (!src)
        return fail(QStringLiteral("Das Archiv ist beschädigt."));
    ZipPtr z(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!z) {
        // When opening fails the source still belongs to the caller and is freed here; on success
        // the archive owns it.
        zip_source_free(src);
        return fail(QStringLiteral("Das Archiv ist beschädigt."));
    }
    return extractFrom(z.get(), targetFolder, maxBytes, {});
}

Contents read(const QString &zipFile)
{
    Contents c;
    ZipPtr z = openArchive(zipFile, true);
    if (!z)
        return c;
    int len = 0;
    if (const char *text = zip_get_archive_comment(z.get(), &len, 0))
        c.comment = QString::fromUtf8(text, len);
    const auto listed = listEntries(z.get());
    // Returning a fresh Contents also drops the comment already read when the directory is broken.
    if (!listed)
        return Contents{};
    c.entries = *listed;
    c.readable = true;
    return c;
}

QStringList entryNames(const QString &zipFile)
{
    QStringList names;
    // An unreadable archive gives an empty list, the same as an empty archive.
    for (const Entry &e : read(zipFile).entries)
        names.append(e.name);
    return names;
}

QString comment(const QString &zipFile)
{
    return read(zipFile).comment;
}

bool test(const QString &zipFile, QString *error)
{
    auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    ZipPtr z = openArchive(zipFile, true);
    if (!z)
        return failed(QStringLiteral("Die Datei ist kein gültiges ZIP-Archiv."));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(z.get(), zip_uint64_t(i), 0);
        // An entry without a readable name is reported by its index.
        const QString entry = name ? QString::fromUtf8(name) : QString::number(i);
        zip_file_t *zf = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        if (!zf)
            return failed(QStringLiteral("Der Eintrag %1 kann nicht gelesen werden.").arg(entry));
        zip_int64_t n = 0;
        // libzip checks the CRC when an entry has been read to its end
        while ((n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        }
        zip_fclose(zf);
        // The read loop ends on 0 at the entry's end, or on a negative value for a read or
        // checksum error; only the latter fails.
        if (n < 0)
            return failed(QStringLiteral("Der Eintrag %1 ist fehlerhaft.").arg(entry));
    }
    return true;
}

Result create(const QString &zipFile, const QString &baseFolder, const QStringList &relativeFiles,
              const QString &archiveComment, int level, const Progress &progress)
{
    // Writing to a ".part" sibling keeps an existing zipFile intact until the new archive is
    // complete; any leftover partial from before is removed first.
    const QString partial = zipFile + QStringLiteral(".part");
    QFile::remove(partial);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return fail(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden.").arg(zipFile));
    // The guard discards the archive on each early return, so libzip writes nothing into the
    // partial file then.
    ZipPtr guard(z);
    const QDir base(baseFolder);
    Result result;
    for (const QString &rel : relativeFiles) {
        const QString path = base.filePath(rel);
        // Length -1 takes the whole file; its data is read when zip_close writes the archive, not
        // here.
        zip_source_t *src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
        if (!src)
            return fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
        // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing.
        const zip_int64_t idx = zip_file_add(z, rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // A source that zip_file_add refused still belongs to the caller.
            zip_source_free(src);
            return fail(QStringLiteral("Die Datei \"%1\" kann nicht gesichert werden.").arg(path));
        }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
        result.files.append(rel);
    }
    if (!archiveComment.isEmpty()) {
        const QByteArray c = archiveComment.toUtf8();
        // The ZIP comment field holds at most 65535 bytes, so longer UTF-8 text is cut there.
        zip_set_archive_comment(z, c.constData(), zip_uint16_t(qMin(c.size(), 65535)));
    }
    // State lives on this stack frame, which is enough because both callbacks only run inside
    // zip_close below.
    struct State { const Progress *progress; bool cancelled = false; } state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(
            z, 0.01, [](zip_t *, double done, void *ud) {
                auto *s = static_cast<State *>(ud);
                // libzip reports done as a fraction from 0 to 1, scaled here to thousandths so
                // progress sees done out of 1000. With the 0.01 step, that is roughly one call per
                // percent.
                if (!(*s->progress)(qint64(done * 1000), 1000))
                    s->cancelled = true;
            }, nullptr, &state);
        zip_register_cancel_callback_with_state(
            z, [](zip_t *, void *ud) { return static_cast<State *>(ud)->cancelled ? 1 : 0; }, nullptr, &state);
    }
    if (zip_close(z) != 0) {
        QFile::remove(partial);
        return fail(state.cancelled ? QStringLiteral("Abgebrochen.")
                                    : QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden.").arg(zipFile));
    }
    // A successful zip_close has freed the archive, so the guard must let go of it.
    guard.release();
    if (!ReplaceFile(partial, zipFile)) {
        QFile::remove(partial);
        return fail(QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden.").arg(zipFile));
    }
    result.ok = true;
    return result;
}

} // namespace ZipArchive
