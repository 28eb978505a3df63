#pragma once

#include "catalogues/CatalogueBulk.h"
#include "catalogues/ServiceLookup.h"

#include <QString>
#include <QStringList>

class DbDataset;
class PositionsTarget;

// The service catalogue's commands on the data module's `leistungen` table, reachable without
// its window.
namespace ServiceCatalogue {

DbDataset &table(); // dmData().tbLeistungen

// Tools menu: each asks first and refreshes the table afterwards.
bool activateAll();
bool deactivateAll();
// Copies the price of price group 1 (GebüH min) or 2 (GebüH max) into Preis, for the services
// that have such a price.
bool priceFromGroup(int group);
bool clearAll();

// XML exchange. exportTo writes the file (false with error text); exportWithDialog asks for the
// file, writes it and shows the result. importFrom merges a file into the catalogue.
bool exportTo(const QString &fileName, QString *error);
bool exportWithDialog();
CatalogueBulk::ImportResult importFrom(const QString &fileName);
bool importWithDialog();

// Takes the service `nummer` into the target's current row with the target's billing kind: Ziffer,
// description, Faktor and Anzahl 1, Preis unless the price is 0; keeps an empty row at the end,
// moves to the next row and recomputes the total. False (and nothing changed) when the billing
// kind selects no price or no service was found.
bool takeOver(const QString &nummer, PositionsTarget &target);

// The price-group names of the "Gebührensätze" page.
QStringList priceGroupNames();              // from the practice settings, 6 names
void setPriceGroupNames(const QStringList &names); // into the practice settings (not saved)
bool savePriceGroupNames(const QStringList &names); // into the practice settings and saved
enum class PriceGroupPreset { Heilpraktiker = 1, Eigene = 2 };
QStringList presetNames(PriceGroupPreset preset);

// "Liste drucken": the notice about active services, then the list job ("Leistungsverzeichnis A"
// or "Leistungsverzeichnis B") through the list printing seam.
void printList(bool variantB);

// Texts of a cell written by the take-over: two decimals with a decimal comma.
QString twoDecimals(double value);
QString twoDecimals(Money value);

} // namespace ServiceCatalogue
