/*
 * Path text helpers plus folder creation, listing, permission changes, deletion and copying, built
 * on QDir, QFile and QSaveFile. Folder texts use "/", and the helpers that return folders end them
 * with one through WithBackslash. ListFiles is the recursive walk whose result CountFiles,
 * FolderIsEmpty and MakeFolderWritable count or act on.
 */
#include "util/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <functional>

QString WithBackslash(const QString &folder)
{
    // Empty text stays empty instead of becoming "/".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    // Trailing slashes of the folder, except a lone "/", and leading slashes of the name are
    // dropped so exactly one separates them: "a/" and "/b" give "a/b", "/" and "b" give "/b".
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    QString n = name;
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return f == QStringLiteral("/") ? f + n : f + QLatin1Char('/') + n;
}

QString ParentFolder(const QString &folder)
{
    QString f = folder;
    // Trailing slashes go first, so "a/b/c/" yields "a/b/"; text without any slash comes back
    // unchanged apart from a trailing "/".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const int slash = f.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return WithBackslash(folder);
    return WithBackslash(f.left(slash + 1));
}

bool ForceFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    // mkpath also creates missing parent folders; isDir confirms that a folder stands at the path
    // afterwards.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QString SpecialFolder(SpecialFolderId id)
{
    QString path;
    switch (id) {
    case SpecialFolderId::AppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case SpecialFolderId::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case SpecialFolderId::Desktop:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case SpecialFolderId::Applications:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case SpecialFolderId::Temp:
        path = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        break;
    case SpecialFolderId::Home:
        path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        break;
    }
    return WithBackslash(path);
}

QString TempFolder()
{
    return SpecialFolder(SpecialFolderId::Temp);
}

void ListFiles(const QString &folder, const QString &mask, QStringList &list, bool relative)
{
    const QDir root(folder);
    if (!root.exists())
        return;
    // Qt's "*" also matches names without a dot, which "*.*" would miss.
    const QString pattern = mask == QStringLiteral("*.*") ? QStringLiteral("*") : mask;
    // Sub-folders are walked before a folder's own files and symlinked folders are skipped; since
    // each file is prepended, the finished list runs in reverse walk order, the last file found
    // first.
    std::function<void(const QDir &)> walk = [&](const QDir &dir) {
        const auto subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                            QDir::Name);
        for (const QFileInfo &sub : subs)
            walk(QDir(sub.absoluteFilePath()));
        const auto files = dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &f : files)
            list.prepend(relative ? root.relativeFilePath(f.absoluteFilePath()) : f.absoluteFilePath());
    };
    walk(root);
}

int CountFiles(const QString &folder)
{
    QStringList files;
    ListFiles(folder, QStringLiteral("*.*"), files, false);
    return int(files.size());
}

bool FolderIsEmpty(const QString &folder)
{
    return CountFiles(folder) < 1;
}

bool MakeWritable(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return false;
    const auto perms = f.permissions();
    // Only a missing owner write bit is added; the result is whether the file is writable
    // afterwards, which can still be false.
    if (!(perms & QFileDevice::WriteOwner))
        f.setPermissions(perms | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return QFileInfo(file).isWritable();
}

bool MakeFolderWritable(const QString &folder)
{
    QStringList files;
    ListFiles(folder, QStringLiteral("*.*"), files, false);
    bool all = true;
    for (const QString &f : files)
        all = MakeWritable(f) && all;
    return all;
}

bool DeleteFolder(const QString &folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return false;
    // Deletes for good only when moving to the trash fails.
    if (QFile::moveToTrash(dir.absolutePath()))
        return true;
    return dir.removeRecursively();
}

bool CopyFile(const QString &source, const QString &target)
{
    ForceFolder(QFileInfo(target).absolutePath());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Copying a file onto itself counts as done, though the source must still open; a target that
    // does not exist has an empty canonical path and never matches.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    // Written beside the target and renamed over it, so a failed copy leaves the old file whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        // Copies in 1 MiB chunks; returning before commit leaves the target as it was.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.commit();
}

bool ReplaceFile(const QString &source, const QString &target)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

bool WriteResourceFile(const QString &resourceName, const QString &target)
{
    QFile res(QStringLiteral(":/dbdata/") + resourceName);
    if (!res.exists())
        return false;
    return CopyFile(res.fileName(), target);
}

QString FirstFileName(const QString &pattern)
{
    // Only the file part may hold wildcards; the result is the first match in name order, without
    // its folder, or empty.
    const QFileInfo info(pattern);
    const QDir dir(info.absolutePath());
    const auto names = dir.entryList({info.fileName()}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : names.first();
}
