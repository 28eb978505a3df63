#pragma once

#include "util/ProgramFormat.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TfrmVKWaitInfo;

// The program environment: title and version, folders, passwords in force, read-only state of the
// open practice, and the shared services every window uses. One instance, reached through Prog().
class TVKProg {
public:
    TVKProg();
    ~TVKProg();
    TVKProg(const TVKProg &) = delete;
    TVKProg &operator=(const TVKProg &) = delete;

    // Builds the environment for a program living in programFolder (defaults to the executable's folder).
    void init(const QString &programFolder = QString());

    // Folders end with "/" unless noted.
    QString DataFolder;
    QString CustomDataFolder;
    QString BackupFolder;
    QString FormsFolder;
    QString SpellingFolder;
    QString PracticeName;
    QString ProgramTitle = QStringLiteral("TVK-Programm");
    QString InternalName;
    QString ProductVersion;
    QString FileVersion;
    QString LegalText;
    QString BackupMark = QStringLiteral("TVKDaten");
    QString BackupPrefix = QStringLiteral("TVK_");
    bool Portable = false;
    QString RegistryKey;
    // Typed for an encrypted practice; kept in memory only.
    QString DatabasePassword;
    // Argon2id hashes; empty means no password.
    QString AdminPassword;
    // The administrator hash that was verified in this session (the typed text itself is not kept).
    QString AdminPasswordEntered;
    QString ProgramPassword;
    QDate LastStartDate;
    QDate LastUpdateCheckDate;
    QString SessionName;
    QString DatabaseName;
    QString TempFolder;   // private, mode 0700, no trailing "/"
    QString DataFolderKind;
    bool ReadOnly = false;
    QString PatientIndexName;
    bool AutoBackup = true;
    // Remembered edges of the invoice editor window; FRR 0 means none remembered.
    int FRT = 10;
    int FRL = 10;
    int FRB = 0;
    int FRR = 0;
    // Default of the birthday notice until the practice's own setting replaces it.
    bool BirthdayNotice = true;
    ProgramFormat Format;

    QString ProgramFolder() const { return m_programFolder; }
    QString ProgramFile() const;
    bool DataFolderExists();
    void ShowProgramMessage(int code);
    void ShowWait(const QString &text);
    void HideWait();
    TfrmVKWaitInfo *waitWindow() const { return m_wait; }
    QString AskPassword(const QString &title, const QString &text);
    QString AskDatabasePassword(const QString &title, const QString &practicePath);
    bool CheckAdminPassword();
    bool CheckProgramPassword();
    bool CreateDesktopShortcut();
    bool HandleUpdateMode(const QStringList &arguments);
    bool IsAdministrator() const;
    void OpenDocument(const QString &pathOrAddress);
    void SaveWindowPlacement(QWidget *window, const QString &key);
    void RestoreWindowPlacement(QWidget *window, const QString &key);
    // Removes the private temporary folder; errors are ignored.
    void removeTempFolder();

    // Replaceable for tests: whether the user is the administrator (effective user id 0).
    std::function<bool()> administratorCheck;
    // Replaceable for tests: ends the program (update mode).
    std::function<void()> quitProgram;

private:
    QString m_programFolder;
    TfrmVKWaitInfo *m_wait = nullptr;
};

TVKProg &Prog();
// Replaces the environment with a fresh one (tests).
void resetProg();

// The compiled-in version record.
namespace VersionRecord {
inline const QString ProductName = QStringLiteral("TVK Veltana");
inline const QString FileVersion = QStringLiteral("1.4.18.4");
inline const QString ProductVersion = QStringLiteral("1.4.18.3");
inline const QString InternalName = QStringLiteral("tvk-veltana");
inline const QString LegalText = QStringLiteral("© Tarvik Software");
} // namespace VersionRecord
