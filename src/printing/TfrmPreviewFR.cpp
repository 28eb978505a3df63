/*
 * Shows a prepared report in a maximized modal preview where the user can print it, save it as
 * PDF, mail it, and change texts and check boxes on the prepared pages. The Show... entry points
 * set the mode, load a template or a built-in report, bind datasets to bands, prepare the pages
 * and, if they get that far, open the window through showModal. showPages then fits the tool bar
 * and the status bar to that mode. The invoice positions table is owned here and shared as the
 * dataset "RPos" with both the report and the variables. The constructor sets a busy cursor and a
 * wait notice, and finishWaiting removes them once, before any message and before the window
 * opens.
 */
#include "printing/TfrmPreviewFR.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbConnection.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "letters/MailHandOff.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/InvoicePositions.h"
#include "printing/ReportOutput.h"
#include "printing/TfrmFREditTextfeld.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// When a runner is set, showModal hands the dialog to it instead of maximizing it and calling
// exec().
TfrmPreviewFR::ModalRunner &modalRunner()
{
    static TfrmPreviewFR::ModalRunner runner;
    return runner;
}

enum class Glyph { Zoom100, ZoomWidth, ZoomPage, TextEdit, Close, Print, Pdf, Copies, Mail };

// Small drawn icons, so the tool bar needs no image files.
QIcon glyphIcon(Glyph glyph)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    p.setPen(QPen(ink, 1.6));
    auto page = [&p](const QRectF &r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
    };
    auto magnifier = [&p, &ink]() {
        p.setPen(QPen(ink, 1.8));
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.setPen(QPen(ink, 1.6));
    };
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    switch (glyph) {
    case Glyph::Zoom100:
        magnifier();
        p.drawText(QRectF(3, 3, 13, 13), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    case Glyph::ZoomWidth:
        magnifier();
        p.drawLine(QPointF(5, 9.5), QPointF(14, 9.5));
        p.drawLine(QPointF(5, 9.5), QPointF(7.5, 7));
        p.drawLine(QPointF(5, 9.5), QPointF(7.5, 12));
        p.drawLine(QPointF(14, 9.5), QPointF(11.5, 7));
        p.drawLine(QPointF(14, 9.5), QPointF(11.5, 12));
        break;
    case Glyph::ZoomPage:
        magnifier();
        p.drawRect(QRectF(7, 5.5, 5, 8));
        break;
    case Glyph::TextEdit:
        page(QRectF(3, 3, 13, 17));
        p.setPen(QPen(QColor(190, 90, 20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 19), QPointF(20, 6));
        break;
    case Glyph::Close:
        p.setPen(QPen(QColor(170, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::Print:
    case Glyph::Copies:
        page(QRectF(7, 2, 10, 8));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
        p.setBrush(Qt::NoBrush);
        page(QRectF(6, 15, 12, 7));
        break;
    case Glyph::Pdf:
        page(QRectF(4, 2, 16, 20));
        p.setPen(QColor(180, 20, 20));
        p.drawText(QRectF(4, 8, 16, 10), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    case Glyph::Mail:
        page(QRectF(2, 6, 20, 13));
        p.drawLine(QPointF(2, 6), QPointF(12, 14));
        p.drawLine(QPointF(22, 6), QPointF(12, 14));
        break;
    }
    return QIcon(pm);
}

QString pageCountText(int pages)
{
    // For example 1 gives " 1  Seite" and 3 gives " 3  Seiten".
    return pages == 1 ? QStringLiteral(" 1  Seite") : QStringLiteral(" ") + QString::number(pages) + QStringLiteral("  Seiten");
}
} // namespace

void TfrmPreviewFR::setModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

TfrmPreviewFR::TfrmPreviewFR(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPreviewFR"));
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Qt keeps override cursors on a stack, so this one needs exactly one matching
    // restoreOverrideCursor. m_waiting makes finishWaiting do that only once.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Prog().ShowWait(QStringLiteral("Druckvorschau wird erstellt"));
    m_waiting = true;

    m_positions = InvoicePositions::createTable();
    m_positions->open();
    // The positions table is wrapped as the dataset "RPos", so templates reach invoice positions
    // under that name.
    m_rdsRPos = std::make_unique<MemoryTableDataset>(m_positions.get(), QStringLiteral("RPos"));
    m_variables.setPositions(m_positions.get());
    m_report.addDataset(m_rdsRPos.get());
    m_report.setValueCallback([this](const QString &name) { return m_variables.value(name); });
    // The editor is held as a callable that handleClick uses, so it can be swapped for something
    // other than the dialog.
    m_textEditor = [this](const QString &label, const QString &text) {
        return TfrmFREditTextfeld::edit(label, text, this);
    };

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("pnToolbar"));
    m_toolbar->setFixedHeight(40);
    btClose = makeButton(QStringLiteral("btClose"), QStringLiteral(" Schließen"), QStringLiteral("Fenster schließen [ESC]"),
                         glyphIcon(Glyph::Close));
    btPrint = makeButton(QStringLiteral("btPrint"), QStringLiteral("Drucken"), QStringLiteral("Formular drucken"),
                         glyphIcon(Glyph::Print));
    btPrintCopies = makeButton(QStringLiteral("btPrintCopies"), QString(), QStringLiteral("Anzahl Kopien drucken"),
                               glyphIcon(Glyph::Copies));
    btPDF = makeButton(QStringLiteral("btPDF"), QStringLiteral("PDF"), QStringLiteral("Formular als PDF-Datei speichern"),
                       glyphIcon(Glyph::Pdf));
    btEMail = makeButton(QStringLiteral("btEMail"), QStringLiteral("E-Mail"), QStringLiteral("Rechnung per E-Mail versenden"),
                         glyphIcon(Glyph::Mail));
    btTextEdit = makeButton(QStringLiteral("btTextEdit"), QString(),
                            QStringLiteral("Formular-Texte bearbeiten\n\nWenn dieser Schalter eingedrückt ist, \n"
                                           "können Sie Texte direkt in der Druckvorschau anklicken und ändern.\n\n"
                                           "Diese Änderung gilt nur für den nachfolgenden Druck\nund wird nicht gespeichert."),
                            glyphIcon(Glyph::TextEdit));
    btTextEdit->setCheckable(true);
    btZoom100 = makeButton(QStringLiteral("btZoom100"), QString(), QStringLiteral("Zoom 100%"), glyphIcon(Glyph::Zoom100));
    btZoomWidth = makeButton(QStringLiteral("btZoomWidth"), QString(), QStringLiteral("Zoom Seitenbreite"),
                             glyphIcon(Glyph::ZoomWidth));
    btZoomPage = makeButton(QStringLiteral("btZoomPage"), QString(), QStringLiteral("Zoom ganze Seite"),
                            glyphIcon(Glyph::ZoomPage));
    // Its caption ("2x") is set once the practice's copies are known.
    btPrintCopies->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // btPrintCopies got a fixed 34-pixel width in makeButton because its caption was still empty.
    // Removing the limits lets it widen for the "2x" text that showPages sets.
    btPrintCopies->setMinimumWidth(0);
    btPrintCopies->setMaximumWidth(QWIDGETSIZE_MAX);
    btPrintCopies->setVisible(false);
    btEMail->setVisible(false);

    auto *left = new QHBoxLayout(m_toolbar);
    left->setContentsMargins(4, 3, 4, 3);
    left->setSpacing(2);
    for (QToolButton *b : {btClose, btPrint, btPrintCopies, btPDF, btEMail})
        left->addWidget(b);
    left->addStretch(1);
    // The zoom buttons and the text-edit toggle sit at fixed distances from the right edge.
    m_toolbar->installEventFilter(this);

    m_preview = new ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setReport(&m_report.prepared());

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusPage = new QLabel(QStringLiteral("Seite"), m_statusBar);
    m_statusPage->setObjectName(QStringLiteral("StatusSeite"));
    m_statusPage->setMinimumWidth(120);
    m_statusForm = new QLabel(QStringLiteral("Formular"), m_statusBar);
    m_statusForm->setObjectName(QStringLiteral("StatusFormular"));
    m_statusBar->addWidget(m_statusPage);
    m_statusBar->addWidget(m_statusForm, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_statusBar);
    resize(1000, 760);

    // Wheel events over the tool bar, its buttons and the status bar also come to eventFilter, so
    // the wheel scrolls the pages there as well.
    for (QWidget *w : m_toolbar->findChildren<QWidget *>())
        w->installEventFilter(this);
    m_statusBar->installEventFilter(this);

    connect(btClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(btPrint, &QToolButton::clicked, this, [this] { printOnce(); });
    connect(btPrintCopies, &QToolButton::clicked, this, [this] { printCopies(); });
    connect(btPDF, &QToolButton::clicked, this, [this] { exportPdf(); });
    connect(btEMail, &QToolButton::clicked, this, [this] { sendEMail(); });
    connect(btTextEdit, &QToolButton::toggled, this, &TfrmPreviewFR::setTextEditMode);
    connect(btZoom100, &QToolButton::clicked, this, &TfrmPreviewFR::zoom100);
    connect(btZoomWidth, &QToolButton::clicked, this, &TfrmPreviewFR::zoomWidth);
    connect(btZoomPage, &QToolButton::clicked, this, &TfrmPreviewFR::zoomPage);
    connect(m_preview, &ReportPreview::objectClicked, this, &TfrmPreviewFR::handleClick);
    // Keeps the page count current when the preview reports a change, for example after a text
    // edit.
    connect(m_preview, &ReportPreview::pagesChanged, this, [this] {
        m_statusPage->setText(pageCountText(m_report.prepared().pageCount()));
    });
}

TfrmPreviewFR::~TfrmPreviewFR()
{
    // If the window never reached showModal, the busy cursor and wait notice are still active and
    // are removed here.
    finishWaiting();
    m_positions->close();
}

QToolButton *TfrmPreviewFR::makeButton(const QString &name, const QString &caption, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(m_toolbar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    // Buttons without a caption are fixed at 34x34 pixels; captioned ones take the width their
    // text needs.
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(34);
    if (caption.isEmpty())
        b->setFixedWidth(34);
    return b;
}

bool TfrmPreviewFR::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layoutRightButtons();
    // A wheel event over any watched widget is consumed after scrolling the pages, so the widget
    // does not handle it as well.
    if (event->type() == QEvent::Wheel && watched != m_preview->viewport()) {
        scrollPages(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreviewFR::layoutRightButtons()
{
    // For example, with a 40-pixel tool bar and 1000 pixels width, and 34-pixel buttons: y is 3,
    // Zoom Page sits at x 961, Zoom Width at 925, Zoom 100 at 889, and the text-edit toggle at
    // 850, 5 pixels further apart.
    const int y = (m_toolbar->height() - btZoomPage->height()) / 2;
    int x = m_toolbar->width() - 5 - btZoomPage->width();
    btZoomPage->move(x, y);
    x -= 2 + btZoomWidth->width();
    btZoomWidth->move(x, y);
    x -= 2 + btZoom100->width();
    btZoom100->move(x, y);
    x -= 5 + btTextEdit->width();
    btTextEdit->move(x, y);
}

void TfrmPreviewFR::wheelEvent(QWheelEvent *event)
{
    scrollPages(event);
}

void TfrmPreviewFR::scrollPages(QWheelEvent *event)
{
    // The wheel scrolls the pages wherever the mouse is in the window.
    QScrollBar *bar = m_preview->verticalScrollBar();
    // Each full wheel notch (angleDelta 120) moves three single steps, upwards for a positive
    // delta. Because the division is by integers, a delta below 120 moves nothing.
    bar->setValue(bar->value() - event->angleDelta().y() / 120 * bar->singleStep() * 3);
    event->accept();
}

QPrinter &TfrmPreviewFR::printer()
{
    // The printer is created on the first print and then reused, so choices made in the print
    // dialog carry over to later prints in the same window.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TfrmPreviewFR::zoomWidth()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
}

void TfrmPreviewFR::zoomPage()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::WholePage);
}

void TfrmPreviewFR::zoom100()
{
    // Sets the factor before the mode, so the default mode starts at 100%.
    m_preview->setZoomFactor(1.0);
    m_preview->setZoomMode(ReportPreview::ZoomMode::Default);
}

void TfrmPreviewFR::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

bool TfrmPreviewFR::loadTemplate(const QString &path)
{
    // The path is stored even if loading fails, so the status bar still names the file.
    m_templatePath = path;
    if (m_report.loadFromFile(path))
        return true;
    // The busy cursor and wait notice are removed first, so the error message is not shown under
    // them.
    finishWaiting();
    dialogs().message(m_report.errorText(), DialogIcon::Error);
    return false;
}

void TfrmPreviewFR::bindJobDataset(ReportDataset *dataset)
{
    // A null dataset clears the job dataset in the variables and adds nothing to the report.
    m_rdsDataset1 = dataset;
    m_variables.setJobDataset(dataset);
    if (!dataset)
        return;
    m_report.addDataset(dataset);
    // Patient forms print the patient of the row being printed.
    auto loadPatient = [dataset] {
        if (dataset->isOpen() && dataset->hasField(QStringLiteral("ID")))
            FillPatientRecord(dataset->value(QStringLiteral("ID")).toLongLong());
    };
    // Loading the patient on both first() and next() keeps the global patient record in step with
    // the current row while the report walks the dataset.
    dataset->setOnFirst(loadPatient);
    dataset->setOnNext(loadPatient);
}

void TfrmPreviewFR::loadInvoiceForPrint(qint64 invoiceId)
{
    QString error;
    if (!InvoicePositions::loadInvoice(dmData().DataBase, invoiceId, *m_positions, &error)) {
        // If loading fails, the table is still rewound and the form is prepared with whatever it
        // holds, with no message.
        m_positions->first();
        return;
    }
    m_positions->first();
    // Loading can succeed and still return a warning text, which is shown after the busy state
    // ends.
    if (!error.isEmpty()) {
        finishWaiting();
        dialogs().message(error, DialogIcon::Warning);
    }
}

void TfrmPreviewFR::ShowList(ReportDataset *dataset, const QString &builtinName)
{
    m_mode = Mode::List;
    setCaption(QStringLiteral(" Druckvorschau"));
    m_templatePath.clear();
    m_report.loadBuiltin(builtinName);
    bindJobDataset(dataset);
    // Binds the dataset to the first of these band names that the built-in report has; the order
    // decides which band wins if more than one exists.
    if (dataset)
        for (const char *band : {"Rechnungsliste", "Verzeichnis", "Kalender"})
            if (m_report.bindBand(QString::fromLatin1(band), dataset))
                break;
    if (dataset && dataset->isOpen())
        dataset->first();
    m_report.prepare(true);
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    showPages();
    showModal();
}

void TfrmPreviewFR::ShowRecordForm(const QString &title, const QString &templatePath, std::optional<qint64> patientId)
{
    m_mode = Mode::RecordForm;
    m_title = title;
    setCaption(QStringLiteral("Druckvorschau: ") + title);
    // Without a patient, the global patient and doctor records are reset, so no earlier patient's
    // data reaches the form.
    if (patientId) {
        FillPatientRecord(*patientId);
    } else {
        Patient().Reset();
        Arzt().Reset();
    }
    // If the template fails to load, the window still opens, with no pages.
    if (loadTemplate(templatePath))
        m_report.prepare(true);
    m_preview->setZoomMode(ReportPreview::ZoomMode::WholePage);
    showPages();
    showModal();
}

void TfrmPreviewFR::ShowPatientForm(ReportDataset *dataset, const QString &title, const QString &templatePath)
{
    m_mode = Mode::PatientForm;
    m_title = title;
    setCaption(QStringLiteral("Druckvorschau: ") + title);
    bindJobDataset(dataset);
    if (loadTemplate(templatePath) && dataset) {
        m_report.bindBand(QStringLiteral("Patientendaten"), dataset);
        // The preview is detached while the pages are rebuilt and attached again afterwards. The
        // pages are cleared once and each row is prepared with prepare(false) into the same pages.
        m_preview->setReport(nullptr);
        m_report.prepared().clear();
        // A bound band walks the rows itself (one pass); without it each row gets its own form.
        for (dataset->first(); !dataset->eof();) {
            if (!m_report.prepare(false))
                break;
            // After a bound band has walked all rows, the dataset is already at eof, so next() is
            // skipped and the loop ends after one pass.
            if (!dataset->eof())
                dataset->next();
        }
        m_preview->setReport(&m_report.prepared());
    }
    m_preview->setZoomMode(ReportPreview::ZoomMode::WholePage);
    showPages();
    showModal();
}

void TfrmPreviewFR::ShowInvoice(const QString &title, const QString &templatePath, qint64 invoiceId)
{
    m_mode = Mode::Invoice;
    m_title = title;
    m_invoiceId = invoiceId;
    setCaption(QStringLiteral("Druckvorschau: ") + title);
    if (loadTemplate(templatePath)) {
        m_report.bindBand(QStringLiteral("Rechnungspositionen"), m_rdsRPos.get());
        loadInvoiceForPrint(invoiceId);
        m_preview->setReport(nullptr);
        m_report.prepare(true);
        m_preview->setReport(&m_report.prepared());
    }
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    showPages();
    showModal();
}

void TfrmPreviewFR::ShowInvoiceBatch(ReportDataset *dataset, const QString &title, const QString &templatePath)
{
    m_mode = Mode::InvoiceBatch;
    m_title = title;
    setCaption(QStringLiteral("Druckvorschau ") + title);
    // A missing template file, a missing dataset or a load failure end here without opening the
    // window; only a failed load shows a message.
    if (!dataset || !QFileInfo(templatePath).isFile() || !loadTemplate(templatePath)) {
        finishWaiting();
        return;
    }
    // Only the variables get the job dataset; it is not added to the report, whose bands read the
    // positions in "RPos".
    m_variables.setJobDataset(dataset);
    m_report.bindBand(QStringLiteral("Rechnungspositionen"), m_rdsRPos.get());
    m_preview->setReport(nullptr);
    m_report.prepared().clear();
    m_batchIds.clear();
    for (dataset->first(); dataset->isOpen() && !dataset->eof(); dataset->next()) {
        const qint64 id = dataset->value(QStringLiteral("ID")).toLongLong();
        // The wait notice names the invoice being prepared, for example "Rechnung 1017".
        Prog().ShowWait(QStringLiteral("Rechnung ") + dataset->value(QStringLiteral("Rechnungsnummer")).toString());
        loadInvoiceForPrint(id);
        if (!m_report.prepare(false))
            break;
        // Ids below zero are still printed but are not kept for marking as printed.
        if (id >= 0)
            m_batchIds << id;
    }
    Prog().HideWait();
    m_preview->setReport(&m_report.prepared());
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    showPages();
    showModal();
}

void TfrmPreviewFR::showPages()
{
    const bool invoice = m_mode == Mode::Invoice || m_mode == Mode::InvoiceBatch;
    // For example, with 2 invoice copies the button reads "2x" and shows only in the two invoice
    // modes; with 1 it stays hidden.
    const int copies = Praxis().Rechnungskopien;
    btPrintCopies->setText(QString::number(copies) + QLatin1Char('x'));
    btPrintCopies->setVisible(invoice && copies > 1);
    // E-mail is offered only for a single invoice, because sendEMail works on the current invoice
    // and patient.
    btEMail->setVisible(m_mode == Mode::Invoice);
    m_preview->refresh();
    m_statusPage->setText(pageCountText(m_report.prepared().pageCount()));
    // Built-in lists clear the template path, so the status bar then shows "Formular:  " with no
    // name.
    m_statusForm->setText(QStringLiteral("Formular:  ") + (m_templatePath.isEmpty() ? QString() : QFileInfo(m_templatePath).fileName()));
}

void TfrmPreviewFR::finishWaiting()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    Prog().HideWait();
    QGuiApplication::restoreOverrideCursor();
}

void TfrmPreviewFR::showModal()
{
    finishWaiting();
    // The busy state has already been ended above, so the runner or the dialog starts with the
    // normal cursor.
    if (modalRunner()) {
        modalRunner()(*this);
        return;
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

QString TfrmPreviewFR::statusPageText() const
{
    return m_statusPage->text();
}

QString TfrmPreviewFR::statusFormText() const
{
    return m_statusForm->text();
}

bool TfrmPreviewFR::printPages(int copies, bool showDialog)
{
    // The preview is locked while the pages are printed and unlocked afterwards, whatever the
    // result.
    m_preview->setLocked(true);
    const bool printed = ReportOutput::print(m_report.prepared(), printer(), PrintOptions{copies, false, showDialog});
    // Only what went to the printer counts as printed: a cancelled dialog leaves the invoice open.
    if (printed)
        markPrinted();
    m_preview->setLocked(false);
    return printed;
}

bool TfrmPreviewFR::printOnce()
{
    // A single print shows the print dialog, where copies and printer can still be chosen.
    return printPages(1, true);
}

bool TfrmPreviewFR::printCopies()
{
    // Prints the practice's number of invoice copies without a dialog; a setting of 0 or less
    // still prints one copy.
    return printPages(qMax(1, Praxis().Rechnungskopien), false);
}

void TfrmPreviewFR::markPrinted()
{
    QList<qint64> ids;
    // Only the two invoice modes have ids; list and form modes leave the list empty and nothing is
    // updated.
    if (m_mode == Mode::Invoice)
        ids << m_invoiceId;
    else if (m_mode == Mode::InvoiceBatch)
        ids = m_batchIds;
    if (ids.isEmpty())
        return;
    try {
        // a batch is marked whole or not at all
        DbTransaction tx(dmData().DataBase);
        DbQuery q(dmData().DataBase, QStringLiteral("UPDATE rechnungen SET Druck=1 WHERE ID=:ID"));
        // One prepared statement is bound and run again for each id.
        for (const qint64 id : ids) {
            q.bind(QStringLiteral("ID"), id);
            q.exec();
        }
        q.close();
        tx.commit();
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error);
    }
}

QString TfrmPreviewFR::exportPdf()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    PdfOptions options;
    options.title = m_title;
    options.author = Praxis().Name1;
    options.creator = Prog().ProgramTitle;
    options.showDialog = true;
    options.openAfterExport = true;
    // The suggested file goes to the user's Documents folder, named after the current invoice's
    // number.
    const QString written = ReportOutput::exportPdf(m_report.prepared(), QDir(folder).filePath(pdfFileName(Rechnung().Rechnungsnummer)), options);
    if (!written.isEmpty())
        accept();
    return written;
}

namespace {
// Invoice numbers are typed by the user: nothing of them may reach out of the folder.
QString fileNameOf(QString name)
{
    // Path separators, the other characters Windows forbids in file names, and control characters
    // each become '_'. For example "A/17:3" gives "A_17_3".
    for (QChar &c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    return name;
}
} // namespace

QString TfrmPreviewFR::pdfFileName(const QString &invoiceNumber)
{
    return fileNameOf(QStringLiteral("Rechnung ") + invoiceNumber + QStringLiteral(".pdf"));
}

QString TfrmPreviewFR::invoiceMailFileName(const QString &invoiceNumber)
{
    // The mail attachment also turns spaces into '_': "12 B" gives "Rechnung_12_B.pdf".
    return fileNameOf(QStringLiteral("Rechnung_") + invoiceNumber + QStringLiteral(".pdf")).replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString TfrmPreviewFR::invoiceMailBody()
{
    const TVKPatient &patient = Patient();
    const TVKPraxis &praxis = Praxis();
    const QString gap = QStringLiteral("\n\n");
    // Parts are joined by blank lines: the recipient, the salutation with a comma, two fixed
    // sentences, the closing, and the practice's name, address, contact line and web address.
    return patient.FieldValue(QStringLiteral("Empfaenger")) + gap + patient.FieldValue(QStringLiteral("Briefanrede"))
           + QLatin1Char(',') + gap
           + QStringLiteral("in der Anlage zur dieser E-Mail erhalten Sie Ihre Rechnung als PDF-Datei zum Ausdrucken.") + gap
           + QStringLiteral("Bitte überweisen Sie den Betrag auf das angegebene Konto.") + gap
           + QStringLiteral("Mit freundlichen Grüßen") + gap + praxis.Name1 + gap
           + praxis.FieldValue(QStringLiteral("Postanschrift")) + gap + praxis.FieldValue(QStringLiteral("TelFaxMail")) + gap
           + praxis.Internet;
}

void TfrmPreviewFR::sendEMail()
{
    // Only a single invoice can be mailed; batch and other modes return at once.
    if (m_mode != Mode::Invoice)
        return;
    TaskDialog ask;
    ask.title = Prog().ProgramTitle;
    ask.instruction = QStringLiteral("Rechnung per E-Mail senden");
    ask.content = QStringLiteral("Möchten Sie die Rechnung über Ihr Standard E-Mailprogramm versenden.<BR><BR><B>Adresse des "
                                 "Empfängers:<BR>")
                  + Patient().EMail.toHtmlEscaped() + QStringLiteral("</B><BR><BR>")
                  + QStringLiteral("Je nach Einstellungen des E-Mailprogramms wird die Mail direkt verschickt oder zunächt "
                                   "in den Postausgang gelegt.");
    ask.icon = DialogIcon::Question;
    ask.buttons = {QStringLiteral("E-Mail senden"), QStringLiteral("Abbrechen")};
    // The cancel button is both the default and the escape choice, so only an explicit click on
    // "E-Mail senden" (index 0) continues.
    ask.defaultButton = 1;
    ask.cancelButton = 1;
    if (dialogs().task(ask) != 0)
        return;

    const QString folder = Prog().TempFolder.isEmpty() ? QDir::tempPath() : Prog().TempFolder;
    const QString path = QDir(folder).filePath(invoiceMailFileName(Rechnung().Rechnungsnummer));
    // An older file with the same name is removed first, so the exists() check below sees only
    // this write.
    QFile::remove(path);
    PdfOptions options;
    options.title = QStringLiteral("Rechnung");
    options.subject = QStringLiteral("Rechnung");
    options.author = Praxis().Name1;
    options.creator = Prog().ProgramTitle;
    ReportOutput::writePdf(m_report.prepared(), path, options);
    // If no PDF was written, no mail is sent, but the file is still removed and the preview
    // closes.
    if (QFileInfo::exists(path))
        SendMail(QStringLiteral("Rechnung ") + Rechnung().Rechnungsnummer, invoiceMailBody(), path, true,
                 Patient().EMail, QString(), QString(), QString());
    QFile::remove(path);
    accept();
}

void TfrmPreviewFR::setTextEditMode(bool on)
{
    // When called with a state that differs from the button, it only sets the button. Its toggled
    // signal calls this again with matching states, so the note below is shown only once.
    if (btTextEdit->isChecked() != on) {
        btTextEdit->setChecked(on); // comes back here through toggled
        return;
    }
    // Turning the mode off needs nothing more; handleClick reads the button state on each click.
    if (!on)
        return;
    TaskDialog note;
    note.title = QStringLiteral("Druckvorschau");
    note.instruction = QStringLiteral("Ausdruck anpassen");
    note.content = QStringLiteral("<b>Der Bearbeitungsmodus wurde aktiviert.</b><br><br>Sie können jetzt kleine Änderungen "
                                  "am Ausdruckergebnis vornehmen, indem Sie direkt in der Druckvorschau Texte anklicken und "
                                  "ändern.<br><br>Diese Änderung gilt nur für den nachfolgenden Druck und wird nicht "
                                  "gespeichert.");
    note.icon = DialogIcon::Information;
    dialogs().task(note);
}

void TfrmPreviewFR::handleClick(const ReportClick &click)
{
    PreparedReport &pages = m_report.prepared();
    if (click.kind == ObjectKind::CheckBox) {
        const bool was = click.checked;
        // Check boxes sharing a positive tag form a group with at most one ticked.
        if (click.tag > 0) {
            QList<BoxRef> group = click.siblings;
            group << click.box;
            for (const BoxRef &ref : group) {
                const PreparedBox *box = pages.box(ref);
                // Siblings are checked again against the prepared pages, so only existing check
                // boxes with the same tag are cleared.
                if (box && box->kind == ObjectKind::CheckBox && box->tag == click.tag)
                    m_preview->setBoxChecked(ref, false);
            }
        }
        m_preview->setBoxChecked(click.box, !was);
        return;
    }
    if (click.kind != ObjectKind::Text)
        return;
    // Texts can be edited with Ctrl+click at any time, or with a plain click while the edit toggle
    // is on.
    if (!(click.modifiers & Qt::ControlModifier) && !btTextEdit->isChecked())
        return;
    // A cancelled editor leaves the text unchanged; changes go only to the prepared pages, never
    // to the template.
    if (const std::optional<QString> text = m_textEditor(TfrmFREditTextfeld::labelFor(click.name), click.text))
        m_preview->setBoxText(click.box, *text);
}
