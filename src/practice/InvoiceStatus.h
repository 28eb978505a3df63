#pragma once

#include <QString>

// The ten payment statuses of an invoice (the `Status` column of `rechnungen`).
namespace InvoiceStatus {
constexpr int Open = 0;
constexpr int Paid = 6;
constexpr int PaidCash = 7;
constexpr int Cancelled = 9;
constexpr int Count = 10;
} // namespace InvoiceStatus

// Two-letter code ("M1", "ST"; a single space for 0); empty for numbers outside 0..9.
QString StatusCode(int status);
// Display name ("Offen", "Storniert"); empty outside 0..9.
QString StatusName(int status);
// Number of a code, compared exactly; anything else (the space included) gives 0.
int StatusIndex(const QString &code);
// The item text of the payment dialog ("Bar bezahlt" where the name says "Bar Bezahlt").
QString StatusChoiceText(int status);
