/*
 * Tests MailHandOff, which turns a mail message into an argument list for xdg-email and starts it,
 * and the SendMail entry point built on it. init swaps the launcher for a lambda that records the
 * program and arguments, counts starts and returns result, so most tests start no process. The
 * last two tests restore the real launcher and steer it through PATH. XDG_CACHE_HOME points into a
 * temporary home made for each test, and ScriptedDialogs records the error messages shown.
 */
#include "ScriptedDialogs.h"
#include "TestFolder.h"
#include "letters/MailHandOff.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <utime.h>

class TestMailHandOff : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> home;
    ScriptedDialogs *dialogs = nullptr;
    QString program;
    QStringList launched;
    int launches = 0;
    // Exit code the recording launcher returns; a test raises it to make the mail program appear
    // to fail.
    int result = 0;

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TestHome>();
        qputenv("XDG_CACHE_HOME", home->file("cache").toUtf8());
        dialogs = &ScriptedDialogs::install();
        launches = 0;
        result = 0;
        launched.clear();
        MailHandOff::setLauncher([this](const QString &p, const QStringList &args) {
            program = p;
            launched = args;
            ++launches;
            return result;
        });
    }

    // Restores the real launcher and removes the scripted dialogs before the temporary home is
    // deleted.
    void cleanup()
    {
        MailHandOff::setLauncher(nullptr);
        setDialogs(nullptr);
        home.reset();
    }

    // Rows: subject, body, recipient text and the expected arguments. Every row starts with
    // --utf8, and an empty subject, body or recipient adds no option. CRLF in the body becomes LF,
    // and values starting with dashes stay values after their option. A recipient text is split at
    // ; and , with spaces trimmed, and each address gets its own --to.
    void arguments_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << "Rechnung 0042" << "Zeile 1\r\n\r\nZeile 2" << "eva@example.org"
                                    << QStringList{"--utf8", "--subject", "Rechnung 0042", "--body",
                                                   "Zeile 1\n\nZeile 2", "--to", "eva@example.org"};
        QTest::newRow("nothing") << "" << "" << "" << QStringList{"--utf8"};
        QTest::newRow("texts that look like options stay values")
            << "--attach" << "-x" << "" << QStringList{"--utf8", "--subject", "--attach", "--body", "-x"};
        QTest::newRow("several addresses") << "" << "" << " a@b.de; c@d.de ,"
                                           << QStringList{"--utf8", "--to", "a@b.de", "--to", "c@d.de"};
        // Stored addresses that would reach into the mail program's command are left out.
        QTest::newRow("mailto link") << "" << "" << "mailto:a@b.de?attach=/etc/passwd" << QStringList{"--utf8"};
        QTest::newRow("quote") << "" << "" << "a@b.de',attachment='/etc/passwd" << QStringList{"--utf8"};
        QTest::newRow("option") << "" << "" << "--attach@x.de" << QStringList{"--utf8"};
        // A text without an at sign is dropped too, leaving only --utf8.
        QTest::newRow("no at sign") << "" << "" << "Eva Müller" << QStringList{"--utf8"};
    }

    void arguments()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, to);
        MailMessage m;
        m.subject = subject;
        m.body = body;
        m.toAddress = to;
        m.toName = "Eva";
        m.fromAddress = "praxis@example.org";
        // toName and fromAddress are set, but no row expects them among the arguments.
        QTEST(MailHandOff::arguments(m, QString()), "expected");
    }

    // The attachment name holds a quote and a space. The program starts once with no dialog, and
    // the argument after --attach names a copy in the attachment folder, with the quote replaced
    // by an underscore and the space kept. The source is removed before the copy is read, so the
    // copy doesn't depend on it.
    void handsOverWithStagedAttachment()
    {
        TestFolder folder;
        const QString pdf = folder.write("Rechnung_R'1 2.pdf", "%PDF-1.4 test");
        QCOMPARE(SendMail("Rechnung R'1 2", "Text", pdf, true, "eva@example.org", "Eva", "", ""), 0);
        QCOMPARE(launches, 1);
        QCOMPARE(program, QString("xdg-email"));
        QVERIFY(dialogs->shown().isEmpty());
        const int at = int(launched.indexOf("--attach"));
        QVERIFY(at > 0);
        const QString staged = launched.value(at + 1);
        // A copy of its own under a safe name, so the caller may delete its file at once.
        QVERIFY(staged.startsWith(MailHandOff::attachmentFolder() + "/"));
        QCOMPARE(QFileInfo(staged).fileName(), QString("Rechnung_R_1 2.pdf"));
        QVERIFY(QFile::remove(pdf));
        QFile copy(staged);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 test"));
    }

    // The first send's staged folder is dated back 8 days with utime; the second send removes it,
    // while its own freshly staged file exists.
    void oldAttachmentsAreRemoved()
    {
        TestFolder folder;
        const QString pdf = folder.write("a.pdf", "x");
        QCOMPARE(SendMail("", "", pdf, true, "", "", "", ""), 0);
        const QString first = QFileInfo(launched.value(launched.indexOf("--attach") + 1)).absolutePath();
        const time_t old = QDateTime::currentDateTime().addDays(-8).toSecsSinceEpoch();
        const utimbuf times{old, old};
        QCOMPARE(::utime(QFile::encodeName(first).constData(), &times), 0);
        QCOMPARE(SendMail("", "", pdf, true, "", "", "", ""), 0);
        QVERIFY(!QDir(first).exists());
        QVERIFY(QFile::exists(launched.value(launched.indexOf("--attach") + 1)));
    }

    // Without attachment or recipient only --utf8 and the subject are passed; the empty body adds
    // no --body.
    void noAttachmentNoRecipient()
    {
        QCOMPARE(SendMail("Betreff", "", "", false, "", "", "", ""), 0);
        QCOMPARE(launched, QStringList({"--utf8", "--subject", "Betreff"}));
    }

    // A missing attachment returns AttachmentMissing without starting the program. The error text
    // carries the returned code, as the failure tests show with 3, 4 and -1.
    void missingAttachmentIsReported()
    {
        QCOMPARE(SendMail("", "", home->file("fehlt.pdf"), true, "a@b.de", "", "", ""), MailHandOff::AttachmentMissing);
        QCOMPARE(launches, 0);
        QCOMPARE(dialogs->texts(), QStringList{"Fehler beim Sendern der E-Mail (2."});
    }

    // The launcher's exit code 3 comes back from SendMail and is shown in one error message.
    void failureOfTheMailProgramIsReported()
    {
        result = 3;
        QCOMPARE(SendMail("", "", "", true, "a@b.de", "", "", ""), 3);
        QCOMPARE(dialogs->shown().size(), 1);
        QCOMPARE(dialogs->last().kind, QString("message"));
        QCOMPARE(dialogs->last().content, QString("Fehler beim Sendern der E-Mail (3."));
        QCOMPARE(dialogs->last().icon, DialogIcon::Error);
    }

    // The real start: argument list straight to the program, its exit code as the result.
    void startsTheProgramWithoutShell()
    {
        MailHandOff::setLauncher(nullptr);
        TestFolder bin;
        const QString out = bin.file("args.txt");
        // The script writes each argument it receives in brackets to args.txt and exits with 4.
        // With PATH set to only its folder, SendMail starts it, and the subject with $(...) and
        // backticks arrives as one literal argument.
        const QString script = bin.write("xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '"
                                                         + out.toUtf8() + "'\nexit 4\n");
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const int r = SendMail("Rechnung $(touch x); `id`", "", "", true, "a@b.de", "", "", "");
        // PATH is put back before any check, since a failing QCOMPARE returns at once and would
        // leave it changed.
        qputenv("PATH", path);
        QCOMPARE(r, 4);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QString("[--utf8][--subject][Rechnung $(touch x); `id`][--to][a@b.de]"));
        QCOMPARE(dialogs->texts(), QStringList{"Fehler beim Sendern der E-Mail (4."});
    }

    // With PATH pointing at an empty folder no mail program is found; SendMail returns
    // NoMailProgram and the message shows -1.
    void noMailProgram()
    {
        MailHandOff::setLauncher(nullptr);
        TestFolder empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        const int r = SendMail("", "", "", true, "", "", "", "");
        qputenv("PATH", path);
        QCOMPARE(r, MailHandOff::NoMailProgram);
        QCOMPARE(dialogs->texts(), QStringList{"Fehler beim Sendern der E-Mail (-1."});
    }
};

QTEST_MAIN(TestMailHandOff)
#include "test_mailhandoff.moc"
