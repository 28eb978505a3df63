#pragma once

#include "patients/PatientRules.h"

#include <QDialog>

class DbDataset;
class DbFieldBinder;
class DbNavigator;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The "Patientendatenblatt": one patient of the data module's patient table, entered, looked at and
// changed, with the patient's invoices, patient file, forms and e-mail. The window moves through the
// same table, so the main window's list stands on the patient last shown when it closes.
class TfrmPatientendaten : public QDialog {
    Q_OBJECT
public:
    enum PageIndex { PageHauptdaten = 0, PageGesundheit = 1, PageAkte = 2, PageRechnungen = 3 };

    explicit TfrmPatientendaten(QWidget *parent = nullptr);
    ~TfrmPatientendaten() override;

    // Loads the file categories, refreshes, runs the window; true when closed with " Schließen".
    bool Execute();
    // Everything Execute() does before the modal loop (tests run the window without it).
    void prepare();

    void RefreshHeader();
    void RefreshAll();
    void LoadFileList();
    void LoadInvoiceList();

    // Pending changes: saved or discarded after asking (title: program title or "Datenbank"); false
    // when saving failed. postPending() saves without asking.
    bool askSaveChanges(const QString &title);
    bool postPending();
    // The key handling of the window; true when the key was used.
    bool handleKey(int key);

    // Commands.
    void searchCommand();
    void emailCommand();
    void showInvoiceCommand();
    void cancelInvoiceCommand();
    void newInvoiceCommand();
    void invoiceOverviewCommand();
    void showFileEntryCommand();
    void deleteFileEntryCommand();
    void notesCommand();
    void letterCommand();
    void orderCommand();
    void pictureEntryCommand();
    void fileEntryCommand();
    void scanCommand();
    void printCommand(const QString &entry);
    // The picture: from a file (false when it could not be read), deleted, saved to a file.
    bool insertPicture(const QString &path);
    void insertPictureCommand();
    void deletePicture();
    void savePictureAs();
    // Files dropped from the desktop on the page shown.
    void dropFiles(const QStringList &paths);
    // Birth-date normalisation of the entry text (as Enter does).
    void normaliseBirthDate();

    qint64 patientId() const;

    // Controls, named as the program names them.
    QWidget *pnTitle = nullptr;
    QLabel *lbTitel = nullptr;
    QLabel *lbPatientNr = nullptr;
    QLabel *lbAlter = nullptr;
    QTabWidget *pgc = nullptr;
    DbNavigator *dbNav = nullptr;
    QPushButton *btSearch = nullptr;
    QPushButton *btPrint = nullptr;
    QPushButton *btClose = nullptr;

    QComboBox *dbAnrede = nullptr;
    QComboBox *dbTitel = nullptr;
    QComboBox *dbNamenszusatz = nullptr;
    QLineEdit *dbVorname = nullptr;
    QLineEdit *dbName = nullptr;
    QLineEdit *dbStrasse = nullptr;
    QLineEdit *dbPLZ = nullptr;
    QLineEdit *dbOrt = nullptr;
    QLineEdit *dbOrtsteil = nullptr;
    QLineEdit *dbGeburtstdatum = nullptr;
    QGroupBox *dbGeschlecht = nullptr;
    QRadioButton *rbMaennlich = nullptr;
    QRadioButton *rbWeiblich = nullptr;
    QLineEdit *dbTelefonPrivat = nullptr;
    QLineEdit *dbTelefonArbeit = nullptr;
    QLineEdit *dbTelefonMobil = nullptr;
    QLineEdit *dbFax = nullptr;
    QLineEdit *dbEMail = nullptr;
    QPushButton *btEmail = nullptr;
    QLineEdit *dbBeruf = nullptr;
    QComboBox *dbBriefanrede = nullptr;
    QLabel *lbHausarzt = nullptr;
    QComboBox *dbHausarztID = nullptr;
    QPushButton *btArztverzeichnis = nullptr;
    QLabel *lbVersicherung = nullptr;
    QComboBox *dbVersicherungID = nullptr;
    QPushButton *btVersicherungsverzeichnis = nullptr;
    QComboBox *dbAbrechnungsart = nullptr;
    QLineEdit *dbVersicherungsnummer = nullptr;
    QLineEdit *dbDatumAufnahme = nullptr;
    QLineEdit *DBEdit1 = nullptr;
    QLabel *dbBild = nullptr;
    QMenu *pmnuBild = nullptr;
    QMenu *pmnuPraxisdaten = nullptr;

    QPlainTextEdit *eDauerdiagnose = nullptr;
    QPlainTextEdit *eAllergien = nullptr;
    QPlainTextEdit *dbBemerkungen = nullptr;
    QLineEdit *eGroesse = nullptr;
    QLineEdit *eGewicht = nullptr;
    QLabel *lbBMI = nullptr;

    QTableWidget *sgAkte = nullptr;
    QComboBox *cbKategorie = nullptr;
    QLabel *lbAkteAnzahl = nullptr;
    QLabel *lbDocID = nullptr;
    QPushButton *btAkteAnzeigen = nullptr;
    QPushButton *btAkteDelete = nullptr;
    QPushButton *btAkteNotiz = nullptr;
    QPushButton *btAkteText = nullptr;
    QPushButton *btAkteRezept = nullptr;
    QPushButton *btAkteVerordnung = nullptr;
    QPushButton *btAkteBild = nullptr;
    QPushButton *btAkteDatei = nullptr;
    QPushButton *btAkteScan = nullptr;

    QTableWidget *sgRechnungen = nullptr;
    QLabel *lbSumme = nullptr;
    QPushButton *btRechnungNeu = nullptr;
    QPushButton *btRechnungDaten = nullptr;
    QPushButton *btRechnungStorno = nullptr;
    QPushButton *btRechnungslistePatient = nullptr;
    QComboBox *dbRGAnrede = nullptr;
    QLineEdit *dbRGName1 = nullptr;
    QLineEdit *dbRGName2 = nullptr;
    QLineEdit *dbRGStrasse = nullptr;
    QLineEdit *dbRGPLZ = nullptr;
    QLineEdit *dbRGOrt = nullptr;

    QMenu *pmnuPrint = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildUi();
    QWidget *buildMasterPage();
    QWidget *buildHealthPage();
    QWidget *buildFilePage();
    QWidget *buildInvoicePage();
    void buildMenus();
    void offerCommands();
    void bindFields();
    void loadLookups();
    void loadOwnControls();
    void loadPicture();
    void commitDate(QLineEdit *edit, const QString &field, bool quickEntry);
    void commitDates();
    bool beginEdit();
    void pageChanged(int index);
    void rowChanged();
    void fileRowSelected();
    void showDirectory(bool doctors);
    qint64 selectedInvoiceId(int *row = nullptr) const;
    qint64 selectedFileEntryId(QString *typ = nullptr) const;

    DbDataset *m_table = nullptr;
    DbFieldBinder *m_binder = nullptr;
    QByteArray m_pictureBytes;
    bool m_pictureShown = false;
    bool m_loading = false;
    bool m_leaving = false;
};
