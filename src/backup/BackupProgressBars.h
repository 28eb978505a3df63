#pragma once

#include "backup/BackupProgress.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;

// The two bars of a running archive job (current file, overall) with the file name. Hidden while
// idle; start()/finish() show the hourglass and tell the window to lock its buttons.
class BackupProgressBars : public QWidget, public BackupProgress {
    Q_OBJECT
public:
    explicit BackupProgressBars(QWidget *parent = nullptr);
    void start() override;
    bool step(const QString &file, int filePercent, int totalPercent) override;
    void finish() override;
    // "Abbrechen": the next progress step stops the job.
    void cancel() { m_cancelled = true; }
    std::function<void(bool running)> runningChanged;

private:
    QLabel *lbFile;
    QProgressBar *pbFile;
    QProgressBar *pbTotal;
    bool m_cancelled = false;
};
