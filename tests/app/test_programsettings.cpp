/*
 * Tests loading and saving program settings and the practice chooser dialogs. init builds a fresh
 * test home, points the documents location into it, resets the global Prog, initialises it with
 * the prog folder and installs scripted dialogs. It also points the sample archive at a file that
 * does not exist, so only tests that set an archive unpack anything. Tests write raw values
 * through ProgramSettings::openUser and then call LoadProgramSettings to check how they are read.
 * Save tests restart Prog with resetProg and init to prove a round trip. TfrmDBSelect and
 * TfrmDBNew are driven directly through their slots and child widgets.
 */
#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "app/PracticeDialogs.h"
#include "app/ProgramSettings.h"
#include "app/TVKProg.h"
#include "util/Files.h"
#include "util/ZipArchive.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

class TestProgramSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void freshDefaults();
    void dataFolderKinds_data();
    void dataFolderKinds();
    void wrongTypesFallBack();
    void saveAndReload();
    void portableWritesOnlyItsKeys();
    void sampleUnpackedOnlyWithFormsFolder();
    void sampleNotUnpackedTwice();
    void chooserListsPractices();
    void chooserCommands();
    void newPracticeDialog();

private:
    void writeUser(const QString &key, const QVariant &value);
    QString makeSampleArchive();
    // Recreated in every init, so each test sees an empty home folder. m_dialogs only points at
    // the instance that install returns.
    std::unique_ptr<TestHome> m_home;
    ScriptedDialogs *m_dialogs = nullptr;
    QString m_prog;
};

void TestProgramSettings::init()
{
    m_home = std::make_unique<TestHome>();
    // Set before Prog().init so that lookups of the documents folder resolve inside the test home.
    qputenv("XDG_DOCUMENTS_DIR", m_home->file("Dokumente").toUtf8());
    m_prog = m_home->file("prog");
    QDir().mkpath(m_prog);
    // Clears the global settings object first, so values loaded by an earlier test cannot carry
    // over.
    resetProg();
    Prog().init(m_prog);
    m_dialogs = &ScriptedDialogs::install();
    ProgramSettings::sampleArchive() = m_home->file("none.zip");
}

void TestProgramSettings::cleanup()
{
    resetProg();
    setDialogs(nullptr);
}

void TestProgramSettings::writeUser(const QString &key, const QVariant &value)
{
    // Goes straight to the user settings store; LoadProgramSettings must be called afterwards to
    // see the value.
    ProgramSettings::openUser()->setValue(key, value);
}

void TestProgramSettings::freshDefaults()
{
    // No user settings exist yet, so every field takes its default, and the default data folder is
    // created on load.
    LoadProgramSettings();
    const TVKProg &p = Prog();
    QVERIFY(p.AutoBackup);
    QCOMPARE(p.FRT, 10);
    QCOMPARE(p.FRL, 10);
    QCOMPARE(p.FRB, 0);
    QCOMPARE(p.FRR, 0);
    QVERIFY(p.BirthdayNotice);
    QVERIFY(p.PracticeName.isEmpty());
    QVERIFY(!p.LastStartDate.isValid());
    QCOMPARE(p.BackupMark, QString("VPraxis 1"));
    QCOMPARE(p.BackupPrefix, QString("VPR_"));
    QCOMPARE(p.DataFolder, m_home->file("data") + "/Tarvik Software/TVK Veltana/");
    QVERIFY(QFileInfo(p.DataFolder).isDir());
}

void TestProgramSettings::dataFolderKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("expected");   // relative to the test home; "-" = unchanged
    // S selects the data folder under the home, P selects Daten in the program folder, and A
    // selects a custom folder. A reads DatenordnerA, falls back to the older Datenordner key, and
    // prefers the new key when both exist. An unknown letter leaves DataFolder as it was.
    QTest::newRow("S") << "S" << "" << "" << "data/Tarvik Software/TVK Veltana/";
    QTest::newRow("P") << "P" << "" << "" << "prog/Daten/";
    QTest::newRow("A") << "A" << "%1/eigene" << "" << "eigene/";
    QTest::newRow("A older key") << "A" << "" << "%1/alt" << "alt/";
    QTest::newRow("A new key wins") << "A" << "%1/neu" << "%1/alt" << "neu/";
    QTest::newRow("other letter") << "Q" << "" << "" << "-";
}

void TestProgramSettings::dataFolderKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, custom);
    QFETCH(QString, older);
    QFETCH(QString, expected);
    writeUser("Datei/DO", kind);
    // %1 becomes the test home path, and the loaded folder gains a trailing slash, so "%1/eigene"
    // loads as home + "/eigene/".
    if (!custom.isEmpty())
        writeUser("Datei/DatenordnerA", custom.arg(m_home->path()));
    if (!older.isEmpty())
        writeUser("Datei/Datenordner", older.arg(m_home->path()));
    // Captured for the "-" rows, which expect DataFolder unchanged.
    const QString before = Prog().DataFolder;
    LoadProgramSettings();
    QCOMPARE(Prog().DataFolder, expected == "-" ? before : m_home->path() + "/" + expected);
}

void TestProgramSettings::wrongTypesFallBack()
{
    // A non-boolean AutoBackup and a non-numeric FRT keep their defaults (true, 10). The text
    // "250" still converts to 250. "gestern" stays an invalid date, "03.02.2025" reads as 3 Feb
    // 2025, and the backup folder gains a trailing slash.
    writeUser("Programm/AutoBackup", "vielleicht");
    writeUser("Programm/FRT", "oben");
    writeUser("Programm/FRR", "250");
    writeUser("Programm/DatumLS", "gestern");
    writeUser("Programm/DatumLUCHK", "03.02.2025");
    writeUser("Datei/Backupordner", "/sicherung");
    LoadProgramSettings();
    QVERIFY(Prog().AutoBackup);
    QCOMPARE(Prog().FRT, 10);
    QCOMPARE(Prog().FRR, 250);
    QVERIFY(!Prog().LastStartDate.isValid());
    QCOMPARE(Prog().LastUpdateCheckDate, QDate(2025, 2, 3));
    QCOMPARE(Prog().BackupFolder, QString("/sicherung/"));
}

void TestProgramSettings::saveAndReload()
{
    LoadProgramSettings();
    Prog().PracticeName = "Praxis Sonnenhof";
    Prog().AutoBackup = false;
    Prog().FRR = 900;
    Prog().DataFolderKind = "A";
    Prog().CustomDataFolder = m_home->file("praxen");
    SaveProgramSettings();
    // Resetting and re-initialising Prog simulates a program restart; the round trip also leaves
    // LastStartDate at today.
    resetProg();
    Prog().init(m_prog);
    LoadProgramSettings();
    QCOMPARE(Prog().PracticeName, QString("Praxis Sonnenhof"));
    QVERIFY(!Prog().AutoBackup);
    QCOMPARE(Prog().FRR, 900);
    QCOMPARE(Prog().DataFolder, m_home->file("praxen") + "/");
    QCOMPARE(Prog().LastStartDate, QDate::currentDate());
}

void TestProgramSettings::portableWritesOnlyItsKeys()
{
    // A setup.ini with PV=1 in the program folder is read during init, which is why init runs
    // again and Portable turns on.
    m_home->write("prog/setup.ini", "[SETUP]\nPV=1\n");
    Prog().init(m_prog);
    QVERIFY(Prog().Portable);
    LoadProgramSettings();
    // In portable mode the data folder is Daten inside the program folder, with kind P.
    QCOMPARE(Prog().DataFolder, m_prog + "/Daten/");
    QCOMPARE(Prog().DataFolderKind, QString("P"));
    Prog().PracticeName = "Musterpraxis";
    Prog().AutoBackup = false;
    SaveProgramSettings();
    const auto ini = ProgramSettings::openPortable();
    QVERIFY(ini->fileName().startsWith(m_prog + "/"));
    QCOMPARE(ini->value("Datei/Datenbank").toString(), QString("Musterpraxis"));
    // None of these keys may reach the portable ini, and no user settings file may be created at
    // all.
    for (const char *key : {"Programm/AutoBackup", "Datei/DO", "Programm/FRT", "Programm/FRL", "Programm/FRB",
                            "Programm/FRR"})
        QVERIFY2(!ini->contains(key), key);
    QVERIFY(!QFileInfo::exists(ProgramSettings::openUser()->fileName()));
}

QString TestProgramSettings::makeSampleArchive()
{
    // The archive holds one practice folder with a database and a form bitmap. An empty return
    // means creation failed, which callers catch with isEmpty.
    m_home->write("src/Musterpraxis/praxis.db", "db");
    m_home->write("src/Musterpraxis/Formulare/Praxisschild.bmp", "bmp");
    const auto r = ZipArchive::create(m_home->file("sample.zip"), m_home->file("src"),
                                      {"Musterpraxis/praxis.db", "Musterpraxis/Formulare/Praxisschild.bmp"});
    return r.ok ? m_home->file("sample.zip") : QString();
}

void TestProgramSettings::sampleUnpackedOnlyWithFormsFolder()
{
    ProgramSettings::sampleArchive() = makeSampleArchive();
    QVERIFY(!ProgramSettings::sampleArchive().isEmpty());
    QVERIFY(!QDir(Prog().FormsFolder).exists());
    // Without a forms folder, loading leaves the sample archive unpacked.
    LoadProgramSettings();
    QVERIFY(!QFileInfo::exists(Prog().DataFolder + "Musterpraxis"));

    // Once the forms folder exists, the next load unpacks the practice into the data folder.
    QDir().mkpath(Prog().FormsFolder);
    LoadProgramSettings();
    QVERIFY(QFileInfo::exists(Prog().DataFolder + "Musterpraxis/praxis.db"));
    QVERIFY(QFileInfo::exists(Prog().DataFolder + "Musterpraxis/Formulare/Praxisschild.bmp"));
    // the staging folder is gone
    QCOMPARE(QDir(Prog().DataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Musterpraxis"});
}

void TestProgramSettings::sampleNotUnpackedTwice()
{
    ProgramSettings::sampleArchive() = makeSampleArchive();
    QDir().mkpath(Prog().FormsFolder);
    LoadProgramSettings();
    const QString db = Prog().DataFolder + "Musterpraxis/praxis.db";
    // The unpacked database is overwritten so that a second unpack would show up; the later load
    // must leave "user data" in place.
    QFile f(db);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("user data");
    f.close();
    LoadProgramSettings();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("user data"));
}

void TestProgramSettings::chooserListsPractices()
{
    // Backup, _alt and Formulare are not offered. The remaining names come out with "äpfel" before
    // "Praxis Am Markt", so they are not ordered by raw code points.
    for (const char *d : {"Backup", "_alt", "Formulare", "Zahnarzt", "Praxis Am Markt", "äpfel"})
        QDir().mkpath(m_home->file(QString("daten/") + d));
    TfrmDBSelect w(m_home->file("daten"), {});
    auto *tree = w.findChild<QTreeWidget *>("tvFormu");
    QStringList listed;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        listed << tree->topLevelItem(i)->text(0);
    QCOMPARE(listed, QStringList({"äpfel", "Praxis Am Markt", "Zahnarzt"}));
    // With several practices the first is preselected and OK is enabled.
    QCOMPARE(w.selectedName(), QString("äpfel"));
    QVERIFY(w.findChild<QPushButton *>("btOK")->isEnabled());

    TestFolder one;
    QDir().mkpath(one.file("Einzige"));
    TfrmDBSelect single(one.path(), {});
    // only with more than one practice is the first one preselected
    QVERIFY(single.selectedName().isEmpty());
    QVERIFY(!single.findChild<QPushButton *>("btOK")->isEnabled());
}

void TestProgramSettings::chooserCommands()
{
    QDir().mkpath(m_home->file("daten/A"));
    QDir().mkpath(m_home->file("daten/B"));
    int asked = 0;
    // The folder is given with a trailing slash. newDatabase runs the callback, here creating C,
    // and then reloads the tree to three entries.
    TfrmDBSelect w(m_home->file("daten") + "/", [&] {
        ++asked;
        QDir().mkpath(m_home->file("daten/C"));
        return true;
    });
    w.newDatabase();
    QCOMPARE(asked, 1);
    QCOMPARE(w.findChild<QTreeWidget *>("tvFormu")->topLevelItemCount(), 3);
    // deleteDatabase deletes nothing: it names the preselected folder A in a hint, and the path
    // has no doubled slash despite the trailing one given.
    w.deleteDatabase();
    QCOMPARE(m_dialogs->last().content, "Datenbank löschen:\nLöschen Sie im Dateimanager den entsprechenden "
                                        "Datenordner.\n\n" + m_home->file("daten") + "/A");
    QVERIFY(QFileInfo::exists(m_home->file("daten/A")));
    w.showNetwork();
    QCOMPARE(m_dialogs->last().instruction, QString("Netzwerkverbindung einrichten"));
    w.showDataFolder();
    QCOMPARE(m_dialogs->last().instruction, QString("Aktueller Datenordner"));
    QVERIFY(m_dialogs->last().content.startsWith("<b>" + m_home->file("daten") + "/</b>"));
}

void TestProgramSettings::newPracticeDialog()
{
    TfrmDBNew fresh;
    auto *e = fresh.findChild<QLineEdit *>("edDBName");
    auto *ok = fresh.findChild<QPushButton *>("btOK");
    QVERIFY(e->isEnabled());
    // The name is capped at 40 characters, OK is enabled only once text is typed, and name() stays
    // empty until accept.
    QCOMPARE(e->maxLength(), 40);
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(e, "Neue Praxis");
    QVERIFY(ok->isEnabled());
    QVERIFY(fresh.name().isEmpty());   // not closed with OK yet
    fresh.accept();
    QCOMPARE(fresh.name(), QString("Neue Praxis"));

    // A proposed name fills and locks the field and enables OK at once.
    TfrmDBNew proposed("Ordner ohne Praxis");
    QCOMPARE(proposed.findChild<QLineEdit *>("edDBName")->text(), QString("Ordner ohne Praxis"));
    QVERIFY(!proposed.findChild<QLineEdit *>("edDBName")->isEnabled());
    QVERIFY(proposed.findChild<QPushButton *>("btOK")->isEnabled());
    proposed.show();
    QVERIFY(proposed.grab().save(QCoreApplication::applicationDirPath() + "/look_frmDBNew.png"));
}

QTEST_MAIN(TestProgramSettings)
#include "test_programsettings.moc"
