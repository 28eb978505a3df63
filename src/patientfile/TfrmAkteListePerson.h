#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// The letters filed in one patient's file, to pick one to open.
class TfrmAkteListePerson : public QDialog {
    Q_OBJECT
public:
    enum Column { ColId, ColTyp, ColDate, ColTitle, ColCategory };

    TfrmAkteListePerson(qint64 personId, const QString &caption, QWidget *parent = nullptr);

    // Runs the list modally; the chosen entry's ID, -1 when cancelled.
    static qint64 Execute(QWidget *parent, qint64 personId, const QString &caption);

    void loadList();
    // The selected row's entry ID, -1 without selection.
    qint64 selectedId() const;
    void deleteSelected();

    QTableWidget *grid;
    QPushButton *btOeffnen;
    QPushButton *btLoeschen;
    QPushButton *btAbbrechen;

private:
    void open();

    qint64 m_personId;
    qint64 m_chosen = -1;
};
