/*
 * Builds and runs a modal form for one dialog page of a template, with a date, time or line editor
 * per field, each prefilled from the values passed in. Every editor gets a reader closure that
 * turns its content back into text. After the user accepts, the readers run in field order and
 * overwrite the map entries. Cancelling leaves the map untouched.
 */
#include "printing/ReportDialog.h"

#include "app/Dialogs.h"
#include "util/Dates.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace ReportDialog {

bool ask(const DialogPage &page, QMap<QString, QString> &values)
{
    // The dialog lives on the stack and parents every editor and layout, so all of them are
    // destroyed when ask returns.
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(page.caption.isEmpty() ? QStringLiteral("Angaben zum Formular") : page.caption);
    auto *form = new QFormLayout(&dialog);
    QList<std::function<QString()>> readers;
    // Each field appends exactly one reader, in field order, so readers[i] matches page.fields[i]
    // in the write-back loop below.
    for (const DialogField &f : page.fields) {
        const QString value = values.value(f.name);
        QWidget *editor = nullptr;
        switch (f.kind) {
        case DialogFieldKind::Date: {
            auto *e = new QDateEdit(&dialog);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            // A stored value that does not parse as dd.MM.yyyy, including an empty one, falls back
            // to today; an unparsable time falls back to 00:00.
            const QDate d = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
            e->setDate(d.isValid() ? d : QDate::currentDate());
            readers.append([e] { return DateText(e->date()); });
            editor = e;
            break;
        }
        case DialogFieldKind::Time: {
            auto *e = new QTimeEdit(&dialog);
            e->setDisplayFormat(QStringLiteral("HH:mm"));
            const QTime t = QTime::fromString(value, QStringLiteral("HH:mm"));
            e->setTime(t.isValid() ? t : QTime(0, 0));
            readers.append([e] { return e->time().toString(QStringLiteral("HH:mm")); });
            editor = e;
            break;
        }
        case DialogFieldKind::Text: {
            auto *e = new QLineEdit(value, &dialog);
            readers.append([e] { return e->text(); });
            editor = e;
            break;
        }
        }
        editor->setObjectName(f.name);
        form->addRow(f.label.isEmpty() ? f.name : f.label, editor);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The readers are only evaluated after exec, so they read the editors' final state.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < page.fields.size(); ++i)
        values.insert(page.fields.at(i).name, readers.at(i)());
    return true;
}

} // namespace ReportDialog
