/*
 * Runs the backup window and the exit hint through replaceable function seams and handles the
 * practice around them. The context is taken while the practice is still open, the database is
 * closed for the window's work, and afterwards the practice is reopened only if it still exists.
 */
#include "backup/BackupWindows.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "backup/TfrmVKDBBackup.h"
#include "backup/TfrmVKDirBackupZIP.h"
#include "db/Schema.h"
#include "db/TdmData.h"

#include <QFileInfo>

BackupWindows &backupWindows()
{
    // Built on the first call; tests may assign other functions to its two members.
    static BackupWindows w{
        [](const BackupContext &context) {
            TfrmVKDBBackup window(context, dialogParent());
            window.exec();
        },
        [](const BackupContext &context) {
            TfrmVKDirBackupZIP window(context, dialogParent());
            return window.exec() == QDialog::Accepted;
        }};
    return w;
}

void OpenBackupWindow()
{
    TVKProg &p = Prog();
    p.DataFolderExists();
    // Taken before ClosePractice, so practiceOpen and practice describe the state before the
    // window opened.
    const BackupContext context = BackupContext::current();
    dmData().ClosePractice();
    backupWindows().backupWindow(context);
    if (!context.practiceOpen)
        return;
    // The practice may have been deleted, or the data root changed, while the window was open.
    if (!p.PracticeName.isEmpty() && Schema::isPractice(dmData().PracticeFolder()))
        dmData().OpenPractice(false);
    else
        p.PracticeName.clear();
}

bool BackupOnExit()
{
    const TVKProg &p = Prog();
    // Each of these cases lets the program close without offering a backup.
    if (p.ReadOnly || !DBStatus().Open || p.PracticeName.isEmpty() || !p.AdminPassword.isEmpty()
        || p.DataFolder.isEmpty() || !QFileInfo(p.DataFolder).isDir())
        return true;
    return backupWindows().exitHint(BackupContext::current());
}
