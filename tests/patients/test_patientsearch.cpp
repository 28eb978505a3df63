/*
 * Integration tests for patient search and the birthday notice on a practice database built by
 * DataFixture. Before each test, init resets the fixture, lays down and opens the practice
 * "Praxis", inserts seven patients with chosen numbers, names and birth dates, and sets a
 * remembered entry date. cleanup tears the fixture down, so every slot starts from the same data.
 * PatientQueries::Search and BirthdayLines are checked directly first, then through the
 * TfrmSuchenPatient and TfrmGeburtstagsHinweis windows, and finally the notice that opening a
 * practice can show.
 */
#include "DataFixture.h"

#include "db/DbQuery.h"
#include "patients/PatientQueries.h"
#include "patients/PatientWindows.h"
#include "patients/TfrmGeburtstagsHinweis.h"
#include "patients/TfrmSuchenPatient.h"
#include "util/Dates.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// Patient search and birthday list on a practice with a few patients of known numbers.
class TestPatientSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void search_data();
    void search();
    void searchIsBoundNotConcatenated();
    void searchWindowSelection();
    void birthdays();
    void birthdayWindow();
    void birthdayNoticeOnOpening_data();
    void birthdayNoticeOnOpening();
    void grab();

private:
    void addPatient(qint64 id, const QString &name, const QString &vorname, const QDate &birth);
    DataFixture fx;
};

void TestPatientSearch::addPatient(qint64 id, const QString &name, const QString &vorname, const QDate &birth)
{
    // Values go in as bound parameters, and every patient gets 'W' as Geschlecht.
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO patienten (ID, Name, Vorname, Geburtsdatum, Geschlecht) "
                                                "VALUES (:ID, :Name, :Vorname, :Geb, 'W')"));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("Name"), name);
    q.bind(QStringLiteral("Vorname"), vorname);
    q.bind(QStringLiteral("Geb"), birth);
    q.exec();
}

void TestPatientSearch::init()
{
    fx.setUp();
    fx.layDown(QStringLiteral("Praxis"));
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    // The names are chosen to probe matching: "müll" versus "Müller" tests case, "Müllerschön"
    // tests prefixes, "Mueller" must not match "Mül", and "100%_Name" contains LIKE wildcard
    // characters.
    addPatient(12, QStringLiteral("Zwölf"), QStringLiteral("Zora"), QDate(1971, 5, 5));
    addPatient(42, QStringLiteral("Müller"), QStringLiteral("Anna"), QDate(1960, 3, 1));
    addPatient(43, QStringLiteral("Müllerschön"), QStringLiteral("Bernd"), QDate(1950, 3, 1));
    addPatient(44, QStringLiteral("müll"), QStringLiteral("Carla"), QDate(1980, 2, 29));
    addPatient(45, QStringLiteral("Mueller"), QStringLiteral("Dora"), QDate(1971, 5, 12));
    addPatient(46, QStringLiteral("100%_Name"), QStringLiteral("Egon"), QDate());
    // Patient 123 and the two 1 March birthdays serve both number search and the birthday list.
    addPatient(123, QStringLiteral("Hundert"), QStringLiteral("Hugo"), QDate(1960, 3, 2));
    // Search reads a short day or day-month entry within this remembered date, so "12" becomes 12
    // May 1971.
    SetRememberedEntryDate(QDate(1971, 5, 1));
}

void TestPatientSearch::cleanup()
{
    fx.tearDown();
}

void TestPatientSearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("ids");
    // The expected order 44, 42, 43 follows the names case-insensitively (müll, Müller,
    // Müllerschön), and Mueller (45) is excluded.
    QTest::newRow("name beginning, any case") << "Mül" << QList<qint64>{44, 42, 43};
    QTest::newRow("lower case") << "mÜl" << QList<qint64>{44, 42, 43};
    QTest::newRow("blanks around") << "  Hund " << QList<qint64>{123};
    QTest::newRow("number") << "123" << QList<qint64>{123};
    // 42 cannot be a day, so it is taken as a patient number, whereas 12 is read as a date and
    // finds patient 45, not patient 12.
    QTest::newRow("42 is no day: number") << "42" << QList<qint64>{42};
    QTest::newRow("12 is a day of the remembered month") << "12" << QList<qint64>{45};
    // "0505" is day and month, matching patient 12 born 5 May 1971.
    QTest::newRow("four digits: day and month") << "0505" << QList<qint64>{12};
    QTest::newRow("full date") << "01.03.1960" << QList<qint64>{42};
    QTest::newRow("comma as dot") << "01,03,1950" << QList<qint64>{43};
    QTest::newRow("eight digits") << "29021980" << QList<qint64>{44};
    // "%" and "_" are matched literally, so alone they find nothing.
    QTest::newRow("wildcards are letters") << "100%" << QList<qint64>{46};
    QTest::newRow("percent alone matches nothing") << "%" << QList<qint64>{};
    QTest::newRow("underscore alone matches nothing") << "_" << QList<qint64>{};
    // Empty and blank input return no rows, yet ok must still be true, since search() verifies it
    // for every row.
    QTest::newRow("empty") << "" << QList<qint64>{};
    QTest::newRow("blank") << "   " << QList<qint64>{};
    QTest::newRow("no match") << "Xaver" << QList<qint64>{};
}

void TestPatientSearch::search()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, ids);
    bool ok = false;
    QList<qint64> found;
    for (const auto &m : PatientQueries::Search(dmData().DataBase, text, &ok))
        found << m.id;
    QVERIFY(ok);
    QCOMPARE(found, ids);
}

void TestPatientSearch::searchIsBoundNotConcatenated()
{
    const QString hostile = QStringLiteral("x' OR '1'='1");
    QVERIFY(PatientQueries::Search(dmData().DataBase, hostile).isEmpty());
    QVERIFY(PatientQueries::Search(dmData().DataBase, QStringLiteral("'; DROP TABLE patienten; --")).isEmpty());
    // A normal search still finds patient 123 afterwards, so the table survived the earlier input.
    QCOMPARE(PatientQueries::Search(dmData().DataBase, QStringLiteral("123")).size(), 1);
}

void TestPatientSearch::searchWindowSelection()
{
    TfrmSuchenPatient w;
    QCOMPARE(w.lbHeading->text(), QStringLiteral("Patient suchen"));
    QCOMPARE(w.lbHinweis->text(), QStringLiteral("Namen, Geburtsdatum oder Pat.-Nr. eingeben"));
    // OK stays disabled until a row is selected.
    QVERIFY(!w.btOK->isEnabled());

    w.show();
    w.eSuchen->setFocus();
    // Typing runs the search (umlauts cannot be typed by the test's key simulation).
    QTest::keyClicks(w.eSuchen, QStringLiteral("M"));
    // "M" matches Müller, Müllerschön, müll and Mueller, four in all.
    QCOMPARE(w.matches().size(), 4);
    // After setText the test calls search itself instead of relying on typing.
    w.eSuchen->setText(QStringLiteral("Mül"));
    w.search(w.eSuchen->text());
    QCOMPARE(w.matches().size(), 3);
    QVERIFY(w.sgErgebnis->isVisible());
    // The first result row is selected automatically.
    QCOMPARE(w.selectedId(), 44);
    QVERIFY(w.btOK->isEnabled());
    QCOMPARE(w.lbAuswahl->text(), QStringLiteral("müll, Carla\nPat.-Nr.  44  geb. 29.02.1980"));

    w.selectRow(1);
    QCOMPARE(w.selectedId(), 42);
    QCOMPARE(w.lbAuswahl->text(), QStringLiteral("Müller, Anna\nPat.-Nr.  42  geb. 01.03.1960"));
    // Arrow keys in the search field walk the results; Enter takes the current row.
    QTest::keyClick(w.eSuchen, Qt::Key_Down);
    QCOMPARE(w.selectedId(), 43);
    // Selecting row 0 in the grid and pressing Enter in the field takes that row.
    w.sgErgebnis->setCurrentCell(0, 0);
    QTest::keyClick(w.eSuchen, Qt::Key_Return);
    QCOMPARE(w.selectedId(), 44);
    QCOMPARE(w.result(), 0); // Enter does not close the window

    // No match: nothing selected, OK off, grid hidden.
    QTest::keyClicks(w.eSuchen, QStringLiteral("xyz"));
    QCOMPARE(w.eSuchen->text(), QStringLiteral("Mülxyz"));
    QCOMPARE(w.selectedId(), -1);
    QVERIFY(!w.btOK->isEnabled());
    QVERIFY(!w.sgErgebnis->isVisible());

    // Closing with OK returns the selection, cancelling -1.
    QTimer::singleShot(0, &w, [&w] {
        QTest::keyClicks(w.eSuchen, QStringLiteral("123"));
        w.btOK->click();
    });
    QCOMPARE(w.Execute(), 123);
    QTimer::singleShot(0, &w, [&w] {
        QTest::keyClicks(w.eSuchen, QStringLiteral("123"));
        w.btAbbrechen->click();
    });
    // Cancelling returns -1 even when a patient was selected.
    QCOMPARE(w.Execute(), -1);
}

void TestPatientSearch::birthdays()
{
    // Patient 50 exists only in this test, since init rebuilds the data.
    addPatient(50, QStringLiteral("Jung"), QStringLiteral("Jan"), QDate(2000, 3, 1));
    const QStringList lines = PatientQueries::BirthdayLines(dmData().DataBase, QDate(2026, 3, 1));
    // Oldest first.
    QCOMPARE(lines, (QStringList{QStringLiteral(" - Bernd Müllerschön, geb. Mi. 01.03.1950  (76 Jahre)"),
                                 QStringLiteral(" - Anna Müller, geb. Di. 01.03.1960  (66 Jahre)"),
                                 QStringLiteral(" - Jan Jung, geb. Mi. 01.03.2000  (26 Jahre)")}));
    // Born on 29 February: only listed on 29 February.
    QVERIFY(PatientQueries::BirthdayLines(dmData().DataBase, QDate(2027, 2, 28)).isEmpty());
    // In a non-leap year the 29 February patient is not moved to 1 March: only the three 1 March
    // patients appear.
    QVERIFY(PatientQueries::BirthdayLines(dmData().DataBase, QDate(2027, 3, 1)).size() == 3);
    QCOMPARE(PatientQueries::BirthdayLines(dmData().DataBase, QDate(2028, 2, 29)).size(), 1);
}

void TestPatientSearch::birthdayWindow()
{
    TfrmGeburtstagsHinweis w;
    QCOMPARE(w.windowTitle(), QStringLiteral(" Willkommen bei TVK Veltana"));
    QCOMPARE(w.lbHeading->text(), QStringLiteral("Heute haben Geburtstag:"));
    // prepare returns true when the day has birthdays, and the list for 1 March 2026 holds Anna
    // and Bernd.
    QVERIFY(w.prepare(QDate(2026, 3, 1)));
    QCOMPARE(w.lines().size(), 2);
    QCOMPARE(w.lbDatum->text(), QStringLiteral("Sonntag 1.3.2026"));
    // Each click on Morgen or Gestern moves the shown day by one: three steps back from 3 March
    // 2026 reach 28 February.
    w.btMorgen->click();
    QCOMPARE(w.day(), QDate(2026, 3, 2));
    QCOMPARE(w.lines(), QStringList{QStringLiteral(" - Hugo Hundert, geb. Mi. 02.03.1960  (66 Jahre)")});
    w.btMorgen->click();
    QVERIFY(w.lines().isEmpty()); // the window stays, the list is empty
    w.btGestern->click();
    w.btGestern->click();
    w.btGestern->click();
    QCOMPARE(w.day(), QDate(2026, 2, 28));
    // A day without birthdays makes prepare return false.
    QVERIFY(!w.prepare(QDate(2026, 1, 1)));
}

void TestPatientSearch::birthdayNoticeOnOpening_data()
{
    QTest::addColumn<bool>("settingOn");
    QTest::addColumn<bool>("birthdayToday");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on, birthday") << true << true << true;
    QTest::newRow("on, none today") << true << false << false;
    QTest::newRow("off, birthday") << false << true << false;
}

void TestPatientSearch::birthdayNoticeOnOpening()
{
    QFETCH(bool, settingOn);
    QFETCH(bool, birthdayToday);
    QFETCH(bool, shown);
    // The notice on opening uses the real current date, so patient 60 is born exactly forty years
    // before today.
    const QDate today = QDate::currentDate();
    if (birthdayToday)
        addPatient(60, QStringLiteral("Heute"), QStringLiteral("Hanna"), today.addYears(-40));
    else
        QVERIFY(PatientQueries::BirthdayLines(dmData().DataBase, today).isEmpty());
    // The practice is closed and reopened below, so the installed notice runs during opening.
    dmData().ClosePractice();
    installBirthdayNotice();
    QStringList seen;
    // Close the notice as soon as it runs; record what it showed.
    auto closer = [&seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *n = qobject_cast<TfrmGeburtstagsHinweis *>(w); n && n->isVisible()) {
                seen = n->lines();
                n->btOK->click();
            }
        }
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, closer);
    // A zero-interval timer fires on every pass of the event loop, so the closer also runs inside
    // any event loop entered during fx.open.
    timer.start(0);
    // The setting must be in place before opening, where the notice is decided.
    Prog().BirthdayNotice = settingOn;
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    timer.stop();
    QCOMPARE(!seen.isEmpty(), shown);
    if (shown)
        QVERIFY(seen.first().startsWith(QStringLiteral(" - Hanna Heute, geb. ")));
    // This clears the hook that was installed before the next data row runs.
    dmData().birthdayNotice = nullptr;
}

void TestPatientSearch::grab()
{
    // The screenshots are written only when VELTANA_GRAB names a folder, as suchen.png and
    // geburtstag.png.
    const QString folder = qEnvironmentVariable("VELTANA_GRAB");
    if (folder.isEmpty())
        QSKIP("set VELTANA_GRAB to a folder to write pictures of the windows");
    TfrmSuchenPatient search;
    search.show();
    search.eSuchen->setText(QStringLiteral("Mül"));
    search.search(search.eSuchen->text());
    QVERIFY(search.grab().save(folder + QStringLiteral("/suchen.png")));
    TfrmGeburtstagsHinweis notice;
    QVERIFY(notice.prepare(QDate(2026, 3, 1)));
    notice.show();
    QVERIFY(notice.grab().save(folder + QStringLiteral("/geburtstag.png")));
}

// QTEST_MAIN creates a full application because the tests build and show widgets.
QTEST_MAIN(TestPatientSearch)
#include "test_patientsearch.moc"
