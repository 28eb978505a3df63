#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The greeting after a practice has been opened: the patients whose birthday is on the shown day
// (today at first), with buttons for the day before and after.
class TfrmGeburtstagsHinweis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGeburtstagsHinweis(QWidget *parent = nullptr);

    // Fills the list for today; true when there is someone to greet.
    bool prepare(const QDate &today = QDate::currentDate());
    // Shows the window modally only when someone has a birthday today.
    bool Execute();
    // Fills the list for the day; the number of patients.
    int fill(const QDate &day);
    QDate day() const { return m_day; }
    QStringList lines() const;

    QLabel *lbHeading = nullptr;
    QLabel *lbDatum = nullptr;
    QListWidget *lbGeburtstage = nullptr;
    QPushButton *btGestern = nullptr;
    QPushButton *btMorgen = nullptr;
    QPushButton *btOK = nullptr;

private:
    QDate m_day;
};
