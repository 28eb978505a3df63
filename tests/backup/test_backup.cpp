/*
 * Tests practice backup and restore. It covers the PracticeBackup name and folder helpers, ZIP
 * backups made through BackupActions, and restores from ZIP and engine backups. It also checks
 * that unusable or out-of-folder archives are refused, and covers cancelling via a progress
 * object, the exit prompt, repair, delete and password changes. init pins PracticeBackup::clock to
 * Now, so generated names carry 20240131_1530. Answers are queued on the fixture's scripted
 * dialogs before each action, and openFolder and playSignal are replaced so tests can observe
 * them. Failure tests compare folderDigest of the live practice before and after, proving nothing
 * changed.
 */
#include "DataFixture.h"
#include "backup/BackupActions.h"
#include "backup/BackupProgress.h"
#include "backup/BackupWindows.h"
#include "backup/PracticeBackup.h"
#include "util/ZipArchive.h"
#include "db/DbQuery.h"
#include "util/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <zip.h>

namespace {
// Every backup, aside and engine name generated in these tests is stamped with this moment, e.g.
// 20240131_1530.
const QDateTime Now(QDate(2024, 1, 31), QTime(15, 30));

// Stops after a number of steps, like a user pressing "Abbrechen".
class CancellingProgress : public BackupProgress {
public:
    explicit CancellingProgress(int allowed) : m_allowed(allowed) {}
    // Every call counts. With allowed 0 the first call already returns false, so work stops at its
    // first step while steps() reports 1.
    bool step(const QString &, int, int) override { return m_steps++ < m_allowed; }
    int steps() const { return m_steps; }

private:
    int m_allowed;
    int m_steps = 0;
};

struct ZipItem {
    QByteArray name;
    QByteArray data;
    // Marks the entry as a symbolic link whose target is the entry's data.
    bool link = false;
};

// Writes an archive exactly as given (names unchecked), as a hostile file would be.
void writeZip(const QString &file, const QList<ZipItem> &items, const QByteArray &comment)
{
    int err = 0;
    // ZIP_TRUNCATE lets the same path be rewritten, as unusableEngineBackup does twice.
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const ZipItem &i : items) {
        // With freep 0, libzip does not take ownership of the buffer, so the data must stay alive
        // until zip_close; the items list outlives this function.
        zip_source_t *src = zip_source_buffer(z, i.data.constData(), zip_uint64_t(i.data.size()), 0);
        // ZIP_FL_ENC_RAW stores the name bytes unchanged, including "..", backslashes and leading
        // slashes.
        const zip_int64_t idx = zip_file_add(z, i.name.constData(), src, ZIP_FL_ENC_RAW);
        QVERIFY2(idx >= 0, i.name.constData());
        if (i.link)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(z, comment.constData(), zip_uint16_t(comment.size()));
    QCOMPARE(zip_close(z), 0);
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    // Returns an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray folderDigest(const QString &folder)
{
    QStringList files;
    // The recursive list is sorted so the digest does not depend on listing order. Hashing both
    // the relative name and the content means added, renamed or edited files all change it.
    ListFiles(folder, QStringLiteral("*.*"), files, true);
    files.sort();
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &f : std::as_const(files)) {
        h.addData(f.toUtf8());
        h.addData(readAll(JoinPath(folder, f)));
    }
    return h.result();
}

int patientCount(const QString &practiceFolder, const QString &password = QString())
{
    DbConnection db;
    db.open(Schema::databasePath(practiceFolder), password);
    DbQuery q(db, QStringLiteral("SELECT COUNT(*) FROM patienten"));
    // Returns -1 when the count query fails, for example with a wrong password or no database.
    return q.openFirst() ? int(q.asInteger(0)) : -1;
}

void addPatient(const QString &name)
{
    // Inserts through the open practice connection, so a practice must be open.
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO patienten (Name) VALUES (:Name)"));
    q.bind(QStringLiteral("Name"), name);
    q.exec();
}
} // namespace

class TestBackup : public QObject {
    Q_OBJECT
    DataFixture fx;
    QStringList opened;

    QString root() const { return Prog().DataFolder; }
    BackupActions actions()
    {
        BackupActions a(BackupContext::current());
        // Folder opens are recorded so tests can check when a folder would be shown; the signal is
        // silenced.
        a.openFolder = [this](const QString &f) { opened << f; };
        a.playSignal = [] {};
        return a;
    }
    // A practice "Praxis A" with one patient and a template, open.
    QString practiceA()
    {
        const QString folder = fx.layDown(QStringLiteral("Praxis A"));
        // The template is expected in backups, while notiz.xyz is not.
        QDir().mkpath(folder + "/Formulare");
        QFile f(folder + "/Formulare/Rechnung.fr3");
        f.open(QIODevice::WriteOnly);
        f.write("<report/>");
        f.close();
        QFile other(folder + "/notiz.xyz");
        other.open(QIODevice::WriteOnly);
        other.write("nicht gesichert");
        other.close();
        if (!fx.open(QStringLiteral("Praxis A")))
            return QString();
        addPatient(QStringLiteral("Müller"));
        return folder;
    }
    // Makes a ZIP backup of the open practice through the actions and returns its path.
    QString zipBackup()
    {
        const QString file = root() + "Backup/sicherung.zip";
        // The queued path answers the save dialog that zipBackup shows first.
        fx.dialogs->answer(file);
        BackupActions a = actions();
        if (a.zipBackup() != BackupActions::ZipOutcome::Done)
            return QString();
        return file;
    }

private Q_SLOTS:
    void init()
    {
        fx.setUp();
        Prog().BackupMark = QStringLiteral("VPraxis 1");
        Prog().BackupPrefix = QStringLiteral("VPR_");
        PracticeBackup::clock() = [] { return Now; };
        opened.clear();
    }
    void cleanup()
    {
        // Resets the backup window hooks, since exitHint in backupOnExit captures that test's
        // locals.
        backupWindows() = BackupWindows{};
        fx.tearDown();
    }

    void names()
    {
        // ZIP names use prefix, practice and date_time, while engine names use their own prefix, a
        // dash and .bkp.
        QCOMPARE(PracticeBackup::zipFileName("VPR_", "Praxis", Now), QStringLiteral("VPR_Praxis_20240131_1530.zip"));
        QCOMPARE(PracticeBackup::engineFileName("Praxis", Now), QStringLiteral("VPRAX_Praxis_20240131-1530.bkp"));
        QCOMPARE(PracticeBackup::engineDescription("Praxis", Now),
                 QStringLiteral("Praxis # Datenbanksicherung 31.01.2024 15:30"));
        QCOMPARE(PracticeBackup::asideName("Praxis", Now), QStringLiteral("Praxis_Alt_20240131_1530"));
    }

    void nameFromDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        // The text before # is trimmed, and characters such as : / + < > ? are removed. An empty
        // result, or one that would name a parent folder, falls back to "Wiederherstellung".
        QTest::newRow("before #") << " Praxis Nord # Datenbanksicherung 31.01.2024 15:30" << "Praxis Nord";
        QTest::newRow("no #, cleaned") << "Neue:Praxis/2024+<x>?" << "NeuePraxis2024x";
        QTest::newRow("empty") << "# nur Kommentar" << "Wiederherstellung";
        QTest::newRow("parent folder") << "../.. # x" << "Wiederherstellung";
        QTest::newRow("dots kept inside") << "Dr. Meier" << "Dr. Meier";
    }
    void nameFromDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QCOMPARE(PracticeBackup::nameFromDescription(description), name);
    }

    void folders()
    {
        const QString r = root();
        // backupFolder falls back to Backup/ when the given folder is empty or missing, and adds a
        // slash to an existing one. engineBackupFolder keeps a given path even if it does not
        // exist.
        QCOMPARE(PracticeBackup::backupFolder(r, QString()), r + "Backup/");
        QCOMPARE(PracticeBackup::backupFolder(r, r + "gibtsnicht/"), r + "Backup/");
        QDir().mkpath(r + "Sicherungen");
        QCOMPARE(PracticeBackup::backupFolder(r, r + "Sicherungen"), r + "Sicherungen/");
        QCOMPARE(PracticeBackup::engineBackupFolder(r, QString()), r + "_Backup/");
        QCOMPARE(PracticeBackup::engineBackupFolder(r, r + "gibtsnicht/"), r + "gibtsnicht/");

        // _alt, Backup, PDF and lower-case formulare are left out, so reserved names compare
        // without case. Sicherungen, created above, is listed, and the result is sorted.
        for (const char *d : {"Praxis B", "_alt", "Backup", "PDF", "formulare", "Anna"})
            QDir().mkpath(r + d);
        QCOMPARE(PracticeBackup::databaseFolders(r), (QStringList{"Anna", "Praxis B", "Sicherungen"}));
    }

    void zipBackupStoresPracticeFiles()
    {
        const QString folder = practiceA();
        QVERIFY(!folder.isEmpty());
        // Neither the link nor the unlisted text file it points to may end up in the archive.
        QVERIFY(QFile::link(folder + "/notiz.xyz", folder + "/link.txt"));
        const QString file = zipBackup();
        QVERIFY(!file.isEmpty());

        QCOMPARE(fx.dialogs->shown().first().title, QStringLiteral("Sicherungsdatei speichern unter"));
        QCOMPARE(ZipArchive::comment(file), QStringLiteral("VPraxis 1"));
        const QStringList names = ZipArchive::entryNames(file);
        // The database is written as the first entry.
        QCOMPARE(names.first(), QStringLiteral("Praxis A/praxis.db"));
        QVERIFY(names.contains("Praxis A/praxis.ini"));
        QVERIFY(names.contains("Praxis A/Formulare/Rechnung.fr3"));
        QVERIFY(!names.contains("Praxis A/notiz.xyz"));
        QVERIFY(!names.contains("Praxis A/link.txt"));
        QVERIFY(ZipArchive::test(file));

        const auto &report = fx.dialogs->last();
        QCOMPARE(report.instruction, QStringLiteral("Datensicherung durchgeführt"));
        QCOMPARE(report.content, QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>sicherung.zip</b><br><br>"
                                                "wurde in folgendem Ordner gespeichert:<br><br><b>")
                     + root() + QStringLiteral("Backup/</b><br><br>(Die Sicherungsdatei enthält %1 Einzeldateien)")
                                    .arg(names.size()));
        // A successful backup opens no folder.
        QVERIFY(opened.isEmpty());
    }

    void zipBackupCancelledOrDialogClosed()
    {
        QVERIFY(!practiceA().isEmpty());
        BackupActions a = actions();
        // No answer is queued, so the save dialog returns nothing; zipBackup stops after that
        // single dialog.
        QCOMPARE(a.zipBackup(), BackupActions::ZipOutcome::NotStarted); // save dialog cancelled
        QCOMPARE(fx.dialogs->shown().size(), 1);

        // Cancelling at the first step fails the backup, shows the error, opens the data root and
        // leaves no partial file.
        CancellingProgress progress(0);
        a.progress = &progress;
        const QString file = root() + "Backup/abbruch.zip";
        fx.dialogs->answer(file);
        QCOMPARE(a.zipBackup(), BackupActions::ZipOutcome::Failed);
        QVERIFY(progress.steps() > 0);
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Fehler: Datensicherung abgebrochen"));
        QVERIFY(fx.dialogs->last().content.startsWith(
            "Die Datensicherung wurde abgebrochen. Es wurde keine vollständige Sicherungsdatei erstellt.<br><br>"));
        QCOMPARE(opened, QStringList{root()});
        QVERIFY(!QFile::exists(file));
    }

    void restoreReplacesPracticeAndKeepsOldAside()
    {
        const QString folder = practiceA();
        const QString file = zipBackup();
        QVERIFY(!file.isEmpty());
        // The patient added after the backup makes 2 versus 1 tell the live data from the restored
        // data.
        addPatient(QStringLiteral("Später"));
        dmData().ClosePractice();
        QCOMPARE(patientCount(folder), 2);

        fx.dialogs->clear();
        fx.dialogs->answer(0); // "Datenbank wiederherstellen"
        BackupActions a = actions();
        QVERIFY(a.restoreFile(file));
        const auto &ask = fx.dialogs->shown().first();
        QCOMPARE(ask.instruction, QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"));
        QVERIFY(ask.content.startsWith("Die ausgewählte Sicherungsdatei \"sicherung.zip\" enthält die Datenbank mit dem "
                                       "Namen:<BR><BR><B>Praxis A</B><BR><BR>"));
        QCOMPARE(ask.buttons, (QStringList{"Datenbank wiederherstellen", "Abbrechen"}));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Wiederherstellung durchgeführt"));

        QCOMPARE(patientCount(folder), 1);
        // The replaced practice is moved aside under asideName with Now and keeps its 2 patients;
        // no temporary _Wiederherstellung_ folder remains.
        const QString aside = root() + "Praxis A_Alt_20240131_1530";
        QCOMPARE(patientCount(aside), 2);
        QVERIFY(QFile::exists(folder + "/Formulare/Rechnung.fr3"));
        QCOMPARE(QDir(root()).entryList({"_Wiederherstellung_*"}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    void restoreOfEncryptedPractice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("restored");
        QTest::newRow("right password") << "geheim" << true;
        QTest::newRow("wrong password") << "falsch" << false;
    }
    void restoreOfEncryptedPractice()
    {
        QFETCH(QString, typed);
        QFETCH(bool, restored);
        const QString folder = practiceA();
        QVERIFY(dmData().ChangeDatabasePassword(QStringLiteral("geheim")));
        QVERIFY(fx.open(QStringLiteral("Praxis A")));
        const QString file = zipBackup();
        // The encrypted database adds a .kdf entry beside praxis.db.
        QVERIFY(ZipArchive::entryNames(file).contains("Praxis A/praxis.db.kdf"));
        dmData().ClosePractice();
        const QByteArray before = folderDigest(folder);

        // Clearing the stored password forces a prompt. The first queued answer confirms the
        // restore and the second is typed into the password dialog, which is the second one shown.
        Prog().DatabasePassword.clear();
        fx.dialogs->clear();
        fx.dialogs->answer(0);
        fx.dialogs->answer(typed);
        BackupActions a = actions();
        QCOMPARE(a.restoreFile(file), restored);
        QCOMPARE(fx.dialogs->shown().at(1).kind, QStringLiteral("password"));
        if (restored) {
            QCOMPARE(patientCount(folder, "geheim"), 1);
        } else {
            QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Wiederherstellung nicht möglich"));
            // A wrong password leaves the live folder unchanged and creates no aside folder.
            QCOMPARE(folderDigest(folder), before);
            QVERIFY(!QFile::exists(root() + "Praxis A_Alt_20240131_1530"));
        }
    }

    void hostileArchiveIsRefused_data()
    {
        QTest::addColumn<QList<ZipItem>>("items");
        QTest::addColumn<QString>("reason");
        const QByteArray db = "x";
        // Each row pairs a bad archive with the reason text expected in the report. The cases are
        // a parent segment, another top folder, an absolute path, backslash separators, a link, a
        // duplicate differing only by case, the reserved top folder Backup, a missing database and
        // a non-database file.
        QTest::newRow("parent path") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"Praxis A/../../evil.txt", "böse"}}
                                     << "außerhalb des Praxisordners";
        QTest::newRow("other folder") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"Andere/evil.txt", "böse"}}
                                      << "außerhalb des Praxisordners";
        QTest::newRow("absolute") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"/tmp/evil.txt", "böse"}}
                                  << "außerhalb des Praxisordners";
        QTest::newRow("backslash") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"Praxis A\\..\\evil.txt", "b"}}
                                   << "außerhalb des Praxisordners";
        QTest::newRow("link") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"Praxis A/evil", "/etc/passwd", true}}
                              << "Verknüpfung";
        QTest::newRow("duplicate") << QList<ZipItem>{{"Praxis A/praxis.db", db}, {"Praxis A/PRAXIS.DB", db}}
                                   << "mehrfach";
        QTest::newRow("reserved name") << QList<ZipItem>{{"Backup/praxis.db", db}} << "kein zulässiger Ordnername";
        QTest::newRow("no database") << QList<ZipItem>{{"Praxis A/praxis.ini", ""}} << "keine Datenbank";
        QTest::newRow("garbage database") << QList<ZipItem>{{"Praxis A/praxis.db", QByteArray(8192, 'x')}}
                                          << "beschädigt";
    }
    void hostileArchiveIsRefused()
    {
        QFETCH(QList<ZipItem>, items);
        QFETCH(QString, reason);
        const QString folder = practiceA();
        dmData().ClosePractice();
        const QByteArray before = folderDigest(folder);
        const QString file = root() + "boese.zip";
        // The comment equals BackupMark, so the archive passes the mark check and is refused by
        // the entry checks.
        writeZip(file, items, "VPraxis 1");

        fx.dialogs->answer(0);
        BackupActions a = actions();
        QVERIFY(!a.restoreFile(file));
        const auto &report = fx.dialogs->last();
        QCOMPARE(report.instruction, QStringLiteral("Wiederherstellung nicht möglich"));
        QVERIFY2(report.content.contains(reason), qPrintable(report.content));
        QVERIFY(report.content.endsWith("Die vorhandenen Daten im Datenordner wurden nicht verändert."));
        QCOMPARE(folderDigest(folder), before);
        QCOMPARE(PracticeBackup::databaseFolders(root()), (QStringList{"Praxis A"}));
        QStringList left = QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        left.sort();
        // Only the practice and the archive itself may remain in the data root, and nothing may
        // appear outside it.
        QCOMPARE(left, (QStringList{"Praxis A", "boese.zip"}));
        QVERIFY(!QFile::exists(root() + "../evil.txt"));
        QVERIFY(!QFile::exists("/tmp/evil.txt"));
    }

    // A database that opens but fails the integrity check stops the restore before anything moves.
    void corruptDatabaseLeavesLivePracticeUntouched()
    {
        const QString folder = practiceA();
        // 200 more patients make the database span several 4096-byte pages, so damage after the
        // first page hits real data.
        for (int i = 0; i < 200; ++i)
            addPatient(QStringLiteral("Patient %1").arg(i));
        const QString file = zipBackup();
        dmData().ClosePractice();

        // Damage one page of the database inside a copy of the archive.
        QTemporaryDir work;
        QVERIFY(ZipArchive::extract(file, work.path()).ok);
        QByteArray db = readAll(work.filePath("Praxis A/praxis.db"));
        QVERIFY(db.size() > 4 * 4096);
        // the b-tree page headers of every page after the first
        for (int page = 1; page * 4096 < db.size(); ++page)
            for (int i = 0; i < 12; ++i)
                db[page * 4096 + i] = char(0x5a);
        QList<ZipItem> items;
        // Rebuilds the archive from the extracted files, skipping directory entries (names ending
        // in /) and swapping in the damaged database.
        for (const QString &n : ZipArchive::entryNames(file))
            if (!n.endsWith('/'))
                items.append({n.toUtf8(), n.endsWith("praxis.db") ? db : readAll(work.filePath(n))});
        const QString bad = root() + "beschaedigt.zip";
        writeZip(bad, items, "VPraxis 1");

        const QByteArray before = folderDigest(folder);
        fx.dialogs->clear();
        fx.dialogs->answer(0);
        BackupActions a = actions();
        QVERIFY(!a.restoreFile(bad));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Wiederherstellung nicht möglich"));
        QVERIFY(fx.dialogs->last().content.contains("beschädigt"));
        QCOMPARE(folderDigest(folder), before);
        QVERIFY(!QFile::exists(root() + "Praxis A_Alt_20240131_1530"));
        // The live practice still holds 1 + 200 patients.
        QCOMPARE(patientCount(folder), 201);
    }

    void restoreCancelledDuringExtraction()
    {
        const QString folder = practiceA();
        const QString file = zipBackup();
        dmData().ClosePractice();
        const QByteArray before = folderDigest(folder);
        fx.dialogs->clear();
        fx.dialogs->answer(0);
        // Cancelling on the first extraction step must leave the live folder and the list of
        // database folders as they were.
        CancellingProgress progress(0);
        BackupActions a = actions();
        a.progress = &progress;
        QVERIFY(!a.restoreFile(file));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Wiederherstellung abgebrochen"));
        QCOMPARE(fx.dialogs->last().content, QStringLiteral("Die Datensicherung wurde nicht vollständig "
                                                            "wiederhergstellt und kann nicht verwendet werden."));
        QCOMPARE(folderDigest(folder), before);
        QCOMPARE(PracticeBackup::databaseFolders(root()), QStringList{"Praxis A"});
    }

    void unusableOrForeignArchive_data()
    {
        QTest::addColumn<QList<ZipItem>>("items");
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("file in root") << QList<ZipItem>{{"praxis.db", "x"}} << QByteArray("VPraxis 1")
                                      << "Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten." << 1;
        QTest::newRow("empty archive") << QList<ZipItem>{} << QByteArray("VPraxis 1")
                                       << "Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten." << 1;
        // A foreign mark shows two dialogs, while a root-level file or an empty archive ends after
        // one.
        QTest::newRow("other mark") << QList<ZipItem>{{"Praxis A/praxis.db", "x"}} << QByteArray("TVKDaten")
                                    << "Zurückholen nicht möglich | Die ausgewählte Sicherungsdatei enthält keine "
                                       "gültigen Daten, oder wurde mit einer anderen Programmversion erstellt." << 2;
    }
    void unusableOrForeignArchive()
    {
        QFETCH(QList<ZipItem>, items);
        QFETCH(QByteArray, comment);
        QFETCH(QString, shown);
        QFETCH(int, dialogs);
        const QString folder = practiceA();
        dmData().ClosePractice();
        const QByteArray before = folderDigest(folder);
        const QString file = root() + "fremd.zip";
        // The empty-archive row writes its file directly instead of going through writeZip.
        if (items.isEmpty()) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write("PK\x05\x06" + QByteArray(18, '\0'));
        } else {
            writeZip(file, items, comment);
        }
        fx.dialogs->answer(0);
        BackupActions a = actions();
        QVERIFY(!a.restoreFile(file));
        QCOMPARE(fx.dialogs->shown().size(), dialogs);
        QCOMPARE(fx.dialogs->texts().last(), shown);
        QCOMPARE(folderDigest(folder), before);
    }

    void engineBackupAndRestore()
    {
        const QString folder = practiceA();
        // The automatic engine backup goes to _Backup/ without any dialog, and its description
        // holds the practice name and the pinned time.
        AutomaticEngineBackup();
        const QString bkp = root() + "_Backup/VPRAX_Praxis A_20240131-1530.bkp";
        QVERIFY(QFile::exists(bkp));
        QVERIFY(fx.dialogs->shown().isEmpty());
        QCOMPARE(PracticeBackup::readEngineBackup(bkp).description,
                 QStringLiteral("Praxis A # Datenbanksicherung 31.01.2024 15:30"));
        addPatient(QStringLiteral("Später"));
        dmData().ClosePractice();

        BackupActions a = actions();
        QVERIFY(a.restoreFile(bkp));
        QCOMPARE(patientCount(folder), 1);
        QVERIFY(QFile::exists(folder + "/Formulare/Rechnung.fr3")); // the folder's other files stay
    }

    void engineBackupWithoutHashRestoresIntoCleanedName()
    {
        const QString folder = practiceA();
        QVERIFY(dmData().ChangeDatabasePassword(QStringLiteral("geheim")));
        const QString bkp = root() + "x.bkp";
        // The description has no #, so the restore goes into the cleaned name NeuePraxis2024. The
        // stored password in Prog opens it without a prompt.
        QVERIFY(PracticeBackup::createEngineBackup(folder, "geheim", bkp, "Neue:Praxis/2024"));
        QVERIFY(ZipArchive::entryNames(bkp).contains("praxis.db.kdf"));
        Prog().DatabasePassword = QStringLiteral("geheim");
        BackupActions a = actions();
        QVERIFY(a.restoreFile(bkp));
        QCOMPARE(patientCount(root() + "NeuePraxis2024", "geheim"), 1);
    }

    void unusableEngineBackup()
    {
        const QString folder = practiceA();
        dmData().ClosePractice();
        const QString bkp = root() + "boese.bkp";
        // An entry with ../ makes the engine backup unusable, with one message. The rewritten
        // archive then has a non-database file, which fails during the restore and leaves the
        // folder unchanged.
        writeZip(bkp, {{"praxis.db", "x"}, {"../evil", "x"}}, "Praxis A # x");
        BackupActions a = actions();
        QVERIFY(!a.restoreFile(bkp));
        QCOMPARE(fx.dialogs->texts(), QStringList{"Die ausgewählte Datensicherung enthält keine verwendbaren Daten"});

        writeZip(bkp, {{"praxis.db", QByteArray(4096, 'x')}}, "Praxis A # x");
        const QByteArray before = folderDigest(folder);
        QVERIFY(!a.restoreFile(bkp));
        QCOMPARE(fx.dialogs->texts().last(), QStringLiteral("Fehler beim Wiederherstellen der Datenbank"));
        QCOMPARE(folderDigest(folder), before);
    }

    void backupOnExit_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("shown");
        // Only an open, writable practice without an administrator password and with an existing
        // data root shows the exit hint.
        QTest::newRow("open practice") << "" << true;
        QTest::newRow("administrator password") << "admin" << false;
        QTest::newRow("read-only") << "readonly" << false;
        QTest::newRow("no practice") << "closed" << false;
        QTest::newRow("no data root") << "noroot" << false;
    }
    void backupOnExit()
    {
        QFETCH(QString, condition);
        QFETCH(bool, shown);
        QVERIFY(!practiceA().isEmpty());
        if (condition == "admin")
            Prog().AdminPassword = QStringLiteral("$argon2id$irgendwas");
        else if (condition == "readonly")
            Prog().ReadOnly = true;
        else if (condition == "closed")
            dmData().ClosePractice();
        else if (condition == "noroot")
            Prog().DataFolder = root() + "fehlt/";
        int calls = 0;
        // Each pass installs a hint returning the loop's answer. When shown, BackupOnExit returns
        // that answer; otherwise it returns true and the hint is never called.
        for (const bool answer : {false, true}) {
            backupWindows().exitHint = [&](const BackupContext &c) {
                ++calls;
                return c.practice == QStringLiteral("Praxis A") && answer;
            };
            QCOMPARE(BackupOnExit(), shown ? answer : true);
        }
        QCOMPARE(calls, shown ? 2 : 0);
    }

    void repairAndDelete()
    {
        const QString folder = practiceA();
        dmData().ClosePractice();
        BackupActions a = actions();
        bool signalled = false;
        a.playSignal = [&] { signalled = true; };
        // No answer is queued, so the dialog's default "Abbrechen" applies and no signal plays.
        QVERIFY(!a.repair("Praxis A")); // "Abbrechen" is the default
        QVERIFY(!signalled);
        fx.dialogs->answer(0);
        QVERIFY(a.repair("Praxis A"));
        QVERIFY(signalled);
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Datenbankreparatur durchgeführt"));
        QCOMPARE(patientCount(folder), 1);

        // A name containing .. is refused even before an answer is queued.
        QVERIFY(!a.deleteDatabase("../Praxis A"));
        fx.dialogs->answer(0);
        QVERIFY(a.deleteDatabase("Praxis A"));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Datenbank löschen?"));
        QVERIFY(!QFile::exists(folder));
    }

    void repairReportsFailure()
    {
        // A folder without a database still lets repair return true, but the report says it is
        // incomplete.
        QDir().mkpath(root() + "Leer");
        BackupActions a = actions();
        fx.dialogs->answer(0);
        QVERIFY(a.repair("Leer"));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Datenbankreparatur nicht vollständig"));
    }

    void databasePassword()
    {
        const QString folder = practiceA();
        BackupActions a = actions();
        // The queued text answers the new-password dialog; the file becomes encrypted and Prog
        // keeps the password.
        fx.dialogs->answer(QStringLiteral("neu"));
        QVERIFY(a.changePassword());
        QCOMPARE(fx.dialogs->shown().first().passwordKind, int(PasswordKind::NewPassword));
        QVERIFY(DbConnection::fileIsEncrypted(Schema::databasePath(folder)));
        QCOMPARE(Prog().DatabasePassword, QStringLiteral("neu"));
        QCOMPARE(patientCount(folder, "neu"), 1);

        fx.dialogs->clear();
        QVERIFY(!a.removePassword()); // default "Abbrechen"
        fx.dialogs->answer(0);
        QVERIFY(a.removePassword());
        QCOMPARE(fx.dialogs->shown().first().instruction, QStringLiteral("Datenbankkennwort löschen?"));
        QVERIFY(!DbConnection::fileIsEncrypted(Schema::databasePath(folder)));

        // With the context marking no open practice, changePassword returns false without showing
        // any dialog.
        a.context.practiceOpen = false;
        fx.dialogs->clear();
        QVERIFY(!a.changePassword());
        QVERIFY(fx.dialogs->shown().isEmpty());
    }
};

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
