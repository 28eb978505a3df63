/*
 * Holds the program-wide state in the TVKProg object that Prog() creates lazily: titles, version
 * strings, folders, the portable flag, passwords and the wait window. init must run before the
 * folders are used. It fixes the program folder, reads the portable flag from setup.ini, picks the
 * data folder and creates a fresh private temp folder. The other methods show coded messages,
 * check passwords against stored hashes via PasswordHash, create a desktop launcher and save and
 * restore window geometry. Geometry is skipped when portable and pulled back onto the screen when
 * restored.
 */
#include "app/TVKProg.h"

#include "app/Dialogs.h"
#include "app/PasswordStore.h"
#include "app/ProgramSettings.h"
#include "app/Shell.h"
#include "app/WaitWindow.h"
#include "util/Files.h"
#include "util/PasswordHash.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {
// Owned here. resetProg replaces it after removing its temp folder.
std::unique_ptr<TVKProg> g_prog;

// setup.ini is an old-style ini file: keys and sections compare without regard to case.
bool readPortableFlag(const QString &file)
{
    // Returns true only when a [SETUP] section holds PV=1. For example, "[setup]" followed by " pv
    // = 1" matches. The first PV in that section decides even when it is 0, and a missing or
    // unreadable file gives false.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString section;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine(4096)).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            continue;
        }
        // Requiring eq > 0 skips lines with an empty key as well as lines without '='.
        const int eq = line.indexOf(QLatin1Char('='));
        if (section == QStringLiteral("SETUP") && eq > 0
            && line.left(eq).trimmed().toUpper() == QStringLiteral("PV"))
            return line.mid(eq + 1).trimmed() == QStringLiteral("1");
    }
    return false;
}

// mkdtemp replaces the trailing XXXXXX. For example, base "/tmp/" and title "Prog" give something
// like "/tmp/Prog-a1B2c3", with no trailing slash. On failure the result is empty, which leaves
// TempFolder empty.
QString makePrivateTempFolder(const QString &title)
{
    QString base = TempFolder();
    if (base.isEmpty())
        base = QStringLiteral("/tmp/");
    QByteArray templ = QFile::encodeName(base + title + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(templ.data()))   // mode 0700, unpredictable name
        return QString();
    return QFile::decodeName(templ);
}
} // namespace

// Creates the object without calling init, so all fields keep their defaults until init runs.
TVKProg &Prog()
{
    if (!g_prog)
        g_prog = std::make_unique<TVKProg>();
    return *g_prog;
}

// Removes the old temp folder before replacing the object. The new object has none until init is
// called.
void resetProg()
{
    if (g_prog)
        g_prog->removeTempFolder();
    g_prog = std::make_unique<TVKProg>();
}

TVKProg::TVKProg() = default;

TVKProg::~TVKProg()
{
    HideWait();
}

// May run again. Each run clears BackupFolder and ReadOnly and replaces the temp folder. An empty
// programFolder means the executable's folder.
void TVKProg::init(const QString &programFolder)
{
    m_programFolder = WithBackslash(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : QDir(programFolder).absolutePath());
    Format = ProgramFormat();
    ProgramTitle = VersionRecord::ProductName;
    InternalName = VersionRecord::InternalName;
    ProductVersion = VersionRecord::ProductVersion;
    FileVersion = VersionRecord::FileVersion;
    LegalText = VersionRecord::LegalText;
    Portable = readPortableFlag(m_programFolder + QStringLiteral("setup.ini"));
    RegistryKey = QStringLiteral("Software/Tarvik Software/") + ProgramTitle;

    const QString appData = SpecialFolder(SpecialFolderId::AppData);
    // A portable installation, or a missing per-user AppData folder, puts the data in a Daten
    // sub-folder of the program folder. Otherwise the data goes to a per-title folder under
    // AppData.
    if (Portable || appData.isEmpty())
        DataFolder = m_programFolder + QStringLiteral("Daten/");
    else
        DataFolder = appData + QStringLiteral("Tarvik Software/") + ProgramTitle + QLatin1Char('/');

    BackupFolder.clear();
    ReadOnly = false;
    removeTempFolder();
    TempFolder = makePrivateTempFolder(ProgramTitle);
    FormsFolder = m_programFolder + QStringLiteral("Formulare/");
    // The spelling folder beside the program folder wins when it exists; otherwise the program
    // folder itself is used.
    const QString spelling = ParentFolder(m_programFolder) + QStringLiteral("Rechtschreibung/");
    SpellingFolder = QDir(spelling).exists() ? spelling : m_programFolder;
}

QString TVKProg::ProgramFile() const
{
    return QCoreApplication::applicationFilePath();
}

// Returns false after showing message 201 when ForceFolder fails.
bool TVKProg::DataFolderExists()
{
    if (ForceFolder(DataFolder))
        return true;
    ShowProgramMessage(201);
    return false;
}

// Only codes 111, 112, 201 and 510 show a dialog, each with a warning icon and a beep. Any other
// code returns silently.
void TVKProg::ShowProgramMessage(int code)
{
    TaskDialog d;
    d.title = ProgramTitle;
    d.icon = DialogIcon::Warning;
    d.beep = true;
    switch (code) {
    case 111:
        d.instruction = QStringLiteral("Datenbankupdate erforderlich");
        d.content = QStringLiteral("Nach dem Programmupdate sind weitere Änderungen an den Datenbankdateien "
                                   "erforderlich.<br><br>Diese werden im nächsten Schritt automatisch ausgeführt "
                                   "und können je nach Datenmenge <b>einige Minuten</b> dauern.");
        break;
    case 112:
        d.instruction = QStringLiteral("Datenbankupdate ausgeführt");
        d.content = QStringLiteral("Das automatische Datenbankupdate wurde ausgeführt.<br><br>"
                                   "Die Praxis kann jetzt wieder verwendet werden.");
        break;
    case 201:
        d.instruction = QStringLiteral("Datenordner kann nicht angelegt werden (Fehler 201)");
        d.content = QStringLiteral("Der ausgewählte Datenordner \"") + DataFolder
            + QStringLiteral("\" kann nicht angelegt werden, da Sie keine Zugriffsrechte für diesen Ordner "
                             "besitzen.<br><br>Wenden Sie sich an den Administrator oder installieren Sie das "
                             "Programm neu und wählen Sie dabei im Installationsprogramm die Installationsart "
                             "\"Standardinstallation auf Festplatte\".");
        break;
    case 510:
        d.instruction = QStringLiteral("Kennwort ungültig");
        d.content = QStringLiteral("Sie haben ein ungültiges Administratorkennwort eingegeben und dürfen die "
                                   "gewünschte Funktion nicht ausführen.<br><br>Bitte wenden Sie sich an den "
                                   "Administrator.");
        break;
    default:
        return;
    }
    dialogs().task(d);
}

// Does nothing without a GUI. The window is created once and reused, so repeated calls only change
// its text.
void TVKProg::ShowWait(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!m_wait)
        m_wait = new TfrmVKWaitInfo(dialogParent());
    m_wait->showText(text);
}

// Can be called any number of times. After the first call m_wait is null and later calls return at
// once.
void TVKProg::HideWait()
{
    if (!m_wait)
        return;
    m_wait->close();
    delete m_wait;
    m_wait = nullptr;
}

// A cancel and an empty entry both give an empty string, so callers cannot tell them apart.
QString TVKProg::AskPassword(const QString &title, const QString &text)
{
    return dialogs().password(PasswordKind::Entry, title, text).value_or(QString());
}

QString TVKProg::AskDatabasePassword(const QString &title, const QString &practicePath)
{
    return dialogs().password(PasswordKind::Database, title, practicePath).value_or(QString());
}

// No stored admin password means access is allowed. After one successful check
// AdminPasswordEntered equals the stored value, so later calls skip the prompt until a failed
// check clears it or AdminPassword changes.
bool TVKProg::CheckAdminPassword()
{
    if (AdminPassword.isEmpty())
        return true;
    if (AdminPasswordEntered == AdminPassword)
        return true;
    const QString typed = AskPassword(QStringLiteral("Administratorkennwort"), QString());
    if (PasswordHash::verify(AdminPassword, typed)) {
        AdminPasswordEntered = AdminPassword;
        return true;
    }
    AdminPasswordEntered.clear();
    ShowProgramMessage(510);
    return false;
}

// Re-reads both stored passwords on every call, so this also refreshes AdminPassword. An empty
// program password lets the program start without a prompt.
bool TVKProg::CheckProgramPassword()
{
    PasswordStore::read(AdminPassword, ProgramPassword);
    if (ProgramPassword.isEmpty())
        return true;
    const QString typed = AskPassword(QStringLiteral("Programmkennwort"), QString());
    if (PasswordHash::verify(ProgramPassword, typed))
        return true;
    dialogs().message(QStringLiteral("Sie haben ein ungültiges Kennwort eingegeben\nund dürfen das Programm "
                                     "nicht verwenden."),
                      DialogIcon::Warning, ProgramTitle);
    return false;
}

bool TVKProg::CreateDesktopShortcut()
{
    // The launcher is created in quiet mode because the result dialog below reports both success
    // and failure.
    const bool ok = CreateShortcut(ProgramFile(), m_programFolder, ProgramTitle, true, ShortcutLocation::Desktop,
                                   QStringLiteral("Tarvik Software"));
    TaskDialog d;
    d.title = ProgramTitle;
    if (ok) {
        d.icon = DialogIcon::Information;
        d.instruction = QStringLiteral("Programmsymbol angelegt");
        d.content = QStringLiteral("Auf dem Desktop wurde ein Programmsymbol mit dem Namen <b>") + ProgramTitle
            + QStringLiteral("</b> angelegt.<br><br>Zukünftig können Sie das Programm durch Klick auf dieses "
                             "Symbol starten.");
    } else {
        d.icon = DialogIcon::Error;
        d.instruction = QStringLiteral("Fehler");
        d.content = QStringLiteral("Programmsymbol auf dem Desktop konnte nicht angelegt werden.");
    }
    dialogs().task(d);
    return ok;
}

// The administratorCheck hook overrides the default test, which is an effective user id of 0.
bool TVKProg::IsAdministrator() const
{
    return administratorCheck ? administratorCheck() : geteuid() == 0;
}

bool TVKProg::HandleUpdateMode(const QStringList &arguments)
{
    // Acts only for administrators whose second argument contains "UPDATE" (case-sensitive).
    // value(1) gives an empty string when that argument is missing.
    if (!IsAdministrator() || !arguments.value(1).contains(QStringLiteral("UPDATE")))
        return false;
    dialogs().message(QStringLiteral("Programmversion ") + ProductVersion
                          + QStringLiteral(" wurde installiert.\n\nKlicken Sie auf OK, um den Vorgang "
                                           "abzuschließen\nund starten Sie dann das Progamm unter Ihrem gewohnten "
                                           "Benutzerkonto neu."),
                      DialogIcon::Information, ProgramTitle);
    // The quitProgram hook is optional; true is returned either way, telling the caller the update
    // mode was handled.
    if (quitProgram)
        quitProgram();
    return true;
}

void TVKProg::OpenDocument(const QString &pathOrAddress)
{
    ::OpenDocument(pathOrAddress);
}

void TVKProg::SaveWindowPlacement(QWidget *window, const QString &key)
{
    if (Portable || !window)
        return;
    auto s = ProgramSettings::open();
    // The key is key + "/" + objectName. For example, "Fenster" and frmMain give
    // "Fenster/frmMain", so windows without an objectName share one entry.
    s->setValue(key + QLatin1Char('/') + window->objectName(), window->saveGeometry());
}

namespace {
// Pulls a rectangle back onto a screen of the given size: left/top beyond the screen go to 0,
// a width wider than the screen starts at 0,0 and takes the screen's width.
QRect pulledOnScreen(QRect g, const QSize &screen)
{
    // For example, on a 1920x1080 screen, a rectangle at (-50, 2000) moves to (0, 0), and a
    // 2500-wide one moves to (0, 0) with width 1920. Height and the right edge are not checked.
    if (g.left() < 0 || g.left() > screen.width())
        g.moveLeft(0);
    if (g.top() < 0 || g.top() > screen.height())
        g.moveTop(0);
    if (g.width() < 0 || g.width() > screen.width()) {
        g.moveTopLeft(QPoint(0, 0));
        g.setWidth(screen.width());
    }
    return g;
}

// Qt's geometry bytes hold a magic number, a version, the frame and normal rectangles, screen data
// and (from version 3) the window geometry; correct the rectangles before Qt applies them, as Qt's own
// fitting would keep a window at the screen's bottom edge.
QByteArray correctedGeometry(const QByteArray &geometry, const QSize &screen)
{
    QDataStream in(geometry);
    // Qt_4_0 is kept for both reading and writing so the rewritten bytes follow the same layout.
    // major decides whether screenWidth and the third rectangle follow.
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal, plain;
    qint32 screenNumber = 0, screenWidth = 0;
    quint8 maximized = 0, fullScreen = 0;
    in >> magic >> major >> minor >> frame >> normal >> screenNumber >> maximized >> fullScreen;
    if (major >= 2)
        in >> screenWidth;
    if (major >= 3)
        in >> plain;
    // Any read error or an unexpected magic value returns the bytes unchanged.
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB)
        return geometry;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    // Writes the fields back in the same order with the original version numbers, so
    // restoreGeometry parses them as before with only the rectangles moved.
    out << magic << major << minor << pulledOnScreen(frame, screen) << pulledOnScreen(normal, screen)
        << screenNumber << maximized << fullScreen;
    if (major >= 2)
        out << screenWidth;
    if (major >= 3)
        out << pulledOnScreen(plain, screen);
    return bytes;
}
} // namespace

void TVKProg::RestoreWindowPlacement(QWidget *window, const QString &key)
{
    if (Portable || !window)
        return;
    // Falls back to the primary screen, and to an assumed 1024x768 when there is no screen at all.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    auto s = ProgramSettings::open();
    const QByteArray geometry = s->value(key + QLatin1Char('/') + window->objectName()).toByteArray();
    if (!geometry.isEmpty())
        window->restoreGeometry(correctedGeometry(geometry, area));
    // The current geometry is pulled onto the screen even when nothing was stored. setGeometry is
    // called only when this changes something.
    const QRect g = pulledOnScreen(window->geometry(), area);
    if (g != window->geometry())
        window->setGeometry(g);
}

void TVKProg::removeTempFolder()
{
    // Clearing TempFolder afterwards makes later calls do nothing.
    if (!TempFolder.isEmpty())
        QDir(TempFolder).removeRecursively();
    TempFolder.clear();
}
