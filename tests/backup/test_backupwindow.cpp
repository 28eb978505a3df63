/*
 * Qt Test cases for the backup window and the exit-hint window, checking them against the state of
 * the open practice. Before each test, DataFixture lays down and opens "Praxis A" and a Backup
 * folder is created under the data folder; after each test the backupWindows() hooks are reset and
 * the fixture is torn down. Every window is built from a BackupContext, usually
 * BackupContext::current(), and its widgets are looked up by object name, so renaming a widget
 * breaks these tests. Screenshots are written only when the VELTANA_GRAB environment variable is
 * set.
 */
#include "DataFixture.h"
#include "backup/BackupWindows.h"
#include "backup/PracticeBackup.h"
#include "backup/TfrmVKDBBackup.h"
#include "backup/TfrmVKDirBackupZIP.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestBackupWindow : public QObject {
    Q_OBJECT
    DataFixture fx;

    // Returns the texts of the shown tabs in tab order, skipping hidden ones, so the result can be
    // compared directly with the lists in the data rows. The window must have a QTabWidget named
    // "pcBackup".
    static QStringList visibleTabs(TfrmVKDBBackup &w)
    {
        auto *tabs = w.findChild<QTabWidget *>("pcBackup");
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                out << tabs->tabText(i);
        return out;
    }
    // Writes the window's picture when VELTANA_GRAB names a folder (to look at it).
    static void grab(QWidget &w, const QString &name)
    {
        const QString folder = qEnvironmentVariable("VELTANA_GRAB");
        if (!folder.isEmpty()) {
            w.show();
            w.grab().save(folder + "/" + name + ".png");
        }
    }

private Q_SLOTS:
    void init()
    {
        fx.setUp();
        // The title is set before the practice opens; the window titles checked below (" TVK
        // Veltana - Datensicherung") are built from it.
        Prog().ProgramTitle = QStringLiteral("TVK Veltana");
        fx.layDown(QStringLiteral("Praxis A"));
        // exitHint saves ende.zip into this folder, so it must exist before any backup runs.
        QDir().mkpath(Prog().DataFolder + "Backup");
        QVERIFY(fx.open(QStringLiteral("Praxis A")));
    }
    void cleanup()
    {
        // Resetting the hooks drops the lambda installed in
        // openBackupWindowClosesAndReopensPractice, which captures a local of that test by
        // reference.
        backupWindows() = BackupWindows{};
        fx.tearDown();
    }

    // Expected visible tabs and current tab for each state. In every row the current tab is the
    // first one listed: with no practice, "Sichern" is hidden and "Wiederherstellen" is current.
    void tabsFollowTheState_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("current");
        QTest::newRow("open") << true << false
                              << QStringList{"Sichern", "Wiederherstellen", "Reparieren", "Kennwort", "Speichern"}
                              << "Sichern";
        QTest::newRow("read-only") << true << true << QStringList{"Sichern", "Reparieren", "Speichern"} << "Sichern";
        QTest::newRow("no practice") << false << false << QStringList{"Wiederherstellen", "Reparieren", "Speichern"}
                                     << "Wiederherstellen";
    }
    void tabsFollowTheState()
    {
        QFETCH(bool, open);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, tabs);
        QFETCH(QString, current);
        BackupContext c = BackupContext::current();
        c.practiceOpen = open;
        // A closed practice is also given an empty name, so the context holds no leftover name
        // from the open practice.
        c.practice = open ? c.practice : QString();
        c.readOnly = readOnly;
        TfrmVKDBBackup w(c);
        QCOMPARE(w.windowTitle(), QStringLiteral(" TVK Veltana - Datensicherung"));
        QCOMPARE(visibleTabs(w), tabs);
        auto *pc = w.findChild<QTabWidget *>("pcBackup");
        QCOMPARE(pc->tabText(pc->currentIndex()), current);
        QVERIFY(!w.findChild<QPushButton *>("btAbbrechen")->isVisibleTo(&w));
        QCOMPARE(w.findChild<QPushButton *>("btSchliessen")->toolTip(), QStringLiteral("Datensicherung beenden"));

        auto *list = w.findChild<QListWidget *>("lbDatenbanken");
        // One database is listed in every row, including "no practice". Repair stays disabled
        // until a row is selected, and delete is enabled only when not read-only.
        QCOMPARE(list->count(), 1);
        QVERIFY(!w.findChild<QPushButton *>("btReparieren")->isEnabled());
        list->setCurrentRow(0);
        QVERIFY(w.findChild<QPushButton *>("btReparieren")->isEnabled());
        QCOMPARE(w.findChild<QPushButton *>("btLoeschen")->isEnabled(), !readOnly);
        // Screenshots are taken only for the full set of five tabs.
        if (open && !readOnly) {
            for (int i = 0; i < pc->count(); ++i) {
                pc->setCurrentIndex(i);
                grab(w, "backup_" + pc->tabText(i));
            }
        }
    }

    // Only the "btSchliessen" button writes the check box back to Prog().AutoBackup; closing the
    // window any other way leaves the setting unchanged.
    void closingTakesOverCheckBox()
    {
        Prog().AutoBackup = true;
        {
            TfrmVKDBBackup w(BackupContext::current());
            w.findChild<QCheckBox *>("cbHinweis")->setChecked(false);
            w.close(); // closing another way keeps the setting
        }
        QVERIFY(Prog().AutoBackup);
        TfrmVKDBBackup w(BackupContext::current());
        auto *cb = w.findChild<QCheckBox *>("cbHinweis");
        QCOMPARE(cb->text(), QStringLiteral("  Beim Programmende Hinweis zur Datensicherung anzeigen"));
        cb->setChecked(false);
        w.findChild<QPushButton *>("btSchliessen")->click();
        QVERIFY(!Prog().AutoBackup);
    }

    // The hook records the state at the moment it is called. The practice must be closed while the
    // window runs, with the context still naming "Praxis A", and must be open again after
    // OpenBackupWindow returns.
    void openBackupWindowClosesAndReopensPractice()
    {
        bool closedMeanwhile = false;
        backupWindows().backupWindow = [&](const BackupContext &c) {
            closedMeanwhile = !DBStatus().Open && c.practiceOpen && c.practice == "Praxis A";
        };
        OpenBackupWindow();
        QVERIFY(closedMeanwhile);
        QVERIFY(DBStatus().Open);
    }

    void exitHint()
    {
        TfrmVKDirBackupZIP w(BackupContext::current());
        QCOMPARE(w.windowTitle(), QStringLiteral(" TVK Veltana - Datensicherung"));
        auto *sichern = w.findChild<QPushButton *>("btSichern");
        QCOMPARE(sichern->text(), QStringLiteral(" Sichern"));
        QCOMPARE(sichern->toolTip(), QStringLiteral("Datensicherung anlegen"));
        grab(w, "exithint");

        // a cancelled save dialog keeps the window open
        w.actions().openFolder = [](const QString &) {};
        // No answer is scripted yet, so the save dialog comes back empty and the window keeps
        // result 0.
        w.backup();
        QCOMPARE(fx.dialogs->last().title, QStringLiteral("TVK Sicherungsdatei speichern unter"));
        QCOMPARE(w.result(), 0);
        // With a path scripted, the backup is written, the window is accepted and a completion
        // message follows. openFolder was replaced above with a no-op.
        fx.dialogs->answer(Prog().DataFolder + "Backup/ende.zip");
        w.backup();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Datensicherung durchgeführt"));
        QVERIFY(QFile::exists(Prog().DataFolder + "Backup/ende.zip"));

        TfrmVKDirBackupZIP w2(BackupContext::current());
        // "btWeiter" accepts the window without running a backup.
        w2.findChild<QPushButton *>("btWeiter")->click();
        QCOMPARE(w2.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestBackupWindow)
#include "test_backupwindow.moc"
