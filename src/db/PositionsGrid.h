#pragma once

#include "util/Money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The positions of one invoice: the whole cell matrix of the invoice editor's grid, stored in the
// `Leistungen` blob of its `rechnungen` row. Row 0 holds the headers; every later row is a position
// when its description cell is not empty. Editor, print preview, export and the sample practice
// all read and write through this class.
//
// Blob format (UTF-8 JSON):
//   {"format":"grid","version":1,"cols":14,"rows":N,"cells":[[14 texts] x N],
//    "colWidths":[14 ints],"rowHeights":[N ints]}
// A matrix of 8 columns (the older layout without "Faktor" and the five trailing columns) is
// widened on reading.
class PositionsGrid {
public:
    enum Column {
        ColId = 0,
        ColPos = 1,
        ColDatum = 2,
        ColZiffer = 3,
        ColBeschreibung = 4,
        ColFaktor = 5,
        ColAnzahl = 6,
        ColPreis = 7,
        ColGesamt = 8,
        ColArt = 9,
        ColUSt = 10,
        ColBM = 11,
        ColAM = 12,
        ColPN = 13,
        ColumnCount = 14
    };
    static constexpr int OldColumnCount = 8;
    // Header row plus seven empty positions, as a new invoice starts.
    static constexpr int DefaultRowCount = 8;
    static constexpr int DefaultRowHeight = 24;
    // Limits for reading a blob that did not come from this program.
    static constexpr int MaxRows = 10000;
    static constexpr int MaxColumns = 64;

    static const QStringList &headers();
    static QList<int> defaultColumnWidths();

    // The empty grid: headers and DefaultRowCount - 1 empty rows.
    PositionsGrid();
    // Headers and rows - 1 empty rows (at least the header row).
    explicit PositionsGrid(int rows);

    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const { return ColumnCount; }
    // Empty text outside the matrix.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text); // ignored outside the matrix

    void setRowCount(int rows);           // at least 1 (the header row); new rows are empty
    void insertRow(int before);           // an empty row; before == rowCount() appends
    void removeRow(int row);              // the header row stays
    // Appends a position after the last row that has a description, growing the grid when needed
    // so that one empty row always follows. Returns the row written.
    int appendPosition(const QString &datum, const QString &ziffer, const QString &beschreibung,
                       const QString &faktor, const QString &anzahl, const QString &preis);

    QList<int> columnWidths() const { return m_colWidths; }
    void setColumnWidths(const QList<int> &widths); // padded/cut to ColumnCount
    QList<int> rowHeights() const { return m_rowHeights; }
    void setRowHeights(const QList<int> &heights);  // padded/cut to rowCount()

    // A data row counts as a position when its description is not empty.
    bool isPosition(int row) const;
    QList<int> positionRows() const;

    QByteArray toBlob() const;
    // Reads a blob; nullopt with a German error text for anything that is not a positions matrix.
    static std::optional<PositionsGrid> fromBlob(const QByteArray &blob, QString *error = nullptr);

    // Fees and expenses of the invoice, computed as the editor does:
    //  - rows whose "Anzahl" as a whole number is above 0 count;
    //  - factor = "Faktor" as a single-precision number, 0 (or empty) counting as 1;
    //  - price = "Preis" rounded to four decimals; line = Anzahl x price x factor;
    //  - a fee number beginning with X, P, F or * (any case) is an expense, anything else a fee;
    //  - the total is rounded once, the lines are not rounded before summing.
    struct Totals {
        Money fees;
        Money expenses;
        Money total;
    };
    Totals totals() const;
    // As totals(), and writes each non-zero line into its "Gesamt" cell with two decimals.
    Totals computeLineTotals();

    static bool isExpenseNumber(const QString &ziffer);
    // Cell numbers as the editor writes them ("19,99"); a point is read as well ("19.99").
    // Anything that is not a number reads as 0.
    static double cellNumber(const QString &text);
    static int cellInteger(const QString &text);
    // "19,99" for (19.99, 2).
    static QString numberText(double value, int decimals);

private:
    double lineOf(int row, bool *counts) const;

    QList<QStringList> m_cells;
    QList<int> m_colWidths;
    QList<int> m_rowHeights;
};
