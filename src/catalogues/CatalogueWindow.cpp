/*
 * Builds the shared catalogue dialog in two steps. The constructor creates the grid, model,
 * navigator, field binder, tools menu and buttons on the table. build, called by the subclass once
 * its model is set up, lays them out and wires the signals. Tab index 1 is the data page:
 * pageChanged gives the navigator all its buttons there and settles the record when the user
 * leaves it. done settles again before closing.
 */
#include "catalogues/CatalogueWindow.h"

#include "app/TVKProg.h"
#include "catalogues/CatalogueModel.h"
#include "catalogues/DbFieldBinder.h"
#include "catalogues/DbNavigator.h"
#include "db/DbDataset.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

CatalogueWindow::CatalogueWindow(DbDataset *table, const QString &gridName, QWidget *parent)
    : QDialog(parent), m_table(table)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    pcSeiten = new QTabWidget(this);
    pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(gridName);
    m_model = new CatalogueModel(table, this);
    m_navigator = new DbNavigator(this);
    m_navigator->setDataset(table);
    m_binder = new DbFieldBinder(table, this);
    pmnuWerkzeuge = new QMenu(this);
    pmnuWerkzeuge->setObjectName(QStringLiteral("pmnuWerkzeuge"));

    btWerkzeuge = new QPushButton(QStringLiteral("Werkzeuge"), this);
    btWerkzeuge->setObjectName(QStringLiteral("btWerkzeuge"));
    btWerkzeuge->setMenu(pmnuWerkzeuge);
    btDrucken = new QPushButton(QStringLiteral("Liste drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btUebernehmen->setObjectName(QStringLiteral("btUebernehmen"));
    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // Without auto-default, Enter in the grid or in an editor does not trigger a button such as
    // Schließen, which would accept the dialog.
    for (QPushButton *b : {btWerkzeuge, btDrucken, btUebernehmen, btSchliessen})
        b->setAutoDefault(false);
    // Created without a parent; build adds it to the dialog's layout.
    m_buttonRow = new QHBoxLayout;
}

void CatalogueWindow::build(QWidget *dataPage)
{
    m_grid->setModel(m_model);
    // The grid shares the model's selection model instead of creating its own.
    m_grid->setSelectionModel(m_model->selectionModel());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only key presses start editing, because a double-click opens the Daten page instead.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { showToolsMenu(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { openDataPage(); });

    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("tsListe"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(4, 4, 4, 4);
    listLayout->addWidget(m_grid);
    pcSeiten->addTab(list, QStringLiteral("Liste"));
    dataPage->setObjectName(QStringLiteral("tsDaten"));
    pcSeiten->addTab(dataPage, QStringLiteral("Daten"));
    // Connected after both tabs are added, so the first current-page change is not received; the
    // explicit pageChanged(0) at the end covers it.
    connect(pcSeiten, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcSeiten, 1);
    m_buttonRow->addWidget(m_navigator);
    m_buttonRow->addStretch(1);
    for (QPushButton *b : {btWerkzeuge, btDrucken, btUebernehmen, btSchliessen})
        m_buttonRow->addWidget(b);
    layout->addLayout(m_buttonRow);

    // In a read-only practice the model, the binder, the navigator and the tools button all refuse
    // changes.
    const bool readOnly = Prog().ReadOnly;
    m_model->setEditable(!readOnly);
    m_binder->setReadOnly(readOnly);
    m_navigator->setReadOnly(readOnly);
    btWerkzeuge->setEnabled(!readOnly);
    pageChanged(0);
}

void CatalogueWindow::addPage(QWidget *page, const QString &title)
{
    pcSeiten->addTab(page, title);
}

void CatalogueWindow::showPage(int index)
{
    pcSeiten->setCurrentIndex(index);
}

// isHidden checks the button's own hidden flag, so the test also works before the dialog is shown.
// The enabled state carries the read-only setting from build.
void CatalogueWindow::showToolsMenu(const QPoint &globalPos)
{
    // Only where the tools are offered: not in selection mode, not in a read-only practice.
    if (!btWerkzeuge->isHidden() && btWerkzeuge->isEnabled())
        pmnuWerkzeuge->popup(globalPos);
}

void CatalogueWindow::pageChanged(int index)
{
    using B = DbNavigator;
    // The list page offers only Prior and Next; the Daten page shows every button.
    m_navigator->setVisibleButtons(index == 1 ? B::AllButtons : B::Prior | B::Next);
    if (index != 1)
        m_navigator->settle();
}

void CatalogueWindow::done(int result)
{
    // Unsaved changes of the current row are kept, as leaving the row would.
    m_navigator->settle();
    // Whatever settle left in edit is cancelled, so the table is not left editing after the window
    // closes. closing runs only after this step.
    if (m_table && m_table->isOpen() && m_table->isEditing())
        m_table->cancel();
    closing();
    QDialog::done(result);
}
