#pragma once

#include "printing/ReportDataset.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// A small in-memory table with typed fields and a current row (the invoice position table).
class MemoryTable {
public:
    struct Field {
        QString name;
        QMetaType type = QMetaType::fromType<QString>();
        int size = 0; // maximum length of text fields, 0 = any
    };

    MemoryTable(const QString &name, const QList<Field> &fields, const QString &description = QString());

    QString name() const { return m_name; }
    QString description() const { return m_description; }
    const QList<Field> &fields() const { return m_fields; }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;

    bool isOpen() const { return m_open; }
    void open() { m_open = true; m_current = 0; }
    void close() { m_open = false; }

    // Appends a row given in field order (missing values are null). A value that does not fit its
    // field's type, or a text longer than its field, is refused: false and nothing appended.
    bool append(const QVariantList &values);
    void clear();
    int rowCount() const { return int(m_rows.size()); }

    void first() { m_current = 0; }
    void next() { if (m_current < rowCount()) ++m_current; }
    bool eof() const { return !m_open || m_current >= rowCount(); }
    int currentRow() const { return m_current; }
    // Field of the current row; invalid at the end or for an unknown field.
    QVariant value(const QString &field) const;
    QVariant value(int row, int column) const { return m_rows.value(row).value(column); }

private:
    QString m_name;
    QString m_description;
    QList<Field> m_fields;
    QList<QVariantList> m_rows;
    int m_current = 0;
    bool m_open = false;
};

// Adapter that lets the report engine walk a MemoryTable.
class MemoryTableDataset : public ReportDataset {
public:
    // name: the name templates use; empty means the table's name.
    explicit MemoryTableDataset(MemoryTable *table, const QString &name = QString())
        : m_table(table), m_name(name.isEmpty() ? table->name() : name) {}

    QString name() const override { return m_name; }
    bool isOpen() const override { return m_table->isOpen(); }
    bool eof() const override { return m_table->eof(); }
    bool hasField(const QString &field) const override { return m_table->fieldIndex(field) >= 0; }
    QVariant value(const QString &field) const override { return m_table->value(field); }
    MemoryTable *table() const { return m_table; }

protected:
    void doFirst() override { m_table->first(); }
    void doNext() override { m_table->next(); }

private:
    MemoryTable *m_table;
    QString m_name;
};
