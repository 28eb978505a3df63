/*
 * Builds the "Datensicherung" dialog. It has five tabs: backup, restore, repair or deletion of
 * databases, the database password, and the data and backup folders. Below them sit a shared
 * progress bar and a close/cancel row. The buttons delegate to the BackupActions member, whose
 * context holds the practice, the data root and the read-only and admin-fixed flags. The progress
 * bars are handed to it and report back through runningChanged, which locks the dialog while an
 * operation runs. A folder change goes through the program settings (save, then load), then
 * refreshes the folder display, the database list and the tab visibility, in that order.
 */
#include "backup/TfrmVKDBBackup.h"

#include "app/Dialogs.h"
#include "app/ProgramSettings.h"
#include "app/TVKProg.h"
#include "backup/BackupProgressBars.h"
#include "backup/PracticeBackup.h"
#include "util/Files.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Word-wrapped label used for the explanatory paragraph of each page.
QLabel *textLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// Creates a push button carrying the given object name, like every named widget of the dialog.
QPushButton *button(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

// Assembles one tab page: a bold heading, then the optional paragraph (left out when empty, as for
// the storage page), then the page's controls. A final stretch keeps everything at the top.
QWidget *page(const QString &name, const QString &heading, const QString &text, QLayout *controls)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *l = new QVBoxLayout(w);
    auto *h = new QLabel(heading);
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    l->addWidget(h);
    if (!text.isEmpty())
        l->addWidget(textLabel(text));
    l->addLayout(controls);
    l->addStretch();
    return w;
}

// Lays the widgets out left to right; the trailing stretch keeps them at their natural size on the
// left.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *r = new QHBoxLayout;
    for (QWidget *w : widgets)
        r->addWidget(w);
    r->addStretch();
    return r;
}
} // namespace

TfrmVKDBBackup::TfrmVKDBBackup(const BackupContext &context, QWidget *parent)
    : QDialog(parent)
    , m_actions(context)
    , m_progress(new BackupProgressBars)
{
    setObjectName(QStringLiteral("TfrmVKDBBackup"));
    const TVKProg &p = Prog();
    // The title is the program title with a leading space, and "(P)" marks the portable program.
    setWindowTitle(QLatin1Char(' ') + p.ProgramTitle
                   + (p.Portable ? QStringLiteral("  (P) - Datensicherung") : QStringLiteral(" - Datensicherung")));
    // BackupActions receives the same progress bars that are shown below the tabs, so its
    // operations report into this dialog.
    m_actions.progress = m_progress;

    pcBackup = new QTabWidget;
    pcBackup->setObjectName(QStringLiteral("pcBackup"));
    // Each page builder also creates the member widgets that later methods use, so the calls at
    // the end of the constructor must come after these pages exist.
    pcBackup->addTab(tsSichern = backupPage(), QStringLiteral("Sichern"));
    pcBackup->addTab(tsWiederherstellen = restorePage(), QStringLiteral("Wiederherstellen"));
    pcBackup->addTab(tsReparieren = repairPage(), QStringLiteral("Reparieren"));
    pcBackup->addTab(tsKennwort = passwordPage(), QStringLiteral("Kennwort"));
    pcBackup->addTab(tsSpeichern = storagePage(), QStringLiteral("Speichern"));

    cbHinweis = new QCheckBox(QStringLiteral("  Beim Programmende Hinweis zur Datensicherung anzeigen"));
    cbHinweis->setObjectName(QStringLiteral("cbHinweis"));
    // The hint check box reflects AutoBackup and is locked when an administrator fixed the data
    // folder; takeOverSettings only writes it back while it is enabled.
    cbHinweis->setChecked(p.AutoBackup);
    cbHinweis->setEnabled(!context.dataFolderFixed);
    btSchliessen = button(QStringLiteral("btSchliessen"), QStringLiteral("Schließen"));
    btSchliessen->setToolTip(QStringLiteral("Datensicherung beenden"));
    btAbbrechen = button(QStringLiteral("btAbbrechen"), QStringLiteral("Abbrechen"));
    // Abbrechen is only shown while an operation runs, as switched by setRunning.
    btAbbrechen->setVisible(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cbHinweis);
    bottom->addStretch();
    bottom->addWidget(btAbbrechen);
    bottom->addWidget(btSchliessen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(pcBackup);
    l->addWidget(m_progress);
    l->addLayout(bottom);
    resize(600, 440);

    // Closing with "Schließen" stores the folder choice and the check box; every other way of
    // closing goes through reject, which leaves the check box out.
    connect(btSchliessen, &QPushButton::clicked, this, [this] {
        takeOverSettings(true);
        accept();
    });
    // Cancelling only asks the progress bars to stop; the dialog stays locked until runningChanged
    // reports the end.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { m_progress->cancel(); });
    // Each start and end of an operation reported by the progress bars switches the dialog between
    // locked and unlocked.
    m_progress->runningChanged = [this](bool running) { setRunning(running); };

    // Fills the database list and the folder controls and decides which tabs are visible. It opens
    // on "Sichern" when a practice is open, otherwise on "Wiederherstellen".
    refreshDatabases();
    showFolders();
    applyTabVisibility();
    pcBackup->setCurrentWidget(context.practiceOpen ? tsSichern : tsWiederherstellen);
}

QWidget *TfrmVKDBBackup::backupPage()
{
    lbPraxis = new QLabel;
    lbPraxis->setObjectName(QStringLiteral("lbPraxis"));
    // The practice name is HTML-escaped because the label renders rich text with the name in bold.
    lbPraxis->setText(QStringLiteral("Praxis: <b>%1</b>").arg(m_actions.context.practice.toHtmlEscaped()));
    btSichern = button(QStringLiteral("btSichern"), QStringLiteral(" Sichern"));
    connect(btSichern, &QPushButton::clicked, this, &TfrmVKDBBackup::backup);
    auto *c = new QVBoxLayout;
    c->addWidget(lbPraxis);
    c->addLayout(row({btSichern}));
    return page(QStringLiteral("tsSichern"), QStringLiteral("Datensicherung anlegen"),
                QStringLiteral("Alle Dateien der Praxis (Datenbank, Einstellungen und Formulare) werden in eine "
                               "Sicherungsdatei (ZIP-Archiv) gespeichert. Bewahren Sie die Sicherungsdateien auf einem "
                               "anderen Datenträger auf."),
                c);
}

QWidget *TfrmVKDBBackup::restorePage()
{
    btWiederherstellen = button(QStringLiteral("btWiederherstellen"), QStringLiteral(" Wiederherstellen"));
    connect(btWiederherstellen, &QPushButton::clicked, this, &TfrmVKDBBackup::restore);
    return page(QStringLiteral("tsWiederherstellen"), QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen"),
                QStringLiteral("Wählen Sie eine Sicherungsdatei (*.zip, *.vkz oder *.bkp) aus. Die Praxis wird im "
                               "aktuellen Datenordner wiederhergestellt; eine vorhandene Praxis gleichen Namens bleibt "
                               "unter einem neuen Namen erhalten."),
                row({btWiederherstellen}));
}

QWidget *TfrmVKDBBackup::repairPage()
{
    // Lists the database folders of the current data root, as filled by refreshDatabases.
    lbDatenbanken = new QListWidget;
    lbDatenbanken->setObjectName(QStringLiteral("lbDatenbanken"));
    btReparieren = button(QStringLiteral("btReparieren"), QStringLiteral(" Reparieren"));
    btLoeschen = button(QStringLiteral("btLoeschen"), QStringLiteral("Löschen"));
    btReparieren->setEnabled(false);
    btLoeschen->setEnabled(false);
    // The selection drives the side buttons: any selected database can be repaired, but deleting
    // also needs a writable context. m_selectedDatabase keeps the name for repair and
    // deleteDatabase.
    connect(lbDatenbanken, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        m_selectedDatabase = item ? item->text() : QString();
        btReparieren->setEnabled(item != nullptr);
        btLoeschen->setEnabled(item != nullptr && !m_actions.context.readOnly);
    });
    connect(btReparieren, &QPushButton::clicked, this, &TfrmVKDBBackup::repair);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmVKDBBackup::deleteDatabase);
    auto *c = new QHBoxLayout;
    c->addWidget(lbDatenbanken, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(btReparieren);
    side->addWidget(btLoeschen);
    side->addStretch();
    c->addLayout(side);
    return page(QStringLiteral("tsReparieren"), QStringLiteral("Datenbanken im Datenordner"),
                QStringLiteral("Wählen Sie eine Datenbank aus, um sie zu reparieren oder zu löschen."), c);
}

QWidget *TfrmVKDBBackup::passwordPage()
{
    btKennwortAendern = button(QStringLiteral("btKennwortAendern"), QStringLiteral(" Ändern"));
    btKennwortLoeschen = button(QStringLiteral("btKennwortLoeschen"), QStringLiteral("Löschen"));
    connect(btKennwortAendern, &QPushButton::clicked, this, &TfrmVKDBBackup::changePassword);
    connect(btKennwortLoeschen, &QPushButton::clicked, this, &TfrmVKDBBackup::removePassword);
    return page(QStringLiteral("tsKennwort"), QStringLiteral("Datenbankkennwort"),
                QStringLiteral("Mit einem Datenbankkennwort wird die Datenbank der Praxis verschlüsselt. Ohne das "
                               "Kennwort kann die Praxis nicht mehr geöffnet werden; bewahren Sie es sicher auf."),
                row({btKennwortAendern, btKennwortLoeschen}));
}

QWidget *TfrmVKDBBackup::storagePage()
{
    // In the portable program the standard folder is not marked "(empfohlen)".
    const bool portable = Prog().Portable;
    rbStandard = new QRadioButton(QStringLiteral(" <Standardordner>")
                                  + (portable ? QString() : QStringLiteral("   (empfohlen)")));
    rbProgramm = new QRadioButton(QStringLiteral(" <Programmordner>\\Daten   (bei USB-Stick-Version)"));
    rbEigeneDateien = new QRadioButton(QStringLiteral(" <Eigene Dateien>"));
    rbAnderer = new QRadioButton(QStringLiteral(" anderer Ordner:"));
    rbStandard->setObjectName(QStringLiteral("rbStandard"));
    rbProgramm->setObjectName(QStringLiteral("rbProgramm"));
    rbEigeneDateien->setObjectName(QStringLiteral("rbEigeneDateien"));
    rbAnderer->setObjectName(QStringLiteral("rbAnderer"));
    // "<Eigene Dateien>" can only be chosen when the system reports a documents folder.
    rbEigeneDateien->setEnabled(!SpecialFolder(SpecialFolderId::Documents).isEmpty());
    // The group makes the four folder kinds mutually exclusive and, being parented to the dialog,
    // lives as long as it.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *r : {rbStandard, rbProgramm, rbEigeneDateien, rbAnderer})
        group->addButton(r);
    edDatenordner = new QLineEdit;
    edDatenordner->setObjectName(QStringLiteral("edDatenordner"));
    // The folder edits are read-only: folders change only through the radio buttons, the "..."
    // buttons and the context menu.
    edDatenordner->setReadOnly(true);
    btDatenordner = button(QStringLiteral("btDatenordner"), QStringLiteral("..."));
    btDatenordner->setToolTip(QStringLiteral("Datenordner auswählen"));
    lbAdmin = new QLabel(QStringLiteral(" Datenordner durch Administrator festgelegt"));
    lbAdmin->setObjectName(QStringLiteral("lbAdmin"));
    lbAdmin->setVisible(m_actions.context.dataFolderFixed);
    edSicherungsordner = new QLineEdit;
    edSicherungsordner->setObjectName(QStringLiteral("edSicherungsordner"));
    edSicherungsordner->setReadOnly(true);
    btSicherungsordner = button(QStringLiteral("btSicherungsordner"), QStringLiteral("..."));
    btSicherungsordner->setToolTip(QStringLiteral("Standard-Sicherungsordner festlegen"));
    btDatenordnerOeffnen = button(QStringLiteral("btDatenordnerOeffnen"), QStringLiteral("Datenordner öffnen"));
    btSicherungsordnerOeffnen = button(QStringLiteral("btSicherungsordnerOeffnen"), QStringLiteral("Sicherungsordner öffnen"));

    // Each radio button applies its folder kind at once. If chooseDataFolder refuses, its
    // showFolders call puts the radio buttons back to the stored kind.
    connect(rbStandard, &QRadioButton::clicked, this, [this] { chooseDataFolder(QStringLiteral("S")); });
    connect(rbProgramm, &QRadioButton::clicked, this, [this] { chooseDataFolder(QStringLiteral("P")); });
    connect(rbEigeneDateien, &QRadioButton::clicked, this, [this] { chooseDataFolder(QStringLiteral("E")); });
    // Shared by "anderer Ordner" and "...", the picker starts at the current data root. Cancelling
    // it calls showFolders, so a radio button just clicked falls back to the kind actually stored.
    auto pickData = [this] {
        const QString f = dialogs().folder(QStringLiteral("Datenordner auswählen"), edDatenordner->text());
        if (!f.isEmpty())
            chooseDataFolder(QStringLiteral("A"), f);
        else
            showFolders();
    };
    connect(rbAnderer, &QRadioButton::clicked, this, pickData);
    connect(btDatenordner, &QPushButton::clicked, this, pickData);
    // The picker opens on the folder PracticeBackup::backupFolder derives from the data root and
    // the stored setting.
    connect(btSicherungsordner, &QPushButton::clicked, this, [this] {
        const QString f = dialogs().folder(QStringLiteral("Standard-Sicherungsordner festlegen"),
                                           PracticeBackup::backupFolder(m_actions.context.dataRoot, Prog().BackupFolder));
        if (!f.isEmpty())
            chooseBackupFolder(f);
    });
    connect(btDatenordnerOeffnen, &QPushButton::clicked, this, [this] {
        // Both open-folder buttons require the admin password first.
        if (Prog().CheckAdminPassword())
            m_actions.openFolder(m_actions.context.dataRoot);
    });
    connect(btSicherungsordnerOeffnen, &QPushButton::clicked, this, [this] {
        if (!Prog().CheckAdminPassword())
            return;
        // Opens the derived backup folder rather than the raw setting, which can be empty after
        // clearing.
        const QString folder = PracticeBackup::backupFolder(m_actions.context.dataRoot, Prog().BackupFolder);
        ForceFolder(folder);
        m_actions.openFolder(folder);
    });
    // Clearing the data folder means going back to the standard kind "S", and does nothing when an
    // administrator fixed the folder.
    addClearMenu(edDatenordner, [this] {
        if (!m_actions.context.dataFolderFixed)
            chooseDataFolder(QStringLiteral("S"));
    });
    // Clearing the backup folder stores an empty setting, which the folder display then shows as
    // an empty field.
    addClearMenu(edSicherungsordner, [this] { chooseBackupFolder(QString()); });

    auto *dataBox = new QGroupBox(QStringLiteral("Datenordner"));
    auto *g = new QGridLayout(dataBox);
    g->addWidget(rbStandard, 0, 0, 1, 2);
    g->addWidget(rbProgramm, 1, 0, 1, 2);
    g->addWidget(rbEigeneDateien, 2, 0, 1, 2);
    g->addWidget(rbAnderer, 3, 0, 1, 2);
    g->addWidget(edDatenordner, 4, 0);
    g->addWidget(btDatenordner, 4, 1);
    g->addWidget(lbAdmin, 5, 0, 1, 2);
    auto *backupBox = new QGroupBox(QStringLiteral("Sicherungsordner"));
    auto *b = new QHBoxLayout(backupBox);
    b->addWidget(edSicherungsordner, 1);
    b->addWidget(btSicherungsordner);
    auto *c = new QVBoxLayout;
    c->addWidget(dataBox);
    c->addWidget(backupBox);
    c->addLayout(row({btDatenordnerOeffnen, btSicherungsordnerOeffnen}));
    // With an administrator-fixed data folder, the four kinds and the picker are disabled and
    // lbAdmin says why; the open-folder buttons stay usable.
    for (QWidget *w : std::initializer_list<QWidget *>{rbStandard, rbProgramm, rbEigeneDateien, rbAnderer, btDatenordner})
        if (m_actions.context.dataFolderFixed)
            w->setEnabled(false);
    return page(QStringLiteral("tsSpeichern"), QStringLiteral("Speicherort der Daten"), QString(), c);
}

void TfrmVKDBBackup::addClearMenu(QLineEdit *edit, const std::function<void()> &clear)
{
    // Replaces the edit's standard context menu with a single "Eintrag löschen" action that runs
    // the given clear function.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QLineEdit::customContextMenuRequested, this, [this, edit, clear](const QPoint &pos) {
        // The menu lives on the stack and exec blocks until it closes, so a fresh menu is built
        // for each request.
        QMenu menu(this);
        menu.addAction(QStringLiteral("Eintrag löschen"), this, clear);
        menu.exec(edit->mapToGlobal(pos));
    });
}

void TfrmVKDBBackup::applyTabVisibility()
{
    const BackupContext &c = m_actions.context;
    // A practice only counts as present when it is open, its folder exists in the data root, and
    // the data folder has not been changed in this dialog.
    const bool root = QFileInfo(c.dataRoot).isDir();
    const bool practice = c.practiceOpen && !m_folderChanged && root
        && QFileInfo(c.dataRoot + c.practice).isDir();
    bool sichern = practice;
    // Example: an open, read-only practice shows "Sichern" and "Reparieren" but neither
    // "Wiederherstellen" nor "Kennwort". "Speichern" is never hidden here.
    bool wiederherstellen = root && !c.readOnly;
    bool kennwort = practice && !c.readOnly;
    pcBackup->setTabVisible(pcBackup->indexOf(tsSichern), sichern);
    pcBackup->setTabVisible(pcBackup->indexOf(tsWiederherstellen), wiederherstellen);
    pcBackup->setTabVisible(pcBackup->indexOf(tsReparieren), root);
    pcBackup->setTabVisible(pcBackup->indexOf(tsKennwort), kennwort);
}

void TfrmVKDBBackup::showFolders()
{
    const TVKProg &p = Prog();
    const QString kind = p.DataFolderKind;
    // An empty stored kind counts as the standard folder.
    rbStandard->setChecked(kind.isEmpty() || kind == QStringLiteral("S"));
    rbProgramm->setChecked(kind == QStringLiteral("P"));
    rbEigeneDateien->setChecked(kind == QStringLiteral("E"));
    rbAnderer->setChecked(kind == QStringLiteral("A"));
    // The data edit shows the resolved root from the context, while the backup edit shows the
    // stored setting, which is empty when none was chosen.
    edDatenordner->setText(m_actions.context.dataRoot);
    edSicherungsordner->setText(p.BackupFolder);
}

void TfrmVKDBBackup::refreshDatabases()
{
    // The list is rebuilt, and the selection and its buttons are reset, so repair and delete never
    // act on a name from a previous list.
    lbDatenbanken->clear();
    lbDatenbanken->addItems(PracticeBackup::databaseFolders(m_actions.context.dataRoot));
    m_selectedDatabase.clear();
    btReparieren->setEnabled(false);
    btLoeschen->setEnabled(false);
}

void TfrmVKDBBackup::setRunning(bool running)
{
    m_running = running;
    // The whole tab widget is disabled, not just its buttons, so no other command or folder change
    // can start while one runs; Esc is handled by reject.
    for (QWidget *w : std::initializer_list<QWidget *>{btSichern, btWiederherstellen, btSchliessen, pcBackup})
        w->setEnabled(!running);
    btAbbrechen->setVisible(running);
}

void TfrmVKDBBackup::backup()
{
    m_actions.zipBackup();
}

void TfrmVKDBBackup::restore()
{
    // The database list is rebuilt only when restore reports success.
    if (m_actions.restore())
        refreshDatabases();
}

void TfrmVKDBBackup::repair()
{
    // Guards calls made without a click, when no database may be selected.
    if (m_selectedDatabase.isEmpty())
        return;
    // The whole dialog is disabled while the repair runs and enabled again afterwards.
    setEnabled(false);
    m_actions.repair(m_selectedDatabase);
    setEnabled(true);
}

void TfrmVKDBBackup::deleteDatabase()
{
    // Read-only is checked again because the method can be called directly, past the disabled
    // button.
    if (m_selectedDatabase.isEmpty() || m_actions.context.readOnly)
        return;
    m_actions.deleteDatabase(m_selectedDatabase);
    refreshDatabases();
}

void TfrmVKDBBackup::changePassword()
{
    m_actions.changePassword();
}

void TfrmVKDBBackup::removePassword()
{
    m_actions.removePassword();
}

void TfrmVKDBBackup::chooseDataFolder(const QString &kind, const QString &customFolder)
{
    // The change is refused when the folder is fixed or the admin password is not given;
    // showFolders then puts the radio buttons back to the stored kind.
    if (m_actions.context.dataFolderFixed || !Prog().CheckAdminPassword()) {
        showFolders();
        return;
    }
    TVKProg &p = Prog();
    p.DataFolderKind = kind;
    if (kind == QStringLiteral("A"))
        p.CustomDataFolder = WithBackslash(customFolder);
    // The program's own rules resolve the kind into the data root (and unpack the sample practice).
    SaveProgramSettings();
    LoadProgramSettings();
    // m_folderChanged is only ever set, never cleared. Choosing the original folder again
    // therefore still keeps "Sichern" and "Kennwort" hidden for this dialog.
    const QString root = WithBackslash(p.DataFolder);
    if (root != m_actions.context.dataRoot) {
        m_actions.context.dataRoot = root;
        m_folderChanged = true;
    }
    // The context's root is updated before these calls, so the display, the database list and the
    // tab visibility all read the new root.
    showFolders();
    refreshDatabases();
    applyTabVisibility();
}

void TfrmVKDBBackup::chooseBackupFolder(const QString &folder)
{
    // Same admin check as for the data folder; a refused change leaves the setting and the display
    // as they were.
    if (!Prog().CheckAdminPassword())
        return;
    // An empty folder clears the setting; any other is stored with a trailing backslash.
    Prog().BackupFolder = folder.isEmpty() ? QString() : WithBackslash(folder);
    showFolders();
}

void TfrmVKDBBackup::takeOverSettings(bool withCheckBox)
{
    // The check box is only taken over while enabled, so an administrator-fixed data folder also
    // leaves AutoBackup unchanged.
    if (withCheckBox && cbHinweis->isEnabled())
        Prog().AutoBackup = cbHinweis->isChecked();
    // Saving and then loading makes the stored settings the ones in effect.
    SaveProgramSettings();
    LoadProgramSettings();
}

void TfrmVKDBBackup::reject()
{
    // While an operation runs, Esc or the window's close button only asks it to stop and the
    // dialog stays open.
    if (m_running) {
        m_progress->cancel();
        return;
    }
    // Closing without "Schließen" still stores the folder settings, but not the check box.
    takeOverSettings(false);
    QDialog::reject();
}
