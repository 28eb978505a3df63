/*
 * Brings an existing practice database up to the current schema and compacts it. UpgradePractice
 * opens one exclusive connection, checks and if needed repairs its integrity, then upgrades each
 * existing table in upgradeOrder in a transaction of its own. It then re-creates a missing
 * `patienten` or `dokumente`, fills the service positions of `leistungen` and finally stamps
 * `patienten`, the version that isCurrent reads. RepairPractice runs that pass twice and then a
 * compaction, each on a fresh connection. AutoUpgrade checks isCurrent on a plain connection that
 * ends before the repair starts, and wraps the repair in the host's messages.
 */
#include "db/PracticeUpgrade.h"

#include "db/DbConnection.h"
#include "db/DbQuery.h"
#include "db/Schema.h"
#include "util/Files.h"

#include <QVector>

namespace PracticeUpgrade {

namespace {

// Compared with `!=` as exact strings in upgradeTable, and passed as they stand to tableExists and
// userVersion.
const QString Patienten = QStringLiteral("patienten");
const QString Dokumente = QStringLiteral("dokumente");

// Both the upgrade pass and the compaction open their connection through openPractice with this
// option set.
DbConnection::Options exclusiveOptions()
{
    DbConnection::Options o;
    o.exclusive = true;
    return o;
}

void openPractice(DbConnection &db, const QString &folder, const QString &password)
{
    // OpenMode::Existing: the pass works only on a database that is already there, unlike
    // layDownPractice, which opens with CreateIfMissing.
    db.open(Schema::databasePath(folder), password, DbConnection::OpenMode::Existing, exclusiveOptions());
}

// A damaged index is rebuilt; damage beyond that ends the pass.
void checkIntegrity(DbConnection &db)
{
    // Only a result of exactly one line "ok" counts as healthy. Any other list triggers repair,
    // and the repair must answer with the same single line. Only the first ten findings go into
    // the error: with 25 findings, `mid(0, 10)` keeps findings 0 to 9.
    const QStringList ok{QStringLiteral("ok")};
    if (db.integrityCheck() == ok)
        return;
    const QStringList findings = db.repair();
    if (findings != ok)
        throw DbError(DbCode::Corrupt,
                      QStringLiteral("Die Datenbank ist beschädigt:\n") + findings.mid(0, 10).join(QLatin1Char('\n')));
}

// Stamps the current user version; a later one (from a newer program) is never lowered.
void stampVersion(DbConnection &db, const QString &name)
{
    // Example: a stored 1.0 against the current 1.1 has an equal major and minor 0 < 1, so 1.1 is
    // written. A stored 2.0 has major 2 > 1 and is left alone.
    const DbConnection::UserVersion v = db.userVersion(name);
    if (v.major < Schema::VersionMajor || (v.major == Schema::VersionMajor && v.minor < Schema::VersionMinor))
        db.setUserVersion(name, Schema::VersionMajor, Schema::VersionMinor);
}

void upgradeTable(DbConnection &db, const QString &name)
{
    // Every name in upgradeOrder has a definition in Schema::table, including
    // `rechnungspositionen`.
    const TableDef target = Schema::table(name);
    // All steps up to tx.commit() form this table's transaction; a throw in any of them skips the
    // commit.
    DbTransaction tx(db);
    db.addMissingFields(target);
    // A description the practice already carries is kept; only an empty one is filled from the
    // definition.
    if (db.tableDescription(name).isEmpty())
        db.setTableDescription(name, target.description);
    // `patienten` carries the marker that the schema is current: it is stamped only when the
    // whole pass has succeeded, so a pass that fails half-way runs again at the next opening.
    if (name != Patienten)
        stampVersion(db, name);
    // Dropping all indexes and creating the defined ones leaves exactly the definition's set, so a
    // second run produces the same indexes again.
    db.dropIndexes(name);
    db.createIndexes(name, target.indexes);
    tx.commit();
}

void recreateMissingTables(DbConnection &db)
{
    // The same empty tables a new practice gets (`dokumente` at 1.0); `patienten` is stamped
    // current at the end of the pass.
    if (!db.tableExists(Patienten)) {
        // The default definition carries the current version. It is lowered to 1.0 here so that
        // `patienten` reads as current only after the final stamp.
        TableDef t = Schema::patienten();
        db.createTable(t.version(1, 0));
    }
    if (!db.tableExists(Dokumente)) {
        TableDef t = Schema::dokumente();
        db.createTable(t.version(1, 0));
    }
}

void deriveServicePositions(DbConnection &db)
{
    // Changes are collected first and written afterwards. The reading query lives in its own
    // block, so it is finished before the transaction and the updates begin.
    struct Change { qint64 id; Schema::ServicePosition pos; };
    QVector<Change> changes;
    {
        // Throws when `leistungen` is missing: the pass needs it.
        DbQuery q(db, QStringLiteral("SELECT ID, Nummer, Gruppe, POSNR FROM leistungen"));
        for (q.open(); !q.eof(); q.next()) {
            const Schema::ServicePosition pos = Schema::servicePositionOf(q.asString(QStringLiteral("Nummer")));
            // Only rows whose `Gruppe` or `POSNR` is null or differs from the derived value are
            // updated. Example: `Nummer` "3.12" gives 3 and 12; a row already holding 3 and 12 is
            // skipped, while a row with a null `POSNR` is updated.
            if (q.isNull(QStringLiteral("Gruppe")) || q.isNull(QStringLiteral("POSNR"))
                || q.asInteger(QStringLiteral("Gruppe")) != pos.gruppe
                || q.asInteger(QStringLiteral("POSNR")) != pos.posnr)
                changes.append({q.asInteger(QStringLiteral("ID")), pos});
        }
    }
    DbTransaction tx(db);
    // One statement is prepared once and rebound for each collected change.
    DbQuery u(db, QStringLiteral("UPDATE leistungen SET Gruppe=:Gruppe, POSNR=:POSNR WHERE ID=:ID"));
    for (const Change &c : changes) {
        u.bind(QStringLiteral("Gruppe"), c.pos.gruppe);
        u.bind(QStringLiteral("POSNR"), c.pos.posnr);
        u.bind(QStringLiteral("ID"), c.id);
        u.exec();
    }
    // The `Faktor` default is written in the same transaction as the positions, so both are
    // committed together.
    DbQuery(db, QStringLiteral("UPDATE leistungen SET Faktor=1 WHERE Faktor IS NULL")).exec();
    tx.commit();
}

// Ties the host's busy state to a scope. The destructor runs during stack unwinding too, so
// `setBusy(false)` also follows a failing pass. A null host makes both ends no-ops.
struct BusyGuard {
    UpgradeHost *host;
    explicit BusyGuard(UpgradeHost *h) : host(h) { if (host) host->setBusy(true); }
    ~BusyGuard() { if (host) host->setBusy(false); }
};

} // namespace

QString stepText(int step)
{
    return QStringLiteral("Datenbankreparatur: Schritt %1 von 3").arg(step);
}

bool isCurrent(DbConnection &db)
{
    // A missing `patienten` counts as outdated, so AutoUpgrade runs the repair, and the repair
    // re-creates the table.
    if (!db.tableExists(Patienten))
        return false;
    const DbConnection::UserVersion v = db.userVersion(Patienten);
    // Compared as a pair: a later schema (2.0, say) is newer, not older, and stays untouched.
    return v.major > Schema::VersionMajor || (v.major == Schema::VersionMajor && v.minor >= Schema::VersionMinor);
}

void UpgradePractice(const QString &practiceFolder, const QString &password, UpgradeHost *host)
{
    // Declared first, so it is destroyed last: the busy state covers closePractice and the whole
    // pass.
    BusyGuard busy(host);
    if (host)
        host->closePractice();
    MakeFolderWritable(practiceFolder); // errors ignored: opening tells what is not writable

    DbConnection db;
    openPractice(db, practiceFolder, password);
    checkIntegrity(db);
    // Tables absent from the database are skipped here; of these, only `patienten` and `dokumente`
    // are re-created afterwards.
    for (const QString &name : Schema::upgradeOrder())
        if (db.tableExists(name))
            upgradeTable(db, name);
    recreateMissingTables(db);
    // Runs after the table upgrades, so `leistungen` already has the `Gruppe`, `POSNR` and
    // `Faktor` fields that its query and updates use.
    deriveServicePositions(db);
    stampVersion(db, Patienten);
    db.close();
}

void OptimizeLegacyTables(const QString &practiceFolder, const QString &password)
{
    DbConnection db;
    openPractice(db, practiceFolder, password);
    db.compact();
    db.close();
}

QList<DbError> RepairPractice(const QString &practiceFolder, const QString &password, UpgradeHost &host,
                              bool stopOnError)
{
    QList<DbError> errors;
    // Steps 1 and 2 run the same full pass and step 3 compacts. A pass only writes what differs
    // from the schema, so the second pass mostly finds nothing to do once the first has succeeded.
    for (int step = 1; step <= 3; ++step) {
        host.showWait(stepText(step));
        try {
            if (step < 3)
                UpgradePractice(practiceFolder, password, &host);
            else
                OptimizeLegacyTables(practiceFolder, password);
        } catch (const DbError &e) {
            // Only DbError is caught. Any other exception leaves the loop whatever stopOnError
            // says.
            if (stopOnError)
                throw;
            errors.append(e);
        }
    }
    return errors;
}

bool AutoUpgrade(const QString &practiceFolder, const QString &password, UpgradeHost &host)
{
    {
        // The check opens with default options rather than exclusively. The block ends this
        // connection's lifetime before the repair opens its own; the early return for a current
        // schema leaves from inside it.
        DbConnection db;
        db.open(Schema::databasePath(practiceFolder), password);
        if (isCurrent(db))
            return false;
    }
    host.showMessage(MessageUpgradeNeeded);
    const auto finish = [&host] {
        host.hideWait();
        host.playSignal();
        host.showMessage(MessageUpgradeDone);
    };
    try {
        // With stopOnError set, a failing step throws, so the returned error list is always empty
        // and is ignored here.
        RepairPractice(practiceFolder, password, host, true);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

} // namespace PracticeUpgrade
