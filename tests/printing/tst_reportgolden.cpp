/*
 * Golden-file test: each subfolder of the golden test directory is one case holding template.fr3,
 * data.json and expected.txt. golden_data turns the sorted folder list into one row per folder.
 * golden loads the template, composes it with the JSON data into a text dump, and then either
 * rewrites expected.txt or compares the dump against it line by line.
 */
#include "ReportTestData.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Template + data -> text dump of the prepared pages, compared with the expected dump beside them.
// VELTANA_UPDATE_GOLDEN=1 writes the dumps instead (look at every change before committing it).
class TestReportGolden : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void golden_data();
    void golden();
};

void TestReportGolden::golden_data()
{
    QTest::addColumn<QString>("folder");
    const QDir root(testPath(QStringLiteral("golden")));
    // Sorting by name keeps row order stable between runs. An empty list fails, so a wrong
    // directory cannot pass with zero rows.
    const QStringList cases = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY(!cases.isEmpty());
    for (const QString &c : cases)
        QTest::newRow(qPrintable(c)) << root.filePath(c);
}

void TestReportGolden::golden()
{
    QFETCH(QString, folder);
    const QDir dir(folder);
    Report report;
    QVERIFY2(report.loadFromFile(dir.filePath(QStringLiteral("template.fr3"))), qPrintable(report.errorText()));
    QVERIFY(!report.isEmpty());
    ReportTestData data;
    QString error;
    QVERIFY2(data.load(dir.filePath(QStringLiteral("data.json")), &error), qPrintable(error));
    const QString dump = data.compose(report);
    // VELTANA_GOLDEN_PDF=<folder> also writes each case as PDF, to look at.
    if (!qEnvironmentVariableIsEmpty("VELTANA_GOLDEN_PDF"))
        QVERIFY(report.exportPdf(QDir(qEnvironmentVariable("VELTANA_GOLDEN_PDF")).filePath(dir.dirName() + QStringLiteral(".pdf")), {}));

    QFile expectedFile(dir.filePath(QStringLiteral("expected.txt")));
    // Only the exact value 1 selects update mode. The case then returns without comparing, so it
    // passes whatever the dump contains.
    if (qEnvironmentVariableIntValue("VELTANA_UPDATE_GOLDEN") == 1) {
        QVERIFY(expectedFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        expectedFile.write(dump.toUtf8());
        return;
    }
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), "expected.txt missing");
    const QString expected = QString::fromUtf8(expectedFile.readAll());
    // Reports only the first differing line, numbered from 1. A line missing on either side
    // compares as an empty string through value(i), so a dump one line shorter than expected fails
    // at the line after its last one.
    if (dump != expected) {
        const QStringList a = dump.split(QLatin1Char('\n'));
        const QStringList b = expected.split(QLatin1Char('\n'));
        for (int i = 0; i < qMax(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                QFAIL(qPrintable(QStringLiteral("line %1:\n got:      %2\n expected: %3").arg(i + 1).arg(a.value(i), b.value(i))));
    }
}

QTEST_MAIN(TestReportGolden)
#include "tst_reportgolden.moc"
