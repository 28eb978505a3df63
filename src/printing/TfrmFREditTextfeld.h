#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Changes the text of one view of the prepared pages (the change is not saved in the template).
class TfrmFREditTextfeld : public QDialog {
    Q_OBJECT
public:
    // label: "Textfeld:  " + the view's name ("Memo" shortened to "M").
    TfrmFREditTextfeld(const QString &label, const QString &text, QWidget *parent = nullptr);

    QString text() const;
    QLabel *lbTextfeld;
    QPlainTextEdit *meText;
    QLabel *lbHinweis;
    QPushButton *btOK;
    QPushButton *btAbbrechen;

    // The label for a view's name.
    static QString labelFor(const QString &viewName);
    // Runs the dialog; nullopt when cancelled.
    static std::optional<QString> edit(const QString &label, const QString &text, QWidget *parent);
};
