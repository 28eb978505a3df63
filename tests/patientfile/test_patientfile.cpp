/*
 * Exercises the patient file store reached through Akte(), its PatientFileCommands wrappers and
 * the TfrmAkteEintrag entry dialog under Qt Test, against a practice database seeded with patients
 * 42 and 43. Before each test, init resets the practice and store, installs their hooks, lays down
 * and opens the "Praxis" data, inserts both patients, and replaces the entry-dialog and sound
 * hooks with recording lambdas. The dialog hook appends each request to requests and returns
 * dialogAnswer, so a test calls answerDialog before filing; an answer left empty acts as a cancel.
 * Tests plant rows directly with insertEntry, run the store, and check dokumente with count or
 * direct queries. Message-box texts collect in fx.dialogs for comparison.
 */
#include "DataFixture.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "patientfile/PatientFileCommands.h"
#include "patientfile/TVKAkte.h"
#include "patientfile/TfrmAkteEintrag.h"
#include "practice/TVKPraxis.h"
#include "util/Cp1252.h"
#include "util/Dates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

// The patient file store on a freshly opened practice with two patients.
class TestPatientFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fileNameRules_data();
    void fileNameRules();
    void openingSetsWords();
    void categories_data();
    void categories();
    void editors();
    void addFile_data();
    void addFile();
    void cancelStoresNothing();
    void refileKeepsDateAndGuid();
    void oversizedFileRefused();
    void storeErrorRollsBack();
    void saveNote_data();
    void saveNote();
    void saveNoteKeepsCategoryAndDates();
    void showNote();
    void showNoteMissing();
    void notesWindow();
    void commands_data();
    void commands();
    void getText_data();
    void getText();
    void deleteEntry();
    void deleteNotesOfPerson();
    void deleteNotesIsAllOrNothing();
    void showImage();
    void openExternal_data();
    void openExternal();
    void openExternalWithoutProgram();
    void tempCopiesDoNotCollide();
    void entryDialog();

private:
    // Writes a row straight into dokumente, bypassing the store, with the title always 'X'; the
    // GetTitle checks rely on that fixed title. Returns the new row ID.
    qint64 insertEntry(qint64 pid, const QString &typ, const QString &kategorie, const QByteArray &daten,
                       const QString &bearbeiter = QString());
    // Creates a file in the fixture's home folder and returns its path, or an empty string if it
    // cannot be opened or not every byte was written.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // The condition is appended verbatim to the query, so it must be valid SQL; the default "1=1"
    // counts every row.
    qint64 count(const QString &where = QStringLiteral("1=1"));
    void answerDialog(const AkteEintrag &entry);

    DataFixture fx;
    // Every request the entry-dialog hook received since init; its size shows whether a call got
    // as far as asking the user.
    QList<AkteEintragRequest> requests;
    // What the entry-dialog hook returns; init resets it, so any test that does not call
    // answerDialog sees a cancelled dialog.
    std::optional<AkteEintrag> dialogAnswer;
};

void TestPatientFile::init()
{
    // Both store singletons are reset before hooks are installed, so nothing set by an earlier
    // test survives into this one.
    fx.setUp();
    resetPraxis();
    resetAkte();
    installPracticeHooks();
    installPatientFile();
    fx.layDown(QStringLiteral("Praxis"));
    // The patients can only be inserted once the practice database is open.
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    // The surname contains an umlaut so that later checks of person lines and headings also cover
    // non-ASCII text.
    for (const auto &[id, name, vorname] : {std::tuple{42, "Müller", "Anna"}, std::tuple{43, "Berg", "Otto"}}) {
        DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO patienten (ID, Name, Vorname, Geschlecht) "
                                                    "VALUES (:ID, :Name, :Vorname, 'W')"));
        q.bind(QStringLiteral("ID"), id);
        q.bind(QStringLiteral("Name"), QString::fromUtf8(name));
        q.bind(QStringLiteral("Vorname"), QString::fromUtf8(vorname));
        q.exec();
    }
    requests.clear();
    dialogAnswer.reset();
    Akte().entryDialog = [this](QWidget *, const AkteEintragRequest &r) {
        requests << r;
        return dialogAnswer;
    };
    // The sound hook is silenced so that filing does not play anything during tests.
    Akte().playSignal = [] {};
    // Dialog texts are cleared last so that only messages raised by the test body itself are
    // compared.
    fx.dialogs->clear();
}

void TestPatientFile::cleanup()
{
    // Resets in the reverse order of init before the fixture removes its files.
    resetAkte();
    resetPraxis();
    fx.tearDown();
}

qint64 TestPatientFile::insertEntry(qint64 pid, const QString &typ, const QString &kategorie, const QByteArray &daten,
                                    const QString &bearbeiter)
{
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO dokumente (PID, Typ, Kategorie, Bezeichnung, Daten, "
                                                "Bearbeiter) VALUES (:PID, :Typ, :K, 'X', :D, :B)"));
    q.bind(QStringLiteral("PID"), pid);
    q.bind(QStringLiteral("Typ"), typ);
    q.bind(QStringLiteral("K"), kategorie);
    q.bind(QStringLiteral("D"), daten);
    q.bind(QStringLiteral("B"), bearbeiter);
    q.exec();
    return dmData().DataBase.lastInsertId();
}

QString TestPatientFile::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fx.home->file(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

qint64 TestPatientFile::count(const QString &where)
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT COUNT(*) FROM dokumente WHERE ") + where);
    q.openFirst();
    return q.asInteger(0);
}

void TestPatientFile::answerDialog(const AkteEintrag &entry)
{
    dialogAnswer = entry;
}

// Title is the file name up to its first dot. Type is the last extension in capitals, cut to six
// characters, or "XXX" when the extension is missing or empty. For example, "a.markdown" gives the
// title "a" and the type "MARKDO".
void TestPatientFile::fileNameRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("type");
    QTest::newRow("first dot ends the title") << "/x/Befund.2010.pdf" << "Befund" << "PDF";
    QTest::newRow("no extension") << "/x/README" << "README" << "XXX";
    QTest::newRow("trailing dot") << "/x/Notiz." << "Notiz" << "XXX";
    QTest::newRow("last extension in capitals") << "/x/daten.tar.gz" << "daten" << "GZ";
    QTest::newRow("long extension fits the column") << "/x/a.markdown" << "a" << "MARKDO";
}

void TestPatientFile::fileNameRules()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, type);
    QCOMPARE(TVKAkte::TitleOfFile(path), title);
    QCOMPARE(TVKAkte::TypeOfFile(path), type);
}

void TestPatientFile::openingSetsWords()
{
    // Opening the practice sets the patient wording and table and loads the twelve default
    // categories.
    QCOMPARE(Akte().FileTitle, QStringLiteral("Patientenakte"));
    QCOMPARE(Akte().PersonWord, QStringLiteral("Patient"));
    QCOMPARE(Akte().PersonNumberLabel, QStringLiteral("Pat.-Nr."));
    QCOMPARE(Akte().PersonTable, QStringLiteral("patienten"));
    QCOMPARE(Akte().PersonData, dmData().tbsPatienten);
    QCOMPARE(Akte().Categories.size(), 12);
}

// Used categories come first, sorted, without duplicates or empty names, followed by each default
// not already listed. "Öl" sorts between "Anamnese" and "Zyste", so the order is not raw
// code-point order, where Ö would come after Z.
void TestPatientFile::categories_data()
{
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("fresh practice") << QStringList() << QStringList();
    QTest::newRow("used ones first, alphabetically")
        << QStringList{"Zyste", "", "Anamnese", "Öl", "Anamnese"} << QStringList{"Anamnese", "Öl", "Zyste"};
    QTest::newRow("a used default is not repeated") << QStringList{"Rezept", "Labor"} << QStringList{"Labor", "Rezept"};
}

void TestPatientFile::categories()
{
    QFETCH(QStringList, used);
    QFETCH(QStringList, first);
    for (const QString &c : used)
        insertEntry(42, QStringLiteral("PDF"), c, QByteArray("x"));
    // The list is seeded with a stale value first, which shows that LoadCategories replaces the
    // list rather than appending to it.
    Akte().Categories = {QStringLiteral("alt")};
    Akte().LoadCategories();
    const QStringList defaults{"Patientenbrief", "Arztbericht", "Rezept", "Bild", "Unfall", "Beratung",
                               "Bescheinigung", "Krankmeldung", "Entschuldigung", "Urlaubsantrag", "Verordnung",
                               "Behandlung"};
    QStringList expected = first;
    // Builds the expected list the same way the store does, so a used default such as "Rezept"
    // keeps its sorted place and is not repeated among the defaults.
    for (const QString &d : defaults)
        if (!expected.contains(d))
            expected << d;
    QCOMPARE(Akte().Categories, expected);
}

// Editors are gathered across all persons, de-duplicated, sorted, and empty names are dropped.
// Here "UK" appears twice and "" once, giving only AB and UK.
void TestPatientFile::editors()
{
    insertEntry(42, "PDF", "", "x", "UK");
    insertEntry(42, "PDF", "", "x", "");
    insertEntry(43, "PDF", "", "x", "AB");
    insertEntry(43, "PDF", "", "x", "UK");
    Akte().LoadEditors();
    QCOMPARE(Akte().Editors, (QStringList{"AB", "UK"}));
}

void TestPatientFile::addFile_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("with confirmation") << true;
    QTest::newRow("quiet") << false;
}

void TestPatientFile::addFile()
{
    QFETCH(bool, confirm);
    // The explicit length keeps the bytes after the embedded zero, so the blob comparison below
    // proves binary content is stored byte for byte.
    const QByteArray bytes("%PDF-1.4\x00\xff binary", 18);
    const QString path = writeFile(QStringLiteral("Befund.2010.pdf"), bytes);
    // The answer supplies the stored title, entry date, category, editor initials and status 3;
    // the dialog's answer overrides the title passed by the caller.
    answerDialog({QStringLiteral("Befund Labor"), QDate(2024, 5, 6), QStringLiteral("Labor"), QStringLiteral("UK"), 3});
    // "ignored" and "IGN" do not reach the row: with a path given, the request title comes from
    // the file name and the stored type from its extension.
    const qint64 id = confirm ? Akte().AddFile(nullptr, -1, 42, "ignored", path, QString(), "IGN")
                              : Akte().AddFileQuiet(nullptr, -1, 42, "ignored", path, QString(), "IGN");
    QVERIFY(id > 0);

    QCOMPARE(requests.size(), 1);
    const AkteEintragRequest &r = requests.first();
    QCOMPARE(r.title, QStringLiteral("Befund"));
    QCOMPARE(r.documentLine, QStringLiteral("PDF-Datei"));
    QCOMPARE(r.header, QStringLiteral("Patientenakte:   Neueintrag"));
    QCOMPARE(r.caption, QStringLiteral(" ") + Prog().ProgramTitle);
    // The person line starts with P when the user is asked to confirm and with S for quiet filing.
    QCOMPARE(r.personLine, QString::fromUtf8(confirm ? "P42  Anna Müller" : "S42  Anna Müller"));
    QCOMPARE(r.categories.size(), 12);

    DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), id);
    QVERIFY(q.openFirst());
    QCOMPARE(q.asInteger("PID"), 42);
    QCOMPARE(q.asString("Bezeichnung"), QStringLiteral("Befund Labor"));
    QCOMPARE(q.asString("Typ"), QStringLiteral("PDF"));
    QCOMPARE(q.asString("Kategorie"), QStringLiteral("Labor"));
    QCOMPARE(q.asString("Bearbeiter"), QStringLiteral("UK"));
    QCOMPARE(q.asInteger("Status"), 3);
    QCOMPARE(q.asDate("DatumE"), QDate(2024, 5, 6));
    // DatumB is the day of filing, while DatumE takes the date chosen in the dialog.
    QCOMPARE(q.asDate("DatumB"), QDate::currentDate());
    QCOMPARE(q.asBlob("Daten"), bytes);
    // The GUID must be upper-case hex groups of 8-4-4-4-12 characters inside braces.
    QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(q.asString("GUID")).hasMatch());

    // Only the confirming variant reports success in a message box.
    if (confirm)
        QCOMPARE(fx.dialogs->texts(), QStringList{"Dokument wurde in Patientenakte gespeichert."});
    else
        QVERIFY(fx.dialogs->texts().isEmpty());
}

// With no dialog answer, filing a new entry returns -1 and stores nothing.
void TestPatientFile::cancelStoresNothing()
{
    const QString path = writeFile(QStringLiteral("Brief.txt"), "Hallo");
    QCOMPARE(Akte().AddFile(nullptr, -1, 42, QString(), path, QString(), QString()), -1);
    QCOMPARE(count(), 0);

    const qint64 id = insertEntry(42, "TXT", "Alt", "alt");
    // Cancelling a refile returns the existing ID and leaves the row as it was; the different
    // person ID passed here is not applied either.
    QCOMPARE(Akte().AddFile(nullptr, id, 43, QString(), path, QString(), QString()), id);
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT PID, Kategorie, Daten FROM dokumente"));
    QVERIFY(q.openFirst());
    QCOMPARE(q.asInteger("PID"), 42);
    QCOMPARE(q.asString("Kategorie"), QStringLiteral("Alt"));
    QCOMPARE(q.asBlob("Daten"), QByteArray("alt"));
    QVERIFY(fx.dialogs->texts().isEmpty());
}

// The first filing takes its content from the text argument because no path is given; the text is
// stored as UTF-8 under the type "STT".
void TestPatientFile::refileKeepsDateAndGuid()
{
    answerDialog({QStringLiteral("Brief 1"), QDate(2020, 1, 2), QStringLiteral("Patientenbrief"), QStringLiteral("AB"), 0});
    const qint64 id = Akte().AddFileQuiet(nullptr, -1, 42, "Brief", QString(), QString::fromUtf8("Grüße"), "STT");
    QVERIFY(id > 0);
    DbQuery before(dmData().DataBase, QStringLiteral("SELECT GUID, DatumE FROM dokumente WHERE ID=:ID"));
    before.bind("ID", id);
    QVERIFY(before.openFirst());
    const QString guid = before.asString("GUID");
    before.close();

    answerDialog({QStringLiteral("Brief 2"), QDate(2025, 7, 8), QStringLiteral("Arztbericht"), QStringLiteral("CD"), 2});
    // Refiling under an existing ID keeps its GUID and first entry date but replaces the title,
    // category, editor, status and data.
    QCOMPARE(Akte().AddFileQuiet(nullptr, id, 42, "Brief", QString(), QString::fromUtf8("Neu ü"), "STT"), id);
    QCOMPARE(count(), 1);
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM dokumente WHERE ID=:ID"));
    q.bind("ID", id);
    QVERIFY(q.openFirst());
    QCOMPARE(q.asString("GUID"), guid);
    QCOMPARE(q.asDate("DatumE"), QDate(2020, 1, 2));
    QCOMPARE(q.asString("Bezeichnung"), QStringLiteral("Brief 2"));
    QCOMPARE(q.asString("Kategorie"), QStringLiteral("Arztbericht"));
    QCOMPARE(q.asString("Bearbeiter"), QStringLiteral("CD"));
    QCOMPARE(q.asInteger("Status"), 2);
    QCOMPARE(q.asBlob("Daten"), QString::fromUtf8("Neu ü").toUtf8());
    QCOMPARE(Akte().GetText(id), QString::fromUtf8("Neu ü"));
}

// A file one byte over MaxFileBytes is refused before the dialog opens, as the empty requests list
// shows, and the refusal names the file.
void TestPatientFile::oversizedFileRefused()
{
    const QString path = fx.home->file("gross.pdf");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Resizing a fresh file creates a sparse file, so the test needs no real disk space.
    QVERIFY(f.resize(TVKAkte::MaxFileBytes + 1)); // sparse, costs no disk
    f.close();
    answerDialog({QStringLiteral("Groß"), QDate::currentDate(), QString(), QString(), 0});
    QCOMPARE(Akte().AddFile(nullptr, -1, 42, QString(), path, QString(), QString()), -1);
    QVERIFY(requests.isEmpty());
    QCOMPARE(count(), 0);
    QCOMPARE(fx.dialogs->texts(),
             QStringList{QString::fromUtf8("Die Datei \"gross.pdf\" ist zu groß für die Patientenakte (höchstens 100 MB).")});

    // ReadFileCapped yields an empty optional for a file over the cap, for a folder and for a
    // pipe. A file exactly at the cap is read in full, as the five-byte file with cap 5 shows.
    QVERIFY(!TVKAkte::ReadFileCapped(path, TVKAkte::MaxFileBytes));
    QVERIFY(!TVKAkte::ReadFileCapped(fx.home->file(""), 10)); // a folder is no file
    // A pipe would block the read for ever: it is no file either, and filing it stores nothing.
    const QString fifo = fx.home->file("rohr.pdf");
    // mkfifo is a POSIX call, so this test builds only where it is available.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!TVKAkte::ReadFileCapped(fifo, 10));
    fx.dialogs->clear();
    // The command wrapper turns the unreadable pipe into a read-error message without opening the
    // dialog.
    PatientFileCommands::addFileQuiet(nullptr, 42, fifo);
    QVERIFY(requests.isEmpty());
    QCOMPARE(count(), 0);
    QCOMPARE(fx.dialogs->texts(), QStringList{"Die Datei \"rohr.pdf\" kann nicht gelesen werden."});
    QCOMPARE(*TVKAkte::ReadFileCapped(writeFile("klein.txt", "12345"), 5), QByteArray("12345"));
}

void TestPatientFile::storeErrorRollsBack()
{
    // A temporary trigger lives only on this connection and aborts every insert into dokumente,
    // forcing the store's write to fail.
    dmData().DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.dokumente "
                                          "BEGIN SELECT RAISE(ABORT, 'kaputt'); END"));
    answerDialog({QStringLiteral("Brief"), QDate::currentDate(), QString(), QString(), 0});
    QCOMPARE(Akte().AddFile(nullptr, -1, 42, "Brief", QString(), "Text", "STT"), -1);
    QCOMPARE(Akte().SaveNote(-1, 42, 0, QDate(), QDate::currentDate(), QString(), "Text", "Notiz"), -1);
    // Each failed call shows the same error once, and neither leaves a transaction open.
    QCOMPARE(fx.dialogs->texts(), (QStringList{"Fehler beim Eintrag in Patientenakte", "Fehler beim Eintrag in Patientenakte"}));
    QVERIFY(!dmData().DataBase.inTransaction());
    dmData().DataBase.exec(QStringLiteral("DROP TRIGGER refuse"));
    QCOMPARE(count(), 0);
}

// The placeholder entries "<alle>" and "<Allgemein>" are stored as an empty category; any other
// word is kept.
void TestPatientFile::saveNote_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("stored");
    QTest::newRow("<alle> is no category") << "<alle>" << "";
    QTest::newRow("<Allgemein> is no category") << "<Allgemein>" << "";
    QTest::newRow("a word is kept") << "Anamnese" << "Anamnese";
}

void TestPatientFile::saveNote()
{
    QFETCH(QString, category);
    QFETCH(QString, stored);
    // Arguments are ID, person, status, reminder, note date, category, text and title. This call
    // has an empty title and is refused with -1; the invalid reminder alone does not stop a save,
    // as the trigger test shows.
    QCOMPARE(Akte().SaveNote(-1, 42, 1, QDate(), QDate(2024, 2, 3), category, "Text", QString()), -1);
    QCOMPARE(count(), 0);

    const qint64 id = Akte().SaveNote(-1, 42, 1, QDate(2024, 3, 1), QDate(2024, 2, 3), category,
                                      QString::fromUtf8("Kopfschmerz, Übelkeit"), "Notiz");
    QVERIFY(id > 0);
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM dokumente WHERE ID=:ID"));
    q.bind("ID", id);
    QVERIFY(q.openFirst());
    QCOMPARE(q.asString("Typ"), QStringLiteral("NOTIZ"));
    QCOMPARE(q.asString("Kategorie"), stored);
    QCOMPARE(q.asString("Bearbeiter"), QString());
    QCOMPARE(q.asInteger("Status"), 1);
    QCOMPARE(q.asDate("DatumE"), QDate(2024, 2, 3));
    QCOMPARE(q.asDate("DatumV"), QDate(2024, 3, 1));
    QCOMPARE(q.asDate("DatumB"), QDate::currentDate());
    QCOMPARE(q.asBlob("Daten"), QString::fromUtf8("Kopfschmerz, Übelkeit").toUtf8());
    QVERIFY(!q.asString("GUID").isEmpty());
    // Saving a note with a real category adds it to the known categories; an empty category is not
    // added.
    QCOMPARE(Akte().Categories.contains(stored), !stored.isEmpty());
}

void TestPatientFile::saveNoteKeepsCategoryAndDates()
{
    const qint64 id = Akte().SaveNote(-1, 42, 1, QDate(2024, 3, 1), QDate(2024, 2, 3), "Neu", "a", "Notiz");
    DbQuery guid(dmData().DataBase, QStringLiteral("SELECT GUID FROM dokumente WHERE ID=:ID"));
    guid.bind("ID", id);
    QVERIFY(guid.openFirst());
    const QString g = guid.asString(0);
    guid.close();

    // No reminder now clears the old one; no note date keeps the old one.
    QCOMPARE(Akte().SaveNote(id, 42, 0, QDate(), QDate(), "Neu", "b", "Notiz 2"), id);
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM dokumente WHERE ID=:ID"));
    q.bind("ID", id);
    QVERIFY(q.openFirst());
    QVERIFY(q.isNull("DatumV"));
    QCOMPARE(q.asDate("DatumE"), QDate(2024, 2, 3));
    QCOMPARE(q.asString("GUID"), g);
    QCOMPARE(q.asString("Bezeichnung"), QStringLiteral("Notiz 2"));
    QCOMPARE(q.asInteger("Status"), 0);
    QCOMPARE(count(), 1);
    QCOMPARE(Akte().Categories.count("Neu"), 1);
}

// The note viewer hook receives the note and returns an edit, or nothing when closed without
// saving.
void TestPatientFile::showNote()
{
    const qint64 id = Akte().SaveNote(-1, 42, 1, QDate(2024, 3, 1), QDate(2024, 2, 3), "Anamnese",
                                      QString::fromUtf8("Übelkeit"), "Erstgespräch");
    QList<AkteNotiz> seen;
    std::optional<AkteNotizEdit> answer;
    Akte().noteViewer = [&](QWidget *, const AkteNotiz &n) { seen << n; return answer; };

    // Closed without saving: nothing changes.
    QVERIFY(Akte().ShowNote(nullptr, id));
    QCOMPARE(seen.size(), 1);
    const AkteNotiz &n = seen.first();
    // The heading shows the note number, the note date as dd.MM.yyyy and the person number; the
    // person appears as surname, comma, first name.
    QCOMPARE(n.heading(), QStringLiteral("Notiz Nr. %1     vom 03.02.2024       Patient-Nr. 42").arg(id));
    QCOMPARE(n.person(), QString::fromUtf8("Müller, Anna"));
    QCOMPARE(n.text, QString::fromUtf8("Übelkeit"));
    QCOMPARE(n.title, QStringLiteral("Erstgespräch"));
    QCOMPARE(n.status, 1);
    QCOMPARE(n.reminder, QDate(2024, 3, 1));

    // A remembered entry date is set before editing; the note date stays 03.02.2024 afterwards, so
    // it is not replaced by the remembered date.
    SetRememberedEntryDate(QDate(2024, 5, 1));
    // The edit holds the new text, the reminder as dd.MM.yyyy text, and a flag that maps to status
    // 1 when true and 0 when false.
    answer = AkteNotizEdit{QStringLiteral("Besser"), QStringLiteral("15.06.2024"), false};
    QVERIFY(Akte().ShowNote(nullptr, id));
    const std::optional<AkteNotiz> after = Akte().ReadNote(id);
    QVERIFY(after);
    QCOMPARE(after->text, QStringLiteral("Besser"));
    QCOMPARE(after->reminder, QDate(2024, 6, 15));
    QCOMPARE(after->status, 0);
    QCOMPARE(after->date, QDate(2024, 2, 3));
    QCOMPARE(after->category, QStringLiteral("Anamnese"));
    QCOMPARE(after->title, QStringLiteral("Erstgespräch"));
    QCOMPARE(count(), 1);

    // An empty reminder text clears the reminder, and the true flag sets the status back to 1.
    answer = AkteNotizEdit{QStringLiteral("Besser"), QString(), true};
    QVERIFY(Akte().ShowNote(nullptr, id));
    QVERIFY(!Akte().ReadNote(id)->reminder.isValid());
    QCOMPARE(Akte().ReadNote(id)->status, 1);
    QVERIFY(fx.dialogs->texts().isEmpty());
}

// An unknown note ID returns false and shows an error without calling the viewer.
void TestPatientFile::showNoteMissing()
{
    bool viewed = false;
    Akte().noteViewer = [&](QWidget *, const AkteNotiz &) { viewed = true; return std::optional<AkteNotizEdit>(); };
    QVERIFY(!Akte().ShowNote(nullptr, 999));
    QVERIFY(!viewed);
    QCOMPARE(fx.dialogs->texts(), QStringList{"Fehler: Aktennotiz konnte nicht gelesen werden"});
}

void TestPatientFile::notesWindow()
{
    // Without a notesWindow hook the window cannot open and the call returns false.
    QVERIFY(!Akte().OpenNotesWindow(nullptr, 42, true));
    QList<qint64> opened;
    Akte().notesWindow = [&](QWidget *, qint64 pid) { opened << pid; return true; };
    Akte().NotesFontSize = 14;
    QVERIFY(Akte().OpenNotesWindow(nullptr, 43, true));
    QCOMPARE(opened, QList<qint64>{43});
    QCOMPARE(Akte().NotesPersonId, 43);
    QVERIFY(Akte().NotesShowPerson);
    // Opening the window sets the person and show-person flag and leaves the font size at 11,
    // whatever value was set before.
    QCOMPARE(Akte().NotesFontSize, 11);
}

void TestPatientFile::commands_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file, confirmed") << true << true;
    QTest::newRow("file, quiet") << false << true;
    QTest::newRow("missing file") << true << false;
}

// A missing file produces only the read-error message and never reaches the dialog; confirmation
// text appears only for the confirming command.
void TestPatientFile::commands()
{
    QFETCH(bool, confirm);
    QFETCH(bool, exists);
    const QString path = exists ? writeFile("Bild.png", "\x89PNG") : fx.home->file("weg.png");
    answerDialog({QStringLiteral("Bild"), QDate::currentDate(), QStringLiteral("Bild"), QString(), 0});
    if (confirm)
        PatientFileCommands::addFile(nullptr, 43, path);
    else
        PatientFileCommands::addFileQuiet(nullptr, 43, path);
    QCOMPARE(count("PID=43 AND Typ='PNG'"), exists ? 1 : 0);
    QCOMPARE(requests.size(), exists ? 1 : 0);
    QStringList expected;
    if (!exists)
        expected << QStringLiteral("Die Datei \"weg.png\" kann nicht gelesen werden.");
    else if (confirm)
        expected << QStringLiteral("Dokument wurde in Patientenakte gespeichert.");
    QCOMPARE(fx.dialogs->texts(), expected);

    // "Bild" is used only when the picture was filed, so without it the used part of the list is
    // "Labor" alone.
    insertEntry(42, "PDF", "Labor", "x");
    // Used categories come first; "Bild" is also a default, so it stays once.
    const QStringList used = exists ? QStringList{"Bild", "Labor"} : QStringList{"Labor"};
    QCOMPARE(PatientFileCommands::categories().mid(0, used.size()), used);
    QCOMPARE(PatientFileCommands::categories().count("Bild"), 1);
    if (exists) {
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT ID FROM dokumente WHERE PID=43"));
        QVERIFY(q.openFirst());
        const qint64 id = q.asInteger(0);
        q.close();
        // The wrapper deletes by row ID; the count afterwards shows the row is gone.
        QVERIFY(PatientFileCommands::deleteEntry(id));
        QCOMPARE(count("PID=43"), 0);
    }
}

// GetText decodes "STT" and "TXT" entries and returns an empty string for every other type, notes
// included. A "TXT" entry may also be Windows-1252: the single byte for ß is not valid UTF-8, so
// decoding must fall back.
void TestPatientFile::getText_data()
{
    QTest::addColumn<QString>("typ");
    QTest::addColumn<QByteArray>("daten");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter, UTF-8") << "STT" << QString::fromUtf8("Grüße").toUtf8() << QString::fromUtf8("Grüße");
    QTest::newRow("text file, UTF-8") << "TXT" << QByteArray("a\nb") << "a\nb";
    QTest::newRow("text file, Windows-1252") << "TXT" << Cp1252::fromUnicode(QString::fromUtf8("Maß")) << QString::fromUtf8("Maß");
    QTest::newRow("other kinds give nothing") << "PDF" << QByteArray("%PDF") << "";
    QTest::newRow("notes give nothing") << "NOTIZ" << QByteArray("Notiz") << "";
}

void TestPatientFile::getText()
{
    QFETCH(QString, typ);
    QFETCH(QByteArray, daten);
    QFETCH(QString, text);
    const qint64 id = insertEntry(42, typ, "", daten);
    QCOMPARE(Akte().GetText(id), text);
    QCOMPARE(Akte().GetTitle(id), QStringLiteral("X"));
    // An ID with no row gives an empty title and an empty text rather than failing.
    QCOMPARE(Akte().GetTitle(id + 1), QString());
    QCOMPARE(Akte().GetText(id + 1), QString());
}

// Deleting one entry leaves its neighbour readable.
void TestPatientFile::deleteEntry()
{
    const qint64 a = insertEntry(42, "PDF", "", "a");
    const qint64 b = insertEntry(42, "PDF", "", "b");
    QVERIFY(Akte().DeleteEntry(a));
    QCOMPARE(count(), 1);
    QCOMPARE(Akte().GetTitle(b), QStringLiteral("X"));
}

// Both note types, "NOTIZ" and "NTZ", are removed for the given person only; the letter and the
// other patient's note remain.
void TestPatientFile::deleteNotesOfPerson()
{
    insertEntry(42, "NOTIZ", "", "n1");
    insertEntry(42, "NTZ", "", "n2");
    const qint64 letter = insertEntry(42, "STT", "", "brief");
    const qint64 other = insertEntry(43, "NOTIZ", "", "n3");
    QVERIFY(Akte().DeleteNotesOfPerson(42));
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT ID FROM dokumente ORDER BY ID"));
    QList<qint64> left;
    for (q.open(); !q.eof(); q.next())
        left << q.asInteger(0);
    QCOMPARE(left, (QList<qint64>{letter, other}));
}

// A trigger refuses to delete the middle note. The call then throws DbError, closes its
// transaction and leaves all three notes, so the deletion is all or nothing.
void TestPatientFile::deleteNotesIsAllOrNothing()
{
    insertEntry(42, "NOTIZ", "", "n1");
    const qint64 locked = insertEntry(42, "NOTIZ", "", "n2");
    insertEntry(42, "NTZ", "", "n3");
    DbQuery t(dmData().DataBase, QStringLiteral("CREATE TEMP TRIGGER keep BEFORE DELETE ON main.dokumente WHEN OLD.ID=")
                                     + QString::number(locked) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'nein'); END"));
    t.exec();
    QVERIFY_THROWS_EXCEPTION(DbError, Akte().DeleteNotesOfPerson(42));
    QVERIFY(!dmData().DataBase.inTransaction());
    QCOMPARE(count(), 3);
}

// An entry with empty data still returns true but never reaches the viewer; the caption carries
// the document ID.
void TestPatientFile::showImage()
{
    QList<std::pair<QString, QByteArray>> shown;
    Akte().imageViewer = [&](QWidget *, const QString &caption, const QByteArray &data) { shown.append({caption, data}); };
    const qint64 empty = insertEntry(42, "JPG", "", QByteArray());
    const qint64 full = insertEntry(42, "JPG", "", "\xff\xd8jpeg");
    QVERIFY(Akte().ShowImage(nullptr, empty));
    QVERIFY(shown.isEmpty());
    QVERIFY(Akte().ShowImage(nullptr, full));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first, QStringLiteral(" Patientenakte: Dokument ") + QString::number(full));
    QCOMPARE(shown.first().second, QByteArray("\xff\xd8jpeg"));
}

// The suffix comes from the stored type in lower case, with slashes, backslashes and dots dropped.
// "a/b\c.d" becomes ".abcd", "../../x" becomes ".x", and an empty type gives no dot.
void TestPatientFile::openExternal_data()
{
    QTest::addColumn<QString>("typ");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain type") << "PDF" << "\\.pdf";
    QTest::newRow("no type, no dot") << "" << "";
    QTest::newRow("stored path parts cannot leave the folder") << "../../x" << "\\.x";
    QTest::newRow("separators and dots dropped") << "a/b\\c.d" << "\\.abcd";
}

void TestPatientFile::openExternal()
{
    QFETCH(QString, typ);
    QFETCH(QString, suffix);
    const QByteArray bytes("Inhalt \x00\x01", 9);
    const qint64 id = insertEntry(42, typ, "", bytes);
    QStringList opened;
    Akte().openDocument = [&](const QString &path) { opened << path; return true; };
    QVERIFY(Akte().OpenExternal(id));
    QCOMPARE(opened.size(), 1);
    const QFileInfo info(opened.first());
    // The copy lies in the program's temporary folder and is named SD1_Dok, 16 lower-case hex
    // digits and the suffix. It must be unreadable by group and others and unwritable by others.
    QCOMPARE(info.absolutePath(), QFileInfo(Prog().TempFolder).absoluteFilePath());
    QVERIFY2(QRegularExpression("^SD1_Dok[0-9a-f]{16}" + suffix + "$").match(info.fileName()).hasMatch(),
             qPrintable(info.fileName()));
    QCOMPARE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QFile f(opened.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The copy holds the stored bytes exactly, embedded zero included.
    QCOMPARE(f.readAll(), bytes);
    QVERIFY(fx.dialogs->texts().isEmpty());
}

void TestPatientFile::openExternalWithoutProgram()
{
    const qint64 id = insertEntry(42, "XYZ", "", "x");
    Akte().openDocument = [](const QString &) { return false; };
    // When no program opens the copy, the call returns false and the message names the stored
    // type.
    QVERIFY(!Akte().OpenExternal(id));
    QCOMPARE(fx.dialogs->texts(),
             QStringList{QString::fromUtf8("Fehler: Auf dem Rechner wurde kein Programm zum Öffnen der XYZ-Datei gefunden")});

    // A temporary folder removed meanwhile is made again.
    QDir(Prog().TempFolder).removeRecursively();
    // This hook succeeds only if the copy exists, so success shows the removed folder was made
    // again.
    Akte().openDocument = [](const QString &path) { return QFileInfo(path).isFile(); };
    QVERIFY(Akte().OpenExternal(id));
}

void TestPatientFile::tempCopiesDoNotCollide()
{
    QSet<QString> names;
    // Twenty copies written in a row must all get distinct paths.
    for (int i = 0; i < 20; ++i) {
        const QString path = TVKAkte::WriteTempCopy(Prog().TempFolder, "TXT", QByteArray::number(i));
        QVERIFY(!path.isEmpty());
        names.insert(path);
    }
    QCOMPARE(names.size(), 20);
    // An empty folder name or a folder that does not exist gives an empty path instead of a copy.
    QCOMPARE(TVKAkte::WriteTempCopy(QString(), "TXT", "x"), QString());
    QCOMPARE(TVKAkte::WriteTempCopy(fx.home->file("fehlt/gibtsnicht"), "TXT", "x"), QString());
}

// The dialog is built from a request alone, without the store.
void TestPatientFile::entryDialog()
{
    AkteEintragRequest r;
    r.caption = " TVK";
    r.header = "Patientenakte:   Neueintrag";
    r.personLine = "P42  Anna Müller";
    r.documentLine = "PDF-Datei";
    r.title = "Befund";
    r.categories = {"Zyste", "Anamnese", "Bild"};
    r.editors = {"AB"};
    TfrmAkteEintrag d(r);
    QCOMPARE(d.windowTitle(), QStringLiteral(" TVK"));
    QVERIFY(d.btSpeichern->isEnabled());
    // Categories appear sorted in the combo box, so "Anamnese" comes first and "Zyste" third,
    // whatever order the request had.
    QCOMPARE(d.cbKategorie->itemText(0), QStringLiteral("Anamnese"));
    QCOMPARE(d.cbKategorie->itemText(2), QStringLiteral("Zyste"));
    // The status box offers five entries starting at "0", and the date defaults to today.
    QCOMPARE(d.cbStatus->count(), 5);
    QCOMPARE(d.cbStatus->currentText(), QStringLiteral("0"));
    QCOMPARE(d.edDatum->date(), QDate::currentDate());

    // A title of blanks only disables saving; any real text enables it again.
    d.edBezeichnung->setText("  ");
    QVERIFY(!d.btSpeichern->isEnabled());
    d.edBezeichnung->setText("Befund neu");
    QVERIFY(d.btSpeichern->isEnabled());
    // A category and editor typed freely are returned as typed, and status index 4 becomes status
    // 4.
    d.cbKategorie->setEditText("Eigenes");
    d.cbBearbeiter->setEditText("XY");
    d.cbStatus->setCurrentIndex(4);
    const AkteEintrag e = d.entry();
    QCOMPARE(e.title, QStringLiteral("Befund neu"));
    QCOMPARE(e.category, QStringLiteral("Eigenes"));
    QCOMPARE(e.editor, QStringLiteral("XY"));
    QCOMPARE(e.status, 4);
}

// Supplies main and the application object that the widget test needs.
QTEST_MAIN(TestPatientFile)
#include "test_patientfile.moc"
