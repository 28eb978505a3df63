/*
 * Wraps one SQLite handle, optionally encrypted with SQLCipher, for the program's database files.
 * Opening tells plain from encrypted files by the file header. It derives the raw key with
 * libsodium's Argon2id from the password and a parameter file beside the database, probes the key
 * with a first read, registers the DE collation and the UPPER, LOWER, YEAR, MONTH and DAY
 * functions, and applies locking settings. Transactions nest by depth: the outer one is BEGIN and
 * inner ones are savepoints. Backup, restore and rekey write side files, place key parameters as
 * ".new" first, then swap, so a later open() can finish an interrupted swap.
 */
#include "db/DbConnection.h"

#include "util/Files.h"

#include "db/DbQuery.h"
#include "db/DbSqlite.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVarLengthArray>
#include <cstdio>
#include <cstring>
#include <sodium.h>
#include <unistd.h>

namespace {

// The Argon2id cost for new key parameter files only; existing files carry their own values.
// setKeyDerivationCost changes these for the whole process.
quint64 g_kdfOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
quint64 g_kdfMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Busy timeouts per handle, so that a lock probe can wait 0 ms and restore the setting.
// Never destroyed: connections held in static objects close after static destruction began.
QHash<sqlite3 *, int> &busyTimeouts()
{
    // Filled by setBusyTimeout and read by throwError to restore a handle's timeout after its 0 ms
    // probe; close removes the handle's entry.
    static auto *map = new QHash<sqlite3 *, int>;
    return *map;
}

// Doubles embedded double quotes, so a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// ---- Collation DE and functions --------------------------------------------------------------

// UTF-8 to UTF-16 into a small stack buffer (SQLite hands us valid UTF-8 of its own text).
void decodeUtf8(const unsigned char *s, int n, QVarLengthArray<char16_t, 128> &out)
{
    // Decodes by lead byte: 2-, 3- and 4-byte sequences take 5, 4 and 3 payload bits plus 6 per
    // continuation byte, so C3 BC gives (0x03 << 6) | 0x3C = 0xFC. Stray continuation bytes or
    // invalid lead bytes become U+FFFD one byte at a time. A sequence cut off at the end adds
    // U+FFFD and stops. Continuation bytes are not checked further.
    out.clear();
    out.reserve(n);
    int i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) {
            out.append(char16_t(c));
            ++i;
            continue;
        }
        unsigned cp;
        int len;
        if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out.append(char16_t(0xFFFD)); ++i; continue; }
        if (i + len > n) { out.append(char16_t(0xFFFD)); break; }
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.append(char16_t(0xD800 + (cp >> 10)));
            out.append(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.append(char16_t(cp));
        }
    }
}

// One context exists per registered collation. Its two buffers are reused across comparisons, so
// comparisons through one context must not run at the same time.
struct CollationContext {
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    QVarLengthArray<char16_t, 128> a, b;
};

int compareDe(void *ctx, int na, const void *pa, int nb, const void *pb)
{
    auto *c = static_cast<CollationContext *>(ctx);
    const auto *sa = static_cast<const unsigned char *>(pa);
    const auto *sb = static_cast<const unsigned char *>(pb);
    // Identical bytes are equal without decoding, which answers exact "=" matches cheaply.
    if (na == nb && std::memcmp(sa, sb, size_t(na)) == 0)
        return 0;
    decodeUtf8(sa, na, c->a);
    decodeUtf8(sb, nb, c->b);
    // German ordering via QCollator over the decoded UTF-16 texts.
    const int r = c->collator.compare(QStringView(c->a.constData(), c->a.size()),
                                      QStringView(c->b.constData(), c->b.size()));
    if (r != 0)
        return r;
    // Equal for the collator but different bytes: keep a total order in which only identical
    // texts are equal (unique indexes and "=" then mean what they say).
    const int m = std::memcmp(sa, sb, size_t(qMin(na, nb)));
    return m != 0 ? m : (na < nb ? -1 : 1);
}

// SQLite calls this when the collation is replaced or the handle closes; it frees the context made
// in registerFunctions.
void destroyCollation(void *ctx) { delete static_cast<CollationContext *>(ctx); }

void caseFunction(sqlite3_context *ctx, int, sqlite3_value **argv, bool upper)
{
    // NULL stays NULL. Pure ASCII input is folded byte by byte without building a QString.
    // Anything else goes through QString's Unicode case mapping, so "müller" becomes "MÜLLER",
    // which SQLite's built-in ASCII-only UPPER would not do.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    bool ascii = true;
    for (int i = 0; i < n && ascii; ++i)
        ascii = (static_cast<unsigned char>(text[i]) < 0x80);
    if (ascii) {
        QByteArray b(text, n);
        for (char &ch : b)
            ch = upper ? char(std::toupper(static_cast<unsigned char>(ch)))
                       : char(std::tolower(static_cast<unsigned char>(ch)));
        sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    const QString s = QString::fromUtf8(text, n);
    const QByteArray r = (upper ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) { caseFunction(ctx, argc, argv, true); }
void lowerFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) { caseFunction(ctx, argc, argv, false); }

// YEAR/MONTH/DAY of "yyyy-MM-dd[...]" texts (the dialect's EXTRACT).
void datePartFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The part index 0, 1 or 2 comes from the user data given at registration (YEAR, MONTH, DAY).
    // It selects the digits at offsets 0 to 3, 5 to 6 or 8 to 9.
    const int part = int(reinterpret_cast<qintptr>(sqlite3_user_data(ctx)));
    // Only text values are read; NULL, numbers and blobs give NULL.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            // A non-digit or a position past the end gives -1 and hence NULL, so a text shorter
            // than ten characters has no DAY.
            if (i >= n || t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int v = part == 0 ? num(0, 4) : part == 1 ? num(5, 2) : num(8, 2);
    if (v < 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, v);
}

// ---- Key files ---------------------------------------------------------------------------------

struct KdfParams {
    QByteArray salt; // crypto_pwhash_SALTBYTES
    quint64 ops = 0;
    quint64 mem = 0;
};

// Reads "key=value" lines. Lines without "=" or starting with it, such as the comment line, are
// skipped, and unknown keys are ignored. A missing file or an alg other than argon2id13 fails. The
// result is accepted only with a salt of exactly crypto_pwhash_SALTBYTES bytes, both limits at
// least libsodium's minimums, at most 64 operations and at most 4 GiB of memory.
bool readKdf(const QString &path, KdfParams &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray val = line.mid(eq + 1).trimmed();
        if (key == "salt")
            out.salt = QByteArray::fromHex(val);
        else if (key == "opslimit")
            out.ops = val.toULongLong();
        else if (key == "memlimit")
            out.mem = val.toULongLong();
        else if (key == "alg" && val != "argon2id13")
            return false;
    }
    return out.salt.size() == crypto_pwhash_SALTBYTES && out.ops >= crypto_pwhash_OPSLIMIT_MIN
        && out.mem >= crypto_pwhash_MEMLIMIT_MIN && out.ops <= 64 && out.mem <= (quint64(4) << 30);
}

// QSaveFile writes a temporary file and renames it on commit, so a failed write leaves any earlier
// file at the path unchanged; both failures throw an Io error.
void writeKdf(const QString &path, const KdfParams &p)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(DbCode::Io, QStringLiteral("Schlüsseldatei kann nicht geschrieben werden: %1").arg(path));
    QByteArray text = "# TVK Veltana: key derivation parameters of the database beside this file (not secret)\n";
    text += "format=veltana-kdf-1\nalg=argon2id13\n";
    text += "opslimit=" + QByteArray::number(p.ops) + "\n";
    text += "memlimit=" + QByteArray::number(p.mem) + "\n";
    text += "salt=" + p.salt.toHex() + "\n";
    f.write(text);
    if (!f.commit())
        throw DbError(DbCode::Io, QStringLiteral("Schlüsseldatei kann nicht geschrieben werden: %1").arg(path));
}

// A fresh random salt with the process's current cost settings.
KdfParams newKdf()
{
    KdfParams p;
    p.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(p.salt.data(), size_t(p.salt.size()));
    p.ops = g_kdfOps;
    p.mem = g_kdfMem;
    return p;
}

// "x'<64 hex>'" as SQLCipher's raw key literal.
QByteArray deriveKeyLiteral(const QString &password, const KdfParams &p)
{
    // sodium_init may be called repeatedly; only a negative result is an error.
    if (sodium_init() < 0)
        throw DbError(DbCode::Engine, QStringLiteral("libsodium kann nicht gestartet werden"));
    QByteArray pw = password.toUtf8();
    unsigned char key[32];
    // The password's UTF-8 bytes and the salt produce 32 key bytes, which become a 64-hex-digit
    // literal. The password copy is wiped before the result is checked, and the key buffer before
    // returning.
    const int rc = crypto_pwhash(key, sizeof key, pw.constData(), quint64(pw.size()),
                                 reinterpret_cast<const unsigned char *>(p.salt.constData()),
                                 p.ops, size_t(p.mem), crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(pw.data(), size_t(pw.size()));
    // A nonzero result from crypto_pwhash, which happens when the memory limit cannot be
    // allocated, throws.
    if (rc != 0)
        throw DbError(DbCode::Engine, QStringLiteral("Schlüsselableitung fehlgeschlagen (Speicher)"));
    QByteArray lit = "x'" + QByteArray(reinterpret_cast<const char *>(key), sizeof key).toHex() + "'";
    sodium_memzero(key, sizeof key);
    return lit;
}

bool replaceFile(const QString &from, const QString &to)
{
    return ReplaceFile(from, to);
}

// Runs SQL without throwing, for cleanup and for steps whose failure gets its own error.
bool execRaw(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The declared types keep SQLite's affinity rules working (INT in WORD INTEGER and CURRENCY
// INTEGER, TEXT in DATE TEXT and MEMO TEXT), while parseDecl can still tell the program's types
// apart. Strings get at least VARCHAR(1), and text columns use the DE collation.
QString fieldDecl(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::String: return QStringLiteral("VARCHAR(%1) COLLATE DE").arg(qMax(f.size, 1));
    case FieldType::SmallInt: return QStringLiteral("SMALLINT");
    case FieldType::Word: return QStringLiteral("WORD INTEGER");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::LargeInt: return QStringLiteral("BIGINT");
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::Currency: return QStringLiteral("CURRENCY INTEGER");
    case FieldType::Date: return QStringLiteral("DATE TEXT");
    case FieldType::DateTime: return QStringLiteral("DATETIME TEXT");
    case FieldType::Memo: return QStringLiteral("MEMO TEXT COLLATE DE");
    case FieldType::Blob: return QStringLiteral("BLOB");
    }
    return QString();
}

FieldDef parseDecl(const QString &name, const QString &declared, bool pk)
{
    // Reads back a type declared by fieldDecl: the declaration is trimmed and upper-cased,
    // VARCHAR(n) keeps n as the size, and INTEGER counts as AutoInc only on the primary key
    // column. The COLLATE clause is a column constraint, not part of the reported type, so "MEMO
    // TEXT" matches. Unrecognised declarations fall back to Float.
    const QString t = declared.trimmed().toUpper();
    FieldDef f{name, FieldType::Memo, 0};
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const auto m = varchar.match(t);
    if (m.hasMatch()) { f.type = FieldType::String; f.size = m.captured(1).toInt(); }
    else if (pk && t == QLatin1String("INTEGER")) f.type = FieldType::AutoInc;
    else if (t == QLatin1String("SMALLINT")) f.type = FieldType::SmallInt;
    else if (t == QLatin1String("WORD INTEGER")) f.type = FieldType::Word;
    else if (t == QLatin1String("INTEGER")) f.type = FieldType::Integer;
    else if (t == QLatin1String("BIGINT")) f.type = FieldType::LargeInt;
    else if (t == QLatin1String("BOOLEAN")) f.type = FieldType::Boolean;
    else if (t == QLatin1String("FLOAT")) f.type = FieldType::Float;
    else if (t == QLatin1String("CURRENCY INTEGER")) f.type = FieldType::Currency;
    else if (t == QLatin1String("DATE TEXT")) f.type = FieldType::Date;
    else if (t == QLatin1String("DATETIME TEXT")) f.type = FieldType::DateTime;
    else if (t == QLatin1String("MEMO TEXT")) f.type = FieldType::Memo;
    else if (t == QLatin1String("BLOB") || t.isEmpty()) f.type = FieldType::Blob;
    // Columns made by plain SQL: by SQLite's affinity rules.
    else if (t.contains(QLatin1String("INT"))) f.type = FieldType::LargeInt;
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))) f.type = FieldType::Memo;
    else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) f.type = FieldType::Float;
    else f.type = FieldType::Float;
    return f;
}

void checkIdent(const QString &name)
{
    // Names are spliced into SQL text, so only ASCII letters, digits and underscores are allowed,
    // with no leading digit; anything else throws a Sql error before any statement runs.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(name).hasMatch())
        throw DbError(DbCode::Sql, QStringLiteral("Ungültiger Name: %1").arg(name));
}

} // namespace

// ================================================================================================

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    // Exceptions from close are swallowed, so destruction never throws.
    try { close(); } catch (...) {}
}

void DbConnection::setKeyDerivationCost(quint64 opsLimit, quint64 memLimitBytes)
{
    // Both costs are raised to at least libsodium's minimums. They apply to key files made
    // afterwards, that is new encrypted databases and rekey; backups reuse the source's
    // parameters.
    g_kdfOps = qMax<quint64>(opsLimit, crypto_pwhash_OPSLIMIT_MIN);
    g_kdfMem = qMax<quint64>(memLimitBytes, crypto_pwhash_MEMLIMIT_MIN);
}

bool DbConnection::fileIsEncrypted(const QString &dbFile)
{
    // An unreadable or empty file counts as not encrypted. A plain SQLite file starts with the
    // 16-byte text "SQLite format 3" and a zero byte. SQLCipher encrypts that page too, so any
    // other first 16 bytes, or a shorter file, count as encrypted.
    QFile f(dbFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(16);
    if (head.isEmpty())
        return false;
    return head != QByteArray("SQLite format 3\0", 16);
}

void DbConnection::registerFunctions(sqlite3 *db)
{
    // Needed on every handle before reading tables whose columns use COLLATE DE; SQLite owns the
    // collation context and frees it through destroyCollation. UPPER and LOWER replace the
    // built-ins on this handle, and SQLITE_DETERMINISTIC allows them in index expressions.
    sqlite3_create_collation_v2(db, "DE", SQLITE_UTF8, new CollationContext, compareDe, destroyCollation);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "UPPER", 1, flags, nullptr, upperFunction, nullptr, nullptr);
    sqlite3_create_function(db, "LOWER", 1, flags, nullptr, lowerFunction, nullptr, nullptr);
    sqlite3_create_function(db, "YEAR", 1, flags, reinterpret_cast<void *>(qintptr(0)), datePartFunction, nullptr, nullptr);
    sqlite3_create_function(db, "MONTH", 1, flags, reinterpret_cast<void *>(qintptr(1)), datePartFunction, nullptr, nullptr);
    sqlite3_create_function(db, "DAY", 1, flags, reinterpret_cast<void *>(qintptr(2)), datePartFunction, nullptr, nullptr);
}

void DbConnection::throwError(sqlite3 *db, int rc, const QString &context)
{
    // The primary code (rc & 0xff) picks the DbCode, and the extended code travels with the error.
    // A constraint error counts as a duplicate key only for UNIQUE or PRIMARY KEY violations.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        msg = context + QStringLiteral(": ") + msg;
    int code = DbCode::Engine;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        code = (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
            ? DbCode::DuplicateKey : DbCode::Constraint;
        break;
    case SQLITE_BUSY: {
        // Can we still read? Then someone holds the write lock (record locked); else the database
        // is held exclusively (table locked).
        code = DbCode::RecordLocked;
        // The probe only runs outside a transaction, with the busy timeout set to 0 so it returns
        // at once. Afterwards the timeout stored in busyTimeouts is restored, or 0 when none was
        // recorded.
        if (db && sqlite3_get_autocommit(db)) {
            sqlite3_busy_timeout(db, 0);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK) {
                if ((sqlite3_step(st) & 0xff) == SQLITE_BUSY)
                    code = DbCode::TableLocked;
            }
            sqlite3_finalize(st);
            sqlite3_busy_timeout(db, busyTimeouts().value(db, 0));
        }
        break;
    }
    case SQLITE_LOCKED: code = DbCode::TableLocked; break;
    case SQLITE_READONLY: code = DbCode::ReadOnly; break;
    case SQLITE_NOTADB: code = DbCode::NotADatabase; break;
    case SQLITE_CORRUPT: code = DbCode::Corrupt; break;
    // File access and space failures map to Io; any other code stays Engine.
    case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_CANTOPEN: case SQLITE_PERM: code = DbCode::Io; break;
    default: break;
    }
    throw DbError(code, msg, ext);
}

void DbConnection::open(const QString &fileName, const QString &password, OpenMode mode)
{
    open(fileName, password, mode, Options());
}

// Opens read-only or read-write-create, sets the key when one is given, and proves the handle with
// a first read before storing it in m_db. On any failure the handle is closed again and m_db is
// left as it was.
void DbConnection::openRaw(const QString &fileName, const QByteArray &keyLiteral, bool readOnly, bool create)
{
    // CREATE also for existing files: ATTACH (rekey) inherits the flags and must create its target.
    // Whether the main file may be created was decided by open().
    Q_UNUSED(create);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(DbCode::Io, QStringLiteral("Datenbank kann nicht geöffnet werden: %1 (%2)").arg(fileName, msg), rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // The literal is already x'..' hex, so SQLCipher takes it as the raw key without deriving
    // again.
    if (!keyLiteral.isEmpty()) {
        const QByteArray sql = "PRAGMA key = \"" + keyLiteral + "\";";
        if (!execRaw(db, sql.constData())) {
            sqlite3_close(db);
            throw DbError(DbCode::Engine, QStringLiteral("SQLCipher nimmt den Schlüssel nicht an"));
        }
    }
    // Probe: the first read tells a wrong key or a foreign file.
    sqlite3_stmt *st = nullptr;
    int prc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (prc == SQLITE_OK)
        prc = sqlite3_step(st);
    sqlite3_finalize(st);
    // Without a key, SQLITE_NOTADB means a foreign file; with a key it means the key does not fit
    // and is reported as WrongKey. Busy, corrupt and other failures keep their own codes.
    if (prc != SQLITE_ROW) {
        const int primary = prc & 0xff;
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (primary == SQLITE_NOTADB)
            throw DbError(keyLiteral.isEmpty() ? DbCode::NotADatabase : DbCode::WrongKey,
                          keyLiteral.isEmpty() ? QStringLiteral("Die Datei ist keine Datenbank: %1").arg(fileName)
                                               : QStringLiteral("Das Datenbank-Kennwort ist falsch."), prc);
        if (primary == SQLITE_BUSY)
            throw DbError(DbCode::TableLocked, QStringLiteral("Die Datenbank ist zur Zeit gesperrt: %1").arg(msg), prc);
        if (primary == SQLITE_CORRUPT)
            throw DbError(DbCode::Corrupt, msg, prc);
        throw DbError(DbCode::Engine, msg, prc);
    }
    m_db = db;
}

// close() runs first, so a failed open leaves the connection closed. Checks run in order: a
// missing file in Existing mode, a directory, a zero-length file in Existing mode, then
// writability. An existing file is opened read-only when this is forced, or when the file or its
// folder is not writable, since the journal is created in that folder.
void DbConnection::open(const QString &fileName, const QString &password, OpenMode mode, const Options &options)
{
    close();
    const QFileInfo fi(fileName);
    const bool exists = fi.exists();
    if (!exists && mode == OpenMode::Existing)
        throw DbError(DbCode::FileMissing, QStringLiteral("Die Datenbankdatei fehlt: %1").arg(fileName));
    if (exists && fi.isDir())
        throw DbError(DbCode::NotADatabase, QStringLiteral("Die Datei ist keine Datenbank: %1").arg(fileName));
    const bool empty = !exists || fi.size() == 0;
    if (exists && empty && mode == OpenMode::Existing)
        throw DbError(DbCode::NotADatabase, QStringLiteral("Die Datei ist keine Datenbank (leer): %1").arg(fileName));

    const QString kdfPath = keyFilePath(fileName);
    const bool readOnly = options.forceReadOnly
        || (exists && (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable()));
    if (!exists && !QFileInfo(fi.absolutePath()).isWritable())
        throw DbError(DbCode::Io, QStringLiteral("Der Ordner ist nicht beschreibbar: %1").arg(fi.absolutePath()));

    QByteArray key;
    bool encrypted = false;
    // There are three cases. An encrypted file needs its key file and a password. An empty or new
    // file with a password becomes an encrypted database, with a fresh key file written before the
    // open. Anything else opens without a key, so a password given for a plain file is ignored.
    if (!empty && fileIsEncrypted(fileName)) {
        encrypted = true;
        KdfParams p;
        // Without a valid key file, an encrypted-looking file is reported as not a database when
        // no password was given, and as a missing key file otherwise.
        if (!readKdf(kdfPath, p)) {
            if (password.isEmpty())
                throw DbError(DbCode::NotADatabase, QStringLiteral("Die Datei ist keine Datenbank: %1").arg(fileName));
            throw DbError(DbCode::KeyFileMissing,
                          QStringLiteral("Die Schlüsseldatei der Datenbank fehlt oder ist beschädigt: %1").arg(kdfPath));
        }
        if (password.isEmpty())
            throw DbError(DbCode::KeyRequired, QStringLiteral("Die Datenbank ist verschlüsselt; ein Kennwort ist nötig."));
        key = deriveKeyLiteral(password, p);
        try {
            openRaw(fileName, key, readOnly, false);
            if (!readOnly)
                QFile::remove(kdfPath + QStringLiteral(".new")); // leftover of an unfinished rekey
        } catch (const DbError &e) {
            // A rekey may have been interrupted between swapping the database and its key file.
            KdfParams pn;
            // Only a WrongKey failure with a valid ".new" key file beside it gets a second try;
            // rekey leaves that state when stopped after replacing the database but before
            // renaming the key file. If the new parameters open the file, a writable open promotes
            // them to the key file.
            if (e.code() != DbCode::WrongKey || !readKdf(kdfPath + QStringLiteral(".new"), pn))
                throw;
            key = deriveKeyLiteral(password, pn);
            openRaw(fileName, key, readOnly, false);
            if (!readOnly)
                replaceFile(kdfPath + QStringLiteral(".new"), kdfPath);
        }
    } else if (empty && !password.isEmpty()) {
        encrypted = true;
        const KdfParams p = newKdf();
        writeKdf(kdfPath, p);
        key = deriveKeyLiteral(password, p);
        openRaw(fileName, key, false, true);
    } else {
        openRaw(fileName, QByteArray(), readOnly, mode == OpenMode::CreateIfMissing);
    }

    m_fileName = fileName;
    m_password = password;
    m_options = options;
    m_encrypted = encrypted;
    // The engine may still treat the handle as read-only even when the checks above allowed
    // writing, so its own view is taken into account.
    m_readOnly = readOnly || sqlite3_db_readonly(m_db, "main") == 1;
    m_txDepth = 0;
    // If any setup step throws, the handle is closed again, so no half-set-up connection remains.
    // The meta table is only created when writable, so m_hasMeta can be false on read-only files
    // without one.
    try {
        applySettings();
        if (!m_readOnly)
            ensureMeta();
        m_hasMeta = tableExists(QString::fromLatin1(MetaTable));
    } catch (...) {
        close();
        throw;
    }
}

void DbConnection::applySettings()
{
    // Functions come first, since later statements and any table with COLLATE DE need them. The
    // journal mode is only changed with write access; synchronous=FULL applies to both modes.
    registerFunctions(m_db);
    setBusyTimeout(m_options.busyTimeoutMs);
    if (!m_readOnly)
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // In exclusive locking mode SQLite keeps locks once taken but takes them only on access. A
    // write transaction, or a read when read-only, is therefore run at once to take and hold the
    // lock now.
    if (m_options.exclusive) {
        exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        exec(m_readOnly ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                        : QStringLiteral("BEGIN EXCLUSIVE; COMMIT"));
    }
}

void DbConnection::ensureMeta()
{
    // Created only if missing; TableName is unique case-insensitively, matching the
    // case-insensitive table lookups.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
                        "Description TEXT, VersionMajor INTEGER NOT NULL DEFAULT 0, "
                        "VersionMinor INTEGER NOT NULL DEFAULT 0)").arg(QLatin1String(MetaTable)));
}

sqlite3_stmt *DbConnection::takeStatement(const QString &sql)
{
    // Taking removes the statement from the cache, so two users of the same SQL never share one
    // statement; a miss returns null.
    return m_stmtCache.take(sql);
}

void DbConnection::returnStatement(const QString &sql, sqlite3_stmt *stmt)
{
    // The statement is reset and its bindings cleared first, so a cached statement carries no
    // state. It is finalized instead of cached when the connection is closed, when it belongs to
    // another handle, when the same SQL is already cached, or when 64 statements are held.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_db || sqlite3_db_handle(stmt) != m_db || m_stmtCache.contains(sql) || m_stmtCache.size() >= 64) {
        sqlite3_finalize(stmt);
        return;
    }
    m_stmtCache.insert(sql, stmt);
}

void DbConnection::close()
{
    if (!m_db)
        return;
    // Cached statements are finalized before closing, and an open transaction is rolled back. File
    // name, password and options stay set, which rekey uses when reopening after a failed swap.
    for (sqlite3_stmt *st : std::as_const(m_stmtCache))
        sqlite3_finalize(st);
    m_stmtCache.clear();
    if (m_txDepth > 0)
        execRaw(m_db, "ROLLBACK");
    m_txDepth = 0;
    busyTimeouts().remove(m_db);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_defCache.clear();
    // -1 never equals a schema version, so the next tableDef reloads.
    m_defCacheSchema = -1;
    m_readOnly = false;
    m_encrypted = false;
}

void DbConnection::setBusyTimeout(int ms)
{
    m_options.busyTimeoutMs = ms;
    if (m_db) {
        // The timeout is also recorded per handle for throwError's lock probe.
        sqlite3_busy_timeout(m_db, ms);
        busyTimeouts().insert(m_db, ms);
    }
}

void DbConnection::exec(const QString &sql)
{
    if (!m_db)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Datenbank geöffnet"));
    // sqlite3_exec runs the statements in the text one after another and stops at the first
    // failure, which throwError raises.
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, u.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
}

// Both return 0 when no database is open.
qint64 DbConnection::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
qint64 DbConnection::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

// Depth 0 starts a real transaction; deeper levels open savepoints named by depth, so two calls
// give BEGIN IMMEDIATE, then SAVEPOINT sp1, with depth 2. IMMEDIATE takes the write lock at once,
// so later writes inside cannot fail on a lock; read-only handles use plain BEGIN.
void DbConnection::begin()
{
    if (!m_db)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Datenbank geöffnet"));
    if (m_txDepth > 0 && sqlite3_get_autocommit(m_db))
        m_txDepth = 0; // the engine rolled back on its own (e.g. disk full)
    if (m_txDepth == 0)
        exec(m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_txDepth));
    ++m_txDepth;
}

void DbConnection::commit()
{
    if (m_txDepth <= 0)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Transaktion offen"));
    // Commit mirrors begin: at depth 2 it releases sp1 and at depth 1 it commits. The depth drops
    // only after success, so a failed COMMIT leaves the depth as it was.
    if (m_txDepth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE sp%1").arg(m_txDepth - 1));
    --m_txDepth;
}

void DbConnection::rollback()
{
    if (m_txDepth <= 0)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Transaktion offen"));
    // The depth drops first. If the engine has already ended the transaction on its own, nothing
    // is left to roll back and the depth resets to 0. At depth 2 this rolls back to sp1 and
    // releases it, keeping the outer transaction open.
    --m_txDepth;
    if (sqlite3_get_autocommit(m_db)) {
        m_txDepth = 0;
        return;
    }
    if (m_txDepth == 0)
        exec(QStringLiteral("ROLLBACK"));
    else
        exec(QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(m_txDepth));
}

// ---- Maintenance -------------------------------------------------------------------------------

void DbConnection::backupTo(const QString &target, const Progress &progress)
{
    // Copies the open database page by page through SQLite's online backup into "<target>.part".
    // It uses a key derived from the current password and the source's own parameters, so the
    // backup opens with the same password.
    if (!m_db)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Datenbank geöffnet"));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    QByteArray key;
    KdfParams p;
    if (m_encrypted) {
        if (!readKdf(keyFilePath(m_fileName), p))
            throw DbError(DbCode::KeyFileMissing, QStringLiteral("Die Schlüsseldatei der Datenbank fehlt"));
        key = deriveKeyLiteral(m_password, p);
    }
    sqlite3 *dest = nullptr;
    // fail closes the destination, removes the part file and throws; every error after the
    // destination is opened goes through it.
    auto fail = [&](int code, const QString &msg, int rc) {
        if (dest)
            sqlite3_close(dest);
        QFile::remove(part);
        throw DbError(code, msg, rc);
    };
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        fail(DbCode::Io, QStringLiteral("Sicherungsdatei kann nicht angelegt werden: %1").arg(target), rc);
    if (!key.isEmpty() && !execRaw(dest, ("PRAGMA key = \"" + key + "\";").constData()))
        fail(DbCode::Engine, QString::fromUtf8(sqlite3_errmsg(dest)), 0);
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!b)
        fail(DbCode::Engine, QString::fromUtf8(sqlite3_errmsg(dest)), sqlite3_errcode(dest));
    // 256 pages are copied per step; busy or locked steps wait 20 ms and retry, and the loop ends
    // on DONE or any other error. The progress callback gets pages done and the total, and
    // returning false cancels the backup.
    do {
        rc = sqlite3_backup_step(b, 256);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(b);
            if (!progress(total - sqlite3_backup_remaining(b), total)) {
                sqlite3_backup_finish(b);
                fail(DbCode::Cancelled, QStringLiteral("Sicherung abgebrochen"), 0);
            }
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(DbCode::Engine, QString::fromUtf8(sqlite3_errmsg(dest)), rc);
    sqlite3_close(dest);
    dest = nullptr;
    // The key parameters go beside the target as ".new" first, as with rekey: an older backup at the
    // same path keeps its own until the new database has replaced it (opening recovers a leftover).
    const QString kdf = keyFilePath(target);
    if (m_encrypted)
        writeKdf(kdf + QStringLiteral(".new"), p);
    if (!replaceFile(part, target)) {
        QFile::remove(kdf + QStringLiteral(".new"));
        fail(DbCode::Io, QStringLiteral("Sicherungsdatei kann nicht geschrieben werden: %1").arg(target), 0);
    }
    // The parameters are promoted only after the database has replaced the target. A plain backup
    // removes any key file an earlier encrypted one left at that path.
    if (m_encrypted)
        replaceFile(kdf + QStringLiteral(".new"), kdf);
    else
        QFile::remove(kdf);
}

void DbConnection::restoreFile(const QString &source, const QString &password, const QString &target,
                               const Progress &progress)
{
    {
        // The source is first checked on its own read-only connection, with the given password and
        // an integrity check of up to 10 messages. Anything but the single row "ok" stops the
        // restore before the target is touched. The check connection closes at the end of this
        // block.
        DbConnection check;
        Options o;
        o.forceReadOnly = true;
        check.open(source, password, OpenMode::Existing, o);
        const QStringList res = check.integrityCheck(10);
        if (res != QStringList{QStringLiteral("ok")})
            throw DbError(DbCode::Corrupt, QStringLiteral("Die Sicherung ist beschädigt: %1").arg(res.join(QLatin1Char('\n'))));
    }
    const bool encrypted = fileIsEncrypted(source);
    // The copy goes byte for byte, in 1 MiB blocks, into "<target>.restore"; a short write or a
    // cancel from the progress callback removes it and throws.
    const QString tmp = target + QStringLiteral(".restore");
    QFile in(source);
    QFile out(tmp);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(DbCode::Io, QStringLiteral("Wiederherstellung: Datei kann nicht kopiert werden: %1").arg(source));
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buf;
    auto abandon = [&](const QString &message, int code) {
        out.close();
        QFile::remove(tmp);
        throw DbError(code, message);
    };
    while (!(buf = in.read(1 << 20)).isEmpty()) {
        if (out.write(buf) != buf.size()) {
            out.close();
            QFile::remove(tmp);
            throw DbError(DbCode::Io, QStringLiteral("Wiederherstellung: Schreibfehler in %1").arg(tmp));
        }
        done += buf.size();
        if (progress && !progress(done, total)) {
            out.close();
            QFile::remove(tmp);
            throw DbError(DbCode::Cancelled, QStringLiteral("Wiederherstellung abgebrochen"));
        }
    }
    // a read error ends the loop early: never swap in a truncated copy
    if (done != total || in.error() != QFileDevice::NoError)
        abandon(QStringLiteral("Wiederherstellung: %1 kann nicht vollständig gelesen werden").arg(source), DbCode::Io);
    // The copy is flushed and synced to disk before it may replace the target.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        abandon(QStringLiteral("Wiederherstellung: Schreibfehler in %1").arg(tmp), DbCode::Io);
    out.close();
    // A stale ".new" key file is removed first. For an encrypted source, its key file is copied to
    // the target's ".new", so open() can recover if the process stops between the two swaps.
    QFile::remove(keyFilePath(target) + QStringLiteral(".new"));
    if (encrypted && !QFile::copy(keyFilePath(source), keyFilePath(target) + QStringLiteral(".new"))) {
        QFile::remove(tmp);
        throw DbError(DbCode::Io, QStringLiteral("Wiederherstellung: Schlüsseldatei fehlt"));
    }
    // A hot journal of the old file must not apply to the new one; it is set aside, not deleted,
    // so that the old database stays whole when the swap fails.
    const QString journal = target + QStringLiteral("-journal");
    const QString journalAside = journal + QStringLiteral(".alt");
    const bool hadJournal = QFile::exists(journal) && replaceFile(journal, journalAside);
    if (!replaceFile(tmp, target)) {
        if (hadJournal)
            replaceFile(journalAside, journal);
        QFile::remove(tmp);
        QFile::remove(keyFilePath(target) + QStringLiteral(".new"));
        throw DbError(DbCode::Io, QStringLiteral("Wiederherstellung: %1 kann nicht ersetzt werden").arg(target));
    }
    // After the swap the set-aside journal is dropped. The key file is promoted for an encrypted
    // source, and a leftover key file is removed for a plain one.
    QFile::remove(journalAside);
    if (encrypted)
        replaceFile(keyFilePath(target) + QStringLiteral(".new"), keyFilePath(target));
    else
        QFile::remove(keyFilePath(target));
}

QStringList DbConnection::integrityCheck(int maxErrors)
{
    DbQuery q(*this, QStringLiteral("PRAGMA integrity_check(%1)").arg(qMax(1, maxErrors)));
    QStringList out;
    for (q.open(); !q.eof(); q.next())
        out << q.asString(0);
    return out;
}

QStringList DbConnection::repair()
{
    // Rebuilds every index from its table, then reports the integrity check with its default error
    // limit.
    exec(QStringLiteral("REINDEX"));
    return integrityCheck();
}

void DbConnection::compact()
{
    // SQLite cannot VACUUM inside a transaction, so this raises its own error first.
    if (inTransaction())
        throw DbError(DbCode::InvalidState, QStringLiteral("Komprimieren ist in einer Transaktion nicht möglich"));
    exec(QStringLiteral("VACUUM"));
}

void DbConnection::rekey(const QString &newPassword)
{
    if (!m_db)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Datenbank geöffnet"));
    if (m_readOnly)
        throw DbError(DbCode::ReadOnly, QStringLiteral("Die Datenbank ist schreibgeschützt"));
    if (inTransaction())
        throw DbError(DbCode::InvalidState, QStringLiteral("Kennwortwechsel ist in einer Transaktion nicht möglich"));
    const QString file = m_fileName;
    const QString tmp = file + QStringLiteral(".rekey");
    const QString kdf = keyFilePath(file);
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));

    KdfParams p;
    QByteArray key;
    if (!newPassword.isEmpty()) {
        p = newKdf();
        key = deriveKeyLiteral(newPassword, p);
    }
    // Export into a fresh file with the new key (or none); PRAGMA rekey cannot encrypt or decrypt.
    try {
        // SQLCipher's ATTACH with KEY creates the target with that key, and sqlcipher_export
        // copies schema and data into it. The attachment is detached again in every case, also
        // after a failed export.
        DbQuery att(*this, QStringLiteral("ATTACH DATABASE :file AS rekeyed KEY :key"));
        att.bind(QStringLiteral("file"), tmp);
        // An empty (not NULL) key makes a plaintext copy; NULL would mean "the main database's key".
        att.bind(QStringLiteral("key"), key.isEmpty() ? QStringLiteral("") : QString::fromLatin1(key));
        att.exec();
        try {
            DbQuery exp(*this, QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            exp.open();
            exp.close();
        } catch (...) {
            execRaw(m_db, "DETACH DATABASE rekeyed");
            throw;
        }
        exec(QStringLiteral("DETACH DATABASE rekeyed"));
        // Verify the copy before anything is swapped.
        sqlite3 *v = nullptr;
        // The copy is opened separately, read-only, with the new key and must pass quick_check.
        // The DE collation and functions are registered first because the schema refers to them.
        // Any failure up to here removes the copy and leaves the open database untouched.
        bool ok = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &v, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        if (ok && !key.isEmpty())
            ok = execRaw(v, ("PRAGMA key = \"" + key + "\";").constData());
        if (ok) {
            registerFunctions(v);
            sqlite3_stmt *st = nullptr;
            ok = sqlite3_prepare_v2(v, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW
                && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
            sqlite3_finalize(st);
        }
        sqlite3_close(v);
        if (!ok)
            throw DbError(DbCode::Corrupt, QStringLiteral("Die umgeschlüsselte Kopie ist fehlerhaft"));
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    const Options opts = m_options;
    close();
    // Key file first (as .new, picked up by open() should we stop between the two renames).
    if (!newPassword.isEmpty())
        writeKdf(kdf + QStringLiteral(".new"), p);
    // If the swap fails, the new key file is dropped and the database is reopened with the old
    // password before throwing. On success the key file is promoted, or removed for a plain copy.
    if (!replaceFile(tmp, file)) {
        QFile::remove(kdf + QStringLiteral(".new"));
        open(file, m_password, OpenMode::Existing, opts);
        throw DbError(DbCode::Io, QStringLiteral("Die Datenbankdatei kann nicht ersetzt werden"));
    }
    if (!newPassword.isEmpty())
        replaceFile(kdf + QStringLiteral(".new"), kdf);
    else
        QFile::remove(kdf);
    open(file, newPassword, OpenMode::Existing, opts);
}

// ---- Schema ------------------------------------------------------------------------------------

QString DbConnection::physicalIndexName(const QString &table, const QString &index)
{
    // Program indexes are stored with the lower-cased table as prefix: table "Leistungen" and
    // index "Nummer" give "leistungen$Nummer". tableDef strips this prefix again.
    return table.toLower() + QLatin1Char('$') + index;
}

bool DbConnection::tableExists(const QString &table)
{
    // The lookup is case-insensitive, as are the meta table's keys.
    DbQuery q(*this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=:n COLLATE NOCASE"));
    q.bind(QStringLiteral("n"), table);
    return q.openFirst();
}

QStringList DbConnection::tableNames()
{
    // SQLite's internal tables and the meta table are left out; names come sorted.
    DbQuery q(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
                                    "AND name<>:meta ORDER BY name"));
    q.bind(QStringLiteral("meta"), QString::fromLatin1(MetaTable));
    QStringList out;
    for (q.open(); !q.eof(); q.next())
        out << q.asString(0);
    return out;
}

void DbConnection::createTable(const TableDef &def)
{
    // Every name is checked before it is spliced into the CREATE statement. The table, its
    // indexes, description and version are written inside one DbTransaction that is committed only
    // at the end.
    checkIdent(def.name);
    if (def.fields.isEmpty())
        throw DbError(DbCode::Sql, QStringLiteral("Tabelle ohne Felder: %1").arg(def.name));
    QStringList cols;
    for (const FieldDef &f : def.fields) {
        checkIdent(f.name);
        cols << quoteIdent(f.name) + QLatin1Char(' ') + fieldDecl(f);
    }
    DbTransaction tx(*this);
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(def.name), cols.join(QStringLiteral(", "))));
    createIndexes(def.name, def.indexes);
    setTableDescription(def.name, def.description);
    setUserVersion(def.name, def.versionMajor, def.versionMinor);
    tx.commit();
}

void DbConnection::dropTable(const QString &table)
{
    checkIdent(table);
    DbTransaction tx(*this);
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(table)));
    // The meta row goes with the table; IF EXISTS makes a missing table no error.
    DbQuery q(*this, QStringLiteral("DELETE FROM %1 WHERE TableName=:t").arg(QLatin1String(MetaTable)));
    q.bind(QStringLiteral("t"), table);
    q.exec();
    tx.commit();
}

TableDef DbConnection::tableDef(const QString &table)
{
    checkIdent(table);
    {
        // Reading the catalogue costs more than a dataset's first screen: keep it per schema version.
        DbQuery sv(*this, QStringLiteral("PRAGMA schema_version"));
        sv.open();
        const qint64 version = sv.asInteger(0);
        if (version != m_defCacheSchema) {
            m_defCache.clear();
            m_defCacheSchema = version;
        }
        auto it = m_defCache.constFind(table.toLower());
        if (it != m_defCache.constEnd()) {
            TableDef def = it.value();
            def.description = tableDescription(def.name);
            const UserVersion v = userVersion(def.name);
            def.versionMajor = v.major;
            def.versionMinor = v.minor;
            return def;
        }
    }
    if (!tableExists(table))
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Tabelle fehlt: %1").arg(table));
    TableDef def;
    {
        DbQuery q(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:n COLLATE NOCASE"));
        q.bind(QStringLiteral("n"), table);
        q.open();
        // The stored spelling of the name is used from here on, whatever case the caller used.
        def.name = q.asString(0);
    }
    {
        DbQuery q(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(def.name)));
        for (q.open(); !q.eof(); q.next())
            def.fields << parseDecl(q.asString("name"), q.asString("type"), q.asInteger("pk") == 1);
    }
    {
        DbQuery q(*this, QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(def.name)));
        const QString prefix = def.name.toLower() + QLatin1Char('$');
        struct Ix { QString phys; bool unique; };
        QList<Ix> list;
        for (q.open(); !q.eof(); q.next()) {
            const QString name = q.asString("name");
            // Only indexes made by CREATE INDEX (origin "c") with this table's prefix count;
            // automatic constraint indexes and foreign names are skipped.
            if (q.asString("origin") == QLatin1String("c") && name.startsWith(prefix, Qt::CaseInsensitive))
                list << Ix{name, q.asInteger("unique") != 0};
        }
        for (const Ix &ix : list) {
            IndexDef d;
            d.name = ix.phys.mid(prefix.size());
            d.unique = ix.unique;
            DbQuery xi(*this, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdent(ix.phys)));
            bool allDesc = true;
            for (xi.open(); !xi.eof(); xi.next()) {
                // Auxiliary columns (key 0, such as the rowid) are left out; the index counts as
                // descending only if every key column is descending.
                if (xi.asInteger("key") == 0)
                    continue;
                d.fields << xi.asString("name");
                allDesc = allDesc && xi.asInteger("desc") != 0;
            }
            d.descending = allDesc && !d.fields.isEmpty();
            def.indexes << d;
        }
        // Stable order: creation order (the catalogue's rowid).
        QHash<QString, qint64> root;
        // Indexes are sorted by their catalogue rowid, which gives creation order; names are
        // matched in lower case.
        DbQuery r(*this, QStringLiteral("SELECT name, rowid FROM sqlite_master WHERE type='index' AND tbl_name=:t COLLATE NOCASE"));
        r.bind(QStringLiteral("t"), def.name);
        for (r.open(); !r.eof(); r.next())
            root.insert(r.asString(0).toLower(), r.asInteger(1));
        std::stable_sort(def.indexes.begin(), def.indexes.end(), [&](const IndexDef &a, const IndexDef &b) {
            return root.value(physicalIndexName(def.name, a.name).toLower()) < root.value(physicalIndexName(def.name, b.name).toLower());
        });
    }
    // The cache keeps the structure; the description and version filled in below are read per call
    // and not taken from the cache.
    m_defCache.insert(table.toLower(), def);
    def.description = tableDescription(def.name);
    const UserVersion v = userVersion(def.name);
    def.versionMajor = v.major;
    def.versionMinor = v.minor;
    return def;
}

QStringList DbConnection::addMissingFields(const TableDef &def)
{
    // Each field missing from the current structure is added by ALTER TABLE inside one
    // transaction; existing fields are never changed. An AutoInc field throws, since SQLite cannot
    // add a primary key column. Returns the added names in definition order.
    const TableDef current = tableDef(def.name);
    QStringList added;
    DbTransaction tx(*this);
    for (const FieldDef &f : def.fields) {
        if (current.findField(f.name))
            continue;
        checkIdent(f.name);
        if (f.type == FieldType::AutoInc)
            throw DbError(DbCode::Sql, QStringLiteral("Ein AutoInc-Feld kann nicht nachträglich angelegt werden: %1").arg(f.name));
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteIdent(current.name), quoteIdent(f.name), fieldDecl(f)));
        added << f.name;
    }
    tx.commit();
    return added;
}

void DbConnection::dropIndexes(const QString &table)
{
    checkIdent(table);
    QStringList names;
    {
        // Only indexes with SQL text are dropped; automatic indexes for UNIQUE or PRIMARY KEY
        // constraints have none and cannot be dropped. The names are collected first, so the
        // catalogue query is finished before any DROP. Indexes made outside this class are dropped
        // as well.
        DbQuery q(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:t COLLATE NOCASE AND sql IS NOT NULL"));
        q.bind(QStringLiteral("t"), table);
        for (q.open(); !q.eof(); q.next())
            names << q.asString(0);
    }
    DbTransaction tx(*this);
    for (const QString &n : names)
        exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(n)));
    tx.commit();
}

void DbConnection::createIndexes(const QString &table, const QList<IndexDef> &indexes)
{
    DbTransaction tx(*this);
    for (const IndexDef &ix : indexes)
        createIndex(table, ix);
    tx.commit();
}

void DbConnection::createIndex(const QString &table, const IndexDef &index)
{
    checkIdent(table);
    // An empty name is skipped like the primary index. DESC applies to every field or to none,
    // matching how tableDef reads it back. A unique "Nummer" on "Leistungen" gives CREATE UNIQUE
    // INDEX "leistungen$Nummer" ON "Leistungen" ("Nummer").
    if (index.primary || index.name.isEmpty())
        return; // the primary index is the AutoInc field itself
    checkIdent(index.name);
    QStringList cols;
    for (const QString &f : index.fields) {
        checkIdent(f);
        cols << quoteIdent(f) + (index.descending ? QStringLiteral(" DESC") : QString());
    }
    exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                  quoteIdent(physicalIndexName(table, index.name)), quoteIdent(table), cols.join(QStringLiteral(", "))));
}

QString DbConnection::tableDescription(const QString &table)
{
    // Without a meta table, which read-only files can lack, there is no description.
    if (!m_hasMeta)
        return QString();
    DbQuery q(*this, QStringLiteral("SELECT Description FROM %1 WHERE TableName=:t").arg(QLatin1String(MetaTable)));
    q.bind(QStringLiteral("t"), table);
    return q.openFirst() ? q.asString(0) : QString();
}

void DbConnection::setTableDescription(const QString &table, const QString &description)
{
    DbTransaction tx(*this);
    // INSERT OR IGNORE followed by UPDATE creates the row when it is missing and keeps the other
    // columns of an existing one; a null description is stored as empty text.
    DbQuery ins(*this, QStringLiteral("INSERT OR IGNORE INTO %1 (TableName) VALUES (:t)").arg(QLatin1String(MetaTable)));
    ins.bind(QStringLiteral("t"), table);
    ins.exec();
    DbQuery q(*this, QStringLiteral("UPDATE %1 SET Description=:d WHERE TableName=:t").arg(QLatin1String(MetaTable)));
    q.bind(QStringLiteral("t"), table);
    q.bind(QStringLiteral("d"), description.isNull() ? QStringLiteral("") : description);
    q.exec();
    tx.commit();
}

DbConnection::UserVersion DbConnection::userVersion(const QString &table)
{
    // A missing meta table or row gives the default UserVersion.
    if (!m_hasMeta)
        return {};
    DbQuery q(*this, QStringLiteral("SELECT VersionMajor, VersionMinor FROM %1 WHERE TableName=:t").arg(QLatin1String(MetaTable)));
    q.bind(QStringLiteral("t"), table);
    if (!q.openFirst())
        return {};
    return UserVersion{int(q.asInteger(0)), int(q.asInteger(1))};
}

void DbConnection::setUserVersion(const QString &table, int major, int minor)
{
    // The same insert-then-update as in setTableDescription, so the row's description stays as it
    // was.
    DbTransaction tx(*this);
    DbQuery ins(*this, QStringLiteral("INSERT OR IGNORE INTO %1 (TableName) VALUES (:t)").arg(QLatin1String(MetaTable)));
    ins.bind(QStringLiteral("t"), table);
    ins.exec();
    DbQuery q(*this, QStringLiteral("UPDATE %1 SET VersionMajor=:a, VersionMinor=:b WHERE TableName=:t").arg(QLatin1String(MetaTable)));
    q.bind(QStringLiteral("t"), table);
    q.bind(QStringLiteral("a"), major);
    q.bind(QStringLiteral("b"), minor);
    q.exec();
    tx.commit();
}
