#pragma once

#include "printing/MemoryTable.h"
#include "printing/Report.h"
#include "printing/ReportPreview.h"
#include "printing/ReportVariables.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPrinter;
class QStatusBar;
class QToolButton;
class QWidget;

// The print preview every template-based print job runs through: loads the template, binds the data,
// prepares the pages and shows them with print, copies, PDF, e-mail and a text-edit mode. A job
// creates the window, calls one entry operation (which returns when the window closes) and frees it.
class TfrmPreviewFR : public QDialog {
    Q_OBJECT
public:
    enum class Mode { None, List, RecordForm, PatientForm, Invoice, InvoiceBatch };

    explicit TfrmPreviewFR(QWidget *parent = nullptr);
    ~TfrmPreviewFR() override;

    // Entry operations. The job's dataset is not owned; the job opens and closes it.
    // List: built-in template; band "Rechnungsliste", else "Verzeichnis", else "Kalender" walks the dataset.
    void ShowList(ReportDataset *dataset, const QString &builtinName);
    // A form for one patient (or none: the patient record is cleared).
    void ShowRecordForm(const QString &title, const QString &templatePath, std::optional<qint64> patientId);
    // A form per selected patient (band "Patientendaten" walks the dataset; without it one form per row).
    void ShowPatientForm(ReportDataset *dataset, const QString &title, const QString &templatePath);
    // One invoice; band "Rechnungspositionen" walks its positions.
    void ShowInvoice(const QString &title, const QString &templatePath, qint64 invoiceId);
    // Every invoice of the dataset (fields ID and Rechnungsnummer) one after the other. A missing
    // template returns at once without showing the window.
    void ShowInvoiceBatch(ReportDataset *dataset, const QString &title, const QString &templatePath);

    // Shows the window modally; tests replace it (nullptr restores the default).
    using ModalRunner = std::function<void(TfrmPreviewFR &window)>;
    static void setModalRunner(ModalRunner runner);
    // Asks for a view's new text; nullopt when cancelled. Defaults to TfrmFREditTextfeld.
    using TextEditor = std::function<std::optional<QString>(const QString &label, const QString &text)>;
    void setTextEditor(TextEditor editor) { m_textEditor = std::move(editor); }

    // What the buttons do.
    void zoomWidth();
    void zoomPage();
    void zoom100();
    // Prints once with the printer dialog, or the practice's invoice copies without it; an invoice
    // (or the invoices of a batch) is marked printed once the pages went to the printer.
    bool printOnce();
    bool printCopies();
    // PDF with the file dialog, opened afterwards; the window closes once a file was written.
    QString exportPdf();
    // Single invoice: asks, writes the PDF to the temporary folder, hands it to the mail program,
    // deletes it and closes the window.
    void sendEMail();
    void setTextEditMode(bool on);
    void handleClick(const ReportClick &click);

    Mode mode() const { return m_mode; }
    Report &report() { return m_report; }
    ReportVariables &variables() { return m_variables; }
    MemoryTable &tbRPos() { return *m_positions; }
    ReportPreview *preview() const { return m_preview; }
    QPrinter &printer();
    QString templatePath() const { return m_templatePath; }
    QString statusPageText() const;
    QString statusFormText() const;

    // The mail body of an invoice e-mail from the current print records.
    static QString invoiceMailBody();
    // "Rechnung_" + number + ".pdf" with blanks (and anything a file name cannot hold) as "_".
    static QString invoiceMailFileName(const QString &invoiceNumber);
    // The name btPDF proposes: "Rechnung " + number + ".pdf" (anything a file name cannot hold as "_").
    static QString pdfFileName(const QString &invoiceNumber);

    QToolButton *btZoom100;
    QToolButton *btZoomWidth;
    QToolButton *btZoomPage;
    QToolButton *btClose;
    QToolButton *btPrint;
    QToolButton *btPDF;
    QToolButton *btPrintCopies;
    QToolButton *btTextEdit;
    QToolButton *btEMail;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QToolButton *makeButton(const QString &name, const QString &caption, const QString &hint, const QIcon &icon);
    void layoutRightButtons();
    void scrollPages(QWheelEvent *event);
    bool loadTemplate(const QString &path);
    void setCaption(const QString &caption);
    void bindJobDataset(ReportDataset *dataset);
    void loadInvoiceForPrint(qint64 invoiceId);
    void showPages();
    void showModal();
    void finishWaiting();
    bool printPages(int copies, bool showDialog);
    void markPrinted();

    Mode m_mode = Mode::None;
    Report m_report;
    ReportVariables m_variables;
    std::unique_ptr<MemoryTable> m_positions;
    std::unique_ptr<MemoryTableDataset> m_rdsRPos;
    ReportDataset *m_rdsDataset1 = nullptr;
    QString m_templatePath;
    QString m_title;
    qint64 m_invoiceId = -1;
    QList<qint64> m_batchIds;
    std::unique_ptr<QPrinter> m_printer;
    TextEditor m_textEditor;
    bool m_waiting = false;

    QWidget *m_toolbar;
    ReportPreview *m_preview;
    QStatusBar *m_statusBar;
    QLabel *m_statusPage;
    QLabel *m_statusForm;
};
