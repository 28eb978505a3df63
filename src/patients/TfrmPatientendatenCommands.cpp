// The commands, keys and drops of the patient window.
#include "patients/TfrmPatientendaten.h"

#include "app/Dialogs.h"
#include "app/MainWindowHooks.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "catalogues/CatalogueWindows.h"
#include "catalogues/DbNavigator.h"
#include "db/TdmData.h"
#include "practice/InvoiceCancel.h"
#include "letters/MailHandOff.h"
#include "patients/PatientWindows.h"
#include "practice/TVKPatient.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>

namespace {
const QString SaveQuestion = QStringLiteral("Möchten Sie die geänderten Daten speichern?");
const QString DatabaseCaption = QStringLiteral("Datenbank");
const QString PictureFilter = QStringLiteral("Grafikdateien (*.jpg *.jpeg *.png *.bmp *.tif *.tiff *.gif)");

// Posts the record and turns a DbError into an error box under the program title, so callers get a
// plain true or false. A failed post returns false and leaves the table in whatever state post()
// left it.
bool guardedPost(DbDataset *table)
{
    try {
        return table->post();
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
}
// The main window's invoice list reads the same table: keep it current after changes made here.
void refreshInvoiceTable()
{
    // Only an open invoice table is refreshed. A DbError from the refresh is swallowed, so the
    // caller's own reload of its invoice list still runs afterwards.
    try {
        if (dmData().tbRechnungen->isOpen())
            dmData().tbRechnungen->refresh();
    } catch (const DbError &) {
    }
}
} // namespace

bool TfrmPatientendaten::Execute()
{
    // prepare() runs first, so categories, lookups and the shown record are current before the
    // modal loop starts.
    prepare();
    // QDialog::Accepted gives true. reject(), which Escape calls outside editing, gives false.
    const bool ok = exec() == QDialog::Accepted;
    // The optional prescription reset runs after the window has closed, whatever the result was.
    if (patientWindows().resetPrescription)
        patientWindows().resetPrescription();
    return ok;
}

void TfrmPatientendaten::prepare()
{
    // The category hook is optional. Without it the filter offers only "<alle>", and that entry at
    // index 0 is selected on each preparation.
    const QStringList categories = patientWindows().fileCategories ? patientWindows().fileCategories() : QStringList();
    cbKategorie->clear();
    cbKategorie->addItem(QStringLiteral("<alle>"));
    cbKategorie->addItems(categories);
    cbKategorie->setCurrentIndex(0);
    // Each preparation puts the window back on the master-data page, whichever page was shown
    // before.
    pgc->setCurrentIndex(PageHauptdaten);
    // Lookup lists load before RefreshAll, so the refresh works on the current lists.
    loadLookups();
    RefreshAll();
}

// ---- pending changes ----

bool TfrmPatientendaten::postPending()
{
    // A closed table, or one not in edit state, means nothing is pending. That counts as success,
    // so the calling command carries on.
    if (!m_table->isOpen() || !m_table->isEditing())
        return true;
    // Date text still in the edit fields is written into the record before the post, so it is
    // saved with the rest.
    commitDates();
    return guardedPost(m_table);
}

bool TfrmPatientendaten::askSaveChanges(const QString &title)
{
    if (!m_table->isOpen() || !m_table->isEditing())
        return true;
    commitDates();
    // There is nothing to ask about when the table is closed or not editing; that returns true as
    // in postPending.
    Beep();
    // Yes posts and reports whether that worked. No cancels the edit, so the changes are discarded
    // and the caller still gets true and continues.
    if (dialogs().question(SaveQuestion, title, false, DialogIcon::Question))
        return guardedPost(m_table);
    m_table->cancel();
    return true;
}

void TfrmPatientendaten::done(int result)
{
    // m_leaving is set while the question is open. A done() reached again during it goes straight
    // to QDialog::done without a second question.
    if (!m_leaving && m_table->isOpen() && m_table->isEditing()) {
        m_leaving = true;
        const bool saved = askSaveChanges(DatabaseCaption);
        m_leaving = false;
        // A record that could not be saved keeps the window open, so nothing typed is lost unseen.
        if (!saved)
            return;
    }
    QDialog::done(result);
}

// ---- keys ----

bool TfrmPatientendaten::handleKey(int key)
{
    // The record state is read once per key. F4 inserts and F8 starts editing only while browsing,
    // F9 posts only while editing, and Escape closes only when not editing. Each of these still
    // returns true, so the key is used even when its action is skipped.
    QWidget *focus = QApplication::focusWidget();
    const bool editing = m_table->isOpen() && m_table->isEditing();
    const bool browsing = m_table->isOpen() && m_table->state() == DbDataset::State::Browse;
    // Walks from the focus widget up through its parents, stopping at the dialog, so the line edit
    // inside an editable combo box counts as being in the combo.
    auto inCombo = [this, focus] {
        for (QWidget *w = focus; w && w != this; w = w->parentWidget())
            if (qobject_cast<QComboBox *>(w))
                return true;
        return false;
    };
    switch (key) {
    case Qt::Key_F4:
        if (browsing)
            dbNav->insert();
        return true;
    case Qt::Key_F7:
        searchCommand();
        return true;
    case Qt::Key_F8:
        if (browsing)
            beginEdit();
        return true;
    case Qt::Key_F9:
        if (editing)
            postPending();
        return true;
    case Qt::Key_Escape:
        if (!editing)
            reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain text edits keep Enter for new lines. In any other control Enter normalises the
        // birth date and moves focus on, like Tab.
        if (qobject_cast<QPlainTextEdit *>(focus))
            return false;
        normaliseBirthDate();
        focusNextChild();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // Inside a combo box the page keys are left to the combo. Elsewhere PageDown moves to the
        // next patient and PageUp to the previous one.
        if (inCombo())
            return false;
        key == Qt::Key_PageDown ? dbNav->next() : dbNav->prior();
        return true;
    default:
        return false;
    }
}

bool TfrmPatientendaten::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are taken only while this window is shown and active.
    if (event->type() == QEvent::KeyPress && isVisible() && isActiveWindow()) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Keys of this window's own controls (and of its combo box lists), not of windows it opened.
        if (w && (w == this || isAncestorOf(w))) {
            if (handleKey(static_cast<QKeyEvent *>(event)->key()))
                return true;
        }
    }
    // A mouse release on the picture opens its menu at the cursor. On the Hausarzt label it opens
    // the doctor catalogue, and on the Versicherung label the insurer catalogue; these releases
    // are consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == dbBild) {
            pmnuBild->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == lbHausarzt || watched == lbVersicherung) {
            showDirectory(watched == lbHausarzt);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- master data commands ----

void TfrmPatientendaten::searchCommand()
{
    // Pending changes are settled first, and a failed save stops the search. Without a search hook
    // the SearchPatient dialog is used.
    if (!askSaveChanges(DatabaseCaption))
        return;
    const qint64 id = patientWindows().searchPatient ? patientWindows().searchPatient(this) : SearchPatient(this);
    // A negative id means no patient was chosen. A failed locate is ignored, and the header is
    // refreshed in every case.
    if (id >= 0 && m_table->isOpen()) {
        try {
            m_table->locateId(id);
        } catch (const DbError &) {
        }
    }
    RefreshHeader();
}

void TfrmPatientendaten::emailCommand()
{
    // Posting first means an address just typed is read back from the record.
    if (!postPending())
        return;
    const QString address = m_table->isOpen() ? m_table->asString(QStringLiteral("EMail")).trimmed() : QString();
    if (address.isEmpty()) {
        Beep();
        dialogs().message(QStringLiteral("Keine E-Mailadresse angegeben"), DialogIcon::Warning, Prog().ProgramTitle);
        return;
    }
    // Example: Vorname "Anna" and Name "Berg" give the body "Hallo Anna Berg" followed by a line
    // break.
    const QString body = QStringLiteral("Hallo ") + m_table->asString(QStringLiteral("Vorname")) + QLatin1Char(' ')
        + m_table->asString(QStringLiteral("Name")) + QLatin1Char('\n');
    SendMail(QStringLiteral("Post aus der Praxis"), body, QString(), true, address, QString(), QString(), QString());
}

void TfrmPatientendaten::showDirectory(bool doctors)
{
    doctors ? ShowDoctorCatalogue(this) : ShowInsurerCatalogue(this);
    // Lookups reload after the catalogue closes, so doctors or insurers changed there show up in
    // the combo boxes.
    loadLookups();
}

// ---- invoices ----

void TfrmPatientendaten::newInvoiceCommand()
{
    // The window's own hook wins over the main window's. Without either hook, or when saving
    // fails, nothing happens; patient ids of zero or below are skipped.
    const auto &hook = patientWindows().newInvoice ? patientWindows().newInvoice : mainWindowHooks().newInvoice;
    if (!hook || !postPending())
        return;
    const qint64 id = patientId();
    if (id <= 0)
        return;
    hook(id);
    // The main window's invoice table and this window's list are both reloaded so the new invoice
    // appears in each.
    refreshInvoiceTable();
    LoadInvoiceList();
}

void TfrmPatientendaten::showInvoiceCommand()
{
    const auto &hook = patientWindows().openInvoice ? patientWindows().openInvoice : mainWindowHooks().openInvoice;
    int row = 0;
    // The selected row is kept so it can be selected again after the list reloads, if that row
    // still exists.
    const qint64 id = selectedInvoiceId(&row);
    // With no selected invoice the message is shown even when no hook is set.
    if (id < 0) {
        dialogs().message(QStringLiteral("Keine Rechnung vorhanden."), DialogIcon::Information, Prog().ProgramTitle);
        return;
    }
    if (!hook)
        return;
    hook(id);
    refreshInvoiceTable();
    LoadInvoiceList();
    if (row < sgRechnungen->rowCount())
        sgRechnungen->selectRow(row);
}

void TfrmPatientendaten::cancelInvoiceCommand()
{
    int row = 0;
    const qint64 id = selectedInvoiceId(&row);
    if (id < 0) {
        dialogs().message(QStringLiteral("Keine Rechnung vorhanden."), DialogIcon::Information, Prog().ProgramTitle);
        return;
    }
    // The invoice number comes from column 2 ("Rech-Nr"), or is empty when that cell has no item.
    // It is shown in the confirmation.
    const QString number = sgRechnungen->item(row, 2) ? sgRechnungen->item(row, 2)->text() : QString();
    if (!ConfirmCancelInvoice(number))
        return;
    // After cancelling, the main table, this list and the header are refreshed, in that order.
    dmData().CancelInvoice(id);
    refreshInvoiceTable();
    LoadInvoiceList();
    RefreshHeader();
}

void TfrmPatientendaten::invoiceOverviewCommand()
{
    if (!patientWindows().invoiceOverview || !postPending())
        return;
    patientWindows().invoiceOverview(this, patientId());
}

// ---- patient file ----

void TfrmPatientendaten::showFileEntryCommand()
{
    // This command asks before saving pending changes, under the program title, rather than
    // posting silently.
    if (!patientWindows().openEntry || !askSaveChanges(Prog().ProgramTitle))
        return;
    // The row is read before the grid is refreshed, so the same row can be selected again
    // afterwards.
    const int row = sgAkte->currentRow();
    FillPatientRecord(patientId());
    QString typ;
    const qint64 id = selectedFileEntryId(&typ);
    if (id < 0)
        return;
    // The entry type read from the grid picks the action through PatientRules::ActionForType.
    patientWindows().openEntry(this, PatientRules::ActionForType(typ), id);
    RefreshAll();
    if (row >= 0 && row < sgAkte->rowCount())
        sgAkte->selectRow(row);
}

void TfrmPatientendaten::deleteFileEntryCommand()
{
    const qint64 id = selectedFileEntryId();
    // With no selection, no delete hook, or a read-only program, the command returns without any
    // message.
    if (id < 0 || !patientWindows().deleteEntry || Prog().ReadOnly)
        return;
    if (!ConfirmWarning(QStringLiteral("Eintrag aus Patientenakte löschen?"),
                        QStringLiteral("Das Dokument <b>DID ") + QString::number(id) + QStringLiteral("</b> ")
                               + QStringLiteral("wird aus der Datenbank gelöscht"),
                        QStringLiteral("Dokument löschen")))
        return;
    patientWindows().deleteEntry(id);
    RefreshAll();
}

void TfrmPatientendaten::notesCommand()
{
    if (!patientWindows().notes || !postPending())
        return;
    FillPatientRecord(patientId());
    patientWindows().notes(this, patientId());
    // The patient file page is shown afterwards so the new entry is visible in its grid.
    pgc->setCurrentIndex(PageAkte);
    RefreshAll();
}

void TfrmPatientendaten::letterCommand()
{
    if (!patientWindows().newLetter || !askSaveChanges(Prog().ProgramTitle))
        return;
    FillPatientRecord(patientId());
    patientWindows().newLetter(this, patientId());
    RefreshAll();
}

void TfrmPatientendaten::orderCommand()
{
    if (!patientWindows().newOrder || !postPending())
        return;
    FillPatientRecord(patientId());
    patientWindows().newOrder(this);
    pgc->setCurrentIndex(PageAkte);
    RefreshAll();
}

void TfrmPatientendaten::pictureEntryCommand()
{
    // The chosen picture becomes a patient-file entry through the quiet add hook; the portrait in
    // the Bild field stays as it is.
    if (!patientWindows().addFileQuiet || !postPending())
        return;
    const QString path = dialogs().openFile(QStringLiteral("Bilddatei auswählen"), QString(), PictureFilter);
    if (path.isEmpty())
        return;
    patientWindows().addFileQuiet(this, patientId(), path);
    RefreshAll();
}

void TfrmPatientendaten::fileEntryCommand()
{
    if (!patientWindows().addFileQuiet || !postPending())
        return;
    const QString path = dialogs().openFile(
        QStringLiteral("Datei auswählen"), QString(),
        QStringLiteral("Word-Dokument (*.doc);;Excel-Tabelle (*.xls);;PDF-Dokument (*.pdf);;"
                       "Textdokument (*.stt);;Textdatei (*.txt);;Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    patientWindows().addFileQuiet(this, patientId(), path);
    RefreshAll();
}

void TfrmPatientendaten::scanCommand()
{
    if (!patientWindows().scan || !postPending())
        return;
    patientWindows().scan(this, patientId());
    RefreshAll();
}

void TfrmPatientendaten::printCommand(const QString &entry)
{
    const PatientWindows &w = patientWindows();
    if (!postPending())
        return;
    const qint64 id = patientId();
    FillPatientRecord(id);
    // The prescription state is reset before any form or prescription is started.
    if (w.resetPrescription)
        w.resetPrescription();
    // The entry must equal a print-menu caption exactly. The label entry is passed on under a
    // different form name, and the three prescription entries pass fixed kind codes. An unmatched
    // entry or a missing hook prints nothing, yet the page still switches to the patient file.
    if (entry == QStringLiteral("Patientenkarteikarte") && w.printForm)
        w.printForm(this, QStringLiteral("Patientenkarteikarte"), id);
    else if (entry == QStringLiteral("Adress-Etikett (Etikettendrucker)") && w.printForm)
        w.printForm(this, QStringLiteral("Adressetiketten (Etikettendrucker)"), id);
    else if (entry == QStringLiteral("Behandlungsbescheinigung") && w.printForm)
        w.printForm(this, QStringLiteral("Behandlungsbescheinigung"), id);
    else if (entry == QStringLiteral("Rezept") && w.newPrescription)
        w.newPrescription(this, QStringLiteral("RPWS"));
    else if (entry == QStringLiteral("Rezept Heilmittel (Grün)") && w.newPrescription)
        w.newPrescription(this, QStringLiteral("RPHM"));
    else if (entry == QStringLiteral("Rezept Privat (Blau)") && w.newPrescription)
        w.newPrescription(this, QStringLiteral("RPPV"));
    pgc->setCurrentIndex(PageAkte);
    RefreshAll();
}

// ---- picture ----

bool TfrmPatientendaten::insertPicture(const QString &path)
{
    // In read-only mode, or when editing cannot start, no image is read.
    if (Prog().ReadOnly || !beginEdit())
        return false;
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the image file before the picture is
    // fitted.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false; // stays in edit state, as after any failed change
    const QImage portrait = PatientRules::FitPortrait(image);
    // FitPortrait sizes the image and PortraitJpeg encodes it into the Bild field. The label is
    // then redrawn and the record posted at once.
    m_table->setValue(QStringLiteral("Bild"), PatientRules::PortraitJpeg(portrait));
    loadPicture();
    return guardedPost(m_table);
}

void TfrmPatientendaten::insertPictureCommand()
{
    if (Prog().ReadOnly)
        return;
    const QString path = dialogs().openFile(QStringLiteral("Bilddatei auswählen"), QString(), PictureFilter);
    if (!path.isEmpty())
        insertPicture(path);
}

void TfrmPatientendaten::deletePicture()
{
    if (Prog().ReadOnly || !beginEdit())
        return;
    // The picture field is cleared but not posted. The record stays in edit state until the change
    // is saved or discarded.
    m_table->setNull(QStringLiteral("Bild"));
    loadPicture();
    RefreshHeader();
}

void TfrmPatientendaten::savePictureAs()
{
    // Bytes are read only from an open table that is editing or stands on a record. Otherwise the
    // result is empty and the message below is shown.
    const QByteArray bytes = m_table->isOpen() && (m_table->isEditing() || m_table->recNo() >= 0)
        ? m_table->asBlob(QStringLiteral("Bild"))
        : QByteArray();
    if (bytes.isEmpty()) {
        dialogs().message(QStringLiteral("Kein Bild vorhanden"), DialogIcon::Information, Prog().ProgramTitle);
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed path is the documents folder plus the file name PatientRules gives for this
    // patient id.
    const QString path = dialogs().saveFile(QStringLiteral("Bilddatei speichern unter"),
                                            QDir(folder).filePath(PatientRules::PictureFileName(patientId())),
                                            QStringLiteral("JPEG-Grafikdatei (*.jpg)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit leaves an existing file untouched and shows the error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        dialogs().message(QStringLiteral("Die Bilddatei konnte nicht gespeichert werden:\n") + path, DialogIcon::Error,
                          Prog().ProgramTitle);
}

// ---- drops ----

void TfrmPatientendaten::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; URLs that are not local files are filtered out on
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmPatientendaten::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Only local file URLs are kept, and a drop without any is not accepted.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        dropFiles(paths);
    }
}

void TfrmPatientendaten::dropFiles(const QStringList &paths)
{
    // Only the first dropped path is used.
    if (paths.isEmpty() || Prog().ReadOnly)
        return;
    const QString first = paths.first();
    // On the master-data page the path must be a regular file and becomes the portrait. On the
    // patient-file page it is added after pending changes are posted. On the other pages the drop
    // does nothing.
    if (pgc->currentIndex() == PageHauptdaten) {
        if (!QFileInfo(first).isFile()) {
            dialogs().message(QStringLiteral("Keine gültige Grafikdatei"), DialogIcon::Warning, Prog().ProgramTitle);
            return;
        }
        insertPicture(first);
    } else if (pgc->currentIndex() == PageAkte && patientWindows().addFile) {
        if (!postPending())
            return;
        patientWindows().addFile(this, patientId(), first);
        RefreshAll();
    }
}
