#pragma once

#include "patients/PatientQueries.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The patient search: finds patients by birth date, number or name beginning while the user types;
// Execute() returns the chosen patient's ID, -1 for none.
class TfrmSuchenPatient : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSuchenPatient(QWidget *parent = nullptr);

    qint64 Execute();

    // Runs the search for the text (as typing does).
    void search(const QString &text);
    // Makes a result row the selection.
    void selectRow(int row);
    qint64 selectedId() const { return m_id; }
    const QList<PatientQueries::PatientMatch> &matches() const { return m_matches; }

    QLabel *lbHeading = nullptr;
    QLabel *lbHinweis = nullptr;
    QLineEdit *eSuchen = nullptr;
    QTableWidget *sgErgebnis = nullptr;
    QLabel *lbAuswahl = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btAbbrechen = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearSelection();
    QList<PatientQueries::PatientMatch> m_matches;
    qint64 m_id = -1;
};
