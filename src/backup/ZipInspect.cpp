/*
 * Opens a ZIP archive read-only through libzip with consistency checks, then either lists its
 * entries or reads them all through. read collects each entry's name, size, directory and symlink
 * flags plus the archive comment, and returns an empty, unreadable result on any failure. test
 * decompresses every entry and reports the first one that cannot be opened or read. A unique_ptr
 * deleter closes the archive handle on every return path.
 */
#include "backup/ZipInspect.h"

#include <QByteArray>
#include <QFile>

#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace ZipInspect {

namespace {
struct ZipCloser {
    // zip_discard closes the archive without writing anything back.
    void operator()(zip_t *z) const { if (z) zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr openArchive(const QString &zipFile, bool check)
{
    int err = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks on open. The error code is not used; a null
    // handle is the only failure signal.
    return ZipPtr(zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | (check ? ZIP_CHECKCONS : 0), &err));
}
} // namespace

Contents read(const QString &zipFile)
{
    Contents c;
    ZipPtr z = openArchive(zipFile, true);
    if (!z)
        return c;
    int len = 0;
    if (const char *text = zip_get_archive_comment(z.get(), &len, 0))
        c.comment = QString::fromUtf8(text, len);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // One entry that cannot be described makes the whole result empty and unreadable, instead
        // of returning a partial list.
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return Contents{};
        Entry e;
        e.name = QString::fromUtf8(st.name);
        // A size libzip does not report is taken as 0.
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.dir = e.name.endsWith(QLatin1Char('/'));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only entries written on Unix can be links: the upper 16 bits of their external
        // attributes hold the Unix file mode, whose type bits are compared with S_IFLNK.
        e.link = zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        c.entries.append(e);
    }
    c.readable = true;
    return c;
}

bool test(const QString &zipFile, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    ZipPtr z = openArchive(zipFile, true);
    if (!z)
        return fail(QStringLiteral("Die Datei ist kein gültiges ZIP-Archiv."));
    // A 64 KiB buffer is reused for every entry; the data read into it is never looked at.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(z.get(), zip_uint64_t(i), 0);
        // An entry without a name is reported by its index.
        const QString entry = name ? QString::fromUtf8(name) : QString::number(i);
        zip_file_t *zf = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        if (!zf)
            return fail(QStringLiteral("Der Eintrag %1 kann nicht gelesen werden.").arg(entry));
        zip_int64_t n = 0;
        // libzip checks the CRC when an entry has been read to its end
        while ((n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        }
        zip_fclose(zf);
        // A negative last read means a read or checksum error; an archive without entries passes.
        if (n < 0)
            return fail(QStringLiteral("Der Eintrag %1 ist fehlerhaft.").arg(entry));
    }
    return true;
}

} // namespace ZipInspect
