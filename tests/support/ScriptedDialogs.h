#pragma once

#include "app/Dialogs.h"

#include <QList>
#include <QVariant>
#include <deque>
#include <functional>

// Dialog service for tests: answers from a queue and records every dialog shown.
// An answer is an int (task button), bool (question), QString (input, file, folder, password),
// QStringList (several files) or a null QVariant (cancel). With the queue empty a task dialog
// takes its default button, a question "no", everything else cancel.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind;      // "task", "message", "question", "input", "openFile", "saveFile", "folder", "password"
        QString title;
        QString instruction;
        QString content;   // the message or question text for plain boxes
        QStringList buttons;
        DialogIcon icon = DialogIcon::None;
        int passwordKind = -1;
    };

    // Installs a fresh instance as the program's service and returns it.
    static ScriptedDialogs &install();

    void answer(const QVariant &value) { m_answers.push_back(value); }
    const QList<Shown> &shown() const { return m_shown; }
    const Shown &last() const { return m_shown.last(); }
    // All texts shown, one per dialog: instruction and content joined by " | ".
    QStringList texts() const;
    void clear() { m_shown.clear(); m_answers.clear(); }
    int pending() const { return int(m_answers.size()); }
    // Called as each dialog shows, before it is answered (to change the world between retries).
    std::function<void(const Shown &)> onShown;

    int task(const TaskDialog &dialog) override;
    void message(const QString &text, DialogIcon icon, const QString &title) override;
    bool question(const QString &text, const QString &title, bool defaultYes, DialogIcon icon) override;
    std::optional<QString> input(const QString &title, const QString &label, const QString &value) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QStringList openFiles(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &path, const QString &filter) override;
    QString folder(const QString &title, const QString &folder) override;
    std::optional<QString> password(PasswordKind kind, const QString &title, const QString &text) override;

private:
    void record(const Shown &shown);
    QVariant next();
    std::optional<QString> nextText();
    std::deque<QVariant> m_answers;
    QList<Shown> m_shown;
};
