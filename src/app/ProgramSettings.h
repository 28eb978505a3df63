#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// Per-user program settings: the desktop's settings store for organisation "Tarvik Software",
// application "TVK Veltana" (the "registry" of the program's rules), and in a portable installation
// an ini file beside the program with the program's base name, holding the portable subset.
namespace ProgramSettings {
std::unique_ptr<QSettings> openUser();
std::unique_ptr<QSettings> openPortable();
// The store in force: the portable ini in a portable installation, else the user store.
std::unique_ptr<QSettings> open();
// The folder that holds the store in force (the password store sits beside it).
QString folder();
// Where the sample practice archive comes from: the program's resource, a file in tests.
QString &sampleArchive();
} // namespace ProgramSettings

void LoadProgramSettings();
void SaveProgramSettings();
void SetStandardFolders();

// Unpacks the sample practice into the data folder when it is due; errors are ignored.
// Returns true when it was unpacked.
bool UnpackSamplePracticeWhenDue();
// Sub-folders of the data folder that can hold a practice, in alphabetical order.
QStringList PracticeFolderNames(const QString &dataFolder);
