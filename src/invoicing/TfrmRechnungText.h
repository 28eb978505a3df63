#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The additional texts of one invoice: the opening text above the positions and the closing text
// below them. "Übernehmen" accepts, "Abbrechen" rejects.
class TfrmRechnungText : public QDialog {
    Q_OBJECT
public:
    TfrmRechnungText(const QString &number, const QString &opening, const QString &closing, QWidget *parent = nullptr);

    QString opening() const;
    QString closing() const;

    QLabel *lbTitel;
    QPlainTextEdit *mEinleitungstext;
    QPlainTextEdit *mAbschlusstext;
    QPushButton *btUebernehmen;
    QPushButton *btAbbrechen;
};
