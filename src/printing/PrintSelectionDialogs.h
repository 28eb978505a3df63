#pragma once

#include "printing/PrintJobs.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The date menu of the selection dialogs: a button whose entries set a from/to pair.
QToolButton *makeDateMenuButton(QWidget *parent, const QStringList &entries, QDateEdit *from, QDateEdit *to);
QDateEdit *makeDateEdit(QWidget *parent, const QString &name, const QDate &value);

// Journal and overview: date range, practitioner, status and (journal only) payment kind.
class TfrmPrintRechnungsjournal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintRechnungsjournal(bool overview, QWidget *parent = nullptr);
    JournalSelection selection() const;

    QLabel *lbUeberschrift;
    QDateEdit *eDatumVon;
    QDateEdit *eDatumBis;
    QToolButton *btDatum;
    QComboBox *cbBehandler;
    QComboBox *cbStatus;
    QComboBox *cbZahlungsweise;
    QPushButton *btWeiter;
    QPushButton *btAbbrechen;
};

// "Rechnungen drucken": current invoice, unprinted ones, a date or number range, and the form.
class TfrmPrintRechnungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintRechnungen(const QString &currentNumber, QWidget *parent = nullptr);
    InvoiceSelection selection() const;

    QRadioButton *rbAktuell;
    QRadioButton *rbUngedruckt;
    QRadioButton *rbDatum;
    QRadioButton *rbNummer;
    QDateEdit *eDatumVon;
    QDateEdit *eDatumBis;
    QToolButton *btDatum;
    QLineEdit *eNummerVon;
    QLineEdit *eNummerBis;
    QComboBox *cbFormular;
    QPushButton *btWeiter;
    QPushButton *btAbbrechen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Which patients a patient form is printed for.
class TfrmPrintPatientFormular : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintPatientFormular(const QString &job, QWidget *parent = nullptr);
    PatientSelection selection() const;

    QLabel *lbFormular;
    QGroupBox *gbPatienten;
    QComboBox *cbPatientengruppe;
    QLineEdit *ePatNrVon;
    QLineEdit *ePatNrBis;
    QLineEdit *eWohnort;
    QLineEdit *eHausarzt;
    QLineEdit *eVersicherung;
    QLineEdit *eGeburtsjahr;
    QComboBox *cbGebuehrengruppe;
    QPushButton *btWeiter;
    QPushButton *btAbbrechen;
};
