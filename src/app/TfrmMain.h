#pragma once

#include <QMainWindow>

class DatasetModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBox;

// The program's main window: the practice, patient and invoice pages, the side bar of commands,
// the status bar and the clock.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    enum Page { PracticePage = 0, PatientPage = 1, InvoicePage = 2 };

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;
    // The start-up steps that need the window; false when the program is to end (wrong program password).
    bool startUp();
    void RefreshStatus();
    void LoadPracticeSign();
    void showPage(Page page);
    Page currentPage() const;
    QLabel *statusPanel(int index) const { return m_panels[index]; }
    bool statusShowsLock() const { return m_lockShown; }
    bool statusShowsFilter() const { return m_filterShown; }

    // Commands, callable without a click.
    void SelectPractice();
    void PracticeSettings();
    void Backup();
    void CancelInvoice();
    void DeletePatient();
    void SearchInvoice();
    void SortPatients(const QString &indexName);
    void OpenCurrentInvoice();
    void NewInvoice();
    void NewInvoiceForPatient();
    void OpenPatient();
    void NewPatient();
    void SearchPatient();
    void PatientNotes();
    void Print();
    void RefreshPatients();
    void RefreshInvoices();
    // The clock line of the practice page.
    static QString clockText(const QDateTime &now);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildBar();
    void buildPages();
    void buildStatusBar();
    void attachModels();
    void updateStatusIcons();
    void tick();
    QAction *command(const QString &caption, std::function<void()> run);

    QStackedWidget *pgc = nullptr;
    QToolBox *IBar = nullptr;
    QMenu *m_viewMenu = nullptr;
    QLabel *lbDBName = nullptr;
    QLabel *ImPraxisschild = nullptr;
    QLabel *pnPraxBottom = nullptr;
    QTableView *dbgPatienten = nullptr;
    QTableView *dbgRechnungen = nullptr;
    QLineEdit *eSuchenRechnung = nullptr;
    QRadioButton *rbSortPatientName = nullptr;
    QRadioButton *rbSortPatientID = nullptr;
    QRadioButton *rbSortPatientGeb = nullptr;
    QTimer *Timer1 = nullptr;
    DatasetModel *m_patientModel = nullptr;
    DatasetModel *m_invoiceModel = nullptr;
    QLabel *m_panels[5] = {};
    QLabel *m_statusIcons = nullptr;
    bool m_lockShown = false;
    bool m_filterShown = false;
};
