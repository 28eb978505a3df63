/*
 * Thin wrappers that route the patient window's file commands to the shared TVKAkte object. Both
 * add commands share add(), which checks the file first and only then lets TVKAkte run its entry
 * dialog, with or without the final confirmation.
 */
#include "patientfile/PatientFileCommands.h"

#include "app/Dialogs.h"
#include "patientfile/TVKAkte.h"

#include <QFileInfo>

namespace PatientFileCommands {

namespace {

void add(QWidget *parent, qint64 patientId, const QString &path, bool confirm)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        dialogs().message(QStringLiteral("Die Datei \"") + info.fileName()
                              + QStringLiteral("\" kann nicht gelesen werden."),
                          DialogIcon::Error);
        return;
    }
    if (confirm)
        Akte().AddFile(parent, -1, patientId, QString(), path, QString(), QString());
    else
        Akte().AddFileQuiet(parent, -1, patientId, QString(), path, QString(), QString());
}

} // namespace

QStringList categories()
{
    // LoadCategories replaces the list with the stored categories plus the defaults, so the copy
    // returned is current.
    Akte().LoadCategories();
    return Akte().Categories;
}

void addFile(QWidget *parent, qint64 patientId, const QString &path)
{
    add(parent, patientId, path, true);
}

void addFileQuiet(QWidget *parent, qint64 patientId, const QString &path)
{
    add(parent, patientId, path, false);
}

bool deleteEntry(qint64 entryId)
{
    return Akte().DeleteEntry(entryId);
}

} // namespace PatientFileCommands
