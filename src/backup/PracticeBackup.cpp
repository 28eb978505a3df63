/*
 * Saves a practice folder into archives and restores it, using ZipArchive for the archives and
 * DbConnection to check and copy the database. A ZIP backup collects the practice's files through
 * masks() and practiceFiles() and writes them under the data root with progress reports. A restore
 * should first run checkArchive(), whose result restoreZip() requires; restoreZip() extracts into
 * a temporary folder, opens the database there read-only, and only then swaps folders by renaming.
 * Engine backups hold just a database copy and its key file, and restore into a folder named from
 * the archive comment. FileProgressMap turns byte counts into a current file, its percent and a
 * total percent for BackupProgress.
 */
#include "backup/PracticeBackup.h"

#include "backup/BackupProgress.h"
#include "util/ZipArchive.h"
#include "db/DbConnection.h"
#include "db/Schema.h"
#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace PracticeBackup {

namespace {
// The key file's name, derived by DbConnection from the bare database file name; it serves as a
// mask and as an entry name of engine backups.
const QString kdfName()
{
    return DbConnection::keyFilePath(Schema::databaseFileName());
}

// What an extraction may write at most: the free space of the target, less a reserve.
qint64 extractionCap(const QString &folder)
{
    // Example: 1 GiB free gives 1024 - 64 = 960 MiB; 64 MiB or less gives 0; an unreadable target
    // gives the full 256 GiB cap.
    const qint64 reserve = qint64(64) << 20;
    const QStorageInfo storage(folder);
    const qint64 free = storage.isValid() ? storage.bytesAvailable() : -1;
    const qint64 cap = qint64(256) << 30;
    return free > reserve ? qMin(cap, free - reserve) : (free < 0 ? cap : 0);
}

// Only these two codes are reported as a password problem; every other open error counts as
// damage.
bool isOpenError(const DbError &e)
{
    return e.code() == DbCode::WrongKey || e.code() == DbCode::KeyRequired;
}
} // namespace

// A function-local static so a test can assign a fixed clock through the returned reference; every
// naming call reads it at the moment it runs.
std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTime(); };
    return c;
}

// practiceFiles() keeps the first match of each file, so the database and key file come first even
// when a later mask would also match them.
QStringList masks()
{
    return {Schema::databaseFileName(), kdfName(),
            QStringLiteral("*.xml"), QStringLiteral("*.ini"), QStringLiteral("*.fr3"), QStringLiteral("*.frm"),
            QStringLiteral("*.doc"), QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.wmf"),
            QStringLiteral("*.txt"), QStringLiteral("*.rtf"), QStringLiteral("*.tbs"), QStringLiteral("*.stv"),
            QStringLiteral("*.pdf")};
}

// The setting counts only when it names an existing folder; a blank or missing one falls back to
// the default under the data root.
QString backupFolder(const QString &dataRoot, const QString &setting)
{
    if (!setting.trimmed().isEmpty() && QFileInfo(setting).isDir())
        return WithBackslash(setting);
    return WithBackslash(dataRoot) + QStringLiteral("Backup/");
}

// Unlike backupFolder(), the setting is taken even when the folder does not exist yet.
QString engineBackupFolder(const QString &dataRoot, const QString &setting)
{
    if (!setting.trimmed().isEmpty())
        return WithBackslash(setting);
    return WithBackslash(dataRoot) + QStringLiteral("_Backup/");
}

QString restoreStartFolder(const QString &dataRoot, const QString &setting)
{
    const QString folder = backupFolder(dataRoot, setting);
    // The fallback applies whenever backupFolder() gives no existing folder, including its own
    // default "Backup/".
    return QFileInfo(folder).isDir() ? folder : WithBackslash(dataRoot) + QStringLiteral("_Backup/");
}

QString zipFileName(const QString &prefix, const QString &practice, const QDateTime &when)
{
    return prefix + practice + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_hhmm")) + QStringLiteral(".zip");
}

QString engineFileName(const QString &practice, const QDateTime &when)
{
    // The time uses a hyphen here but an underscore in zipFileName().
    return QStringLiteral("VPRAX_") + practice + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd-hhmm"))
        + QStringLiteral(".bkp");
}

QString engineDescription(const QString &practice, const QDateTime &when)
{
    return practice + QStringLiteral(" # Datenbanksicherung ") + when.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QString nameFromDescription(const QString &description)
{
    // Only the text before the first "#" counts, so engineDescription()'s "# Datenbanksicherung
    // ..." suffix is dropped: "Praxis Nord # ..." gives "Praxis Nord".
    QString name = description.section(QLatin1Char('#'), 0, 0).trimmed();
    static const QString forbidden = QStringLiteral("?>|*<:\\/+");
    QString clean;
    // Control characters below 0x20 are dropped along with the forbidden ones.
    for (const QChar c : name)
        if (!forbidden.contains(c) && c.unicode() >= 0x20)
            clean += c;
    // "." and ".." would name the data root or its parent
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char('_')))
        clean.remove(0, 1);
    // Trimmed again because stripping dots can expose spaces: ". x" becomes "x".
    clean = clean.trimmed();
    // the folders the program keeps for itself never take a restored practice
    static const QStringList reserved = {QStringLiteral("BACKUP"), QStringLiteral("PDF"), QStringLiteral("FORMULARE")};
    if (clean.isEmpty() || reserved.contains(clean.toUpper()))
        return QStringLiteral("Wiederherstellung");
    return clean;
}

QString asideName(const QString &practice, const QDateTime &when)
{
    return practice + QStringLiteral("_Alt_") + when.toString(QStringLiteral("yyyyMMdd_hhmm"));
}

// ListFiles gives paths relative to the practice folder; the result prefixes the practice so every
// path is relative to the data root, the base that createZipBackup() passes to ZipArchive::create.
QStringList practiceFiles(const QString &dataRoot, const QString &practice)
{
    const QString folder = WithBackslash(dataRoot) + practice;
    QStringList result;
    QSet<QString> seen;
    for (const QString &mask : masks()) {
        QStringList found;
        ListFiles(folder, mask, found, true);
        for (const QString &rel : std::as_const(found)) {
            const QFileInfo fi(JoinPath(folder, rel));
            // a link could reach files outside the practice
            if (fi.isSymLink() || !fi.isFile() || seen.contains(rel))
                continue;
            seen.insert(rel);
            result.append(practice + QLatin1Char('/') + rel);
        }
    }
    return result;
}

QStringList databaseFolders(const QString &dataRoot)
{
    QStringList names;
    const QDir root(dataRoot);
    if (dataRoot.isEmpty() || !root.exists())
        return names;
    static const QStringList excluded = {QStringLiteral("BACKUP"), QStringLiteral("PDF"), QStringLiteral("FORMULARE")};
    // Sorted by name ignoring case; "_" folders such as "_Backup" or leftover
    // "_Wiederherstellung_" staging folders never appear.
    const auto dirs = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &d : dirs)
        if (!d.startsWith(QLatin1Char('_')) && !excluded.contains(d.toUpper()))
            names.append(d);
    return names;
}

ZipBackupResult createZipBackup(const QString &dataRoot, const QString &practice, const QString &zipFile,
                                const QString &mark, BackupProgress *progress)
{
    ZipBackupResult r;
    const QStringList files = practiceFiles(dataRoot, practice);
    if (files.isEmpty()) {
        r.error = QStringLiteral("Im Praxisordner wurden keine Dateien gefunden.");
        return r;
    }
    // Each file's size fixes its byte range in the map, so a byte position tells which file is
    // being written.
    FileProgressMap map;
    for (const QString &f : files)
        map.add(f, QFileInfo(JoinPath(dataRoot, f)).size());
    bool cancelled = false;
    ZipArchive::Progress onProgress;
    if (progress)
        onProgress = [&](qint64 done, qint64 total) {
            // The archive's own done/total is rescaled onto the sum of file sizes: map total 200,
            // done 30 of 60, gives 100 bytes.
            const qint64 bytes = total > 0 ? qint64(double(map.total()) * double(done) / double(total)) : 0;
            // Cancelling is sticky: once the sink declines, every later call also returns false.
            cancelled = cancelled || !map.report(progress, bytes);
            return !cancelled;
        };
    if (progress)
        progress->start();
    const ZipArchive::Result z = ZipArchive::create(zipFile, dataRoot, files, mark, 6, onProgress);
    if (progress)
        progress->finish();
    // An archive with no stored files counts as a failure even if writing succeeded.
    r.stored = z.ok ? int(z.files.size()) : 0;
    r.ok = z.ok && r.stored > 0;
    // On a cancel the error stays empty, which is how callers tell it apart from a failure.
    r.cancelled = !z.ok && cancelled;
    if (!z.ok && !r.cancelled)
        r.error = z.error;
    return r;
}

ArchiveCheck checkArchive(const QString &zipFile)
{
    ArchiveCheck c;
    const ZipArchive::Contents contents = ZipArchive::read(zipFile);
    // An unreadable or empty archive gives usable false and no problem text.
    if (!contents.readable || contents.entries.isEmpty())
        return c;
    c.comment = contents.comment;
    const QString first = contents.entries.first().name;
    const int slash = first.indexOf(QLatin1Char('/'));
    // a file directly in the archive root has no practice folder
    c.practice = slash > 0 ? first.left(slash) : QString();
    if (c.practice.isEmpty())
        return c;
    // From here on usable stays true; a set problem is what blocks the restore, and restoreZip()
    // checks both.
    c.usable = true;

    static const QStringList reserved = {QStringLiteral("BACKUP"), QStringLiteral("PDF"), QStringLiteral("FORMULARE")};
    // The same names nameFromDescription() refuses, so a restored folder would be neither hidden
    // by databaseFolders() nor placed on the program's own folders.
    if (!ZipArchive::isSafeEntryName(c.practice + QLatin1Char('/')) || c.practice.startsWith(QLatin1Char('.'))
        || c.practice.startsWith(QLatin1Char('_')) || reserved.contains(c.practice.toUpper())) {
        c.problem = QStringLiteral("Der Name der Praxis in der Sicherungsdatei (\"%1\") ist kein zulässiger Ordnername.")
                        .arg(c.practice);
        return c;
    }
    const QString prefix = c.practice + QLatin1Char('/');
    QSet<QString> seen;
    bool hasDatabase = false;
    for (const ZipArchive::Entry &e : contents.entries) {
        if (!ZipArchive::isSafeEntryName(e.name) || !e.name.startsWith(prefix)) {
            c.problem = QStringLiteral("Die Sicherungsdatei enthält den Eintrag \"%1\", der außerhalb des Praxisordners "
                                       "liegt.").arg(e.name);
            return c;
        }
        if (e.link) {
            c.problem = QStringLiteral("Die Sicherungsdatei enthält eine Verknüpfung (\"%1\").").arg(e.name);
            return c;
        }
        // Lowercased, with a directory's trailing "/" removed, so "Nord/A" and "nord/a/" collide:
        // they would land on one path where case is ignored.
        const QString key = (e.dir ? e.name.chopped(1) : e.name).toLower();
        if (seen.contains(key)) {
            c.problem = QStringLiteral("Die Sicherungsdatei enthält den Eintrag \"%1\" mehrfach.").arg(e.name);
            return c;
        }
        seen.insert(key);
        // The database must sit directly in the practice folder; one in a subfolder does not
        // count.
        if (e.name == prefix + Schema::databaseFileName())
            hasDatabase = true;
    }
    if (!hasDatabase)
        c.problem = QStringLiteral("Die Sicherungsdatei enthält keine Datenbank dieses Programms (%1).")
                        .arg(prefix + Schema::databaseFileName());
    return c;
}

bool databaseIsSound(const QString &dbFile, const QString &password, QString *error)
{
    try {
        DbConnection db;
        DbConnection::Options o;
        o.forceReadOnly = true;
        db.open(dbFile, password, DbConnection::OpenMode::Existing, o);
        const QStringList res = db.integrityCheck(10);
        // Only the single row "ok" passes; any other result, including an empty list, is reported
        // as damage.
        if (res == QStringList{QStringLiteral("ok")})
            return true;
        if (error)
            *error = QStringLiteral("Die Datenbank in der Sicherungsdatei ist beschädigt.");
    } catch (const DbError &e) {
        if (error)
            *error = isOpenError(e) ? QStringLiteral("Die Datenbank in der Sicherungsdatei kann ohne das richtige "
                                                     "Datenbankkennwort nicht geprüft werden.")
                                    : QStringLiteral("Die Datenbank in der Sicherungsdatei ist beschädigt.");
    }
    return false;
}

namespace {
// Finds the password that opens the database: none for a plain file, else asks the source.
std::optional<QString> openingPassword(const QString &dbFile, const PasswordSource &source)
{
    // Without its key file an "encrypted" file is no database of ours: opening it reports that.
    if (!DbConnection::fileIsEncrypted(dbFile) || !QFileInfo::exists(DbConnection::keyFilePath(dbFile)))
        return QString();
    // Without a source the restore gives up as if the user had cancelled.
    return source ? source(dbFile) : std::nullopt;
}
} // namespace

RestoreResult restoreZip(const QString &zipFile, const ArchiveCheck &check, const QString &dataRoot,
                         const PasswordSource &password, BackupProgress *progress)
{
    RestoreResult r;
    if (!check.usable || !check.problem.isEmpty()) {
        r.error = check.problem.isEmpty() ? QStringLiteral("Die Sicherungsdatei enthält keine verwendbaren Daten.")
                                          : check.problem;
        return r;
    }
    // The fresh folder lies in the data root, so the final move is a rename on the same disk.
    QTemporaryDir staging(WithBackslash(dataRoot) + QStringLiteral("_Wiederherstellung_XXXXXX"));
    if (!staging.isValid()) {
        r.error = QStringLiteral("Im Datenordner kann kein Arbeitsordner angelegt werden.");
        return r;
    }
    FileProgressMap map;
    // The archive is read a second time only to size the progress map; directory entries count as
    // zero bytes.
    for (const ZipArchive::Entry &e : ZipArchive::read(zipFile).entries)
        map.add(e.name, e.dir ? 0 : e.size);
    bool cancelled = false;
    ZipArchive::Progress onProgress;
    if (progress)
        onProgress = [&](qint64 done, qint64) {
            // Unlike createZipBackup(), done is passed on unscaled, measured against the entry
            // sizes of the map.
            cancelled = !map.report(progress, done);
            return !cancelled;
        };
    if (progress)
        progress->start();
    const ZipArchive::Result x = ZipArchive::extract(zipFile, staging.path(), extractionCap(dataRoot), onProgress);
    if (progress)
        progress->finish();
    if (!x.ok) {
        r.state = cancelled ? RestoreState::Cancelled : RestoreState::Failed;
        r.error = x.error;
        return r;
    }

    const QString restored = JoinPath(staging.path(), check.practice);
    const QString dbFile = Schema::databasePath(restored);
    // The password is checked only after extraction, because the key file has to be on disk first.
    const std::optional<QString> pw = openingPassword(dbFile, password);
    if (!pw) {
        r.error = QStringLiteral("Die Datenbank in der Sicherungsdatei ist verschlüsselt; ohne das richtige "
                                 "Datenbankkennwort wird sie nicht wiederhergestellt.");
        return r;
    }
    if (!databaseIsSound(dbFile, *pw, &r.error))
        return r;

    const QString live = WithBackslash(dataRoot) + check.practice;
    if (QFileInfo::exists(live)) {
        // One clock reading serves every candidate, so the suffixes "_2", "_3"… follow the same
        // timestamp.
        const QDateTime now = clock()();
        QString aside = asideName(check.practice, now);
        for (int n = 2; QFileInfo::exists(WithBackslash(dataRoot) + aside); ++n)
            aside = asideName(check.practice, now) + QLatin1Char('_') + QString::number(n);
        // The live folder is moved only after the integrity check has passed; if the rename fails,
        // nothing has changed yet.
        if (!QDir().rename(live, WithBackslash(dataRoot) + aside)) {
            r.error = QStringLiteral("Der vorhandene Praxisordner \"%1\" kann nicht umbenannt werden; er wird "
                                     "vielleicht gerade verwendet.").arg(check.practice);
            return r;
        }
        r.movedAside = aside;
    }
    if (!QDir().rename(restored, live)) {
        // If placing the restored folder fails, the old folder is renamed back, and the result of
        // that rename is not checked.
        if (!r.movedAside.isEmpty())
            QDir().rename(WithBackslash(dataRoot) + r.movedAside, live);
        // Cleared so a caller never reports a moved-aside folder after a failed restore.
        r.movedAside.clear();
        r.error = QStringLiteral("Der wiederhergestellte Praxisordner kann nicht an seinen Platz gebracht werden.");
        return r;
    }
    r.state = RestoreState::Done;
    return r;
}

bool createEngineBackup(const QString &practiceFolder, const QString &dbPassword, const QString &bkpFile,
                        const QString &description, QString *error)
{
    const QString dbFile = Schema::databasePath(practiceFolder);
    // The work folder sits beside the target file with a dot name and is deleted on return,
    // leaving only the archive.
    QTemporaryDir work(QFileInfo(bkpFile).absolutePath() + QStringLiteral("/.vprax_XXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("Kein Arbeitsordner für die Datenbanksicherung.");
        return false;
    }
    try {
        DbConnection db;
        DbConnection::Options o;
        o.forceReadOnly = true;
        // A password goes only to an encrypted file; a plain database opens with an empty one.
        db.open(dbFile, DbConnection::fileIsEncrypted(dbFile) ? dbPassword : QString(),
                DbConnection::OpenMode::Existing, o);
        db.backupTo(work.filePath(Schema::databaseFileName()));
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    QStringList files{Schema::databaseFileName()};
    // The key file is stored only when the backup step left one beside the copy.
    if (QFileInfo::exists(work.filePath(kdfName())))
        files.append(kdfName());
    // Compression level 9 here; the practice ZIP uses 6.
    const ZipArchive::Result z = ZipArchive::create(bkpFile, work.path(), files, description, 9);
    if (!z.ok && error)
        *error = z.error;
    return z.ok;
}

EngineBackupInfo readEngineBackup(const QString &bkpFile)
{
    EngineBackupInfo info;
    const ZipArchive::Contents c = ZipArchive::read(bkpFile);
    if (!c.readable)
        return info;
    bool hasDb = false;
    for (const ZipArchive::Entry &e : c.entries) {
        // A database entry that is a link is rejected together with any unknown entry.
        if (e.name == Schema::databaseFileName() && !e.link)
            hasDb = true;
        else if (e.name != kdfName() || e.link)
            return info; // nothing else belongs into an engine backup
    }
    // At most two entries, and an archive without the database entry is never usable.
    info.usable = hasDb && c.entries.size() <= 2;
    info.description = c.comment;
    return info;
}

bool restoreEngineBackup(const QString &bkpFile, const QString &dataRoot, const PasswordSource &password,
                         QString *targetFolder, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const EngineBackupInfo info = readEngineBackup(bkpFile);
    if (!info.usable)
        return fail(QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten"));
    const QString target = WithBackslash(dataRoot) + nameFromDescription(info.description);
    // Set before any work, so the caller learns the target folder even when the restore fails.
    if (targetFolder)
        *targetFolder = target;
    QTemporaryDir staging(WithBackslash(dataRoot) + QStringLiteral("_Wiederherstellung_XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("Im Datenordner kann kein Arbeitsordner angelegt werden."));
    // No progress callback: the whole extraction runs without a cancel option.
    const ZipArchive::Result x = ZipArchive::extract(bkpFile, staging.path(), extractionCap(dataRoot));
    if (!x.ok)
        return fail(x.error);
    const QString source = staging.filePath(Schema::databaseFileName());
    const std::optional<QString> pw = openingPassword(source, password);
    if (!pw)
        return fail(QStringLiteral("Ohne das richtige Datenbankkennwort kann die Sicherung nicht wiederhergestellt "
                                   "werden."));
    // the practice folder appears only once the backup has proved usable
    const bool folderExisted = QDir(target).exists();
    if (!ForceFolder(target))
        return fail(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(target));
    try {
        DbConnection::restoreFile(source, *pw, Schema::databasePath(target));
    } catch (const DbError &e) {
        if (!folderExisted)
            QDir(target).removeRecursively();
        return fail(e.message());
    }
    return true;
}

} // namespace PracticeBackup

void FileProgressMap::add(const QString &name, qint64 size)
{
    // Each item records its start as the running total; negative sizes count as zero. Example: a
    // 100, b 0, c 50 gives starts 0, 100, 100 and total 150.
    m_items.append({name, m_total, qMax<qint64>(0, size)});
    m_total += qMax<qint64>(0, size);
}

bool FileProgressMap::report(BackupProgress *sink, qint64 done) const
{
    if (!sink)
        return true;
    // With nothing to count, the total is reported as 100 percent.
    const int totalPercent = m_total > 0 ? int(qBound(qint64(0), done * 100 / m_total, qint64(100))) : 100;
    QString file;
    int filePercent = 100;
    // Zero-size items are skipped; the current file is the first whose range ends after done. With
    // the example above, done 120 gives c at 40 percent and 80 percent in total; past the end, the
    // last file shows 100 percent.
    for (const Item &i : m_items) {
        if (i.size == 0)
            continue;
        file = i.name;
        if (done < i.start + i.size) {
            filePercent = int(qBound(qint64(0), (done - i.start) * 100 / i.size, qint64(100)));
            break;
        }
    }
    // The sink's answer is returned unchanged; false is what the callers treat as cancel.
    return sink->step(file, filePercent, totalPercent);
}
