/*
 * Builds the modal entry dialog from an AkteEintragRequest and turns the user's input into an
 * AkteEintrag. The constructor shows the request's caption, header, person line and document line,
 * prefills the title, and fills the category and editor lists. run shows the dialog modally and
 * reads the values through entry only when it was accepted, so a cancelled dialog yields nothing.
 * Saving stays disabled while the title is blank after trimming.
 */
#include "patientfile/TfrmAkteEintrag.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAkteEintrag::TfrmAkteEintrag(const AkteEintragRequest &request, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAkteEintrag"));
    setWindowTitle(request.caption);

    lbHeader = new QLabel(request.header, this);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    QFont bold = lbHeader->font();
    bold.setBold(true);
    lbHeader->setFont(bold);
    lbName = new QLabel(request.personLine, this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbDokument = new QLabel(request.documentLine, this);
    lbDokument->setObjectName(QStringLiteral("lbDokument"));

    edBezeichnung = new QLineEdit(request.title, this);
    edBezeichnung->setObjectName(QStringLiteral("edBezeichnung"));
    // The title is capped at 100 characters, a typed category at 25 and an editor at 10. entry
    // trims each value, so leading and trailing blanks are never part of what is returned.
    edBezeichnung->setMaxLength(100);
    // The date starts at today and can be changed with the calendar popup.
    edDatum = new QDateEdit(QDate::currentDate(), this);
    edDatum->setObjectName(QStringLiteral("edDatum"));
    edDatum->setCalendarPopup(true);
    edDatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));

    cbKategorie = new QComboBox(this);
    cbKategorie->setObjectName(QStringLiteral("cbKategorie"));
    cbKategorie->setEditable(true);
    cbKategorie->setMaxVisibleItems(20);
    QStringList categories = request.categories;
    // The categories are sorted case-insensitively on a copy, so the request's list keeps its own
    // order. Editors are shown in the order given.
    categories.sort(Qt::CaseInsensitive);
    cbKategorie->addItems(categories);
    // Index -1 leaves the editable box empty, so no category is proposed. entry then reads an
    // empty string unless the user picks or types one.
    cbKategorie->setCurrentIndex(-1);
    cbKategorie->lineEdit()->setMaxLength(25);

    cbBearbeiter = new QComboBox(this);
    cbBearbeiter->setObjectName(QStringLiteral("cbBearbeiter"));
    cbBearbeiter->setEditable(true);
    cbBearbeiter->addItems(request.editors);
    cbBearbeiter->setCurrentIndex(-1);
    cbBearbeiter->lineEdit()->setMaxLength(10);

    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    // The status offers 0 to 4, and each item's index equals its value, which entry relies on.
    for (int i = 0; i <= 4; ++i)
        cbStatus->addItem(QString::number(i));
    cbStatus->setCurrentIndex(0);

    btSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    btSpeichern->setObjectName(QStringLiteral("btSpeichern"));
    btSpeichern->setDefault(true);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Bezeichnung"), edBezeichnung);
    form->addRow(QStringLiteral("Datum"), edDatum);
    form->addRow(QStringLiteral("Kategorie"), cbKategorie);
    form->addRow(QStringLiteral("Bearbeitet von"), cbBearbeiter);
    form->addRow(QStringLiteral("Status"), cbStatus);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSpeichern);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHeader);
    layout->addWidget(lbName);
    layout->addWidget(lbDokument);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(edBezeichnung, &QLineEdit::textChanged, this, &TfrmAkteEintrag::updateButtons);
    connect(btSpeichern, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Called once directly because textChanged does not fire for the prefilled title. An empty
    // request.title therefore starts with Speichern disabled.
    updateButtons();
    edBezeichnung->setFocus();
}

void TfrmAkteEintrag::updateButtons()
{
    // Trimmed, so a title made only of blanks keeps Speichern disabled.
    btSpeichern->setEnabled(!edBezeichnung->text().trimmed().isEmpty());
}

AkteEintrag TfrmAkteEintrag::entry() const
{
    AkteEintrag e;
    e.title = edBezeichnung->text().trimmed();
    e.date = edDatum->date();
    e.category = cbKategorie->currentText().trimmed();
    e.editor = cbBearbeiter->currentText().trimmed();
    // The index is the status value; -1 (no selection) falls back to 0.
    e.status = cbStatus->currentIndex() < 0 ? 0 : cbStatus->currentIndex();
    return e;
}

std::optional<AkteEintrag> TfrmAkteEintrag::run(QWidget *parent, const AkteEintragRequest &request)
{
    TfrmAkteEintrag dialog(request, parent);
    // Any result other than Accepted counts as cancelled, including closing the window.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}
