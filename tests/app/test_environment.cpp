/*
 * Qt Test cases for the program environment returned by Prog(). They cover its folders, portable
 * mode from setup.ini, the private temp folder and numbered messages. They also cover program and
 * administrator passwords, update mode, window placement, shortcuts, the password windows and
 * single-instance signalling. init gives each test a fresh temporary home and installs
 * ScriptedDialogs, which records every dialog shown and hands out queued answers. Each test calls
 * Prog().init itself, so the environment is read from the files the test wrote beforehand.
 */
#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "app/PasswordStore.h"
#include "app/PasswordWindows.h"
#include "app/Shell.h"
#include "app/SingleInstance.h"
#include "app/TVKProg.h"
#include "app/WaitWindow.h"
#include "util/PasswordHash.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <sys/stat.h>

// Every test runs with HOME and the XDG folders inside a temporary folder.
class TestEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void folders();
    void portableMode_data();
    void portableMode();
    void privateTempFolder();
    void programMessages();
    void dataFolderCannotBeCreated();
    void programPassword_data();
    void programPassword();
    void adminPasswordOncePerSession();
    void updateMode_data();
    void updateMode();
    void placementPulledBackOnScreen();
    void placementNotKeptWhenPortable();
    void desktopShortcut();
    void runProgramMissing();
    void newPasswordWindow();
    void passwordWindowsLook();
    void singleInstance();

private:
    std::unique_ptr<TestHome> m_home;
    ScriptedDialogs *m_dialogs = nullptr;
    QString m_programFolder;
};

void TestEnvironment::init()
{
    // A new TestHome per test keeps one test's files out of the next; resetProg then clears any
    // Prog() state left by the previous test.
    m_home = std::make_unique<TestHome>();
    m_programFolder = m_home->file("prog");
    QDir().mkpath(m_programFolder);
    resetProg();
    // install() returns the scripted dialogs by reference; the test keeps only a pointer and does
    // not own them.
    m_dialogs = &ScriptedDialogs::install();
}

void TestEnvironment::cleanup()
{
    resetProg();
    // Detaching the dialogs means nothing after this test reaches the scripted instance.
    setDialogs(nullptr);
}

void TestEnvironment::folders()
{
    Prog().init(m_programFolder);
    TVKProg &p = Prog();
    QCOMPARE(p.ProgramTitle, QString("TVK Veltana"));
    QCOMPARE(p.ProductVersion, QString("1.4.18.3"));
    QCOMPARE(p.FileVersion, QString("1.4.18.4"));
    // Folder paths carry a trailing slash, unlike TempFolder.
    QCOMPARE(p.ProgramFolder(), m_programFolder + "/");
    QCOMPARE(p.DataFolder, m_home->file("data") + "/Tarvik Software/TVK Veltana/");
    QCOMPARE(p.FormsFolder, m_programFolder + "/Formulare/");
    QCOMPARE(p.SpellingFolder, m_programFolder + "/");
    // Without any configuration the backup folder stays empty, and the environment is writable and
    // not portable.
    QVERIFY(p.BackupFolder.isEmpty());
    QVERIFY(!p.ReadOnly);
    QVERIFY(!p.Portable);
    QCOMPARE(p.BackupMark, QString("TVKDaten"));
    QCOMPARE(p.Format.decimalSeparator, QChar(','));

    QDir().mkpath(m_home->file("Rechtschreibung"));
    // init re-reads the folders on each call, so once the home's Rechtschreibung folder exists it
    // wins over the program folder.
    Prog().init(m_programFolder);
    QCOMPARE(Prog().SpellingFolder, m_home->file("Rechtschreibung") + "/");
}

void TestEnvironment::portableMode_data()
{
    QTest::addColumn<QByteArray>("setupIni");
    QTest::addColumn<bool>("portable");
    QTest::newRow("PV=1") << QByteArray("[SETUP]\r\nPV=1\r\n") << true;
    // Section and key match regardless of case, whitespace around "=" is allowed, and both CRLF
    // and LF work; unreadable or empty files mean not portable.
    QTest::newRow("other case") << QByteArray("[Setup]\npv = 1\n") << true;
    QTest::newRow("PV=0") << QByteArray("[SETUP]\nPV=0\n") << false;
    QTest::newRow("other section") << QByteArray("[X]\nPV=1\n") << false;
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00\x01[[[=\n=1") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestEnvironment::portableMode()
{
    QFETCH(QByteArray, setupIni);
    QFETCH(bool, portable);
    m_home->write("prog/setup.ini", setupIni);
    Prog().init(m_programFolder);
    QCOMPARE(Prog().Portable, portable);
    if (portable)
        QCOMPARE(Prog().DataFolder, m_programFolder + "/Daten/");
    else
        QVERIFY(Prog().DataFolder.startsWith(m_home->file("data")));
}

void TestEnvironment::privateTempFolder()
{
    Prog().init(m_programFolder);
    const QString temp = Prog().TempFolder;
    QVERIFY(QFileInfo(temp).isDir());
    QVERIFY(!temp.endsWith('/'));
    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(temp).constData(), &st), 0);
    // Only the owner may read, write or enter the temp folder.
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QFile f(temp + "/x.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // removeTempFolder also deletes the files inside it.
    Prog().removeTempFolder();
    QVERIFY(!QFileInfo::exists(temp));
    // a second environment gets a different folder
    Prog().init(m_programFolder);
    const QString first = Prog().TempFolder;
    resetProg();
    Prog().init(m_programFolder);
    QVERIFY(Prog().TempFolder != first);
}

void TestEnvironment::programMessages()
{
    Prog().init(m_programFolder);
    // A message number selects instruction, content, title, icon and buttons together; the content
    // uses "<br>" for line breaks.
    Prog().ShowProgramMessage(510);
    QCOMPARE(m_dialogs->last().instruction, QString("Kennwort ungültig"));
    QCOMPARE(m_dialogs->last().content,
             QString("Sie haben ein ungültiges Administratorkennwort eingegeben und dürfen die gewünschte Funktion "
                     "nicht ausführen.<br><br>Bitte wenden Sie sich an den Administrator."));
    QCOMPARE(m_dialogs->last().title, QString("TVK Veltana"));
    QCOMPARE(m_dialogs->last().icon, DialogIcon::Warning);
    QCOMPARE(m_dialogs->last().buttons, QStringList({"OK"}));
    Prog().ShowProgramMessage(111);
    QCOMPARE(m_dialogs->last().instruction, QString("Datenbankupdate erforderlich"));
    Prog().ShowProgramMessage(112);
    QCOMPARE(m_dialogs->last().instruction, QString("Datenbankupdate ausgeführt"));
    const int before = m_dialogs->shown().size();
    // A number without a message shows nothing, so the count of shown dialogs stays the same.
    Prog().ShowProgramMessage(999);
    QCOMPARE(m_dialogs->shown().size(), before);
}

void TestEnvironment::dataFolderCannotBeCreated()
{
    Prog().init(m_programFolder);
    // A plain file standing where a folder of the path should be makes the data folder impossible
    // to create.
    m_home->write("blocker", "a file where a folder should go");
    Prog().DataFolder = m_home->file("blocker") + "/Daten/";
    // DataFolderExists reports the failure itself with an error dialog and returns false; on
    // success it has created the folder.
    QVERIFY(!Prog().DataFolderExists());
    QCOMPARE(m_dialogs->last().instruction, QString("Datenordner kann nicht angelegt werden (Fehler 201)"));
    QVERIFY(m_dialogs->last().content.startsWith("Der ausgewählte Datenordner \"" + Prog().DataFolder + "\" kann"));
    Prog().DataFolder = m_home->file("ok/Daten/");
    QVERIFY(Prog().DataFolderExists());
    QVERIFY(QFileInfo(Prog().DataFolder).isDir());
}

void TestEnvironment::programPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<int>("prompts");
    // An invalid QVariant as the typed answer means cancelling the prompt. An empty stored
    // password hashes to an empty hash, which skips the prompt entirely.
    QTest::newRow("none set: no prompt") << "" << QVariant() << true << 0;
    QTest::newRow("right") << "Praxis1" << QVariant("Praxis1") << true << 1;
    // Matching is case-sensitive.
    QTest::newRow("wrong case") << "Praxis1" << QVariant("praxis1") << false << 1;
    QTest::newRow("cancel counts as wrong") << "Praxis1" << QVariant() << false << 1;
}

void TestEnvironment::programPassword()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, typed);
    QFETCH(bool, passes);
    QFETCH(int, prompts);
    Prog().init(m_programFolder);
    QVERIFY(PasswordStore::write(QString(), PasswordHash::hash(stored)));
    // The answer is queued before the check so the password prompt takes it.
    m_dialogs->answer(typed);
    QCOMPARE(Prog().CheckProgramPassword(), passes);
    int asked = 0;
    // Only dialogs of kind "password" count as prompts; a failed check adds a separate message
    // dialog.
    for (const auto &s : m_dialogs->shown())
        if (s.kind == "password") {
            ++asked;
            QCOMPARE(s.title, QString("Programmkennwort"));
        }
    QCOMPARE(asked, prompts);
    if (!passes)
        QCOMPARE(m_dialogs->last().content,
                 QString("Sie haben ein ungültiges Kennwort eingegeben\nund dürfen das Programm nicht verwenden."));
    // the store never holds the password itself
    QFile f(PasswordStore::path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (!stored.isEmpty())
        QVERIFY(!f.readAll().contains(stored.toUtf8()));
}

void TestEnvironment::adminPasswordOncePerSession()
{
    Prog().init(m_programFolder);
    QVERIFY(Prog().CheckAdminPassword());   // none set
    QCOMPARE(m_dialogs->shown().size(), 0);

    // Assigning a hash to AdminPassword directly makes the next check prompt.
    Prog().AdminPassword = PasswordHash::hash("chef");
    m_dialogs->answer("falsch");
    QVERIFY(!Prog().CheckAdminPassword());
    // A wrong answer shows the same invalid-password message as ShowProgramMessage(510).
    QCOMPARE(m_dialogs->last().instruction, QString("Kennwort ungültig"));

    m_dialogs->answer("chef");
    QVERIFY(Prog().CheckAdminPassword());
    const int shown = m_dialogs->shown().size();
    // A correct answer is remembered for the session as long as the hash stays the same.
    QVERIFY(Prog().CheckAdminPassword());   // not asked again
    QCOMPARE(m_dialogs->shown().size(), shown);

    // another practice with another administrator password asks again
    Prog().AdminPassword = PasswordHash::hash("andere");
    m_dialogs->answer(QVariant());
    QVERIFY(!Prog().CheckAdminPassword());
    // shown().at(shown) is the first dialog after the snapshot, which must be the new prompt.
    QCOMPARE(m_dialogs->shown().at(shown).kind, QString("password"));
    QCOMPARE(m_dialogs->shown().at(shown).title, QString("Administratorkennwort"));
}

void TestEnvironment::updateMode_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("ends");
    // Only the administrator with the upper-case argument ends; lower-case "update" is not
    // recognised, and the non-administrator row carries on normally.
    QTest::newRow("admin with UPDATE") << true << "/UPDATE" << true;
    QTest::newRow("non-admin with UPDATE") << false << "UPDATE" << false;
    QTest::newRow("admin lower case") << true << "update" << false;
    QTest::newRow("admin without argument") << true << "" << false;
}

void TestEnvironment::updateMode()
{
    QFETCH(bool, admin);
    QFETCH(QString, argument);
    QFETCH(bool, ends);
    Prog().init(m_programFolder);
    // administratorCheck and quitProgram are replaceable hooks, so the test decides the admin
    // rights and sees the quit without ending the process.
    Prog().administratorCheck = [admin] { return admin; };
    bool quit = false;
    Prog().quitProgram = [&quit] { quit = true; };
    QStringList args{"tvk-veltana"};
    if (!argument.isEmpty())
        args << argument;
    QCOMPARE(Prog().HandleUpdateMode(args), ends);
    QCOMPARE(quit, ends);
    // Ending shows exactly one dialog, starting with the installed product version.
    QCOMPARE(m_dialogs->shown().size(), ends ? 1 : 0);
    if (ends)
        QVERIFY(m_dialogs->last().content.startsWith("Programmversion 1.4.18.3 wurde installiert.\n\n"));
}

void TestEnvironment::placementPulledBackOnScreen()
{
    Prog().init(m_programFolder);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget w;
    w.setObjectName("frmTest");
    // The saved geometry lies left of and below the primary screen.
    w.setGeometry(-400, screen.height() + 200, 300, 200);
    Prog().SaveWindowPlacement(&w, "Ansicht");

    QWidget back;
    back.setObjectName("frmTest");
    Prog().RestoreWindowPlacement(&back, "Ansicht");
    // the frame goes to the top edge; the client area sits below the title bar Qt allows for
    QCOMPARE(back.geometry().left(), 0);
    QVERIFY2(back.geometry().top() < 40, qPrintable(QString::number(back.geometry().top())));
    // Only the position is corrected; the saved size comes back unchanged.
    QCOMPARE(back.size(), QSize(300, 200));

    QWidget wide;
    wide.setObjectName("frmWide");
    wide.setGeometry(50, 40, screen.width() + 500, 200);
    Prog().RestoreWindowPlacement(&wide, "Ansicht");   // nothing saved: correction only
    // A window wider than the screen is moved to the origin and narrowed to the screen width.
    QCOMPARE(wide.geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(wide.width(), screen.width());
}

void TestEnvironment::placementNotKeptWhenPortable()
{
    m_home->write("prog/setup.ini", "[SETUP]\nPV=1\n");
    Prog().init(m_programFolder);
    QWidget w;
    w.setObjectName("frmTest");
    w.setGeometry(100, 100, 300, 200);
    // In portable mode saving leaves no trace: restoring keeps the other window's own geometry,
    // and no settings file appears in the config folder.
    Prog().SaveWindowPlacement(&w, "Ansicht");
    QWidget other;
    other.setObjectName("frmTest");
    other.setGeometry(10, 20, 200, 100);
    Prog().RestoreWindowPlacement(&other, "Ansicht");
    QCOMPARE(other.geometry(), QRect(10, 20, 200, 100));
    QVERIFY(!QFileInfo::exists(m_home->file("config/Tarvik Software/TVK Veltana.ini")));
}

void TestEnvironment::desktopShortcut()
{
    Prog().init(m_programFolder);
    // CreateDesktopShortcut confirms with a dialog and writes an executable launcher named after
    // the program title.
    QVERIFY(Prog().CreateDesktopShortcut());
    QCOMPARE(m_dialogs->last().instruction, QString("Programmsymbol angelegt"));
    const QString file = m_home->file("Desktop/TVK Veltana.desktop");
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(QFileInfo(file).isExecutable());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("Name=TVK Veltana\n"));
    QVERIFY(text.contains("Exec="));

    // with a "Tarvik Software" folder on the desktop the launcher goes in there; names do not collide
    QDir().mkpath(m_home->file("Desktop/Tarvik Software"));
    // The name "A/B" becomes the file name "A-B"; an empty name falls back to the executable's
    // base name.
    QVERIFY(CreateShortcut("/usr/bin/true", "", "A/B", true, ShortcutLocation::Desktop, "Tarvik Software"));
    QVERIFY(CreateShortcut("/usr/bin/true", "", "", true, ShortcutLocation::Desktop, "Tarvik Software"));
    QVERIFY(QFileInfo::exists(m_home->file("Desktop/Tarvik Software/A-B.desktop")));
    QVERIFY(QFileInfo::exists(m_home->file("Desktop/Tarvik Software/true.desktop")));

    // The SendTo location cannot be resolved here, so creating fails with that message.
    QVERIFY(!CreateShortcut("/usr/bin/true", "", "X", true, ShortcutLocation::SendTo, ""));
    QCOMPARE(m_dialogs->last().content, QString("Could not determine where to create new shortcut!"));
}

void TestEnvironment::runProgramMissing()
{
    // RunProgram reports a missing executable in a dialog, with the path after a blank line, and
    // returns false.
    QVERIFY(!RunProgram("/nonexistent/prog", "-a"));
    QCOMPARE(m_dialogs->last().content,
             QString("Das ausgewählte Programm wurde nicht gefunden.\n\n/nonexistent/prog"));
}

void TestEnvironment::newPasswordWindow()
{
    TVKPasswordSetFRM w;
    w.show();
    auto *ok = w.findChild<QPushButton *>("btOK");
    auto *e1 = w.findChild<QLineEdit *>("edPassword");
    auto *e2 = w.findChild<QLineEdit *>("edPassword2");
    QVERIFY(ok && e1 && e2);
    QCOMPARE(e1->echoMode(), QLineEdit::Password);
    // OK stays disabled until both fields hold the same text; password() then returns that text.
    QTest::keyClicks(e1, "abc");
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(e2, "ab");
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(e2, "c");
    QVERIFY(ok->isEnabled());
    QCOMPARE(w.password(), QString("abc"));
    // The cancel button, not OK, is the default button.
    QVERIFY(w.findChild<QPushButton *>("btAbbrechen")->isDefault());
}

void TestEnvironment::passwordWindowsLook()
{
    // Renders the windows so their look can be checked; the pictures land in the build folder.
    Prog().init(m_programFolder);
    TfrmVKGetKennwort a;
    a.setup("Administratorkennwort", QString());
    TfrmVKPasswordGetDB b;
    // The database label shows only the last folder name of the given path, here "Musterpraxis".
    b.setup("Datenbankkennwort", "/daten/Musterpraxis/");
    QApplication::setWindowIcon(QIcon(":/icons/veltana.svg"));
    TVKSplashFRM splash("TVK Veltana");
    TfrmVKWaitInfo wait;
    wait.showText("Datenbank wird geöffnet...");
    QCOMPARE(wait.text(), QString("Datenbank wird geöffnet..."));
    QCOMPARE(b.findChild<QLabel *>("lbDataBase")->text(), QString("Musterpraxis"));
    const QString out = QCoreApplication::applicationDirPath();
    for (QWidget *w : std::initializer_list<QWidget *>{&a, &b, &splash, &wait}) {
        w->show();
        // Each picture is named after the window's objectName; a failed save fails the test.
        QVERIFY(w->grab().save(out + "/look_" + w->objectName() + ".png"));
    }
}

void TestEnvironment::singleInstance()
{
    // The process id makes the key unique, so parallel test runs do not meet each other.
    const QString key = "tvk-veltana-test-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    // Before anyone listens, notifyRunning finds no running instance and returns false.
    QVERIFY(!first.notifyRunning());   // nobody there yet
    QVERIFY(first.listen());
    int activations = 0;
    connect(&first, &SingleInstance::activationRequested, this, [&] { ++activations; });
    SingleInstance second(key);
    // The second instance finds the first and asks it to activate; QTRY_COMPARE keeps the event
    // loop running until the signal has arrived.
    QVERIFY(second.notifyRunning());
    QTRY_COMPARE(activations, 1);
}

QTEST_MAIN(TestEnvironment)
#include "test_environment.moc"
