#pragma once

#include <QString>
#include <functional>
#include <optional>

class BackupProgress;

// What the backup window works on, taken when it opens.
struct BackupContext {
    QString dataRoot;         // ends with "/"
    QString practice;         // the practice open before the window, empty when none
    bool practiceOpen = false;
    bool readOnly = false;
    bool dataFolderFixed = false; // the data root was fixed by the administrator
    // From the program environment and the data module.
    static BackupContext current();
};

// The steps behind the buttons of the backup window and the exit hint, with their questions and
// reports (through dialogs()). The window only shows the controls and the progress.
class BackupActions {
public:
    explicit BackupActions(const BackupContext &context);

    BackupContext context;
    BackupProgress *progress = nullptr;
    // Opens a folder in the desktop's file manager (replaced in tests).
    std::function<void(const QString &folder)> openFolder;
    // The notification sound after a repair.
    std::function<void()> playSignal;

    enum class ZipOutcome { NotStarted, Failed, Done };
    // The ZIP backup of the practice folder; the exit hint writes no archive test.
    ZipOutcome zipBackup(const QString &dialogTitle = QStringLiteral("Sicherungsdatei speichern unter"),
                         bool testArchive = true);
    // Restore from a ZIP, an older ".vkz" or an engine ".bkp" file; true when something was restored.
    bool restore();
    bool restoreFile(const QString &file);
    bool restoreEngineFile(const QString &file);
    // The repair of a practice folder of the data root; false when not started.
    bool repair(const QString &name);
    // Moves the practice folder to the trash; true when it is gone.
    bool deleteDatabase(const QString &name);
    // The database password of the open practice.
    bool changePassword();
    bool removePassword();

    // The password that opens a database file outside the open practice: the environment's when
    // it fits, else asked once; nullopt when the prompt was cancelled.
    static std::optional<QString> askPasswordFor(const QString &dbFile);
};

// The engine backup taken before a program update (only with a practice open); errors are shown.
void AutomaticEngineBackup();
