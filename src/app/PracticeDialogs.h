#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Praxis auswählen": the practices of the data folder.
class TfrmDBSelect : public QDialog {
    Q_OBJECT
public:
    // newPractice runs the new-practice step and tells whether a practice was created.
    TfrmDBSelect(const QString &dataFolder, std::function<bool()> newPractice, QWidget *parent = nullptr);
    // The chosen practice's name after OK.
    QString selectedName() const;
    void rebuild();

    // The commands of the buttons and the pop-up menu, callable without a click.
    void newDatabase();
    void deleteDatabase();
    void showNetwork();
    void showDataFolder();

private:
    void selectionChanged();
    void chooseIfPossible();
    QString m_dataFolder;
    std::function<bool()> m_newPractice;
    QTreeWidget *tvFormu;
    QPushButton *btOK;
    QMenu *m_popup;
    QAction *m_popupSelect;
    QAction *m_popupDelete;
};

// "Neue Praxis anlegen": the name of a new practice, or a proposed one that cannot be changed.
class TfrmDBNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBNew(const QString &proposedName = QString(), QWidget *parent = nullptr);
    // The entered name; empty counts as cancelled.
    QString name() const;

private:
    QLineEdit *edDBName;
    QPushButton *btOK;
};

// Seams through which the practice windows are run, replaceable in tests.
struct PracticeWindows {
    // Returns the chosen practice name, empty when cancelled.
    std::function<QString(const QString &dataFolder, std::function<bool()> newPractice)> choose;
    // Returns the new practice name, empty when cancelled.
    std::function<QString(const QString &proposedName)> askNewName;
};
PracticeWindows &practiceWindows();
