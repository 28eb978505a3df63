#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

enum class DialogIcon { None, Information, Warning, Error, Question, Shield };

// A task dialog: title, instruction line, content in a small HTML subset (<b>, <i>, <br>, links)
// and custom buttons; the first button stands for consent.
struct TaskDialog {
    QString title;
    QString instruction;
    QString content;
    DialogIcon icon = DialogIcon::None;
    QStringList buttons = {QStringLiteral("OK")};
    int defaultButton = 0;
    // The button that closing the dialog (Esc, window close) stands for; -1 = none of them.
    int cancelButton = -1;
    bool beep = false;
};

enum class PasswordKind {
    Entry,     // the password window: title, text, one masked entry
    Database,  // the database password window: title, practice path
    NewPassword // the new-password window: entry and repetition
};

// Every question and notice of the program goes through this service, so tests can answer them
// and read the exact texts.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Index of the chosen button; the cancel button's index (or -1) when closed otherwise.
    virtual int task(const TaskDialog &dialog) = 0;
    // Plain message box with one OK button.
    virtual void message(const QString &text, DialogIcon icon = DialogIcon::None,
                         const QString &title = QString()) = 0;
    // Yes/No question; true for yes.
    virtual bool question(const QString &text, const QString &title = QString(), bool defaultYes = false,
                          DialogIcon icon = DialogIcon::Question) = 0;
    // Text entry; nullopt when cancelled.
    virtual std::optional<QString> input(const QString &title, const QString &label,
                                         const QString &value = QString()) = 0;
    // File pickers; empty when cancelled. filter in Qt form: "PDF-Dateien (*.pdf)".
    virtual QString openFile(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QStringList openFiles(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &path, const QString &filter) = 0;
    virtual QString folder(const QString &title, const QString &folder) = 0;
    // Password prompts; nullopt when cancelled. For Database, text is the practice path.
    virtual std::optional<QString> password(PasswordKind kind, const QString &title,
                                            const QString &text = QString()) = 0;
};

// The program's service; a Qt implementation unless a test installed another.
Dialogs &dialogs();
// Installs a replacement (tests); nullptr restores the Qt implementation.
void setDialogs(std::unique_ptr<Dialogs> replacement);
// The program's usual warning question: task dialog with the program title, the warning icon, the
// consent button and "Abbrechen", which is the default. True for consent.
bool ConfirmWarning(const QString &instruction, const QString &content, const QString &consentButton);
// The window dialogs are centred on: the active window, else the main window when there is one.
QWidget *dialogParent();
