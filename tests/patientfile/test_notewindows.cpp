#include "DataFixture.h"
#include "db/DbQuery.h"
#include "patientfile/NotesWindows.h"
#include "patientfile/TVKAkte.h"
#include "patientfile/TfrmAktennotizAnzeigen.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// The note viewer on a freshly opened practice with one patient and one note.
class TestNoteWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void viewerShowsNote_data();
    void viewerShowsNote();
    void closeWithoutChangeSavesNothing_data();
    void closeWithoutChangeSavesNothing();
    void changesAreSaved_data();
    void changesAreSaved();
    void enterMovesOnExceptInText();
    void picture();

private:
    // Runs action on the viewer once ShowNote has opened it modally.
    bool showNote(const std::function<void(TfrmAktennotizAnzeigen *)> &action);
    AkteNotiz stored();
    QDate lastSaved();

    DataFixture fx;
    qint64 noteId = -1;
};

void TestNoteWindows::init()
{
    fx.setUp();
    resetPraxis();
    resetAkte();
    installPracticeHooks();
    installPatientFile();
    installNotesWindows();
    fx.layDown(QStringLiteral("Praxis"));
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    DbQuery p(dmData().DataBase, QStringLiteral("INSERT INTO patienten (ID, Name, Vorname, Geschlecht) "
                                                "VALUES (42, :Name, 'Anna', 'W')"));
    p.bind(QStringLiteral("Name"), QStringLiteral("Müller"));
    p.exec();
    noteId = Akte().SaveNote(-1, 42, 1, QDate(2026, 3, 1), QDate(2024, 2, 3), QStringLiteral("Beratung"),
                             QStringLiteral("Tee trinken\nzweimal täglich"), QStringLiteral("Beratung"));
    QVERIFY(noteId > 0);
    // A known last-save date shows whether the viewer saved.
    DbQuery old(dmData().DataBase, QStringLiteral("UPDATE dokumente SET DatumB=:D WHERE ID=:ID"));
    old.bind(QStringLiteral("D"), QDate(2020, 1, 1));
    old.bind(QStringLiteral("ID"), noteId);
    old.exec();
    fx.dialogs->clear();
}

void TestNoteWindows::cleanup()
{
    resetAkte();
    resetPraxis();
    fx.tearDown();
}

bool TestNoteWindows::showNote(const std::function<void(TfrmAktennotizAnzeigen *)> &action)
{
    bool reached = false;
    QTimer::singleShot(0, this, [&] {
        auto *viewer = qobject_cast<TfrmAktennotizAnzeigen *>(QApplication::activeModalWidget());
        if (!viewer)
            return;
        reached = true;
        action(viewer);
    });
    const bool result = Akte().ShowNote(nullptr, noteId);
    return result && reached;
}

AkteNotiz TestNoteWindows::stored()
{
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    return note ? *note : AkteNotiz();
}

QDate TestNoteWindows::lastSaved()
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT DatumB FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), noteId);
    return q.openFirst() ? q.asDate(0) : QDate();
}

void TestNoteWindows::viewerShowsNote_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("reminder");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("reminderText");
    QTest::newRow("marked, with reminder") << 1 << QDate(2026, 3, 1) << true << "01.03.2026";
    QTest::newRow("higher status also ticks") << 3 << QDate(2026, 3, 1) << true << "01.03.2026";
    QTest::newRow("not marked, no reminder") << 0 << QDate() << false << "";
}

void TestNoteWindows::viewerShowsNote()
{
    QFETCH(int, status);
    QFETCH(QDate, reminder);
    QFETCH(bool, ticked);
    QFETCH(QString, reminderText);
    QCOMPARE(Akte().SaveNote(noteId, 42, status, reminder, QDate(2024, 2, 3), QStringLiteral("Beratung"),
                             QStringLiteral("Tee trinken\nzweimal täglich"), QStringLiteral("Beratung")),
             noteId);
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    QVERIFY(note);
    TfrmAktennotizAnzeigen viewer(*note);
    QCOMPARE(viewer.windowTitle(), QStringLiteral(" Patientenakte"));
    QCOMPARE(viewer.lbName->text(), QStringLiteral("Müller, Anna"));
    QCOMPARE(viewer.lbKopf->text(),
             QStringLiteral("Notiz Nr. %1     vom 03.02.2024       Patient-Nr. 42").arg(noteId));
    QCOMPARE(viewer.lbBezeichnung->text(), QStringLiteral("Beratung"));
    QCOMPARE(viewer.mmNotiz->toPlainText(), QStringLiteral("Tee trinken\nzweimal täglich"));
    QCOMPARE(viewer.cbVormerken->text(), QStringLiteral(" Zur Weiterbearbeitung vormerken"));
    QCOMPARE(viewer.cbVormerken->isChecked(), ticked);
    QCOMPARE(viewer.edWiedervorlage->text(), reminderText);
    QCOMPARE(viewer.btSchliessen->text(), QStringLiteral("Schließen"));
    QVERIFY(viewer.btSchliessen->isDefault());
    QVERIFY(!viewer.changed());
}

void TestNoteWindows::closeWithoutChangeSavesNothing_data()
{
    QTest::addColumn<bool>("viaButton");
    QTest::newRow("Schließen") << true;
    QTest::newRow("Escape") << false;
}

void TestNoteWindows::closeWithoutChangeSavesNothing()
{
    QFETCH(bool, viaButton);
    QVERIFY(showNote([&](TfrmAktennotizAnzeigen *v) {
        if (viaButton)
            v->btSchliessen->click();
        else
            QTest::keyClick(v, Qt::Key_Escape);
    }));
    QCOMPARE(lastSaved(), QDate(2020, 1, 1));
    QCOMPARE(stored().status, 1);
    QVERIFY(fx.dialogs->shown().isEmpty());
}

void TestNoteWindows::changesAreSaved_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("viaButton");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("reminder");
    const QString old = QStringLiteral("Tee trinken\nzweimal täglich");
    QTest::newRow("typed text, Schließen") << "type" << true << ("X" + old) << 1 << QDate(2026, 3, 1);
    // However the viewer is closed, a changed note is kept.
    QTest::newRow("typed text, Escape") << "type" << false << ("X" + old) << 1 << QDate(2026, 3, 1);
    QTest::newRow("mark removed") << "untick" << true << old << 0 << QDate(2026, 3, 1);
    QTest::newRow("reminder emptied") << "noreminder" << true << old << 1 << QDate();
    QTest::newRow("reminder as short entry") << "reminder" << true << old << 1 << QDate(2027, 5, 4);
}

void TestNoteWindows::changesAreSaved()
{
    QFETCH(QString, change);
    QFETCH(bool, viaButton);
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QDate, reminder);
    QVERIFY(showNote([&](TfrmAktennotizAnzeigen *v) {
        if (change == QLatin1String("type")) {
            v->mmNotiz->setFocus();
            v->mmNotiz->moveCursor(QTextCursor::Start);
            QTest::keyClick(v->mmNotiz, 'X');
        } else if (change == QLatin1String("untick")) {
            v->cbVormerken->click();
        } else if (change == QLatin1String("noreminder")) {
            v->edWiedervorlage->selectAll();
            QTest::keyClick(v->edWiedervorlage, Qt::Key_Delete);
        } else {
            v->edWiedervorlage->selectAll();
            QTest::keyClicks(v->edWiedervorlage, QStringLiteral("4.5.27"));
        }
        if (viaButton)
            v->btSchliessen->click();
        else
            QTest::keyClick(v, Qt::Key_Escape);
    }));
    const AkteNotiz n = stored();
    QCOMPARE(n.text, text);
    QCOMPARE(n.status, status);
    QCOMPARE(n.reminder, reminder);
    QCOMPARE(lastSaved(), QDate::currentDate());
    // Date, category and title stay as they were.
    QCOMPARE(n.date, QDate(2024, 2, 3));
    QCOMPARE(n.category, QStringLiteral("Beratung"));
    QCOMPARE(n.title, QStringLiteral("Beratung"));
    QCOMPARE(n.typ, QStringLiteral("NOTIZ"));
}

void TestNoteWindows::enterMovesOnExceptInText()
{
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    QVERIFY(note);
    TfrmAktennotizAnzeigen viewer(*note);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.activateWindow();
    viewer.mmNotiz->setFocus();
    viewer.mmNotiz->moveCursor(QTextCursor::End);
    QTest::keyClick(viewer.mmNotiz, Qt::Key_Return);
    QCOMPARE(viewer.mmNotiz->toPlainText(), note->text + QLatin1Char('\n'));
    QCOMPARE(viewer.focusWidget(), viewer.mmNotiz);
    viewer.edWiedervorlage->setFocus();
    QTest::keyClick(viewer.edWiedervorlage, Qt::Key_Return);
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.focusWidget() != viewer.edWiedervorlage);
    // On the button, Enter closes.
    viewer.btSchliessen->setFocus();
    QTest::keyClick(viewer.btSchliessen, Qt::Key_Return);
    QVERIFY(!viewer.isVisible());
    QCOMPARE(viewer.result(), int(QDialog::Accepted));
}

void TestNoteWindows::picture()
{
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    QVERIFY(note);
    TfrmAktennotizAnzeigen viewer(*note);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const QString path = qEnvironmentVariable("VELTANA_GRAB_DIR");
    if (!path.isEmpty())
        QVERIFY(viewer.grab().save(path + QStringLiteral("/notizanzeige.png")));
    QVERIFY(!viewer.grab().isNull());
}

QTEST_MAIN(TestNoteWindows)
#include "test_notewindows.moc"
