/*
 * Checks how the report engine fills a one-band template from two kinds of source: a table dataset
 * adapter and a query adapter. Both read a small invoice table created in a new database file for
 * each test. Each test binds an adapter to the band Rechnungsliste, prepares the report and reads
 * the first box of every prepared band. The dataset adapter prints formatted dates and currency,
 * the query adapter prints stored values, and a source that was never opened prints no rows.
 */
#include "TestFolder.h"
#include "db/DbConnection.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/TableDef.h"
#include "printing/DbReportDatasets.h"
#include "printing/Report.h"

#include <QtTest>

// The report engine walking a table dataset and a query of the engine binding.
class TestReportDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void datasetBandWithTypedValues();
    void queryBandRunsAgainOnFirst();
    void closedSourcesPrintNothing();

private:
    QStringList printed(const Report &report) const;
    // Created in init and deleted in cleanup. The connection is deleted before the folder that
    // holds its database file.
    TestFolder *m_folder = nullptr;
    DbConnection *m_db = nullptr;
};

void TestReportDb::init()
{
    m_folder = new TestFolder;
    m_db = new DbConnection;
    m_db->open(m_folder->file(QStringLiteral("praxis.db")), QString(), DbConnection::OpenMode::CreateIfMissing);
    m_db->createTable(TableDef(QStringLiteral("rechnungen"))
                          .autoInc()
                          .string(QStringLiteral("Rechnungsnummer"), 20)
                          .field(QStringLiteral("Datum"), FieldType::Date)
                          .field(QStringLiteral("Rechnungsbetrag"), FieldType::Currency)
                          .field(QStringLiteral("Status"), FieldType::Integer));
    DbDataset tb(*m_db, QStringLiteral("rechnungen"));
    tb.open();
    // Amounts are given as raw Money values: 1250000 prints as 125,00 € and 99900 as 9,99 €. R12
    // has no date and a zero amount.
    const QList<std::tuple<QString, QDate, qint64, int>> rows = {
        {QStringLiteral("R10"), QDate(2025, 1, 3), 1250000, 0},
        {QStringLiteral("R11"), QDate(2025, 1, 9), 99900, 9},
        {QStringLiteral("R12"), QDate(), 0, 7},
    };
    for (const auto &[nr, date, raw, status] : rows) {
        tb.append();
        tb.setValue(QStringLiteral("Rechnungsnummer"), nr);
        tb.setValue(QStringLiteral("Datum"), date);
        tb.setValue(QStringLiteral("Rechnungsbetrag"), Money::fromRaw(raw));
        tb.setValue(QStringLiteral("Status"), status);
        QVERIFY(tb.post());
    }
}

void TestReportDb::cleanup()
{
    delete m_db;
    delete m_folder;
}

// Takes the first box of every band on every page; a band with no boxes adds an empty string.
QStringList TestReportDb::printed(const Report &report) const
{
    QStringList out;
    for (const PreparedPage &p : report.prepared().pages)
        for (const PreparedBand &b : p.bands)
            out << b.boxes.value(0).text;
    return out;
}

// One master-data band whose fields use the alias Rech that both adapters are given.
const QByteArray ListTemplate =
    "<report><page width=\"210\" height=\"297\"><band type=\"masterdata\" name=\"Rechnungsliste\" height=\"5\">"
    "<text name=\"Zeile\" width=\"150\" height=\"5\">[Rech.Rechnungsnummer]|[Rech.Datum]|[Rech.Rechnungsbetrag]|[Rech.Status]</text>"
    "</band></page></report>";

void TestReportDb::datasetBandWithTypedValues()
{
    DbDataset tb(*m_db, QStringLiteral("rechnungen"));
    tb.open();
    DbDatasetReportAdapter adapter(tb, QStringLiteral("Rech"));
    int firsts = 0;
    int nexts = 0;
    adapter.setOnFirst([&] { ++firsts; });
    adapter.setOnNext([&] { ++nexts; });
    Report report;
    QVERIFY(report.loadFromData(ListTemplate));
    QVERIFY(report.bindBand(QStringLiteral("Rechnungsliste"), &adapter));
    QVERIFY(report.prepare());
    QCOMPARE(printed(report), QStringList({"R10|03.01.2025|125,00 €|0", "R11|09.01.2025|9,99 €|9", "R12||0,00 €|7"}));
    // onFirst fires once, and onNext twice for the three rows, once for each move after the first
    // row.
    QCOMPARE(firsts, 1);
    QCOMPARE(nexts, 2);
}

void TestReportDb::queryBandRunsAgainOnFirst()
{
    // Status 9 is excluded, so R11 is left out.
    DbQuery q(*m_db, QStringLiteral("SELECT * FROM rechnungen WHERE Status<>:S ORDER BY Rechnungsnummer"));
    q.bind(QStringLiteral("S"), 9);
    q.open();
    q.next(); // the engine starts from the first row wherever the query stands
    DbQueryReportAdapter adapter(q, QStringLiteral("Rech"));
    Report report;
    QVERIFY(report.loadFromData(ListTemplate));
    QVERIFY(report.bindBand(QStringLiteral("Rechnungsliste"), &adapter));
    QVERIFY(report.prepare());
    // Queries give stored values: the amount is the raw fixed-point number.
    QCOMPARE(printed(report), QStringList({"R10|2025-01-03|1250000|0", "R12||0|7"}));
    // After a second prepare with false, the report has two pages.
    QVERIFY(report.prepare(false));
    QCOMPARE(report.prepared().pageCount(), 2);
}

void TestReportDb::closedSourcesPrintNothing()
{
    // Neither the dataset nor the query is opened, so both must give no rows and an invalid value.
    DbDataset tb(*m_db, QStringLiteral("rechnungen"));
    DbDatasetReportAdapter tableAdapter(tb, QStringLiteral("Rech"));
    DbQuery q(*m_db, QStringLiteral("SELECT * FROM rechnungen"));
    DbQueryReportAdapter queryAdapter(q, QStringLiteral("Rech"));
    for (ReportDataset *d : {static_cast<ReportDataset *>(&tableAdapter), static_cast<ReportDataset *>(&queryAdapter)}) {
        Report report;
        QVERIFY(report.loadFromData(ListTemplate));
        QVERIFY(report.bindBand(QStringLiteral("Rechnungsliste"), d));
        QVERIFY(report.prepare());
        QCOMPARE(printed(report), QStringList());
        QVERIFY(!d->value(QStringLiteral("Rechnungsnummer")).isValid());
    }
}

QTEST_MAIN(TestReportDb)
#include "tst_reportdb.moc"
