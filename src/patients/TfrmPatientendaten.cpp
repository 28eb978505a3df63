/*
 * Modal dialog editing the current row of the data module's patient table. A DbFieldBinder ties
 * most edits to fields. The birth and admission dates, the sex buttons, the two lookups and the
 * picture are filled by loadOwnControls and written back by their own handlers through beginEdit.
 * The m_loading flag marks the time while controls are being filled, so handlers fired meanwhile
 * do not write back. Row changes, resets, and state or value changes refresh the header and the
 * list of the page shown; lists load only when their page is entered. Commands appear only when
 * the matching PatientWindows or main-window hook is set.
 */
#include "patients/TfrmPatientendaten.h"

#include "app/Dialogs.h"
#include "app/MainWindowHooks.h"
#include "app/TVKProg.h"
#include "catalogues/DbFieldBinder.h"
#include "catalogues/DbNavigator.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "patients/PatientQueries.h"
#include "patients/PatientWindows.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {
void showEngineError(const DbError &e)
{
    // Reports an engine error in an error dialog titled with the program title.
    dialogs().message(e.message(), DialogIcon::Error, Prog().ProgramTitle);
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The table takes ownership of the item once setItem places it.
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}
} // namespace

TfrmPatientendaten::TfrmPatientendaten(QWidget *parent) : QDialog(parent)
{
    // bindFields needs both the table and the widgets, so the table is set and buildUi runs first;
    // offerCommands needs the menus that buildUi creates.
    m_table = dmData().tbsPatienten;
    buildUi();
    bindFields();
    offerCommands();
    // The window sees keys before its controls, and clicks on the picture and the two labels.
    qApp->installEventFilter(this);

    connect(pgc, &QTabWidget::currentChanged, this, &TfrmPatientendaten::pageChanged);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btSearch, &QPushButton::clicked, this, &TfrmPatientendaten::searchCommand);
    connect(btEmail, &QPushButton::clicked, this, &TfrmPatientendaten::emailCommand);
    connect(btArztverzeichnis, &QPushButton::clicked, this, [this] { showDirectory(true); });
    connect(btVersicherungsverzeichnis, &QPushButton::clicked, this, [this] { showDirectory(false); });
    // The print menu opens at the button's top-right corner, and only when postPending() returns
    // true.
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (postPending())
            pmnuPrint->popup(btPrint->mapToGlobal(QPoint(btPrint->width(), 0)));
    });
    connect(btAkteRezept, &QPushButton::clicked, this, [this] {
        if (postPending())
            pmnuPrint->popup(btAkteRezept->mapToGlobal(QPoint(btAkteRezept->width(), 0)));
    });
    connect(pmnuPrint, &QMenu::triggered, this, [this](QAction *a) { printCommand(a->text()); });
    // Picture menu actions are picked by position, so entries 0, 2 and 3 of the menu built in
    // buildUi must stay insert, delete and save-as.
    const QList<QAction *> pictureActions = pmnuBild->actions();
    connect(pictureActions.at(0), &QAction::triggered, this, &TfrmPatientendaten::insertPictureCommand);
    connect(pictureActions.at(2), &QAction::triggered, this, &TfrmPatientendaten::deletePicture);
    connect(pictureActions.at(3), &QAction::triggered, this, &TfrmPatientendaten::savePictureAs);
    connect(pmnuPraxisdaten->actions().at(0), &QAction::triggered, this, [this] { showDirectory(true); });
    connect(pmnuPraxisdaten->actions().at(1), &QAction::triggered, this, [this] { showDirectory(false); });
    // Right-clicking either lookup opens the practice-data menu; its two entries call
    // showDirectory(true) and showDirectory(false), as the two directory buttons do.
    for (QComboBox *c : {dbHausarztID, dbVersicherungID}) {
        c->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(c, &QWidget::customContextMenuRequested, this,
                [this, c](const QPoint &pos) { pmnuPraxisdaten->popup(c->mapToGlobal(pos)); });
    }

    connect(btRechnungNeu, &QPushButton::clicked, this, &TfrmPatientendaten::newInvoiceCommand);
    connect(btRechnungDaten, &QPushButton::clicked, this, &TfrmPatientendaten::showInvoiceCommand);
    connect(sgRechnungen, &QTableWidget::cellDoubleClicked, this, [this] { showInvoiceCommand(); });
    connect(btRechnungStorno, &QPushButton::clicked, this, &TfrmPatientendaten::cancelInvoiceCommand);
    connect(btRechnungslistePatient, &QPushButton::clicked, this, &TfrmPatientendaten::invoiceOverviewCommand);

    connect(btAkteAnzeigen, &QPushButton::clicked, this, &TfrmPatientendaten::showFileEntryCommand);
    connect(sgAkte, &QTableWidget::cellDoubleClicked, this, [this] { showFileEntryCommand(); });
    connect(sgAkte, &QTableWidget::itemSelectionChanged, this, &TfrmPatientendaten::fileRowSelected);
    connect(btAkteDelete, &QPushButton::clicked, this, &TfrmPatientendaten::deleteFileEntryCommand);
    connect(btAkteNotiz, &QPushButton::clicked, this, &TfrmPatientendaten::notesCommand);
    connect(btAkteText, &QPushButton::clicked, this, &TfrmPatientendaten::letterCommand);
    connect(btAkteVerordnung, &QPushButton::clicked, this, &TfrmPatientendaten::orderCommand);
    connect(btAkteBild, &QPushButton::clicked, this, &TfrmPatientendaten::pictureEntryCommand);
    connect(btAkteDatei, &QPushButton::clicked, this, &TfrmPatientendaten::fileEntryCommand);
    connect(btAkteScan, &QPushButton::clicked, this, &TfrmPatientendaten::scanCommand);
    // activated fires only on a user choice, so the list reloads for the category picked.
    connect(cbKategorie, &QComboBox::activated, this, [this] { LoadFileList(); });

    // No signal fires for the initial page and row, so both handlers are run once by hand.
    pageChanged(pgc->currentIndex());
    rowChanged();
}

TfrmPatientendaten::~TfrmPatientendaten()
{
    // Removes the application-wide filter installed in the constructor.
    qApp->removeEventFilter(this);
}

// ---- data binding ----

void TfrmPatientendaten::bindFields()
{
    // The binder is parented to the dialog and writes plain fields straight into m_table.
    m_binder = new DbFieldBinder(m_table, this);
    const std::pair<QLineEdit *, const char *> lines[] = {
        {dbVorname, "Vorname"}, {dbName, "Name"}, {dbStrasse, "Strasse"}, {dbPLZ, "PLZ"}, {dbOrt, "Ort"},
        {dbOrtsteil, "Ortsteil"}, {dbTelefonPrivat, "Telefon_Privat"}, {dbTelefonArbeit, "Telefon_Arbeit"},
        {dbTelefonMobil, "Telefon_Mobil"}, {dbFax, "Fax"}, {dbEMail, "EMail"}, {dbBeruf, "Beruf"},
        {dbVersicherungsnummer, "Versicherungsnummer"}, {dbRGName1, "RGName1"}, {dbRGName2, "RGName2"},
        {dbRGStrasse, "RGStrasse"}, {dbRGPLZ, "RGPLZ"}, {dbRGOrt, "RGOrt"}};
    for (const auto &[edit, field] : lines)
        m_binder->bindLine(edit, QString::fromLatin1(field));
    const std::pair<QComboBox *, const char *> combos[] = {
        {dbAnrede, "Anrede"}, {dbTitel, "Titel"}, {dbNamenszusatz, "Namenszusatz"},
        {dbBriefanrede, "Briefanrede"}, {dbRGAnrede, "RGAnrede"}};
    for (const auto &[box, field] : combos)
        m_binder->bindComboText(box, QString::fromLatin1(field));
    m_binder->bindIndex(dbAbrechnungsart, QStringLiteral("Abrechnungsart"));
    m_binder->bindMemo(eDauerdiagnose, QStringLiteral("Diagnose"));
    m_binder->bindMemo(eAllergien, QStringLiteral("Allergien"));
    m_binder->bindMemo(dbBemerkungen, QStringLiteral("Bemerkung"));
    m_binder->bindNumber(eGroesse, QStringLiteral("Groesse"), -1);
    m_binder->bindNumber(eGewicht, QStringLiteral("Gewicht"), -1);
    // A read-only display computed from the last-change date.
    m_binder->bindDisplay(DBEdit1, [](DbDataset &t) { return DateText(t.asDate(QStringLiteral("DatumLetzteAenderung"))); });

    dbNav->setDataset(m_table);
    // Read-only mode covers the binder, the navigator, the own controls and the date edits alike;
    // beginEdit refuses in that mode as well.
    const bool readOnly = Prog().ReadOnly;
    m_binder->setReadOnly(readOnly);
    dbNav->setReadOnly(readOnly);
    for (QWidget *w : {static_cast<QWidget *>(dbGeschlecht), static_cast<QWidget *>(dbHausarztID),
                       static_cast<QWidget *>(dbVersicherungID)})
        w->setEnabled(!readOnly);
    dbGeburtstdatum->setReadOnly(readOnly);
    dbDatumAufnahme->setReadOnly(readOnly);

    // Own controls: dates, sex, the two lookups and the picture.
    for (QLineEdit *e : {dbGeburtstdatum, dbDatumAufnahme}) {
        // The first keystroke puts the record into edit mode; editingFinished then writes the date
        // through the quick entry parser.
        connect(e, &QLineEdit::textEdited, this, [this] { beginEdit(); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { commitDate(e, e == dbGeburtstdatum
                                                                                ? QStringLiteral("Geburtsdatum")
                                                                                : QStringLiteral("DatumAufnahme"),
                                                                            true); });
    }
    for (QRadioButton *r : {rbMaennlich, rbWeiblich}) {
        connect(r, &QRadioButton::clicked, this, [this, r] {
            // When the click cannot be stored, reloading restores the buttons from the record,
            // which undoes the click.
            if (m_loading || !beginEdit())
                return loadOwnControls();
            m_table->setValue(QStringLiteral("Geschlecht"), r == rbMaennlich ? QStringLiteral("M") : QStringLiteral("W"));
        });
    }
    for (QComboBox *c : {dbHausarztID, dbVersicherungID}) {
        // The item data carries the ID; the blank first item stores 0.
        connect(c, &QComboBox::activated, this, [this, c](int index) {
            if (m_loading || !beginEdit())
                return loadOwnControls();
            const QString field = c == dbHausarztID ? QStringLiteral("HausarztID") : QStringLiteral("KrankenkasseID");
            m_table->setValue(field, c->itemData(index).toLongLong());
        });
    }
    loadLookups();

    connect(m_table, &DbDataset::currentRowChanged, this, &TfrmPatientendaten::rowChanged);
    connect(m_table, &DbDataset::rowsReset, this, &TfrmPatientendaten::rowChanged);
    // Writes by the binder or by the handlers raise these signals, which keeps the header's name,
    // age and BMI current while the user types.
    connect(m_table, &DbDataset::stateChanged, this, [this] {
        loadOwnControls();
        RefreshHeader();
    });
    connect(m_table, &DbDataset::currentValuesChanged, this, [this] {
        if (!m_loading)
            loadOwnControls();
        RefreshHeader();
    });
}

void TfrmPatientendaten::loadLookups()
{
    const std::pair<QComboBox *, QString> lookups[] = {
        {dbHausarztID, QStringLiteral("SELECT ID, Name FROM aerzte ORDER BY Name, ID")},
        {dbVersicherungID, QStringLiteral("SELECT ID, Name FROM versicherungen ORDER BY Name, ID")}};
    // m_loading stays set while the combos are rebuilt, so their handlers ignore anything fired
    // meanwhile.
    m_loading = true;
    for (const auto &[box, sql] : lookups) {
        box->clear();
        // The blank first item with ID 0 is kept even when the database is closed or the query
        // fails; loadOwnControls falls back to it for unknown IDs.
        box->addItem(QString(), qint64(0));
        if (!DBStatus().Open)
            continue;
        try {
            DbQuery q(dmData().DataBase, sql);
            for (q.open(); !q.eof(); q.next())
                box->addItem(q.asString(1), q.asInteger(0));
        } catch (const DbError &) {
            // An unreadable directory leaves the choice empty.
        }
    }
    m_loading = false;
    // The rebuilt combos have lost their selection, so the record's IDs are selected again.
    loadOwnControls();
}

bool TfrmPatientendaten::beginEdit()
{
    // A closed table or a read-only program allows no change, an editing or inserting table needs
    // no new edit, and no current row (recNo below 0) leaves nothing to edit.
    if (!m_table->isOpen() || Prog().ReadOnly)
        return false;
    if (m_table->isEditing())
        return true;
    if (m_table->recNo() < 0)
        return false;
    try {
        return m_table->edit();
    } catch (const DbError &e) {
        showEngineError(e);
        return false;
    }
}

void TfrmPatientendaten::loadOwnControls()
{
    m_loading = true;
    // A row counts as present while editing, which covers a new record not yet posted, or when the
    // table is positioned on an existing row.
    const bool hasRow = m_table->isOpen() && (m_table->isEditing() || m_table->recNo() >= 0);
    // A date edit that has focus during editing keeps what the user typed, because each value
    // change reloads these controls and would otherwise overwrite half-entered text.
    if (!dbGeburtstdatum->hasFocus() || !m_table->isEditing())
        dbGeburtstdatum->setText(hasRow ? DateText(m_table->asDate(QStringLiteral("Geburtsdatum"))) : QString());
    if (!dbDatumAufnahme->hasFocus() || !m_table->isEditing())
        dbDatumAufnahme->setText(hasRow ? DateText(m_table->asDate(QStringLiteral("DatumAufnahme"))) : QString());
    const QString sex = hasRow ? m_table->asString(QStringLiteral("Geschlecht")).toUpper() : QString();
    // Auto-exclusive buttons cannot both be unchecked, so exclusivity is lifted while they are
    // set; a sex other than M or W, in either case, leaves both unchecked.
    rbMaennlich->setAutoExclusive(false);
    rbWeiblich->setAutoExclusive(false);
    rbMaennlich->setChecked(sex == QStringLiteral("M"));
    rbWeiblich->setChecked(sex == QStringLiteral("W"));
    rbMaennlich->setAutoExclusive(true);
    rbWeiblich->setAutoExclusive(true);
    const std::pair<QComboBox *, const char *> lookups[] = {{dbHausarztID, "HausarztID"},
                                                            {dbVersicherungID, "KrankenkasseID"}};
    for (const auto &[box, field] : lookups) {
        const qint64 id = hasRow ? m_table->asInteger(QString::fromLatin1(field)) : 0;
        // An ID missing from the lookup, or 0, selects the blank first item.
        const int i = box->findData(id);
        box->setCurrentIndex(i >= 0 ? i : 0);
    }
    loadPicture();
    m_loading = false;
}

void TfrmPatientendaten::loadPicture()
{
    const bool hasRow = m_table->isOpen() && (m_table->isEditing() || m_table->recNo() >= 0);
    const QByteArray bytes = hasRow ? m_table->asBlob(QStringLiteral("Bild")) : QByteArray();
    // Every keystroke reloads the controls; decode the picture only when it changed.
    if (m_pictureShown && bytes == m_pictureBytes)
        return;
    // m_pictureShown forces the first call to decode the picture even when both byte arrays are
    // empty.
    m_pictureBytes = bytes;
    m_pictureShown = true;
    QPixmap picture;
    picture.loadFromData(bytes);
    if (picture.isNull()) {
        dbBild->setPixmap(QPixmap());
        // An empty or undecodable blob shows the word Bild instead of a picture.
        dbBild->setText(QStringLiteral("Bild"));
    } else {
        // The picture is scaled 4 pixels smaller than the label in each direction, keeping its
        // aspect ratio.
        dbBild->setPixmap(picture.scaled(dbBild->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void TfrmPatientendaten::commitDate(QLineEdit *edit, const QString &field, bool quickEntry)
{
    if (m_loading || !m_table->isOpen())
        return;
    const QString text = edit->text().trimmed();
    // The shown value itself is not read again: that would move the quick entry's remembered date.
    if (text == DateText(m_table->asDate(field)))
        return;
    QDate date;
    // An empty field becomes a null date, which clears the stored one; the quick entry parser gets
    // the untrimmed text, and TextToDate gets the trimmed text.
    if (!text.isEmpty())
        date = quickEntry ? ParseDateEntry(edit->text()) : TextToDate(text);
    const QDate stored = m_table->asDate(field);
    // When the parsed date equals the stored one, only the display is normalised, without putting
    // the record into edit mode.
    if (date == stored) {
        edit->setText(DateText(date));
        return;
    }
    // If editing is refused, the controls are reloaded so the field shows the stored date again.
    if (!beginEdit()) {
        loadOwnControls();
        return;
    }
    m_table->setValue(field, date);
    edit->setText(DateText(date));
}

void TfrmPatientendaten::commitDates()
{
    // Both fields are committed with the quick entry parser; each does nothing when its text
    // already shows the stored date.
    commitDate(dbGeburtstdatum, QStringLiteral("Geburtsdatum"), true);
    commitDate(dbDatumAufnahme, QStringLiteral("DatumAufnahme"), true);
}

void TfrmPatientendaten::normaliseBirthDate()
{
    // An empty birth field is left alone, so this path never clears a stored birth date.
    if (!dbGeburtstdatum->text().isEmpty())
        commitDate(dbGeburtstdatum, QStringLiteral("Geburtsdatum"), true);
}

qint64 TfrmPatientendaten::patientId() const
{
    try {
        // The result is -1 when there is no row or when currentId throws.
        if (m_table->isOpen() && (m_table->isEditing() || m_table->recNo() >= 0))
            return m_table->currentId();
    } catch (const DbError &) {
    }
    return -1;
}

// ---- header and lists ----

void TfrmPatientendaten::RefreshHeader()
{
    // The insert state marks a new, not yet posted patient in the window title.
    const bool inserting = m_table->state() == DbDataset::State::Insert;
    setWindowTitle(inserting ? QStringLiteral("** Neuer Patient **") : QStringLiteral("TVK Veltana - Patientendatenblatt"));
    const bool hasRow = m_table->isOpen() && (m_table->isEditing() || m_table->recNo() >= 0);
    if (!hasRow) {
        lbTitel->clear();
        lbPatientNr->clear();
        lbAlter->clear();
        lbBMI->clear();
        return;
    }
    const QDate birth = m_table->asDate(QStringLiteral("Geburtsdatum"));
    lbTitel->setText(PatientRules::TitleText(m_table->asString(QStringLiteral("Vorname")),
                                             m_table->asString(QStringLiteral("Name")), birth));
    lbPatientNr->setText(QStringLiteral(" Patient-Nr.  ") + QString::number(m_table->currentId()));
    // The age is computed at today's date.
    lbAlter->setText(PatientRules::AgeLabel(birth, QDate::currentDate()));
    // Only an exact "M" gives the dark blue title panel; any other value, including an empty one,
    // gives red.
    const bool male = m_table->asString(QStringLiteral("Geschlecht")) == QStringLiteral("M");
    QPalette p = pnTitle->palette();
    p.setColor(QPalette::Window, male ? QColor(0, 0, 128) : QColor(255, 0, 0));
    pnTitle->setPalette(p);
    lbBMI->setText(PatientRules::BmiLabel(m_table->asFloat(QStringLiteral("Groesse")),
                                          m_table->asFloat(QStringLiteral("Gewicht"))));
}

void TfrmPatientendaten::RefreshAll()
{
    // Only the file list is reloaded here, and only when its page is shown; the invoice list is
    // left as it is.
    if (pgc->currentIndex() == PageAkte)
        LoadFileList();
    RefreshHeader();
}

void TfrmPatientendaten::LoadFileList()
{
    // Loading is skipped unless the grid is visible or the file page is current, so no query runs
    // for a page nobody sees.
    if (!sgAkte->isVisible() && pgc->currentIndex() != PageAkte)
        return;
    // Category index 0 stands for all categories and is passed on as an empty string.
    const QString category = cbKategorie->currentIndex() <= 0 ? QString() : cbKategorie->currentText();
    sgAkte->clearContents();
    // One empty row is kept while loading and when there are no entries; clearContents has removed
    // its items, so it holds no ID.
    sgAkte->setRowCount(1);
    bool ok = true;
    QList<PatientQueries::FileEntry> entries;
    const qint64 id = patientId();
    // Without a patient ID only a closed database counts as failure, so a new unsaved patient gets
    // an empty list without the error message.
    if (DBStatus().Open && id >= 0)
        entries = PatientQueries::FileEntries(dmData().DataBase, id, category, &ok);
    else
        ok = DBStatus().Open;
    const bool any = !entries.isEmpty();
    // Show and Delete are offered only when there is something to act on and the matching hook is
    // set.
    btAkteAnzeigen->setVisible(any && patientWindows().openEntry);
    btAkteDelete->setVisible(any && patientWindows().deleteEntry);
    lbAkteAnzahl->setText(PatientRules::FileCountText(int(entries.size())));
    // The wait cursor covers the filling of the grid and is restored before any error dialog
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sgAkte->setRowCount(qMax(1, int(entries.size())));
    for (int r = 0; r < entries.size(); ++r) {
        const auto &e = entries.at(r);
        sgAkte->setItem(r, 0, cell(QString::number(e.id)));
        sgAkte->setItem(r, 1, cell(e.typ));
        auto *date = cell(DateText(e.datum));
        // The date cell carries the type's icon number and a flag under user roles; the entry cell
        // keeps the caption alone and the plain text beside its HTML.
        date->setData(Qt::UserRole, PatientRules::FileTypeIcon(e.typ));
        date->setData(Qt::UserRole + 1, true);
        sgAkte->setItem(r, 2, date);
        auto *entry = cell(PatientRules::FileEntryCell(e.bezeichnung, e.kategorie, e.text), Qt::AlignLeft | Qt::AlignTop);
        entry->setData(Qt::UserRole + 2, PatientRules::FileEntryCell(e.bezeichnung, e.kategorie, QString()));
        entry->setData(Qt::UserRole + 3, e.text);
        sgAkte->setItem(r, 3, entry);
    }
    sgAkte->resizeRowsToContents();
    // The selection and the DID label are cleared so that no entry from the previous list stays
    // selected.
    sgAkte->clearSelection();
    lbDocID->clear();
    QApplication::restoreOverrideCursor();
    if (!ok)
        dialogs().message(QStringLiteral("Fehler 301: Patientenakte konnte nicht gelesen werden.\n"
                                         "Bitte führen Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                          DialogIcon::Error, Prog().ProgramTitle);
}

void TfrmPatientendaten::fileRowSelected()
{
    QString typ;
    const qint64 id = selectedFileEntryId(&typ);
    // Entry 17 of type PDF shows "DID 17 PDF"; no selection clears the label.
    lbDocID->setText(id >= 0 ? QStringLiteral("DID ") + QString::number(id) + QLatin1Char(' ') + typ : QString());
}

qint64 TfrmPatientendaten::selectedFileEntryId(QString *typ) const
{
    const int row = sgAkte->currentRow();
    // The placeholder row has no items, so it yields -1, as does having no current row.
    if (row < 0 || !sgAkte->item(row, 0))
        return -1;
    bool ok = false;
    const qint64 id = sgAkte->item(row, 0)->text().toLongLong(&ok);
    // The type is filled in even when the ID text does not parse.
    if (typ)
        *typ = sgAkte->item(row, 1) ? sgAkte->item(row, 1)->text() : QString();
    return ok ? id : -1;
}

void TfrmPatientendaten::LoadInvoiceList()
{
    sgRechnungen->clearContents();
    sgRechnungen->setRowCount(1);
    Money sum;
    QList<PatientQueries::InvoiceRow> rows;
    const qint64 id = patientId();
    // Without a patient or an open database the list stays empty, the sum keeps its default Money
    // value, and no error message is shown, unlike in the file list.
    if (DBStatus().Open && id >= 0)
        rows = PatientQueries::Invoices(dmData().DataBase, id, &sum);
    sgRechnungen->setRowCount(qMax(1, int(rows.size())));
    const auto centred = Qt::AlignCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < rows.size(); ++r) {
        const auto &inv = rows.at(r);
        sgRechnungen->setItem(r, 0, cell(QString::number(inv.id)));
        sgRechnungen->setItem(r, 1, cell(DateText(inv.datum)));
        sgRechnungen->setItem(r, 2, cell(inv.nummer, centred));
        sgRechnungen->setItem(r, 3, cell(inv.diagnose));
        sgRechnungen->setItem(r, 4, cell(inv.amountText(), right));
        auto *status = cell(StatusName(inv.status), centred);
        // The numeric status is kept under UserRole beside its shown name.
        status->setData(Qt::UserRole, inv.status);
        sgRechnungen->setItem(r, 5, status);
    }
    lbSumme->setText(QStringLiteral("Summe: ") + sum.text());
}

qint64 TfrmPatientendaten::selectedInvoiceId(int *row) const
{
    // With no current row the first row is used; an empty placeholder row then gives -1.
    const int r = qMax(0, sgRechnungen->currentRow());
    if (row)
        *row = r;
    const QTableWidgetItem *item = sgRechnungen->item(r, 0);
    bool ok = false;
    const qint64 id = item ? item->text().toLongLong(&ok) : -1;
    return ok ? id : -1;
}

// ---- pages, rows, commands offered ----

void TfrmPatientendaten::pageChanged(int index)
{
    // The navigator shows all its buttons only on the main data page; the other pages allow only
    // moving to the prior or next patient.
    dbNav->setVisibleButtons(index == PageHauptdaten ? DbNavigator::AllButtons
                                                      : DbNavigator::Prior | DbNavigator::Next);
    // Each list is loaded when its page is entered.
    if (index == PageAkte)
        LoadFileList();
    else if (index == PageRechnungen)
        LoadInvoiceList();
}

void TfrmPatientendaten::rowChanged()
{
    // The own controls are refreshed first, then the list of the page shown, then the header.
    loadOwnControls();
    if (pgc->currentIndex() == PageRechnungen)
        LoadInvoiceList();
    else if (pgc->currentIndex() == PageAkte)
        LoadFileList();
    RefreshHeader();
}

void TfrmPatientendaten::offerCommands()
{
    const PatientWindows &w = patientWindows();
    const MainWindowHooks &h = mainWindowHooks();
    // The invoice commands appear when either this folder's hook or the main window's hook is set.
    btRechnungNeu->setVisible(w.newInvoice || h.newInvoice);
    btRechnungDaten->setVisible(w.openInvoice || h.openInvoice);
    btRechnungslistePatient->setVisible(bool(w.invoiceOverview));
    btAkteNotiz->setVisible(bool(w.notes));
    btAkteText->setVisible(bool(w.newLetter));
    btAkteVerordnung->setVisible(bool(w.newOrder));
    btAkteBild->setVisible(bool(w.addFileQuiet));
    btAkteDatei->setVisible(bool(w.addFileQuiet));
    btAkteScan->setVisible(bool(w.scan));
    const QList<QAction *> entries = pmnuPrint->actions();
    bool anyPrint = false;
    for (QAction *a : entries) {
        if (a->isSeparator())
            continue;
        // Print menu entries starting with "Rezept" need newPrescription and all others need
        // printForm; the print button shows when any entry remains visible.
        const bool prescription = a->text().startsWith(QStringLiteral("Rezept"));
        a->setVisible(prescription ? bool(w.newPrescription) : bool(w.printForm));
        anyPrint = anyPrint || a->isVisible();
    }
    // Entry 3, picked by position, needs both hooks, which overrides what the loop set for it.
    entries.at(3)->setVisible(w.newPrescription && w.printForm);
    btPrint->setVisible(anyPrint);
    btAkteRezept->setVisible(bool(w.newPrescription));
    // Show and Delete stay hidden until LoadFileList finds entries.
    btAkteAnzeigen->setVisible(false);
    btAkteDelete->setVisible(false);
}
