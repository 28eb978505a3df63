/*
 * Shows and edits one person's notes (entries of type 'NOTIZ') in a table, with a category filter
 * and a choice of sorting by date or by category. The grid is the working copy. An edit marks its
 * row through a flag on the row's ID cell, and SaveNotes writes each marked row through
 * Akte().SaveNote, putting the returned ID back into the row. m_loading suppresses this marking
 * while the code itself fills or rewrites cells. Switching the filter or the sort order saves
 * pending changes before reloading. Closing offers to save what is still changed and writes the
 * bounds, and on acceptance the font size, back into Akte().
 */
#include "patientfile/TfrmAkteNotizen.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "patientfile/TVKAkte.h"
#include "util/Dates.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An item data role on the ID cell that marks a row for saving. It is kept apart from the
// displayed text, so the ID column always shows just the number.
const int ChangedRole = Qt::UserRole + 1;
// changeDate refuses dates on or before this one.
const QDate FirstDate(1899, 12, 31);

// Multi-line editor for the note column, combo box with the categories for the category column.
class NotesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The note column gets a multi-line editor in which Tab moves focus instead of inserting a
    // tab. The category column gets an editable combo filled from Akte().Categories. Every other
    // column falls back to the default editor; loadList and newNote make the ID and date cells
    // read-only.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() == TfrmAkteNotizen::ColText) {
            auto *edit = new QPlainTextEdit(parent);
            edit->setObjectName(QStringLiteral("edNotiz"));
            edit->setTabChangesFocus(true);
            return edit;
        }
        if (index.column() == TfrmAkteNotizen::ColCategory) {
            auto *combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("cbKategorie"));
            combo->setEditable(true);
            combo->setMaxVisibleItems(20);
            combo->addItems(Akte().Categories);
            combo->lineEdit()->setMaxLength(25);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Both custom editors start from the cell's edit-role text; the combo shows it even when it is
    // not one of the listed categories.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString value = index.data(Qt::EditRole).toString();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(editor))
            edit->setPlainText(value);
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(value);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // The combo's text is trimmed so that a typed category with surrounding blanks matches the
    // stored ones. The note text is kept exactly as typed here and is trimmed only by SaveNotes.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, edit->toPlainText());
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText().trimmed());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Either placeholder name, in any letter case, means no category. SaveNotes clears such a category
// before storing the note.
bool isAllCategory(const QString &category)
{
    return category.compare(QLatin1String("<ALLGEMEIN>"), Qt::CaseInsensitive) == 0
           || category.compare(QLatin1String("<ALLE>"), Qt::CaseInsensitive) == 0;
}

// A date text or a bare year (1 January of that year).
QDate rowDate(const QString &text)
{
    // A four-character integer text is taken as a year, so '2023' gives 01.01.2023. Anything else
    // must match dd.MM.yyyy, or the result is an invalid date.
    const QString t = text.trimmed();
    bool isYear = false;
    const int year = t.toInt(&isYear);
    if (isYear && t.size() == 4)
        return QDate(year, 1, 1);
    return QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
}

// These buttons never become default when focused, so Enter used in the grid does not press one of
// them.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmAkteNotizen::TfrmAkteNotizen(qint64 personId, QWidget *parent) : QDialog(parent), m_personId(personId)
{
    setObjectName(QStringLiteral("frmAkteNotizen"));
    setWindowTitle(QStringLiteral(" ") + Akte().FileTitle);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    // The background is auto-filled so that the colour loadList sets on pnTop actually shows
    // behind the name.
    pnTop->setAutoFillBackground(true);
    lbName = new QLabel(pnTop);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setTextFormat(Qt::PlainText);
    QFont bold = lbName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    lbName->setFont(bold);
    QPalette white = lbName->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lbName->setPalette(white);
    auto *top = new QHBoxLayout(pnTop);
    top->addWidget(lbName);

    cbAuswahlKategorie = new QComboBox(this);
    cbAuswahlKategorie->setObjectName(QStringLiteral("cbAuswahlKategorie"));
    cbAuswahlKategorie->setMinimumWidth(180);
    rbDatum = new QRadioButton(QStringLiteral(" Datum"), this);
    rbDatum->setObjectName(QStringLiteral("rbDatum"));
    rbDatum->setChecked(true);
    rbKategorie = new QRadioButton(QStringLiteral(" Kategorie"), this);
    rbKategorie->setObjectName(QStringLiteral("rbKategorie"));

    grid = new QTableWidget(0, 4, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Datum"), QStringLiteral("Notiz"),
                                     QStringLiteral("Kategorie")});
    grid->horizontalHeader()->setFixedHeight(22);
    grid->horizontalHeader()->setSectionResizeMode(ColText, QHeaderView::Stretch);
    grid->setColumnWidth(ColId, 50);
    grid->setColumnWidth(ColDate, 90);
    grid->setColumnWidth(ColCategory, 150);
    grid->verticalHeader()->hide();
    grid->setWordWrap(true);
    // Extended selection lets Kopieren take several cells or rows. Only a double-click starts
    // editing; newNote widens this for a new row.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked);
    grid->setItemDelegate(new NotesDelegate(grid));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);

    btNeu = button(this, "btNeu", QStringLiteral(" Neue Notiz"));
    btSpeichern = button(this, "btSpeichern", QStringLiteral(" Speichern"));
    btLoeschen = button(this, "btLoeschen", QStringLiteral(" Löschen"));
    btLoeschen->setToolTip(QStringLiteral("Ausgewählte Notiz löschen"));
    btHilfe = button(this, "btHilfe", QStringLiteral("Hilfe"));
    btSchliessen = button(this, "btSchliessen", QStringLiteral("Schließen"));

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmNotizen"));
    menu->addAction(QStringLiteral("Neue Notiz einfügen"), this, &TfrmAkteNotizen::newNote);
    menu->addAction(QStringLiteral("Datum des aktuellen Eintrags ändern..."), this, &TfrmAkteNotizen::changeDate);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Kopieren"), this, [this] {
        // Selected cells, rows by line and columns by tab.
        QString text;
        // Ranges are appended one after another in the order the table reports them, and a missing
        // item gives an empty cell.
        const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
        for (const QTableWidgetSelectionRange &r : ranges)
            for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
                QStringList cells;
                for (int col = r.leftColumn(); col <= r.rightColumn(); ++col)
                    cells << (grid->item(row, col) ? grid->item(row, col)->text() : QString());
                text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        QGuiApplication::clipboard()->setText(text);
    });
    menu->addAction(QStringLiteral("Alle Notizen in Windows-Zwischenablage kopieren"), this,
                    &TfrmAkteNotizen::copyAll);
    menu->addAction(QStringLiteral("Zeilenhöhen anpassen"), this, &TfrmAkteNotizen::fitRows);
    menu->addAction(QStringLiteral("Tabellenzeile vergrößern"), this, [this] {
        // Adds 200 pixels to the current row, the same as pressing F9.
        if (grid->currentRow() >= 0)
            grid->setRowHeight(grid->currentRow(), grid->rowHeight(grid->currentRow()) + 200);
    });
    menu->addAction(QStringLiteral("Schrift vergrößern"), this, [this] { changeFont(2); });
    menu->addAction(QStringLiteral("Schrift verkleinern"), this, [this] { changeFont(-2); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Ausgewählte Notiz löschen"), this, &TfrmAkteNotizen::deleteNote);
    menu->addAction(QStringLiteral("Alle Notizen des Person löschen"), this, &TfrmAkteNotizen::deleteAllNotes);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Kategorie:"), this));
    filter->addWidget(cbAuswahlKategorie);
    filter->addSpacing(20);
    filter->addWidget(new QLabel(QStringLiteral("Sortiert nach"), this));
    filter->addWidget(rbDatum);
    filter->addWidget(rbKategorie);
    filter->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btNeu);
    buttons->addWidget(btSpeichern);
    buttons->addWidget(btLoeschen);
    buttons->addStretch();
    buttons->addWidget(btHilfe);
    buttons->addWidget(btSchliessen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(pnTop);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addLayout(filter);
    body->addWidget(grid, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(btNeu, &QPushButton::clicked, this, &TfrmAkteNotizen::newNote);
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmAkteNotizen::SaveNotes);
    connect(btLoeschen, &QPushButton::clicked, this, &TfrmAkteNotizen::deleteNote);
    connect(btHilfe, &QPushButton::clicked, this, &TfrmAkteNotizen::showHelp);
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Changes the code makes while m_loading is set do not mark a row, and neither does any
        // change to the ID cell, such as SaveNotes writing a new ID.
        if (!m_loading && item->column() != ColId)
            markChanged(item->row());
    });
    // Clicking a cell is the first step of a change.
    connect(grid, &QTableWidget::cellClicked, this, [this] { btSpeichern->setEnabled(true); });
    // Double-clicking the read-only date opens the date input instead of an editor.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == ColDate)
            changeDate();
    });
    connect(cbAuswahlKategorie, &QComboBox::activated, this, [this] {
        // Saving before reloading keeps edits that the new filter would otherwise drop from the
        // grid.
        SaveNotes();
        loadList();
    });
    // toggled fires on both checking and unchecking, so switching the sort either way saves and
    // reloads once.
    connect(rbKategorie, &QRadioButton::toggled, this, [this] {
        SaveNotes();
        loadList();
    });

    // Opening: the categories, the remembered filter, font and bounds.
    // Read before the categories reload, which resets the store's window defaults.
    m_fontSize = Akte().NotesFontSize;
    Akte().LoadCategories();
    fillFilter();
    // A stored font size outside 6..60 falls back to 11.
    if (m_fontSize < 6 || m_fontSize > 60)
        m_fontSize = 11;
    applyFont();
    // Without remembered bounds, the window is centred horizontally, at most 900 pixels wide, 20
    // pixels below the top of the available area and 100 pixels shorter than it. For example, an
    // area of 1920x1040 gives 900x940 at x 510, y 20.
    if (Akte().NotesBounds.isValid()) {
        setGeometry(Akte().NotesBounds);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int width = qMin(900, area.width());
        setGeometry(area.left() + (area.width() - width) / 2, area.top() + 20, width, area.height() - 100);
    }
    loadList();
}

bool TfrmAkteNotizen::run(QWidget *parent, qint64 personId)
{
    TfrmAkteNotizen window(personId, parent);
    return window.exec() == QDialog::Accepted;
}

void TfrmAkteNotizen::fillFilter()
{
    cbAuswahlKategorie->clear();
    cbAuswahlKategorie->addItem(QStringLiteral("<alle Kategorien>"));
    cbAuswahlKategorie->addItems(Akte().Categories);
    // An empty remembered filter, or one that is no longer in the list (findText gives -1),
    // selects index 0, "<alle Kategorien>".
    const int index = Akte().NotesCategory.isEmpty() ? -1 : cbAuswahlKategorie->findText(Akte().NotesCategory);
    cbAuswahlKategorie->setCurrentIndex(index > 0 ? index : 0);
}

QString TfrmAkteNotizen::filterCategory() const
{
    // Index 0 is the all-categories entry and means no filter, which is returned as an empty
    // string.
    return cbAuswahlKategorie->currentIndex() <= 0 ? QString() : cbAuswahlKategorie->currentText();
}

void TfrmAkteNotizen::loadList()
{
    // m_loading stops itemChanged from marking rows while the grid is refilled.
    m_loading = true;
    grid->setRowCount(0);
    QString vorname;
    QString name;
    QString sex;
    // A missing person or a read error leaves the name and sex empty. The header then turns red,
    // as it does for any sex value other than 'M'.
    try {
        DbQuery p(dmData().DataBase, QStringLiteral("SELECT Vorname, Name, Geschlecht FROM patienten WHERE ID=:ID"));
        p.bind(QStringLiteral("ID"), m_personId);
        if (p.openFirst()) {
            vorname = p.asString("Vorname");
            name = p.asString("Name");
            sex = p.asString("Geschlecht");
        }
    } catch (const DbError &) {
    }
    lbName->setText(QStringLiteral("Notizen zu ") + vorname + QStringLiteral(" ") + name + QStringLiteral("    ")
                    + Akte().PersonNumberLabel + QStringLiteral(" ") + QString::number(m_personId));
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, sex == QLatin1String("M") ? QColor(0, 128, 192) : QColor(Qt::red));
    pnTop->setPalette(pal);

    const QString category = filterCategory();
    // The filter is remembered in Akte(), so the next window opens with it.
    Akte().NotesCategory = category;
    try {
        QString sql = QStringLiteral("SELECT ID, DatumE, Daten, Kategorie FROM dokumente WHERE PID=:PID AND Typ='NOTIZ'");
        // The category condition and its binding are added together, only when a filter is set.
        if (!category.isEmpty())
            sql += QStringLiteral(" AND Kategorie=:K");
        sql += rbKategorie->isChecked() ? QStringLiteral(" ORDER BY Kategorie, DatumE DESC, ID DESC")
                                        : QStringLiteral(" ORDER BY DatumE DESC, ID DESC");
        DbQuery q(dmData().DataBase, sql);
        q.bind(QStringLiteral("PID"), m_personId);
        if (!category.isEmpty())
            q.bind(QStringLiteral("K"), category);
        for (q.open(); !q.eof(); q.next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            auto *id = new QTableWidgetItem(QString::number(q.asInteger("ID")));
            id->setFlags(id->flags() & ~Qt::ItemIsEditable);
            auto *date = new QTableWidgetItem(DateText(q.asDate("DatumE")));
            // The date changes through its own input box.
            date->setFlags(date->flags() & ~Qt::ItemIsEditable);
            grid->setItem(row, ColId, id);
            grid->setItem(row, ColDate, date);
            // The note text is read from the Daten blob as UTF-8.
            grid->setItem(row, ColText, new QTableWidgetItem(QString::fromUtf8(q.asBlob("Daten"))));
            grid->setItem(row, ColCategory, new QTableWidgetItem(q.asString("Kategorie")));
        }
    } catch (const DbError &) {
        grid->setRowCount(0);
        dialogs().message(QStringLiteral("Fehler 301: Akten konnte nicht gelesen werden.\r\nBitte führen Sie die "
                                         "Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                          DialogIcon::Error);
    }
    // This loop also runs after an error, when the grid is empty and the loop does nothing.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = ColId; col <= ColCategory; ++col) {
            grid->item(row, col)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The ID and date columns get the button colour, marking them as not editable in
            // place.
            if (col <= ColDate)
                grid->item(row, col)->setBackground(palette().button());
        }
    m_loading = false;
    fitRows();
    // Freshly loaded rows carry no change flag, so Speichern starts disabled.
    setModified(false);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked);
}

void TfrmAkteNotizen::commitEditor()
{
    // Moving the current cell away and back hands an open editor's text to the table.
    const QModelIndex current = grid->currentIndex();
    grid->setCurrentIndex(QModelIndex());
    grid->setCurrentIndex(current);
}

bool TfrmAkteNotizen::rowChanged(int row) const
{
    const QTableWidgetItem *id = grid->item(row, ColId);
    return id && id->data(ChangedRole).toBool();
}

void TfrmAkteNotizen::markChanged(int row)
{
    if (QTableWidgetItem *id = grid->item(row, ColId))
        id->setData(ChangedRole, true);
    setModified(true);
}

void TfrmAkteNotizen::setModified(bool modified)
{
    m_modified = modified;
    btSpeichern->setEnabled(modified);
}

// Returns the number of marked rows, whether or not each was stored. A marked row whose text is
// empty after trimming is counted but not written, and its flag is cleared.
int TfrmAkteNotizen::SaveNotes()
{
    // An open editor is committed first, so text still being typed is included in the save.
    commitEditor();
    int handled = 0;
    bool pending = false;
    // m_loading keeps the writes below, such as clearing a placeholder category, from marking rows
    // again.
    m_loading = true;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (!rowChanged(row))
            continue;
        ++handled;
        QTableWidgetItem *idItem = grid->item(row, ColId);
        bool ok = false;
        qint64 id = idItem->text().toLongLong(&ok);
        // An ID that is not a number is passed as -1.
        if (!ok)
            id = -1;
        const QDate date = rowDate(grid->item(row, ColDate)->text());
        const QString text = grid->item(row, ColText)->text().trimmed();
        QString category = grid->item(row, ColCategory)->text().trimmed();
        if (isAllCategory(category)) {
            category.clear();
            grid->item(row, ColCategory)->setText(category);
        }
        bool stored = true;
        if (!text.isEmpty()) {
            // Status 0 and an invalid reminder date are passed, and the category is also passed as
            // the title argument.
            id = Akte().SaveNote(id, m_personId, 0, QDate(), date, category, text, category);
            // The returned ID replaces the row's old one, so the next save passes the stored ID. A
            // negative result counts as not stored.
            idItem->setText(QString::number(id));
            stored = id >= 0;
            // A newly used category joins the filter list right away, without a reload.
            if (stored && !category.isEmpty() && cbAuswahlKategorie->findText(category) < 0)
                cbAuswahlKategorie->addItem(category);
        }
        // A note that could not be stored (no category) stays marked for the next save.
        idItem->setData(ChangedRole, !stored);
        pending = pending || !stored;
    }
    m_loading = false;
    fitRows();
    // Speichern stays enabled only while some row could not be stored.
    setModified(pending);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked);
    return handled;
}

void TfrmAkteNotizen::newNote()
{
    // AllEditTriggers lets typing start in the new row at once. SaveNotes and loadList set editing
    // back to double-click.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_loading = true;
    // The new row goes on top with ID -1 (not stored yet), today's date and the current filter's
    // category, so it stays visible under that filter.
    grid->insertRow(0);
    auto *id = new QTableWidgetItem(QStringLiteral("-1"));
    id->setFlags(id->flags() & ~Qt::ItemIsEditable);
    auto *date = new QTableWidgetItem(DateText(QDate::currentDate()));
    date->setFlags(date->flags() & ~Qt::ItemIsEditable);
    id->setBackground(palette().button());
    date->setBackground(palette().button());
    id->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    date->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->setItem(0, ColId, id);
    grid->setItem(0, ColDate, date);
    grid->setItem(0, ColText, new QTableWidgetItem());
    grid->setItem(0, ColCategory, new QTableWidgetItem(filterCategory()));
    m_loading = false;
    // The cells are set under m_loading so that itemChanged does not mark the row once per cell;
    // the row is marked once here.
    markChanged(0);
    grid->setRowHeight(0, 250);
    grid->setCurrentCell(0, ColText);
    grid->setFocus();
    grid->editItem(grid->item(0, ColText));
}

void TfrmAkteNotizen::deleteNote()
{
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QString id = grid->item(row, ColId)->text();
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Notiz löschen?");
    d.content = QStringLiteral("Möchsten Sie die ausgewählte Notiz \"") + id + QStringLiteral("\" löschen?");
    d.icon = DialogIcon::Question;
    d.buttons = {QStringLiteral("Notiz löschen"), QStringLiteral("Abbrechen")};
    d.defaultButton = 1;
    d.cancelButton = 1;
    if (dialogs().task(d) != 0)
        return;
    // A row that was never stored (ID -1) is only removed from the grid. A stored note is deleted
    // from the table at once, independent of Speichern.
    if (id.toLongLong() > 0)
        Akte().DeleteEntry(id.toLongLong());
    grid->removeRow(row);
}

void TfrmAkteNotizen::deleteAllNotes()
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Alle Notizen löschen?");
    d.content = QStringLiteral("Möchten Sie alle Notizen zur ausgewählten Person löschen?");
    d.icon = DialogIcon::Question;
    d.buttons = {QStringLiteral("Alle Notizen löschen"), QStringLiteral("Abbrechen")};
    d.defaultButton = 1;
    d.cancelButton = 1;
    if (dialogs().task(d) != 0)
        return;
    // The reload afterwards also drops any unsaved rows from the grid.
    Akte().DeleteNotesOfPerson(m_personId);
    loadList();
}

void TfrmAkteNotizen::changeDate()
{
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const std::optional<QString> answer =
        dialogs().input(QStringLiteral("Datum des aktuellen Eintrags ändern"), QStringLiteral("Datum (TT.MM.JJJJ)"),
                        grid->item(row, ColDate)->text());
    if (!answer)
        return;
    // An invalid date, or one on or before 31.12.1899, leaves the row unchanged.
    const QDate date = ParseDateEntry(*answer);
    if (!date.isValid() || date <= FirstDate)
        return;
    grid->item(row, ColDate)->setText(DateText(date));   // marks the row changed
    // The new date is saved at once, together with any other pending edits.
    SaveNotes();
}

QString TfrmAkteNotizen::tableText() const
{
    // Header and rows, tab-separated; line breaks inside a note become blanks so each note stays one line.
    QStringList lines;
    QStringList header;
    for (int col = 0; col < grid->columnCount(); ++col)
        header << grid->horizontalHeaderItem(col)->text();
    lines << header.join(QLatin1Char('\t'));
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->columnCount(); ++col) {
            QString cell = grid->item(row, col) ? grid->item(row, col)->text() : QString();
            // Tabs are replaced as well, so a cell's text cannot shift the columns.
            cell.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << cell;
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    // Every line, including the last, ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TfrmAkteNotizen::copyAll()
{
    QGuiApplication::clipboard()->setText(tableText());
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.instruction = QStringLiteral("Daten in Zwischenablage kopiert");
    d.content = QStringLiteral("Die Liste der Notizen wurden in die Windows-Zwischenablage kopiert.<br><br>Sie können "
                               "die Daten jetzt in anderen Programmen über STRG+V einfügen.");
    d.icon = DialogIcon::Information;
    dialogs().task(d);
}

void TfrmAkteNotizen::changeFont(int delta)
{
    // Each step is 2 points. The size is kept for the next opening only when the window is
    // accepted (see done).
    m_fontSize += delta;
    applyFont();
    fitRows();
}

void TfrmAkteNotizen::applyFont()
{
    QFont f = grid->font();
    f.setPointSize(m_fontSize);
    grid->setFont(f);
}

void TfrmAkteNotizen::fitRows()
{
    // The fixed columns follow the font so dates are never cut off.
    const QFontMetrics fm(grid->font());
    // The widths come from sample texts: six digits for the ID, and for the date a sample one
    // character longer than dd.MM.yyyy, each plus 12 pixels.
    grid->setColumnWidth(ColId, fm.horizontalAdvance(QStringLiteral("000000")) + 12);
    grid->setColumnWidth(ColDate, fm.horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
    // Rows grow or shrink to fit their wrapped note text, which also resets heights set by F9 or
    // the menu.
    grid->resizeRowsToContents();
}

void TfrmAkteNotizen::showHelp()
{
    dialogs().message(
        QStringLiteral(
            "<b>Notizen</b><br><br>"
            "Zu jedem Patienten können Sie Notizen erfassen. Sie werden in einer Tabelle nach Datum sortiert "
            "aufgelistet und können gedruckt werden.<br><br>"
            "Mit \"Neue Notiz\" wird oben in der Tabelle eine Zeile eingefügt, in die Sie schreiben können.<br><br>"
            "\"Speichern\" speichert die Notizen und sortiert sie wieder nach Datum. Mit dem Löschen-Knopf wird "
            "die ausgewählte Notiz gelöscht.<br><br>"
            "Ein Doppelklick auf eine Zelle bearbeitet eine gespeicherte Notiz. Mit F9 oder durch Ziehen am "
            "unteren Rand der grauen Datumsspalte wird eine Zeile vergrößert. Ein Doppelklick auf die graue "
            "Datumsspalte ändert das Datum.<br><br>"
            "Notizen können eine Kategorie erhalten: aus der Liste gewählt oder neu eingetippt (sie kommt dann "
            "in die Liste) oder keine.<br><br>"
            "Die Notizen werden mit allen anderen Dokumenten in der Patientenakte gespeichert. Die "
            "Patientenakte ist für größere Dokumente gedacht: Briefe, Office-Dateien, PDF-Dateien und Scans."),
        DialogIcon::Information, QStringLiteral(" Hilfe"));
}

void TfrmAkteNotizen::keyPressEvent(QKeyEvent *event)
{
    // F9 grows the current row by 200 pixels. Other keys, Escape included, go on to QDialog.
    if (event->key() == Qt::Key_F9 && grid->currentRow() >= 0) {
        grid->setRowHeight(grid->currentRow(), grid->rowHeight(grid->currentRow()) + 200);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Schließen (accept) ends here, and so do Escape and the close box (reject), so unsaved edits are
// offered for saving either way.
void TfrmAkteNotizen::done(int result)
{
    commitEditor();
    if (m_modified) {
        TaskDialog d;
        d.title = Prog().ProgramTitle;
        d.instruction = QStringLiteral("Änderungen speichern?");
        d.content = QStringLiteral("Möchten Sie die geänderten Notizen speichern?");
        d.icon = DialogIcon::Question;
        d.buttons = {QStringLiteral("Speichern"), QStringLiteral("Abbrechen")};
        d.defaultButton = 1;
        d.cancelButton = 1;
        // Choosing Abbrechen discards the edits; the window closes either way.
        if (dialogs().task(d) == 0)
            SaveNotes();
    }
    // The bounds are stored on every close, the font size only when the window is accepted.
    Akte().NotesBounds = geometry();
    if (result == QDialog::Accepted)
        Akte().NotesFontSize = m_fontSize;
    QDialog::done(result);
}
