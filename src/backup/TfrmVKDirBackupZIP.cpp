/*
 * Shows the backup offered as the program ends: the practice name, a hint and three buttons, with
 * progress bars that are also handed to BackupActions. " Sichern" starts the ZIP backup and
 * accepts the dialog unless it was not started, and "ohne Sicherung weiter" accepts directly.
 * While the backup runs, runningChanged disables both and shows "Abbrechen", and reject turns Esc
 * and the close button into a cancel request.
 */
#include "backup/TfrmVKDirBackupZIP.h"

#include "app/TVKProg.h"
#include "backup/BackupProgressBars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmVKDirBackupZIP::TfrmVKDirBackupZIP(const BackupContext &context, QWidget *parent)
    : QDialog(parent)
    , m_actions(context)
    , m_progress(new BackupProgressBars)
    , lbPraxis(new QLabel)
    , btSichern(new QPushButton(QStringLiteral(" Sichern")))
    , btWeiter(new QPushButton(QStringLiteral("ohne Sicherung weiter")))
    , btAbbrechen(new QPushButton(QStringLiteral("Abbrechen")))
{
    setObjectName(QStringLiteral("TfrmVKDirBackupZIP"));
    setWindowTitle(QLatin1Char(' ') + Prog().ProgramTitle + QStringLiteral(" - Datensicherung"));
    m_actions.progress = m_progress;

    auto *heading = new QLabel(QStringLiteral("Datensicherung"));
    heading->setObjectName(QStringLiteral("lbTitel"));
    QFont f = heading->font();
    f.setBold(true);
    // The heading is bold and 1.3 times the normal point size.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    lbPraxis->setObjectName(QStringLiteral("lbPraxis"));
    // The practice name is HTML-escaped because the label renders rich text with the name in bold.
    lbPraxis->setText(QStringLiteral("Praxis: <b>%1</b>").arg(context.practice.toHtmlEscaped()));
    auto *text = new QLabel(QStringLiteral("Sichern Sie die Daten der Praxis regelmäßig in eine Sicherungsdatei und "
                                           "bewahren Sie diese auf einem anderen Datenträger auf."));
    text->setObjectName(QStringLiteral("lbText"));
    text->setWordWrap(true);
    btSichern->setObjectName(QStringLiteral("btSichern"));
    btSichern->setToolTip(QStringLiteral("Datensicherung anlegen"));
    // " Sichern" is the default button, so Enter starts the backup.
    btSichern->setDefault(true);
    btWeiter->setObjectName(QStringLiteral("btWeiter"));
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btAbbrechen->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAbbrechen);
    buttons->addStretch();
    buttons->addWidget(btSichern);
    buttons->addWidget(btWeiter);
    auto *l = new QVBoxLayout(this);
    l->addWidget(heading);
    l->addWidget(lbPraxis);
    l->addWidget(text);
    l->addWidget(m_progress);
    l->addStretch();
    l->addLayout(buttons);
    setMinimumWidth(460);

    connect(btSichern, &QPushButton::clicked, this, &TfrmVKDirBackupZIP::backup);
    connect(btWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { m_progress->cancel(); });
    m_progress->runningChanged = [this](bool running) {
        m_running = running;
        btSichern->setEnabled(!running);
        btWeiter->setEnabled(!running);
        btAbbrechen->setVisible(running);
    };
}

void TfrmVKDirBackupZIP::backup()
{
    // Any outcome but NotStarted closes the dialog with success, a failed backup included; with
    // NotStarted the dialog stays open.
    if (m_actions.zipBackup(QStringLiteral("TVK Sicherungsdatei speichern unter"), false)
        != BackupActions::ZipOutcome::NotStarted)
        accept();
}

void TfrmVKDirBackupZIP::reject()
{
    // Esc or the window's close button while an archive is written only asks it to stop.
    if (m_running) {
        m_progress->cancel();
        return;
    }
    // Without a running backup the dialog closes as rejected, which keeps the program open.
    QDialog::reject();
}
