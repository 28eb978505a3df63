/*
 * Builds the patient picker over a private patients dataset, ordered through the ixName index and
 * shown by a DatasetModel with three columns. The Name column is computed per row from Name and
 * Vorname. The view uses the model's own selection model. A double click and the Auswählen button
 * both call choose, which accepts the dialog only when a current patient exists. chosenId stays -1
 * unless choose accepted, so Abbrechen, Esc or a list that failed to load all give -1.
 */
#include "invoicing/TfrmPatientenauswahl.h"

#include "db/DatasetModel.h"
#include "db/DbDataset.h"
#include "db/TdmData.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmPatientenauswahl::TfrmPatientenauswahl(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPatientenauswahl"));
    setWindowTitle(QStringLiteral("Patientenauswahl"));
    resize(520, 480);

    // A dataset of its own: choosing here must not move the main window's patient list.
    m_patients = std::make_unique<DbDataset>(dmData().DataBase, QStringLiteral("patienten"));
    dbgPatienten = new QTableView(this);
    dbgPatienten->setObjectName(QStringLiteral("dbgPatienten"));
    try {
        m_patients->setIndexName(QStringLiteral("ixName"));
        m_patients->open();
        m_model = new DatasetModel(m_patients.get(), this);
        m_model->addColumn(QStringLiteral("ID"), QStringLiteral("Pat.-Nr."));
        m_model->addColumn(QStringLiteral("Name"), QStringLiteral("Name"), Qt::AlignLeft | Qt::AlignVCenter);
        m_model->addColumn(QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtstag"));
        const int vorname = m_patients->fieldIndex(QStringLiteral("Vorname"));
        const int name = m_patients->fieldIndex(QStringLiteral("Name"));
        // Column 1 is computed from two fields. For example, Vorname "Anna" and Name "Berg" show
        // "Berg, Anna", and an empty first name shows just "Berg". The other columns get an empty
        // QVariant from this function.
        m_model->setDisplayFunction([this, name, vorname](qint64 row, int column, const QVariant &) -> QVariant {
            if (column != 1)
                return QVariant();
            const QString first = DbDataset::toText(m_patients->valueAt(row, vorname));
            const QString last = DbDataset::toText(m_patients->valueAt(row, name));
            return first.isEmpty() ? last : last + QStringLiteral(", ") + first;
        });
        dbgPatienten->setModel(m_model);
        dbgPatienten->setSelectionModel(m_model->selectionModel());
    } catch (const DbError &) {
        // an unreadable list leaves the picker empty; choosing then gives -1
    }
    // The view setup and buttons are built even when opening the dataset failed, so the dialog
    // still shows and can be cancelled.
    dbgPatienten->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPatienten->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgPatienten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPatienten->verticalHeader()->hide();
    dbgPatienten->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    dbgPatienten->horizontalHeader()->setStretchLastSection(true);
    connect(dbgPatienten, &QTableView::doubleClicked, this, [this] { choose(); });

    btAuswaehlen = new QPushButton(QStringLiteral("Auswählen"), this);
    btAuswaehlen->setObjectName(QStringLiteral("btAuswaehlen"));
    // As the default button, Enter in the dialog triggers choose.
    btAuswaehlen->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    connect(btAuswaehlen, &QPushButton::clicked, this, [this] { choose(); });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btAuswaehlen);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbgPatienten);
    layout->addLayout(buttons);
}

TfrmPatientenauswahl::~TfrmPatientenauswahl()
{
    // The model is deleted here, while m_patients is still alive. Left to its Qt parent, it would
    // only go in ~QObject, after the unique_ptr member had already destroyed the dataset it reads.
    delete m_model;
    m_model = nullptr;
}

qint64 TfrmPatientenauswahl::currentPatientId() const
{
    // A closed dataset, or one without a current record, gives -1.
    if (!m_patients->isOpen() || m_patients->recNo() < 0)
        return -1;
    return m_patients->currentId();
}

void TfrmPatientenauswahl::choose()
{
    m_chosen = currentPatientId();
    // Without a current patient the dialog stays open instead of accepting.
    if (m_chosen >= 0)
        accept();
}
