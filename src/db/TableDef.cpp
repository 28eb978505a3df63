/*
 * Implements the builders and name lookups of the table definitions: field and index append one
 * entry and return the same TableDef, so calls chain, and every lookup scans its list in order,
 * compares names without regard to case and returns the first hit.
 */
#include "db/TableDef.h"

// Every enumerator has its own case; the final return gives an empty string only for a value
// outside the enumeration, such as an integer cast to FieldType.
QString FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Word: return QStringLiteral("Word");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return QString();
}

bool FieldDef::isInteger() const
{
    switch (type) {
    case FieldType::SmallInt: case FieldType::Word: case FieldType::Integer:
    case FieldType::LargeInt: case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

TableDef &TableDef::field(const QString &fieldName, FieldType type, int size)
{
    // The size is kept only for String fields; field("Nummer", FieldType::Integer, 40) stores size
    // 0, matching the rule that size is 0 for every other type.
    fields.append(FieldDef{fieldName, type, type == FieldType::String ? size : 0});
    return *this;
}

TableDef &TableDef::index(const QString &indexName, const QStringList &indexFields, bool unique, bool descending)
{
    // Entries added here always have primary false; the primary index is never in this list
    // because it follows from the AutoInc field.
    indexes.append(IndexDef{indexName, indexFields, unique, descending, false});
    return *this;
}

int TableDef::fieldIndex(const QString &fieldName) const
{
    // The first match wins, so a second field whose name differs only in case can never be found
    // by name.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef *TableDef::findField(const QString &fieldName) const
{
    const int i = fieldIndex(fieldName);
    // The pointer points into the fields list and must not be kept across a later field() call,
    // which may reallocate the list.
    return i < 0 ? nullptr : &fields[i];
}

const IndexDef *TableDef::findIndex(const QString &indexName) const
{
    for (const IndexDef &ix : indexes)
        if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

QString TableDef::autoIncField() const
{
    // Returns the first AutoInc field in record order; a table without one yields an empty string.
    for (const FieldDef &f : fields)
        if (f.type == FieldType::AutoInc)
            return f.name;
    return QString();
}
