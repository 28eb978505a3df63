/*
 * Wraps one prepared SQLite statement of a DbConnection. prepare() takes a cached statement from
 * the connection or compiles a new one. The bind overloads turn Qt values into SQLite bindings by
 * parameter name, open() and next() step through result rows, and the typed getters read the
 * current row. m_active and m_eof record whether a run is in progress and whether a row is
 * current: every bind first resets a running statement, and the getters refuse to read unless
 * open() left a row. The statement is handed back to the connection under its SQL text on
 * re-prepare and in the destructor.
 */
#include "db/DbQuery.h"

#include "db/DbSqlite.h"

#include <cmath>

namespace {
// Dates and date-times are stored as text in these patterns, so they sort and compare as strings;
// asDate and asDateTime parse with the same patterns.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

DbQuery::DbQuery(DbConnection &db, const QString &sql) : m_db(db)
{
    // An empty SQL text leaves the query without a statement until prepare() is called; open()
    // throws InvalidState until then.
    if (!sql.isEmpty())
        prepare(sql);
}

DbQuery::~DbQuery()
{
    // The statement is handed back rather than finalized, so the connection decides whether to
    // keep it for a later query with the same text.
    if (m_stmt)
        m_db.returnStatement(m_sql, m_stmt);
}

void DbQuery::prepare(const QString &sql)
{
    // The old statement is returned under its old SQL text before m_sql is overwritten below;
    // swapping these steps would file it under the new text.
    if (m_stmt) {
        m_db.returnStatement(m_sql, m_stmt);
        m_stmt = nullptr;
    }
    m_active = false;
    m_eof = true;
    // The column-name cache belongs to the old statement and would map names to the wrong columns
    // of the new one.
    m_columns.clear();
    m_sql = sql;
    if (!m_db.handle())
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Datenbank geöffnet"));
    // A statement from the connection's cache skips compiling; m_bound is still rebuilt all false,
    // so every parameter must be bound anew before open().
    if ((m_stmt = m_db.takeStatement(sql))) {
        m_bound = QList<bool>(sqlite3_bind_parameter_count(m_stmt), false);
        return;
    }
    const QByteArray u = sql.toUtf8();
    // The byte length is passed so no terminating zero is needed; with a null tail pointer only
    // the first statement of the text is compiled.
    const int rc = sqlite3_prepare_v2(m_db.handle(), u.constData(), int(u.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        // The low byte is the primary result code, so extended codes of a plain SQL error (a
        // syntax error or an unknown table, say) also become DbCode::Sql with the SQL text
        // appended; other codes go through the connection's general mapping.
        if ((rc & 0xff) == SQLITE_ERROR)
            throw DbError(DbCode::Sql, QString::fromUtf8(sqlite3_errmsg(m_db.handle())) + QStringLiteral(" in: ") + sql, rc);
        DbConnection::throwError(m_db.handle(), rc);
    }
    // One flag per parameter slot: index i-1 stands for SQLite's 1-based slot i, and open() checks
    // them all.
    m_bound = QList<bool>(sqlite3_bind_parameter_count(m_stmt), false);
}

QStringList DbQuery::parameterNames() const
{
    QStringList out;
    if (!m_stmt)
        return out;
    // Slots come in SQLite's order and n + 1 skips the prefix character; a nameless slot gives an
    // empty entry, so positions still line up with m_bound.
    for (int i = 1; i <= sqlite3_bind_parameter_count(m_stmt); ++i) {
        const char *n = sqlite3_bind_parameter_name(m_stmt, i);
        out << (n ? QString::fromUtf8(n + 1) : QString());
    }
    return out;
}

int DbQuery::parameterIndex(const QString &name) const
{
    if (!m_stmt)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Abfrage vorbereitet"));
    const int n = sqlite3_bind_parameter_count(m_stmt);
    // Case-insensitive match after the ':', '@' or '$' prefix. SQLite gives one slot to a name
    // used twice, such as ':ID' in two places, so a single bind covers both.
    for (int i = 1; i <= n; ++i) {
        const char *p = sqlite3_bind_parameter_name(m_stmt, i);
        if (p && (p[0] == ':' || p[0] == '@' || p[0] == '$')
            && QString::fromUtf8(p + 1).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DbError(DbCode::FieldNotFound, QStringLiteral("Parameter nicht gefunden: %1").arg(name));
}

void DbQuery::resetStatement()
{
    // SQLite refuses new bindings while a statement is mid-run, so every bind calls this first;
    // sqlite3_reset keeps the existing bindings, which lets a statement be re-run with only some
    // values changed.
    if (m_stmt && m_active)
        sqlite3_reset(m_stmt);
    m_active = false;
    m_eof = true;
}

void DbQuery::bind(const QString &name, const QVariant &value)
{
    // A null or invalid variant binds SQL NULL whatever its type, e.g. a null QString wrapped in a
    // QVariant.
    if (value.isNull() || !value.isValid()) {
        bindNull(name);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::QString: bind(name, value.toString()); return;
    case QMetaType::Bool: bind(name, value.toBool()); return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        bind(name, value.toLongLong()); return;
    // The cast keeps the 64-bit pattern, since SQLite stores only signed integers: for example,
    // the largest quint64 is stored as -1.
    case QMetaType::ULongLong: bind(name, qint64(value.toULongLong())); return;
    case QMetaType::Double: case QMetaType::Float: bind(name, value.toDouble()); return;
    case QMetaType::QDate: bind(name, value.toDate()); return;
    case QMetaType::QDateTime: bind(name, value.toDateTime()); return;
    case QMetaType::QByteArray: bind(name, value.toByteArray()); return;
    default: break;
    }
    // Money has no built-in type id, so it is recognised after the switch by its meta type and
    // stored as its raw integer.
    if (value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>()) {
        bind(name, value.value<Money>());
        return;
    }
    throw DbError(DbCode::TypeMismatch, QStringLiteral("Parameter %1: Typ %2 wird nicht unterstützt")
                                            .arg(name, QString::fromLatin1(value.typeName())));
}

void DbQuery::bind(const QString &name, const QString &value)
{
    // The index is looked up before the reset, so an unknown name throws without disturbing a
    // running statement.
    const int i = parameterIndex(name);
    resetStatement();
    if (value.isNull()) {
        sqlite3_bind_null(m_stmt, i);
    } else {
        const QByteArray u = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is freed at the
        // end of this block.
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    // A NULL bound here counts as bound too, which satisfies open()'s check.
    m_bound[i - 1] = true;
}

void DbQuery::bind(const QString &name, qint64 value)
{
    const int i = parameterIndex(name);
    resetStatement();
    sqlite3_bind_int64(m_stmt, i, value);
    m_bound[i - 1] = true;
}

void DbQuery::bind(const QString &name, double value)
{
    const int i = parameterIndex(name);
    resetStatement();
    sqlite3_bind_double(m_stmt, i, value);
    m_bound[i - 1] = true;
}

void DbQuery::bind(const QString &name, const QDate &value)
{
    bind(name, value.isValid() ? value.toString(DateFormat) : QString());
}

void DbQuery::bind(const QString &name, const QDateTime &value)
{
    // The value is converted to local time before formatting, so the same instant given in
    // different zones stores the same text; the text carries no zone, and seconds are the finest
    // unit kept.
    bind(name, value.isValid() ? value.toLocalTime().toString(DateTimeFormat) : QString());
}

void DbQuery::bind(const QString &name, const QByteArray &value)
{
    const int i = parameterIndex(name);
    resetStatement();
    // A null QByteArray binds NULL, while an empty non-null one binds a zero-length BLOB.
    if (value.isNull())
        sqlite3_bind_null(m_stmt, i);
    else
        sqlite3_bind_blob(m_stmt, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    m_bound[i - 1] = true;
}

void DbQuery::bindNull(const QString &name)
{
    const int i = parameterIndex(name);
    resetStatement();
    sqlite3_bind_null(m_stmt, i);
    m_bound[i - 1] = true;
}

void DbQuery::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        return;
    }
    m_eof = true;
    if (rc == SQLITE_DONE)
        return;
    // On an error the statement is reset and marked inactive before throwing, so it can be bound
    // and opened again. SQLITE_DONE instead leaves it active until the next reset.
    sqlite3_reset(m_stmt);
    m_active = false;
    DbConnection::throwError(m_db.handle(), rc);
}

void DbQuery::open()
{
    if (!m_stmt)
        throw DbError(DbCode::InvalidState, QStringLiteral("Keine Abfrage vorbereitet"));
    // Resetting first lets open() re-run a statement that is still on a row of an earlier run.
    resetStatement();
    // Every slot must have been bound since the last prepare(); the error names the first unbound
    // parameter, which is empty for a nameless one.
    for (int i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            throw DbError(DbCode::FieldNotFound,
                          QStringLiteral("Parameter ohne Wert: %1").arg(parameterNames().value(i)));
    m_active = true;
    step();
}

void DbQuery::next()
{
    if (!m_active || m_eof)
        return;
    step();
}

qint64 DbQuery::exec()
{
    open();
    // Any result rows are stepped through and dropped. sqlite3_changes reports the last completed
    // INSERT, UPDATE or DELETE on the connection and is read before the reset.
    while (!m_eof)
        step();
    const qint64 n = sqlite3_changes(m_db.handle());
    resetStatement();
    return n;
}

void DbQuery::close()
{
    resetStatement();
}

int DbQuery::fieldCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString DbQuery::fieldName(int column) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

int DbQuery::fieldIndex(const QString &name) const
{
    if (!m_stmt)
        return -1;
    // The cache is built lazily on the first lookup and kept until prepare() clears it; it is
    // mutable so that const getters can fill it.
    if (m_columns.isEmpty()) {
        // Inserting from the last column back lets earlier columns overwrite later ones: for
        // columns ID, Name, id the key "id" ends up mapped to 0.
        const int n = sqlite3_column_count(m_stmt);
        for (int i = n - 1; i >= 0; --i) // the first of equal names wins
            m_columns.insert(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower(), i);
    }
    return m_columns.value(name.toLower(), -1);
}

int DbQuery::column(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Feld nicht gefunden: %1").arg(name));
    return i;
}

void DbQuery::checkRow(int column) const
{
    // Getters need a current row: open() must have found one, and next() must not yet have run
    // past the last.
    if (!m_active || m_eof)
        throw DbError(DbCode::InvalidState, QStringLiteral("Kein aktueller Datensatz"));
    // The column number is checked against the statement's columns, so a bad number throws instead
    // of reaching SQLite.
    if (column < 0 || column >= sqlite3_column_count(m_stmt))
        throw DbError(DbCode::FieldNotFound, QStringLiteral("Spalte %1 gibt es nicht").arg(column));
}

bool DbQuery::isNull(int column) const
{
    checkRow(column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString DbQuery::asString(int column) const
{
    checkRow(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(m_stmt, column));
    // Numbers are formatted here instead of by SQLite's own conversion. Doubles keep 15
    // significant digits, so 0.1 + 0.2 reads as "0.3".
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(m_stmt, column), 'g', 15);
    default: {
        // Both TEXT and BLOB arrive here. The byte count is read after sqlite3_column_text, so
        // that it matches the converted text.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column));
    }
    }
}

qint64 DbQuery::asInteger(int column) const
{
    checkRow(column);
    // A REAL is rounded half away from zero instead of being truncated, e.g. 2.5 reads as 3 and
    // -2.5 as -3; text goes through SQLite's own conversion.
    if (sqlite3_column_type(m_stmt, column) == SQLITE_FLOAT)
        return qint64(std::llround(sqlite3_column_double(m_stmt, column)));
    return sqlite3_column_int64(m_stmt, column);
}

bool DbQuery::asBool(int column) const
{
    return asInteger(column) != 0;
}

double DbQuery::asFloat(int column) const
{
    checkRow(column);
    return sqlite3_column_double(m_stmt, column);
}

Money DbQuery::asMoney(int column) const
{
    checkRow(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    // Money is stored as its raw integer. A REAL is rounded to the nearest raw unit, and NULL,
    // text or BLOB read as Money 0.
    case SQLITE_INTEGER: return Money::fromRaw(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: return Money::fromRaw(qint64(std::llround(sqlite3_column_double(m_stmt, column))));
    default: return Money();
    }
}

QDate DbQuery::asDate(int column) const
{
    checkRow(column);
    // Only TEXT is parsed, and only its first ten characters, so a stored date-time also reads as
    // its date part; text that does not match the pattern gives a null QDate.
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return QDate();
    return QDate::fromString(asString(column).left(10), DateFormat);
}

QDateTime DbQuery::asDateTime(int column) const
{
    checkRow(column);
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return QDateTime();
    const QString s = asString(column);
    // A text of exactly ten characters is taken as a plain date at midnight. Longer text is cut to
    // the 19 characters of the date-time pattern, which drops e.g. fractional seconds.
    if (s.size() == 10)
        return QDateTime(QDate::fromString(s, DateFormat), QTime(0, 0));
    return QDateTime::fromString(s.left(19), DateTimeFormat);
}

QByteArray DbQuery::asBlob(int column) const
{
    checkRow(column);
    const void *p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    // A NULL or zero-length value gives a null pointer and thus an empty QByteArray.
    return p ? QByteArray(static_cast<const char *>(p), n) : QByteArray();
}

QVariant DbQuery::value(int column) const
{
    checkRow(column);
    // Returns the stored type as it is, without the date or Money conventions of the typed
    // getters: INTEGER comes back as qint64 and TEXT as QString.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB: return QVariant(asBlob(column));
    default: return QVariant(asString(column));
    }
}
