#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BackupProgress;

// Saving a practice folder to archives and bringing it back: names, file lists and the work itself,
// without any window. Folders end with "/"; a practice is a folder of the data root.
namespace PracticeBackup {

// The clock that names backups and set-aside folders (replaceable in tests).
std::function<QDateTime()> &clock();

// Files of a practice folder that a ZIP backup takes, in this order (the database file and its
// key-parameter file first, then the practice's other files).
QStringList masks();
// The backup folder setting when set and existing, else dataRoot + "Backup/".
QString backupFolder(const QString &dataRoot, const QString &setting);
// Where automatic engine backups go: the setting when not empty, else dataRoot + "_Backup/".
QString engineBackupFolder(const QString &dataRoot, const QString &setting);
// Where the restore dialog starts: the backup folder when it exists, else dataRoot + "_Backup/".
QString restoreStartFolder(const QString &dataRoot, const QString &setting);

QString zipFileName(const QString &prefix, const QString &practice, const QDateTime &when);
QString engineFileName(const QString &practice, const QDateTime &when);
QString engineDescription(const QString &practice, const QDateTime &when);
// The practice name an engine backup restores into: the description before the first "#",
// trimmed and cleaned of ? > | * < : \ / + (and of leading dots); "Wiederherstellung" when empty.
QString nameFromDescription(const QString &description);
// The name an existing practice folder is moved aside to: name + "_Alt_" + "yyyyMMdd_hhmm".
QString asideName(const QString &practice, const QDateTime &when);

// Files of the practice a ZIP backup stores, relative to the data root, each once, no links.
QStringList practiceFiles(const QString &dataRoot, const QString &practice);
// Practice folders of the data root for the repair tab (without "_...", BACKUP, PDF, FORMULARE).
QStringList databaseFolders(const QString &dataRoot);

// --- ZIP backup --------------------------------------------------------------------------------
struct ZipBackupResult {
    bool ok = false;        // written and at least one file stored
    bool cancelled = false;
    int stored = 0;
    QString error;          // German, when not ok and not cancelled
};
ZipBackupResult createZipBackup(const QString &dataRoot, const QString &practice, const QString &zipFile,
                                const QString &mark, BackupProgress *progress = nullptr);

// --- ZIP restore -------------------------------------------------------------------------------
struct ArchiveCheck {
    bool usable = false;    // readable, with entries and a practice name
    QString practice;       // the first entry's folder
    QString comment;
    QString problem;        // German: why the archive cannot be restored safely (empty when it can)
};
// What the archive holds and whether every entry stays inside its practice folder.
ArchiveCheck checkArchive(const QString &zipFile);

enum class RestoreState { Done, Cancelled, Failed };
struct RestoreResult {
    RestoreState state = RestoreState::Failed;
    QString error;          // German, for Failed
    QString movedAside;     // the name the old practice folder now has, when there was one
};
// The password that opens an encrypted database being restored; nullopt = give up.
using PasswordSource = std::function<std::optional<QString>(const QString &dbFile)>;

// Extracts the archive into a fresh folder of the data root, checks the database there and only
// then moves an existing practice folder aside and puts the restored one in its place. On any
// failure or cancel the data root is as it was.
RestoreResult restoreZip(const QString &zipFile, const ArchiveCheck &check, const QString &dataRoot,
                         const PasswordSource &password, BackupProgress *progress = nullptr);

// Opens the database read-only with the password and runs the integrity check; error tells why not.
bool databaseIsSound(const QString &dbFile, const QString &password, QString *error = nullptr);

// --- Engine backups (".bkp": the database file and its key file in a ZIP with the description as
// comment) ------------------------------------------------------------------------------------
// Backs up the open practice database of `practiceFolder`; error in German.
bool createEngineBackup(const QString &practiceFolder, const QString &dbPassword, const QString &bkpFile,
                        const QString &description, QString *error = nullptr);
struct EngineBackupInfo {
    bool usable = false;
    QString description;
};
EngineBackupInfo readEngineBackup(const QString &bkpFile);
// Restores into dataRoot + nameFromDescription(); the database there is replaced only after the
// copy passed its integrity check.
bool restoreEngineBackup(const QString &bkpFile, const QString &dataRoot, const PasswordSource &password,
                         QString *targetFolder = nullptr, QString *error = nullptr);

} // namespace PracticeBackup
