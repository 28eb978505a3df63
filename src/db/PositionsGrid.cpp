/*
 * Holds an invoice's position matrix as one QStringList per row, with row 0 the header texts, plus
 * parallel lists of column widths and row heights, and converts it to and from a compact JSON
 * blob. Row insertion, removal and resizing keep m_rowHeights the same length as m_cells, and each
 * row holds ColumnCount texts. fromBlob checks format and size, widens matrices of the older
 * eight-column layout and fills missing widths and heights with defaults. totals() and
 * computeLineTotals() share lineOf(), which parses the editor's comma-decimal numbers into line
 * amounts.
 */
#include "db/PositionsGrid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {

// Both values are written into every blob and must match exactly on reading; anything else makes
// fromBlob fail.
const QString FormatName = QStringLiteral("grid");
constexpr int FormatVersion = 1;

// A fresh data row with ColumnCount empty texts, so each row is as wide as the header row.
QStringList emptyRow()
{
    QStringList row;
    row.reserve(PositionsGrid::ColumnCount);
    for (int c = 0; c < PositionsGrid::ColumnCount; ++c)
        row.append(QString());
    return row;
}

// Non-string JSON cells from foreign blobs become text: a number goes through QString::number
// (19.5 becomes "19.5"), true and false become "1" and "0", and null, arrays and objects become
// empty.
QString cellText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return QString::number(v.toDouble());
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

// Reads exactly count entries. Missing or non-numeric entries become fallback, and numbers are
// clamped to 0..10000: for example [80, "x", 20000] with count 4 and fallback -1 gives 80, -1,
// 10000, -1.
QList<int> intList(const QJsonValue &v, int count, int fallback)
{
    QList<int> out;
    const QJsonArray a = v.toArray();
    for (int i = 0; i < count; ++i) {
        const QJsonValue x = i < a.size() ? a.at(i) : QJsonValue();
        out.append(x.isDouble() ? qBound(0, x.toInt(fallback), 10000) : fallback);
    }
    return out;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

const QStringList &PositionsGrid::headers()
{
    static const QStringList h{
        QStringLiteral("ID"), QStringLiteral("POS"), QStringLiteral("Datum"), QStringLiteral("Ziffer"),
        QStringLiteral("Leistungsbeschreibung"), QStringLiteral("Faktor"), QStringLiteral("Anzahl"),
        QStringLiteral("Preis"), QStringLiteral("Gesamt"), QStringLiteral("Art"), QStringLiteral("USt"),
        QStringLiteral("BM"), QStringLiteral("AM"), QStringLiteral("PN")};
    return h;
}

QList<int> PositionsGrid::defaultColumnWidths()
{
    // Hidden columns have width 0.
    return {0, 0, 80, 60, 320, 50, 50, 70, 80, 0, 0, 0, 0, 0};
}

PositionsGrid::PositionsGrid() : PositionsGrid(DefaultRowCount) {}

PositionsGrid::PositionsGrid(int rows)
{
    // Row 0 gets the header texts and its own height entry before setRowCount adds the data rows.
    m_cells.append(headers());
    m_rowHeights.append(DefaultRowHeight);
    m_colWidths = defaultColumnWidths();
    setRowCount(rows);
}

QString PositionsGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QString();
    return m_cells.at(row).at(column);
}

void PositionsGrid::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    m_cells[row][column] = text;
}

void PositionsGrid::setRowCount(int rows)
{
    // At least the header row and at most MaxRows remain, so setRowCount(0) leaves only the
    // headers; heights grow and shrink in step with the cells.
    rows = qBound(1, rows, MaxRows);
    while (rowCount() < rows) {
        m_cells.append(emptyRow());
        m_rowHeights.append(DefaultRowHeight);
    }
    while (rowCount() > rows) {
        m_cells.removeLast();
        m_rowHeights.removeLast();
    }
}

void PositionsGrid::insertRow(int before)
{
    // Clamped so that nothing goes before the header row: before 0 inserts at 1, and anything
    // above rowCount() appends.
    before = qBound(1, before, rowCount());
    m_cells.insert(before, emptyRow());
    m_rowHeights.insert(before, DefaultRowHeight);
}

void PositionsGrid::removeRow(int row)
{
    // Row 0 and out-of-range rows are ignored.
    if (row < 1 || row >= rowCount())
        return;
    m_cells.removeAt(row);
    m_rowHeights.removeAt(row);
}

int PositionsGrid::appendPosition(const QString &datum, const QString &ziffer, const QString &beschreibung,
                                  const QString &faktor, const QString &anzahl, const QString &preis)
{
    // Scans backwards for the last row with a description; with none, the position goes into row
    // 1. With 8 rows and the last position in row 7, row 8 is written and the grid grows to 10.
    int row = 1;
    for (int r = rowCount() - 1; r >= 1; --r) {
        if (isPosition(r)) {
            row = r + 1;
            break;
        }
    }
    // Keep one empty row after the last position, as the editor does.
    if (rowCount() < row + 2)
        setRowCount(row + 2);
    // Only these six cells are written; ID, Gesamt and the trailing columns keep whatever the row
    // held.
    setCell(row, ColDatum, datum);
    setCell(row, ColZiffer, ziffer);
    setCell(row, ColBeschreibung, beschreibung);
    setCell(row, ColFaktor, faktor);
    setCell(row, ColAnzahl, anzahl);
    setCell(row, ColPreis, preis);
    return row;
}

void PositionsGrid::setColumnWidths(const QList<int> &widths)
{
    // Extra widths are dropped and missing ones take the defaults of their columns: three widths
    // give those three plus the default widths of columns 3 to 13.
    m_colWidths = widths.mid(0, ColumnCount);
    const QList<int> defaults = defaultColumnWidths();
    while (m_colWidths.size() < ColumnCount)
        m_colWidths.append(defaults.at(m_colWidths.size()));
}

void PositionsGrid::setRowHeights(const QList<int> &heights)
{
    // Heights follow rowCount(), so this must be called after the rows are in place; missing
    // heights become DefaultRowHeight.
    m_rowHeights = heights.mid(0, rowCount());
    while (m_rowHeights.size() < rowCount())
        m_rowHeights.append(DefaultRowHeight);
}

bool PositionsGrid::isPosition(int row) const
{
    // A description of only spaces does not count, and the header row never does.
    return row >= 1 && row < rowCount() && !cell(row, ColBeschreibung).trimmed().isEmpty();
}

QList<int> PositionsGrid::positionRows() const
{
    QList<int> rows;
    for (int r = 1; r < rowCount(); ++r)
        if (isPosition(r))
            rows.append(r);
    return rows;
}

QByteArray PositionsGrid::toBlob() const
{
    // All rows are written, including the headers, so the header texts travel with the blob.
    QJsonArray cells;
    for (const QStringList &row : m_cells)
        cells.append(QJsonArray::fromStringList(row));
    QJsonArray widths, heights;
    for (int w : m_colWidths)
        widths.append(w);
    for (int h : m_rowHeights)
        heights.append(h);
    QJsonObject o;
    o.insert(QStringLiteral("format"), FormatName);
    o.insert(QStringLiteral("version"), FormatVersion);
    o.insert(QStringLiteral("cols"), ColumnCount);
    o.insert(QStringLiteral("rows"), rowCount());
    o.insert(QStringLiteral("cells"), cells);
    o.insert(QStringLiteral("colWidths"), widths);
    o.insert(QStringLiteral("rowHeights"), heights);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<PositionsGrid> PositionsGrid::fromBlob(const QByteArray &blob, QString *error)
{
    const QString unreadable = QStringLiteral("Die Rechnungspositionen sind nicht lesbar: ");
    // Each check below returns nullopt and puts the German reason into *error when one is given.
    if (blob.trimmed().isEmpty()) {
        fail(error, unreadable + QStringLiteral("keine Daten."));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(blob, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(error, unreadable + QStringLiteral("unbekanntes Format."));
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != FormatName
        || o.value(QStringLiteral("version")).toInt(-1) != FormatVersion) {
        fail(error, unreadable + QStringLiteral("unbekanntes Format oder unbekannte Version."));
        return std::nullopt;
    }
    // cols is the stored column count, not the number of cells actually present in each row; it
    // decides the layout and how many widths are read.
    const int cols = o.value(QStringLiteral("cols")).toInt(-1);
    const QJsonArray rows = o.value(QStringLiteral("cells")).toArray();
    if (cols < 1 || cols > MaxColumns || rows.isEmpty() || rows.size() > MaxRows) {
        fail(error, unreadable + QStringLiteral("ungültige Anzahl von Zeilen oder Spalten."));
        return std::nullopt;
    }

    // Exactly 8 columns is read as the older layout; any other count is read straight into the
    // current columns.
    const bool oldLayout = cols == OldColumnCount;
    // Clearing the cells of a one-row grid leaves the header row's single height, which
    // setRowHeights below reconciles with the rows read.
    PositionsGrid grid(1);
    grid.m_cells.clear();
    grid.m_cells.reserve(rows.size());
    for (const QJsonValue &rowValue : rows) {
        const QJsonArray row = rowValue.toArray();
        QStringList texts;
        texts.reserve(ColumnCount + 1);
        // At most min(cols, ColumnCount + 1) cells are read per row, and short rows are padded to
        // that length with empty texts; an old row with 8 cells stays at 8 here.
        const int n = int(qMin<qsizetype>(row.size(), qMin(cols, int(ColumnCount) + 1)));
        for (int c = 0; c < n; ++c)
            texts.append(cellText(row.at(c)));
        while (texts.size() < qMin(cols, int(ColumnCount) + 1))
            texts.append(QString());
        // In the old layout, an empty Faktor cell shifts Anzahl, Preis and Gesamt into their
        // current columns; resize then pads the row to 14 texts or cuts longer ones.
        if (oldLayout)
            texts.insert(ColFaktor, QString()); // the older layout lacks "Faktor" ...
        texts.resize(ColumnCount);             // ... and the five trailing columns
        grid.m_cells.append(texts);
    }
    // The inserted and padded header cells are empty, so the headers for Faktor and for Art
    // through PN are taken from headers().
    if (oldLayout) {
        grid.m_cells[0][ColFaktor] = headers().at(ColFaktor);
        for (int c = ColArt; c < ColumnCount; ++c)
            grid.m_cells[0][c] = headers().at(c);
    }

    // Widths are read for the stored columns, with -1 marking a missing one. In the old layout,
    // Faktor's default width is inserted so that later widths shift with their columns, and each
    // -1 then becomes its column's default.
    QList<int> widths = intList(o.value(QStringLiteral("colWidths")), cols, -1);
    if (oldLayout)
        widths.insert(ColFaktor, defaultColumnWidths().at(ColFaktor));
    const QList<int> defaults = defaultColumnWidths();
    for (int c = 0; c < widths.size() && c < ColumnCount; ++c)
        if (widths[c] < 0)
            widths[c] = defaults.at(c);
    grid.setColumnWidths(widths);
    // Heights are read for the rows actually present, with DefaultRowHeight for missing entries.
    grid.setRowHeights(intList(o.value(QStringLiteral("rowHeights")), grid.rowCount(), DefaultRowHeight));
    return grid;
}

bool PositionsGrid::isExpenseNumber(const QString &ziffer)
{
    const QString t = ziffer.trimmed();
    if (t.isEmpty())
        return false;
    // Only the first non-space character decides, in either case: "x1" and "*5" are expenses,
    // while "1" and "" are not.
    const QChar c = t.at(0).toUpper();
    return c == QLatin1Char('X') || c == QLatin1Char('P') || c == QLatin1Char('F') || c == QLatin1Char('*');
}

double PositionsGrid::cellNumber(const QString &text)
{
    QString t = text.trimmed();
    // When a comma is present, points are taken as thousands separators and dropped, so "1.234,50"
    // reads as 1234.5; "19.99" without a comma is read as it is. Non-numbers and infinities read
    // as 0.
    if (t.contains(QLatin1Char(',')))
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int PositionsGrid::cellInteger(const QString &text)
{
    bool ok = false;
    // Whole numbers only: "2,5" or "2.5" read as 0, and such a row then does not count.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString PositionsGrid::numberText(double value, int decimals)
{
    // Always uses a comma as the decimal separator and no grouping, matching what cellNumber reads
    // back.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

double PositionsGrid::lineOf(int row, bool *counts) const
{
    // counts is set before any return, so the caller must pass a valid pointer.
    const int anzahl = cellInteger(cell(row, ColAnzahl));
    *counts = anzahl > 0;
    if (!*counts)
        return 0.0;
    // The factor goes through float, so 2.3 becomes about 2.2999999523 before multiplying.
    float factor = float(cellNumber(cell(row, ColFaktor)));
    if (factor == 0.0f)
        factor = 1.0f;
    // The price is rounded to four decimals (12.34567 becomes 12.3457). With Anzahl 3, Preis
    // "10,5" and an empty Faktor, the line is 3 x 10.5 x 1 = 31.5.
    const double price = std::round(cellNumber(cell(row, ColPreis)) * 10000.0) / 10000.0;
    return anzahl * price * double(factor);
}

PositionsGrid::Totals PositionsGrid::totals() const
{
    double fees = 0.0, expenses = 0.0;
    // Row 0 is skipped, and rows whose Anzahl is 0 or unreadable are left out entirely, even when
    // they have a price.
    for (int r = 1; r < rowCount(); ++r) {
        bool counts = false;
        const double line = lineOf(r, &counts);
        if (!counts)
            continue;
        (isExpenseNumber(cell(r, ColZiffer)) ? expenses : fees) += line;
    }
    // Fees and expenses are converted once each, and the total is converted from their unrounded
    // sum, not from the two converted values.
    return {Money::fromDouble(fees), Money::fromDouble(expenses), Money::fromDouble(fees + expenses)};
}

PositionsGrid::Totals PositionsGrid::computeLineTotals()
{
    for (int r = 1; r < rowCount(); ++r) {
        bool counts = false;
        const double line = lineOf(r, &counts);
        // Rows whose line is zero, and rows that do not count, keep their previous Gesamt text
        // rather than having it cleared.
        if (counts && line != 0.0)
            setCell(r, ColGesamt, numberText(line, 2));
    }
    return totals();
}
