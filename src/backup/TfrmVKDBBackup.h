#pragma once

#include "backup/BackupActions.h"

#include <QDialog>

class BackupProgressBars;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// "Datensicherung": backup, restore, repair and deletion of practices, the database password and
// the data and backup folders. The practice database stays closed while it is shown.
class TfrmVKDBBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKDBBackup(const BackupContext &context, QWidget *parent = nullptr);
    BackupActions &actions() { return m_actions; }

    // The commands of the buttons, callable without a click.
    void backup();
    void restore();
    void repair();
    void deleteDatabase();
    void changePassword();
    void removePassword();
    // Folder kind "S", "P", "E" or "A" (with the folder for "A"); hides "Sichern" and "Kennwort".
    void chooseDataFolder(const QString &kind, const QString &customFolder = QString());
    void chooseBackupFolder(const QString &folder);
    void refreshDatabases();
    // Takes the folder choice (and with "Schließen" the check box) into the program settings.
    void takeOverSettings(bool withCheckBox);

protected:
    void reject() override;

private:
    QWidget *backupPage();
    QWidget *restorePage();
    QWidget *repairPage();
    QWidget *passwordPage();
    QWidget *storagePage();
    void applyTabVisibility();
    void showFolders();
    void setRunning(bool running);
    void addClearMenu(QLineEdit *edit, const std::function<void()> &clear);

    BackupActions m_actions;
    BackupProgressBars *m_progress;
    bool m_running = false;
    bool m_folderChanged = false;
    QString m_selectedDatabase;

    QTabWidget *pcBackup;
    QWidget *tsSichern;
    QWidget *tsWiederherstellen;
    QWidget *tsReparieren;
    QWidget *tsKennwort;
    QWidget *tsSpeichern;
    QLabel *lbPraxis;
    QPushButton *btSichern;
    QPushButton *btWiederherstellen;
    QListWidget *lbDatenbanken;
    QPushButton *btReparieren;
    QPushButton *btLoeschen;
    QPushButton *btKennwortAendern;
    QPushButton *btKennwortLoeschen;
    QRadioButton *rbStandard;
    QRadioButton *rbProgramm;
    QRadioButton *rbEigeneDateien;
    QRadioButton *rbAnderer;
    QLineEdit *edDatenordner;
    QPushButton *btDatenordner;
    QLabel *lbAdmin;
    QLineEdit *edSicherungsordner;
    QPushButton *btSicherungsordner;
    QPushButton *btDatenordnerOeffnen;
    QPushButton *btSicherungsordnerOeffnen;
    QCheckBox *cbHinweis;
    QPushButton *btSchliessen;
    QPushButton *btAbbrechen;
};
