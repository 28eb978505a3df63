/*
 * Declares the Qt-backed implementation of the Dialogs service, whose overrides each open a modal
 * window over the current dialogParent(). It also declares dialogIcon, which maps a DialogIcon to
 * the style's standard icon and gives a null icon for None.
 */
#pragma once

#include "app/Dialogs.h"

// The Qt implementation of the dialog service.
class QtDialogs : public Dialogs {
public:
    // Returns the index of the clicked button, or dialog.cancelButton when the window is closed
    // any other way.
    int task(const TaskDialog &dialog) override;
    void message(const QString &text, DialogIcon icon, const QString &title) override;
    bool question(const QString &text, const QString &title, bool defaultYes, DialogIcon icon) override;
    std::optional<QString> input(const QString &title, const QString &label, const QString &value) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QStringList openFiles(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &path, const QString &filter) override;
    QString folder(const QString &title, const QString &folder) override;
    std::optional<QString> password(PasswordKind kind, const QString &title, const QString &text) override;
};

// Qt's standard icon for a dialog icon, for windows that show one.
class QIcon;
QIcon dialogIcon(DialogIcon icon);
