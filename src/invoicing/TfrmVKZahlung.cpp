/*
 * Implements the payment-control dialog for one invoice, working through m_control, which is bound
 * to the shared invoice table. Open() first calls prepare(), which opens the control, resets the
 * result and the dirty list, and shows either the cancellation text or the status, reminder and
 * payment groups. It then runs exec. Typing marks an edit in m_dirty, and commitDate writes it to
 * the control when editing finishes, on Enter, or before a reminder is printed or OK is handled.
 * showRow copies control values back into the widgets with m_syncing set. OK saves through the
 * control; Abbrechen, Esc or closing the window discards pending changes.
 */
#include "invoicing/TfrmVKZahlung.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbDataset.h"
#include "db/TdmData.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// HTML content shown by showHelp; converting what is typed into a date is left to
// m_control.setDate.
const char *const HelpText =
    "<B>schnelle Datumseingabe (mögliche Eingaben):</B><BR><BR>TT.MM.JJJJ   oder   TT,MM,JJJJ<BR>TT.MM.JJ<BR><BR>"
    "TTMMJJJJ      (Eingaben ohne Punkte möglich)<BR>TTMMJJ<BR>TTMM        (nur Tag und Monat + Jahr wie letzte "
    "Eingabe)<BR>TT        (nur Tag + Monat und Jahr wie letzte Eingabe)<BR><BR>Leertaste   (= gleiches Datum wie "
    "letzte Eingabe)<BR>Plustaste   (= letzte Eingabe plus 1 Tag)<BR><BR>Nach Beträtigen der ENTER-Taste wird die "
    "Eingabe in gültiges Datum umgewandelt.<BR><BR>";

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

TfrmVKZahlung::TfrmVKZahlung(QWidget *parent)
    : QDialog(parent)
    , m_control(*dmData().tbRechnungen)
{
    setObjectName(QStringLiteral("TfrmVKZahlung"));
    setWindowTitle(QStringLiteral("Zahlungskontrolle"));

    auto *root = new QVBoxLayout(this);
    auto *info = new QFormLayout;
    lbRechnungsnummer = named(new QLabel(this), "lbRechnungsnummer");
    lbDatum = named(new QLabel(this), "lbDatum");
    lbBetrag = named(new QLabel(this), "lbBetrag");
    lbFaellig = named(new QLabel(this), "lbFaellig");
    info->addRow(QStringLiteral("Rechungs-Nr."), lbRechnungsnummer);
    info->addRow(QStringLiteral("Rechungs-Datum"), lbDatum);
    info->addRow(QStringLiteral("Betrag"), lbBetrag);
    info->addRow(QStringLiteral("Fällig am"), lbFaellig);
    root->addLayout(info);

    lbStorniert = named(new QLabel(this), "lbStorniert");
    QFont bold = lbStorniert->font();
    bold.setBold(true);
    lbStorniert->setFont(bold);
    lbStorniert->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbStorniert->hide();
    root->addWidget(lbStorniert);

    gbStatus = named(new QGroupBox(QStringLiteral(" Rechnungsstatus "), this), "gbStatus");
    auto *statusRow = new QHBoxLayout(gbStatus);
    cbStatus = named(new QComboBox(gbStatus), "cbStatus");
    // The combo index equals the status value, which showRow and chooseStatus rely on when they
    // pass the status as an index.
    for (int s = 0; s < InvoiceStatus::Count; ++s)
        cbStatus->addItem(StatusChoiceText(s), QString::number(s));
    btHilfe = named(new QPushButton(QStringLiteral("Hilfe"), gbStatus), "btHilfe");
    // Keeping buttons out of the default role leaves Enter to eventFilter instead of pressing a
    // button.
    btHilfe->setAutoDefault(false);
    statusRow->addWidget(cbStatus, 1);
    statusRow->addWidget(btHilfe);
    root->addWidget(gbStatus);

    gbMahnung = named(new QGroupBox(QStringLiteral(" Mahnung "), this), "gbMahnung");
    auto *reminders = new QGridLayout(gbMahnung);
    eDatumM1 = named(new QLineEdit(gbMahnung), "eDatumM1");
    eDatumM2 = named(new QLineEdit(gbMahnung), "eDatumM2");
    eDatumM3 = named(new QLineEdit(gbMahnung), "eDatumM3");
    // The three edits fill columns 0 to 2, each with its label in the row above; the print button
    // spans all three columns below them.
    const QList<QLineEdit *> reminderEdits{eDatumM1, eDatumM2, eDatumM3};
    for (int i = 0; i < 3; ++i) {
        reminderEdits[i]->setToolTip(QStringLiteral("Ausstellungsdatum Mahnung %1").arg(i + 1));
        reminders->addWidget(new QLabel(QStringLiteral("Datum M%1").arg(i + 1), gbMahnung), 0, i);
        reminders->addWidget(reminderEdits[i], 1, i);
    }
    btMahnungDrucken = named(new QPushButton(QStringLiteral("Mahnung drucken"), gbMahnung), "btMahnungDrucken");
    btMahnungDrucken->setAutoDefault(false);
    reminders->addWidget(btMahnungDrucken, 2, 0, 1, 3);
    root->addWidget(gbMahnung);

    gbZahlung = named(new QGroupBox(QStringLiteral(" Zahlung "), this), "gbZahlung");
    auto *payment = new QFormLayout(gbZahlung);
    eZahlungsdatum = named(new QLineEdit(gbZahlung), "eZahlungsdatum");
    eTeilzahlung = named(new QLineEdit(gbZahlung), "eTeilzahlung");
    lbTeilzahlung = named(new QLabel(QStringLiteral("Teilzahlung (Betrag)"), gbZahlung), "lbTeilzahlung");
    payment->addRow(QStringLiteral("Zahlungsdatum"), eZahlungsdatum);
    payment->addRow(lbTeilzahlung, eTeilzahlung);
    root->addWidget(gbZahlung);

    auto *buttons = new QHBoxLayout;
    btOK = named(new QPushButton(QStringLiteral("OK"), this), "btOK");
    btAbbrechen = named(new QPushButton(QStringLiteral("Abbrechen"), this), "btAbbrechen");
    btOK->setAutoDefault(false);
    btAbbrechen->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    root->addLayout(buttons);

    // activated fires only on a user choice, not on the setCurrentIndex calls made in showRow, so
    // redisplaying never reaches setStatus.
    connect(cbStatus, &QComboBox::activated, this, [this](int index) { chooseStatus(index); });
    connect(btHilfe, &QPushButton::clicked, this, &TfrmVKZahlung::showHelp);
    connect(btMahnungDrucken, &QPushButton::clicked, this, &TfrmVKZahlung::printReminder);
    connect(btOK, &QPushButton::clicked, this, &TfrmVKZahlung::pressOk);
    connect(btAbbrechen, &QPushButton::clicked, this, &TfrmVKZahlung::reject);
    // textEdited comes only from typing, so m_dirty lists each edit at most once and only when the
    // user changed it. eTeilzahlung is included here but is handled separately in commitDate.
    for (QLineEdit *e : {eDatumM1, eDatumM2, eDatumM3, eZahlungsdatum, eTeilzahlung}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            if (!m_dirty.contains(e))
                m_dirty << e;
        });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { commitDate(e); });
    }
    cbStatus->installEventFilter(this);
    // Fixes the width at 420 and lets adjustSize shrink the height to the layout's needs.
    resize(420, 0);
    adjustSize();
}

void TfrmVKZahlung::prepare()
{
    // Resetting m_result and m_dirty keeps the outcome and pending edits of an earlier run from
    // carrying over.
    m_control.open();
    m_result = false;
    m_dirty.clear();
    const bool cancelled = m_control.isCancelled();
    gbStatus->setVisible(!cancelled);
    gbMahnung->setVisible(!cancelled);
    gbZahlung->setVisible(!cancelled);
    btHilfe->setVisible(!cancelled);
    lbStorniert->setVisible(cancelled);
    if (cancelled)
        lbStorniert->setText(m_control.cancelledText());
    showRow();
    // Sized again, because hiding or showing the groups changes the required height.
    adjustSize();
}

bool TfrmVKZahlung::Open()
{
    prepare();
    exec();
    return m_result;
}

void TfrmVKZahlung::showRow()
{
    const DbDataset &t = m_control.table();
    m_syncing = true;
    // The header labels are only set when the table is open on a record; otherwise they keep their
    // previous text, while the fields below are always refreshed from the control.
    if (t.isOpen() && t.recNo() >= 0) {
        lbRechnungsnummer->setText(t.asString(QStringLiteral("Rechnungsnummer")));
        lbDatum->setText(DateText(t.asDate(QStringLiteral("Datum"))));
        lbBetrag->setText(t.asMoney(QStringLiteral("Rechnungsbetrag")).text());
        lbFaellig->setText(DateText(t.asDate(QStringLiteral("ZahlbarBis"))));
    }
    cbStatus->setCurrentIndex(m_control.status());
    eDatumM1->setText(DateText(m_control.date(QStringLiteral("DatumM1"))));
    eDatumM2->setText(DateText(m_control.date(QStringLiteral("DatumM2"))));
    eDatumM3->setText(DateText(m_control.date(QStringLiteral("DatumM3"))));
    eZahlungsdatum->setText(DateText(m_control.date(QStringLiteral("ZahlungDatum"))));
    // A zero partial amount is shown as an empty field rather than as a zero amount.
    eTeilzahlung->setText(m_control.partialAmount().isZero() ? QString() : m_control.partialAmount().plainText());
    m_syncing = false;
    showStatusDependent();
}

void TfrmVKZahlung::showStatusDependent()
{
    const int s = m_control.status();
    // Which parts are enabled or visible for each status comes from the static rules of
    // PaymentControl.
    gbMahnung->setEnabled(PaymentControl::reminderGroupEnabled(s));
    lbTeilzahlung->setVisible(PaymentControl::partialAmountVisible(s));
    eTeilzahlung->setVisible(PaymentControl::partialAmountVisible(s));
}

void TfrmVKZahlung::chooseStatus(int status)
{
    m_control.setStatus(status);
    // Skips the combo update when the index already matches, as it does when the call comes from
    // activated.
    if (cbStatus->currentIndex() != status)
        cbStatus->setCurrentIndex(status);
    showStatusDependent();
    if (PaymentControl::focusPaymentDate(status))
        eZahlungsdatum->setFocus();
}

// Maps each date edit to its column name; any other edit, including eTeilzahlung, gives an empty
// string.
QString TfrmVKZahlung::fieldOf(QLineEdit *edit) const
{
    if (edit == eDatumM1)
        return QStringLiteral("DatumM1");
    if (edit == eDatumM2)
        return QStringLiteral("DatumM2");
    if (edit == eDatumM3)
        return QStringLiteral("DatumM3");
    if (edit == eZahlungsdatum)
        return QStringLiteral("ZahlungDatum");
    return QString();
}

void TfrmVKZahlung::commitDate(QLineEdit *edit)
{
    // Only edits typed into since their last commit are written. Removing the edit first means a
    // second editingFinished or Enter for it does nothing.
    if (m_syncing || !m_dirty.contains(edit))
        return;
    m_dirty.removeAll(edit);
    if (edit == eTeilzahlung) {
        // On invalid input a warning is shown; either way showRow then displays the amount the
        // control holds.
        if (!m_control.setPartialAmount(edit->text()))
            dialogs().message(QStringLiteral("Bitte geben Sie einen gültigen Betrag ein."), DialogIcon::Warning);
        showRow();
        return;
    }
    // The edit is rewritten with whatever date setDate returns, so the text shown matches the
    // stored value; m_syncing is set around this to keep commitDate out.
    const QDate d = m_control.setDate(fieldOf(edit), edit->text());
    m_syncing = true;
    edit->setText(DateText(d));
    m_syncing = false;
}

void TfrmVKZahlung::printReminder()
{
    // Iterates over a copy because commitDate removes entries from m_dirty; committing first makes
    // the reminder use dates that were typed but not yet committed.
    for (QLineEdit *e : QList<QLineEdit *>(m_dirty))
        commitDate(e);
    m_control.printReminder();
    // Redisplays whatever printing the reminder changed in the control.
    showRow();
}

void TfrmVKZahlung::pressOk()
{
    for (QLineEdit *e : QList<QLineEdit *>(m_dirty))
        commitDate(e);
    // The save result becomes the return value of Open(); the dialog closes as accepted even when
    // accept() returns false.
    m_result = m_control.accept();
    m_control.discard(); // anything left unsaved after a failed save
    QDialog::accept();
}

void TfrmVKZahlung::reject()
{
    // leaving without "OK" keeps no half-made change pending on the shared invoice row
    m_control.discard();
    // Esc and closing the window also end up here, so Open() returns false for every way of
    // leaving except OK.
    m_result = false;
    QDialog::reject();
}

void TfrmVKZahlung::showHelp()
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Information;
    d.instruction = QStringLiteral("Hilfe Datumseingabe");
    d.content = QString::fromUtf8(HelpText);
    dialogs().task(d);
}

bool TfrmVKZahlung::eventFilter(QObject *watched, QEvent *event)
{
    // Clicking a reminder date lets the control fill in a date; the row is redisplayed only if it
    // reports a change, and the click still goes on to the edit.
    if ((watched == eDatumM1 || watched == eDatumM2 || watched == eDatumM3)
        && event->type() == QEvent::MouseButtonPress) {
        if (m_control.fillReminderDate())
            showRow();
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter commits the focused edit and a non-empty payment date, then moves focus on. The
        // event is consumed so the dialog does not treat it as accept; on cbStatus the cast fails
        // and only the payment date is committed.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                commitDate(edit);
            if (!eZahlungsdatum->text().trimmed().isEmpty())
                commitDate(eZahlungsdatum);
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
