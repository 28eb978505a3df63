/*
 * Binds Qt editors to the fields of one DbDataset in both directions. A load pass copies the
 * current row into every bound widget, and the dataset's row, reset, value and state signals all
 * trigger it. User edits go through write, which starts an edit when needed, stores the value in
 * the edit buffer and then reloads the other widgets. The m_loading flag keeps widget signals
 * raised during a load from being written back. The m_writing pointer keeps the editor being typed
 * in from being overwritten by its own reload.
 */
#include "catalogues/DbFieldBinder.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbDataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace {
enum Kind { Line, Number, Memo, Check, Index, ComboText, Display };

// Accepts a decimal comma or point after trimming, so "1,5" gives 1.5. "1.234,5" becomes "1.234.5"
// and fails. Anything that does not parse to a finite double gives nullopt.
std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

// Any of these four dataset signals reloads every binding, so the widgets follow moves, reopen,
// value changes and edit-state changes without the caller doing anything.
DbFieldBinder::DbFieldBinder(DbDataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    connect(dataset, &DbDataset::currentRowChanged, this, &DbFieldBinder::load);
    connect(dataset, &DbDataset::rowsReset, this, &DbFieldBinder::load);
    connect(dataset, &DbDataset::currentValuesChanged, this, &DbFieldBinder::load);
    connect(dataset, &DbDataset::stateChanged, this, &DbFieldBinder::load);
}

void DbFieldBinder::bindLine(QLineEdit *edit, const QString &field)
{
    m_bindings.append({edit, field, Line, -1, {}});
    // The lambda captures a copy of the binding just appended, so later appends to m_bindings
    // cannot invalidate it. The QPointer inside still notices a deleted widget. The value is
    // converted by the field's type at the moment of typing, because the dataset may not be open
    // when the binding is made.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, b = m_bindings.last()](const QString &text) {
        const int fi = m_dataset && m_dataset->isOpen() ? m_dataset->fieldIndex(b.field) : -1;
        if (fi < 0)
            return;
        const FieldDef &f = m_dataset->field(fi);
        // For money, empty text stores NULL, and text Money::parse rejects is not written, so the
        // editor keeps what the user typed until it is left.
        if (f.type == FieldType::Currency) {
            if (text.trimmed().isEmpty()) {
                write(b, QVariant());
            } else if (const std::optional<Money> m = Money::parse(text)) {
                write(b, QVariant::fromValue(*m));
            }
        } else if (f.isInteger()) {
            // For integer fields, "42" is stored as 42, empty text as NULL, and text such as "4x"
            // is not written at all.
            bool ok = false;
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (text.trimmed().isEmpty())
                write(b, QVariant());
            else if (ok)
                write(b, v);
        } else {
            write(b, text);
        }
        Q_UNUSED(edit);
    });
    // Leaving the field shows the value as it will be kept.
    connect(edit, &QLineEdit::editingFinished, this, &DbFieldBinder::load);
    load();
}

void DbFieldBinder::bindNumber(QLineEdit *edit, const QString &field, int decimals)
{
    m_bindings.append({edit, field, Number, decimals, {}});
    connect(edit, &QLineEdit::textEdited, this, [this, b = m_bindings.last()](const QString &text) {
        // Empty text clears the field to NULL. Unparsable text is not written.
        if (text.trimmed().isEmpty())
            write(b, QVariant());
        else if (const std::optional<double> v = parseNumber(text))
            write(b, *v);
    });
    // Leaving the field shows the value as it will be kept.
    connect(edit, &QLineEdit::editingFinished, this, &DbFieldBinder::load);
    load();
}

void DbFieldBinder::bindMemo(QPlainTextEdit *edit, const QString &field)
{
    m_bindings.append({edit, field, Memo, -1, {}});
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, b = m_bindings.last()] {
        // textChanged also fires when load calls setPlainText, so the m_loading check keeps a
        // reload from writing the same text back and starting an edit.
        if (!m_loading)
            write(b, edit->toPlainText());
    });
    load();
}

void DbFieldBinder::bindCheck(QCheckBox *box, const QString &field)
{
    m_bindings.append({box, field, Check, -1, {}});
    // clicked fires only on user action, not on setChecked during load, so no m_loading check is
    // needed.
    connect(box, &QCheckBox::clicked, this, [this, b = m_bindings.last()](bool checked) { write(b, checked); });
    load();
}

void DbFieldBinder::bindIndex(QComboBox *box, const QString &field)
{
    m_bindings.append({box, field, Index, -1, {}});
    // activated is user-only as well. The combo index is stored as the integer value, so item
    // order must match the stored numbers.
    connect(box, &QComboBox::activated, this, [this, b = m_bindings.last()](int index) { write(b, qint64(index)); });
    load();
}

void DbFieldBinder::bindComboText(QComboBox *box, const QString &field)
{
    m_bindings.append({box, field, ComboText, -1, {}});
    // currentTextChanged fires on programmatic changes too, hence the m_loading check.
    connect(box, &QComboBox::currentTextChanged, this, [this, b = m_bindings.last()](const QString &text) {
        if (!m_loading)
            write(b, text);
    });
    load();
}

void DbFieldBinder::bindDisplay(QLineEdit *edit, std::function<QString(DbDataset &)> text)
{
    edit->setReadOnly(true);
    // A display binding has no field and is never written. Its function computes the text from the
    // dataset on each load.
    m_bindings.append({edit, QString(), Display, -1, std::move(text)});
    load();
}

void DbFieldBinder::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (const Binding &b : m_bindings) {
        if (!b.widget || b.kind == Display)
            continue;
        // Text editors become read-only rather than disabled, so their contents can still be
        // selected and copied. Other widgets are disabled. Display bindings are skipped because
        // they are always read-only.
        if (auto *e = qobject_cast<QLineEdit *>(b.widget))
            e->setReadOnly(readOnly);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(b.widget))
            m->setReadOnly(readOnly);
        else
            b.widget->setEnabled(!readOnly);
    }
}

// Returns whether the dataset is in an editable state for a write: true at once if already
// editing. A browsing dataset without a current row cannot be edited here. A failing edit() is
// shown as an error dialog and counts as false.
bool DbFieldBinder::beginEdit()
{
    if (!m_dataset || !m_dataset->isOpen() || m_readOnly)
        return false;
    if (m_dataset->isEditing())
        return true;
    if (m_dataset->recNo() < 0)
        return false; // nothing to change: "insert" starts a row
    try {
        return m_dataset->edit();
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
}

void DbFieldBinder::write(const Binding &b, const QVariant &value)
{
    if (m_loading || !b.widget)
        return;
    // The editor being typed in keeps its text; the others follow the buffer.
    m_writing = b.widget;
    if (beginEdit()) {
        try {
            m_dataset->setValue(b.field, value);
        } catch (const DbError &) {
            // A value the field cannot take stays in the editor only.
        }
        load();
        m_writing = nullptr;
    } else {
        // When no edit could be started, m_writing is cleared before reloading, so the editor too
        // falls back to the stored value and typed text is discarded.
        m_writing = nullptr;
        load();
    }
}

QString DbFieldBinder::textOf(const Binding &b) const
{
    const QVariant v = m_dataset->value(b.field);
    // NULL shows as empty for every kind.
    if (v.isNull())
        return QString();
    // Number fields are formatted here with a decimal comma. With decimals 2, 3.5 gives "3,50".
    // With -1, up to 15 significant digits are used, so 0.1 gives "0,1" instead of a long binary
    // expansion.
    if (b.kind == Number && b.decimals >= 0)
        return QString::number(m_dataset->asFloat(b.field), 'f', b.decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    if (b.kind == Number)
        return QString::number(m_dataset->asFloat(b.field), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return m_dataset->asString(b.field);
}

void DbFieldBinder::load()
{
    // The m_loading check stops re-entry when setting widget values emits signals that lead back
    // here.
    if (!m_dataset || m_loading)
        return;
    m_loading = true;
    // A row exists when an edit is running (including a fresh insert without a position) or when
    // the cursor is on a record.
    const bool hasRow = m_dataset->isOpen() && (m_dataset->isEditing() || m_dataset->recNo() >= 0);
    if (!hasRow) {
        // Nothing to show: no practice open, or an empty table.
        for (const Binding &b : m_bindings) {
            if (!b.widget)
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(b.widget))
                e->clear();
            else if (auto *m = qobject_cast<QPlainTextEdit *>(b.widget))
                m->clear();
            else if (auto *c = qobject_cast<QCheckBox *>(b.widget))
                c->setChecked(false);
            else if (auto *x = qobject_cast<QComboBox *>(b.widget))
                x->isEditable() ? x->setCurrentText(QString()) : x->setCurrentIndex(-1);
        }
        m_loading = false;
        return;
    }
    for (const Binding &b : m_bindings) {
        // The widget currently being written is skipped so the user's cursor and partial input
        // stay intact.
        if (!b.widget || b.widget == m_writing)
            continue;
        if (b.kind == Display) {
            static_cast<QLineEdit *>(b.widget.data())->setText(hasRow ? b.display(*m_dataset) : QString());
            continue;
        }
        switch (b.kind) {
        case Line:
        case Number:
            static_cast<QLineEdit *>(b.widget.data())->setText(hasRow ? textOf(b) : QString());
            break;
        case Memo: {
            auto *m = static_cast<QPlainTextEdit *>(b.widget.data());
            const QString t = hasRow ? textOf(b) : QString();
            // Only replaced when different, because setPlainText resets the cursor and undo
            // history of the editor.
            if (m->toPlainText() != t)
                m->setPlainText(t);
            break;
        }
        case Check:
            static_cast<QCheckBox *>(b.widget.data())->setChecked(hasRow && m_dataset->asBool(b.field));
            break;
        case Index: {
            auto *c = static_cast<QComboBox *>(b.widget.data());
            const qint64 i = hasRow ? m_dataset->asInteger(b.field) : -1;
            // Stored numbers outside the combo's range show as no selection. For example, 7 in a
            // five-item box gives -1.
            c->setCurrentIndex(i >= 0 && i < c->count() ? int(i) : -1);
            break;
        }
        case ComboText:
            static_cast<QComboBox *>(b.widget.data())->setCurrentText(hasRow ? textOf(b) : QString());
            break;
        }
    }
    m_loading = false;
}
