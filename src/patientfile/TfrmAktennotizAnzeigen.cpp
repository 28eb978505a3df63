/*
 * Shows one note of the patient file in a modal dialog. The name, heading and title are read-only
 * labels, while the text, the mark for further work and the reminder date can be edited. Each user
 * edit sets m_changed. run() ignores how the dialog was closed and, when m_changed is set, returns
 * edit(), a snapshot of the three editable widgets. Enter moves focus like Tab except on the close
 * button.
 */
#include "patientfile/TfrmAktennotizAnzeigen.h"

#include "util/Dates.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAktennotizAnzeigen::TfrmAktennotizAnzeigen(const AkteNotiz &note, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAktennotizAnzeigen"));
    // The window title falls back to "Patientenakte" when Akte() has no file title.
    setWindowTitle(QStringLiteral(" ") + (Akte().FileTitle.isEmpty() ? QStringLiteral("Patientenakte")
                                                                        : Akte().FileTitle));

    lbName = new QLabel(note.person(), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont bold = lbName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbName->setFont(bold);
    lbKopf = new QLabel(note.heading(), this);
    lbKopf->setObjectName(QStringLiteral("lbKopf"));
    lbBezeichnung = new QLabel(note.title, this);
    lbBezeichnung->setObjectName(QStringLiteral("lbBezeichnung"));
    QFont titleFont = lbBezeichnung->font();
    titleFont.setBold(true);
    lbBezeichnung->setFont(titleFont);
    // Plain text format makes titles and names containing markup-like characters show literally
    // instead of being rendered.
    lbBezeichnung->setTextFormat(Qt::PlainText);
    lbName->setTextFormat(Qt::PlainText);

    mmNotiz = new QPlainTextEdit(note.text, this);
    mmNotiz->setObjectName(QStringLiteral("mmNotiz"));
    mmNotiz->setTabChangesFocus(true);

    cbVormerken = new QCheckBox(QStringLiteral(" Zur Weiterbearbeitung vormerken"), this);
    cbVormerken->setObjectName(QStringLiteral("cbVormerken"));
    // The initial values are set before the change signals are connected below, so opening a
    // marked note does not count as a change.
    cbVormerken->setChecked(note.status > 0);
    edWiedervorlage = new QLineEdit(DateText(note.reminder), this);
    edWiedervorlage->setObjectName(QStringLiteral("edWiedervorlage"));
    // Entry is limited to 10 characters; the text is never parsed here, only trimmed by edit().
    edWiedervorlage->setMaxLength(10);
    edWiedervorlage->setMaximumWidth(110);

    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btSchliessen->setObjectName(QStringLiteral("btSchliessen"));
    btSchliessen->setDefault(true);
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);

    // The mark and the reminder date are stored with the note too, so changing them counts as a change.
    connect(cbVormerken, &QCheckBox::toggled, this, [this] { m_changed = true; });
    // textEdited fires only for user input, not for programmatic setText, so filling the field
    // never sets the flag.
    connect(edWiedervorlage, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // Any change of the text, typed or pasted, marks the note changed.
    connect(mmNotiz, &QPlainTextEdit::textChanged, this, [this] { m_changed = true; });

    auto *reminder = new QHBoxLayout;
    reminder->addWidget(cbVormerken);
    reminder->addStretch();
    reminder->addWidget(new QLabel(QStringLiteral("Wiedervorlage:"), this));
    reminder->addWidget(edWiedervorlage);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSchliessen);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbName);
    layout->addWidget(lbKopf);
    layout->addSpacing(6);
    layout->addWidget(lbBezeichnung);
    layout->addWidget(mmNotiz, 1);
    layout->addLayout(reminder);
    layout->addLayout(buttons);
    resize(560, 420);
    btSchliessen->setFocus();
}

AkteNotizEdit TfrmAktennotizAnzeigen::edit() const
{
    AkteNotizEdit e;
    e.text = mmNotiz->toPlainText();
    // The reminder stays text; turning it into a date is left to whoever stores the edit.
    e.reminderText = edWiedervorlage->text().trimmed();
    e.marked = cbVormerken->isChecked();
    return e;
}

std::optional<AkteNotizEdit> TfrmAktennotizAnzeigen::run(QWidget *parent, const AkteNotiz &note)
{
    TfrmAktennotizAnzeigen dialog(note, parent);
    dialog.exec();
    // Closing with the button or the window frame is treated alike. Toggling the checkbox on and
    // off again still counts as a change and returns an edit.
    if (!dialog.changed())
        return std::nullopt;
    return dialog.edit();
}

void TfrmAktennotizAnzeigen::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on like Tab; buttons handle Enter themselves and the memo keeps it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && focusWidget() != btSchliessen) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
