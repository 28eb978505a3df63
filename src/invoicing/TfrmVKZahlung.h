#pragma once

#include "invoicing/PaymentControl.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Zahlungskontrolle": status, reminder dates and payment of the data module's current invoice.
class TfrmVKZahlung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKZahlung(QWidget *parent = nullptr);

    // Shows the current invoice (without running the window).
    void prepare();
    // prepare(), then modally; true when closed with "OK" after a change.
    bool Open();

    PaymentControl &control() { return m_control; }
    // What the buttons and fields do.
    void chooseStatus(int status);
    void printReminder();
    void pressOk();
    void showHelp();

    QLabel *lbRechnungsnummer;
    QLabel *lbDatum;
    QLabel *lbBetrag;
    QLabel *lbFaellig;
    QGroupBox *gbStatus;
    QComboBox *cbStatus;
    QPushButton *btHilfe;
    QGroupBox *gbMahnung;
    QLineEdit *eDatumM1;
    QLineEdit *eDatumM2;
    QLineEdit *eDatumM3;
    QPushButton *btMahnungDrucken;
    QGroupBox *gbZahlung;
    QLineEdit *eZahlungsdatum;
    QLabel *lbTeilzahlung;
    QLineEdit *eTeilzahlung;
    QLabel *lbStorniert;
    QPushButton *btOK;
    QPushButton *btAbbrechen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void showRow();
    void showStatusDependent();
    void commitDate(QLineEdit *edit);
    QString fieldOf(QLineEdit *edit) const;

    PaymentControl m_control;
    QList<QLineEdit *> m_dirty;
    bool m_result = false;
    bool m_syncing = false;
};
