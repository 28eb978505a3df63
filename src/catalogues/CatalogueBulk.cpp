/*
 * Bulk operations on a catalogue table behind a DbDataset: running a confirmed SQL statement
 * inside a transaction, clearing a table after a warning, importing an XML file by key, and asking
 * for export and import file names. Each path that writes first posts any edit left open in the
 * table, and refreshes the table afterwards while ignoring refresh errors. The import updates the
 * row whose key matches and appends the rest, all in one transaction, and collects entries that
 * fail without stopping.
 */
#include "catalogues/CatalogueBulk.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "db/DbDataset.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/DbTransaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>

namespace {



// An edit left open in the table would block the refresh; it is saved first, as moving away would.
bool settle(DbDataset &table)
{
    // Nothing needs saving when the table is closed or not in edit mode.
    if (!table.isOpen() || !table.isEditing())
        return true;
    try {
        return table.post();
    } catch (const DbError &) {
        // A post that throws counts like one that returns false, and callers then stop before
        // writing.
        return false;
    }
}

QString folded(const QString &text)
{
    // Default key normalization is case folding, so "Abc" and "ABC" find the same row.
    return text.toCaseFolded();
}

} // namespace

namespace CatalogueBulk {

bool runStatement(DbDataset &table, const QString &sql, const QString &failure)
{
    // If the open edit cannot be saved, nothing runs and no message is shown.
    if (!settle(table))
        return false;
    bool ok = true;
    try {
        DbTransaction tx(table.connection());
        DbQuery q(table.connection(), sql);
        q.exec();
        tx.commit();
    } catch (const DbError &) {
        ok = false;
        dialogs().message(failure, DialogIcon::Error, Prog().ProgramTitle);
    }
    // The table is refreshed after success and failure alike. A refresh error does not change the
    // result, which only tells whether the statement committed.
    try {
        if (table.isOpen())
            table.refresh();
    } catch (const DbError &) {
    }
    return ok;
}

bool confirmAndRun(DbDataset &table, const QString &question, const QString &sql, const QString &failure)
{
    Beep();
    if (!dialogs().question(question, Prog().ProgramTitle, false, DialogIcon::Question))
        return false;
    return runStatement(table, sql, failure);
}

bool confirmAndClear(DbDataset &table, const QString &sql, const QString &failure)
{
    if (!ConfirmWarning(QStringLiteral("Tabelle wirklich löschen?"),
                        QStringLiteral("Alle Einträge in der Tabelle werden komplett gelöscht.<br><br><b>Achtung:<br>Dieser "
                               "Vorgang kann nicht rückgängig gemacht werden. Alle eingegebenen Daten sind "
                               "anschließend gelöscht.</b>"),
                        QStringLiteral("Löschen")))
        return false;
    return runStatement(table, sql, failure);
}

ImportResult importFile(DbDataset &table, const QString &fileName, const ImportFormat &format)
{
    ImportResult result;
    QString error;
    // read returns no document on failure and puts the text to show into error.
    const std::optional<CatalogueXmlDocument> doc = CatalogueXmlReader::read(fileName, format.listName, &error);
    if (!doc) {
        dialogs().message(error, DialogIcon::Error, Prog().ProgramTitle);
        return result;
    }
    // A file with the wrong root element is refused with a warning. result.read stays false here,
    // as it does when the open edit cannot be saved.
    if (doc->rootName != format.rootName) {
        dialogs().message(CatalogueExchange::unusableFileMessage(), DialogIcon::Warning, Prog().ProgramTitle);
        return result;
    }
    if (!settle(table))
        return result;
    result.read = true;

    BusyCursor busy;
    DbConnection &db = table.connection();
    // A dataset of its own in ID order with the table's record rules: the window's list keeps its
    // place, and each entry's row is reached directly by its ID.
    DbDataset work(db, table.tableName());
    work.onNewRecord = table.onNewRecord;
    work.onBeforePost = table.onBeforePost;
    // The format may bring its own key normalization; otherwise case folding is used.
    const std::function<QString(const QString &)> keyOf = format.normalizeKey ? format.normalizeKey : folded;
    QStringList failures;
    try {
        DbTransaction tx(db);
        // Maps each normalized key to its row ID. Rows come in ID order and only the first per key
        // is kept, so with duplicate keys in the table the lowest ID wins.
        QHash<QString, qint64> rowOfKey;
        {
            DbQuery q(db, QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(format.keyField, table.tableName()));
            for (q.open(); !q.eof(); q.next()) {
                const QString k = keyOf(DbDataset::toText(q.value(1)));
                if (!rowOfKey.contains(k))
                    rowOfKey.insert(k, q.asInteger(0));
            }
        }
        work.open();
        QElapsedTimer shown;
        for (const CatalogueXmlItem &item : doc->items) {
            const QString key = item.text(format.keyElement);
            // The wait text is shown for the first item and then refreshed at most every 100 ms,
            // not for each item.
            if (!shown.isValid() || shown.elapsed() > 100) {
                Prog().ShowWait(format.progressPrefix + key);
                shown.start();
            }
            // Entries with an empty or blank key are counted as skipped and never written.
            if (key.trimmed().isEmpty()) {
                ++result.skipped;
                continue;
            }
            const QString normalized = keyOf(key);
            // An ID of 0 means the key is unknown, so the entry is appended.
            const qint64 id = rowOfKey.value(normalized, 0);
            try {
                bool editing = false;
                if (id > 0) {
                    work.setFilter(QStringLiteral("ID=:RowId"), {{QStringLiteral("RowId"), id}});
                    // If the ID no longer finds a row, the entry is appended instead.
                    if (!work.isEmpty()) {
                        // a row that exists but cannot be edited is a failure, never a second entry
                        if (!work.edit())
                            throw DbError(DbCode::RecordLocked, QStringLiteral("nicht änderbar"));
                        editing = true;
                    }
                }
                if (!editing) {
                    // the filter of the previous update must not decide where the new row is looked up
                    work.clearFilter();
                    work.append();
                }
                format.apply(work, item);
                if (!work.post())
                    throw DbError(DbCode::Sql, QStringLiteral("nicht gespeichert"));
                if (editing)
                    ++result.updated;
                else
                    ++result.inserted;
                // New keys are recorded after posting, so a key repeated in the file updates the
                // row just appended. Example: "A" twice, absent from the table, gives inserted 1
                // and updated 1.
                if (!rowOfKey.contains(normalized))
                    rowOfKey.insert(normalized, editing ? id : db.lastInsertId());
            } catch (const DbError &e) {
                // A failing entry's edit is cancelled and the entry recorded, and the import goes
                // on; the transaction still commits the entries that succeeded.
                if (work.isEditing())
                    work.cancel();
                failures << key + QStringLiteral(": ") + e.message();
            }
        }
        work.close();
        tx.commit();
    } catch (const DbError &e) {
        Prog().HideWait();
        dialogs().message(QStringLiteral("Die Daten konnten nicht eingelesen werden:\n%1").arg(e.message()),
                          DialogIcon::Error, Prog().ProgramTitle);
        // A failure outside the single entries discards all counters, so read is false again.
        result = ImportResult();
        try {
            table.refresh();
        } catch (const DbError &) {
        }
        return result;
    }
    Prog().HideWait();
    try {
        table.refresh();
    } catch (const DbError &) {
    }
    result.failures = failures;
    if (!failures.isEmpty()) {
        // At most ten failures are listed, followed by "...". Example: with 25 failures among 40
        // entries the message says "25 von 40" and shows ten lines and "...".
        QStringList shownList = failures.mid(0, 10);
        if (failures.size() > 10)
            shownList << QStringLiteral("...");
        dialogs().message(QStringLiteral("%1 von %2 Einträgen konnten nicht übernommen werden:\n\n%3")
                              .arg(failures.size())
                              .arg(doc->items.size())
                              .arg(shownList.join(QLatin1Char('\n'))),
                          DialogIcon::Warning, Prog().ProgramTitle);
    }
    return result;
}

QString askExportFile(const QString &title, const QString &proposedName)
{
    // The proposed name is the export folder plus the given name, and the chosen name then passes
    // through withDefaultExtension.
    const QString chosen = dialogs().saveFile(title, CatalogueExchange::exportFolder() + QLatin1Char('/') + proposedName,
                                              CatalogueExchange::saveFilter());
    return CatalogueExchange::withDefaultExtension(chosen);
}

QString askImportFile(const QString &title)
{
    return dialogs().openFile(title, CatalogueExchange::importFolder(), CatalogueExchange::openFilter());
}

void showExported(const QString &instruction, const QString &content)
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = instruction;
    d.content = content;
    d.icon = DialogIcon::Information;
    dialogs().task(d);
}

} // namespace CatalogueBulk
