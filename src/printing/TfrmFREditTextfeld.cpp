/*
 * Edits the text of one view on the prepared pages in a small modal dialog that is prefilled with
 * the current text and a label naming the view. The static edit() builds the dialog, runs it and
 * returns the edited text on OK or nothing on cancel; labelFor() builds the label from the view's
 * name.
 */
#include "printing/TfrmFREditTextfeld.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmFREditTextfeld::TfrmFREditTextfeld(const QString &label, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFREditTextfeld"));
    setWindowTitle(QStringLiteral(" Daten ändern"));
    lbTextfeld = new QLabel(label, this);
    lbTextfeld->setObjectName(QStringLiteral("lbTextfeld"));
    meText = new QPlainTextEdit(this);
    meText->setObjectName(QStringLiteral("meText"));
    meText->setPlainText(text);
    // The cursor starts after the existing text, so typing adds to it rather than replacing it.
    meText->moveCursor(QTextCursor::End);
    lbHinweis = new QLabel(QStringLiteral("Änderung gilt nur für den folgenden Druck\nund wird nicht gespeichert"), this);
    lbHinweis->setObjectName(QStringLiteral("lbHinweis"));
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // Neither button is made default or auto-default, so pressing Return in the editor does not
    // close the dialog as OK.
    btOK->setDefault(false);
    btOK->setAutoDefault(false);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btAbbrechen->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbHinweis, 1);
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTextfeld);
    layout->addWidget(meText, 1);
    layout->addLayout(buttons);
    resize(480, 260);
    meText->setFocus();
}

QString TfrmFREditTextfeld::text() const
{
    return meText->toPlainText();
}

QString TfrmFREditTextfeld::labelFor(const QString &viewName)
{
    // The name is copied before replace(), which changes the string in place; for example "Memo12"
    // gives "Textfeld:  M12".
    return QStringLiteral("Textfeld:  ") + QString(viewName).replace(QStringLiteral("Memo"), QStringLiteral("M"));
}

std::optional<QString> TfrmFREditTextfeld::edit(const QString &label, const QString &text, QWidget *parent)
{
    TfrmFREditTextfeld dialog(label, text, parent);
    // Closing the window or pressing Abbrechen gives nullopt, and the caller keeps the old text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}
