/*
 * Shows the pages of a PreparedReport one below the other, centred, with Gap pixels around and
 * between them, and handles scrolling, zoom, the current page, object clicks and page deletion.
 * Zoom feeds pixelsPerMm, and contentSize and pageRect turn that into scroll ranges and viewport
 * rectangles. Painting, hit testing and current-page tracking all go through pageRect, so they
 * agree on the layout. The report is borrowed, and refresh must follow outside changes so that
 * m_current is clamped and the scroll ranges are recomputed. m_locked refuses clicks, edits and
 * deletion.
 */
#include "printing/ReportPreview.h"

#include "printing/ReportPainter.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Pixel margin around the content and between pages; it does not scale with zoom.
const int Gap = 12;
}

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    // paintEvent fills only the page rectangles, so this grey window colour is the backdrop around
    // them.
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(p);
    // Scrolls 40 pixels per arrow step.
    verticalScrollBar()->setSingleStep(40);
}

void ReportPreview::setReport(PreparedReport *report)
{
    // The pointer is not owned, and null is allowed: pageCount then gives 0 and every page loop is
    // skipped.
    m_report = report;
    m_current = 0;
    refresh();
}

void ReportPreview::refresh()
{
    // Clamps after pages were removed: with current 4 and only 3 pages left, current becomes 2;
    // with none left it becomes 0.
    if (m_current >= pageCount())
        m_current = qMax(0, pageCount() - 1);
    updateScrollBars();
    viewport()->update();
    Q_EMIT pagesChanged();
}

int ReportPreview::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

// Combines the widest width and the tallest height, which may come from different pages. With no
// report, or an empty one, it falls back to 210 x 297 mm so the fitting zoom modes still have a
// base.
static QSizeF largestPage(const PreparedReport *report)
{
    QSizeF s(210, 297);
    if (report && !report->isEmpty()) {
        s = QSizeF(0, 0);
        for (const PreparedPage &p : report->pages)
            s = s.expandedTo(p.size);
    }
    return s;
}

double ReportPreview::effectiveZoom() const
{
    // Pixels per millimetre at zoom 1; at 96 dpi this is about 3.78.
    const double screenPerMm = logicalDpiX() / 25.4;
    const QSizeF page = largestPage(m_report);
    const QSize room = viewport()->size() - QSize(2 * Gap, 2 * Gap);
    switch (m_mode) {
    case ZoomMode::WholePage:
        // Takes the smaller of the width and height ratios so the whole page fits, never below
        // 0.05. For a 800 x 600 viewport at 96 dpi with A4, the room is 776 x 576, giving 0.978
        // and 0.513, so 0.513.
        return qMax(0.05, qMin(room.width() / (page.width() * screenPerMm), room.height() / (page.height() * screenPerMm)));
    case ZoomMode::PageWidth:
        // Leave room for the vertical scroll bar that this zoom always needs.
        return qMax(0.05, (room.width() - verticalScrollBar()->sizeHint().width()) / (page.width() * screenPerMm));
    case ZoomMode::Default:
        break;
    }
    // Default mode uses the stored factor unchanged.
    return m_factor;
}

double ReportPreview::pixelsPerMm() const
{
    // For example, zoom 0.5 at 96 dpi gives about 1.89 pixels per mm.
    return effectiveZoom() * logicalDpiX() / 25.4;
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    // New scroll ranges can move the view to another page. setCurrentPage then scrolls the kept
    // page back to the top.
    const int keep = m_current;
    updateScrollBars();
    setCurrentPage(keep);
    viewport()->update();
}

void ReportPreview::setZoomFactor(double factor)
{
    // The factor is clamped to 0.1 to 8. Switching to Default mode recomputes the layout and keeps
    // the page in view.
    m_factor = qBound(0.1, factor, 8.0);
    setZoomMode(ZoomMode::Default);
}

// Widest page plus 2*Gap, by Gap plus each truncated page height plus Gap. For two A4 pages at 1
// px/mm this gives 234 x 630.
QSize ReportPreview::contentSize() const
{
    const double ppm = pixelsPerMm();
    int w = 0;
    int h = Gap;
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF s = m_report->pages.at(i).size * ppm;
        w = qMax(w, int(s.width()));
        h += int(s.height()) + Gap;
    }
    return QSize(w + 2 * Gap, h);
}

QRect ReportPreview::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return QRect();
    const double ppm = pixelsPerMm();
    const QSize content = contentSize();
    // Centres pages across the wider of content and viewport, so a narrow page sits mid-window.
    const int contentWidth = qMax(content.width(), viewport()->width());
    int y = Gap;
    // Truncates each height exactly as contentSize does, so page positions match the scroll range.
    for (int i = 0; i < page; ++i)
        y += int(m_report->pages.at(i).size.height() * ppm) + Gap;
    const QSize s = (m_report->pages.at(page).size * ppm).toSize();
    const int x = (contentWidth - s.width()) / 2;
    // Subtracting the scroll values maps content to viewport coordinates. Off-screen pages get
    // negative or oversized positions.
    return QRect(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value(), s.width(), s.height());
}

void ReportPreview::updateScrollBars()
{
    const QSize content = contentSize();
    // The range is content minus viewport, never below 0, and one page step is one viewport.
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// The gap below a page counts to that page. A point past the last page gives the last page, and an
// empty report gives 0.
int ReportPreview::pageAtY(int viewportY) const
{
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        if (viewportY < r.bottom() + Gap)
            return i;
    }
    return qMax(0, pageCount() - 1);
}

void ReportPreview::updateCurrentPage()
{
    // The page crossing the viewport's vertical middle becomes current; the signal fires only on a
    // change.
    const int page = pageAtY(viewport()->height() / 2);
    if (page != m_current) {
        m_current = page;
        viewport()->update();
        Q_EMIT currentPageChanged(page);
    }
}

void ReportPreview::setCurrentPage(int page)
{
    // Out-of-range indices, including any index on an empty report, are ignored.
    if (page < 0 || page >= pageCount())
        return;
    const QRect r = pageRect(page);
    // Puts the page top Gap pixels below the viewport top; the scroll bar clamps this, so late
    // pages may stop lower. setValue can run scrollContentsBy, whose middle-of-viewport choice is
    // then overridden below.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - Gap);
    if (m_current != page) {
        m_current = page;
        Q_EMIT currentPageChanged(page);
    }
    viewport()->update();
}

bool ReportPreview::deleteCurrentPage()
{
    if (m_locked || !m_report || !m_report->deletePage(m_current))
        return false;
    // refresh clamps m_current first, so deleting the last page moves current to the new last
    // page. With no pages left, setCurrentPage(-1) does nothing.
    refresh();
    setCurrentPage(qMin(m_current, pageCount() - 1));
    return true;
}

bool ReportPreview::setBoxText(const BoxRef &ref, const QString &text)
{
    // When locked or with no report, it refuses without looking up the box.
    PreparedBox *box = m_report && !m_locked ? m_report->box(ref) : nullptr;
    if (!box)
        return false;
    box->text = text;
    m_report->pages[ref.page].modified = true;
    viewport()->update();
    return true;
}

bool ReportPreview::setBoxChecked(const BoxRef &ref, bool checked)
{
    PreparedBox *box = m_report && !m_locked ? m_report->box(ref) : nullptr;
    if (!box)
        return false;
    box->checked = checked;
    m_report->pages[ref.page].modified = true;
    viewport()->update();
    return true;
}

// Converts the point to millimetres relative to the page's top-left corner: 50 pixels in at 2
// px/mm is 25 mm. Points in the gaps give an empty BoxRef.
BoxRef ReportPreview::boxAt(const QPoint &pos) const
{
    const double ppm = pixelsPerMm();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        if (r.contains(pos))
            return m_report->boxAt(i, QPointF(pos - r.topLeft()) / ppm);
    }
    return {};
}

void ReportPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const double ppm = pixelsPerMm();
    const QRect visible = viewport()->rect();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        // The 4 pixel margin covers the 3 pixel shadow, so only pages that touch the view are
        // drawn.
        if (!r.adjusted(-4, -4, 4, 4).intersects(visible))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(70, 70, 70));
        painter.fillRect(r, Qt::white);
        painter.save();
        // ReportPainter draws in page-local pixels and is clipped to the page.
        painter.translate(r.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), r.size()));
        ReportPainter::paintPage(painter, m_report->pages.at(i), ppm);
        painter.restore();
        // The frame starts one pixel outside the page's top-left edge.
        if (i == m_current && pageCount() > 0) {
            painter.setPen(QPen(m_frameColor, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(-1, -1, 0, 0));
        }
    }
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fitting zoom modes depend on the viewport size, so the content size changes with it.
    updateScrollBars();
}

void ReportPreview::scrollContentsBy(int, int)
{
    // Nothing is scrolled by copying pixels; a full repaint reads the new scroll values through
    // pageRect.
    updateCurrentPage();
    viewport()->update();
}

void ReportPreview::mousePressEvent(QMouseEvent *event)
{
    // Accepted even when nothing is hit, so the press does not travel to the parent.
    event->accept();
    if (m_locked || !m_report)
        return;
    const BoxRef ref = boxAt(event->position().toPoint());
    const PreparedBox *box = m_report->box(ref);
    event->accept();
    if (!box)
        return;
    // Clicking on another page makes it current without scrolling.
    if (ref.page != m_current) {
        m_current = ref.page;
        Q_EMIT currentPageChanged(m_current);
    }
    ReportClick click;
    click.box = ref;
    click.kind = box->kind;
    click.name = box->name;
    click.text = box->text;
    click.checked = box->checked;
    click.tag = box->tag;
    click.siblings = m_report->siblings(ref);
    click.button = event->button();
    click.modifiers = event->modifiers();
    // Fires for any mouse button; receivers read click.button and click.modifiers.
    Q_EMIT objectClicked(click);
}

void ReportPreview::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ReportPreview::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the sign of the wheel delta counts: each event zooms by a factor of 1.1 either way.
        const double step = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
        // Starts from the zoom on screen, so leaving WholePage at 0.513 gives Default at about
        // 0.564.
        m_factor = effectiveZoom();
        setZoomFactor(m_factor * step);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReportPreview::contextMenuEvent(QContextMenuEvent *event)
{
    // Without setPageDeleteMenu(true), no menu is shown at all.
    if (!m_deleteMenu)
        return;
    QMenu menu(this);
    QAction *del = menu.addAction(QStringLiteral("aktuelle Seite löschen"));
    // The entry is disabled with one page or while locked, so the last page cannot be deleted
    // here.
    del->setEnabled(pageCount() > 1 && !m_locked);
    if (menu.exec(event->globalPos()) == del)
        deleteCurrentPage();
}
