#pragma once

#include <QList>
#include <QString>

// What long archive work reports to the window that runs it: the file being worked on, how far
// that file and the whole job are (0..100). step() lets the window process input and answers
// false once the user pressed "Abbrechen".
class BackupProgress {
public:
    virtual ~BackupProgress() = default;
    virtual void start() {}
    virtual bool step(const QString &file, int filePercent, int totalPercent) = 0;
    virtual void finish() {}
};

// Maps the byte count of a job over several files to the file being worked on.
class FileProgressMap {
public:
    void add(const QString &name, qint64 size);
    qint64 total() const { return m_total; }
    // Reports `done` bytes of the whole job; false when the sink asks to stop.
    bool report(BackupProgress *sink, qint64 done) const;

private:
    struct Item { QString name; qint64 start; qint64 size; };
    QList<Item> m_items;
    qint64 m_total = 0;
};
