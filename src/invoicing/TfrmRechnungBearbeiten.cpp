/*
 * Builds the invoice editor window as a view over its InvoiceEditor member. Widgets push each user
 * change into the editor's fields and then call touch(). The editor's gridChanged, cursorChanged,
 * totalsChanged, modifiedChanged and headerChanged signals repaint the matching parts. The
 * m_syncing flag is raised while the window writes into its own widgets, so the change signals
 * those writes fire are not fed back into the editor. Table rows are shifted by one against the
 * editor: table row r shows editor row r + 1. Saving, printing and closing all pass through
 * saveInvoice or mayClose, which first commit any cell editor still open.
 */
#include "invoicing/TfrmRechnungBearbeiten.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "catalogues/CatalogueWindows.h"
#include "invoicing/InvoicePrinting.h"
#include "invoicing/InvoiceWindows.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using PG = PositionsGrid;

namespace {
// Rich text for showHelp. It holds umlauts, so it is turned into a QString with QString::fromUtf8.
const char *const HelpText =
    "<B>Datumseingabe (mögliche Eingaben):</B><BR><BR>TT.MM.JJJJ   oder   TT,MM,JJJJ<BR>TT.MM.JJ<BR><BR>TTMMJJJJ      "
    "(Eingaben ohne Punkte möglich)<BR>TTMMJJ<BR>TTMM        (nur Tag und Monat + Jahr wie letzte Eingabe)<BR>TT        "
    "(nur Tag + Monat und Jahr wie letzte Eingabe)<BR><BR>Leertaste   (= gleiches Datum wie letzte Eingabe)<BR>Plustaste "
    "  (= letzte Eingabe plus 1 Tag)<BR><BR>Nach Beträtigen der ENTER-Taste wird die Eingabe in gültiges Datum "
    "umgewandelt.<BR><BR><B>Gebühren-Ziffer:</B><BR><BR>Ziffer eintippen und ENTER-Taste drücken. Anstelle eines "
    "Punktes auch Komma möglich.<BR><BR>Fremdleistungen, Material und Produkte müssen Ziffern erhalten, die mit F, M, P "
    "oder * beginnen. Diese werden dann als \"Auslagen\" getrennt von Honorar summiert.<BR><BR><B>Rechnungsposition "
    "einfügen/löschen:</B><BR><BR>Plus-Schalter = Zeile unterhalb der aktuellen Zeile einfügen<BR>Minus-Schalter = "
    "aktuelle Zeile löschen.";

// Shown by showDiagnosisHelp, from the diagnosis + button and from a click on the title bar.
const char *const DiagnosisHelpText =
    "<b>1. Möglichkeit:</b><br>Zum schnellen Einfügen einer Diagnose die Nummer der Diagnose in das kleine Textfeld "
    "eintragen und die ENTER-Taste drücken. Diesen Vorgang für alle Diagnosen wiederholen.<br><br><b>2. "
    "Möglichkeit:</b><br>Ausführliche Diagnosen direkt in das große Textfeld schreiben.<br><br>Das Verzeichnis der "
    "Diagnosen kann im Hauptfenster über den Menüpunkt \"Bearbeiten>Diagnosenverzeichnis\" bearbeitet werden.";

// The title bar background for an editable invoice; applyLock switches to LockedTitleColour when
// the editor reports a lock.
const QString TitleColour = QStringLiteral("#2f5d8a");
const QString LockedTitleColour = QStringLiteral("#8a2f2f");

// The diagnosis memo as the diagnosis catalogue's take-over sees it.
class DiagnosisMemo : public MemoTarget {
public:
    // Holds the memo without owning it. It lives only for the catalogue call in
    // showDiagnosisCatalogue.
    explicit DiagnosisMemo(QPlainTextEdit *memo) : m_memo(memo) {}
    QString text() const override { return m_memo->toPlainText(); }
    void setText(const QString &text) override { m_memo->setPlainText(text); }

private:
    QPlainTextEdit *m_memo;
};

// The positions grid: tells whether a cell editor is open and can finish it.
class PositionsTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // state() and EditingState are protected in QAbstractItemView, so this subclass exposes them.
    bool isEditing() const { return state() == EditingState; }
    void finishEditing()
    {
        if (!isEditing())
            return;
        // The open cell editor is found through the focus widget. Only a widget inside the
        // viewport is committed, so focus anywhere else leaves nothing to commit.
        QWidget *editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor)) {
            // commitData writes the text into the item, and its itemChanged reaches cellEdited as
            // a normal edit would.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// Valid only because sgRP is created as a PositionsTable in buildUi; the static_cast performs no
// check.
PositionsTable *table(QTableWidget *grid)
{
    return static_cast<PositionsTable *>(grid);
}

bool isEditableColumn(int column)
{
    // Every column from ColDatum on accepts typing except ColGesamt and ColUSt. Columns before
    // ColDatum are read-only.
    return column >= PG::ColDatum && column != PG::ColGesamt && column != PG::ColUSt;
}

bool isShownColumn(int column)
{
    // Columns before ColDatum and after ColGesamt are hidden, though showGrid still fills them.
    return column >= PG::ColDatum && column <= PG::ColGesamt;
}

template <typename W>
W *named(W *widget, const char *name)
{
    // Returns the widget, so creating and naming fit in one expression.
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

TfrmRechnungBearbeiten::TfrmRechnungBearbeiten(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRechnungBearbeiten"));
    buildUi();
    connect(&m_editor, &InvoiceEditor::gridChanged, this, &TfrmRechnungBearbeiten::showGrid);
    connect(&m_editor, &InvoiceEditor::cursorChanged, this, [this](int row, int column) {
        if (m_syncing)
            return; // the echo of the user's own move
        m_cursorMovedByEditor = true;
        showCursor(row, column);
    });
    connect(&m_editor, &InvoiceEditor::totalsChanged, this, &TfrmRechnungBearbeiten::showTotals);
    connect(&m_editor, &InvoiceEditor::modifiedChanged, this, &TfrmRechnungBearbeiten::showModified);
    connect(&m_editor, &InvoiceEditor::headerChanged, this, &TfrmRechnungBearbeiten::showHeader);
    // A stored right edge above 0 means rememberPlacement has saved a placement. QRect from two
    // points takes the inclusive right and bottom that geometry() gave, so the saved size comes
    // back unchanged.
    if (Prog().FRR > 0)
        setGeometry(QRect(QPoint(Prog().FRL, Prog().FRT), QPoint(Prog().FRR, Prog().FRB)));
    else
        resize(980, 720);
}

TfrmRechnungBearbeiten::~TfrmRechnungBearbeiten() = default;

void TfrmRechnungBearbeiten::buildUi()
{
    setWindowTitle(QStringLiteral("Rechnung"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(6);

    // Title bar
    pnTitel = named(new QFrame(this), "pnTitel");
    pnTitel->setAutoFillBackground(true);
    auto *title = new QHBoxLayout(pnTitel);
    title->setContentsMargins(10, 6, 10, 6);
    lbProdukt = named(new QLabel(QStringLiteral("TVK Veltana"), pnTitel), "lbProdukt");
    lbProdukt->setToolTip(QStringLiteral("Rechnung speichern und neu laden"));
    // Clicks on lbProdukt and pnTitel are handled in eventFilter: the label saves and reloads, and
    // the frame shows the diagnosis help.
    lbProdukt->installEventFilter(this);
    lbTitel = named(new QLabel(pnTitel), "lbTitel");
    QFont big = lbTitel->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lbTitel->setFont(big);
    lbStatus = named(new QLabel(pnTitel), "lbStatus");
    title->addWidget(lbProdukt);
    title->addSpacing(20);
    title->addWidget(lbTitel);
    title->addStretch();
    title->addWidget(lbStatus);
    pnTitel->installEventFilter(this);
    root->addWidget(pnTitel);

    // Header: patient and recipient on the left, number, date, practitioner and billing kind right
    pnKopf = named(new QFrame(this), "pnKopf");
    auto *head = new QHBoxLayout(pnKopf);
    head->setContentsMargins(0, 0, 0, 0);
    auto *left = new QGridLayout;
    ePatientNr = named(new QLineEdit(pnKopf), "ePatientNr");
    ePatientNr->setMaximumWidth(80);
    btAuswahl = named(new QPushButton(QStringLiteral("Auswahl"), pnKopf), "btAuswahl");
    // No auto-default here, so a focused button does not take over Enter.
    btAuswahl->setAutoDefault(false);
    lbPatientHinweis = named(new QLabel(QStringLiteral("<-- Bitte Pat.-Nr. eingeben und ENTER drücken"), pnKopf),
                             "lbPatientHinweis");
    lbPatientHinweis->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbPatient = named(new QLabel(pnKopf), "lbPatient");
    QFont bold = lbPatient->font();
    bold.setBold(true);
    lbPatient->setFont(bold);
    auto *patientRow = new QHBoxLayout;
    patientRow->addWidget(ePatientNr);
    patientRow->addWidget(btAuswahl);
    patientRow->addWidget(lbPatientHinweis);
    patientRow->addWidget(lbPatient, 1);
    left->addWidget(new QLabel(QStringLiteral("Patient"), pnKopf), 0, 0);
    left->addLayout(patientRow, 0, 1);
    eAnrede = named(new QLineEdit(pnKopf), "eAnrede");
    eName1 = named(new QLineEdit(pnKopf), "eName1");
    eName2 = named(new QLineEdit(pnKopf), "eName2");
    eStrasse = named(new QLineEdit(pnKopf), "eStrasse");
    ePLZ = named(new QLineEdit(pnKopf), "ePLZ");
    eOrt = named(new QLineEdit(pnKopf), "eOrt");
    // the column lengths of `rechnungen`
    eAnrede->setMaxLength(20);
    eName1->setMaxLength(50);
    eName2->setMaxLength(50);
    eStrasse->setMaxLength(60);
    ePLZ->setMaxLength(10);
    eOrt->setMaxLength(100);
    ePLZ->setMaximumWidth(80);
    eAnrede->setMaximumWidth(160);
    left->addWidget(new QLabel(QStringLiteral("Anrede"), pnKopf), 1, 0);
    left->addWidget(eAnrede, 1, 1, Qt::AlignLeft);
    left->addWidget(new QLabel(QStringLiteral("Name"), pnKopf), 2, 0);
    left->addWidget(eName1, 2, 1);
    left->addWidget(eName2, 3, 1);
    left->addWidget(new QLabel(QStringLiteral("Straße"), pnKopf), 4, 0);
    left->addWidget(eStrasse, 4, 1);
    auto *town = new QHBoxLayout;
    town->addWidget(ePLZ);
    town->addWidget(eOrt, 1);
    left->addWidget(new QLabel(QStringLiteral("PLZ / Ort"), pnKopf), 5, 0);
    left->addLayout(town, 5, 1);
    head->addLayout(left, 3);
    head->addSpacing(16);

    auto *right = new QFormLayout;
    right->setLabelAlignment(Qt::AlignRight);
    eRechnungsnummer = named(new QLineEdit(pnKopf), "eRechnungsnummer");
    eRechnungsnummer->setMaxLength(25);
    lbZaehler = named(new QLabel(pnKopf), "lbZaehler");
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(eRechnungsnummer);
    numberRow->addWidget(lbZaehler);
    right->addRow(QStringLiteral("Rechnungs-Nr."), numberRow);
    eDatum = named(new QLineEdit(pnKopf), "eDatum");
    eDatum->setMaximumWidth(110);
    right->addRow(QStringLiteral("Datum"), eDatum);
    cbBehandler = named(new QComboBox(pnKopf), "cbBehandler");
    lbBehandler = named(new QLabel(QStringLiteral("Behandler"), pnKopf), "lbBehandler");
    right->addRow(lbBehandler, cbBehandler);
    cbAbrechnungsart = named(new QComboBox(pnKopf), "cbAbrechnungsart");
    right->addRow(QStringLiteral("Abrechnungsart"), cbAbrechnungsart);
    head->addLayout(right, 2);
    root->addWidget(pnKopf);

    // Diagnosis
    pnDiagnose = named(new QFrame(this), "pnDiagnose");
    auto *diag = new QHBoxLayout(pnDiagnose);
    diag->setContentsMargins(0, 0, 0, 0);
    auto *diagLeft = new QVBoxLayout;
    diagLeft->addWidget(new QLabel(QStringLiteral("Diagnose"), pnDiagnose));
    auto *diagEntry = new QHBoxLayout;
    eDiagnoseNr = named(new QLineEdit(pnDiagnose), "eDiagnoseNr");
    eDiagnoseNr->setMaximumWidth(70);
    eDiagnoseNr->setToolTip(QStringLiteral("Nummer der Diagnose eingeben und ENTER drücken"));
    btDiagnosePlus = named(new QToolButton(pnDiagnose), "btDiagnosePlus");
    btDiagnosePlus->setText(QStringLiteral("+"));
    diagEntry->addWidget(eDiagnoseNr);
    diagEntry->addWidget(btDiagnosePlus);
    diagLeft->addLayout(diagEntry);
    btDiagnosen = named(new QPushButton(QStringLiteral("Diagnosen"), pnDiagnose), "btDiagnosen");
    btDiagnosen->setAutoDefault(false);
    diagLeft->addWidget(btDiagnosen);
    diagLeft->addStretch();
    mDiagnose = named(new QPlainTextEdit(pnDiagnose), "mDiagnose");
    mDiagnose->setMaximumHeight(70);
    diag->addLayout(diagLeft);
    diag->addWidget(mDiagnose, 1);
    root->addWidget(pnDiagnose);

    // Positions
    auto *gridBar = new QHBoxLayout;
    btZeileEinfuegen = named(new QToolButton(this), "btZeileEinfuegen");
    btZeileEinfuegen->setText(QStringLiteral("+"));
    btZeileEinfuegen->setToolTip(QStringLiteral("Zeile unterhalb der aktuellen Zeile einfügen"));
    btZeileLoeschen = named(new QToolButton(this), "btZeileLoeschen");
    btZeileLoeschen->setText(QStringLiteral("-"));
    btZeileLoeschen->setToolTip(QStringLiteral("aktuelle Zeile löschen"));
    btLeistungen = named(new QPushButton(QStringLiteral("Leistungen"), this), "btLeistungen");
    btLeistungen->setAutoDefault(false);
    gridBar->addWidget(btZeileEinfuegen);
    gridBar->addWidget(btZeileLoeschen);
    gridBar->addStretch();
    gridBar->addWidget(btLeistungen);
    root->addLayout(gridBar);

    sgRP = named(new PositionsTable(this), "sgRP");
    sgRP->setColumnCount(PG::ColumnCount);
    sgRP->setHorizontalHeaderLabels(PG::headers());
    sgRP->verticalHeader()->hide();
    sgRP->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press starts editing, so typing into a cell replaces its text. Enter with no editor
    // open is handled in eventFilter instead.
    sgRP->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                          | QAbstractItemView::EditKeyPressed);
    sgRP->setTabKeyNavigation(true);
    for (int c = 0; c < PG::ColumnCount; ++c)
        sgRP->setColumnHidden(c, !isShownColumn(c));
    sgRP->horizontalHeader()->setSectionsMovable(false);
    sgRP->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgRP->horizontalHeader()->setSectionResizeMode(PG::ColBeschreibung, QHeaderView::Stretch);
    sgRP->setColumnWidth(PG::ColDatum, 90);
    sgRP->setColumnWidth(PG::ColZiffer, 70);
    sgRP->setColumnWidth(PG::ColFaktor, 60);
    sgRP->setColumnWidth(PG::ColAnzahl, 60);
    sgRP->setColumnWidth(PG::ColPreis, 80);
    sgRP->setColumnWidth(PG::ColGesamt, 90);
    sgRP->setWordWrap(true);
    // Right-clicking the grid shows the grid's own actions, which are the insert and delete
    // entries added below.
    sgRP->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *acInsert = new QAction(QStringLiteral("Zeile einfügen"), sgRP);
    acInsert->setObjectName(QStringLiteral("mnuZeileEinfuegen"));
    auto *acDelete = new QAction(QStringLiteral("Zeile löschen"), sgRP);
    acDelete->setObjectName(QStringLiteral("mnuZeileLoeschen"));
    sgRP->addAction(acInsert);
    sgRP->addAction(acDelete);
    connect(acInsert, &QAction::triggered, this, &TfrmRechnungBearbeiten::insertRow);
    connect(acDelete, &QAction::triggered, this, &TfrmRechnungBearbeiten::deleteRow);
    // Key presses on the grid go through eventFilter first, for Enter, Down at the last row and
    // Insert.
    sgRP->installEventFilter(this);
    root->addWidget(sgRP, 1);

    // Amount and payment kind
    pnBetrag = named(new QFrame(this), "pnBetrag");
    auto *amount = new QHBoxLayout(pnBetrag);
    amount->setContentsMargins(0, 0, 0, 0);
    rbBar = named(new QRadioButton(QStringLiteral("Barzahlung"), pnBetrag), "rbBar");
    rbUeberweisung = named(new QRadioButton(QStringLiteral(" Überweisung"), pnBetrag), "rbUeberweisung");
    lbBetrag = named(new QLabel(pnBetrag), "lbBetrag");
    lbBetrag->setFont(bold);
    amount->addWidget(rbUeberweisung);
    amount->addWidget(rbBar);
    amount->addStretch();
    amount->addWidget(lbBetrag);
    root->addWidget(pnBetrag);

    // Buttons
    auto *buttons = new QHBoxLayout;
    btZusatztext = named(new QPushButton(QStringLiteral(" Zusatztext"), this), "btZusatztext");
    btDrucken = named(new QPushButton(QStringLiteral(" Drucken"), this), "btDrucken");
    pmDrucken = named(new QMenu(btDrucken), "pmDrucken");
    // Each menu caption maps to the form name passed to printInvoice, e.g. "Rechnung - Formular B"
    // prints the form "Rechnung B".
    const QList<QPair<QString, QString>> forms = {
        {QStringLiteral("Rechnung - Standardformular"), QStringLiteral("Rechnung")},
        {QStringLiteral("Rechnung - Formular B"), QStringLiteral("Rechnung B")},
        {QStringLiteral("Rechnung - Formular C"), QStringLiteral("Rechnung C")}};
    for (const auto &[caption, form] : forms) {
        QAction *a = pmDrucken->addAction(caption);
        // Copied into a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const QString formName = form;
        connect(a, &QAction::triggered, this, [this, formName] { printInvoice(formName); });
    }
    btDrucken->setMenu(pmDrucken);
    btHilfe = named(new QPushButton(QStringLiteral("Hilfe"), this), "btHilfe");
    btSpeichern = named(new QPushButton(QStringLiteral("Speichern"), this), "btSpeichern");
    btSchliessen = named(new QPushButton(QStringLiteral("Schließen"), this), "btSchliessen");
    for (QPushButton *b : {btZusatztext, btDrucken, btHilfe, btSpeichern, btSchliessen})
        b->setAutoDefault(false);
    buttons->addWidget(btZusatztext);
    buttons->addWidget(btDrucken);
    buttons->addWidget(btHilfe);
    buttons->addStretch();
    buttons->addWidget(btSpeichern);
    buttons->addWidget(btSchliessen);
    root->addLayout(buttons);

    // Wiring: every user change goes to the editor
    auto textField = [this](QLineEdit *edit, QString *field) {
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            *field = text;
            m_editor.touch();
        });
    };
    textField(eAnrede, &m_editor.recipient.anrede);
    textField(eName1, &m_editor.recipient.name1);
    textField(eName2, &m_editor.recipient.name2);
    textField(eStrasse, &m_editor.recipient.strasse);
    textField(ePLZ, &m_editor.recipient.plz);
    textField(eOrt, &m_editor.recipient.ort);
    textField(eRechnungsnummer, &m_editor.number);
    // Typing only marks the invoice modified; the date itself is parsed when editing finishes.
    connect(eDatum, &QLineEdit::textEdited, this, [this] { m_editor.touch(); });
    connect(eDatum, &QLineEdit::editingFinished, this, &TfrmRechnungBearbeiten::readDate);
    // textChanged also fires for setPlainText in showHeader, hence the m_syncing check.
    connect(mDiagnose, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        m_editor.diagnose = mDiagnose->toPlainText();
        m_editor.touch();
    });
    // activated fires only on a user choice, and the index is stored as the editor's value.
    connect(cbBehandler, &QComboBox::activated, this, [this](int index) {
        m_editor.practitioner = index;
        m_editor.touch();
    });
    connect(cbAbrechnungsart, &QComboBox::activated, this, [this](int index) {
        m_editor.abrechnungsart = index;
        m_editor.touch();
    });
    // clicked fires only on user interaction, not on the setChecked calls in showHeader.
    connect(rbBar, &QRadioButton::clicked, this, [this] { m_editor.setCash(true); });
    connect(rbUeberweisung, &QRadioButton::clicked, this, [this] { m_editor.setCash(false); });
    connect(btAuswahl, &QPushButton::clicked, this, &TfrmRechnungBearbeiten::pickPatient);
    connect(btDiagnosePlus, &QToolButton::clicked, this, &TfrmRechnungBearbeiten::showDiagnosisHelp);
    connect(btDiagnosen, &QPushButton::clicked, this, &TfrmRechnungBearbeiten::showDiagnosisCatalogue);
    connect(btZeileEinfuegen, &QToolButton::clicked, this, &TfrmRechnungBearbeiten::insertRow);
    connect(btZeileLoeschen, &QToolButton::clicked, this, &TfrmRechnungBearbeiten::deleteRow);
    connect(btLeistungen, &QPushButton::clicked, this, &TfrmRechnungBearbeiten::showServiceCatalogue);
    connect(btZusatztext, &QPushButton::clicked, this, &TfrmRechnungBearbeiten::showAdditionalText);
    connect(btHilfe, &QPushButton::clicked, this, &TfrmRechnungBearbeiten::showHelp);
    connect(btSpeichern, &QPushButton::clicked, this, [this] { saveInvoice(); });
    // m_closedWithClose is set only after mayClose agrees, and OpenInvoiceEditor reports it.
    // m_closing makes a later closeEvent or reject skip the question.
    connect(btSchliessen, &QPushButton::clicked, this, [this] {
        if (!mayClose())
            return;
        m_closedWithClose = true;
        m_closing = true;
        rememberPlacement();
        accept();
    });
    connect(sgRP, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_syncing)
            cellEdited(item->row(), item->column());
    });
    // Table row r is editor row r + 1. m_syncing around the call stops the editor's cursorChanged
    // echo from moving the table back.
    connect(sgRP, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (m_syncing || row < 0)
            return;
        m_syncing = true;
        m_editor.setCurrentCell(row + 1, column);
        m_syncing = false;
    });
    connect(sgRP->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Enter advances to the next cell, unless a found service already moved the cursor
                if (hint == QAbstractItemDelegate::SubmitModelCache && !m_cursorMovedByEditor)
                    moveToNextCell();
                // Reset after every editor close, so one move by the editor suppresses at most one
                // advance.
                m_cursorMovedByEditor = false;
            });

    // Enter in these fields is handled in eventFilter, which moves focus onward instead of letting
    // the dialog act on it.
    for (QWidget *w : {static_cast<QWidget *>(ePatientNr), static_cast<QWidget *>(eDiagnoseNr),
                       static_cast<QWidget *>(eDatum), static_cast<QWidget *>(eRechnungsnummer),
                       static_cast<QWidget *>(eAnrede), static_cast<QWidget *>(eName1), static_cast<QWidget *>(eName2),
                       static_cast<QWidget *>(eStrasse), static_cast<QWidget *>(ePLZ), static_cast<QWidget *>(eOrt),
                       static_cast<QWidget *>(cbBehandler), static_cast<QWidget *>(cbAbrechnungsart),
                       static_cast<QWidget *>(rbBar), static_cast<QWidget *>(rbUeberweisung)})
        w->installEventFilter(this);
}

void TfrmRechnungBearbeiten::openInvoice(qint64 invoiceId, qint64 patientId, const InvoiceOrderPrefill *order)
{
    // The combo boxes are refilled under m_syncing, as with every write the window makes into its
    // own widgets.
    m_syncing = true;
    cbBehandler->clear();
    cbBehandler->addItems(InvoiceEditor::practitionerChoices());
    // With no practitioner choices, the Behandler row is hidden.
    cbBehandler->setVisible(cbBehandler->count() > 0);
    lbBehandler->setVisible(cbBehandler->count() > 0);
    cbAbrechnungsart->clear();
    cbAbrechnungsart->addItems(InvoiceEditor::billingKindChoices());
    pnDiagnose->setVisible(Praxis().Diagnosefeld);
    m_syncing = false;

    // A failed load falls through to a new invoice for patientId, just as invoiceId -1 would.
    if (invoiceId >= 0 && m_editor.load(invoiceId)) {
        // An existing invoice keeps its patient, so the patient entry widgets and the counter
        // preview are hidden.
        ePatientNr->setVisible(false);
        lbPatientHinweis->setVisible(false);
        btAuswahl->setVisible(false);
        lbZaehler->setVisible(false);
        btSchliessen->setFocus();
    } else {
        m_editor.startNew(patientId);
        if (order)
            m_editor.prefillFromOrder(*order);
        // The Auswahl button appears only when no patient was passed in.
        btAuswahl->setVisible(patientId < 0);
        lbZaehler->setText(m_editor.counterPreview());
        lbZaehler->setVisible(true);
        // Focus goes to the first input still needed. Once the editor has a patient, that is the
        // diagnosis number or the grid; otherwise it is the patient number.
        if (m_editor.patientId() >= 0) {
            ePatientNr->setVisible(false);
            lbPatientHinweis->setVisible(false);
            (Praxis().Diagnosefeld ? eDiagnoseNr : static_cast<QWidget *>(sgRP))->setFocus();
        } else {
            ePatientNr->setVisible(true);
            lbPatientHinweis->setVisible(true);
            ePatientNr->setFocus();
        }
    }
    showHeader();
    showGrid();
    showTotals();
    // applyLock runs after the fields are filled, so a loaded locked invoice comes up with its
    // inputs disabled.
    applyLock();
    showModified(m_editor.isModified());
}

// --- Showing the editor ---------------------------------------------------------------------

void TfrmRechnungBearbeiten::showHeader()
{
    const InvoiceEditor &e = m_editor;
    m_syncing = true;
    lbTitel->setText(e.titleText());
    if (!e.captionText().isEmpty())
        setWindowTitle(e.captionText());
    lbStatus->setText(e.statusText());
    // A patient ID of 0 or below shows an empty field, so a new invoice without a patient starts
    // blank.
    ePatientNr->setText(e.patientId() > 0 ? QString::number(e.patientId()) : QString());
    lbPatient->setText(e.patientLabel);
    eAnrede->setText(e.recipient.anrede);
    eName1->setText(e.recipient.name1);
    eName2->setText(e.recipient.name2);
    eStrasse->setText(e.recipient.strasse);
    ePLZ->setText(e.recipient.plz);
    eOrt->setText(e.recipient.ort);
    eRechnungsnummer->setText(e.number);
    eDatum->setText(DateText(e.date));
    cbBehandler->setCurrentIndex(e.practitioner);
    cbAbrechnungsart->setCurrentIndex(e.abrechnungsart);
    // The memo is rewritten only when it differs, because setPlainText would reset its cursor and
    // undo history while the user is typing.
    if (mDiagnose->toPlainText() != e.diagnose)
        mDiagnose->setPlainText(e.diagnose);
    rbBar->setChecked(e.cash());
    rbUeberweisung->setChecked(!e.cash());
    btZusatztext->setStyleSheet(e.hasAdditionalText() ? QStringLiteral("color: #c00000;") : QString());
    // The counter preview applies only to unsaved invoices and hides once the invoice exists.
    if (!e.isNew())
        lbZaehler->setVisible(false);
    m_syncing = false;
}

void TfrmRechnungBearbeiten::showGrid()
{
    const PositionsGrid &g = m_editor.grid();
    m_syncing = true;
    // The editor grid has one more row than the table, whose first row is editor row 1. An editor
    // grid of 4 rows therefore gives 3 table rows.
    sgRP->setRowCount(g.rowCount() - 1);
    for (int r = 1; r < g.rowCount(); ++r) {
        for (int c = 0; c < PG::ColumnCount; ++c) {
            QTableWidgetItem *item = sgRP->item(r - 1, c);
            // Each cell's item is created once, with fixed flags and alignment; later passes only
            // refresh its text.
            if (!item) {
                item = new QTableWidgetItem;
                if (!isEditableColumn(c))
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                if (c == PG::ColZiffer || c == PG::ColFaktor || c == PG::ColAnzahl)
                    item->setTextAlignment(Qt::AlignCenter);
                else if (c == PG::ColPreis || c == PG::ColGesamt)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                else
                    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                sgRP->setItem(r - 1, c, item);
            }
            const QString text = g.cell(r, c);
            // Only differing text is set, which avoids needless repaints and itemChanged signals
            // (those are ignored under m_syncing anyway).
            if (item->text() != text)
                item->setText(text);
        }
    }
    sgRP->resizeRowsToContents();
    m_syncing = false;
}

void TfrmRechnungBearbeiten::showCursor(int row, int column)
{
    m_syncing = true;
    // Editor row r is table row r - 1.
    sgRP->setCurrentCell(row - 1, column);
    m_syncing = false;
}

void TfrmRechnungBearbeiten::showTotals()
{
    lbBetrag->setText(m_editor.amountText());
}

void TfrmRechnungBearbeiten::showModified(bool modified)
{
    // Speichern is enabled only while the editor reports unsaved changes.
    btSpeichern->setEnabled(modified);
}

void TfrmRechnungBearbeiten::applyLock()
{
    const bool locked = m_editor.isLocked();
    // A locked invoice disables the input panels and the grid and hides the editing buttons.
    // Leistungen and Zusatztext stay visible but disabled.
    for (QWidget *w : {static_cast<QWidget *>(pnKopf), static_cast<QWidget *>(pnDiagnose),
                       static_cast<QWidget *>(pnBetrag), static_cast<QWidget *>(sgRP)})
        w->setEnabled(!locked);
    for (QWidget *w : {static_cast<QWidget *>(btZeileEinfuegen), static_cast<QWidget *>(btZeileLoeschen),
                       static_cast<QWidget *>(btSpeichern), static_cast<QWidget *>(btHilfe),
                       static_cast<QWidget *>(btDiagnosePlus), static_cast<QWidget *>(eDiagnoseNr),
                       static_cast<QWidget *>(rbBar), static_cast<QWidget *>(rbUeberweisung)})
        w->setVisible(!locked);
    btLeistungen->setEnabled(!locked);
    btZusatztext->setEnabled(!locked);
    // The selector names pnTitel, so the background does not spread to other frames, while every
    // label inside turns white.
    pnTitel->setStyleSheet(QStringLiteral("QFrame#pnTitel { background: %1; } QLabel { color: white; }")
                               .arg(locked ? LockedTitleColour : TitleColour));
}

// --- User input -----------------------------------------------------------------------------

void TfrmRechnungBearbeiten::readDate()
{
    const QString text = eDatum->text();
    // An unreadable entry keeps the previous date. Either way the field is rewritten from
    // m_editor.date, so the text always shows the date that is actually stored.
    const QDate d = ParseDateEntry(text);
    if (d.isValid()) {
        // touch runs only when the date really changed, so leaving the field unchanged does not
        // mark the invoice modified.
        if (d != m_editor.date) {
            m_editor.date = d;
            m_editor.touch();
        }
    }
    m_syncing = true;
    eDatum->setText(DateText(m_editor.date));
    m_syncing = false;
}

void TfrmRechnungBearbeiten::cellEdited(int row, int column)
{
    QTableWidgetItem *item = sgRP->item(row, column);
    if (!item)
        return;
    // Cleared before the edit, so only a cursorChanged emitted during editCell sets it and
    // suppresses the Enter advance.
    m_cursorMovedByEditor = false;
    m_editor.editCell(row + 1, column, item->text());
}

void TfrmRechnungBearbeiten::moveToNextCell()
{
    int row = sgRP->currentRow();
    int column = sgRP->currentColumn();
    if (row < 0)
        return;
    // Steps right past read-only columns. Any column beyond ColPreis wraps to ColDatum on the next
    // row.
    do {
        ++column;
    } while (column <= PG::ColGesamt && !isEditableColumn(column));
    if (column > PG::ColPreis) {
        column = PG::ColDatum;
        // At the last row the editor appends a row first, so the cursor lands on the new row.
        if (row + 1 >= sgRP->rowCount())
            m_editor.appendRow();
        ++row;
    }
    sgRP->setCurrentCell(row, column);
}

bool TfrmRechnungBearbeiten::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == pnTitel || watched == lbProdukt) && event->type() == QEvent::MouseButtonRelease) {
        if (watched == lbProdukt) {
            // save and reload
            if (saveInvoice())
                openInvoice(m_editor.invoiceId());
        } else {
            showDiagnosisHelp();
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == sgRP) {
        // While a cell editor is open, keys go to it; Enter then ends in the delegate's
        // closeEditor handler.
        if (table(sgRP)->isEditing())
            return false;
        const int row = sgRP->currentRow();
        if (enter) {
            // Enter on an empty date cell below the first row copies the date from the row above
            // before advancing. For example, at table row 2 it checks and fills editor row 3.
            if (sgRP->currentColumn() == PG::ColDatum && row >= 1 && m_editor.grid().cell(row + 1, PG::ColDatum).isEmpty())
                m_editor.copyDateFromAbove(row + 1);
            moveToNextCell();
            return true;
        }
        // Down on the last row appends a row and moves into it, keeping the column.
        if (key->key() == Qt::Key_Down && row == sgRP->rowCount() - 1) {
            m_editor.appendRow();
            sgRP->setCurrentCell(row + 1, sgRP->currentColumn());
            return true;
        }
        // Only a bare Insert inserts a row; with modifiers the grid handles the key itself.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            insertRow();
            return true;
        }
        return false;
    }
    // Keys other than Enter in the other fields keep their normal behaviour.
    if (!enter)
        return QDialog::eventFilter(watched, event);
    if (watched == ePatientNr) {
        enterPatientNumber();
        return true;
    }
    if (watched == eDiagnoseNr) {
        enterDiagnosisNumber();
        return true;
    }
    // Enter in eDatum reads the date at once. Every other field just passes focus on.
    if (watched == eDatum)
        readDate();
    focusNextChild();
    return true;
}

void TfrmRechnungBearbeiten::enterPatientNumber()
{
    bool ok = false;
    // Text that is not a whole number, or is negative, is treated like an unknown patient.
    const qint64 id = ePatientNr->text().trimmed().toLongLong(&ok);
    if (ok && id >= 0 && m_editor.fillPatient(id)) {
        ePatientNr->setVisible(false);
        lbPatientHinweis->setVisible(false);
        btAuswahl->setVisible(false);
        (pnDiagnose->isVisible() ? static_cast<QWidget *>(eDiagnoseNr) : static_cast<QWidget *>(sgRP))->setFocus();
        return;
    }
    // no such patient: ask again
    ePatientNr->setVisible(true);
    lbPatientHinweis->setVisible(true);
    ePatientNr->selectAll();
    ePatientNr->setFocus();
}

void TfrmRechnungBearbeiten::pickPatient()
{
    // A picked ID takes the same path as a typed one, so fillPatient still decides whether it is
    // taken.
    const qint64 id = PickPatient(this);
    if (id < 0)
        return;
    ePatientNr->setText(QString::number(id));
    enterPatientNumber();
}

void TfrmRechnungBearbeiten::enterDiagnosisNumber()
{
    // When addDiagnosis rejects the number, it stays in the field for correction.
    if (m_editor.addDiagnosis(eDiagnoseNr->text()))
        eDiagnoseNr->clear();
    eDiagnoseNr->setFocus();
}

void TfrmRechnungBearbeiten::showDiagnosisCatalogue()
{
    DiagnosisMemo memo(mDiagnose);
    if (ShowDiagnosisCatalogue(QStringLiteral("Auswahl"), &memo, this)) {
        // After a take-over, the memo text is copied into the editor explicitly and the invoice is
        // marked modified.
        m_editor.diagnose = mDiagnose->toPlainText();
        m_editor.touch();
        eDiagnoseNr->clear();
        eDiagnoseNr->setFocus();
    }
}

void TfrmRechnungBearbeiten::showServiceCatalogue()
{
    ShowServiceCatalogue(QStringLiteral("Auswahl"), &m_editor, this);
    // touch runs whatever the catalogue did, so opening it marks the invoice modified.
    m_editor.touch();
    sgRP->setFocus();
}

void TfrmRechnungBearbeiten::insertRow()
{
    // Guarded here as well, since the context menu and the Insert key reach this without the
    // hidden buttons.
    if (m_editor.isLocked())
        return;
    m_editor.insertRowBelow();
    sgRP->setFocus();
}

void TfrmRechnungBearbeiten::deleteRow()
{
    if (m_editor.isLocked())
        return;
    m_editor.deleteCurrentRow();
    sgRP->setFocus();
}

void TfrmRechnungBearbeiten::showHelp()
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Information;
    d.instruction = QStringLiteral("Hilfe Rechnungseingabe");
    d.content = QString::fromUtf8(HelpText);
    dialogs().task(d);
}

void TfrmRechnungBearbeiten::showDiagnosisHelp()
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Information;
    d.instruction = QStringLiteral("Diagnosen eingeben");
    d.content = QString::fromUtf8(DiagnosisHelpText);
    dialogs().task(d);
}

void TfrmRechnungBearbeiten::showAdditionalText()
{
    // Additional texts need a saved invoice. A new one is saved first, and nothing opens if that
    // save fails or the invoice is still new.
    if (m_editor.isNew() && !saveInvoice())
        return;
    if (m_editor.isNew())
        return;
    QString opening = m_editor.openingTextForDialog();
    QString closing = m_editor.closingTextForDialog();
    // The texts are taken into the editor only when the dialog reports acceptance.
    if (EditAdditionalText(this, m_editor.number, opening, closing))
        m_editor.takeAdditionalTexts(opening, closing);
}

// --- Saving, printing, closing --------------------------------------------------------------

bool TfrmRechnungBearbeiten::saveInvoice()
{
    // finish the cell being edited: its text goes through the cell rules first
    table(sgRP)->finishEditing();
    // A date typed without Enter is read before saving.
    readDate();
    const InvoiceEditor::SaveResult result = m_editor.save();
    // A missing number sends focus to the number field so it can be filled in.
    if (result == InvoiceEditor::SaveResult::NoNumber)
        eRechnungsnummer->setFocus();
    if (result != InvoiceEditor::SaveResult::Saved)
        return false;
    // The lock state is reapplied after a successful save.
    applyLock();
    return true;
}

void TfrmRechnungBearbeiten::printInvoice(const QString &formName)
{
    // An empty invoice is refused before any save is attempted.
    if (m_editor.isEmptyInvoice()) {
        dialogs().message(QStringLiteral("Rechnung leer. Bitte zunächst Leistungen eintragen."), DialogIcon::Information);
        return;
    }
    // Unsaved or new invoices are saved first, so the printed form matches the stored row; a
    // failed save prints nothing.
    if ((m_editor.isNew() || m_editor.isModified()) && !saveInvoice())
        return;
    const qint64 id = m_editor.invoiceId();
    PrintInvoiceForm(id, formName);
    // printing marks the invoice: show it as the row now is (locked once printed)
    if (m_editor.load(id)) {
        showGrid();
        applyLock();
    }
}

bool TfrmRechnungBearbeiten::mayClose()
{
    // a cell still being typed in counts as a change
    table(sgRP)->finishEditing();
    // Without changes, or on a locked invoice, the window closes without asking.
    if (!m_editor.isModified() || m_editor.isLocked())
        return true;
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Warning;
    d.instruction = QStringLiteral("Rechnung wurde geändert");
    d.content = QStringLiteral("Möchten Sie die geänderten Daten speichern?");
    d.buttons = {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")};
    // Both the default and the cancel button are "Abbrechen", so Enter or Esc on the question
    // keeps the window open.
    d.defaultButton = 2;
    d.cancelButton = 2;
    // 0 is "Ja", 1 is "Nein", and anything else, including a dismissed dialog, keeps the window
    // open.
    switch (dialogs().task(d)) {
    case 0:
        // a save that fails keeps the window open: closing would lose the invoice
        return saveInvoice();
    case 1:
        return true;
    default:
        return false;
    }
}

void TfrmRechnungBearbeiten::rememberPlacement()
{
    // Saves the placement that the constructor restores the next time the window opens.
    const QRect g = geometry();
    Prog().FRL = g.left();
    Prog().FRT = g.top();
    Prog().FRR = g.right();
    Prog().FRB = g.bottom();
}

void TfrmRechnungBearbeiten::closeEvent(QCloseEvent *event)
{
    // m_closing skips the question when the close was already decided by Schließen or reject.
    if (m_closing || mayClose()) {
        m_closing = true;
        rememberPlacement();
        event->accept();
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

void TfrmRechnungBearbeiten::reject()
{
    // Esc reaches reject. When mayClose refuses, the method just returns and the dialog stays
    // open.
    if (m_closing || mayClose()) {
        m_closing = true;
        rememberPlacement();
        QDialog::reject();
    }
}

void TfrmRechnungBearbeiten::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // With word wrap on, row heights must follow the new column widths.
    sgRP->resizeRowsToContents();
}
