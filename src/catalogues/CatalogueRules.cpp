/*
 * Holds the record hooks and price helpers of the service and diagnosis tables.
 * installCatalogueRules attaches the new-row and before-post functions to the data module's
 * datasets. The amount helpers compute Preis times Faktor from the stored values.
 */
#include "catalogues/CatalogueRules.h"

#include "db/DbDataset.h"
#include "db/Schema.h"
#include "db/TdmData.h"

#include <cmath>

void applyServiceDefaults(DbDataset &t)
{
    t.setValue(QStringLiteral("Faktor"), 1.0);
    t.setValue(QStringLiteral("Aktiv"), true);
}

void applyServiceRules(DbDataset &t)
{
    const Schema::ServicePosition pos = Schema::servicePositionOf(t.asString(QStringLiteral("Nummer")));
    t.setValue(QStringLiteral("Gruppe"), pos.gruppe);
    t.setValue(QStringLiteral("POSNR"), pos.posnr);
    // An empty factor counts as 0 here, so it becomes 1 like any factor too small to mean anything.
    if (!(t.asFloat(QStringLiteral("Faktor")) >= 0.1))
        t.setValue(QStringLiteral("Faktor"), 1.0);
    static const QStringList emptiedWhenZero = {
        QStringLiteral("Preis"),  QStringLiteral("Preis1"), QStringLiteral("Preis2"), QStringLiteral("Preis3"),
        QStringLiteral("Preis4"), QStringLiteral("Preis5"), QStringLiteral("Preis6")};
    // A null price stays null; only a stored zero is emptied. E.g. 0,00 in Preis3 becomes null,
    // while 12,50 stays.
    for (const QString &f : emptiedWhenZero)
        if (!t.isNull(f) && t.asMoney(f).isZero())
            t.setNull(f);
}

void installCatalogueRules()
{
    TdmData &dm = dmData();
    // Plain assignment replaces any earlier hook, so calling this again sets the same hooks rather
    // than adding more.
    dm.tbLeistungen->onNewRecord = applyServiceDefaults;
    dm.tbLeistungen->onBeforePost = applyServiceRules;
    dm.tbDiagnosen->onNewRecord = [](DbDataset &t) { t.setValue(QStringLiteral("Aktiv"), true); };
}

Money serviceInvoiceAmount(const QVariant &preis, const QVariant &faktor)
{
    const Money price = preis.isNull() ? Money() : Money::fromRaw(preis.toLongLong());
    double f = faktor.isNull() ? 1.0 : faktor.toDouble();
    // A NaN or infinite stored factor is treated like a missing one, so the amount is the plain
    // price.
    if (!std::isfinite(f))
        f = 1.0;
    return price * f;
}

Money Rechnungsbetrag(const DbDataset &t)
{
    return serviceInvoiceAmount(t.value(QStringLiteral("Preis")), t.value(QStringLiteral("Faktor")));
}

QString priceColumnOf(int billingKind)
{
    if (billingKind == 0)
        return QStringLiteral("Preis");
    // E.g. 3 gives "Preis3"; 9 or -1 give an empty name, which callers have to check.
    if (billingKind >= 1 && billingKind <= 8)
        return QStringLiteral("Preis%1").arg(billingKind);
    return QString();
}
