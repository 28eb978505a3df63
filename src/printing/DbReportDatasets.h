#pragma once

#include "printing/ReportDataset.h"

class DbDataset;
class DbQuery;

// The report engine walking the program's datasets and queries. Reading errors of the engine
// binding give an empty value (or the end of the rows), never an exception into composing.

class DbDatasetReportAdapter : public ReportDataset {
public:
    DbDatasetReportAdapter(DbDataset &dataset, const QString &name) : m_dataset(dataset), m_name(name) {}

    QString name() const override { return m_name; }
    bool isOpen() const override;
    bool eof() const override;
    bool hasField(const QString &field) const override;
    // Typed by the field's definition: Money for currency, QDate for dates, bool for booleans.
    QVariant value(const QString &field) const override;

protected:
    void doFirst() override;
    void doNext() override;

private:
    DbDataset &m_dataset;
    QString m_name;
    bool m_failed = false;
};

// A query is walked forward; first() runs it again.
class DbQueryReportAdapter : public ReportDataset {
public:
    DbQueryReportAdapter(DbQuery &query, const QString &name) : m_query(query), m_name(name) {}

    QString name() const override { return m_name; }
    bool isOpen() const override;
    bool eof() const override;
    bool hasField(const QString &field) const override;
    // The stored value (queries carry no field types: currency is the raw amount × 10000).
    QVariant value(const QString &field) const override;

protected:
    void doFirst() override;
    void doNext() override;

private:
    DbQuery &m_query;
    QString m_name;
    bool m_failed = false;
};
