/*
 * Stores rows as lists of QVariant in field order and checks each value against its field on
 * append; clear() resets the cursor that value() reads.
 */
#include "printing/MemoryTable.h"

MemoryTable::MemoryTable(const QString &name, const QList<Field> &fields, const QString &description)
    : m_name(name), m_description(description), m_fields(fields)
{
}

int MemoryTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool MemoryTable::append(const QVariantList &values)
{
    if (values.size() > m_fields.size())
        return false;
    QVariantList row;
    row.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields.at(i);
        // Indexes past the given values yield a null QVariant, so short lists fill up with nulls.
        QVariant v = values.value(i);
        if (v.isNull()) {
            row.append(QVariant());
            continue;
        }
        // convert() changes v in place, so the stored value has the field's type.
        if (v.metaType() != f.type && (!v.canConvert(f.type) || !v.convert(f.type)))
            return false;
        if (f.size > 0 && f.type == QMetaType::fromType<QString>() && v.toString().size() > f.size)
            return false;
        row.append(v);
    }
    // Reached only when every field passed, so a refused row leaves no partial row behind.
    m_rows.append(row);
    return true;
}

void MemoryTable::clear()
{
    m_rows.clear();
    m_current = 0;
}

QVariant MemoryTable::value(const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0 || eof())
        return QVariant();
    return m_rows.at(m_current).at(column);
}
