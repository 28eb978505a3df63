#pragma once

#include "backup/BackupActions.h"

#include <functional>

// Seams through which the backup windows are run, replaceable in tests.
struct BackupWindows {
    // Runs the backup window TfrmVKDBBackup on the context.
    std::function<void(const BackupContext &context)> backupWindow;
    // Runs the exit hint TfrmVKDirBackupZIP; true when the program may close.
    std::function<bool(const BackupContext &context)> exitHint;
};
BackupWindows &backupWindows();

// Main-menu entry "Daten&sicherung...": creates the data root (message 201 when it cannot), closes
// the practice database, runs the backup window and opens the practice again.
void OpenBackupWindow();

// The backup offered when the program ends (only when the program setting is on; the caller checks
// Prog().AutoBackup). Skipped for a read-only or missing practice, with an administrator password,
// or without a data root. True when the program may close.
bool BackupOnExit();
