#pragma once

#include <QString>

// The desktop's services: launchers, starting programs, opening documents.
enum class ShortcutLocation { Desktop = 0, QuickLaunch = 1, SendTo = 2, StartMenu = 3, ProgramsMenu = 4 };

// Writes a desktop launcher (".desktop" file) for target; see the implementation for the naming rules.
bool CreateShortcut(const QString &target, const QString &workingFolder, const QString &linkName, bool quiet,
                    ShortcutLocation location, const QString &subFolder);
// Starts a program with its parameters split like a command line (never through a shell).
bool RunProgram(const QString &program, const QString &parameters);
// Opens a file or an address with the desktop's associated program.
bool OpenDocument(const QString &pathOrAddress);
// The desktop's short warning sound; nothing without a GUI.
void Beep();

// The busy cursor for the length of a long step (nothing without a GUI).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_active = false;
};
// The folder a launcher location maps to on this desktop; empty when there is none.
QString ShortcutFolder(ShortcutLocation location);
