/*
 * Shows prepared list pages in a modal dialog with page stepping, printing and three zoom modes.
 * The caller composes pages into prepared() and then calls showPrepared(). That call runs the
 * window through the replaceable modal runner and clears the pages once the window closes.
 * updateControls() keeps the page buttons and the page count in step with the preview's signals.
 * An event filter on the toolbar keeps the zoom buttons right-aligned, and one on the preview's
 * viewport turns mouse clicks into zoom steps.
 */
#include "printing/TfrmVKQRPreview.h"

#include "printing/ReportOutput.h"
#include "printing/ReportPreview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the runner exists before first use and one runner serves every
// window. An empty runner means the default: maximise and exec().
TfrmVKQRPreview::ModalRunner &modalRunner()
{
    static TfrmVKQRPreview::ModalRunner runner;
    return runner;
}

QString pageCountText(int pages)
{
    // Two blanks sit before the unit, for example 1 gives " 1  Seite" and 3 gives " 3  Seiten".
    // Zero pages also takes the plural form.
    return pages == 1 ? QStringLiteral(" 1  Seite") : QStringLiteral(" ") + QString::number(pages) + QStringLiteral("  Seiten");
}

} // namespace

void TfrmVKQRPreview::setModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

TfrmVKQRPreview::TfrmVKQRPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmVKQRPreview"));
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("pnToolbar"));
    m_toolbar->setFixedHeight(36);
    btPrior = makeButton(QStringLiteral("btPrior"), QStringLiteral("vorherige Seite"), QString());
    btNext = makeButton(QStringLiteral("btNext"), QStringLiteral("nächste Seite"), QString());
    btPrint = makeButton(QStringLiteral("btPrint"), QStringLiteral("Drucken"), QString());
    btClose = makeButton(QStringLiteral("btClose"), QStringLiteral("Schließen"), QStringLiteral("Druckvorschau schließen ESC"));
    btZoomWidth = makeButton(QStringLiteral("btZoomWidth"), QStringLiteral("Zoom: Seitenbreite"), QString());
    btZoomPage = makeButton(QStringLiteral("btZoomPage"), QStringLiteral("Zoom: ganze Seite"), QString());
    btZoom100 = makeButton(QStringLiteral("btZoom100"), QStringLiteral("Zoom 100%"), QString());
    auto *left = new QHBoxLayout(m_toolbar);
    left->setContentsMargins(4, 3, 4, 3);
    left->setSpacing(2);
    for (QToolButton *b : {btPrior, btNext, btPrint, btClose})
        left->addWidget(b);
    // The stretch leaves the right side of the toolbar free for the zoom buttons. Those buttons
    // are children of the toolbar but stay out of this layout.
    left->addStretch(1);
    // The zoom buttons are placed by hand, right-aligned, on every resize.
    m_toolbar->installEventFilter(this);

    m_preview = new ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    // The preview paints straight from m_prepared, which lives as long as the window.
    m_preview->setReport(&m_prepared);
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    m_preview->viewport()->installEventFilter(this);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    m_statusPage = new QLabel(status);
    m_statusPage->setObjectName(QStringLiteral("StatusSeiten"));
    m_statusPage->setMinimumWidth(120);
    m_statusProgress = new QLabel(status);
    m_statusProgress->setObjectName(QStringLiteral("StatusFortschritt"));
    status->addWidget(m_statusPage);
    status->addWidget(m_statusProgress, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(status);
    resize(1000, 760);

    connect(btPrior, &QToolButton::clicked, this, &TfrmVKQRPreview::priorPage);
    connect(btNext, &QToolButton::clicked, this, &TfrmVKQRPreview::nextPage);
    connect(btPrint, &QToolButton::clicked, this, [this] { printList(); });
    connect(btClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(btZoomWidth, &QToolButton::clicked, this, [this] { m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth); });
    connect(btZoomPage, &QToolButton::clicked, this, [this] { m_preview->setZoomMode(ReportPreview::ZoomMode::WholePage); });
    connect(btZoom100, &QToolButton::clicked, this, [this] { m_preview->setZoomFactor(1.0); });
    connect(m_preview, &ReportPreview::currentPageChanged, this, &TfrmVKQRPreview::updateControls);
    connect(m_preview, &ReportPreview::pagesChanged, this, &TfrmVKQRPreview::updateControls);
    // With no pages yet, this hides the page and print buttons and shows the zero page count.
    updateControls();
}

TfrmVKQRPreview::~TfrmVKQRPreview() = default;

QToolButton *TfrmVKQRPreview::makeButton(const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(m_toolbar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TfrmVKQRPreview::showPrepared()
{
    // Refresh first so the preview knows the pages composed since construction; the page count and
    // button state below depend on it.
    m_preview->refresh();
    m_statusProgress->setText(QStringLiteral("100%"));
    updateControls();
    if (modalRunner())
        modalRunner()(*this);
    else {
        setWindowState(windowState() | Qt::WindowMaximized);
        exec();
    }
    // Closing frees the list's pages.
    m_preview->setReport(nullptr);
    m_prepared.clear();
}

void TfrmVKQRPreview::updateControls()
{
    const int pages = m_prepared.pageCount();
    // The page buttons appear only with more than one page, and print only with at least one.
    btPrior->setVisible(pages > 1);
    btNext->setVisible(pages > 1);
    btPrint->setVisible(pages > 0);
    btPrior->setEnabled(m_preview->currentPage() > 0);
    // For example, with 3 pages and page index 2 current, Next is disabled because 2 is not below
    // 3 − 1.
    btNext->setEnabled(m_preview->currentPage() < pages - 1);
    m_statusPage->setText(pageCountText(pages));
}

void TfrmVKQRPreview::priorPage()
{
    if (m_preview->currentPage() > 0)
        m_preview->setCurrentPage(m_preview->currentPage() - 1);
    updateControls();
}

void TfrmVKQRPreview::nextPage()
{
    // Bounds-checked here as well, so a direct call on the last page changes nothing.
    // updateControls() still runs.
    if (m_preview->currentPage() < m_prepared.pageCount() - 1)
        m_preview->setCurrentPage(m_preview->currentPage() + 1);
    updateControls();
}

bool TfrmVKQRPreview::printList()
{
    // With no pages nothing is printed and false comes back, as for a cancelled job.
    if (m_prepared.isEmpty())
        return false;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The preview stays locked while the pages are printed. The wait cursor is restored whatever
    // print returns.
    m_preview->setLocked(true);
    // Collated: every copy is one full run of the list.
    const bool printed = ReportOutput::print(m_prepared, *m_printer, PrintOptions{1, true, true});
    m_preview->setLocked(false);
    QGuiApplication::restoreOverrideCursor();
    return printed;
}

QString TfrmVKQRPreview::statusPageText() const
{
    return m_statusPage->text();
}

QString TfrmVKQRPreview::statusProgressText() const
{
    return m_statusProgress->text();
}

void TfrmVKQRPreview::layoutZoomButtons()
{
    // Centred vertically on the toolbar, using the height of btZoom100.
    const int y = (m_toolbar->height() - btZoom100->sizeHint().height()) / 2;
    int x = m_toolbar->width();
    const int gaps[] = {5, 2, 2};
    QToolButton *buttons[] = {btZoom100, btZoomPage, btZoomWidth};
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = buttons[i];
        b->resize(b->sizeHint());
        // Placement runs right to left from the toolbar's right edge. For example, with a width of
        // 1000 and buttons 80 wide, btZoom100 lands at 915, btZoomPage at 833 and btZoomWidth at
        // 751.
        x -= gaps[i] + b->width();
        b->move(x, y);
    }
}

bool TfrmVKQRPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layoutZoomButtons();
    if (watched == m_preview->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Left click zooms in by a tenth, right click zooms out.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Any other button gives a step of 0. Such a click is not consumed and goes on to the
        // default handling.
        const double step = mouse->button() == Qt::LeftButton ? 1.1 : mouse->button() == Qt::RightButton ? 1 / 1.1 : 0;
        if (step > 0) {
            // The step multiplies the zoom in effect, so a click also works after a fit-to-width
            // or whole-page mode.
            m_preview->setZoomFactor(m_preview->effectiveZoom() * step);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
