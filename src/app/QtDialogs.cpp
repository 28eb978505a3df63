/*
 * Implements the Qt side of the dialog service and holds the one process-wide Dialogs instance.
 * dialogs() creates that instance lazily as QtDialogs, and setDialogs can swap it for another
 * implementation. Every window is owned by the widget dialogParent finds, so it stacks over
 * whatever the user is looking at. task builds a custom window from a TaskDialog and returns the
 * index of the chosen button. message and question use QMessageBox, the file and folder pickers
 * pass straight to QFileDialog, and password opens one of three password windows depending on its
 * kind.
 */
#include "app/QtDialogs.h"

#include "app/PasswordWindows.h"
#include "app/TVKProg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Owned here. dialogs() fills it on first use, and setDialogs replaces it, which destroys the
// previous instance.
std::unique_ptr<Dialogs> g_dialogs;

// An empty title falls back to the application's display name, so callers can pass QString() for
// the default.
QString windowTitle(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// Shield has no QMessageBox counterpart, so it shows as Warning. None falls through to NoIcon.
QMessageBox::Icon boxIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::Shield: return QMessageBox::Warning;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

// Uses the same mapping as boxIcon, but with the style's pixmaps. task relies on the null QIcon
// returned for None to leave out the icon label entirely.
QIcon dialogIcon(DialogIcon icon)
{
    QStyle *style = QApplication::style();
    switch (icon) {
    case DialogIcon::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case DialogIcon::Warning:
    case DialogIcon::Shield: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case DialogIcon::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case DialogIcon::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case DialogIcon::None: break;
    }
    return QIcon();
}

// References handed out stay valid only until setDialogs replaces the instance.
Dialogs &dialogs()
{
    if (!g_dialogs)
        g_dialogs = std::make_unique<QtDialogs>();
    return *g_dialogs;
}

// Passing nullptr makes the next dialogs() call build a fresh QtDialogs.
void setDialogs(std::unique_ptr<Dialogs> replacement)
{
    g_dialogs = std::move(replacement);
}

// Returns true only when the consent button at index 0 is clicked. Default and cancel both sit on
// "Abbrechen" at index 1, so Enter, Escape and closing the window all count as refusal.
bool ConfirmWarning(const QString &instruction, const QString &content, const QString &consentButton)
{
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Warning;
    d.instruction = instruction;
    d.content = content;
    d.buttons = {consentButton, QStringLiteral("Abbrechen")};
    d.defaultButton = 1;
    d.cancelButton = 1;
    return dialogs().task(d) == 0;
}

// Tries the active modal widget first, then the active window, then a visible top-level named
// frmMain. A null result leaves the dialog without an owner.
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmMain") && w->isVisible())
            return w;
    return nullptr;
}

// Returns the index into d.buttons of the clicked button, or d.cancelButton for any other way of
// closing. For example, with buttons {"OK", "Abbrechen"} and cancelButton 1, clicking OK gives 0
// and Escape gives 1.
int QtDialogs::task(const TaskDialog &d)
{
    if (d.beep)
        QApplication::beep();
    // The dialog lives on the stack. Every layout and widget created with new below is attached to
    // it and is freed when it goes out of scope.
    QDialog dlg(dialogParent());
    dlg.setObjectName(QStringLiteral("TaskDialog"));
    dlg.setWindowTitle(windowTitle(d.title));
    auto *outer = new QVBoxLayout(&dlg);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    const QIcon icon = dialogIcon(d.icon);
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(icon.pixmap(40, 40));
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
    }
    auto *texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    if (!d.instruction.isEmpty()) {
        auto *instr = new QLabel(d.instruction);
        instr->setObjectName(QStringLiteral("lbInstruction"));
        QFont f = instr->font();
        // Enlarges the instruction to 1.25 times the label font; for example, 9 pt becomes 11.25
        // pt.
        f.setPointSizeF(f.pointSizeF() * 1.25);
        instr->setFont(f);
        instr->setStyleSheet(QStringLiteral("color: #1f3d7a;"));
        instr->setWordWrap(true);
        texts->addWidget(instr);
    }
    if (!d.content.isEmpty()) {
        auto *content = new QLabel(d.content);
        content->setObjectName(QStringLiteral("lbContent"));
        // Content is rich text, so callers can use <b> and <br>. Link clicks are handed to
        // QDesktopServices through the connection below.
        content->setTextFormat(Qt::RichText);
        content->setWordWrap(true);
        content->setOpenExternalLinks(false);
        QObject::connect(content, &QLabel::linkActivated,
                         [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
        content->setMinimumWidth(380);
        texts->addWidget(content);
    }
    texts->addStretch();

    // The lambdas capture chosen and dlg by reference. This holds because they are only called
    // while exec() runs inside this function.
    int chosen = d.cancelButton;
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < d.buttons.size(); ++i) {
        auto *b = new QPushButton(d.buttons.at(i));
        // Auto-default is turned off so Enter triggers only the button at defaultButton. If
        // defaultButton is out of range, no button is the default.
        b->setAutoDefault(false);
        if (i == d.defaultButton) {
            b->setDefault(true);
            b->setFocus();
        }
        QObject::connect(b, &QPushButton::clicked, &dlg, [&chosen, &dlg, i] {
            chosen = i;
            dlg.accept();
        });
        row->addWidget(b);
    }
    outer->addSpacing(8);
    outer->addLayout(row);
    // Escape or the title-bar close rejects the dialog, so the cancel index is returned even
    // though no button set chosen.
    if (dlg.exec() != QDialog::Accepted)
        return d.cancelButton;
    return chosen;
}

void QtDialogs::message(const QString &text, DialogIcon icon, const QString &title)
{
    // Shows a single OK button and returns nothing.
    QMessageBox box(boxIcon(icon), windowTitle(title), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

// Yes counts only when "Ja" was clicked. Escape maps to "Nein", and defaultYes decides which of
// the two Enter presses.
bool QtDialogs::question(const QString &text, const QString &title, bool defaultYes, DialogIcon icon)
{
    QMessageBox box(boxIcon(icon), windowTitle(title), text, QMessageBox::NoButton, dialogParent());
    QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> QtDialogs::input(const QString &title, const QString &label, const QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), windowTitle(title), label, QLineEdit::Normal,
                                               value, &ok);
    // A cancel gives nullopt. An accepted empty field gives an empty string, which stays distinct
    // from a cancel.
    if (!ok)
        return std::nullopt;
    return text;
}

// Like the pickers below, this returns an empty string or list when the user cancels.
QString QtDialogs::openFile(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, folder, filter);
}

QStringList QtDialogs::openFiles(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(dialogParent(), title, folder, filter);
}

QString QtDialogs::saveFile(const QString &title, const QString &path, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, path, filter);
}

QString QtDialogs::folder(const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), title, folder);
}

// Entry and Database windows receive title and text. The NewPassword window takes neither. Any
// cancel gives nullopt.
std::optional<QString> QtDialogs::password(PasswordKind kind, const QString &title, const QString &text)
{
    switch (kind) {
    case PasswordKind::Entry: {
        TfrmVKGetKennwort w(dialogParent());
        w.setup(title, text);
        if (w.exec() != QDialog::Accepted)
            return std::nullopt;
        return w.password();
    }
    case PasswordKind::Database: {
        TfrmVKPasswordGetDB w(dialogParent());
        w.setup(title, text);
        if (w.exec() != QDialog::Accepted)
            return std::nullopt;
        return w.password();
    }
    case PasswordKind::NewPassword: {
        TVKPasswordSetFRM w(dialogParent());
        if (w.exec() != QDialog::Accepted)
            return std::nullopt;
        return w.password();
    }
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}
