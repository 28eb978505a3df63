#pragma once

#include "db/DbConnection.h"
#include "util/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

// SQL with named parameters (":Name"), values bound only - never concatenate outside text into SQL.
//
//   DbQuery q(db, "SELECT ID, Name FROM patienten WHERE Ort=:Ort ORDER BY Name");
//   q.bind("Ort", ort);
//   for (q.open(); !q.eof(); q.next())
//       list << q.asString("name");            // field names without regard to case
//
//   DbQuery u(db, "UPDATE rechnungen SET Status=:S WHERE ID=:ID");
//   u.bind("S", 9); u.bind("ID", id);
//   qint64 n = u.exec();                        // affected rows
//
// Parameter names are matched without regard to case; binding an unknown name throws FieldNotFound,
// opening with a parameter left unbound throws too (use bindNull()). Bindings survive open()/exec(),
// so a statement can be re-run with some values changed. Value conventions follow TableDef.h:
// bool -> 0/1, Money -> raw INTEGER, QDate -> "yyyy-MM-dd" (null date -> NULL), QDateTime ->
// "yyyy-MM-dd HH:mm:ss" (local), null QString -> NULL.
// A query left on a row keeps its statement running: close() it (or let it go out of scope)
// before DROP TABLE/INDEX, VACUUM or rekey on the same connection, which refuse while one runs.
// SQLite dialect notes for callers: EXTRACT(YEAR FROM d) is YEAR(d) (also MONTH, DAY); TRUE/FALSE are
// 1/0; UPPER/LOWER know umlauts; string comparisons on columns use German collation.
class DbQuery {
public:
    explicit DbQuery(DbConnection &db, const QString &sql = QString());
    ~DbQuery();
    DbQuery(const DbQuery &) = delete;
    DbQuery &operator=(const DbQuery &) = delete;

    void prepare(const QString &sql); // compiles; throws DbCode::Sql on a syntax error
    QString sql() const { return m_sql; }

    void bind(const QString &name, const QVariant &value); // QVariant of any type below, or null
    void bind(const QString &name, const QString &value);
    void bind(const QString &name, const char *value) { bind(name, QString::fromUtf8(value)); }
    void bind(const QString &name, qint64 value);
    void bind(const QString &name, int value) { bind(name, qint64(value)); }
    void bind(const QString &name, bool value) { bind(name, qint64(value ? 1 : 0)); }
    void bind(const QString &name, double value);
    void bind(const QString &name, Money value) { bind(name, value.raw()); }
    void bind(const QString &name, const QDate &value);
    void bind(const QString &name, const QDateTime &value);
    void bind(const QString &name, const QByteArray &value); // as BLOB
    void bindNull(const QString &name);
    QStringList parameterNames() const; // without the ':'

    // Runs the statement and positions on the first row (eof() when none).
    void open();
    bool eof() const { return m_eof; }
    void next(); // to the next row; eof() after the last
    // open() + whether there is a row. Handy for single-row lookups.
    bool openFirst() { open(); return !m_eof; }
    // Runs a statement without result rows; returns the number of rows changed.
    qint64 exec();
    void close(); // ends the result (also done by open/exec/prepare and the destructor)
    bool isActive() const { return m_active; }

    int fieldCount() const;
    QString fieldName(int column) const;
    int fieldIndex(const QString &name) const; // without regard to case; -1 when absent

    // Typed getters of the current row, by field name (without regard to case; FieldNotFound when
    // absent) or column number. NULL reads as an empty string, 0, false, 0.0, Money 0, a null
    // QDate/QDateTime and an empty QByteArray; use isNull() to tell.
    bool isNull(const QString &name) const { return isNull(column(name)); }
    QString asString(const QString &name) const { return asString(column(name)); }
    qint64 asInteger(const QString &name) const { return asInteger(column(name)); }
    bool asBool(const QString &name) const { return asBool(column(name)); }
    double asFloat(const QString &name) const { return asFloat(column(name)); }
    Money asMoney(const QString &name) const { return asMoney(column(name)); }
    QDate asDate(const QString &name) const { return asDate(column(name)); }
    QDateTime asDateTime(const QString &name) const { return asDateTime(column(name)); }
    QByteArray asBlob(const QString &name) const { return asBlob(column(name)); }
    QVariant value(const QString &name) const { return value(column(name)); } // raw storage value

    bool isNull(int column) const;
    QString asString(int column) const;
    qint64 asInteger(int column) const;
    bool asBool(int column) const;
    double asFloat(int column) const;
    Money asMoney(int column) const;
    QDate asDate(int column) const;
    QDateTime asDateTime(int column) const;
    QByteArray asBlob(int column) const;
    QVariant value(int column) const;

    DbConnection &connection() const { return m_db; }

private:
    int column(const QString &name) const;
    int parameterIndex(const QString &name) const;
    void checkRow(int column) const;
    void step();
    void resetStatement();

    DbConnection &m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_eof = true;
    bool m_active = false;
    QList<bool> m_bound;
    mutable QHash<QString, int> m_columns; // lower-case name -> column
};
