/*
 * Loads and saves the program's settings in the TVKProg object that Prog() returns, and prepares
 * the data folder, the standard folders and the sample practice. Settings come from a per-user INI
 * file and, for a portable program, also from an INI named after the executable in the program
 * folder, whose keys override the user values only where they are present. LoadProgramSettings
 * reads both, resolves DataFolder from DataFolderKind and then tries to unpack the sample
 * practice. The sample is unpacked only if FormsFolder already names an existing folder at that
 * point. PracticeFolderNames lists the practices a data folder holds.
 */
#include "app/ProgramSettings.h"

#include "app/TVKProg.h"
#include "util/Dates.h"
#include "util/Files.h"
#include "util/ZipArchive.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ProgramSettings {
std::unique_ptr<QSettings> openUser()
{
    // The path is worked out on every call (not cached by QSettings), so it follows the environment.
    return std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                           + QStringLiteral("/Tarvik Software/TVK Veltana.ini"),
                                       QSettings::IniFormat);
}

std::unique_ptr<QSettings> openPortable()
{
    // completeBaseName drops only the last suffix, so an executable "prog.exe" uses "prog.ini"; a
    // name without suffix is used whole.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return std::make_unique<QSettings>(Prog().ProgramFolder() + base + QStringLiteral(".ini"), QSettings::IniFormat);
}

std::unique_ptr<QSettings> open()
{
    return Prog().Portable ? openPortable() : openUser();
}

QString &sampleArchive()
{
    // A resource path by default; returned by reference so callers can point it at another
    // archive.
    static QString path = QStringLiteral(":/dbdata/Musterpraxis.zip");
    return path;
}

QString folder()
{
    // The folder of whichever INI open() picks, with a trailing '/'; PasswordStore builds its file
    // path from it.
    return QFileInfo(open()->fileName()).absolutePath() + QLatin1Char('/');
}
} // namespace ProgramSettings

namespace {
// Values of the wrong type fall back to their defaults.
bool readBool(const QSettings &s, const QString &key, bool fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    // Only true, false, 1 and 0 are accepted after trimming and lower-casing: " TRUE " reads as
    // true, while "yes" or a missing key gives the fallback.
    const QString t = v.toString().trimmed().toLower();
    if (t == QStringLiteral("true") || t == QStringLiteral("1"))
        return true;
    if (t == QStringLiteral("false") || t == QStringLiteral("0"))
        return false;
    return fallback;
}

int readInt(const QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    // The text is trimmed before toInt, so " 12" reads as 12; "12px" or an empty value gives the
    // fallback.
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QString readText(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

QDate readDate(const QSettings &s, const QString &key)
{
    // A text ReadDateTimeText cannot read gives an invalid QDate.
    const auto dt = ReadDateTimeText(readText(s, key));
    return dt ? dt->date() : QDate();
}

QString dateValue(const QDate &d)
{
    // Stored as dd.MM.yyyy; an invalid date is written as an empty string.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString defaultDataFolder(const TVKProg &p)
{
    const QString appData = SpecialFolder(SpecialFolderId::AppData);
    // Without an AppData location the data lives in Daten/ under the program folder.
    if (appData.isEmpty())
        return p.ProgramFolder() + QStringLiteral("Daten/");
    return appData + QStringLiteral("Tarvik Software/") + p.ProgramTitle + QLatin1Char('/');
}
} // namespace

void LoadProgramSettings()
{
    TVKProg &p = Prog();
    p.ReadOnly = false;
    {
        const auto user = ProgramSettings::openUser();
        // The user file is read through a const reference, and the block closes it before the
        // portable file is opened.
        const QSettings &s = *user;
        p.AutoBackup = readBool(s, QStringLiteral("Programm/AutoBackup"), true);
        p.DataFolderKind = readText(s, QStringLiteral("Datei/DO"));
        p.CustomDataFolder = readText(s, QStringLiteral("Datei/DatenordnerA"));
        p.PracticeName = readText(s, QStringLiteral("Datei/Datenbank"));
        p.BackupFolder = WithBackslash(readText(s, QStringLiteral("Datei/Backupordner")));
        // Datei/Datenordner is consulted only for kind A when DatenordnerA is empty.
        if (p.DataFolderKind == QStringLiteral("A") && p.CustomDataFolder.isEmpty())
            p.CustomDataFolder = readText(s, QStringLiteral("Datei/Datenordner"));
        p.PatientIndexName = readText(s, QStringLiteral("Datei/DBIndex"));
        p.FRT = readInt(s, QStringLiteral("Programm/FRT"), 10);
        p.FRL = readInt(s, QStringLiteral("Programm/FRL"), 10);
        p.FRB = readInt(s, QStringLiteral("Programm/FRB"), 0);
        p.FRR = readInt(s, QStringLiteral("Programm/FRR"), 0);
        p.LastStartDate = readDate(s, QStringLiteral("Programm/DatumLS"));
        p.LastUpdateCheckDate = readDate(s, QStringLiteral("Programm/DatumLUCHK"));
        p.BirthdayNotice = readBool(s, QStringLiteral("Programm/Geburtstagshinweis"), true);
    }

    if (p.Portable) {
        // A portable program always gets kind P, whatever the user file said; the kind is not read
        // from the portable file.
        p.DataFolderKind = QStringLiteral("P");
        const auto ini = ProgramSettings::openPortable();
        // Text keys are taken only where contained, and the booleans fall back to the user values,
        // so a missing key keeps what the user file gave; the FR values, DatumLUCHK and the custom
        // folder come from the user file alone.
        if (ini->status() == QSettings::NoError) {
            const QSettings &s = *ini;
            if (s.contains(QStringLiteral("Datei/Datenbank")))
                p.PracticeName = readText(s, QStringLiteral("Datei/Datenbank"));
            p.AutoBackup = readBool(s, QStringLiteral("Programm/AutoBackup"), p.AutoBackup);
            if (s.contains(QStringLiteral("Datei/Backupordner")))
                p.BackupFolder = WithBackslash(readText(s, QStringLiteral("Datei/Backupordner")));
            if (s.contains(QStringLiteral("Datei/DBIndex")))
                p.PatientIndexName = readText(s, QStringLiteral("Datei/DBIndex"));
            if (s.contains(QStringLiteral("Programm/DatumLS")))
                p.LastStartDate = readDate(s, QStringLiteral("Programm/DatumLS"));
            p.BirthdayNotice = readBool(s, QStringLiteral("Programm/Geburtstagshinweis"), p.BirthdayNotice);
        }
    }

    const QString kind = p.DataFolderKind;
    // Empty kind and S share the default folder; P is Daten/ beside the program; E needs a
    // Documents folder; A uses the custom folder with a separator added by WithBackslash.
    if (kind.isEmpty() || kind == QStringLiteral("S"))
        p.DataFolder = defaultDataFolder(p);
    else if (kind == QStringLiteral("P"))
        p.DataFolder = p.ProgramFolder() + QStringLiteral("Daten/");
    else if (kind == QStringLiteral("E") && !SpecialFolder(SpecialFolderId::Documents).isEmpty())
        p.DataFolder = SpecialFolder(SpecialFolderId::Documents) + p.ProgramTitle + QLatin1Char('/');
    else if (kind == QStringLiteral("A") && !p.CustomDataFolder.trimmed().isEmpty())
        p.DataFolder = WithBackslash(p.CustomDataFolder);
    // any other kind (or "A" without a folder) keeps the folder set at start-up
    ForceFolder(p.DataFolder);

    p.BackupMark = QStringLiteral("VPraxis 1");
    p.BackupPrefix = QStringLiteral("VPR_");
    // Runs last because it unpacks into the DataFolder resolved above.
    UnpackSamplePracticeWhenDue();
}

void SaveProgramSettings()
{
    const TVKProg &p = Prog();
    // The day of this save is stored as DatumLS, not the date that was loaded.
    const QString today = dateValue(QDate::currentDate());
    // A portable program writes only its own INI and returns, so the user file keeps its values;
    // kind, custom folder, AutoBackup and the FR values are not written then. The user file gets
    // no Geburtstagshinweis or DBIndex entry.
    if (p.Portable) {
        auto ini = ProgramSettings::openPortable();
        ini->setValue(QStringLiteral("Datei/Datenbank"), p.PracticeName);
        ini->setValue(QStringLiteral("Datei/Backupordner"), p.BackupFolder);
        ini->setValue(QStringLiteral("Programm/DatumLS"), today);
        ini->setValue(QStringLiteral("Programm/DatumLUCHK"), dateValue(p.LastUpdateCheckDate));
        ini->setValue(QStringLiteral("Programm/Geburtstagshinweis"), p.BirthdayNotice);
        ini->sync();
        return;
    }
    auto s = ProgramSettings::openUser();
    s->setValue(QStringLiteral("Datei/Datenbank"), p.PracticeName);
    s->setValue(QStringLiteral("Datei/DO"), p.DataFolderKind);
    s->setValue(QStringLiteral("Datei/DatenordnerA"), p.CustomDataFolder);
    s->setValue(QStringLiteral("Datei/Backupordner"), p.BackupFolder);
    s->setValue(QStringLiteral("Programm/AutoBackup"), p.AutoBackup);
    s->setValue(QStringLiteral("Programm/DatumLS"), today);
    s->setValue(QStringLiteral("Programm/DatumLUCHK"), dateValue(p.LastUpdateCheckDate));
    s->setValue(QStringLiteral("Programm/FRT"), p.FRT);
    s->setValue(QStringLiteral("Programm/FRL"), p.FRL);
    s->setValue(QStringLiteral("Programm/FRB"), p.FRB);
    s->setValue(QStringLiteral("Programm/FRR"), p.FRR);
    s->sync();
}

void SetStandardFolders()
{
    TVKProg &p = Prog();
    // An empty or missing forms folder falls back to Formulare/ in the program folder.
    if (p.FormsFolder.isEmpty() || !QDir(p.FormsFolder).exists())
        p.FormsFolder = p.ProgramFolder() + QStringLiteral("Formulare/");
    const QString spelling = ParentFolder(p.ProgramFolder()) + QStringLiteral("Rechtschreibung/");
    // The spelling folder is a sibling of the program folder when it exists, otherwise the program
    // folder itself.
    p.SpellingFolder = QDir(spelling).exists() ? spelling : p.ProgramFolder();
}

bool UnpackSamplePracticeWhenDue()
{
    const TVKProg &p = Prog();
    const QString sample = QStringLiteral("Musterpraxis");
    const QDir data(p.DataFolder);
    // Due when there is no Musterpraxis folder or the data folder is empty; a Musterpraxis folder
    // that exists while other practices are present is not due.
    const bool due = !data.exists(sample) || FolderIsEmpty(p.DataFolder);
    // Also refused when FormsFolder is unset or missing or the data folder does not exist.
    if (!due || p.FormsFolder.isEmpty() || !QDir(p.FormsFolder).exists() || !data.exists())
        return false;
    QFile res(ProgramSettings::sampleArchive());
    if (!res.open(QIODevice::ReadOnly))
        return false;

    // Unpacked beside the practices first and moved in by rename, so a half-written sample never shows.
    QTemporaryDir staging(data.filePath(QStringLiteral(".Musterpraxis-XXXXXX")));
    if (!staging.isValid())
        return false;
    // The archive is read whole from the resource; the third argument is 512 << 20 = 536,870,912,
    // that is 512 MiB.
    const auto result = ZipArchive::extractData(res.readAll(), staging.path(), qint64(512) << 20);
    if (!result.ok || !QDir(staging.filePath(sample)).exists())
        return false;
    // Every extracted entry must lie under Musterpraxis/; any other entry aborts, and
    // QTemporaryDir removes the staging folder on return.
    for (const QString &f : result.files)
        if (!f.startsWith(sample + QLatin1Char('/')))
            return false;
    // An existing Musterpraxis is replaced only when it is empty; one with content stops the
    // unpack.
    if (data.exists(sample)) {
        if (!FolderIsEmpty(data.filePath(sample)))
            return false;
        QDir(data.filePath(sample)).removeRecursively();
    }
    // After a successful rename the sample is no longer inside staging, so the temporary folder's
    // removal leaves it in place.
    return QDir().rename(staging.filePath(sample), data.filePath(sample));
}

QStringList PracticeFolderNames(const QString &dataFolder)
{
    QStringList names;
    const auto entries = QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : entries) {
        const QString upper = n.toUpper();
        // Names starting with '_' or '.' (the staging folders among them) and BACKUP and FORMULARE
        // in any case are skipped.
        if (n.startsWith(QLatin1Char('_')) || n.startsWith(QLatin1Char('.')) || upper == QStringLiteral("BACKUP")
            || upper == QStringLiteral("FORMULARE"))
            continue;
        names.append(n);
    }
    // A German case-insensitive collator places umlauts with their base letters, so "Ärztehaus"
    // comes before "Zahnarzt".
    QCollator german(QLocale(QLocale::German, QLocale::Germany));
    german.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), german);
    return names;
}
