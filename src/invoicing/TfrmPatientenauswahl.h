#pragma once

#include <QDialog>
#include <memory>

class DatasetModel;
class DbDataset;
class QPushButton;
class QTableView;

// The invoice editor's patient picker: the practice's patients by name; "Auswählen" or a double
// click takes the current row, "Abbrechen" or Esc gives -1.
class TfrmPatientenauswahl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPatientenauswahl(QWidget *parent = nullptr);
    ~TfrmPatientenauswahl() override;

    // ID of the current row; -1 when the list is empty.
    qint64 currentPatientId() const;
    qint64 chosenId() const { return m_chosen; }

    QTableView *dbgPatienten;
    QPushButton *btAuswaehlen;
    QPushButton *btAbbrechen;

private:
    void choose();
    std::unique_ptr<DbDataset> m_patients;
    DatasetModel *m_model = nullptr;
    qint64 m_chosen = -1;
};
