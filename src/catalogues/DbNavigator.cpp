/*
 * Provides the toolbar of six record buttons for a DbDataset: previous, next, insert, delete, post
 * and cancel. Each button calls a public command method, and the commands can also be called from
 * code. Every dataset state signal re-runs updateButtons, which enables the buttons from the open,
 * editing, position and count state and from the read-only flag. Moving and inserting first call
 * settle, which posts pending changes and stops the move when posting fails. Database errors
 * inside the commands end as an error dialog and a false result.
 */
#include "catalogues/DbNavigator.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbDataset.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {
// Maps a one-bit flag to its bit position, which is the index into m_buttons. For Post = 16, the
// loop shifts 16 to 8 to 4 to 2 to 1, giving 4.
int indexOf(DbNavigator::Button b)
{
    int i = 0;
    for (int v = int(b); v > 1; v >>= 1)
        ++i;
    return i;
}

// Engine errors that got past the data module's handlers end as a message, never as a crash.
template <typename F>
bool guarded(F &&f)
{
    try {
        return f();
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
}
} // namespace

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dbNavigator"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    struct ButtonDef {
        const char *name;
        QString text;
        QString tip;
    };
    // The order must match the bit order of the Button enum, because indexOf and setVisibleButtons
    // map bit i to m_buttons[i].
    const ButtonDef buttonDefs[] = {
        {"nbPrior", QStringLiteral("◀"), QStringLiteral("Vorheriger Datensatz")},
        {"nbNext", QStringLiteral("▶"), QStringLiteral("Nächster Datensatz")},
        {"nbInsert", QStringLiteral("+"), QStringLiteral("Datensatz einfügen")},
        {"nbDelete", QStringLiteral("−"), QStringLiteral("Datensatz löschen")},
        {"nbPost", QStringLiteral("✓"), QStringLiteral("Änderungen speichern")},
        {"nbCancel", QStringLiteral("✕"), QStringLiteral("Änderungen verwerfen")},
    };
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(buttonDefs[i].name));
        b->setText(buttonDefs[i].text);
        b->setToolTip(buttonDefs[i].tip);
        b->setMinimumSize(30, 26);
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { prior(); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { next(); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { insert(); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { remove(); });
    connect(m_buttons[4], &QToolButton::clicked, this, [this] { post(); });
    connect(m_buttons[5], &QToolButton::clicked, this, [this] { cancel(); });
    updateButtons();
}

QToolButton *DbNavigator::button(Button b) const
{
    return m_buttons[indexOf(b)];
}

void DbNavigator::setDataset(DbDataset *dataset)
{
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &DbDataset::stateChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &DbDataset::currentRowChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &DbDataset::rowsReset, this, &DbNavigator::updateButtons);
        connect(dataset, &DbDataset::currentValuesChanged, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(int buttons)
{
    m_visible = buttons;
    for (int i = 0; i < 6; ++i)
        m_buttons[i]->setVisible(buttons & (1 << i));
    updateButtons();
}

void DbNavigator::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateButtons();
}

void DbNavigator::updateButtons()
{
    const bool open = m_dataset && m_dataset->isOpen();
    const bool editing = open && m_dataset->isEditing();
    const qint64 pos = open ? m_dataset->recNo() : -1;
    qint64 count = 0;
    if (open) {
        // A failing record count leaves count at 0, which only disables Next.
        try {
            count = m_dataset->recordCount();
        } catch (const DbError &) {
        }
    }
    // While editing, the move buttons stay enabled, because moving posts the changes first.
    m_buttons[0]->setEnabled(open && (editing || pos > 0));
    // Next is enabled while a later row exists. With count 3, it is enabled at position 1 and
    // disabled at position 2.
    m_buttons[1]->setEnabled(open && (editing || (pos >= 0 && pos < count - 1)));
    m_buttons[2]->setEnabled(open && !m_readOnly);
    // Delete is offered only while browsing a current row, never during an edit.
    m_buttons[3]->setEnabled(open && !m_readOnly && !editing && pos >= 0);
    m_buttons[4]->setEnabled(editing && !m_readOnly);
    // Cancel does not depend on read-only, so pending changes can always be discarded.
    m_buttons[5]->setEnabled(editing);
}

bool DbNavigator::settle()
{
    if (!m_dataset || !m_dataset->isOpen() || !m_dataset->isEditing())
        return true;
    // Returns true when nothing is pending. Otherwise the result of post decides, and a refused or
    // failed post stops the caller.
    return guarded([this] { return m_dataset->post(); });
}

bool DbNavigator::prior()
{
    if (!m_dataset || !m_dataset->isOpen() || !settle())
        return false;
    // Reports whether the position actually moved, so prior on the first row returns false.
    return guarded([this] {
        const qint64 before = m_dataset->recNo();
        m_dataset->prior();
        return m_dataset->recNo() != before;
    });
}

bool DbNavigator::next()
{
    if (!m_dataset || !m_dataset->isOpen() || !settle())
        return false;
    return guarded([this] {
        const qint64 before = m_dataset->recNo();
        m_dataset->next();
        return m_dataset->recNo() != before;
    });
}

bool DbNavigator::insert()
{
    // A pending edit is posted first, so inserting never drops the changes of the current row.
    if (!m_dataset || !m_dataset->isOpen() || m_readOnly || !settle())
        return false;
    return guarded([this] {
        m_dataset->insert();
        return true;
    });
}

bool DbNavigator::remove()
{
    if (!m_dataset || !m_dataset->isOpen() || m_readOnly || m_dataset->isEditing() || m_dataset->recNo() < 0)
        return false;
    // The user must confirm the deletion. Declining counts as nothing happened.
    if (!dialogs().question(QStringLiteral("Datensatz löschen?"), Prog().ProgramTitle, false, DialogIcon::Question))
        return false;
    return guarded([this] { return m_dataset->remove(); });
}

bool DbNavigator::post()
{
    if (!m_dataset || !m_dataset->isOpen() || !m_dataset->isEditing() || m_readOnly)
        return false;
    return guarded([this] { return m_dataset->post(); });
}

bool DbNavigator::cancel()
{
    if (!m_dataset || !m_dataset->isOpen() || !m_dataset->isEditing())
        return false;
    m_dataset->cancel();
    return true;
}
