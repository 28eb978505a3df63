#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Bitte Kennwort eingeben": title, explanation band, one masked entry.
class TfrmVKGetKennwort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKGetKennwort(QWidget *parent = nullptr);
    // An empty text keeps the design text.
    void setup(const QString &title, const QString &text);
    QString password() const;

private:
    QLabel *lbTitel;
    QLabel *lbText;
    QLineEdit *ePW;
};

// The database password window, asked when an encrypted practice opens.
class TfrmVKPasswordGetDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKPasswordGetDB(QWidget *parent = nullptr);
    void setup(const QString &title, const QString &practicePath);
    QString password() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lbTitle;
    QLabel *lbDataBase;
    QLineEdit *edPassword;
};

// "Kennwort ändern": new password and its repetition; OK only while both agree.
class TVKPasswordSetFRM : public QDialog {
    Q_OBJECT
public:
    explicit TVKPasswordSetFRM(QWidget *parent = nullptr);
    QString password() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateOk();
    QLineEdit *edPassword;
    QLineEdit *edPassword2;
    QPushButton *btOK;
};
