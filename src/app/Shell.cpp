/*
 * Maps the program's desktop services onto Qt and freedesktop conventions. Launchers are written
 * as executable .desktop files into the folder ShortcutFolder picks, programs start detached, and
 * documents open through QDesktopServices. Beep and BusyCursor first check for a QApplication, so
 * a console or test run without a GUI does nothing. Failures are shown through dialogs() messages,
 * so callers only see the boolean result.
 */
#include "app/Shell.h"

#include "app/Dialogs.h"
#include "util/Files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

// StartMenu and ProgramsMenu share the applications folder. QuickLaunch and SendTo give an empty
// string, which CreateShortcut reports as an error.
QString ShortcutFolder(ShortcutLocation location)
{
    switch (location) {
    case ShortcutLocation::Desktop:
        return SpecialFolder(SpecialFolderId::Desktop);
    case ShortcutLocation::StartMenu:
    case ShortcutLocation::ProgramsMenu:
        return SpecialFolder(SpecialFolderId::Applications);
    case ShortcutLocation::QuickLaunch:
    case ShortcutLocation::SendTo:
        break;   // no such places on this desktop
    }
    return QString();
}

namespace {
// For example, the target /opt/my app/run becomes Exec="/opt/my app/run". Backslashes are doubled
// after the quoting, as desktop-entry values require. Path is written only when the working folder
// exists.
QString desktopEntry(const QString &target, const QString &workingFolder, const QString &name)
{
    // Values of a desktop entry escape backslashes and quote the command when it holds spaces.
    auto escape = [](QString s) { return s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")); };
    QString exec = target;
    if (exec.contains(QLatin1Char(' ')) || exec.contains(QLatin1Char('"')))
        exec = QLatin1Char('"') + exec.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escape(name)
        + QStringLiteral("\nExec=") + escape(exec) + QStringLiteral("\nTerminal=false\n");
    if (!workingFolder.isEmpty() && QDir(workingFolder).exists())
        text += QStringLiteral("Path=") + escape(workingFolder) + QLatin1Char('\n');
    return text;
}
} // namespace

bool CreateShortcut(const QString &target, const QString &workingFolder, const QString &linkName, bool quiet,
                    ShortcutLocation location, const QString &subFolder)
{
    QString folder = ShortcutFolder(location);
    // Fails with a message when the location has no folder or the folder cannot be forced into
    // existence.
    if (folder.isEmpty() || !ForceFolder(folder)) {
        dialogs().message(QStringLiteral("Could not determine where to create new shortcut!"), DialogIcon::Error);
        return false;
    }
    // The sub-folder is used only if it already exists; it is never created, and otherwise the
    // launcher goes straight into the location folder.
    if (!subFolder.isEmpty() && QDir(folder + subFolder).exists())
        folder = WithBackslash(folder + subFolder);

    // Without linkName the name comes from the target's file name with its last extension cut off,
    // so /opt/x/prog.bin gives "prog". A given linkName keeps its dots and only has slashes
    // replaced.
    QString name = linkName.isEmpty() ? QFileInfo(target).fileName() : linkName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (linkName.isEmpty() && name.contains(QLatin1Char('.')))
        name = name.left(name.lastIndexOf(QLatin1Char('.')));

    const QByteArray content = desktopEntry(target, workingFolder, name).toUtf8();
    // QSaveFile replaces an existing launcher of the same name. The "(1)" and "(2)" names are
    // tried only when opening, writing or committing fails.
    const QStringList candidates = {name, name + QStringLiteral(" (1)"), name + QStringLiteral(" (2)")};
    for (const QString &candidate : candidates) {
        QSaveFile f(folder + candidate + QStringLiteral(".desktop"));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
            continue;
        // Desktops start a launcher only when it is executable.
        QFile::setPermissions(f.fileName(), QFile::permissions(f.fileName()) | QFileDevice::ExeOwner
                                                | QFileDevice::ExeUser);
        // quiet suppresses only the success message; errors are always shown.
        if (!quiet)
            dialogs().message(QStringLiteral("Verknüpfung angelegt: ") + f.fileName(), DialogIcon::Information);
        return true;
    }
    dialogs().message(QStringLiteral("Could not create shortcut to ") + target, DialogIcon::Error);
    return false;
}

void Beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

// The override cursor is set only when a GUI exists. m_active records this so the destructor
// restores exactly the one level it pushed, and nested BusyCursors stack.
BusyCursor::BusyCursor()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_active = true;
    }
}

BusyCursor::~BusyCursor()
{
    if (m_active)
        QApplication::restoreOverrideCursor();
}

bool RunProgram(const QString &program, const QString &parameters)
{
    // The program must exist at the given path, so a bare name is not looked up on the search
    // path.
    if (!QFileInfo::exists(program)) {
        dialogs().message(QStringLiteral("Das ausgewählte Programm wurde nicht gefunden.\n\n") + program,
                          DialogIcon::Error);
        return false;
    }
    // Parameters are split like a command line; for example, -a "b c" becomes ["-a", "b c"]. The
    // process is detached and not waited for.
    if (!QProcess::startDetached(program, QProcess::splitCommand(parameters))) {
        dialogs().message(QStringLiteral("Kann Program : ") + program + QStringLiteral(" nicht starten !!! "),
                          DialogIcon::Error);
        return false;
    }
    return true;
}

bool OpenDocument(const QString &pathOrAddress)
{
    if (pathOrAddress.isEmpty())
        return false;
    // An existing path becomes a file URL of its absolute path. Anything else goes through
    // fromUserInput, so "example.org" becomes an http address.
    const QUrl url = QFileInfo::exists(pathOrAddress) ? QUrl::fromLocalFile(QFileInfo(pathOrAddress).absoluteFilePath())
                                                      : QUrl::fromUserInput(pathOrAddress);
    return QDesktopServices::openUrl(url);
}
