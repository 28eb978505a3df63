/*
 * Writes test files below a temporary folder. TestHome points HOME and the XDG config and data
 * variables into its own folder, so per-user paths the program derives land inside it.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestFolder::TestFolder() = default;

QString TestFolder::write(const QString &name, const QByteArray &content) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // If the open fails, nothing is written, yet the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return path;
}

TestHome::TestHome()
{
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_CONFIG_HOME", file(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", file(QStringLiteral("data")).toUtf8());
}
