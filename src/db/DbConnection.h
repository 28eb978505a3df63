#pragma once

#include "db/DbError.h"
#include "db/TableDef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One open practice database file (SQLCipher). Not copyable; close() or the destructor closes it.
// Every connection gets: rollback journal (journal_mode=DELETE), synchronous=FULL, a busy timeout,
// the German collation DE (declared on every string column and index), Unicode-aware UPPER/LOWER
// (replacing SQLite's ASCII-only ones), and YEAR(d)/MONTH(d)/DAY(d) for date texts.
//
// Encryption: with a password the whole file is encrypted. The raw 32-byte key is derived with
// Argon2id (libsodium) from the password; salt and cost parameters (not secret) live in the small
// text file keyFilePath(dbFile) = "<dbFile>.kdf" beside the database, which must travel with it
// (backups copy it). The password is never stored or logged.
//
// All failures throw DbError; open() distinguishes FileMissing, NotADatabase, WrongKey, KeyRequired,
// KeyFileMissing.
class DbConnection {
public:
    enum class OpenMode {
        Existing,       // the file must exist
        CreateIfMissing // create an empty database (encrypted when a password is given)
    };

    struct Options {
        int busyTimeoutMs = 2000; // how long a statement waits for another connection's lock
        bool exclusive = false;   // hold the database exclusively until close (others get TableLocked)
        bool forceReadOnly = false;
    };

    // Progress of backup/restore: pages done, pages total. Return false to cancel (DbCode::Cancelled).
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Opens the file. An empty password opens an unencrypted database; an encrypted database without
    // password throws KeyRequired, with a wrong one WrongKey. A file or folder that cannot be written
    // opens read-only (isReadOnly()).
    void open(const QString &fileName, const QString &password = QString(),
              OpenMode mode = OpenMode::Existing);
    void open(const QString &fileName, const QString &password, OpenMode mode, const Options &options);
    void close();

    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    bool isEncrypted() const { return m_encrypted; }
    QString fileName() const { return m_fileName; }

    static QString keyFilePath(const QString &dbFile) { return dbFile + QStringLiteral(".kdf"); }
    // Argon2id cost for key files written from now on (existing files keep theirs). Defaults:
    // libsodium's "interactive" limits (2 passes, 64 MiB). Tests may lower them.
    static void setKeyDerivationCost(quint64 opsLimit, quint64 memLimitBytes);
    // Whether the file looks encrypted (its first 16 bytes are not "SQLite format 3\0"); false for a
    // missing or empty file.
    static bool fileIsEncrypted(const QString &dbFile);

    void setBusyTimeout(int ms);

    // Runs SQL without parameters and without result (DDL, PRAGMA); several statements allowed.
    void exec(const QString &sql);
    qint64 lastInsertId() const;
    qint64 changes() const; // rows changed by the last statement

    // Transactions: prefer DbTransaction (RAII). begin() starts BEGIN IMMEDIATE (takes the write lock
    // at once, so lock conflicts surface here); nested begin() uses savepoints.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    // --- Maintenance -----------------------------------------------------------------------------
    // Copies the database into `target` (overwritten) page by page through the online backup API,
    // with the same key (an encrypted database gives an encrypted copy, plus its .kdf file).
    // The live database stays usable meanwhile.
    void backupTo(const QString &target, const Progress &progress = {});
    // Replaces `target` (which no connection may hold open) by the backup file `source`: opens the
    // source with `password` (a copy made by backupTo() has the password of its original), checks
    // its integrity, copies it beside the target and swaps by rename; on any failure the target is
    // untouched.
    static void restoreFile(const QString &source, const QString &password, const QString &target,
                            const Progress &progress = {});
    // "ok" as the only line when sound; else the engine's findings (at most maxErrors lines).
    QStringList integrityCheck(int maxErrors = 100);
    // Rebuilds all indexes (REINDEX) and returns integrityCheck() afterwards.
    QStringList repair();
    // VACUUM; needs no other statement running on this connection.
    void compact();
    // Sets, changes or removes (empty newPassword) the key. Writes a fresh copy through
    // sqlcipher_export, verifies it, and swaps files by rename; the connection is reopened on the
    // new file. The data are unchanged.
    void rekey(const QString &newPassword);

    // --- Schema ----------------------------------------------------------------------------------
    bool tableExists(const QString &table);
    QStringList tableNames(); // program tables, without SQLite's and this binding's own
    // Creates the table with its fields, indexes, description and user version. Throws when it exists.
    void createTable(const TableDef &def);
    void dropTable(const QString &table); // no error when missing
    // Reads the definition back (fields, named indexes, description, version). Throws when missing.
    TableDef tableDef(const QString &table);
    // Adds each field of `def` that the table lacks, at the end of the record; data stay. Returns
    // the names added.
    QStringList addMissingFields(const TableDef &def);
    // Drops every named index of the table (the primary key stays) / creates the given indexes.
    void dropIndexes(const QString &table);
    void createIndexes(const QString &table, const QList<IndexDef> &indexes);
    void createIndex(const QString &table, const IndexDef &index);
    // Description and user version, kept in the metadata table (survive rekey and backup).
    QString tableDescription(const QString &table);
    void setTableDescription(const QString &table, const QString &description);
    struct UserVersion { int major = 0; int minor = 0; };
    UserVersion userVersion(const QString &table); // 0.0 when never set
    void setUserVersion(const QString &table, int major, int minor);

    // Name of the SQLite index that holds `index` of `table` (index names are per database in
    // SQLite, per table here).
    static QString physicalIndexName(const QString &table, const QString &index);
    static constexpr const char *MetaTable = "veltana_tables";

    // For the benchmark's bare-sqlite3 baseline only: registers the collation and functions on a
    // raw handle, as open() does.
    static void registerFunctions(sqlite3 *db);

    sqlite3 *handle() const { return m_db; }

    // Throws DbError for the result code rc of the last call on `db` (mapping engine codes to
    // DbCode values). Used by DbQuery/DbDataset.
    [[noreturn]] static void throwError(sqlite3 *db, int rc, const QString &context = QString());

private:
    void openRaw(const QString &fileName, const QByteArray &rawKeyHex, bool readOnly, bool create);
    void applySettings();
    void ensureMeta();
    friend class DbQuery;

    // Prepared statements handed back by finished DbQuery objects, by SQL text (at most a few dozen).
    sqlite3_stmt *takeStatement(const QString &sql);
    void returnStatement(const QString &sql, sqlite3_stmt *stmt);
    QHash<QString, sqlite3_stmt *> m_stmtCache;
    bool m_hasMeta = false;

    // Field and index definitions by lower-case table name, valid for one schema version.
    QHash<QString, TableDef> m_defCache;
    qint64 m_defCacheSchema = -1;

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    QString m_password; // kept only in memory, for reopening after rekey/restore
    Options m_options;
    bool m_readOnly = false;
    bool m_encrypted = false;
    int m_txDepth = 0;
};

// RAII transaction: rolls back in the destructor unless commit() was called. Nests (savepoints).
class DbTransaction {
public:
    explicit DbTransaction(DbConnection &db) : m_db(db) { m_db.begin(); }
    ~DbTransaction() { if (!m_done) { try { m_db.rollback(); } catch (...) {} } }
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit() { m_db.commit(); m_done = true; }
    void rollback() { m_db.rollback(); m_done = true; }

private:
    DbConnection &m_db;
    bool m_done = false;
};
