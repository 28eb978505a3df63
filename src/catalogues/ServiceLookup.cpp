/*
 * Looks a service up in the Leistungen table by fee number and copies its designation, its factor
 * and the price of the column chosen by the billing kind into a TLeistungsdaten. The second
 * overload runs the same lookup on the data module's database.
 */
#include "catalogues/ServiceLookup.h"

#include "catalogues/CatalogueRules.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"

TLeistungsdaten LookupService(DbConnection &db, const QString &nummer, int billingKind)
{
    TLeistungsdaten result;
    const QString column = priceColumnOf(billingKind);
    if (column.isEmpty() || !db.isOpen())
        return result;
    // Both spellings are bound, so "19.1" matches a stored "19,1" and the other way round; ORDER
    // BY ID makes the lowest ID win.
    QString komma = nummer;
    komma.replace(QLatin1Char('.'), QLatin1Char(','));
    QString punkt = nummer;
    punkt.replace(QLatin1Char(','), QLatin1Char('.'));
    try {
        // The column comes from the fixed list of price columns, never from outside text.
        DbQuery q(db, QStringLiteral("SELECT Faktor, Bezeichnung, %1 AS PreisAW FROM Leistungen "
                                     "WHERE Nummer=:NummerKomma OR Nummer=:NummerPunkt ORDER BY ID")
                          .arg(column));
        q.bind(QStringLiteral("NummerKomma"), komma);
        q.bind(QStringLiteral("NummerPunkt"), punkt);
        if (!q.openFirst())
            return result;
        result.Bezeichnung = q.asString("Bezeichnung");
        result.Faktor = q.isNull("Faktor") ? 1.0f : float(q.asFloat("Faktor"));
        result.Preis = q.asMoney("PreisAW");
    } catch (const DbError &) {
        // Any database error yields a fresh, unfound result, dropping fields already copied.
        return TLeistungsdaten();
    }
    return result;
}

TLeistungsdaten LookupService(const QString &nummer, int billingKind)
{
    return LookupService(dmData().DataBase, nummer, billingKind);
}
