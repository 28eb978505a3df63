#pragma once

#include "catalogues/CatalogueXml.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class DbDataset;

// What the catalogue windows share: bulk statements behind a question, emptying a table, the import
// of an exchange file into a table, and the notices around an export.
namespace CatalogueBulk {

// Asks yes/no (after a beep, titled with the program title); on yes runs the statement in one
// transaction, shows the failure text when it fails, and refreshes the table. True when it ran.
bool confirmAndRun(DbDataset &table, const QString &question, const QString &sql, const QString &failure);
// The warning task dialog "Tabelle wirklich löschen?"; only "Löschen" runs the statement.
bool confirmAndClear(DbDataset &table, const QString &sql, const QString &failure);
// Runs one statement in a transaction and refreshes the table; shows the failure text on error.
bool runStatement(DbDataset &table, const QString &sql, const QString &failure);

struct ImportFormat {
    QString rootName;        // e.g. "TVK-Veltana-Leistungen"
    QString listName;        // e.g. "Leistungen"
    QString keyElement;      // the entry's key element, e.g. "Ziffer"
    QString keyField;        // the table's key column, e.g. "Nummer"
    QString progressPrefix;  // e.g. "Leistung: "
    // Makes the key comparable (default: the text without regard to case). Applied to the entry's
    // key and to the stored column's text alike.
    std::function<QString(const QString &)> normalizeKey;
    // Fills the row being edited or appended from the entry; may throw DbError.
    std::function<void(DbDataset &, const CatalogueXmlItem &)> apply;
};

struct ImportResult {
    bool read = false;       // the file was usable
    int inserted = 0;
    int updated = 0;
    int skipped = 0;         // entries without key
    QStringList failures;    // "key: reason" of the entries whose row could not be saved
};

// Reads the file and merges its entries into the table: the row whose key equals the entry's key
// without regard to case is edited, else a row is appended; the table's own record rules apply.
// An unreadable or malformed file, or one with another root, changes nothing and shows why.
// Entries that fail to save are left out; one notice at the end lists them. All in one transaction.
ImportResult importFile(DbDataset &table, const QString &fileName, const ImportFormat &format);

// The save dialog of an export; empty when cancelled. The name gets ".xml" when it has no extension.
QString askExportFile(const QString &title, const QString &proposedName);
// The open dialog of an import; empty when cancelled.
QString askImportFile(const QString &title);
// The information after an export.
void showExported(const QString &instruction, const QString &content);

} // namespace CatalogueBulk
