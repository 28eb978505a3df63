/*
 * Implements the service catalogue's commands on the leistungen table. The bulk updates go through
 * CatalogueBulk's confirmation helpers. The XML export and import map the file's price elements
 * Preis and P1..P6 onto the columns Preis and Preis1..Preis6. The rest covers taking one looked-up
 * service over into an invoice positions grid, the price-group names kept in the practice
 * settings, and the list print. Export and import share priceElements and priceField by index, so
 * element i of the file belongs to column i of the table. takeOver gets its row from LookupService
 * and writes its cell texts through twoDecimals.
 */
#include "catalogues/ServiceCatalogue.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "catalogues/CatalogueWindows.h"
#include "catalogues/PositionsTarget.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "db/TdmData.h"
#include "practice/TVKPraxis.h"

#include <cmath>

namespace ServiceCatalogue {

namespace {
// Prices beyond this are not amounts a practice bills; such values in a file are ignored.
constexpr double MaxPrice = 1e9;
// Bound for an imported Faktor, compared with the absolute value, so values from -1000 to 1000
// pass and anything else becomes 1.0.
constexpr double MaxFactor = 1000.0;

// File element names by price index: index 0 is "Preis" and 1..6 are "P1".."P6". The list is built
// once, on first use.
const QStringList &priceElements()
{
    static const QStringList names = {QStringLiteral("Preis"), QStringLiteral("P1"), QStringLiteral("P2"),
                                      QStringLiteral("P3"),    QStringLiteral("P4"), QStringLiteral("P5"),
                                      QStringLiteral("P6")};
    return names;
}

// Table column for the same index: 0 gives "Preis" and 3 gives "Preis3", so priceElements()[3]
// "P3" pairs with column Preis3.
QString priceField(int i)
{
    return i == 0 ? QStringLiteral("Preis") : QStringLiteral("Preis%1").arg(i);
}
} // namespace

DbDataset &table()
{
    return *dmData().tbLeistungen;
}

bool activateAll()
{
    return CatalogueBulk::confirmAndRun(table(), QStringLiteral("Möchten Sie alle Leistungen aktivieren (A=ankreuzt)?"),
                                        QStringLiteral("UPDATE leistungen SET Aktiv=1"),
                                        QStringLiteral("Problem: Leistungen konnten nicht aktiviert werden."));
}

bool deactivateAll()
{
    return CatalogueBulk::confirmAndRun(table(),
                                        QStringLiteral("Möchten Sie alle Leistungen deaktivieren (A=nicht ankreuzt)?"),
                                        QStringLiteral("UPDATE leistungen SET Aktiv=0"),
                                        QStringLiteral("Problem: Leistungen konnten nicht deaktiviert werden."));
}

bool priceFromGroup(int group)
{
    // Any group other than 1 or 2 returns false without asking and without touching the table.
    if (group != 1 && group != 2)
        return false;
    const QString question = group == 1
        ? QStringLiteral("Möchten Sie für alle Leistungen den Preis der GebüH min übernehmen?")
        : QStringLiteral("Möchten Sie für alle Leistungen den Preis der GebüH max übernehmen?");
    // Services without a price in that group keep their own price instead of losing it.
    const QString sql = group == 1
        ? QStringLiteral("UPDATE leistungen SET Preis=Preis1 WHERE Preis1 IS NOT NULL AND Preis1<>0")
        : QStringLiteral("UPDATE leistungen SET Preis=Preis2 WHERE Preis2 IS NOT NULL AND Preis2<>0");
    return CatalogueBulk::confirmAndRun(table(), question, sql,
                                        QStringLiteral("Problem: Leistungen konnten nicht geändert werden."));
}

bool clearAll()
{
    return CatalogueBulk::confirmAndClear(table(), QStringLiteral("DELETE FROM leistungen"),
                                          QStringLiteral("Problem: Leistungen konnten nicht gelöscht werden."));
}

bool exportTo(const QString &fileName, QString *error)
{
    // Uses the same root name as importFrom's format.rootName.
    CatalogueXmlWriter w(QStringLiteral("TVK-Veltana-Leistungen"));
    CatalogueExchange::writeHeader(w);
    // Preisgruppen records the practice's names for the six groups next to the fixed "Preis".
    w.startElement(QStringLiteral("Preisgruppen"));
    w.text(QStringLiteral("Preis"), QStringLiteral("Preis"));
    for (int i = 1; i <= 6; ++i)
        w.text(QStringLiteral("P%1").arg(i), Praxis().PriceGroupName(i));
    w.endElement();
    w.startElement(QStringLiteral("Leistungen"));
    try {
        // Sorting by group, position, number and ID gives the same element order on every export
        // of unchanged data.
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM leistungen ORDER BY Gruppe, POSNR, Nummer, ID"));
        for (q.open(); !q.eof(); q.next()) {
            w.startElement(QStringLiteral("Leistung"));
            w.attribute(QStringLiteral("A"), q.asBool("Aktiv") ? QStringLiteral("True") : QStringLiteral("False"));
            w.attribute(QStringLiteral("G"), QString::number(q.asInteger("Gruppe")));
            w.attribute(QStringLiteral("P"), QString::number(q.asInteger("POSNR")));
            w.text(QStringLiteral("Ziffer"), q.asString("Nummer"));
            w.text(QStringLiteral("Bezeichnung"), q.asString("Bezeichnung"));
            w.text(QStringLiteral("Beschreibung"), q.asString("Beschreibung"));
            w.number(QStringLiteral("Faktor"), q.asFloat("Faktor"));
            // Writes all seven price columns: i=2 writes element "P2" from column Preis2.
            for (int i = 0; i <= 6; ++i)
                w.money(priceElements()[i], q.asMoney(priceField(i)));
            w.endElement();
        }
    } catch (const DbError &e) {
        if (error)
            *error = QStringLiteral("Das Leistungsverzeichnis konnte nicht gelesen werden:\n%1").arg(e.message());
        return false;
    }
    // Closes the Leistungen list opened before the query.
    w.endElement();
    return w.save(fileName, error);
}

bool exportWithDialog()
{
    const QString file = CatalogueBulk::askExportFile(QStringLiteral("Leistungen exportieren..."),
                                                      QStringLiteral("Leistungsverzeichnis.xml"));
    if (file.isEmpty())
        return false;
    QString error;
    if (!exportTo(file, &error)) {
        dialogs().message(error, DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
    // Reached only when the file was written.
    CatalogueBulk::showExported(
        QStringLiteral("Leistungen exportiert"),
        QStringLiteral("Das Leistungsverzeichnis wurden in eine Datendatei im XML-Format gespeichert:<br><br><b>")
            + file.toHtmlEscaped() + QStringLiteral("</b><br><br>")
            + QStringLiteral("Über die Importfunktion können Sie hieraus die gespeicherten Leistungen später wieder "
                             "einlesen oder in andere Praxen übernehmen."));
    return true;
}

CatalogueBulk::ImportResult importFrom(const QString &fileName)
{
    CatalogueBulk::ImportFormat format;
    format.rootName = QStringLiteral("TVK-Veltana-Leistungen");
    format.listName = QStringLiteral("Leistungen");
    format.keyElement = QStringLiteral("Ziffer");
    format.keyField = QStringLiteral("Nummer");
    format.progressPrefix = QStringLiteral("Leistung: ");
    // Applied to each imported item; the table's Nummer is filled from the file's Ziffer, which is
    // also the key the format matches on.
    format.apply = [](DbDataset &t, const CatalogueXmlItem &item) {
        t.setValue(QStringLiteral("Nummer"), item.text(QStringLiteral("Ziffer")));
        t.setValue(QStringLiteral("Bezeichnung"), item.text(QStringLiteral("Bezeichnung")));
        t.setValue(QStringLiteral("Beschreibung"), item.text(QStringLiteral("Beschreibung")));
        const std::optional<double> faktor = item.number(QStringLiteral("Faktor"));
        // A missing or out-of-range factor gives 1.0: 2.3 is kept, 5000 becomes 1.0.
        t.setValue(QStringLiteral("Faktor"), faktor && std::fabs(*faktor) <= MaxFactor ? *faktor : 1.0);
        for (int i = 0; i <= 6; ++i) {
            // A missing price becomes -1 and, like any negative value or one above MaxPrice, is
            // skipped, so that column keeps the value the dataset already holds; 12.5 in P3 sets
            // Preis3.
            const double v = item.number(priceElements()[i]).value_or(-1.0);
            if (v >= 0 && v <= MaxPrice)
                t.setValue(priceField(i), Money::fromDouble(v));
        }
    };
    return CatalogueBulk::importFile(table(), fileName, format);
}

bool importWithDialog()
{
    const QString file = CatalogueBulk::askImportFile(QStringLiteral("Leistungen importieren..."));
    if (file.isEmpty())
        return false;
    // Only the read flag of the import result is reported.
    return importFrom(file).read;
}

QString twoDecimals(double value)
{
    // 1.5 formats as "1.50" and becomes "1,50".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString twoDecimals(Money value)
{
    // The sign is handled apart so the cent part is zero-padded on the magnitude: cents -705 gives
    // abs 705, "7,05", then "-7,05".
    const qint64 cents = value.roundedToCents().raw() / 100;
    const qint64 abs = cents < 0 ? -cents : cents;
    const QString s = QStringLiteral("%1,%2").arg(abs / 100).arg(abs % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + s : s;
}

bool takeOver(const QString &nummer, PositionsTarget &target)
{
    // An unknown number, or a billing kind without a price column, yields a not-found result and
    // leaves the grid untouched.
    const TLeistungsdaten s = LookupService(nummer, target.billingKind());
    if (!s.found())
        return false;
    const int row = target.currentRow();
    // Row 0 holds the headers, so a current row below 1 has nothing to fill.
    if (row < 1)
        return false;
    target.setCell(row, PositionsGrid::ColZiffer, nummer);
    target.setCell(row, PositionsGrid::ColBeschreibung, s.Bezeichnung);
    target.setCell(row, PositionsGrid::ColFaktor, twoDecimals(double(s.Faktor)));
    target.setCell(row, PositionsGrid::ColAnzahl, QStringLiteral("1"));
    // A zero price leaves whatever the Preis cell already held.
    if (!s.Preis.isZero())
        target.setCell(row, PositionsGrid::ColPreis, twoDecimals(s.Preis));
    // When the filled row is the second to last, a row is inserted before the last: with 5 rows
    // and row 3 filled, a row goes in at 4 and the cursor moves to row 4 in the Ziffer column.
    if (row == target.rowCount() - 2)
        target.insertRow(target.rowCount() - 1);
    target.setCurrentCell(row + 1, PositionsGrid::ColZiffer);
    // The total is recomputed only after all cells are set.
    target.recomputeTotal();
    return true;
}

QStringList priceGroupNames()
{
    QStringList names;
    for (int i = 1; i <= 6; ++i)
        names << Praxis().PriceGroupName(i);
    return names;
}

void setPriceGroupNames(const QStringList &names)
{
    TVKPraxis &p = Praxis();
    QString *fields[] = {&p.Preisgruppe1, &p.Preisgruppe2, &p.Preisgruppe3,
                         &p.Preisgruppe4, &p.Preisgruppe5, &p.Preisgruppe6};
    // A shorter list leaves the remaining groups empty, since QStringList::value returns an empty
    // string out of range; names past the sixth are ignored.
    for (int i = 0; i < 6; ++i)
        *fields[i] = names.value(i);
}

bool savePriceGroupNames(const QStringList &names)
{
    setPriceGroupNames(names);
    // Returns the result of saving the practice settings.
    return Praxis().Save();
}

QStringList presetNames(PriceGroupPreset preset)
{
    // Any preset other than Heilpraktiker gives the generic names.
    if (preset == PriceGroupPreset::Heilpraktiker)
        return {QStringLiteral("GebüHmin"), QStringLiteral("GebüHmax"), QStringLiteral("PKV 1"),
                QStringLiteral("PKV 2"),    QStringLiteral("Beihilfe"), QStringLiteral("Post B")};
    return {QStringLiteral("Preis 1"), QStringLiteral("Preis 2"), QStringLiteral("Preis 3"),
            QStringLiteral("Preis 4"), QStringLiteral("Preis 5"), QStringLiteral("Preis 6")};
}

void printList(bool variantB)
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Hinweis: Ausdruck Leistungsverzeichnis");
    d.content = QStringLiteral(
        "Im gedruckten Leistungsverzeichnis sind nur die aktivierten Leistungen (Feld \"A\" angekreuzt) "
        "aufgelistet.<br><br>Sie können damit das Verzeichnis auf die in der eigenen Praxis vorhandenen Leistungen "
        "beschränken.<br><br>(Durch Anklicken der Tabelle mit der rechten Maustaste, können Sie alle Leistungen "
        "aktivieren/deaktivieren.)");
    d.icon = DialogIcon::Information;
    // The notice's answer is not read; the list job always follows it.
    dialogs().task(d);
    printCatalogueList(variantB ? QStringLiteral("Leistungsverzeichnis B") : QStringLiteral("Leistungsverzeichnis A"));
}

} // namespace ServiceCatalogue
