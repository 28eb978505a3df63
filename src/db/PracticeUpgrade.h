#pragma once

#include "db/DbError.h"

#include <QList>
#include <QString>

class DbConnection;

// What the upgrade needs of the program around it. The db layer shows no window: the program
// implements this with its wait window, numbered messages, sound and cursor; tests record the calls.
class UpgradeHost {
public:
    virtual ~UpgradeHost() = default;
    // Closes the open practice (with its version stamp) before the tables are restructured.
    virtual void closePractice() {}
    virtual void showWait(const QString &text) { Q_UNUSED(text) }
    virtual void hideWait() {}
    // Numbered program message (111 before the automatic upgrade, 112 after it).
    virtual void showMessage(int number) { Q_UNUSED(number) }
    virtual void playSignal() {}
    // Hourglass cursor while a pass runs.
    virtual void setBusy(bool busy) { Q_UNUSED(busy) }
};

// Brings a practice up to the current schema ("repair"). Every operation works on the practice
// folder's database through a connection of its own, opened exclusively, and throws DbError.
namespace PracticeUpgrade {

constexpr int MessageUpgradeNeeded = 111;
constexpr int MessageUpgradeDone = 112;

// Wait texts of the three repair steps.
QString stepText(int step); // "Datenbankreparatur: Schritt <step> von 3"

// True when `patienten` is at the current user version or above (there is no downgrade);
// false when it is older or missing.
bool isCurrent(DbConnection &db);

// The upgrade pass: for each existing table add the missing fields, stamp user version 1.1, keep
// the description, rebuild the indexes; re-create a missing `patienten` and `dokumente` empty;
// derive `Gruppe`/`POSNR` of every service from its `Nummer` and set an empty `Faktor` to 1.
// Each table changes in one transaction. Running it again changes nothing.
void UpgradePractice(const QString &practiceFolder, const QString &password, UpgradeHost *host = nullptr);

// Compacts the practice database.
void OptimizeLegacyTables(const QString &practiceFolder, const QString &password);

// The three repair steps (upgrade pass, upgrade pass, compact), each announced in the wait window.
// With stopOnError the first failing step ends the repair by throwing its error; otherwise every
// step runs and the errors are returned. The caller closes the wait window.
QList<DbError> RepairPractice(const QString &practiceFolder, const QString &password, UpgradeHost &host,
                              bool stopOnError);

// The check on opening: when `patienten` is older than the current schema, message 111, the three
// repair steps, the wait window closed, the signal and message 112 - the messages and the signal
// also when a step fails, whose error is then thrown. Returns whether an upgrade ran.
bool AutoUpgrade(const QString &practiceFolder, const QString &password, UpgradeHost &host);

} // namespace PracticeUpgrade
