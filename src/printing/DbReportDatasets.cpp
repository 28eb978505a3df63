/*
 * Adapts a DbDataset and a DbQuery to the ReportDataset interface the report engine walks. Each
 * adapter keeps a failure flag: a DbError from first() or next() sets it, which makes eof() true
 * so the walk ends, and only the next doFirst() clears it again.
 */
#include "printing/DbReportDatasets.h"

#include "db/DbDataset.h"
#include "db/DbError.h"
#include "db/DbQuery.h"

bool DbDatasetReportAdapter::isOpen() const
{
    return m_dataset.isOpen();
}

bool DbDatasetReportAdapter::eof() const
{
    // A dataset with no current record (negative record number) also counts as ended, so value()
    // never reads from it.
    return m_failed || !m_dataset.isOpen() || m_dataset.eof() || m_dataset.recNo() < 0;
}

bool DbDatasetReportAdapter::hasField(const QString &field) const
{
    return m_dataset.isOpen() && m_dataset.hasField(field);
}

QVariant DbDatasetReportAdapter::value(const QString &field) const
{
    if (eof() || !hasField(field))
        return QVariant();
    try {
        // A null field gives an invalid QVariant before any typed read is tried.
        if (m_dataset.isNull(field))
            return QVariant();
        switch (m_dataset.field(m_dataset.fieldIndex(field)).type) {
        case FieldType::Currency: return QVariant::fromValue(m_dataset.asMoney(field));
        case FieldType::Date: return m_dataset.asDate(field);
        case FieldType::DateTime: return m_dataset.asDateTime(field);
        case FieldType::Boolean: return m_dataset.asBool(field);
        case FieldType::Float: return m_dataset.asFloat(field);
        default: return m_dataset.value(field);
        }
    } catch (const DbError &) {
        return QVariant();
    }
}

void DbDatasetReportAdapter::doFirst()
{
    // Cleared first so a new pass can start after an earlier failure.
    m_failed = false;
    try {
        if (m_dataset.isOpen())
            m_dataset.first();
    } catch (const DbError &) {
        m_failed = true;
    }
}

void DbDatasetReportAdapter::doNext()
{
    try {
        m_dataset.next();
    } catch (const DbError &) {
        m_failed = true;
    }
}

bool DbQueryReportAdapter::isOpen() const
{
    return m_query.isActive();
}

bool DbQueryReportAdapter::eof() const
{
    return m_failed || !m_query.isActive() || m_query.eof();
}

bool DbQueryReportAdapter::hasField(const QString &field) const
{
    return m_query.isActive() && m_query.fieldIndex(field) >= 0;
}

QVariant DbQueryReportAdapter::value(const QString &field) const
{
    if (eof() || !hasField(field))
        return QVariant();
    try {
        return m_query.value(field);
    } catch (const DbError &) {
        return QVariant();
    }
}

void DbQueryReportAdapter::doFirst()
{
    m_failed = false;
    try {
        // The query is only reopened when it is already active; an inactive query stays closed and
        // eof() stays true.
        if (m_query.isActive())
            m_query.open();
    } catch (const DbError &) {
        m_failed = true;
    }
}

void DbQueryReportAdapter::doNext()
{
    try {
        m_query.next();
    } catch (const DbError &) {
        m_failed = true;
    }
}
