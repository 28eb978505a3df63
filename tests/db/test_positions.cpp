/*
 * Tests PositionsGrid, the table of invoice positions held as one header row plus data rows of 14
 * text columns. Grids are filled through appendPosition, written with toBlob as a JSON object and
 * read back with fromBlob, which also widens eight-column layouts, tolerates odd cells and rejects
 * unreadable blobs with a message. computeLineTotals fills the Gesamt column and sums fees and
 * expenses as Money, and cellNumber parses the German-style numbers the cells hold.
 */
#include "db/PositionsGrid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A position row: Ziffer, Faktor, Anzahl, Preis.
struct Pos {
    // All four stay text, as in the grid cells, so empty or malformed numbers can be fed in.
    QString ziffer, faktor, anzahl, preis;
};

} // namespace

// Registers Pos with the meta-type system so QList<Pos> can serve as a data column in totals_data.
Q_DECLARE_METATYPE(Pos)

namespace {

// Appends each position after the header row with a fixed date and description, so position i
// lands in row i + 1; gridOf({p}) puts p in row 1.
PositionsGrid gridOf(const QList<Pos> &positions)
{
    PositionsGrid g;
    for (const Pos &p : positions)
        g.appendPosition(QStringLiteral("01.03.2025"), p.ziffer, QStringLiteral("Leistung"), p.faktor, p.anzahl,
                         p.preis);
    return g;
}

// Compact JSON bytes, the form fromBlob reads.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

class TestPositions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyGridHasHeadersAndSevenRows()
    {
        const PositionsGrid g;
        // A default grid has 8 rows, the header row and seven empty rows, none of which counts as
        // a position.
        QCOMPARE(g.rowCount(), 8);
        QCOMPARE(g.columnCount(), 14);
        for (int c = 0; c < 14; ++c)
            QCOMPARE(g.cell(0, c), PositionsGrid::headers().at(c));
        QCOMPARE(g.cell(0, PositionsGrid::ColBeschreibung), QStringLiteral("Leistungsbeschreibung"));
        QVERIFY(g.positionRows().isEmpty());
    }

    void roundTripKeepsCellsWidthsAndHeights()
    {
        PositionsGrid g = gridOf({{QStringLiteral("1.1"), QStringLiteral("2,3"), QStringLiteral("2"), QStringLiteral("19,99")},
                                  {QStringLiteral("P1"), QString(), QStringLiteral("1"), QStringLiteral("8,90")}});
        // The PN cell mixes tab, newline, quotes and non-ASCII characters to show the blob keeps
        // such text unchanged.
        g.setCell(3, PositionsGrid::ColPN, QStringLiteral("x\ty\n\"ü€\""));
        QList<int> widths = PositionsGrid::defaultColumnWidths();
        widths[4] = 411;
        g.setColumnWidths(widths);
        QList<int> heights = g.rowHeights();
        heights[2] = 37;
        g.setRowHeights(heights);

        const auto back = PositionsGrid::fromBlob(g.toBlob());
        // fromBlob gives a result that tests false on failure, so this checks the blob was
        // accepted before its contents are compared.
        QVERIFY(back);
        QCOMPARE(back->rowCount(), g.rowCount());
        for (int r = 0; r < g.rowCount(); ++r)
            for (int c = 0; c < 14; ++c)
                QCOMPARE(back->cell(r, c), g.cell(r, c));
        QCOMPARE(back->columnWidths(), widths);
        QCOMPARE(back->rowHeights(), heights);
    }

    void blobIsTheDocumentedJson()
    {
        const PositionsGrid g;
        // These keys are the blob format: format "grid", version 1, cols and rows counts, cells as
        // one array per row, one width per column and one height per row.
        const QJsonObject o = QJsonDocument::fromJson(g.toBlob()).object();
        QCOMPARE(o.value(QStringLiteral("format")).toString(), QStringLiteral("grid"));
        QCOMPARE(o.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(o.value(QStringLiteral("cols")).toInt(), 14);
        QCOMPARE(o.value(QStringLiteral("rows")).toInt(), 8);
        QCOMPARE(o.value(QStringLiteral("cells")).toArray().size(), 8);
        QCOMPARE(o.value(QStringLiteral("cells")).toArray().at(0).toArray().size(), 14);
        QCOMPARE(o.value(QStringLiteral("colWidths")).toArray().size(), 14);
        QCOMPARE(o.value(QStringLiteral("rowHeights")).toArray().size(), 8);
    }

    void eightColumnLayoutIsWidened()
    {
        // ID, POS, Datum, Ziffer, Leistungsbeschreibung, Anzahl, Preis, Gesamt
        QJsonArray cells{QJsonArray{"ID", "POS", "Datum", "Ziffer", "Leistungsbeschreibung", "Anzahl", "Preis", "Gesamt"},
                         QJsonArray{"", "", "02.01.2020", "4", "Beratung", "2", "10,00", "20,00"}};
        // An eight-column blob is spread over the 14 columns: the header row is replaced by the
        // current headers, Faktor is inserted empty, and Anzahl, Preis and Gesamt move to later
        // columns.
        QJsonObject o{{"format", "grid"}, {"version", 1}, {"cols", 8}, {"rows", 2}, {"cells", cells},
                      {"colWidths", QJsonArray{0, 0, 81, 61, 301, 51, 71, 91}}, {"rowHeights", QJsonArray{24, 30}}};
        const auto g = PositionsGrid::fromBlob(json(o));
        QVERIFY(g);
        QCOMPARE(g->columnCount(), 14);
        for (int c = 0; c < 14; ++c)
            QCOMPARE(g->cell(0, c), PositionsGrid::headers().at(c));
        QCOMPARE(g->cell(1, PositionsGrid::ColDatum), QStringLiteral("02.01.2020"));
        QCOMPARE(g->cell(1, PositionsGrid::ColFaktor), QString());
        QCOMPARE(g->cell(1, PositionsGrid::ColAnzahl), QStringLiteral("2"));
        QCOMPARE(g->cell(1, PositionsGrid::ColPreis), QStringLiteral("10,00"));
        QCOMPARE(g->cell(1, PositionsGrid::ColGesamt), QStringLiteral("20,00"));
        for (int c = PositionsGrid::ColArt; c < 14; ++c)
            QCOMPARE(g->cell(1, c), QString());
        // Widths of the first five old columns keep their indexes; the last three old widths move
        // to indexes 6 to 8, leaving index 5 to the inserted column.
        QCOMPARE(g->columnWidths().mid(0, 5), (QList<int>{0, 0, 81, 61, 301}));
        QCOMPARE(g->columnWidths().mid(6, 3), (QList<int>{51, 71, 91}));
        QCOMPARE(g->rowHeights(), (QList<int>{24, 30}));
        // The missing factor counts as 1.
        QCOMPARE(g->totals().total, Money::fromCents(2000));
    }

    void unreadableBlobs_data()
    {
        // Each row is a blob that fromBlob must reject: not JSON, not an object, another format, a
        // version above 1, a column count of 0 or 100000, no rows, or MaxRows + 1 rows.
        QTest::addColumn<QByteArray>("blob");
        const QJsonArray row{"a"};
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("\x00\x01TPF0 binary", 14);
        QTest::newRow("json array") << QByteArray("[1,2,3]");
        QTest::newRow("other format") << json({{"format", "table"}, {"version", 1}, {"cols", 1}, {"cells", QJsonArray{row}}});
        QTest::newRow("later version") << json({{"format", "grid"}, {"version", 2}, {"cols", 1}, {"cells", QJsonArray{row}}});
        QTest::newRow("no columns") << json({{"format", "grid"}, {"version", 1}, {"cols", 0}, {"cells", QJsonArray{row}}});
        QTest::newRow("too many columns") << json({{"format", "grid"}, {"version", 1}, {"cols", 100000}, {"cells", QJsonArray{row}}});
        QTest::newRow("no rows") << json({{"format", "grid"}, {"version", 1}, {"cols", 14}, {"cells", QJsonArray{}}});
        QJsonArray many;
        // The loop runs MaxRows + 1 times, one row over the limit.
        for (int i = 0; i <= PositionsGrid::MaxRows; ++i)
            many.append(QJsonArray{});
        QTest::newRow("too many rows") << json({{"format", "grid"}, {"version", 1}, {"cols", 14}, {"cells", many}});
    }

    void unreadableBlobs()
    {
        QFETCH(QByteArray, blob);
        QString error;
        QVERIFY(!PositionsGrid::fromBlob(blob, &error));
        // Every rejection fills error with text beginning with the same sentence, whatever the
        // cause.
        QVERIFY(error.startsWith(QStringLiteral("Die Rechnungspositionen sind nicht lesbar")));
    }

    void oddCellsAreTolerated()
    {
        // Rows of other lengths and cells of other JSON types come back as texts of 14 columns.
        QJsonArray cells{QJsonArray{"ID"}, QJsonArray{1, true, QJsonValue(), QJsonObject{}, "x", "", "3", "2,5",
                                                       "", "", "", "", "", "", "extra", "more"},
                         QJsonValue("not a row")};
        // The declared column count is 16, yet each row is cut or padded to 14 columns, so "extra"
        // and "more" are lost and cell(1, 14) lies outside.
        const auto g = PositionsGrid::fromBlob(json({{"format", "grid"}, {"version", 1}, {"cols", 16}, {"cells", cells},
                                                     {"rowHeights", QJsonArray{"a", -5, 99999}}}));
        QVERIFY(g);
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(g->cell(0, 0), QStringLiteral("ID"));
        // Non-text JSON values become text, as the number 1 becomes "1"; null becomes empty, and
        // the row given as a plain string comes back as an empty row.
        QCOMPARE(g->cell(1, 0), QStringLiteral("1"));
        QCOMPARE(g->cell(1, 2), QString());
        QCOMPARE(g->cell(1, 4), QStringLiteral("x"));
        QCOMPARE(g->cell(2, 4), QString());
        QCOMPARE(g->cell(1, 14), QString()); // outside the matrix
        // Row heights are clamped: a non-number gives DefaultRowHeight, -5 becomes 0 and 99999
        // becomes 10000.
        QCOMPARE(g->rowHeights(), (QList<int>{PositionsGrid::DefaultRowHeight, 0, 10000}));
        // 7,50 is count 3 times price 2,50, with the empty factor counting as 1.
        QCOMPARE(g->totals().total, Money::fromCents(750));
    }

    void totals_data()
    {
        // Amounts are compared as raw Money values with four decimal places, so 10,00 is 100000;
        // firstLine is the Gesamt text expected in row 1.
        QTest::addColumn<QList<Pos>>("positions");
        QTest::addColumn<qint64>("feesRaw");
        QTest::addColumn<qint64>("expensesRaw");
        QTest::addColumn<QString>("firstLine");

        const Pos p2x = {QStringLiteral("1.1"), QStringLiteral("2,3"), QStringLiteral("2"), QStringLiteral("19,99")};
        // 2 × 19,99 × 2,3 = 91,954, kept as 919540 without rounding to cents, while the cell shows
        // 91,95.
        QTest::newRow("single precision factor") << QList<Pos>{p2x} << qint64(919540) << qint64(0) << QStringLiteral("91,95");
        // Summing two unrounded lines gives 1839080; rounding each line to 91,95 first would give
        // 1839000.
        QTest::newRow("lines not rounded before summing") << QList<Pos>{p2x, p2x} << qint64(1839080) << qint64(0)
                                                          << QStringLiteral("91,95");
        // A Ziffer starting with P counts as an expense and a number like 1.1 as a fee: fees 20,00
        // = 200000, expenses 10,00 = 100000.
        QTest::newRow("fees and expenses")
            << QList<Pos>{{QStringLiteral("P1"), QString(), QStringLiteral("1"), QStringLiteral("10,00")},
                          {QStringLiteral("1.1"), QString(), QStringLiteral("1"), QStringLiteral("20,00")}}
            << qint64(200000) << qint64(100000) << QStringLiteral("10,00");
        // M1 gives 5,00 in fees; x2, " f3" despite its leading space, and * give 1 + 2 + 4 = 7,00
        // in expenses.
        QTest::newRow("M is a fee, x f * are expenses")
            << QList<Pos>{{QStringLiteral("M1"), QString(), QStringLiteral("1"), QStringLiteral("5")},
                          {QStringLiteral("x2"), QString(), QStringLiteral("1"), QStringLiteral("1")},
                          {QStringLiteral(" f3"), QString(), QStringLiteral("1"), QStringLiteral("2")},
                          {QStringLiteral("*"), QString(), QStringLiteral("1"), QStringLiteral("4")}}
            << qint64(50000) << qint64(70000) << QStringLiteral("5,00");
        // Both lines count as 1 × 12,50, so fees are 25,00 = 250000.
        QTest::newRow("factor 0 or text counts as 1")
            << QList<Pos>{{QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("12,50")},
                          {QStringLiteral("4"), QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("12,50")}}
            << qint64(250000) << qint64(0) << QStringLiteral("12,50");
        // Only whole positive counts add a line, so all four lines give 0 and the first Gesamt
        // stays empty.
        QTest::newRow("count 0, empty, negative or fraction adds nothing")
            << QList<Pos>{{QStringLiteral("4"), QString(), QStringLiteral("0"), QStringLiteral("12,50")},
                          {QStringLiteral("4"), QString(), QString(), QStringLiteral("12,50")},
                          {QStringLiteral("4"), QString(), QStringLiteral("-1"), QStringLiteral("12,50")},
                          {QStringLiteral("4"), QString(), QStringLiteral("1,5"), QStringLiteral("12,50")}}
            << qint64(0) << qint64(0) << QString();
        // "1.234,56" reads as 1234,56 and "0.44" as 0,44, totalling 1235,00 = 12350000; the Gesamt
        // text drops the thousands point.
        QTest::newRow("price with point, thousands") << QList<Pos>{{QStringLiteral("12"), QString(), QStringLiteral("1"),
                                                                    QStringLiteral("1.234,56")},
                                                                   {QStringLiteral("12"), QString(), QStringLiteral("1"),
                                                                    QStringLiteral("0.44")}}
                                                     << qint64(12350000) << qint64(0) << QStringLiteral("1234,56");
        // A negative price gives a negative fee line and total, -3,10 = -31000.
        QTest::newRow("negative line (credit)")
            << QList<Pos>{{QStringLiteral("9"), QString(), QStringLiteral("1"), QStringLiteral("-3,10")}}
            << qint64(-31000) << qint64(0) << QStringLiteral("-3,10");
    }

    void totals()
    {
        QFETCH(QList<Pos>, positions);
        QFETCH(qint64, feesRaw);
        QFETCH(qint64, expensesRaw);
        QFETCH(QString, firstLine);
        PositionsGrid g = gridOf(positions);
        g.setCell(1, PositionsGrid::ColGesamt, QString()); // a "Gesamt" left alone stays empty
        // computeLineTotals writes each line's Gesamt text and returns the sums; totals() called
        // afterwards gives the same total.
        const PositionsGrid::Totals t = g.computeLineTotals();
        QCOMPARE(t.fees.raw(), feesRaw);
        QCOMPARE(t.expenses.raw(), expensesRaw);
        QCOMPARE(t.total.raw(), feesRaw + expensesRaw);
        QCOMPARE(g.cell(1, PositionsGrid::ColGesamt), firstLine);
        QCOMPARE(g.totals().total, t.total);
    }

    void appendPositionKeepsAnEmptyRowAfterTheLast()
    {
        PositionsGrid g(2);
        // Each append returns the new row index, 1 to 9, and keeps one empty row after the last
        // position, giving 11 rows with row 10 not a position.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(g.appendPosition(QString(), QStringLiteral("1"), QStringLiteral("L%1").arg(i), QString(),
                                      QStringLiteral("1"), QStringLiteral("1")),
                     i + 1);
        QCOMPARE(g.rowCount(), 11);
        QVERIFY(!g.isPosition(10));
        QCOMPARE(g.positionRows().size(), 9);
        // Removing row 0 is ignored, so the header stays in place.
        g.removeRow(0); // the header row stays
        QCOMPARE(g.cell(0, 0), QStringLiteral("ID"));
    }

    void cellNumbers_data()
    {
        // cellNumber accepts comma or point decimals and a point as thousands separator, trims
        // spaces, and gives 0 for empty, non-numeric or infinite text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << QStringLiteral("19,99") << 19.99;
        QTest::newRow("point") << QStringLiteral("19.99") << 19.99;
        QTest::newRow("thousands") << QStringLiteral("1.234,5") << 1234.5;
        QTest::newRow("spaces") << QStringLiteral(" 2,3 ") << 2.3;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("text") << QStringLiteral("abc") << 0.0;
        QTest::newRow("infinite") << QStringLiteral("1e999") << 0.0;
    }

    void cellNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(PositionsGrid::cellNumber(text), value);
    }
};

QTEST_GUILESS_MAIN(TestPositions)
#include "test_positions.moc"
