/*
 * Shows the two frameless top-level windows the program uses outside its main window: the "Bitte
 * warten!" notice shown while work runs on the GUI thread, and the start-up splash. Both are
 * placed with the local centre helper, which sizes the window to its content first. showText sets
 * the label, recentres, shows and forces a paint, then pumps non-input events so the notice
 * appears before the caller's work continues.
 */
#include "app/WaitWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Centres w over a visible on widget, else over the primary screen's free area; if neither gives a
// valid rectangle the window stays where it is.
void centre(QWidget *w, QWidget *on)
{
    // Must come first so width() and height() reflect the current content, e.g. a longer wrapped
    // text.
    w->adjustSize();
    QRect area;
    if (on && on->isVisible())
        area = on->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    // Example: area centre (960,540) with a 300×100 window moves its top-left to (810,490).
    if (area.isValid())
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
} // namespace

TfrmVKWaitInfo::TfrmVKWaitInfo(QWidget *centreOn)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_centreOn(centreOn)
{
    setObjectName(QStringLiteral("frmVKWaitInfo"));
    // Together with Qt::Tool, lets the notice appear without taking focus from the window the user
    // is in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("pnFrame"));
    frame->setStyleSheet(QStringLiteral("#pnFrame { background: white; border: 2px solid black; }"));
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 16, 24, 18);
    auto *heading = new QLabel(QStringLiteral("Bitte warten!"));
    heading->setObjectName(QStringLiteral("lbHeading"));
    heading->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold; font-size: 13pt;"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    lbText = new QLabel;
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    lbText->setWordWrap(true);
    // Keeps short texts from making a tiny window; longer ones wrap inside this width.
    lbText->setMinimumWidth(280);
    layout->addWidget(lbText);
}

void TfrmVKWaitInfo::showText(const QString &text)
{
    lbText->setText(text);
    // Recentred on every call because a new text can change the window's size.
    centre(this, m_centreOn);
    show();
    // Raising is skipped on the offscreen platform.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        raise();
    repaint();
    // The work runs on this thread: let the window system paint us before it continues.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmVKWaitInfo::text() const
{
    return lbText->text();
}

TVKSplashFRM::TVKSplashFRM(const QString &title)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("VKSplashFRM"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#VKSplashFRM { background: white; border: 3px solid #000080; }"));
    // Needed so the style sheet's background and border are painted on a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 24);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *lbTitle = new QLabel(title);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    lbTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 22pt; color: #000080;"));
    layout->addWidget(lbTitle);
    auto *maker = new QLabel(QStringLiteral("Tarvik Software"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setStyleSheet(QStringLiteral("color: #404040;"));
    layout->addWidget(maker);
    layout->addSpacing(12);
    auto *starting = new QLabel(QStringLiteral("Programm wird gestartet...."));
    starting->setAlignment(Qt::AlignCenter);
    layout->addWidget(starting);
    setMinimumWidth(380);
    centre(this, nullptr);
}

bool TVKSplashFRM::event(QEvent *e)
{
    // Repaints at once when the splash becomes active, so its content shows while start-up keeps
    // the thread busy.
    if (e->type() == QEvent::WindowActivate)
        repaint();
    return QWidget::event(e);
}
