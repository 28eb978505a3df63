#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder for one test, removed afterwards.
class TestFolder {
public:
    TestFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes a text file (UTF-8) below the folder, creating sub-folders.
    QString write(const QString &name, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};

// A temporary folder that is also the user's home: HOME and the XDG settings and data folders point
// into it while it lives, so nothing a test does reaches the real user's files.
class TestHome : public TestFolder {
public:
    TestHome();
};
