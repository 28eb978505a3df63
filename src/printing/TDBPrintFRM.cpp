/*
 * Builds the print chooser. A header-less tree gets one bold group item per group of
 * PrintJobs::chooserEntries(), with that group's job texts as child items, and Drucken, Vorschau
 * and Schließen buttons sit below it. Only child items count as jobs: updateButtons enables the
 * two print buttons just for them, and choose ignores groups, stores the child's text and accepts.
 * RunPrintChooser runs the dialog modally and hands back that text.
 */
#include "printing/TDBPrintFRM.h"

#include "printing/PrintDialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDBPrintFRM::TDBPrintFRM(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDBPrintFRM"));
    setWindowTitle(QStringLiteral(" Drucken"));
    tvAuswahl = new QTreeWidget(this);
    tvAuswahl->setObjectName(QStringLiteral("tvAuswahl"));
    tvAuswahl->header()->hide();
    tvAuswahl->setRootIsDecorated(false);
    tvAuswahl->setItemsExpandable(false);
    tvAuswahl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const auto &[group, entries] : PrintJobs::chooserEntries()) {
        auto *g = new QTreeWidgetItem(tvAuswahl, {group});
        QFont bold = g->font(0);
        bold.setBold(true);
        g->setFont(0, bold);
        for (const QString &entry : entries)
            new QTreeWidgetItem(g, {entry});
    }
    tvAuswahl->expandAll();
    // Always fully expanded: collapsing is refused.
    connect(tvAuswahl, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *item) { item->setExpanded(true); });
    // Also fires when select() changes the current item, so the buttons follow programmatic
    // selection too.
    connect(tvAuswahl, &QTreeWidget::currentItemChanged, this, &TDBPrintFRM::updateButtons);
    connect(tvAuswahl, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A double click on a group item does nothing; only entries, which have a parent, are
        // chosen.
        if (item && item->parent())
            choose(item);
    });

    btDrucken = new QPushButton(QStringLiteral("&Drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btDrucken->setToolTip(QStringLiteral("Ausdruck starten"));
    btVorschau = new QPushButton(QStringLiteral("&Vorschau"), this);
    btVorschau->setObjectName(QStringLiteral("btVorschau"));
    btVorschau->setToolTip(QStringLiteral("Druckvorschau anzeigen"));
    btSchliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    // Both buttons lead to the same choose call, so the returned job carries only the entry text.
    connect(btDrucken, &QPushButton::clicked, this, [this] { choose(tvAuswahl->currentItem()); });
    connect(btVorschau, &QPushButton::clicked, this, [this] { choose(tvAuswahl->currentItem()); });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDrucken);
    buttons->addWidget(btVorschau);
    buttons->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvAuswahl);
    layout->addLayout(buttons);
    resize(380, 520);
    // Run once so both print buttons start disabled while no item is current.
    updateButtons();
}

bool TDBPrintFRM::select(const QString &text)
{
    // MatchRecursive also searches the child entries, not just the groups; if several items share
    // the text, the first one found becomes current.
    const QList<QTreeWidgetItem *> found = tvAuswahl->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    tvAuswahl->setCurrentItem(found.first());
    return true;
}

void TDBPrintFRM::updateButtons()
{
    const QTreeWidgetItem *item = tvAuswahl->currentItem();
    const bool entry = item && item->parent();
    btDrucken->setEnabled(entry);
    btVorschau->setEnabled(entry);
}

void TDBPrintFRM::choose(QTreeWidgetItem *item)
{
    // The button lambdas pass currentItem() unchecked, so a null item or a group item is filtered
    // out here.
    if (!item || !item->parent())
        return;
    m_job = item->text(0);
    accept();
}

std::optional<QString> RunPrintChooser(QWidget *parent)
{
    TDBPrintFRM window(parent);
    // Schließen, Escape and the window's close button all reject, which gives nullopt here.
    if (window.exec() != QDialog::Accepted || window.job().isEmpty())
        return std::nullopt;
    return window.job();
}
