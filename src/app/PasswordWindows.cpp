/*
 * Builds three small password dialogs in code: one asks for an administrator password, one for the
 * database password of a practice, one sets a new password. Callers read the masked entry through
 * password() after exec; none of the dialogs checks the text itself. The two dialogs with
 * showEvent clear their entries each time they are shown, so a reused dialog keeps no earlier
 * entry, and the set dialog enables OK only while its two entries match.
 */
#include "app/PasswordWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Bold label enlarged by a factor of 1.2 over its current font; the object name makes it findable
// with findChild.
QLabel *boldLabel(const QString &text, const char *name)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

QLineEdit *maskedEntry(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

TfrmVKGetKennwort::TfrmVKGetKennwort(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVKGetKennwort"));
    setWindowTitle(QStringLiteral("Bitte Kennwort eingeben"));
    auto *layout = new QVBoxLayout(this);
    lbTitel = boldLabel(QStringLiteral("Administratorkennwort"), "lbTitel");
    layout->addWidget(lbTitel);

    lbText = new QLabel(QStringLiteral("Die gewünschte Funktion ist nur für Personen mit entsprechender "
                                       "Berechtigung verfügbar. Bitte geben Sie das gültige Kennwort ein."));
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    lbText->setMargin(10);
    lbText->setAutoFillBackground(true);
    lbText->setStyleSheet(QStringLiteral("background-color: #1f4e99; color: white;"));
    layout->addWidget(lbText);

    ePW = maskedEntry("ePW");
    layout->addWidget(ePW);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = button(QStringLiteral("&OK"), "btOK");
    ok->setDefault(true);
    // OK is the default button, so Enter in ePW accepts; there is no cancel button, and closing
    // the window rejects.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    setFixedWidth(420);
    // Focus is asked for in the constructor and takes effect once the dialog is shown.
    ePW->setFocus();
}

void TfrmVKGetKennwort::setup(const QString &title, const QString &text)
{
    lbTitel->setText(title);
    // The title is always replaced, even by an empty one; the explanation only by a non-empty
    // text.
    if (!text.isEmpty())
        lbText->setText(text);
}

QString TfrmVKGetKennwort::password() const
{
    return ePW->text();
}

TfrmVKPasswordGetDB::TfrmVKPasswordGetDB(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVKPasswordGetDB"));
    setWindowTitle(QApplication::applicationDisplayName());
    // The window is kept above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    lbTitle = boldLabel(QStringLiteral("Datenbankkennwort"), "lbTitle");
    layout->addWidget(lbTitle);
    lbDataBase = new QLabel;
    lbDataBase->setObjectName(QStringLiteral("lbDataBase"));
    QFont f = lbDataBase->font();
    f.setBold(true);
    lbDataBase->setFont(f);
    layout->addWidget(lbDataBase);
    auto *info = new QLabel(QStringLiteral("Bitte geben Sie zum Öffnen der Datenbank das Kennwort ein, "
                                           "das zum Schutz der Daten vergeben wurde."));
    info->setWordWrap(true);
    layout->addWidget(info);
    edPassword = maskedEntry("edPassword");
    layout->addWidget(edPassword);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *next = button(QStringLiteral("Weiter"), "btWeiter");
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = button(QStringLiteral("Abbrechen"), "btAbbrechen");
    // Cancel is not auto-default, so Enter in the entry triggers Weiter, never Abbrechen.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(next);
    row->addWidget(cancel);
    layout->addLayout(row);
    setFixedWidth(420);
}

void TfrmVKPasswordGetDB::setup(const QString &title, const QString &practicePath)
{
    lbTitle->setText(title);
    QString path = practicePath;
    // Trailing slashes are stripped first because QFileInfo::fileName of a path ending in '/' is
    // empty; for example "/data/Praxis A//" shows "Praxis A".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    lbDataBase->setText(QFileInfo(path).fileName());
}

QString TfrmVKPasswordGetDB::password() const
{
    return edPassword->text();
}

void TfrmVKPasswordGetDB::showEvent(QShowEvent *event)
{
    // Cleared on every show, before the base class handles the event.
    edPassword->clear();
    edPassword->setFocus();
    QDialog::showEvent(event);
}

TVKPasswordSetFRM::TVKPasswordSetFRM(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VKPasswordSetFRM"));
    setWindowTitle(QStringLiteral("Kennwort ändern"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edPassword = maskedEntry("edPassword");
    edPassword->setToolTip(QStringLiteral("hier das neue Kennwort eingeben"));
    edPassword2 = maskedEntry("edPassword2");
    edPassword2->setToolTip(QStringLiteral("Bitte zur Sicherheit das neue Kennwort noch einmal wiederholen!"));
    form->addRow(QStringLiteral("neues Kennwort"), edPassword);
    form->addRow(QStringLiteral("Wiederholung"), edPassword2);
    layout->addLayout(form);

    auto *row = new QHBoxLayout;
    row->addStretch();
    btOK = button(QStringLiteral("&OK"), "btOK");
    // Here OK is not auto-default while Abbrechen below is the default, so Enter cancels rather
    // than setting a password.
    btOK->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = button(QStringLiteral("Abbrechen"), "btAbbrechen");
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(btOK);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(edPassword, &QLineEdit::textChanged, this, &TVKPasswordSetFRM::updateOk);
    connect(edPassword2, &QLineEdit::textChanged, this, &TVKPasswordSetFRM::updateOk);
    setFixedWidth(380);
}

QString TVKPasswordSetFRM::password() const
{
    return edPassword->text();
}

void TVKPasswordSetFRM::showEvent(QShowEvent *event)
{
    edPassword->clear();
    edPassword2->clear();
    edPassword->setFocus();
    // updateOk is called directly so the button matches the cleared entries without relying on
    // textChanged; two empty entries are equal, so OK starts enabled.
    updateOk();
    QDialog::showEvent(event);
}

void TVKPasswordSetFRM::updateOk()
{
    // Plain equality only: two empty entries agree, and neither length nor content is checked.
    btOK->setEnabled(edPassword->text() == edPassword2->text());
}
