#pragma once

#include <QString>
#include <QSet>
#include <QStringList>

class DbConnection;

// Builds the sample practice from its readable source files (resources/sample/*.tsv, praxis.ini):
// a practice folder with the database at the current schema, praxis.ini and a filled forms folder.
// Every value is checked against the schema; any fault in the source stops the build with the
// file and line in the error text.
class SampleBuilder {
public:
    explicit SampleBuilder(const QString &sourceFolder) : m_source(sourceFolder) {}

    // Creates practiceFolder (which must not exist yet). False with error() on failure.
    bool build(const QString &practiceFolder);
    QString error() const { return m_error; }

private:
    struct Table {
        QString file;
        QStringList header;
        QList<QStringList> rows;
        QList<int> lines; // source line of each row
    };

    Table readTsv(const QString &fileName);
    void loadTable(DbConnection &db, const QString &tableName, const Table &data);
    void loadInvoices(DbConnection &db);
    void loadSettings(DbConnection &db);
    void checkReferences(const QString &file, const Table &data, const QString &column,
                         const QSet<qint64> &ids, bool zeroAllowed);

    QString m_source;
    QString m_error;
};
