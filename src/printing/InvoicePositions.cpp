/*
 * Builds and fills the tbRPos position table for printing an invoice. loadInvoice fills the
 * invoice record, reads the invoice's stored positions blob, turns it into a PositionsGrid and
 * hands it to fill(), then fills the patient record from the invoice's patient. fill() turns each
 * described grid row into one typed table row.
 */
#include "printing/InvoicePositions.h"

#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "practice/TVKPatient.h"
#include "practice/TVKRechnung.h"

#include <cmath>

namespace InvoicePositions {

std::unique_ptr<MemoryTable> createTable()
{
    using F = MemoryTable::Field;
    const QMetaType text = QMetaType::fromType<QString>();
    const QMetaType money = QMetaType::fromType<Money>();
    return std::make_unique<MemoryTable>(QStringLiteral("tbRPos"),
                                         QList<F>{F{QStringLiteral("Datum"), text, 0},
                                                  F{QStringLiteral("Ziffer"), text, 0},
                                                  F{QStringLiteral("Beschreibung"), text, 0},
                                                  F{QStringLiteral("Anzahl"), QMetaType::fromType<int>(), 0},
                                                  F{QStringLiteral("Faktor"), QMetaType::fromType<double>(), 0},
                                                  F{QStringLiteral("Betrag"), money, 0},
                                                  F{QStringLiteral("Gesamtbetrag"), money, 0}},
                                         QStringLiteral("Rechnungspositionen"));
}

int fill(MemoryTable &table, const PositionsGrid &grid)
{
    table.clear();
    QString lastDate;
    // Row 0 of the grid is never read; positions start at row 1.
    for (int row = 1; row < grid.rowCount(); ++row) {
        const QString date = grid.cell(row, PositionsGrid::ColDatum);
        // The date is remembered even from rows skipped below for lack of a description, so it
        // carries on to the next described rows.
        if (!date.isEmpty())
            lastDate = date;
        const QString text = grid.cell(row, PositionsGrid::ColBeschreibung);
        if (text.isEmpty())
            continue;
        const int count = PositionsGrid::cellInteger(grid.cell(row, PositionsGrid::ColAnzahl));
        double factor = PositionsGrid::cellNumber(grid.cell(row, PositionsGrid::ColFaktor));
        if (factor == 0.0)
            factor = 1.0;
        const Money amount = Money::fromDouble(PositionsGrid::cellNumber(grid.cell(row, PositionsGrid::ColPreis)));
        // Example: price 10.50, Anzahl 2 and an empty factor (taken as 1) give a Gesamtbetrag of
        // 21.00.
        const Money total = amount * (double(count) * factor);
        QString ziffer = grid.cell(row, PositionsGrid::ColZiffer);
        ziffer.replace(QLatin1Char(','), QLatin1Char('.'));
        // A row the table refuses is left out; the others still print.
        table.append({lastDate, ziffer, text, count, factor, QVariant::fromValue(amount), QVariant::fromValue(total)});
    }
    // Only moves the cursor to the first row; the table must still be opened before eof() turns
    // false.
    table.first();
    return table.rowCount();
}

bool loadInvoice(DbConnection &db, qint64 invoiceId, MemoryTable &table, QString *error)
{
    table.clear();
    if (!Rechnung().Fill(db, invoiceId)) {
        // An id of -1 resets the patient record, so it matches the missing invoice.
        FillPatientRecord(db, -1);
        return false;
    }
    try {
        DbQuery q(db, QStringLiteral("SELECT Leistungen FROM rechnungen WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), invoiceId);
        // No row or an empty blob leaves the table as cleared above, with no error set.
        const QByteArray blob = q.openFirst() ? q.asBlob(0) : QByteArray();
        q.close();
        if (!blob.isEmpty()) {
            QString why;
            if (const std::optional<PositionsGrid> grid = PositionsGrid::fromBlob(blob, &why))
                fill(table, *grid);
            else if (error)
                *error = why;
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
    }
    // Reached also after a read error, so the invoice still prints with its records and true is
    // returned; only *error tells of the lost positions.
    FillPatientRecord(db, Rechnung().PatientID);
    return true;
}

} // namespace InvoicePositions
