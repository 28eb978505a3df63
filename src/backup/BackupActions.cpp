/*
 * Carries out the backup commands for the practice databases: ZIP backup, restore from a ZIP or
 * engine backup file, repair, deletion, setting or removing the database password, and an
 * automatic engine backup. Each command gathers input through dialogs(), leaves the file and
 * database work to PracticeBackup, PracticeUpgrade or dmData(), and reports the outcome in a task
 * dialog. BackupActions works from a BackupContext snapshot of the data folder, the open practice
 * and the read-only flag. askPasswordFor is passed to the restore code and used by repair to
 * obtain an encrypted database's password.
 */
#include "backup/BackupActions.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "backup/BackupProgress.h"
#include "backup/PracticeBackup.h"
#include "util/ZipArchive.h"
#include "db/DbConnection.h"
#include "db/PracticeUpgrade.h"
#include "db/Schema.h"
#include "db/TVKOptions.h"
#include "db/TdmData.h"
#include "util/Files.h"

#include <QApplication>

#include <optional>
#include <QDir>
#include <QFileInfo>

namespace {
// Base dialog carrying the program title; callers add the icon and buttons.
TaskDialog taskDialog(const QString &instruction, const QString &content)
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = instruction;
    d.content = content;
    return d;
}

// Two buttons: the consent caption at index 0 and "Abbrechen" at index 1, which is both default
// and cancel, so Enter or Escape declines; callers go ahead only on a result of 0.
TaskDialog consentDialog(const QString &instruction, const QString &content, const QString &consent)
{
    TaskDialog d = taskDialog(instruction, content);
    d.icon = DialogIcon::Question;
    d.buttons = {consent, QStringLiteral("Abbrechen")};
    d.defaultButton = 1;
    d.cancelButton = 1;
    return d;
}


// Names, paths and error texts are escaped because the dialog contents are built as HTML.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The repair reports through the program's wait window.
class RepairHost : public UpgradeHost {
public:
    // Passes the repair's progress texts through to the program's wait window.
    void showWait(const QString &text) override { Prog().ShowWait(text); }
    void hideWait() override { Prog().HideWait(); }
    // The busy cursor lives exactly as long as the optional holds it: emplace creates one, reset
    // drops it.
    void setBusy(bool busy) override
    {
        if (busy)
            m_cursor.emplace();
        else
            m_cursor.reset();
    }

private:
    std::optional<BusyCursor> m_cursor;
};

// Tests a password by opening the file read-only; any DbError counts as a wrong or unusable
// password.
bool opensWith(const QString &dbFile, const QString &password)
{
    try {
        DbConnection db;
        DbConnection::Options o;
        o.forceReadOnly = true;
        db.open(dbFile, password, DbConnection::OpenMode::Existing, o);
        return true;
    } catch (const DbError &) {
        return false;
    }
}
} // namespace

// Snapshot of the program state the actions work from; practice is left empty when no practice
// database is open.
BackupContext BackupContext::current()
{
    BackupContext c;
    // The data root ends in a separator, so database folder names can be appended directly.
    c.dataRoot = WithBackslash(Prog().DataFolder);
    c.practiceOpen = DBStatus().Open;
    c.practice = c.practiceOpen ? Prog().PracticeName : QString();
    c.readOnly = Prog().ReadOnly;
    return c;
}

BackupActions::BackupActions(const BackupContext &c)
    : context(c)
    , openFolder([](const QString &folder) { Prog().OpenDocument(folder); })
    , playSignal([] { Beep(); })
{
}

// Returns an empty string for an unencrypted file, the program's current database password when it
// opens the file, and otherwise asks the user; an empty optional from the dialog means no password
// was given.
std::optional<QString> BackupActions::askPasswordFor(const QString &dbFile)
{
    if (!DbConnection::fileIsEncrypted(dbFile))
        return QString();
    const QString known = Prog().DatabasePassword;
    if (!known.isEmpty() && opensWith(dbFile, known))
        return known;
    // The wait window is closed first so it does not cover the password dialog.
    Prog().HideWait();
    return dialogs().password(PasswordKind::Database, QStringLiteral("Datenbankkennwort"),
                              QFileInfo(dbFile).absolutePath());
}

BackupActions::ZipOutcome BackupActions::zipBackup(const QString &dialogTitle, bool testArchive)
{
    // The folder is created if needed before it is offered as the place to save.
    const QString folder = PracticeBackup::backupFolder(context.dataRoot, Prog().BackupFolder);
    ForceFolder(folder);
    const QString proposed = folder
        + PracticeBackup::zipFileName(Prog().BackupPrefix, context.practice, PracticeBackup::clock()());
    QString file = dialogs().saveFile(dialogTitle, proposed, QStringLiteral("TVK Sicherungsdatei (*.zip)"));
    if (file.isEmpty())
        return ZipOutcome::NotStarted;
    // A name without a suffix gets ".zip", e.g. "Sicherung" becomes "Sicherung.zip"; a name with
    // any suffix is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    // Any existing file of that name is removed so the backup is written fresh.
    QFile::remove(file);

    const PracticeBackup::ZipBackupResult r = PracticeBackup::createZipBackup(
        context.dataRoot, context.practice, file, Prog().BackupMark, progress);
    // The archive test runs only after a successful backup and when the caller asked for it; a
    // failed test is reported but the outcome stays Done.
    if (r.ok && testArchive) {
        Prog().ShowWait(QStringLiteral("Sicherungsdatei wird geprüft"));
        const bool sound = ZipArchive::test(file);
        Prog().HideWait();
        if (!sound)
            dialogs().message(QStringLiteral("Die Sicherungsdatei enthält fehlerhafte Dateien"), DialogIcon::Error);
    }

    if (!r.ok) {
        TaskDialog d = taskDialog(
            QStringLiteral("Fehler: Datensicherung abgebrochen"),
            QStringLiteral("Die Datensicherung wurde abgebrochen. Es wurde keine vollständige Sicherungsdatei erstellt."
                           "<br><br>Bitte wiederholen Sie den Vorgang oder öffnen Sie den Datenordner im "
                           "Windows-Explorer und sichern Sie die Dateien von Hand"));
        d.icon = DialogIcon::Error;
        // The engine's error text is added only when the backup failed on its own, not when the
        // user cancelled it.
        if (!r.cancelled && !r.error.isEmpty())
            d.content += QStringLiteral("<br><br><i>") + esc(r.error) + QStringLiteral("</i>");
        dialogs().task(d);
        // Opens the data folder after the failure notice so the files can be copied by hand.
        openFolder(context.dataRoot);
        return ZipOutcome::Failed;
    }
    const QFileInfo fi(file);
    TaskDialog d = taskDialog(
        QStringLiteral("Datensicherung durchgeführt"),
        QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>") + esc(fi.fileName()) + QStringLiteral("</b><br><br>")
            + QStringLiteral("wurde in folgendem Ordner gespeichert:<br><br><b>") + esc(WithBackslash(fi.absolutePath()))
            + QStringLiteral("</b><br><br>") + QStringLiteral("(Die Sicherungsdatei enthält ")
            + QString::number(r.stored) + QStringLiteral(" Einzeldateien)"));
    d.icon = DialogIcon::Information;
    dialogs().task(d);
    return ZipOutcome::Done;
}

bool BackupActions::restore()
{
    // Restoring needs the administrator password before any file is chosen.
    if (!Prog().CheckAdminPassword())
        return false;
    const QString start = PracticeBackup::restoreStartFolder(context.dataRoot, Prog().BackupFolder);
    const QString file = dialogs().openFile(
        QStringLiteral("TVK Sicherungsdatei auswählen"), start,
        QStringLiteral("TVK Sicherungsdatei (*.vkz *.zip *.bkp);;TVK Sicherungsdatei (*.zip);;"
                       "TVK Sicherungsdatei (*.vkz);;TVK Sicherungsdatei (*.bkp)"));
    // Cancelling the file dialog or picking something that is not a regular file ends the restore.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    return restoreFile(file);
}

bool BackupActions::restoreFile(const QString &file)
{
    // Engine backups (.bkp, any case) take a separate path; .vkz and .zip files go through the
    // archive check below.
    if (QFileInfo(file).suffix().compare(QStringLiteral("bkp"), Qt::CaseInsensitive) == 0)
        return restoreEngineFile(file);

    // The settings table's file must be free (it is part of the database here).
    Options().CloseTable();
    // The archive check supplies the practice name shown in the question and the comment compared
    // with BackupMark.
    const PracticeBackup::ArchiveCheck check = PracticeBackup::checkArchive(file);
    if (!check.usable) {
        dialogs().message(QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten."),
                          DialogIcon::Warning);
        return false;
    }
    const TaskDialog ask = consentDialog(
        QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"),
        QStringLiteral("Die ausgewählte Sicherungsdatei \"") + esc(QFileInfo(file).fileName())
            + QStringLiteral("\" enthält die Datenbank mit dem Namen:<BR><BR><B>") + esc(check.practice)
            + QStringLiteral("</B><BR><BR>") + QStringLiteral("Möchten Sie diese Datenbank im aktuellen Datenordner "
                                                           "wiederherstellen?<BR><BR>")
            + QStringLiteral("<B>") + esc(context.dataRoot) + QStringLiteral("</B><BR><BR>")
            + QStringLiteral("Die Datenbank wird aus der Sicherungsdatei ausgelesen und in den Datenordner kopiert.<BR><BR>")
            + QStringLiteral("Falls im Datenordner bereits eine Datenbank mit dem gleichen Namen vorhanden ist, wird "
                             "diese gelöscht und durch die Version aus der Sicherungsdatei ersetzt."),
        QStringLiteral("Datenbank wiederherstellen"));
    // Only the consent button (index 0) continues.
    if (dialogs().task(ask) != 0)
        return false;
    // The archive's comment must equal the program's BackupMark, which zipBackup writes into each
    // archive it creates.
    if (check.comment != Prog().BackupMark) {
        TaskDialog d;
        d.title = QStringLiteral("Hinweis");
        d.instruction = QStringLiteral("Zurückholen nicht möglich");
        d.content = QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine gültigen Daten, oder wurde mit einer "
                                   "anderen Programmversion erstellt.");
        d.icon = DialogIcon::Warning;
        dialogs().task(d);
        return false;
    }

    // The password callback is used when the archive holds an encrypted database.
    const PracticeBackup::RestoreResult r = PracticeBackup::restoreZip(
        file, check, context.dataRoot, &BackupActions::askPasswordFor, progress);
    switch (r.state) {
    case PracticeBackup::RestoreState::Cancelled:
        dialogs().task(taskDialog(QStringLiteral("Wiederherstellung abgebrochen"),
                                  QStringLiteral("Die Datensicherung wurde nicht vollständig wiederhergstellt und kann "
                                                 "nicht verwendet werden.")));
        return false;
    case PracticeBackup::RestoreState::Failed:
    {
        TaskDialog d = taskDialog(QStringLiteral("Wiederherstellung nicht möglich"),
                                  QStringLiteral("Die ausgewählte Sicherungsdatei kann nicht wiederhergestellt werden:"
                                                 "<br><br><b>") + esc(r.error)
                                      + QStringLiteral("</b><br><br>Die vorhandenen Daten im Datenordner wurden nicht "
                                                       "verändert."));
        d.icon = DialogIcon::Error;
        dialogs().task(d);
        return false;
    }
    case PracticeBackup::RestoreState::Done:
        break;
    }
    TaskDialog d = taskDialog(
        QStringLiteral("Wiederherstellung durchgeführt"),
        QStringLiteral("Dateien wurden aus der ausgewählten Sicherungsdatei eingelesen und die betreffende Datenbank im "
                       "aktuellen Datenordner wiederhergestellt.<br><br>Über <i>Datei>Datenbank auswählen</i>  können "
                       "Sie jetzt die Datenbank auswählen und öffnen.<br><br>Datenordner:<br><br>")
            + esc(context.dataRoot));
    d.icon = DialogIcon::Information;
    dialogs().task(d);
    return true;
}

bool BackupActions::restoreEngineFile(const QString &file)
{
    // The file is read once first so an unusable backup is refused before the wait window appears.
    if (!PracticeBackup::readEngineBackup(file).usable) {
        dialogs().message(QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten"),
                          DialogIcon::Warning);
        return false;
    }
    Prog().ShowWait(QStringLiteral("Wiederherstellung der Datenbank"));
    QString error;
    // Passes the password callback; no progress object is given, so only the wait window shows
    // activity.
    const bool ok = PracticeBackup::restoreEngineBackup(file, context.dataRoot, &BackupActions::askPasswordFor,
                                                        nullptr, &error);
    Prog().HideWait();
    if (!ok)
        dialogs().message(QStringLiteral("Fehler beim Wiederherstellen der Datenbank"), DialogIcon::Error);
    return ok;
}

bool BackupActions::repair(const QString &name)
{
    // Only names that are existing database folders in the data root are accepted.
    if (name.isEmpty() || !PracticeBackup::databaseFolders(context.dataRoot).contains(name))
        return false;
    Beep();
    const TaskDialog ask = consentDialog(
        QStringLiteral("Datenbank reparieren?"),
        QStringLiteral("<b>Datenbank: ") + esc(name) + QStringLiteral("</b><br><br>")
            + QStringLiteral("Die Reparaturfunktion kann Fehler in den Datenbankdateien reparieren oder nach "
                             "Programmupdates erforderliche Änderungen vornehmen.<br><br>")
            + QStringLiteral("Sie können diese Reparaturfunktion jederzeit ausführen und beliebig oft wiederholen.<br><br>")
            + QStringLiteral("Bei großen Datenbanken kann der Vorgang einige Minuten dauern."),
        QStringLiteral("Reparaturfunktion starten"));
    if (dialogs().task(ask) != 0)
        return false;

    const QString folder = context.dataRoot + name;
    // Asked before repairing; if no password is obtained, no repair runs and a notice explains
    // why.
    const std::optional<QString> password = askPasswordFor(Schema::databasePath(folder));
    QList<DbError> errors;
    if (password) {
        RepairHost host;
        errors = PracticeUpgrade::RepairPractice(folder, *password, host, false);
        // Closes any wait window the repair left open through RepairHost.
        Prog().HideWait();
    }
    // The signal sounds after the attempt whatever its result.
    playSignal();
    if (!password || !errors.isEmpty()) {
        // Findings are shown, never reported as a successful repair.
        QStringList lines;
        if (!password)
            lines << QStringLiteral("Ohne das Datenbankkennwort kann die Datenbank nicht repariert werden.");
        for (const DbError &e : std::as_const(errors))
            lines << esc(e.message());
        TaskDialog d = taskDialog(QStringLiteral("Datenbankreparatur nicht vollständig"),
                                  QStringLiteral("Die Datenbank <i>") + esc(name)
                                      + QStringLiteral("</i> konnte nicht vollständig repariert werden:<br><br>")
                                      + lines.join(QStringLiteral("<br>")));
        d.icon = DialogIcon::Error;
        dialogs().task(d);
        // Returns true once the user has consented, even when the repair was incomplete or could
        // not start; false means nothing was attempted.
        return true;
    }
    TaskDialog d = taskDialog(QStringLiteral("Datenbankreparatur durchgeführt"),
                              QStringLiteral("Soweit möglich, wurde die Datenbank <i>") + esc(name)
                                  + QStringLiteral("</i> repariert und neu geordnet.<br><br>")
                                  + QStringLiteral("Beenden Sie jetzt das Programm und starten Sie es anschließend neu."));
    d.icon = DialogIcon::Information;
    dialogs().task(d);
    return true;
}

bool BackupActions::deleteDatabase(const QString &name)
{
    // Refused in read-only mode and for names that are not database folders of the data root.
    if (context.readOnly || name.isEmpty() || !PracticeBackup::databaseFolders(context.dataRoot).contains(name))
        return false;
    if (!Prog().CheckAdminPassword())
        return false;
    TaskDialog ask = consentDialog(QStringLiteral("Datenbank löschen?"),
                                   QStringLiteral("Die Datenbank <b>") + esc(name)
                                       + QStringLiteral("</b> wird komplett gelöscht.<br><br>")
                                       + QStringLiteral("(Dieser Vorgang kann nicht rückgängig gemacht werden.)"),
                                   QStringLiteral("Datenbank löschen"));
    ask.icon = DialogIcon::Warning;
    if (dialogs().task(ask) != 0)
        return false;
    const QString folder = context.dataRoot + name;
    // Success needs both a true result from DeleteFolder and the folder actually being gone.
    if (DeleteFolder(folder) && !QFileInfo::exists(folder))
        return true;
    TaskDialog d = taskDialog(QStringLiteral("Datenbank konnte nicht gelöscht werden"),
                              QStringLiteral("Die Datenbank <b>") + esc(name)
                                  + QStringLiteral("</b> konnte nicht vollständig gelöscht werden,")
                                  + QStringLiteral("da sie gerade verwendet wird oder keine Berechtigung zum Löschen von "
                                                   "Dateien vorhanden sind.<br><br>")
                                  + QStringLiteral("Beenden Sie das Programm und löschen Sie den Datenordner im "
                                                   "Windows-Explorer."));
    d.icon = DialogIcon::Error;
    dialogs().task(d);
    // Opens the data folder after the error notice so the rest can be deleted by hand.
    openFolder(context.dataRoot);
    return false;
}

bool BackupActions::changePassword()
{
    // Both password commands need the administrator password and an open, named practice.
    if (!Prog().CheckAdminPassword() || !context.practiceOpen || context.practice.isEmpty())
        return false;
    const std::optional<QString> password =
        dialogs().password(PasswordKind::NewPassword, QStringLiteral("Kennwort ändern"));
    if (!password)
        return false;
    // The result of the password change becomes the command's result.
    return dmData().ChangeDatabasePassword(*password);
}

bool BackupActions::removePassword()
{
    if (!Prog().CheckAdminPassword() || !context.practiceOpen || context.practice.isEmpty())
        return false;
    const TaskDialog ask = consentDialog(QStringLiteral("Datenbankkennwort löschen?"),
                                         QStringLiteral("Anschließend können Sie die Datenbank wieder ohne Kennwort "
                                                        "öffnen."),
                                         QStringLiteral("Kennwort löschen"));
    if (dialogs().task(ask) != 0)
        return false;
    // An empty password is passed to ChangeDatabasePassword for this command.
    return dmData().ChangeDatabasePassword(QString());
}

// Does nothing unless a practice database is open and has a name.
void AutomaticEngineBackup()
{
    TVKProg &p = Prog();
    if (!DBStatus().Open || p.PracticeName.isEmpty())
        return;
    const QString folder = PracticeBackup::engineBackupFolder(p.DataFolder, p.BackupFolder);
    ForceFolder(folder);
    // The result of ForceFolder is not used; the folder's existence is checked here instead.
    if (!QFileInfo(folder).isDir()) {
        dialogs().message(QStringLiteral("Datenbanksicherung konnte nicht angelegt werden"), DialogIcon::Error);
        return;
    }
    // One timestamp is used for both the file name and the description, so they agree.
    const QDateTime now = PracticeBackup::clock()();
    p.ShowWait(QStringLiteral("Automatische Datenbanksicherung"));
    const bool ok = PracticeBackup::createEngineBackup(
        dmData().PracticeFolder(), p.DatabasePassword, folder + PracticeBackup::engineFileName(p.PracticeName, now),
        PracticeBackup::engineDescription(p.PracticeName, now));
    p.HideWait();
    if (!ok)
        dialogs().message(QStringLiteral("Fehler beim Anlegen der Datenbanksicherung"), DialogIcon::Error);
}
