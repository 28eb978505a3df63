/*
 * Implements the diagnosis, insurer and doctor catalogues as free functions, one namespace each,
 * over tables of the data module. Bulk activate, deactivate and clear run SQL through
 * CatalogueBulk after a confirmation. Export reads the table with a DbQuery in a fixed order and
 * writes one XML element per row via CatalogueXmlWriter. Import describes the format (root, list,
 * key element and field, and an apply function that fills one row from one XML entry) and hands it
 * to CatalogueBulk::importFile. The dialog variants ask for the file and report the result.
 */
#include "catalogues/DirectoryCatalogues.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "catalogues/CatalogueWindows.h"
#include "catalogues/PositionsTarget.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"

namespace {

// Exports through the save dialog and shows the result.
bool exportWithDialog(const QString &title, const QString &proposed, bool (*write)(const QString &, QString *),
                      const QString &instruction, const QString &directory, const QString &entries)
{
    // An empty name means the dialog was cancelled, so nothing is written and false is returned.
    const QString file = CatalogueBulk::askExportFile(title, proposed);
    if (file.isEmpty())
        return false;
    QString error;
    if (!write(file, &error)) {
        dialogs().message(error, DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
    // The file name is HTML-escaped because the message is rich text with markup around it.
    CatalogueBulk::showExported(
        instruction, QStringLiteral("Das %1 wurden in eine Datendatei im XML-Format gespeichert:<br><br><b>").arg(directory)
                         + file.toHtmlEscaped() + QStringLiteral("</b><br><br>")
                         + QStringLiteral("Über die Importfunktion können Sie hieraus die gespeicherten %1 später "
                                          "wieder einlesen oder in andere Praxen übernehmen.")
                               .arg(entries));
    return true;
}

// Integer keys compare by value ("05" is 5); other text as it is.
QString integerKey(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(v) : text.toCaseFolded();
}

// An integer element; missing or not a number gives the fallback, and so does a value outside
// the column's range.
qint64 integerOf(const CatalogueXmlItem &item, const QString &element, qint64 min, qint64 max, qint64 fallback)
{
    // For example, with the range 0 to 6, a file value of 9 gives the fallback and does not store
    // 9.
    const std::optional<qint64> v = item.integer(element);
    return v && *v >= min && *v <= max ? *v : fallback;
}

QString textOfBlob(const DbQuery &q, const char *field)
{
    // Blob columns hold UTF-8 text; the import stores the same field with toUtf8, so text
    // round-trips.
    return QString::fromUtf8(q.asBlob(QString::fromLatin1(field)));
}

} // namespace

namespace DiagnosisCatalogue {

DbDataset &table()
{
    // Dereferences the data module's dataset, so the data module must have created it before any
    // catalogue function runs.
    return *dmData().tbDiagnosen;
}

bool activateAll()
{
    return CatalogueBulk::confirmAndRun(table(), QStringLiteral("Möchten Sie alle Diagnosen aktivieren (A=ankreuzt)?"),
                                        QStringLiteral("UPDATE diagnosen SET Aktiv=1"),
                                        QStringLiteral("Problem: Diagnosen konnten nicht aktiviert werden."));
}

bool deactivateAll()
{
    return CatalogueBulk::confirmAndRun(table(),
                                        QStringLiteral("Möchten Sie alle Diagnosen deaktivieren (A=nicht ankreuzt)?"),
                                        QStringLiteral("UPDATE diagnosen SET Aktiv=0"),
                                        QStringLiteral("Problem: Diagnosen konnten nicht deaktiviert werden."));
}

bool clearAll()
{
    return CatalogueBulk::confirmAndClear(table(), QStringLiteral("DELETE FROM diagnosen"),
                                          QStringLiteral("Problem: Diagnosen konnten nicht gelöscht werden."));
}

bool exportTo(const QString &fileName, QString *error)
{
    CatalogueXmlWriter w(QStringLiteral("TVK-Veltana-Diagnosen"));
    CatalogueExchange::writeHeader(w);
    w.startElement(QStringLiteral("Diagnosen"));
    try {
        // Ordering by group, position and number, with ID as a final tie-breaker, gives the same
        // file for the same data on every export.
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM diagnosen ORDER BY Gruppe, POSNR, Nummer, ID"));
        for (q.open(); !q.eof(); q.next()) {
            w.startElement(QStringLiteral("Diagnose"));
            w.attribute(QStringLiteral("A"), q.asBool("Aktiv") ? QStringLiteral("True") : QStringLiteral("False"));
            w.attribute(QStringLiteral("G"), QString::number(q.asInteger("Gruppe")));
            // Group goes out twice, as attribute G and as element Gruppe. The import reads only
            // the element, and an omitted 0 falls back to 0 there.
            w.attribute(QStringLiteral("P"), QString::number(q.asInteger("POSNR")));
            // The number is the import's key: written also when it is 0, so no diagnosis is lost.
            if (!q.isNull("Nummer"))
                w.alwaysNumber(QStringLiteral("Nummer"), q.asInteger("Nummer"));
            w.text(QStringLiteral("Bezeichnung"), q.asString("Bezeichnung"));
            w.number(QStringLiteral("Gruppe"), q.asInteger("Gruppe"));
            w.endElement();
        }
    } catch (const DbError &e) {
        // Returning before save means no file is written when the table cannot be read.
        if (error)
            *error = QStringLiteral("Das Diagnosenverzeichnis konnte nicht gelesen werden:\n%1").arg(e.message());
        return false;
    }
    w.endElement();
    return w.save(fileName, error);
}

bool exportWithDialog()
{
    return ::exportWithDialog(QStringLiteral("Diagnosen exportieren..."), QStringLiteral("Diagnosenverzeichnis.xml"),
                              &exportTo, QStringLiteral("Diagnosen exportiert"), QStringLiteral("Diagnosenverzeichnis"),
                              QStringLiteral("Diagnosen"));
}

CatalogueBulk::ImportResult importFrom(const QString &fileName)
{
    CatalogueBulk::ImportFormat format;
    format.rootName = QStringLiteral("TVK-Veltana-Diagnosen");
    format.listName = QStringLiteral("Diagnosen");
    format.keyElement = QStringLiteral("Nummer");
    format.keyField = QStringLiteral("Nummer");
    format.progressPrefix = QStringLiteral("Diagnose: ");
    format.normalizeKey = integerKey;
    format.apply = [](DbDataset &t, const CatalogueXmlItem &item) {
        const QString nummer = item.text(QStringLiteral("Nummer")).trimmed();
        bool ok = false;
        const qint64 n = nummer.toLongLong(&ok);
        // A missing or non-integer number throws, so the entry is not applied as a diagnosis
        // without its key.
        if (!ok)
            throw DbError(DbCode::TypeMismatch, QStringLiteral("Die Nummer \"%1\" ist keine ganze Zahl.").arg(nummer));
        t.setValue(QStringLiteral("Nummer"), n);
        t.setValue(QStringLiteral("Bezeichnung"), item.text(QStringLiteral("Bezeichnung")));
        // Group values outside the 32-bit range, or unreadable ones, are stored as 0.
        t.setValue(QStringLiteral("Gruppe"), integerOf(item, QStringLiteral("Gruppe"), INT32_MIN, INT32_MAX, 0));
    };
    return CatalogueBulk::importFile(table(), fileName, format);
}

bool importWithDialog()
{
    const QString file = CatalogueBulk::askImportFile(QStringLiteral("Diagnosen importieren..."));
    // True only when the file could be read, independent of how many entries were applied.
    return !file.isEmpty() && importFrom(file).read;
}

QString appendDiagnosis(const QString &memo, const QString &diagnosis)
{
    // An empty diagnosis, or one already in the memo, leaves the memo as it is. Otherwise entries
    // are joined with "; ", so "Husten" plus "Fieber" gives "Husten; Fieber".
    if (diagnosis.isEmpty() || memo.contains(diagnosis))
        return memo;
    return memo.isEmpty() ? diagnosis : memo + QStringLiteral("; ") + diagnosis;
}

bool takeOver(MemoTarget &target)
{
    DbDataset &t = table();
    // Without a current diagnosis there is nothing to take over.
    if (!t.isOpen() || t.recNo() < 0)
        return false;
    const QString before = target.text();
    const QString after = appendDiagnosis(before, t.asString(QStringLiteral("Bezeichnung")));
    // An unchanged text returns false without touching the target.
    if (after == before)
        return false;
    target.setText(after);
    return true;
}

void printList()
{
    // The hint is shown before printing because the printed list contains only active diagnoses.
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Hinweis: Ausdruck Diagnosenverzeichnis");
    d.content = QStringLiteral(
        "Im gedruckten Diagnosenverzeichnis sind nur die aktiven Diagnosen (Feld \"A\" angekreuzt) "
        "aufgelistet.<br><br>Sie können damit das Verzeichnis auf die in der eigenen Praxis vorhandenen Diagnosen "
        "beschränken.<br><br>(Durch Anklicken der Tabelle mit der rechten Maustaste, können Sie alle Diagnosen "
        "aktivieren/deaktivieren.)");
    d.icon = DialogIcon::Information;
    dialogs().task(d);
    printCatalogueList(QStringLiteral("Diagnosenverzeichnis"));
}

} // namespace DiagnosisCatalogue

namespace InsurerCatalogue {

DbDataset &table()
{
    return *dmData().tbsVersicherungen;
}

bool clearAll()
{
    return CatalogueBulk::confirmAndClear(table(), QStringLiteral("DELETE FROM versicherungen"),
                                          QStringLiteral("Problem: Versicherungen konnten nicht gelöscht werden."));
}

bool exportTo(const QString &fileName, QString *error)
{
    CatalogueXmlWriter w(QStringLiteral("TVK-Veltana-Versicherungen"));
    CatalogueExchange::writeHeader(w);
    w.startElement(QStringLiteral("Versicherungen"));
    try {
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM versicherungen ORDER BY Name, ID"));
        for (q.open(); !q.eof(); q.next()) {
            w.startElement(QStringLiteral("Versicherung"));
            w.text(QStringLiteral("Nummer"), q.asString("Nummer"));
            w.text(QStringLiteral("Name"), q.asString("Name"));
            w.text(QStringLiteral("Telefon"), q.asString("Telefon"));
            // The Info blob is exported under the element name Bemerkung, and the Abrechnungsart
            // column below under Gebuehrensatz. The import maps these back to the columns.
            w.text(QStringLiteral("Bemerkung"), textOfBlob(q, "Info"));
            w.number(QStringLiteral("Gruppe"), q.asInteger("Gruppe"));
            w.number(QStringLiteral("Gebuehrensatz"), q.asInteger("Abrechnungsart"));
            w.endElement();
        }
    } catch (const DbError &e) {
        if (error)
            *error = QStringLiteral("Das Versicherungsverzeichnis konnte nicht gelesen werden:\n%1").arg(e.message());
        return false;
    }
    w.endElement();
    return w.save(fileName, error);
}

bool exportWithDialog()
{
    return ::exportWithDialog(QStringLiteral("Versicherungen exportieren..."),
                              QStringLiteral("Versicherungsverzeichnis.xml"), &exportTo,
                              QStringLiteral("Versicherungen exportiert"), QStringLiteral("Versicherungsverzeichnis"),
                              QStringLiteral("Versicherungen"));
}

CatalogueBulk::ImportResult importFrom(const QString &fileName)
{
    CatalogueBulk::ImportFormat format;
    format.rootName = QStringLiteral("TVK-Veltana-Versicherungen");
    format.listName = QStringLiteral("Versicherungen");
    format.keyElement = QStringLiteral("Name");
    format.keyField = QStringLiteral("Name");
    format.progressPrefix = QStringLiteral("Versicherung: ");
    format.apply = [](DbDataset &t, const CatalogueXmlItem &item) {
        t.setValue(QStringLiteral("Nummer"), item.text(QStringLiteral("Nummer")));
        t.setValue(QStringLiteral("Name"), item.text(QStringLiteral("Name")));
        const QString info = item.text(QStringLiteral("Bemerkung"));
        // An empty remark stores NULL, not an empty blob.
        if (info.isEmpty())
            t.setNull(QStringLiteral("Info"));
        else
            t.setValue(QStringLiteral("Info"), info.toUtf8());
        t.setValue(QStringLiteral("Telefon"), item.text(QStringLiteral("Telefon")));
        // Group is limited to the 16-bit range, and anything outside it becomes 0.
        t.setValue(QStringLiteral("Gruppe"), integerOf(item, QStringLiteral("Gruppe"), INT16_MIN, INT16_MAX, 0));
        // Only the fee groups the program knows; anything else bills the standard price.
        t.setValue(QStringLiteral("Abrechnungsart"), integerOf(item, QStringLiteral("Gebuehrensatz"), 0, 6, 0));
    };
    return CatalogueBulk::importFile(table(), fileName, format);
}

bool importWithDialog()
{
    const QString file = CatalogueBulk::askImportFile(QStringLiteral("Versicherungen importieren..."));
    return !file.isEmpty() && importFrom(file).read;
}

void printList()
{
    printCatalogueList(QStringLiteral("Versicherungsverzeichnis"));
}

} // namespace InsurerCatalogue

namespace DoctorCatalogue {

DbDataset &table()
{
    return *dmData().tbsAerzte;
}

bool clearAll()
{
    return CatalogueBulk::confirmAndClear(table(), QStringLiteral("DELETE FROM aerzte"),
                                          QStringLiteral("Problem: Ärzte konnten nicht gelöscht werden."));
}

void printList()
{
    printCatalogueList(QStringLiteral("Ärzteverzeichnis"));
}

QStringList salutations()
{
    return {QStringLiteral("Sehr geehrter Herr Kollege"), QStringLiteral("Sehr geehrte Frau Kollegin"),
            QStringLiteral("Sehr geehrte Damen und Herren"), QStringLiteral("Guten Tag Herr"),
            QStringLiteral("Guten Tag Frau"), QStringLiteral("Lieber verehrter Herr Kollege"),
            QStringLiteral("Liebe verehrte Frau Kollegin"), QStringLiteral("Moin, moin"), QStringLiteral("Hallo"),
            QStringLiteral("Lieber"), QStringLiteral("Liebe")};
}

} // namespace DoctorCatalogue
