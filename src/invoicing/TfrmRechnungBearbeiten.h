#pragma once

#include "invoicing/InvoiceEditor.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

// The invoice editor window: shows an InvoiceEditor and hands every user change to it.
class TfrmRechnungBearbeiten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRechnungBearbeiten(QWidget *parent = nullptr);
    ~TfrmRechnungBearbeiten() override;

    // invoiceId >= 0 loads that invoice, else a new one (for patientId when >= 0).
    void openInvoice(qint64 invoiceId, qint64 patientId = -1, const InvoiceOrderPrefill *order = nullptr);

    InvoiceEditor &editor() { return m_editor; }
    // "Speichern": finishes the cell being edited and saves; true when saved.
    bool saveInvoice();
    // A print item of " Drucken" ("Rechnung", "Rechnung B", "Rechnung C").
    void printInvoice(const QString &formName);
    void showAdditionalText();
    void pickPatient();
    void enterPatientNumber();
    void enterDiagnosisNumber();
    void showServiceCatalogue();
    void showDiagnosisCatalogue();
    void showHelp();
    void showDiagnosisHelp();
    void insertRow();
    void deleteRow();
    // The close query; true when the window may close.
    bool mayClose();
    bool closedWithClose() const { return m_closedWithClose; }

    // Controls, named as the program names them.
    QFrame *pnTitel;
    QLabel *lbProdukt;
    QLabel *lbTitel;
    QLabel *lbStatus;
    QFrame *pnKopf;
    QLineEdit *ePatientNr;
    QPushButton *btAuswahl;
    QLabel *lbPatientHinweis;
    QLabel *lbPatient;
    QLineEdit *eAnrede;
    QLineEdit *eName1;
    QLineEdit *eName2;
    QLineEdit *eStrasse;
    QLineEdit *ePLZ;
    QLineEdit *eOrt;
    QLineEdit *eRechnungsnummer;
    QLabel *lbZaehler;
    QLineEdit *eDatum;
    QLabel *lbBehandler;
    QComboBox *cbBehandler;
    QComboBox *cbAbrechnungsart;
    QFrame *pnDiagnose;
    QLineEdit *eDiagnoseNr;
    QToolButton *btDiagnosePlus;
    QPushButton *btDiagnosen;
    QPlainTextEdit *mDiagnose;
    QToolButton *btZeileEinfuegen;
    QToolButton *btZeileLoeschen;
    QPushButton *btLeistungen;
    QTableWidget *sgRP;
    QFrame *pnBetrag;
    QLabel *lbBetrag;
    QRadioButton *rbBar;
    QRadioButton *rbUeberweisung;
    QPushButton *btZusatztext;
    QPushButton *btDrucken;
    QMenu *pmDrucken;
    QPushButton *btHilfe;
    QPushButton *btSpeichern;
    QPushButton *btSchliessen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    void showHeader();
    void showGrid();
    void showCursor(int row, int column);
    void showTotals();
    void showModified(bool modified);
    void applyLock();
    void readDate();
    void cellEdited(int row, int column);
    void moveToNextCell();
    void rememberPlacement();

    InvoiceEditor m_editor;
    bool m_syncing = false;
    bool m_cursorMovedByEditor = false;
    bool m_closedWithClose = false;
    bool m_closing = false;
};
