/*
 * Builds the modal dialog for one invoice's opening and closing texts. The constructor fills both
 * editors from the strings passed in and lays out the title, the two labelled editors, a note and
 * the button row. The caller runs the dialog and then reads opening() and closing(), which return
 * the editors' current text however the dialog was ended.
 */
#include "invoicing/TfrmRechnungText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRechnungText::TfrmRechnungText(const QString &number, const QString &opening, const QString &closing,
                                   QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRechnungText"));
    setWindowTitle(QStringLiteral("Zusatztext"));
    resize(560, 460);
    // The number is shown exactly as passed, with no formatting.
    lbTitel = new QLabel(QStringLiteral("Rechnung Nr. ") + number, this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont f = lbTitel->font();
    f.setBold(true);
    // Scales the inherited size, so a 10 pt label font becomes 12 pt.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbTitel->setFont(f);
    mEinleitungstext = new QPlainTextEdit(opening, this);
    mEinleitungstext->setObjectName(QStringLiteral("mEinleitungstext"));
    mAbschlusstext = new QPlainTextEdit(closing, this);
    mAbschlusstext->setObjectName(QStringLiteral("mAbschlusstext"));
    auto *note = new QLabel(QStringLiteral("* nur ausfüllen, wenn Sie nicht die Standardtexte verwenden (Praxis>Rechnungen)"), this);
    note->setObjectName(QStringLiteral("lbHinweis"));
    note->setWordWrap(true);
    btUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btUebernehmen->setObjectName(QStringLiteral("btUebernehmen"));
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    connect(btUebernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitel);
    layout->addWidget(new QLabel(QStringLiteral("Einleitungstext"), this));
    layout->addWidget(mEinleitungstext);
    layout->addWidget(new QLabel(QStringLiteral("Abschlusstext"), this));
    layout->addWidget(mAbschlusstext);
    layout->addWidget(note);
    // The button row is created without a parent and is adopted by the main layout when addLayout
    // is called below.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btUebernehmen);
    buttons->addWidget(btAbbrechen);
    layout->addLayout(buttons);
}

// Reads the live editor, so it gives the text as it was when the dialog ended and is valid only
// while the dialog object exists.
QString TfrmRechnungText::opening() const
{
    return mEinleitungstext->toPlainText();
}

QString TfrmRechnungText::closing() const
{
    return mAbschlusstext->toPlainText();
}
