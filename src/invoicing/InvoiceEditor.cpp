/*
 * Keeps one invoice's editable state apart from its window. startNew and load fill the header
 * fields, status and positions grid from practice defaults or a `rechnungen` row, and fillPatient
 * and readPatient copy a patient's name, address and diagnosis. editCell and the row methods
 * change the grid, while recomputeTotal keeps the totals in step. Changes go through setModified
 * and the signals gridChanged, totalsChanged, headerChanged or cursorChanged so the window can
 * redraw. save draws the number and writes the row through writeRow inside a transaction, using a
 * private dataset that borrows the record rules of the data module's invoice table; a process-wide
 * flag unlocks printed and cancelled invoices.
 */
#include "invoicing/InvoiceEditor.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "catalogues/ServiceCatalogue.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/DbTransaction.h"
#include "db/TdmData.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"
#include "util/Texts.h"

namespace {
// Process-wide, not per editor: once lifted, isLocked of every InvoiceEditor ignores the printed
// and cancelled states until LiftInvoiceLock(false) is called.
bool g_lockLifted = false;

// Placeholder number of a new invoice; save treats exactly this text (after trimming) as a request
// to draw the next number and passes an empty string to the counter instead.
const QString Auto = QStringLiteral("<auto>");

// Column lengths of `rechnungen`: texts taken from a patient are cut to them, so that an overlong
// name can never make the invoice unsaveable.
QString fitted(const QString &text, int length)
{
    // QString::left returns the whole string when it is shorter than length, so short texts pass
    // unchanged; a 130-character label becomes its first 120 characters.
    return text.left(length);
}

// Trims each part and joins only the non-blank ones with single spaces, so missing name parts
// leave no double spaces; {"", "Dr.", " Anna ", "Muster"} gives "Dr. Anna Muster".
QString joinSpaced(const QStringList &parts)
{
    QStringList nonEmpty;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            nonEmpty << p.trimmed();
    return nonEmpty.join(QLatin1Char(' '));
}
} // namespace

void LiftInvoiceLock(bool lifted)
{
    g_lockLifted = lifted;
}

bool InvoiceLockLifted()
{
    return g_lockLifted;
}

InvoiceEditor::InvoiceEditor() = default;

void InvoiceEditor::setModified(bool modified)
{
    // modifiedChanged is emitted only on a real change, so a run of edits emits once until the
    // flag is cleared again.
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

bool InvoiceEditor::isLocked() const
{
    // An unreadable positions blob stays locked whatever F6 says: saving would overwrite it.
    if (m_unreadable)
        return true;
    // With the lock lifted only an unreadable blob locks; otherwise a printed invoice or one with
    // status Cancelled is locked.
    return !g_lockLifted && (m_printed || m_status == InvoiceStatus::Cancelled);
}

QStringList InvoiceEditor::practitionerChoices()
{
    QStringList names;
    // Keeps the order Behandler1..3 but drops empty names, so an index into this list
    // (practitioner, the saved BehandlerID) can differ from the Behandler number: with only
    // Behandler2 and Behandler3 set, index 0 is Behandler2.
    for (const QString &n : {Praxis().Behandler1, Praxis().Behandler2, Praxis().Behandler3})
        if (!n.isEmpty())
            names << n;
    return names;
}

QStringList InvoiceEditor::billingKindChoices()
{
    return Praxis().BillingKindChoices();
}

void InvoiceEditor::startNew(qint64 patientId)
{
    // Resets the editor to a blank invoice; load relies on this so that a missing row or a read
    // error never leaves the previous invoice's fields behind.
    m_invoiceId = -1;
    m_status = InvoiceStatus::Open;
    m_printed = false;
    m_unreadable = false;
    m_cash = false;
    m_statusText.clear();
    for (QDate &d : m_reminder)
        d = QDate();
    m_paymentDate = QDate();
    number = Auto;
    date = QDate::currentDate();
    // The practice's default billing kind is clamped to 0..6, the range of billing kinds; a stored
    // 9 becomes 6.
    abrechnungsart = qBound(0, int(Praxis().Standardabrechnungsart), 6);
    // The first practitioner when any name is configured, otherwise -1 for none.
    practitioner = practitionerChoices().isEmpty() ? -1 : 0;
    openingText.clear();
    closingText.clear();
    clearPatient();
    m_grid = PositionsGrid();
    m_row = 1;
    m_col = PositionsGrid::ColDatum;
    // Recomputing over the empty grid zeroes the totals and emits gridChanged and totalsChanged;
    // the flag is cleared afterwards so a fresh invoice starts unmodified.
    recomputeTotal();
    setModified(false);
    // Runs after the flag was cleared and sets it again on success, so a new invoice with a
    // patient filled in counts as modified.
    if (patientId >= 0)
        fillPatient(patientId);
    Q_EMIT headerChanged();
}

void InvoiceEditor::clearPatient()
{
    m_patientId = -1;
    recipient = InvoiceRecipient();
    patientLabel.clear();
    diagnose.clear();
}

std::optional<PatientForInvoice> InvoiceEditor::readPatient(qint64 patientId)
{
    // Static and without effect on any editor: a negative id, a closed database, a missing row or
    // a database error (after its message is shown) all give no result.
    if (patientId < 0 || !dmData().DataBase.isOpen())
        return std::nullopt;
    try {
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM patienten WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), patientId);
        if (!q.openFirst())
            return std::nullopt;
        PatientForInvoice p;
        p.id = patientId;
        // Trimmed, so a missing first name leaves no leading space.
        const QString name = (q.asString(QStringLiteral("Vorname")) + QLatin1Char(' ')
                              + q.asString(QStringLiteral("Name"))).trimmed();
        // The name and birth date are joined by ", geb. " through JoinNonEmpty and the result is
        // cut to 120 characters.
        p.label = fitted(JoinNonEmpty(name, DateText(q.asDate(QStringLiteral("Geburtsdatum"))),
                                      QStringLiteral(", geb. ")),
                         120);
        InvoiceRecipient &r = p.recipient;
        // A non-empty billing name switches the whole recipient block to the RG address fields;
        // otherwise the patient's own address is used, with the name parts joined into name1 and
        // name2 left empty.
        if (!q.asString(QStringLiteral("RGName1")).isEmpty()) {
            r.anrede = q.asString(QStringLiteral("RGAnrede"));
            r.name1 = q.asString(QStringLiteral("RGName1"));
            r.name2 = q.asString(QStringLiteral("RGName2"));
            r.strasse = q.asString(QStringLiteral("RGStrasse"));
            r.plz = q.asString(QStringLiteral("RGPLZ"));
            r.ort = q.asString(QStringLiteral("RGOrt"));
        } else {
            r.anrede = q.asString(QStringLiteral("Anrede"));
            r.name1 = joinSpaced({q.asString(QStringLiteral("Namenszusatz")), q.asString(QStringLiteral("Titel")),
                                  q.asString(QStringLiteral("Vorname")), q.asString(QStringLiteral("Name"))});
            r.strasse = q.asString(QStringLiteral("Strasse"));
            r.plz = q.asString(QStringLiteral("PLZ"));
            r.ort = q.asString(QStringLiteral("Ort"));
        }
        // Only "Herr" changes, to the form "Herrn" used in an address block; other salutations
        // stay as stored.
        if (r.anrede == QStringLiteral("Herr"))
            r.anrede = QStringLiteral("Herrn");
        // Each recipient field is cut to its `rechnungen` column length here, before it reaches
        // the editor's fields.
        r.anrede = fitted(r.anrede, 20);
        r.name1 = fitted(r.name1, 50);
        r.name2 = fitted(r.name2, 50);
        r.strasse = fitted(r.strasse, 60);
        r.plz = fitted(r.plz, 10);
        r.ort = fitted(r.ort, 100);
        p.diagnose = q.asString(QStringLiteral("Diagnose"));
        return p;
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error);
        return std::nullopt;
    }
}

bool InvoiceEditor::fillPatient(qint64 patientId)
{
    const auto p = readPatient(patientId);
    if (!p) {
        clearPatient();
        // an emptied recipient is a change too; never clear the flag over unsaved positions
        Q_EMIT headerChanged();
        return false;
    }
    // On success the patient's id, label, recipient and diagnosis replace the editor's, including
    // any diagnosis typed before, and the invoice becomes modified.
    m_patientId = p->id;
    patientLabel = p->label;
    recipient = p->recipient;
    diagnose = p->diagnose;
    setModified(true);
    Q_EMIT headerChanged();
    return true;
}

bool InvoiceEditor::load(qint64 invoiceId)
{
    // A missing row returns false with the blank invoice this call leaves, since no field is set
    // before openFirst succeeds.
    startNew();
    try {
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM rechnungen WHERE ID=:RechnungsID"));
        q.bind(QStringLiteral("RechnungsID"), invoiceId);
        if (!q.openFirst())
            return false;
        m_invoiceId = invoiceId;
        number = q.asString(QStringLiteral("Rechnungsnummer"));
        date = q.asDate(QStringLiteral("Datum"));
        // A null PatientID loads as -1, which save later refuses as "no patient".
        m_patientId = q.isNull(QStringLiteral("PatientID")) ? -1 : q.asInteger(QStringLiteral("PatientID"));
        patientLabel = q.asString(QStringLiteral("Patient"));
        diagnose = q.asString(QStringLiteral("Diagnose"));
        // Clamped to 0..6 as in startNew.
        abrechnungsart = qBound(0, int(q.asInteger(QStringLiteral("Abrechnungsart"))), 6);
        m_status = int(q.asInteger(QStringLiteral("Status")));
        const qint64 practitionerId = q.isNull(QStringLiteral("BehandlerID")) ? -1 : q.asInteger(QStringLiteral("BehandlerID"));
        // The stored BehandlerID is an index into the current practitionerChoices(); one outside
        // that list, such as 2 when only two names are set, loads as -1.
        practitioner = practitionerId < 0 || practitionerId >= practitionerChoices().size() ? -1 : int(practitionerId);
        recipient.anrede = q.asString(QStringLiteral("EmpfaengerAnrede"));
        recipient.name1 = q.asString(QStringLiteral("EmpfaengerName1"));
        recipient.name2 = q.asString(QStringLiteral("EmpfaengerName2"));
        recipient.strasse = q.asString(QStringLiteral("EmpfaengerStrasse"));
        recipient.plz = q.asString(QStringLiteral("EmpfaengerPLZ"));
        recipient.ort = q.asString(QStringLiteral("EmpfaengerOrt"));
        // Zahlungsart 1 means cash; any other stored value loads as transfer.
        m_cash = q.asInteger(QStringLiteral("Zahlungsart")) == 1;
        openingText = q.asString(QStringLiteral("Eingangstext"));
        closingText = q.asString(QStringLiteral("Ausgangstext"));
        m_printed = q.asBool(QStringLiteral("Druck"));
        m_reminder[0] = q.asDate(QStringLiteral("DatumM1"));
        m_reminder[1] = q.asDate(QStringLiteral("DatumM2"));
        m_reminder[2] = q.asDate(QStringLiteral("DatumM3"));
        m_paymentDate = q.asDate(QStringLiteral("ZahlungDatum"));
        const QByteArray blob = q.asBlob(QStringLiteral("Leistungen"));
        // An empty blob leaves the empty grid from startNew; a blob that fails to parse sets
        // m_unreadable, which locks the invoice and makes save refuse, so the stored positions are
        // not overwritten.
        if (!blob.isEmpty()) {
            QString error;
            if (auto g = PositionsGrid::fromBlob(blob, &error)) {
                m_grid = *g;
            } else {
                m_unreadable = true;
                dialogs().message(QStringLiteral("Die Rechnungspositionen können nicht gelesen werden. Die Rechnung "
                                                 "wird schreibgeschützt geöffnet.\n")
                                      + error,
                                  DialogIcon::Error);
            }
        }
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error);
        // A database error while reading resets to a blank invoice so no half-loaded fields
        // remain.
        startNew();
        return false;
    }
    // The status text and totals are derived only after the read, and the flag is cleared because
    // the fields now match the stored row.
    updateStatusText();
    m_row = 1;
    m_col = PositionsGrid::ColDatum;
    recomputeTotal();
    setModified(false);
    Q_EMIT headerChanged();
    return true;
}

void InvoiceEditor::updateStatusText()
{
    QDate when;
    // Statuses 1..3 show the date of reminder 1..3 through m_reminder[status - 1], and statuses
    // 5..7 the payment date; status 2 with DatumM2 set gives the name, four spaces and that date,
    // and any other status shows the name alone.
    if (m_status >= 1 && m_status <= 3)
        when = m_reminder[m_status - 1];
    else if (m_status >= 5 && m_status <= 7)
        when = m_paymentDate;
    m_statusText = StatusName(m_status);
    if (when.isValid())
        m_statusText += QStringLiteral("    ") + DateText(when);
}

void InvoiceEditor::setCash(bool cash)
{
    m_cash = cash;
    // Cash is "Bar bezahlt": only that status prints the practice's cash text, "Bezahlt" would ask
    // the patient to transfer money already received.
    m_status = cash ? InvoiceStatus::PaidCash : InvoiceStatus::Open;
    m_statusText = StatusName(m_status);
    setModified(true);
    Q_EMIT headerChanged();
}

QString InvoiceEditor::titleText() const
{
    return isNew() ? QStringLiteral("Neue Rechnung") : QStringLiteral("Rechnung Nr.  ") + number;
}

QString InvoiceEditor::captionText() const
{
    return isNew() ? QString() : QStringLiteral("TVK Veltana - Rechnung  [") + QString::number(m_invoiceId) + QLatin1Char(']');
}

QString InvoiceEditor::counterPreview() const
{
    return Praxis().InvoiceNumberPreview();
}

void InvoiceEditor::prefillFromOrder(const InvoiceOrderPrefill &order)
{
    // The diagnosis and opening text are overwritten; the closing text is replaced only when
    // treatment dates are given, with ";" turned into ", " so "A;B" becomes "A, B".
    diagnose = order.diagnose;
    openingText = QStringLiteral("Behandlung aufgrund der Verordnung von ") + order.prescriber + QStringLiteral(" vom ")
        + DateText(order.orderDate) + QLatin1Char('.');
    if (!order.treatmentDates.trimmed().isEmpty())
        closingText = QStringLiteral("Behandlungsdatum: ") + QString(order.treatmentDates).replace(QLatin1Char(';'), QStringLiteral(", "));
    // Therapy and count go into row 1, the first data row; the grid bounds elsewhere keep row 0
    // out of editing.
    m_grid.setCell(1, PositionsGrid::ColBeschreibung, order.therapy);
    m_grid.setCell(1, PositionsGrid::ColAnzahl, order.count);
    recomputeTotal();
    Q_EMIT headerChanged();
}

QString InvoiceEditor::openingTextForDialog() const
{
    // The opening text is stored with "<BR>" and the closing text with CR LF as line breaks; both
    // are turned back into "\n" for the dialog.
    return QString(openingText).replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
}

QString InvoiceEditor::closingTextForDialog() const
{
    return QString(closingText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void InvoiceEditor::takeAdditionalTexts(const QString &opening, const QString &closing)
{
    QString o = opening;
    // CR LF is reduced to LF first so that a pasted "\r\n" becomes neither "\r<BR>" nor "\r\r\n".
    o.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    openingText = o.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    QString c = closing;
    c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    closingText = c.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    setModified(true);
    Q_EMIT headerChanged();
}

// --- Positions ------------------------------------------------------------------------------

void InvoiceEditor::setGrid(const PositionsGrid &grid)
{
    m_grid = grid;
    // Keeps the cursor row within the data rows 1..rowCount-1, and at 1 when the grid has no data
    // row.
    m_row = qBound(1, m_row, qMax(1, m_grid.rowCount() - 1));
    recomputeTotal();
}

QString InvoiceEditor::priceCellText(const QString &text)
{
    // cellNumber parses the entry and numberText writes it back with two decimals; factorCellText
    // does the same with one.
    return PositionsGrid::numberText(PositionsGrid::cellNumber(text), 2);
}

QString InvoiceEditor::factorCellText(const QString &text)
{
    return PositionsGrid::numberText(PositionsGrid::cellNumber(text), 1);
}

QString InvoiceEditor::feeNumberText(const QString &text)
{
    // Only trims and turns decimal commas into points, so "1,5 " becomes "1.5" before the
    // catalogue lookup.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

bool InvoiceEditor::editCell(int row, int column, const QString &text)
{
    // Row 0 and cells outside the grid are refused without any change or signal.
    if (row < 1 || row >= m_grid.rowCount() || column < 0 || column >= PositionsGrid::ColumnCount)
        return false;
    // Gesamt and USt are not taken from user entry; computeLineTotals derives the amounts.
    if (column == PositionsGrid::ColGesamt || column == PositionsGrid::ColUSt)
        return false;
    // The edited cell becomes the cursor even when the date is refused below.
    m_row = row;
    m_col = column;
    bool ok = true;
    bool recompute = false;
    switch (column) {
    case PositionsGrid::ColDatum:
        if (text.trimmed().isEmpty()) {
            m_grid.setCell(row, column, QString());
        } else {
            // An unparseable date empties the cell, warns and makes editCell return false; the
            // modified flag is still set further down.
            const QDate d = ParseDateEntry(text);
            if (d.isValid()) {
                m_grid.setCell(row, column, DateText(d));
            } else {
                m_grid.setCell(row, column, QString());
                dialogs().message(QStringLiteral("ungültiges Datum"), DialogIcon::Warning, QStringLiteral("Uuppps"));
                ok = false;
            }
        }
        break;
    case PositionsGrid::ColZiffer: {
        const QString nr = feeNumberText(text);
        m_grid.setCell(row, column, nr);
        // Clearing the fee number empties description, factor, count, price and total of the row,
        // so no stale amount stays in the totals.
        if (nr.isEmpty()) {
            for (int c : {PositionsGrid::ColBeschreibung, PositionsGrid::ColFaktor, PositionsGrid::ColAnzahl,
                          PositionsGrid::ColPreis, PositionsGrid::ColGesamt})
                m_grid.setCell(row, c, QString());
        } else {
            // A non-empty number goes to the service catalogue with this editor as its
            // PositionsTarget, the interface whose setCell, insertRow, setCurrentCell and
            // recomputeTotal overrides appear below.
            ServiceCatalogue::takeOver(nr, *this);
        }
        recompute = true;
        break;
    }
    case PositionsGrid::ColPreis:
        m_grid.setCell(row, column, priceCellText(text));
        recompute = true;
        break;
    case PositionsGrid::ColFaktor:
        m_grid.setCell(row, column, factorCellText(text));
        recompute = true;
        break;
    case PositionsGrid::ColAnzahl:
        m_grid.setCell(row, column, text.trimmed());
        recompute = true;
        break;
    default:
        m_grid.setCell(row, column, text);
        break;
    }
    setModified(true);
    // Only the columns that feed the amounts recompute the totals; a date or text edit just emits
    // gridChanged.
    if (recompute)
        recomputeTotal();
    else
        Q_EMIT gridChanged();
    return ok;
}

void InvoiceEditor::copyDateFromAbove(int row)
{
    // Only rows 2 and below whose date is still empty; row 1 has no data row above it.
    if (row < 2 || row >= m_grid.rowCount() || !m_grid.cell(row, PositionsGrid::ColDatum).isEmpty())
        return;
    const QString above = m_grid.cell(row - 1, PositionsGrid::ColDatum);
    if (above.isEmpty())
        return;
    m_grid.setCell(row, PositionsGrid::ColDatum, above);
    setModified(true);
    Q_EMIT gridChanged();
}

void InvoiceEditor::insertRowBelow()
{
    // Inserts after the cursor row, clamped to 1..rowCount; with rows 0..3 and the cursor on 3 the
    // new row goes in at 4, the end.
    const int at = qBound(1, m_row + 1, m_grid.rowCount());
    m_grid.insertRow(at);
    setModified(true);
    recomputeTotal();
    setCurrentCell(at, PositionsGrid::ColDatum);
}

void InvoiceEditor::appendRow()
{
    m_grid.insertRow(m_grid.rowCount());
    setModified(true);
    Q_EMIT gridChanged();
}

bool InvoiceEditor::deleteCurrentRow()
{
    const int row = m_row;
    if (row < 1 || row >= m_grid.rowCount())
        return false;
    // Only rows that count as positions ask first; an empty row is removed without a dialog.
    // Button 0 is "Löschen", and any other result, including cancel, keeps the row.
    if (m_grid.isPosition(row)) {
        TaskDialog d;
        d.title = Prog().ProgramTitle;
        d.icon = DialogIcon::Question;
        d.instruction = QStringLiteral("Rechnungsposition löschen");
        d.content = QStringLiteral("Möchten Sie die aktuelle Rechnungsposition aus der Tabelle löschen?<BR><br>")
            + m_grid.cell(row, PositionsGrid::ColDatum) + QStringLiteral("   ")
            + m_grid.cell(row, PositionsGrid::ColZiffer);
        d.buttons = {QStringLiteral("Löschen"), QStringLiteral("Abbrechen")};
        d.defaultButton = 1;
        d.cancelButton = 1;
        if (dialogs().task(d) != 0)
            return false;
    }
    if (m_grid.rowCount() > 2) {
        m_grid.removeRow(row);
    } else {
        // the grid keeps one data row: empty it instead
        for (int c = 0; c < PositionsGrid::ColumnCount; ++c)
            m_grid.setCell(row, c, QString());
    }
    setModified(true);
    recomputeTotal();
    // The cursor stays on the same index, or moves to the new last data row when the last one was
    // removed: deleting row 3 of rows 0..3 puts it on row 2.
    setCurrentCell(qMin(row, m_grid.rowCount() - 1), m_col);
    return true;
}

void InvoiceEditor::setCell(int row, int column, const QString &text)
{
    // Text from the catalogue is taken as it is, without the column rules editCell applies.
    m_grid.setCell(row, column, text);
    setModified(true);
    Q_EMIT gridChanged();
}

void InvoiceEditor::insertRow(int before)
{
    m_grid.insertRow(before);
    setModified(true);
    Q_EMIT gridChanged();
}

void InvoiceEditor::setCurrentCell(int row, int column)
{
    m_row = qBound(1, row, qMax(1, m_grid.rowCount() - 1));
    // The column is clamped to ColDatum..ColumnCount-1 as the row is to the data rows.
    m_col = qBound(int(PositionsGrid::ColDatum), column, PositionsGrid::ColumnCount - 1);
    Q_EMIT cursorChanged(m_row, m_col);
}

void InvoiceEditor::recomputeTotal()
{
    // The totals always come from the whole grid, so no running sum kept per cell can drift.
    m_totals = m_grid.computeLineTotals();
    Q_EMIT gridChanged();
    Q_EMIT totalsChanged();
}

QString InvoiceEditor::amountText() const
{
    QString text = QStringLiteral("Rechnungsbetrag:   ") + m_totals.total.text();
    // The split into fees and expenses is shown only when the expenses are above zero.
    if (m_totals.expenses > Money())
        text += QStringLiteral("  (Honorar: ") + m_totals.fees.text() + QStringLiteral(" +  Auslagen: ")
            + m_totals.expenses.text() + QLatin1Char(')');
    return text;
}

// --- Diagnoses --------------------------------------------------------------------------------

QString InvoiceEditor::diagnosisText(const QString &entry)
{
    const QString key = entry.trimmed();
    if (key.isEmpty() || !dmData().DataBase.isOpen())
        return QString();
    try {
        bool isNumber = false;
        // A text that parses fully as a non-negative integer is looked up by Nummer, anything else
        // (such as "F32.1" or "-3") by Ziffer; a closed database, missing row or database error
        // gives an empty string.
        const qint64 n = key.toLongLong(&isNumber);
        if (isNumber && n >= 0) {
            DbQuery q(dmData().DataBase, QStringLiteral("SELECT Nummer,Bezeichnung FROM Diagnosen WHERE Nummer=:Nummer"));
            q.bind(QStringLiteral("Nummer"), n);
            return q.openFirst() ? q.asString(QStringLiteral("Bezeichnung")) : QString();
        }
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT Nummer,Ziffer,Bezeichnung FROM diagnosen WHERE Ziffer=:Ziffer"));
        q.bind(QStringLiteral("Ziffer"), key);
        // A Ziffer row with an empty Bezeichnung counts as not found; otherwise the code follows
        // in brackets, as "Bezeichnung (Ziffer)".
        if (!q.openFirst() || q.asString(QStringLiteral("Bezeichnung")).isEmpty())
            return QString();
        return q.asString(QStringLiteral("Bezeichnung")) + QStringLiteral(" (") + q.asString(QStringLiteral("Ziffer"))
            + QLatin1Char(')');
    } catch (const DbError &) {
        return QString();
    }
}

bool InvoiceEditor::addDiagnosis(const QString &entry)
{
    const QString text = diagnosisText(entry);
    if (text.isEmpty())
        return false;
    // contains is a substring test, so a text already inside the diagnosis is not added twice; the
    // flag and signal follow even then.
    if (!diagnose.contains(text))
        diagnose = JoinNonEmpty(diagnose, text, QStringLiteral("; "));
    setModified(true);
    Q_EMIT headerChanged();
    return true;
}

// --- Saving -----------------------------------------------------------------------------------

InvoiceEditor::SaveResult InvoiceEditor::save()
{
    // These checks run before any transaction, so a refused save touches neither the counter nor
    // the table.
    if (m_patientId < 0) {
        dialogs().message(QStringLiteral("Bitte vor dem Speichern der Rechnung Patient auswählen"), DialogIcon::Warning);
        return SaveResult::NoPatient;
    }
    if (number.trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("Bitte geben Sie zunächst eine Rechnungs-Nr. ein."), DialogIcon::Warning);
        return SaveResult::NoNumber;
    }
    if (m_unreadable) {
        dialogs().message(QStringLiteral("Rechnung konnte nicht gespeichert werden"), DialogIcon::Error);
        return SaveResult::Failed;
    }
    // Recomputed so that the stored Rechnungsbetrag matches the grid as it is at this moment.
    recomputeTotal();

    // Kept so each failure path can restore them; writeRow overwrites both on success.
    const qint64 oldId = m_invoiceId;
    const QString oldNumber = number;
    DbConnection &db = dmData().DataBase;
    try {
        // The number and the row go together: a save that fails gives its number back.
        DbTransaction tx(db);
        const QString typed = number.trimmed();
        // A typed number is handed on as it is, "<auto>" as an empty string; an empty result ends
        // the save without commit.
        const QString drawn = Praxis().NewInvoiceNumber(typed == Auto ? QString() : typed, practitioner);
        if (drawn.isEmpty())
            return SaveResult::NoNumberDrawn; // the counter's message was shown
        if (!writeRow(drawn)) {
            m_invoiceId = oldId;
            number = oldNumber;
            return SaveResult::Failed;
        }
        tx.commit();
    } catch (const DbError &) {
        m_invoiceId = oldId;
        number = oldNumber;
        // After a database error the shared invoice table is refreshed if open; an error from that
        // refresh is swallowed so the user sees only the save message.
        if (dmData().tbRechnungen->isOpen()) {
            try {
                dmData().tbRechnungen->refresh();
            } catch (const DbError &) {
            }
        }
        dialogs().message(QStringLiteral("Datenbankfehler: Rechnung konnte nicht gespeichert werden"), DialogIcon::Error);
        return SaveResult::Failed;
    }
    // Flushing and refreshing happen only after the commit, so the main window's list shows the
    // new or changed row.
    dmData().FlushAll();
    if (dmData().tbRechnungen->isOpen()) {
        try {
            dmData().tbRechnungen->refresh();
        } catch (const DbError &) {
        }
    }
    setModified(false);
    Q_EMIT headerChanged();
    return SaveResult::Saved;
}

bool InvoiceEditor::writeRow(const QString &drawnNumber)
{
    // A dataset of our own: the main window's list may be filtered, and an invoice outside its
    // filter must still be found (never appended twice). The record rules are the data module's.
    DbDataset *shared = dmData().tbRechnungen;
    // Opened on the whole table, so locateId finds the row by id even where the shared list's
    // filter hides it.
    DbDataset t(dmData().DataBase, QStringLiteral("rechnungen"));
    // Copying the five handlers applies the same new-record defaults, checks and error handling as
    // on the shared dataset.
    t.onNewRecord = shared->onNewRecord;
    t.onBeforePost = shared->onBeforePost;
    t.onAfterPost = shared->onAfterPost;
    t.onPostError = shared->onPostError;
    t.onEditError = shared->onEditError;
    t.open();
    // A saved invoice whose row is no longer found is appended as a new row.
    if (m_invoiceId >= 0 && t.locateId(m_invoiceId)) {
        if (!t.edit())
            return false;
    } else {
        t.append();
    }
    t.setValue(QStringLiteral("Rechnungsnummer"), drawnNumber);
    t.setValue(QStringLiteral("Datum"), date);
    if (m_patientId >= 0)
        t.setValue(QStringLiteral("PatientID"), m_patientId);
    else
        t.setNull(QStringLiteral("PatientID"));
    t.setValue(QStringLiteral("Patient"), patientLabel.trimmed());
    t.setValue(QStringLiteral("Diagnose"), diagnose);
    t.setValue(QStringLiteral("Abrechnungsart"), abrechnungsart);
    t.setValue(QStringLiteral("Status"), m_status);
    // With no practitioner BehandlerID is not written, so an edited row keeps its stored value.
    if (practitioner >= 0)
        t.setValue(QStringLiteral("BehandlerID"), practitioner);
    t.setValue(QStringLiteral("EmpfaengerAnrede"), recipient.anrede);
    t.setValue(QStringLiteral("EmpfaengerName1"), recipient.name1);
    t.setValue(QStringLiteral("EmpfaengerName2"), recipient.name2);
    t.setValue(QStringLiteral("EmpfaengerStrasse"), recipient.strasse);
    t.setValue(QStringLiteral("EmpfaengerPLZ"), recipient.plz);
    t.setValue(QStringLiteral("EmpfaengerOrt"), recipient.ort);
    t.setValue(QStringLiteral("Rechnungsbetrag"), m_totals.total);
    t.setValue(QStringLiteral("Zahlungsart"), m_cash ? 1 : 0);
    // Due date is the invoice date plus the practice's payment term in days, so a 14-day term
    // gives the date two weeks later; an invalid date stores no due date.
    t.setValue(QStringLiteral("ZahlbarBis"), date.isValid() ? date.addDays(Praxis().RZahlungszielTage) : QDate());
    t.setValue(QStringLiteral("Eingangstext"), openingText);
    t.setValue(QStringLiteral("Ausgangstext"), closingText);
    // The whole positions grid is stored as one blob.
    t.setValue(QStringLiteral("Leistungen"), m_grid.toBlob());
    bool posted = false;
    try {
        posted = t.post();
    } catch (const DbError &e) {
        // A throwing post is cancelled and its message shown, then handled like a failed post,
        // which shows the general message as well.
        t.cancel();
        dialogs().message(e.message(), DialogIcon::Error);
        posted = false;
    }
    if (!posted) {
        // cancel runs only while still editing, since the catch above may already have cancelled.
        if (t.isEditing())
            t.cancel();
        dialogs().message(QStringLiteral("Rechnung konnte nicht gespeichert werden"), DialogIcon::Error);
        return false;
    }
    // The id and number are read back from the posted row, so the editor holds what was stored.
    m_invoiceId = t.currentId();
    number = t.asString(QStringLiteral("Rechnungsnummer"));
    return true;
}
