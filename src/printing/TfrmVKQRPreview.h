#pragma once

#include "printing/PreparedReport.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QToolButton;
class ReportPreview;

// The preview of the quick lists: page buttons, print, close, three zoom buttons and the page
// count. A left click on the page zooms in, a right click zooms out.
class TfrmVKQRPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKQRPreview(QWidget *parent = nullptr);
    ~TfrmVKQRPreview() override;

    // The pages shown; compose into them before showPrepared().
    PreparedReport &prepared() { return m_prepared; }
    // Shows the prepared pages modally (through the modal runner) and frees them on closing.
    void showPrepared();

    // Shows the window modally; tests replace it (nullptr restores the default).
    using ModalRunner = std::function<void(TfrmVKQRPreview &window)>;
    static void setModalRunner(ModalRunner runner);

    // The printer dialog, then one full run of the list per copy. False when cancelled or failed.
    bool printList();
    void priorPage();
    void nextPage();

    ReportPreview *preview() const { return m_preview; }
    QString statusPageText() const;
    QString statusProgressText() const;

    QToolButton *btPrior;
    QToolButton *btNext;
    QToolButton *btPrint;
    QToolButton *btClose;
    QToolButton *btZoomWidth;
    QToolButton *btZoomPage;
    QToolButton *btZoom100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeButton(const QString &name, const QString &caption, const QString &hint);
    void layoutZoomButtons();
    void updateControls();

    PreparedReport m_prepared;
    std::unique_ptr<QPrinter> m_printer;
    QWidget *m_toolbar;
    ReportPreview *m_preview;
    QLabel *m_statusPage;
    QLabel *m_statusProgress;
};
