/*
 * A search-as-you-type dialog for choosing a patient. Each user edit in the search field runs
 * PatientQueries::Search against the open database and fills a three-column table with the entry
 * text, birth date and patient number, then preselects the first row. selectRow and clearSelection
 * keep the stored id, the selection label and the enabled state of OK in step. Execute resets the
 * dialog and returns that id on accept. The event filter on the search field turns Return, Enter,
 * Up and Down into row selection, so keyboard focus never has to leave the field.
 */
#include "patients/TfrmSuchenPatient.h"

#include "app/TVKProg.h"
#include "db/TdmData.h"
#include "util/Dates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSuchenPatient::TfrmSuchenPatient(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSuchenPatient"));
    setWindowTitle(QStringLiteral("Patient suchen"));
    resize(460, 400);

    lbHeading = new QLabel(QStringLiteral("Patient suchen"), this);
    lbHeading->setObjectName(QStringLiteral("lbHeading"));
    QFont f = lbHeading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbHeading->setFont(f);
    lbHinweis = new QLabel(QStringLiteral("Namen, Geburtsdatum oder Pat.-Nr. eingeben"), this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    eSuchen = new QLineEdit(this);
    eSuchen->setObjectName(QStringLiteral("eSuchen"));
    // The dialog filters the search field's events so eventFilter sees its key presses before the
    // line edit handles them.
    eSuchen->installEventFilter(this);

    sgErgebnis = new QTableWidget(0, 3, this);
    sgErgebnis->setObjectName(QStringLiteral("sgErgebnis"));
    sgErgebnis->horizontalHeader()->hide();
    sgErgebnis->verticalHeader()->hide();
    sgErgebnis->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgErgebnis->setSelectionMode(QAbstractItemView::SingleSelection);
    sgErgebnis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgErgebnis->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sgErgebnis->setColumnWidth(1, 90);
    sgErgebnis->setColumnWidth(2, 70);
    sgErgebnis->verticalHeader()->setDefaultSectionSize(22);
    // The table stays hidden until a search finds matches, and search() shows it again.
    sgErgebnis->hide();

    lbAuswahl = new QLabel(this);
    lbAuswahl->setObjectName(QStringLiteral("lbAuswahl"));
    lbAuswahl->setMinimumHeight(36);

    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    // With auto-default off, neither button becomes the dialog's default, so Return in the search
    // field is left to eventFilter instead of pressing OK.
    btOK->setAutoDefault(false);
    btAbbrechen->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHeading);
    layout->addWidget(lbHinweis);
    layout->addWidget(eSuchen);
    layout->addWidget(sgErgebnis, 1);
    layout->addStretch(0);
    layout->addWidget(lbAuswahl);
    layout->addLayout(buttons);

    // textEdited fires only for user edits, so eSuchen->clear() in Execute does not start a
    // search.
    connect(eSuchen, &QLineEdit::textEdited, this, &TfrmSuchenPatient::search);
    connect(sgErgebnis, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    connect(sgErgebnis, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        selectRow(row);
        // Double-click accepts only if selectRow stored a valid id; a row with a negative id
        // clears the selection and leaves the dialog open.
        if (m_id >= 0)
            accept();
    });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    clearSelection();
}

qint64 TfrmSuchenPatient::Execute()
{
    eSuchen->clear();
    clearSelection();
    sgErgebnis->hide();
    eSuchen->setFocus();
    // Rejecting the dialog with Abbrechen or Escape gives -1 even when a row is selected.
    return exec() == QDialog::Accepted ? m_id : -1;
}

void TfrmSuchenPatient::clearSelection()
{
    m_id = -1;
    lbAuswahl->clear();
    btOK->setEnabled(false);
}

void TfrmSuchenPatient::search(const QString &text)
{
    // Each edit first throws away the previous results, so stale rows can never stay selected; a
    // closed database or whitespace-only text ends with an empty, hidden table.
    clearSelection();
    sgErgebnis->hide();
    m_matches.clear();
    sgErgebnis->setRowCount(0);
    if (!DBStatus().Open || text.trimmed().isEmpty())
        return;
    m_matches = PatientQueries::Search(dmData().DataBase, text);
    if (m_matches.isEmpty())
        return;
    // Table row r always shows m_matches[r], which selectRow relies on when it maps a row back to
    // its id.
    sgErgebnis->setRowCount(int(m_matches.size()));
    for (int r = 0; r < m_matches.size(); ++r) {
        const auto &m = m_matches.at(r);
        sgErgebnis->setItem(r, 0, new QTableWidgetItem(m.entry()));
        sgErgebnis->setItem(r, 1, new QTableWidgetItem(DateText(m.geburtsdatum)));
        auto *nr = new QTableWidgetItem(QString::number(m.id));
        nr->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sgErgebnis->setItem(r, 2, nr);
    }
    sgErgebnis->show();
    // The first match is preselected, so OK and Return work without clicking a row.
    selectRow(0);
}

void TfrmSuchenPatient::selectRow(int row)
{
    // Rows outside the match list clear the selection instead of picking a row, e.g. selectRow(0)
    // after a search with no matches.
    if (row < 0 || row >= m_matches.size() || m_matches.at(row).id < 0) {
        clearSelection();
        return;
    }
    sgErgebnis->selectRow(row);
    const auto &m = m_matches.at(row);
    m_id = m.id;
    lbAuswahl->setText(m.selectionText());
    btOK->setEnabled(true);
}

bool TfrmSuchenPatient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eSuchen && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !eSuchen->text().isEmpty()) {
            // Return takes the current row, or row 0 if none, and is consumed, so it only selects
            // and never accepts the dialog.
            selectRow(sgErgebnis->currentRow() >= 0 ? sgErgebnis->currentRow() : 0);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            // Arrow keys walk the results while typing stays in the field.
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // The step is clamped to the result rows: with 5 matches, Down on row 4 stays on 4,
            // and Up on row 0 stays on 0.
            selectRow(qBound(0, sgErgebnis->currentRow() + step, int(m_matches.size()) - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
