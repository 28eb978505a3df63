#pragma once

#include "printing/MemoryTable.h"

#include <QString>
#include <memory>

class DbConnection;
class PositionsGrid;

// The in-memory position table `tbRPos` the invoice templates walk (band "Rechnungspositionen"),
// made from an invoice's stored positions grid.
namespace InvoicePositions {

// Fields Datum, Ziffer, Beschreibung (texts), Anzahl (int), Faktor (double), Betrag and
// Gesamtbetrag (Money). The texts take any length: a position must never drop off a printed
// invoice because its description is long.
std::unique_ptr<MemoryTable> createTable();

// Replaces the table's rows by the grid's positions: rows without a description are left out, a
// missing date is the one of the nearest row above that has one, "," in the fee number becomes ".",
// the factor counts as 1 when it is empty, 0 or not a number (as in the invoice's own total), and
// Gesamtbetrag = Anzahl x Betrag x Faktor. Returns the number of rows.
int fill(MemoryTable &table, const PositionsGrid &grid);

// Loads one invoice for printing: the invoice record (Rechnung()), the position table and the
// patient and doctor records. A positions blob that cannot be read leaves the table empty and
// sets *error (German). False when there is no such invoice (all records then reset, table empty).
bool loadInvoice(DbConnection &db, qint64 invoiceId, MemoryTable &table, QString *error = nullptr);

} // namespace InvoicePositions
