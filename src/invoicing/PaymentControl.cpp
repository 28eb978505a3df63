/*
 * Carries out the payment dialog's logic directly on the current row of the shared invoice
 * dataset. Each writer first calls ensureEditing, which puts the row into edit mode only when the
 * table is open and has a current record. It then writes the field and sets m_changed. accept
 * posts the pending edit and plays the signal, while discard cancels it. printReminder saves
 * before it hands the "Mahnung" form to PrintInvoiceForm. Readers give defaults (status 0, an
 * invalid date, a zero Money) when the table is closed or has no current row.
 */
#include "invoicing/PaymentControl.h"

#include "app/Shell.h"
#include "db/DbDataset.h"
#include "invoicing/InvoicePrinting.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"

namespace {
const QString Status = QStringLiteral("Status");
const QString PaymentDate = QStringLiteral("ZahlungDatum");

// Status levels map to reminder date columns, e.g. level 2 gives "DatumM2".
QString reminderField(int level)
{
    return QStringLiteral("DatumM") + QString::number(level);
}
} // namespace

PaymentControl::PaymentControl(DbDataset &invoices)
    : playSignal([] { Beep(); })
    , m_table(invoices)
{
}

qint64 PaymentControl::invoiceId() const
{
    return m_table.isOpen() ? m_table.currentId() : -1;
}

void PaymentControl::open()
{
    m_changed = false;
}

bool PaymentControl::isCancelled() const
{
    return status() == InvoiceStatus::Cancelled;
}

QString PaymentControl::cancelledText() const
{
    return QStringLiteral("Rechnung storniert am ") + DateText(date(PaymentDate));
}

int PaymentControl::status() const
{
    // Gives 0 when there is no current row, so a closed table never counts as a reminder level.
    return m_table.isOpen() && m_table.recNo() >= 0 ? int(m_table.asInteger(Status)) : 0;
}

bool PaymentControl::ensureEditing()
{
    if (!m_table.isOpen() || m_table.recNo() < 0)
        return false;
    if (m_table.isEditing())
        return true;
    // An edit refused with a DbError counts as not editable, so callers store nothing and leave
    // m_changed unset.
    try {
        return m_table.edit();
    } catch (const DbError &) {
        return false;
    }
}

void PaymentControl::setStatus(int status)
{
    // Statuses out of range and rows that cannot be edited are ignored without notice.
    if (status < 0 || status >= InvoiceStatus::Count || !ensureEditing())
        return;
    m_table.setValue(Status, status);
    m_changed = true;
}

bool PaymentControl::fillReminderDate()
{
    const int level = status();
    // Fills only an empty date. For status 2 with DatumM2 already set it returns false and leaves
    // the row unchanged. Statuses 0 and 4 and above have no date column here.
    if (level < 1 || level > 3 || date(reminderField(level)).isValid() || !ensureEditing())
        return false;
    m_table.setValue(reminderField(level), QDate::currentDate());
    m_changed = true;
    return true;
}

QDate PaymentControl::setDate(const QString &field, const QString &text)
{
    if (!ensureEditing())
        return QDate();
    // Blank text stores an empty date. Any other text is stored exactly as ParseDateEntry returns
    // it.
    const QDate d = text.trimmed().isEmpty() ? QDate() : ParseDateEntry(text);
    m_table.setValue(field, d);
    m_changed = true;
    return d;
}

QDate PaymentControl::date(const QString &field) const
{
    return m_table.isOpen() && m_table.recNo() >= 0 ? m_table.asDate(field) : QDate();
}

bool PaymentControl::setPartialAmount(const QString &text)
{
    // Blank text stores a zero amount instead of failing; only text that Money::parse rejects
    // returns false.
    const auto amount = text.trimmed().isEmpty() ? std::optional<Money>(Money()) : Money::parse(text);
    if (!amount || !ensureEditing())
        return false;
    m_table.setValue(QStringLiteral("Zahlungbetrag"), *amount);
    m_changed = true;
    return true;
}

Money PaymentControl::partialAmount() const
{
    return m_table.isOpen() && m_table.recNo() >= 0 ? m_table.asMoney(QStringLiteral("Zahlungbetrag")) : Money();
}

bool PaymentControl::printReminder()
{
    const int level = status();
    if (!reminderGroupEnabled(level))
        return false;
    // Status 4 passes reminderGroupEnabled but has no date column, so it prints without setting a
    // date.
    if (level <= 3 && !date(reminderField(level)).isValid() && ensureEditing()) {
        m_table.setValue(reminderField(level), QDate::currentDate());
        m_changed = true;
    }
    if (m_table.isEditing()) {
        bool saved = false;
        try {
            saved = m_table.post(); // errors reach the data module's shared handling
        } catch (const DbError &) {
            saved = false;
        }
        // the reminder must not go out with a date the invoice does not keep
        if (!saved)
            return false;
    }
    // This is reached only when no edit was pending or the post succeeded.
    PrintInvoiceForm(invoiceId(), QStringLiteral("Mahnung ") + QString::number(level));
    return true;
}

bool PaymentControl::accept()
{
    // Without a change nothing is saved and no signal sounds.
    if (!m_changed)
        return false;
    if (m_table.isEditing()) {
        bool saved = false;
        try {
            saved = m_table.post();
        } catch (const DbError &) {
            saved = false;
        }
        // A failed save cancels the edit and clears the flag, so a repeated accept also returns
        // false.
        if (!saved) {
            if (m_table.isEditing())
                m_table.cancel();
            m_changed = false;
            return false;
        }
    }
    if (playSignal)
        playSignal();
    m_changed = false;
    return true;
}

void PaymentControl::discard()
{
    if (m_table.isEditing())
        m_table.cancel();
    m_changed = false;
}
