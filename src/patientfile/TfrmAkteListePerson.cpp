/*
 * Lists the letters (entries of type 'STT') filed for one person, newest date first, so the user
 * can open or delete one. Execute runs the dialog modally and returns the ID that open stored.
 * open sets that ID only when a row is selected, so cancelling or closing yields -1. Deleting asks
 * for confirmation, goes through Akte().DeleteEntry, and then reloads the list from the table. A
 * read failure leaves the grid empty and shows an error message.
 */
#include "patientfile/TfrmAkteListePerson.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "patientfile/TVKAkte.h"
#include "util/Dates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmAkteListePerson::TfrmAkteListePerson(qint64 personId, const QString &caption, QWidget *parent)
    : QDialog(parent), m_personId(personId)
{
    setObjectName(QStringLiteral("frmAkteListePerson"));
    setWindowTitle(QStringLiteral(" ") + caption);

    grid = new QTableWidget(0, 5, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Datum"),
                                     QStringLiteral("Eintrag"), QStringLiteral("Kategorie")});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int col : {ColId, ColTyp, ColDate})
        grid->setColumnWidth(col, 50);
    grid->setColumnWidth(ColDate, 80);
    grid->setColumnWidth(ColCategory, 100);
    // "Eintrag" takes the width the other columns leave.
    grid->horizontalHeader()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);

    // Öffnen is the default button, so Enter opens the selected row. The other buttons have
    // auto-default off, so focusing them does not take Enter away from Öffnen.
    btOeffnen = new QPushButton(QStringLiteral(" Öffnen"), this);
    btOeffnen->setObjectName(QStringLiteral("btOeffnen"));
    btOeffnen->setDefault(true);
    btLoeschen = new QPushButton(QStringLiteral(" Löschen"), this);
    btLoeschen->setObjectName(QStringLiteral("btLoeschen"));
    btLoeschen->setAutoDefault(false);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btAbbrechen->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btLoeschen);
    buttons->addStretch();
    buttons->addWidget(btOeffnen);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(btOeffnen, &QPushButton::clicked, this, &TfrmAkteListePerson::open);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &TfrmAkteListePerson::open);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmAkteListePerson::deleteSelected);
    resize(560, 380);
    loadList();
}

qint64 TfrmAkteListePerson::Execute(QWidget *parent, qint64 personId, const QString &caption)
{
    TfrmAkteListePerson dialog(personId, caption, parent);
    // m_chosen stays -1 unless open accepted the dialog, so any other way of closing returns -1.
    return dialog.exec() == QDialog::Accepted ? dialog.m_chosen : -1;
}

void TfrmAkteListePerson::loadList()
{
    // The rows are cleared first, so reloading after a delete does not append duplicates.
    grid->setRowCount(0);
    try {
        // Ordering by DatumE and then ID, both descending, puts the newest letter on top. Among
        // entries of the same day, the higher ID comes first.
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT ID, PID, DatumE, Bezeichnung, Typ, Kategorie FROM dokumente "
                                                    "WHERE PID=:PID AND Typ='STT' ORDER BY DatumE DESC, ID DESC"));
        q.bind(QStringLiteral("PID"), m_personId);
        for (q.open(); !q.eof(); q.next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            grid->setItem(row, ColId, new QTableWidgetItem(QString::number(q.asInteger("ID"))));
            grid->setItem(row, ColTyp, new QTableWidgetItem(q.asString("Typ")));
            grid->setItem(row, ColDate, new QTableWidgetItem(DateText(q.asDate("DatumE"))));
            grid->setItem(row, ColTitle, new QTableWidgetItem(q.asString("Bezeichnung")));
            grid->setItem(row, ColCategory, new QTableWidgetItem(q.asString("Kategorie")));
        }
    } catch (const DbError &) {
        // A failure partway through drops the rows already read, so the list is either complete or
        // empty.
        grid->setRowCount(0);
        dialogs().message(QStringLiteral("Fehler 301: Akten konnte nicht gelesen werden.\r\nBitte führen Sie die "
                                         "Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                          DialogIcon::Error);
    }
    // Selecting the first row lets Enter or Öffnen act at once, without a click.
    if (grid->rowCount() > 0)
        grid->selectRow(0);
}

qint64 TfrmAkteListePerson::selectedId() const
{
    const int row = grid->currentRow();
    // currentRow can remain set while nothing is selected, so both conditions are checked.
    if (row < 0 || grid->selectedItems().isEmpty())
        return -1;
    // The ID column holds the number that loadList wrote from the table.
    return grid->item(row, ColId)->text().toLongLong();
}

void TfrmAkteListePerson::open()
{
    const qint64 id = selectedId();
    if (id < 0)
        return;
    m_chosen = id;
    accept();
}

void TfrmAkteListePerson::deleteSelected()
{
    const qint64 id = selectedId();
    if (id < 0)
        return;
    // Cancelling the warning leaves the entry untouched.
    if (!ConfirmWarning(QStringLiteral("Eintrag aus Patientenakte löschen?"),
                        QStringLiteral("Das Dokument <b>DocID ") + QString::number(id) + QStringLiteral("</b> ")
                               + QStringLiteral("wird aus der Datenbank gelöscht"),
                        QStringLiteral("Dokument löschen")))
        return;
    // The list is then reloaded from the table, so the grid shows what remains stored, whether or
    // not the delete succeeded.
    Akte().DeleteEntry(id);
    loadList();
}
