#pragma once

#include "printing/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QColor>

// What a click on an object of the prepared pages reports.
struct ReportClick {
    BoxRef box;
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QString text;
    bool checked = false;
    int tag = 0;
    QList<BoxRef> siblings;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
};

// The preview control other windows embed: shows prepared pages one below the other.
class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Default };

    explicit ReportPreview(QWidget *parent = nullptr);

    // The pages shown; not owned. Changes through this control mark pages modified.
    void setReport(PreparedReport *report);
    PreparedReport *report() const { return m_report; }
    // Call after the pages changed outside the control.
    void refresh();

    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }
    // Default mode's factor; 1.0 is the page's real size.
    void setZoomFactor(double factor);
    double zoomFactor() const { return m_factor; }
    // The factor in force (whole page and page width compute theirs from the window).
    double effectiveZoom() const;

    int pageCount() const;
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool deleteCurrentPage();

    // Locked while printing: clicks, edits and page deletion are refused.
    void setLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }

    // Changes a prepared object and repaints; false for an invalid reference or while locked.
    bool setBoxText(const BoxRef &box, const QString &text);
    bool setBoxChecked(const BoxRef &box, bool checked);

    void setCurrentPageFrameColor(const QColor &color) { m_frameColor = color; viewport()->update(); }
    // The context menu entry "aktuelle Seite löschen" (enabled with more than one page).
    void setPageDeleteMenu(bool on) { m_deleteMenu = on; }

    // Page rectangle in viewport pixels.
    QRect pageRect(int page) const;
    // The object under a viewport point; invalid when there is none.
    BoxRef boxAt(const QPoint &viewportPos) const;

Q_SIGNALS:
    void objectClicked(const ReportClick &click);
    void currentPageChanged(int page);
    void pagesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    double pixelsPerMm() const;
    QSize contentSize() const;
    void updateScrollBars();
    void updateCurrentPage();
    int pageAtY(int contentY) const;

    PreparedReport *m_report = nullptr;
    ZoomMode m_mode = ZoomMode::WholePage;
    double m_factor = 1.0;
    int m_current = 0;
    bool m_locked = false;
    bool m_deleteMenu = false;
    QColor m_frameColor = QColor(0, 0, 128);
};
