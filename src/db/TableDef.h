#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Field types of the practice tables and how they are stored in SQLite:
//   String(n)  TEXT, at most n characters (checked when a dataset posts), COLLATE DE
//   SmallInt   INTEGER, 16-bit signed      Word      INTEGER, 16-bit unsigned
//   Integer    INTEGER, 32-bit signed      LargeInt  INTEGER, 64-bit signed
//   AutoInc    INTEGER PRIMARY KEY AUTOINCREMENT (the first field `ID` of every table)
//   Boolean    INTEGER 0/1                 Float     REAL
//   Currency   INTEGER holding Money::raw() (amount x 10000, exact)
//   Date       TEXT "yyyy-MM-dd"           DateTime  TEXT "yyyy-MM-dd HH:mm:ss" (local time)
//   Memo       TEXT of any length, COLLATE DE            Blob      BLOB
// No date / no value is NULL.
enum class FieldType {
    String, SmallInt, Word, Integer, LargeInt, AutoInc, Boolean, Float, Currency, Date, DateTime, Memo, Blob
};

QString FieldTypeName(FieldType type); // "String", "SmallInt", ... (for messages and tests)

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // maximum number of characters of a String; 0 otherwise

    bool isText() const { return type == FieldType::String || type == FieldType::Memo; }
    bool isInteger() const;
    bool operator==(const FieldDef &) const = default;
};

// An index of a table. The primary index on `ID` has an empty name and primary = unique = true;
// every other index has a name unique within its table (names may repeat across tables, e.g. ixName).
// descending makes every field of the index sort descending.
struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool descending = false;
    bool primary = false;

    bool operator==(const IndexDef &) const = default;
};

// The definition of one table: fields in record order, indexes, description and user version.
struct TableDef {
    QString name;
    QString description;
    QList<FieldDef> fields;
    QList<IndexDef> indexes; // without the primary index (it follows from the AutoInc field)
    int versionMajor = 1;
    int versionMinor = 0;

    TableDef() = default;
    explicit TableDef(const QString &tableName, const QString &desc = QString())
        : name(tableName), description(desc) {}

    // Builder helpers: TableDef("patienten", "Patienten").autoInc("ID").string("Name", 40)...
    TableDef &field(const QString &fieldName, FieldType type, int size = 0);
    TableDef &autoInc(const QString &fieldName = QStringLiteral("ID")) { return field(fieldName, FieldType::AutoInc); }
    TableDef &string(const QString &fieldName, int size) { return field(fieldName, FieldType::String, size); }
    TableDef &index(const QString &indexName, const QStringList &indexFields, bool unique = false,
                    bool descending = false);
    TableDef &version(int major, int minor) { versionMajor = major; versionMinor = minor; return *this; }

    // Lookups by name without regard to case; -1 / nullptr when absent.
    int fieldIndex(const QString &fieldName) const;
    const FieldDef *findField(const QString &fieldName) const;
    const IndexDef *findIndex(const QString &indexName) const;
    // The AutoInc field's name, or an empty string.
    QString autoIncField() const;
};
