#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

// "Bitte warten!": small frameless window shown while long work runs on the GUI thread.
class TfrmVKWaitInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmVKWaitInfo(QWidget *centreOn = nullptr);
    // Shows the window with the text and paints it at once.
    void showText(const QString &text);
    QString text() const;

private:
    QLabel *lbText;
    QPointer<QWidget> m_centreOn;   // may close while the wait window lives
};

// The start-up window.
class TVKSplashFRM : public QWidget {
    Q_OBJECT
public:
    explicit TVKSplashFRM(const QString &title);

protected:
    bool event(QEvent *event) override;
};
