#pragma once

#include "util/Money.h"

#include <QString>
#include <QVariant>

class DbDataset;

// Record rules of the catalogue tables, attached to the data module's datasets:
//   leistungen: new row Faktor 1 and active; before post Gruppe/POSNR from Nummer, a Faktor below
//               0.1 becomes 1, zero prices Preis and Preis1..Preis6 become empty (Preis7/8 stay);
//   diagnosen:  new row active.
// Start-up calls it once after creating the data module; tests after each resetDmData().
void installCatalogueRules();
void applyServiceRules(DbDataset &leistungen);   // the before-post rule alone
void applyServiceDefaults(DbDataset &leistungen); // the new-row rule alone

// The service's invoice amount ("Rechnung"): Preis x Faktor, a missing Faktor counting as 1,
// to four decimals. The stored values as the engine holds them (raw money, double or null).
Money serviceInvoiceAmount(const QVariant &preis, const QVariant &faktor);
// The calculated column `Rechnungsbetrag` of the current row (or edit buffer) of `leistungen`.
Money Rechnungsbetrag(const DbDataset &leistungen);

// The price column a billing kind selects: 0 -> "Preis", 1..8 -> "Preis1".."Preis8"; empty otherwise.
QString priceColumnOf(int billingKind);
