#pragma once

#include <QString>
#include <memory>

class QSettings;

// Where the per-user program settings live: the desktop's settings store for organisation
// "Tarvik Software", application "TVK Veltana", or in a portable installation an ini file beside
// the program with the program's base name.
namespace ProgramSettings {
std::unique_ptr<QSettings> open();
// The folder that holds the settings file (the password store sits beside it).
QString folder();
} // namespace ProgramSettings
