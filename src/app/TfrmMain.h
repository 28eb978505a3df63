#pragma once

#include <QMainWindow>

class QLabel;

// The program's main window.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    // The start-up steps that need the window; false when the program is to end (wrong program password).
    bool startUp();
    void RefreshStatus();
    QLabel *statusPanel(int index) const { return m_panels[index]; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_panels[5] = {};
};
