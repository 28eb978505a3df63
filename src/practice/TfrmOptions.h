#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The practice settings dialog: practice address and bank data, invoice numbering, terms, fees and
// texts, letterhead, practitioners, the forms of the practice, a short statistics page and the
// tools menu (patient exchange, invoice export). It reloads the practice settings when it opens and
// writes them back on "OK"; "Abbrechen" leaves them as loaded. Other parts are reached through
// practiceSettingsHooks().
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *parent = nullptr);

    // What "OK" does before the dialog closes: the controls into the practice settings, Save, and
    // the program settings saved. False (nothing written) for a read-only practice.
    bool apply();
    // F6: lifts the lock of printed invoices for the rest of the run and turns the dialog red.
    void liftInvoiceLock();
    bool isRed() const { return m_red; }
    // "Formular bearbeiten" on the selected form.
    void editSelectedForm();
    void fillForms();

    // Page "Praxisdaten"
    QLineEdit *edName1, *edName2, *edStrasse, *edPLZ, *edOrt, *edTelefon, *edFax, *edEMail, *edInternet;
    QLineEdit *edSteuerNr, *edKontoInhaber, *edBank, *edIBAN, *edBIC, *edBLZ, *edBetriebNr;
    QLabel *imgPraxisschild;
    // Page "Rechnungen"
    QLineEdit *edNummerVorsatz;
    QSpinBox *edRNummer;
    QLabel *lbMuster;
    QComboBox *cbStandardabrechnungsart;
    QPushButton *btPreisgruppen;
    QSpinBox *edRZahlungszielTage, *edMZahlungszielTage, *edRechnungskopien;
    QLineEdit *edMahngebuehrM1, *edMahngebuehrM2, *edMahngebuehrM3;
    QLineEdit *edRechnungseinleitungstext, *edZahlungstextBAR;
    QPlainTextEdit *edZahlungstextUW;
    QCheckBox *cbDiagnosefeld;
    // Page "Formulare"
    QPlainTextEdit *edBriefkopf;
    QListWidget *lbFormulare;
    QPushButton *btFormularBearbeiten, *btFormularordner, *btFormularservice;
    // Page "Zusatzdaten"
    QLineEdit *edBehandler1, *edBehandler2, *edBehandler3;
    QPushButton *btZusatzfunktionen;
    QMenu *pmnuZusatzfunktionen;
    // Page "Info"
    QLabel *lbPatienten, *lbDokumente, *lbRechnungen, *lbDatenbankname, *lbDatenbankServer, *lbFormularordner;
    // Buttons
    QTabWidget *pcOptions;
    QPushButton *btDrucken, *btOK, *btAbbrechen;

private:
    QWidget *buildPracticePage();
    QWidget *buildInvoicePage();
    QWidget *buildFormsPage();
    QWidget *buildExtraPage();
    QWidget *buildInfoPage();
    void load();
    void fillBillingKinds();
    void fillStatistics();
    void updateSample();
    void updateEditButton();
    void paintRed();

    bool m_red = false;
};
