#pragma once

#include <QString>
#include <QStringList>

// Folder texts inside the program use "/" and, where a rule says so, end with one.
QString WithBackslash(const QString &folder);
QString JoinPath(const QString &folder, const QString &name);
QString ParentFolder(const QString &folder);
bool ForceFolder(const QString &folder);

enum class SpecialFolderId { AppData, Documents, Desktop, Applications, Temp, Home };
// The platform's path of a special folder with a trailing "/"; empty when it has none.
QString SpecialFolder(SpecialFolderId id);
QString TempFolder();

// Every file matching the mask (wildcards, "*.*" = all) below the folder, sub-folders first,
// each inserted at the front of the list; full paths or relative to the folder.
void ListFiles(const QString &folder, const QString &mask, QStringList &list, bool relative);
int CountFiles(const QString &folder);
bool FolderIsEmpty(const QString &folder);
bool MakeWritable(const QString &file);
bool MakeFolderWritable(const QString &folder);
// Moves the folder to the desktop's trash where there is one, else removes it; false when it did not exist.
bool DeleteFolder(const QString &folder);
bool CopyFile(const QString &source, const QString &target);
// Puts `source` in the place of `target` in one step (rename, atomic within a file system); on failure
// both stay as they were.
bool ReplaceFile(const QString &source, const QString &target);
// Writes the embedded data file of that name (resource ":/dbdata/<name>"); false when there is none.
bool WriteResourceFile(const QString &resourceName, const QString &target);
QString FirstFileName(const QString &pattern);
