#pragma once

#include "backup/BackupActions.h"

#include <QDialog>

class BackupProgressBars;
class QLabel;
class QPushButton;

// The backup offered when the program ends: " Sichern" or "ohne Sicherung weiter" close it with
// success; closing it any other way keeps the program open.
class TfrmVKDirBackupZIP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKDirBackupZIP(const BackupContext &context, QWidget *parent = nullptr);
    BackupActions &actions() { return m_actions; }
    // " Sichern": the ZIP backup; closes with success once it ran (also when it failed).
    void backup();

protected:
    void reject() override;

private:
    BackupActions m_actions;
    BackupProgressBars *m_progress;
    QLabel *lbPraxis;
    QPushButton *btSichern;
    QPushButton *btWeiter;
    QPushButton *btAbbrechen;
    bool m_running = false;
};
