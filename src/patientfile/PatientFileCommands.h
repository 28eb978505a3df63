#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The patient file as the patient window calls it (start-up connects these to its seams).
namespace PatientFileCommands {
// The category list, reloaded.
QStringList categories();
// Files the file at path for the patient after the entry dialog; with or without the confirmation.
// A path that is no readable file is refused with a message instead of filing an empty entry.
void addFile(QWidget *parent, qint64 patientId, const QString &path);
void addFileQuiet(QWidget *parent, qint64 patientId, const QString &path);
bool deleteEntry(qint64 entryId);
} // namespace PatientFileCommands
