/*
 * Provides the practice chooser, the new-practice name dialog and the default practiceWindows
 * seams that run them modally. TfrmDBSelect lists the folder names that PracticeFolderNames
 * returns for the data folder. selectionChanged keeps the OK button, the select action and the
 * delete action enabled together, and every way to accept (OK, double click, menu) goes through
 * chooseIfPossible, so the dialog accepts only in that state. New practices come through the
 * newPractice callback, after which the list is rebuilt; TfrmDBNew hands out its name only when
 * accepted.
 */
#include "app/PracticeDialogs.h"

#include "app/Dialogs.h"
#include "app/ProgramSettings.h"
#include "app/TVKProg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// None of these buttons is auto-default, so only a button made default explicitly reacts to Enter;
// an empty hint leaves no tooltip.
QPushButton *button(const QString &text, const char *name, const QString &hint = QString())
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfrmDBSelect::TfrmDBSelect(const QString &dataFolder, std::function<bool()> newPractice, QWidget *parent)
    : QDialog(parent)
    , m_dataFolder(dataFolder)
    , m_newPractice(std::move(newPractice))
{
    setObjectName(QStringLiteral("frmDBSelect"));
    setWindowTitle(QStringLiteral("Praxis auswählen"));
    setMinimumSize(440, 300);
    setMaximumWidth(448);
    resize(444, 360);

    auto *layout = new QVBoxLayout(this);
    tvFormu = new QTreeWidget;
    tvFormu->setObjectName(QStringLiteral("tvFormu"));
    tvFormu->setHeaderHidden(true);
    tvFormu->setRootIsDecorated(false);
    tvFormu->setIconSize(QSize(24, 24));
    tvFormu->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tvFormu, 1);

    auto *row = new QHBoxLayout;
    auto *btNeu = button(QStringLiteral("&Neu"), "btNeu", QStringLiteral("Neue Praxis anlegen"));
    auto *btNetz = button(QStringLiteral("Netzwerk"), "btNetzwerk", QStringLiteral("Verbindung zu Netzwerkdatenbank"));
    auto *btFolder = button(QStringLiteral("Datenordner"), "btDatenordner", QStringLiteral("Datenordner anzeigen"));
    // The data-folder button is built and connected but hidden, so showDataFolder is reached only
    // by a direct call.
    btFolder->setVisible(false);
    btOK = button(QStringLiteral("OK"), "btOK", QStringLiteral("Datenbank auswählen"));
    btOK->setDefault(true);
    auto *btCancel = button(QStringLiteral("Abbrechen"), "btAbbrechen");
    row->addWidget(btNeu);
    row->addWidget(btNetz);
    row->addWidget(btFolder);
    row->addStretch();
    row->addWidget(btOK);
    row->addWidget(btCancel);
    layout->addLayout(row);

    m_popup = new QMenu(this);
    m_popupSelect = m_popup->addAction(QStringLiteral("Datenbank auswählen"));
    m_popupSelect->setObjectName(QStringLiteral("pmnuSelect"));
    QAction *popupNew = m_popup->addAction(QStringLiteral("neue Datenbank anlegen..."));
    popupNew->setObjectName(QStringLiteral("pmnuNew"));
    m_popup->addSeparator();
    m_popupDelete = m_popup->addAction(QStringLiteral("Datenbank löschen..."));
    m_popupDelete->setObjectName(QStringLiteral("pmnuDelete"));

    connect(tvFormu, &QTreeWidget::itemSelectionChanged, this, &TfrmDBSelect::selectionChanged);
    connect(tvFormu, &QTreeWidget::itemDoubleClicked, this, &TfrmDBSelect::chooseIfPossible);
    connect(tvFormu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(tvFormu->viewport()->mapToGlobal(pos)); });
    connect(m_popupSelect, &QAction::triggered, this, &TfrmDBSelect::chooseIfPossible);
    connect(popupNew, &QAction::triggered, this, &TfrmDBSelect::newDatabase);
    connect(m_popupDelete, &QAction::triggered, this, &TfrmDBSelect::deleteDatabase);
    connect(btNeu, &QPushButton::clicked, this, &TfrmDBSelect::newDatabase);
    connect(btNetz, &QPushButton::clicked, this, &TfrmDBSelect::showNetwork);
    connect(btFolder, &QPushButton::clicked, this, &TfrmDBSelect::showDataFolder);
    connect(btOK, &QPushButton::clicked, this, &TfrmDBSelect::chooseIfPossible);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // rebuild comes last because it calls selectionChanged, which uses btOK and the menu actions
    // created above.
    rebuild();
}

void TfrmDBSelect::rebuild()
{
    tvFormu->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    const QStringList names = PracticeFolderNames(m_dataFolder);
    for (const QString &n : names)
        (new QTreeWidgetItem(tvFormu, QStringList{n}))->setIcon(0, icon);
    // Only with two or more practices is the first one made current (and, in single selection,
    // selected); with exactly one this code sets nothing, so OK waits for the user's pick.
    if (names.size() > 1)
        tvFormu->setCurrentItem(tvFormu->topLevelItem(0));
    tvFormu->expandAll();
    selectionChanged();
}

void TfrmDBSelect::selectionChanged()
{
    const QTreeWidgetItem *item = tvFormu->currentItem();
    // OK needs a current item that is also selected and has a non-empty name; a current item
    // without selection does not count.
    const bool ok = item && item->isSelected() && !item->text(0).isEmpty();
    btOK->setEnabled(ok);
    m_popupSelect->setEnabled(ok);
    m_popupDelete->setEnabled(ok);
}

QString TfrmDBSelect::selectedName() const
{
    const QTreeWidgetItem *item = tvFormu->currentItem();
    // Empty unless the current item is selected, the same rule that enables OK.
    return item && item->isSelected() ? item->text(0) : QString();
}

void TfrmDBSelect::chooseIfPossible()
{
    // Guards the double-click path, which is not disabled together with OK and the menu action.
    if (btOK->isEnabled())
        accept();
}

void TfrmDBSelect::newDatabase()
{
    // A missing callback or a false result leaves the list unchanged; focus returns to the list
    // either way.
    if (m_newPractice && m_newPractice()) {
        rebuild();
        tvFormu->expandAll();
    }
    tvFormu->setFocus();
}

void TfrmDBSelect::deleteDatabase()
{
    // Only tells the user where to delete the folder by hand; nothing is removed. The name is
    // appended directly to m_dataFolder, so "/data/" and "Praxis A" give "/data/Praxis A".
    dialogs().message(QStringLiteral("Datenbank löschen:\nLöschen Sie im Dateimanager den entsprechenden "
                                     "Datenordner.\n\n")
                          + m_dataFolder + selectedName(),
                      DialogIcon::Information, Prog().ProgramTitle);
}

void TfrmDBSelect::showNetwork()
{
    // Information only; nothing is connected or changed.
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Information;
    d.instruction = QStringLiteral("Netzwerkverbindung einrichten");
    d.content = QStringLiteral("Eine Verbindung zu einem Datenbankserver ist mit diesem Programm nicht möglich."
                               "<br><br>Fragen Sie bei Tarvik Software nach, wenn Sie das Programm auf mehreren "
                               "Computern Ihres Praxisnetzwerks nutzen möchten.");
    dialogs().task(d);
}

void TfrmDBSelect::showDataFolder()
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Information;
    d.instruction = QStringLiteral("Aktueller Datenordner");
    // The folder is HTML-escaped because the content is rich text built with <b> and <br>.
    d.content = QStringLiteral("<b>") + m_dataFolder.toHtmlEscaped() + QStringLiteral("</b><br><br>")
        + QStringLiteral("In diesem Ordner werden die Datenbankdateien auf der Festplatte gespeichert.<br><br>")
        + QStringLiteral("Unter  <i>Datei>Datensicherung>Speichern</i>  können Sie bei Bedarf einen anderen "
                         "Datenordner festlegen.");
    dialogs().task(d);
}

TfrmDBNew::TfrmDBNew(const QString &proposedName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBNew"));
    setWindowTitle(QStringLiteral("Neue Praxis anlegen"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Neue Praxis anlegen"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("Bezeichnung (max. 40 Zeichen)")));
    edDBName = new QLineEdit;
    edDBName->setObjectName(QStringLiteral("edDBName"));
    edDBName->setMaxLength(40);
    layout->addWidget(edDBName);
    auto *info = new QLabel(QStringLiteral(
        "Die Praxis wird unter der angegebenen Bezeichung gespeichert. \n\nSie können beliebig viele Praxen anlegen, "
        "die dann getrennt voneinander verwaltet werden.\n\nÜber den Menüpunkt \"Datei>Praxis auswählen\" können Sie "
        "jederzeit zwischen den einzelnen Praxen wechseln."));
    info->setWordWrap(true);
    layout->addWidget(info);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btOK = button(QStringLiteral("&OK"), "btOK");
    btOK->setDefault(true);
    auto *cancel = button(QStringLiteral("Abbrechen"), "btAbbrechen");
    row->addWidget(btOK);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK follows the entry and is disabled whenever the name is empty.
    connect(edDBName, &QLineEdit::textChanged, this, [this](const QString &t) { btOK->setEnabled(!t.isEmpty()); });

    // A proposed name is filled in and the entry locked, so the dialog only confirms it; the
    // explicit setEnabled after this covers the case without a proposal, where no textChanged
    // fires.
    if (!proposedName.isEmpty()) {
        edDBName->setText(proposedName);
        edDBName->setEnabled(false);
    }
    btOK->setEnabled(!edDBName->text().isEmpty());
    edDBName->setFocus();
    setFixedWidth(400);
    // adjustSize runs first so rect() has its final size before the dialog is centred on the
    // primary screen's available area; without a screen the position is left to the window system.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

QString TfrmDBNew::name() const
{
    // result() is Accepted only after accept, so a cancelled dialog yields an empty name even when
    // text was entered or proposed.
    return result() == QDialog::Accepted ? edDBName->text() : QString();
}

PracticeWindows &practiceWindows()
{
    // The static instance is built on the first call and handed out by reference, so its members
    // can be swapped. Each lambda builds a fresh dialog on the stack under dialogParent() and runs
    // it modally.
    static PracticeWindows windows{
        [](const QString &dataFolder, std::function<bool()> newPractice) {
            TfrmDBSelect w(dataFolder, std::move(newPractice), dialogParent());
            // selectedName is read while the dialog still exists; it is destroyed when the lambda
            // returns.
            return w.exec() == QDialog::Accepted ? w.selectedName() : QString();
        },
        [](const QString &proposed) {
            TfrmDBNew w(proposed, dialogParent());
            w.exec();
            return w.name();
        }};
    return windows;
}
