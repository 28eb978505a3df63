#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running program per user: a second start asks the first to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    // True when another instance answered (it was asked to show itself); false when this one is first.
    bool notifyRunning();
    // Starts listening for later starts.
    bool listen();

Q_SIGNALS:
    void activationRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
