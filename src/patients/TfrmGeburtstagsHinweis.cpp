/*
 * Dialog listing the birthdays of one day. fill() records the day, sets the date label and asks
 * PatientQueries for the lines. The Gestern and Morgen buttons step from the remembered day, so
 * repeated clicks walk backward or forward. Execute calls prepare for today and opens the dialog
 * only when that day has lines.
 */
#include "patients/TfrmGeburtstagsHinweis.h"

#include "db/TdmData.h"
#include "patients/PatientQueries.h"
#include "patients/PatientRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGeburtstagsHinweis::TfrmGeburtstagsHinweis(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmGeburtstagsHinweis"));
    setWindowTitle(QStringLiteral(" Willkommen bei TVK Veltana"));
    resize(480, 320);

    lbHeading = new QLabel(QStringLiteral("Heute haben Geburtstag:"), this);
    lbHeading->setObjectName(QStringLiteral("lbHeading"));
    QFont f = lbHeading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbHeading->setFont(f);
    lbDatum = new QLabel(this);
    lbDatum->setObjectName(QStringLiteral("lbDatum"));
    lbGeburtstage = new QListWidget(this);
    lbGeburtstage->setObjectName(QStringLiteral("lbGeburtstage"));
    btGestern = new QPushButton(QStringLiteral("Gestern"), this);
    btGestern->setObjectName(QStringLiteral("btGestern"));
    btMorgen = new QPushButton(QStringLiteral("Morgen"), this);
    btMorgen->setObjectName(QStringLiteral("btMorgen"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    // Only OK is the default button, so Enter closes the dialog instead of changing the day.
    for (QPushButton *b : {btGestern, btMorgen})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(lbHeading);
    top->addStretch();
    top->addWidget(lbDatum);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btGestern);
    buttons->addWidget(btMorgen);
    buttons->addStretch();
    buttons->addWidget(btOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbGeburtstage, 1);
    layout->addLayout(buttons);

    connect(btGestern, &QPushButton::clicked, this, [this] { fill(m_day.addDays(-1)); });
    connect(btMorgen, &QPushButton::clicked, this, [this] { fill(m_day.addDays(1)); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

int TfrmGeburtstagsHinweis::fill(const QDate &day)
{
    // The day and its label are set before the database check, so stepping through days still
    // works while the database is closed, just with an empty list.
    m_day = day;
    lbDatum->setText(PatientRules::BirthdayDayText(day));
    lbGeburtstage->clear();
    if (!DBStatus().Open)
        return 0;
    const QStringList lines = PatientQueries::BirthdayLines(dmData().DataBase, day);
    lbGeburtstage->addItems(lines);
    return int(lines.size());
}

QStringList TfrmGeburtstagsHinweis::lines() const
{
    // The lines are read back from the list widget, so they reflect the last fill.
    QStringList out;
    for (int i = 0; i < lbGeburtstage->count(); ++i)
        out << lbGeburtstage->item(i)->text();
    return out;
}

bool TfrmGeburtstagsHinweis::prepare(const QDate &today)
{
    return fill(today) > 0;
}

bool TfrmGeburtstagsHinweis::Execute()
{
    // Nobody to greet counts as success: the dialog is never shown and true is returned.
    if (!prepare())
        return true;
    return exec() == QDialog::Accepted;
}
