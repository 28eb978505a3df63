/*
 * Widget tests for ReportPreview, run over the three-page golden case. Before every test, init
 * builds a fresh Report, composes the data into it and shows an 800×600 preview of its prepared
 * pages. cleanup deletes the preview first, because it holds a pointer into the report's prepared
 * pages. pointOf turns a box reference into a viewport point, so mouse clicks land on a chosen
 * object.
 */
#include "ReportTestData.h"
#include "printing/ReportPreview.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// Needed so QSignalSpy can store ReportClick arguments; init also registers the type at runtime.
Q_DECLARE_METATYPE(ReportClick)

class TestReportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void zoomModes();
    void currentPageFollowsScrolling();
    void deleteCurrentPage();
    void wheelScrollsAndCtrlWheelZooms();
    void objectClickReportsView();
    void checkBoxClickAndChange();
    void changedTextRepaints();
    void lockedRefusesChanges();

private:
    QPoint pointOf(const BoxRef &ref) const;
    Report *m_report = nullptr;
    ReportTestData *m_data = nullptr;
    ReportPreview *m_preview = nullptr;
};

void TestReportPreview::init()
{
    qRegisterMetaType<ReportClick>();
    m_report = new Report;
    m_data = new ReportTestData;
    QString error;
    QVERIFY(m_report->loadFromFile(testPath(QStringLiteral("golden/three_pages/template.fr3"))));
    QVERIFY(m_data->load(testPath(QStringLiteral("golden/three_pages/data.json")), &error));
    m_data->compose(*m_report);
    QCOMPARE(m_report->prepared().pageCount(), 3);
    m_preview = new ReportPreview;
    m_preview->resize(800, 600);
    m_preview->setReport(&m_report->prepared());
    m_preview->show();
    // Waiting for exposure lets geometry and scroll bars settle before the tests read pageRect or
    // scroll positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_preview));
}

void TestReportPreview::cleanup()
{
    delete m_preview;
    delete m_data;
    delete m_report;
}

// Pixels per millimetre are the page's on-screen width divided by its width in millimetres. The
// box centre, in millimetres, is scaled by that factor and offset by the page's top-left corner.
// For example, a 148 mm page drawn 740 px wide gives 5 px/mm, so a box centred at (20,10) mm lands
// 100,50 px from the page corner.
QPoint TestReportPreview::pointOf(const BoxRef &ref) const
{
    const QRect page = m_preview->pageRect(ref.page);
    const double ppm = page.width() / m_report->prepared().pages.at(ref.page).size.width();
    const QRectF r = m_report->prepared().box(ref)->rect;
    return page.topLeft() + (r.center() * ppm).toPoint();
}

void TestReportPreview::zoomModes()
{
    const QSize room = m_preview->viewport()->size();
    m_preview->setZoomMode(ReportPreview::ZoomMode::WholePage);
    QRect r = m_preview->pageRect(0);
    QVERIFY(r.width() <= room.width() && r.height() <= room.height());
    // The whole page fits in the viewport and fills at least 80% of one dimension.
    QVERIFY(r.width() > room.width() * 0.8 || r.height() > room.height() * 0.8);

    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    r = m_preview->pageRect(0);
    // PageWidth fills more than 85% of the viewport width. With the viewport wider than the page
    // at natural size, the effective zoom is above 1.
    QVERIFY2(r.width() <= room.width() && r.width() > room.width() * 0.85, qPrintable(QString::number(r.width())));
    QVERIFY(m_preview->effectiveZoom() > 1.0);

    m_preview->setZoomFactor(1.0);
    QCOMPARE(m_preview->zoomMode(), ReportPreview::ZoomMode::Default);
    r = m_preview->pageRect(0);
    // Zoom 1.0 draws the page at physical size, 148 mm × dpi / 25.4; at 96 dpi, int(559.37) gives
    // 559 px.
    QCOMPARE(r.width(), int(148 * m_preview->logicalDpiX() / 25.4));
}

void TestReportPreview::currentPageFollowsScrolling()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    QCOMPARE(m_preview->pageCount(), 3);
    QCOMPARE(m_preview->currentPage(), 0);
    QSignalSpy changed(m_preview, &ReportPreview::currentPageChanged);
    m_preview->setCurrentPage(2);
    QCOMPARE(m_preview->currentPage(), 2);
    QVERIFY(m_preview->verticalScrollBar()->value() > 0);
    m_preview->verticalScrollBar()->setValue(0);
    QCOMPARE(m_preview->currentPage(), 0);
    // Two signals: one from setCurrentPage(2) and one from scrolling back to the top. The
    // out-of-range request for page 7 is ignored and emits nothing.
    QCOMPARE(changed.count(), 2);
    m_preview->setCurrentPage(7);
    QCOMPARE(m_preview->currentPage(), 0);
}

void TestReportPreview::deleteCurrentPage()
{
    m_preview->setCurrentPage(1);
    QVERIFY(m_preview->deleteCurrentPage());
    QCOMPARE(m_preview->pageCount(), 2);
    // The page numbers printed stay those of the composition.
    const PreparedPage &second = m_report->prepared().pages.at(1);
    // Deleting page 2 of 3 leaves the original pages 1 and 3, and the remaining second page still
    // carries numberInRun 3.
    QCOMPARE(second.numberInRun, 3);
    m_preview->setCurrentPage(1);
    QVERIFY(m_preview->deleteCurrentPage());
    // Deleting the last page moves the current page back to the one before it.
    QCOMPARE(m_preview->currentPage(), 0);
    QVERIFY(m_preview->deleteCurrentPage());
    QCOMPARE(m_preview->pageCount(), 0);
    // With no pages left, deleteCurrentPage returns false.
    QVERIFY(!m_preview->deleteCurrentPage());
    m_preview->grab(); // paints without pages
}

void TestReportPreview::wheelScrollsAndCtrlWheelZooms()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const int before = m_preview->verticalScrollBar()->value();
    const QPoint at(400, 300);
    // An angleDelta of (0,−120) is one notch downward; without modifiers it scrolls the view.
    QWheelEvent down(at, m_preview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_preview->viewport(), &down);
    QVERIFY(m_preview->verticalScrollBar()->value() > before);

    const double zoom = m_preview->effectiveZoom();
    QWheelEvent zoomIn(at, m_preview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_preview->viewport(), &zoomIn);
    // Ctrl+wheel up zooms in and leaves PageWidth for the Default mode.
    QCOMPARE(m_preview->zoomMode(), ReportPreview::ZoomMode::Default);
    QVERIFY(m_preview->effectiveZoom() > zoom);
}

void TestReportPreview::objectClickReportsView()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    QSignalSpy clicks(m_preview, &ReportPreview::objectClicked);
    // The name of the first patient: page 1, second band (after the page header), second box.
    const BoxRef name{0, 1, 1};
    QCOMPARE(m_report->prepared().box(name)->name, QStringLiteral("Name"));
    QTest::mouseClick(m_preview->viewport(), Qt::RightButton, Qt::ShiftModifier, pointOf(name));
    QCOMPARE(clicks.count(), 1);
    const ReportClick click = clicks.at(0).at(0).value<ReportClick>();
    QCOMPARE(click.box, name);
    QCOMPARE(click.name, QStringLiteral("Name"));
    QCOMPARE(click.text, QStringLiteral("Name01, Vorname01"));
    QCOMPARE(click.button, Qt::RightButton);
    QCOMPARE(click.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    // One other box comes with the click, and it is the "Nr" box.
    QCOMPARE(click.siblings.size(), 1);
    QCOMPARE(m_report->prepared().box(click.siblings.at(0))->name, QStringLiteral("Nr"));

    // Beside every object: no report.
    QTest::mouseClick(m_preview->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(clicks.count(), 1);
}

void TestReportPreview::checkBoxClickAndChange()
{
    Report report;
    ReportTestData data;
    QString error;
    QVERIFY(report.loadFromFile(testPath(QStringLiteral("golden/dialog_values/template.fr3"))));
    QVERIFY(data.load(testPath(QStringLiteral("golden/dialog_values/data.json")), &error));
    data.compose(report);
    m_preview->setReport(&report.prepared());
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    QSignalSpy clicks(m_preview, &ReportPreview::objectClicked);
    const BoxRef school{0, 0, 3};
    const QRect page = m_preview->pageRect(0);
    // 148 mm is the width of this template's page.
    const double ppm = page.width() / 148.0;
    QTest::mouseClick(m_preview->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      page.topLeft() + (report.prepared().box(school)->rect.center() * ppm).toPoint());
    QCOMPARE(clicks.count(), 1);
    const ReportClick click = clicks.at(0).at(0).value<ReportClick>();
    QCOMPARE(click.kind, ObjectKind::CheckBox);
    QCOMPARE(click.name, QStringLiteral("Schule"));
    QCOMPARE(click.checked, false);
    QCOMPARE(click.tag, 1);
    QCOMPARE(click.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
    // The loop below unticks every sibling checkbox that shares the clicked box's tag, then ticks
    // the clicked one, so one box per tag stays ticked.
    QCOMPARE(click.siblings.size(), 3);

    // The program answers like the preview window: tick it, untick the others of its tag.
    for (const BoxRef &s : click.siblings)
        if (report.prepared().box(s)->kind == ObjectKind::CheckBox && report.prepared().box(s)->tag == click.tag)
            QVERIFY(m_preview->setBoxChecked(s, false));
    QVERIFY(m_preview->setBoxChecked(click.box, true));
    QVERIFY(report.prepared().box(school)->checked);
    QVERIFY(!report.prepared().box({0, 0, 2})->checked);
    // A change made through the preview marks its page as modified.
    QVERIFY(report.prepared().pages.at(0).modified);
    // The local report is destroyed when this function returns, so the preview is detached first.
    m_preview->setReport(nullptr);
}

void TestReportPreview::changedTextRepaints()
{
    m_preview->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const BoxRef name{0, 1, 1};
    const QPoint at = pointOf(name);
    const QImage before = m_preview->viewport()->grab().toImage();
    // Full-block characters paint solid dark areas, which makes the pixel check below dependable.
    QVERIFY(m_preview->setBoxText(name, QStringLiteral("██████████████████")));
    const QImage after = m_preview->viewport()->grab().toImage();
    QCOMPARE(m_report->prepared().box(name)->text, QStringLiteral("██████████████████"));
    QVERIFY(m_report->prepared().pages.at(0).modified);
    // Only the edited page is flagged as modified.
    QVERIFY(!m_report->prepared().pages.at(1).modified);
    QVERIFY(before != after);
    // Dark where the blocks are now.
    QVERIFY(qGray(after.pixel(at.x() - 20, at.y())) < 100);
    if (!qEnvironmentVariableIsEmpty("VELTANA_KEEP_PNG"))
        m_preview->grab().save(qEnvironmentVariable("VELTANA_KEEP_PNG"));
}

void TestReportPreview::lockedRefusesChanges()
{
    QSignalSpy clicks(m_preview, &ReportPreview::objectClicked);
    // While locked, setters and page deletion return false, and clicks emit no signal.
    m_preview->setLocked(true);
    const BoxRef name{0, 1, 1};
    QVERIFY(!m_preview->setBoxText(name, QStringLiteral("x")));
    QVERIFY(!m_preview->setBoxChecked(name, true));
    QVERIFY(!m_preview->deleteCurrentPage());
    QTest::mouseClick(m_preview->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(name));
    QCOMPARE(clicks.count(), 0);
    m_preview->setLocked(false);
    QVERIFY(m_preview->setBoxText(name, QStringLiteral("x")));
    // Box index 9 does not exist in that band, so the edit fails even when unlocked.
    QVERIFY(!m_preview->setBoxText({0, 1, 9}, QStringLiteral("x")));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
