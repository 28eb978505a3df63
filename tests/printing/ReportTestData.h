#pragma once

#include "printing/MemoryTable.h"
#include "printing/Report.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>
#include <vector>

// Data of a golden case (data.json): callback values, names whose lookup fails, tables and
// dialog answers.
class ReportTestData {
public:
    // Reads the JSON; false with a message on error.
    bool load(const QString &path, QString *error);
    // Number of compositions (the "runs" list, else one).
    int runs() const;
    // Prepares the report run by run and returns its dump.
    QString compose(Report &report);

    ReportValueCallback callback(int run) const;

private:
    QJsonObject m_data;
    std::vector<std::unique_ptr<MemoryTable>> m_tables;
    std::vector<std::unique_ptr<MemoryTableDataset>> m_datasets;
};

// Reads a file below the tests' source folder.
QByteArray readTestFile(const QString &relativePath);
QString testPath(const QString &relativePath);
