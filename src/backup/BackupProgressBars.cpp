/*
 * Shows archive progress as a label and two bars that stay hidden between jobs: start() resets and
 * reveals them, step() updates them and pumps events so a click on "Abbrechen" can set the flag
 * that step() then returns, and finish() hides them again. When runningChanged is set, it is told
 * at start and at finish, so the owner can lock and unlock its buttons.
 */
#include "backup/BackupProgressBars.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

BackupProgressBars::BackupProgressBars(QWidget *parent)
    : QWidget(parent)
    , lbFile(new QLabel)
    , pbFile(new QProgressBar)
    , pbTotal(new QProgressBar)
{
    setObjectName(QStringLiteral("pnProgress"));
    lbFile->setObjectName(QStringLiteral("lbFile"));
    pbFile->setObjectName(QStringLiteral("pbFile"));
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    // Both bars take the 0..100 percentages that BackupProgress::step passes on.
    for (QProgressBar *b : {pbFile, pbTotal}) {
        b->setRange(0, 100);
        b->setTextVisible(true);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(lbFile);
    l->addWidget(pbFile);
    l->addWidget(pbTotal);
    setVisible(false);
}

void BackupProgressBars::start()
{
    // A cancel left over from the previous job must not stop the new one.
    m_cancelled = false;
    pbFile->setValue(0);
    pbTotal->setValue(0);
    lbFile->clear();
    setVisible(true);
    // Paired with restoreOverrideCursor in finish(), so each start() needs exactly one finish().
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (runningChanged)
        runningChanged(true);
    // Paints the revealed bars before the caller's work blocks the event loop.
    QCoreApplication::processEvents();
}

bool BackupProgressBars::step(const QString &file, int filePercent, int totalPercent)
{
    lbFile->setText(file);
    pbFile->setValue(filePercent);
    pbTotal->setValue(totalPercent);
    // Lets the window repaint and take the click on "Abbrechen".
    QCoreApplication::processEvents();
    return !m_cancelled;
}

void BackupProgressBars::finish()
{
    QApplication::restoreOverrideCursor();
    setVisible(false);
    if (runningChanged)
        runningChanged(false);
}
