#pragma once

#include "db/DbConnection.h"
#include "db/DbError.h"
#include "db/TableDef.h"
#include "util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

// A dataset over one table, as the program's table components use it: an active index gives the
// order, a filter restricts the rows, one row is current, and an edit buffer takes changes until
// post() or cancel().
//
//   DbDataset tb(db, "patienten");
//   tb.setIndexName("ixName");                       // order Name, Vorname (ID breaks ties)
//   tb.setFilter("Ort=:Ort", {{"Ort", "Berlin"}});   // program-set condition, values bound
//   tb.open();
//   for (tb.first(); !tb.eof(); tb.next()) ...
//   tb.edit(); tb.setValue("Ort", "Potsdam"); tb.post();
//
// Rows are fetched on demand in small windows (keyset paging on the index order), so opening a
// table of 200,000 rows reads one window, not the table. Values are held as their storage types
// (see TableDef.h); the typed getters convert. Field names are matched without regard to case.
//
// Positions (recNo, moveTo, valueAt) count from 0 in the current order under the filter.
// Errors throw DbError. Edit, delete and post run their error handlers first when set (see below).
class DbDataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { LocateExact = 0, LocateCaseInsensitive = 1, LocatePartialKey = 2 };

    DbDataset(DbConnection &db, const QString &tableName = QString(), QObject *parent = nullptr);
    ~DbDataset() override;

    DbConnection &connection() const { return m_db; }
    void setTableName(const QString &tableName); // only while closed
    QString tableName() const { return m_table; }

    // open() reads the table definition and positions on the first row.
    void open();
    void close(); // an unposted edit is cancelled; see onBeforeClose
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    const TableDef &definition() const { return m_def; }
    int fieldCount() const { return int(m_def.fields.size()); }
    int fieldIndex(const QString &name) const;  // -1 when absent
    const FieldDef &field(int i) const { return m_def.fields.at(i); }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // Active index by name; empty = the primary index (ID). Allowed while open: the current row
    // stays current. Throws FieldNotFound for an unknown index.
    void setIndexName(const QString &indexName);
    QString indexName() const { return m_indexName; }

    // The filter is an SQL condition the program writes (never user text) with its own named
    // parameters; empty switches filtering off. While open, moves to the first row. Parameter names
    // beginning with "_" are reserved for the dataset's own paging queries.
    void setFilter(const QString &condition, const QVariantMap &params = QVariantMap());
    void clearFilter() { setFilter(QString()); }
    QString filter() const { return m_filter; }

    // Rows under the filter (counted once, then kept until refresh or a change through this dataset).
    qint64 recordCount();
    bool isEmpty() { return recordCount() == 0; }

    // Navigation. eof() turns true when next() is called on the last row (or the set is empty),
    // bof() when prior() is called on the first; the current row then stays where it was.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    qint64 recNo() const { return m_pos; } // -1 when empty
    bool moveTo(qint64 row);               // false (and no move) when out of range
    // Finds the first row in the current order whose fields equal the values; moves there and
    // returns true, else stays and returns false. Options: LocateCaseInsensitive (UPPER on both
    // sides), LocatePartialKey (text fields start with the value).
    bool locate(const QStringList &fields, const QVariantList &values, int options = LocateExact);
    bool locate(const QString &fieldName, const QVariant &value, int options = LocateExact)
    { return locate(QStringList{fieldName}, QVariantList{value}, options); }
    bool locateId(qint64 id);
    qint64 currentId() const; // ID of the current row (of the row being edited); 0 for a new row

    // Re-reads from the database; the current row stays current (by ID), or the row now at its
    // position when it was deleted.
    void refresh();

    // Editing. edit() re-reads the current row and keeps its values for the check on post (a row
    // changed or deleted meanwhile gives RecordChanged). insert()/append() start a new row (the
    // new-record event fills defaults). post() checks types and string lengths, runs before-post,
    // writes in a transaction, then after-post; the posted row becomes current.
    // edit/remove/post return false when an error handler answered Abort.
    bool edit();
    void insert();
    void append() { insert(); }
    bool post();
    void cancel();
    bool remove();
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }

    // Field values of the current row (the edit buffer while editing).
    QVariant value(const QString &name) const { return bufferValue(fieldOrThrow(name)); }
    bool isNull(const QString &name) const { return value(name).isNull(); }
    QString asString(const QString &name) const;
    qint64 asInteger(const QString &name) const;
    bool asBool(const QString &name) const;
    double asFloat(const QString &name) const;
    Money asMoney(const QString &name) const;
    QDate asDate(const QString &name) const;
    QDateTime asDateTime(const QString &name) const;
    QByteArray asBlob(const QString &name) const;

    // Setters (only in Edit/Insert state, else InvalidState). The value must fit the field's type
    // (TypeMismatch; integers also their range). A null QVariant/QString/QDate sets NULL.
    void setValue(const QString &name, const QVariant &value);
    void setValue(const QString &name, const QString &value);
    void setValue(const QString &name, const char *value) { setValue(name, QString::fromUtf8(value)); }
    void setValue(const QString &name, qint64 value);
    void setValue(const QString &name, int value) { setValue(name, qint64(value)); }
    void setValue(const QString &name, bool value);
    void setValue(const QString &name, double value);
    void setValue(const QString &name, Money value);
    void setValue(const QString &name, const QDate &value);
    void setValue(const QString &name, const QDateTime &value);
    void setValue(const QString &name, const QByteArray &value);
    void setNull(const QString &name);

    // Any row's stored value without moving (for grids); null QVariant outside the range.
    QVariant valueAt(qint64 row, int fieldIndex);

    // Converting a stored value of field i (as valueAt() returns it) to the types.
    static QString toText(const QVariant &stored);
    static QDate toDate(const QVariant &stored);
    static QDateTime toDateTime(const QVariant &stored);

    // Events (set what the table needs). Exceptions thrown in before-post / before-delete abort the
    // operation and propagate.
    std::function<void(DbDataset &)> onNewRecord;
    std::function<void(DbDataset &)> onBeforePost;
    std::function<void(DbDataset &)> onAfterPost;
    std::function<void(DbDataset &)> onBeforeDelete;
    std::function<void(DbDataset &)> onBeforeClose;
    // Error handlers: post errors, and edit/delete errors. Without a handler the error propagates.
    std::function<DbErrorAction(DbDataset &, const DbError &)> onPostError;
    std::function<DbErrorAction(DbDataset &, const DbError &)> onEditError;

    // Rows kept in memory at most (windows are dropped beyond that); small values help tests.
    void setCacheLimit(int rows) { m_cacheLimit = qMax(rows, 2 * m_window); }
    void setWindowSize(int rows) { m_window = qMax(rows, 1); }
    int cachedRowCount() const { return int(m_cache.size()); }

Q_SIGNALS:
    void currentRowChanged(qint64 row); // after any move (also after post/refresh moved the row)
    void rowsReset();                   // order, filter, count or contents may have changed
    void currentValuesChanged();        // a value of the current row or edit buffer changed
    void stateChanged(DbDataset::State state);

private:
    using Row = QVector<QVariant>; // stored values in field order
    struct Anchor { qint64 pos; Row row; };

    int fieldOrThrow(const QString &name) const;
    QVariant bufferValue(int i) const;
    void requireOpen() const;
    void requireBrowse() const;
    void setPos(qint64 pos);
    void resetCache();
    const Row *rowAt(qint64 pos);
    void fetchAround(qint64 pos);
    void buildOrder();
    QString selectList() const;
    QString whereFilter(const QString &extra) const;
    QString orderBy(bool reversed) const;
    QStringList afterArms(const Row *anchor, bool reversed, QVariantMap &params) const;
    QVector<Row> fetchRows(const Row *anchor, bool reversed, qint64 offset, int limit);
    void bindAll(class DbQuery &q, const QVariantMap &params) const;
    qint64 positionOf(const Row &row);
    Row readRow(const class DbQuery &q) const;
    bool readRowById(qint64 id, bool underFilter, Row &out);
    QVariant normalize(int i, const QVariant &v) const;
    void relocate(qint64 id, qint64 fallbackPos);
    void doPost();
    void doRemove();
    void doEdit();
    void setState(State s);
    void evict(qint64 keep);

    DbConnection &m_db;
    QString m_table;
    TableDef m_def;
    QHash<QString, int> m_fieldByName; // lower-case -> index
    int m_idField = -1;
    QString m_indexName;
    QString m_filter;
    QVariantMap m_filterParams;
    QStringList m_orderFields;       // index fields + ID
    QVector<bool> m_orderDesc;       // per order field
    QVector<int> m_orderFieldIdx;    // field index per order field
    State m_state = State::Inactive;
    qint64 m_pos = -1;
    qint64 m_count = -1;
    bool m_eof = true;
    bool m_bof = true;
    QMap<qint64, Row> m_cache; // position -> row
    int m_window = 60;
    int m_cacheLimit = 600;
    Row m_current;  // the current row as read
    Row m_buffer;   // edit buffer
    Row m_original; // the row as read by edit()
    bool m_modified = false;
    qint64 m_insertPos = -1;
};
