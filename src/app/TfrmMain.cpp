#include "app/TfrmMain.h"

#include "app/ProgramSettings.h"
#include "app/TVKProg.h"
#include "backup/BackupWindows.h"
#include "db/TdmData.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Prog().ProgramTitle);
    resize(1000, 680);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->setObjectName(QStringLiteral("mnuDatei"));
    QAction *select = file->addAction(QStringLiteral("Praxis &auswählen..."));
    select->setObjectName(QStringLiteral("acDBSelect"));
    connect(select, &QAction::triggered, this, [this] {
        if (Prog().DataFolderExists())
            dmData().SelectPractice();
        RefreshStatus();
    });
    QAction *backup = file->addAction(QStringLiteral("Daten&sicherung..."));
    backup->setObjectName(QStringLiteral("acBackup"));
    backup->setToolTip(QStringLiteral("Sicherungsdatei der Datenbank erstellen"));
    connect(backup, &QAction::triggered, this, [this] {
        OpenBackupWindow();
        RefreshStatus();
    });
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Beenden"));
    quit->setObjectName(QStringLiteral("acProgEnd"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    const int widths[5] = {90, 140, 50, 110, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        if (widths[i] > 0) {
            m_panels[i]->setMinimumWidth(widths[i]);
            statusBar()->addWidget(m_panels[i]);
        } else {
            statusBar()->addWidget(m_panels[i], 1);
        }
    }
}

bool TfrmMain::startUp()
{
    Prog().RestoreWindowPlacement(this, QStringLiteral("Ansicht"));
    LoadProgramSettings();
    SetStandardFolders();
    if (!Prog().CheckProgramPassword())
        return false;
    dmData().OpenPractice(false);
    RefreshStatus();
    return true;
}

void TfrmMain::RefreshStatus()
{
    const bool open = DBStatus().Open;
    m_panels[0]->setText(QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("d.M.yyyy")));
    if (open) {
        setWindowTitle(Prog().ProgramTitle + QStringLiteral(" - [") + Prog().PracticeName + QLatin1Char(']'));
        m_panels[3]->setText(Prog().ReadOnly ? QStringLiteral(" Schreibschutz") : QString());
        m_panels[4]->clear();
    } else {
        setWindowTitle(Prog().ProgramTitle + QStringLiteral(" - [Praxis auswählen]"));
        for (int i = 0; i < 4; ++i)
            m_panels[i]->clear();
        m_panels[4]->setText(QStringLiteral(" Klicken Sie auf Datei>Praxis auswählen"));
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (Prog().AutoBackup && !BackupOnExit()) {
        event->ignore();
        return;
    }
    QCoreApplication::processEvents();
    Prog().ShowWait(QStringLiteral("Programm wird beendet"));
    dmData().ClosePractice();
    RefreshStatus();
    SaveProgramSettings();
    Prog().SaveWindowPlacement(this, QStringLiteral("Ansicht"));
    Prog().HideWait();
    event->accept();
}
