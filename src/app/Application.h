#pragma once

#include <QApplication>

// The program's application object: an error that escapes an event handler is shown as a message
// instead of ending the program with the practice's work unsaved.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
