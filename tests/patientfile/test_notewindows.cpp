/*
 * Tests the patient file's note windows: the single-note viewer TfrmAktennotizAnzeigen, the notes
 * list TfrmAkteNotizen and the document list TfrmAkteListePerson. init resets the practice and
 * patient-file state, installs their hooks, and lays down and opens a practice database. It then
 * inserts patient 42 and one note through Akte().SaveNote and dates that note's last save back to
 * 2020-01-01, so a test can tell whether a window saved. Modal windows are driven by a zero-delay
 * timer that finds the active modal widget once the window's event loop runs; other windows are
 * built directly. Answers to confirmation dialogs are queued on the fixture's scripted dialogs
 * beforehand.
 */
#include "DataFixture.h"
#include "db/DbQuery.h"
#include "patientfile/NotesWindows.h"
#include "patientfile/TVKAkte.h"
#include "patientfile/TfrmAkteListePerson.h"
#include "patientfile/TfrmAkteNotizen.h"
#include "patientfile/TfrmAktennotizAnzeigen.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTableWidget>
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
    void notesOpening_data();
    void notesOpening();
    void notesOrder_data();
    void notesOrder();
    void newNoteTakesFilterCategory();
    void newNoteWithoutCategoryWaits();
    void editResetsStatusAndReminder();
    void allCategoryIsEmptied_data();
    void allCategoryIsEmptied();
    void deleteNote_data();
    void deleteNote();
    void deleteAllKeepsOtherEntries_data();
    void deleteAllKeepsOtherEntries();
    void changeDate_data();
    void changeDate();
    void fontSizeResetAtNextOpening();
    void closeWithChanges_data();
    void closeWithChanges();
    void notesWindowPicture();
    void copyAll();
    void documentList();
    void documentListChoice_data();
    void documentListChoice();
    void documentListDelete_data();
    void documentListDelete();

private:
    // Runs action on the viewer once ShowNote has opened it modally.
    bool showNote(const std::function<void(TfrmAktennotizAnzeigen *)> &action);
    AkteNotiz stored();
    qint64 addNote(const QDate &date, const QString &category, const QString &text);
    qint64 countWhere(const QString &where);
    int rowOf(const TfrmAkteNotizen &w, qint64 id);
    qint64 addLetter(qint64 pid, const QDate &date, const QString &title, const QString &typ = QStringLiteral("STT"));
    QDate lastSaved();

    // Database fixture; its dialogs record what the windows show and answer with what a test
    // queued.
    DataFixture fx;
    // Id of the note init creates; -1 until then.
    qint64 noteId = -1;
};

void TestNoteWindows::init()
{
    // State left by an earlier test is reset before the hooks are installed, and the practice
    // database is laid down afresh before it is opened.
    fx.setUp();
    resetPraxis();
    resetAkte();
    installPracticeHooks();
    installPatientFile();
    installNotesWindows();
    fx.layDown(QStringLiteral("Praxis"));
    QVERIFY(fx.open(QStringLiteral("Praxis")));
    // Patient 42 is the one every window in this file opens.
    DbQuery p(dmData().DataBase, QStringLiteral("INSERT INTO patienten (ID, Name, Vorname, Geschlecht) "
                                                "VALUES (42, :Name, 'Anna', 'W')"));
    p.bind(QStringLiteral("Name"), QStringLiteral("Müller"));
    p.exec();
    // With id -1 SaveNote inserts and returns the new id. The arguments as used here are: id,
    // patient, status 1, reminder 2026-03-01, date 2024-02-03, category, text and title.
    noteId = Akte().SaveNote(-1, 42, 1, QDate(2026, 3, 1), QDate(2024, 2, 3), QStringLiteral("Beratung"),
                             QStringLiteral("Tee trinken\nzweimal täglich"), QStringLiteral("Beratung"));
    QVERIFY(noteId > 0);
    // A known last-save date shows whether the viewer saved.
    DbQuery old(dmData().DataBase, QStringLiteral("UPDATE dokumente SET DatumB=:D WHERE ID=:ID"));
    old.bind(QStringLiteral("D"), QDate(2020, 1, 1));
    old.bind(QStringLiteral("ID"), noteId);
    old.exec();
    // Dialogs raised during setup are cleared, so tests see only their own.
    fx.dialogs->clear();
}

void TestNoteWindows::cleanup()
{
    resetAkte();
    resetPraxis();
    fx.tearDown();
}

// ShowNote runs the viewer modally and returns only when it closes, so the action is queued first
// on a zero timer. The timer fires inside the modal loop, finds the viewer as the active modal
// widget and runs action on it. The lambda captures locals by reference, which stay alive because
// ShowNote returns before showNote does. True only when ShowNote succeeds and the viewer was
// reached.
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
    // A note that can't be read gives a default AkteNotiz, so checks on it fail instead of
    // dereferencing nothing.
    return note ? *note : AkteNotiz();
}

// Last-save date of the note, or an invalid date when the row is gone.
QDate TestNoteWindows::lastSaved()
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT DatumB FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), noteId);
    return q.openFirst() ? q.asDate(0) : QDate();
}

// Rows: stored status, reminder date, whether the mark box is ticked, and the reminder text.
// Status 1 and 3 both tick the box; no reminder shows an empty field.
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
    // The note is saved again under its own id with the row's status and reminder; an update
    // returns that same id.
    QCOMPARE(Akte().SaveNote(noteId, 42, status, reminder, QDate(2024, 2, 3), QStringLiteral("Beratung"),
                             QStringLiteral("Tee trinken\nzweimal täglich"), QStringLiteral("Beratung")),
             noteId);
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    QVERIFY(note);
    TfrmAktennotizAnzeigen viewer(*note);
    // Fixed texts: title with a leading space, surname before first name, and a header that spaces
    // out note number, date and patient number.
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
    // A freshly opened viewer counts as unchanged.
    QVERIFY(!viewer.changed());
}

void TestNoteWindows::closeWithoutChangeSavesNothing_data()
{
    QTest::addColumn<bool>("viaButton");
    QTest::newRow("Schließen") << true;
    QTest::newRow("Escape") << false;
}

// Closing an unchanged viewer, by button or Escape, leaves the last-save date at 2020-01-01 and
// the status at 1, and shows no dialog.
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

// Rows: kind of change, close by button or Escape, and the expected text, status and reminder.
// Unticking the mark stores status 0, clearing the reminder stores no date, and "4.5.27" typed as
// a short entry becomes 2027-05-04.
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
            // The cursor sits at the start, so the X lands in front of the old text.
            QTest::keyClick(v->mmNotiz, 'X');
        } else if (change == QLatin1String("untick")) {
            v->cbVormerken->click();
        } else if (change == QLatin1String("noreminder")) {
            v->edWiedervorlage->selectAll();
            QTest::keyClick(v->edWiedervorlage, Qt::Key_Delete);
        } else {
            v->edWiedervorlage->selectAll();
            // selectAll lets the typed text replace the date already shown.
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
    // A saved note gets today as its last-save date, replacing 2020-01-01 from init.
    QCOMPARE(lastSaved(), QDate::currentDate());
    // Date, category and title stay as they were.
    QCOMPARE(n.date, QDate(2024, 2, 3));
    QCOMPARE(n.category, QStringLiteral("Beratung"));
    QCOMPARE(n.title, QStringLiteral("Beratung"));
    QCOMPARE(n.typ, QStringLiteral("NOTIZ"));
}

// Return in the text field adds a line break and keeps focus there; in the reminder field it moves
// focus on without closing; on the close button it closes the viewer as accepted.
void TestNoteWindows::enterMovesOnExceptInText()
{
    const std::optional<AkteNotiz> note = Akte().ReadNote(noteId);
    QVERIFY(note);
    TfrmAktennotizAnzeigen viewer(*note);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The window is activated so setFocus takes effect and the key clicks reach the focused
    // widget.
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

// Saves a screenshot only when the grab directory variable is set; either way the grab must not be
// null.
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

// Adds an unmarked note without reminder for patient 42; the title is the category, or the text
// when the category is empty.
qint64 TestNoteWindows::addNote(const QDate &date, const QString &category, const QString &text)
{
    return Akte().SaveNote(-1, 42, 0, QDate(), date, category, text, category.isEmpty() ? text : category);
}

// The condition is pasted after WHERE as raw SQL; the count is read from the first result row.
qint64 TestNoteWindows::countWhere(const QString &where)
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT COUNT(*) FROM dokumente WHERE ") + where);
    q.openFirst();
    return q.asInteger(0);
}

// Row whose id column holds the id, or -1 when no row does.
int TestNoteWindows::rowOf(const TfrmAkteNotizen &w, qint64 id)
{
    for (int row = 0; row < w.grid->rowCount(); ++row)
        if (w.grid->item(row, TfrmAkteNotizen::ColId)->text() == QString::number(id))
            return row;
    return -1;
}

// Rows: patient's sex, remembered filter, filter the combo shows, and header colour. A man's panel
// is blue (0, 128, 192) and a woman's red. An unknown remembered category, or none, falls back to
// the all-categories entry.
void TestNoteWindows::notesOpening_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("man, known filter") << "M" << "Beratung" << "Beratung" << QColor(0, 128, 192);
    QTest::newRow("woman, unknown filter") << "W" << "Gibtsnicht" << "<alle Kategorien>" << QColor(Qt::red);
    QTest::newRow("no filter") << "W" << "" << "<alle Kategorien>" << QColor(Qt::red);
}

void TestNoteWindows::notesOpening()
{
    QFETCH(QString, sex);
    QFETCH(QString, remembered);
    QFETCH(QString, filter);
    QFETCH(QColor, colour);
    DbQuery p(dmData().DataBase, QStringLiteral("UPDATE patienten SET Geschlecht=:G WHERE ID=42"));
    p.bind(QStringLiteral("G"), sex);
    p.exec();
    Akte().NotesCategory = remembered;
    TfrmAkteNotizen w(42);
    QCOMPARE(w.windowTitle(), QStringLiteral(" Patientenakte"));
    QCOMPARE(w.lbName->text(), QStringLiteral("Notizen zu Anna Müller    Pat.-Nr. 42"));
    QCOMPARE(w.pnTop->palette().color(QPalette::Window), colour);
    QCOMPARE(w.cbAuswahlKategorie->itemText(0), QStringLiteral("<alle Kategorien>"));
    // The combo lists the all-categories entry followed by every known category.
    QCOMPARE(w.cbAuswahlKategorie->count(), 1 + Akte().Categories.size());
    QCOMPARE(w.cbAuswahlKategorie->currentText(), filter);
    QCOMPARE(w.grid->horizontalHeaderItem(0)->text(), QStringLiteral("Nr."));
    QCOMPARE(w.grid->horizontalHeaderItem(3)->text(), QStringLiteral("Kategorie"));
    // Nothing is there to save right after opening.
    QVERIFY(!w.btSpeichern->isEnabled());
    QVERIFY(!w.isModified());
}

// Rows: sort by category instead of date, filter, and expected texts in grid order. By date the
// newest comes first. By category the order is Arztbericht, Beratung (2024-05-01 before
// 2024-02-03), then Unfall. Filtered on Beratung, only its two notes remain, newest first.
void TestNoteWindows::notesOrder_data()
{
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("by date") << false << "" << QStringList{"neu", "mitte", "Tee trinken\nzweimal täglich", "alt"};
    QTest::newRow("by category") << true << ""
                                 << QStringList{"alt", "mitte", "Tee trinken\nzweimal täglich", "neu"};
    QTest::newRow("filtered") << false << "Beratung" << QStringList{"mitte", "Tee trinken\nzweimal täglich"};
}

void TestNoteWindows::notesOrder()
{
    QFETCH(bool, byCategory);
    QFETCH(QString, filter);
    QFETCH(QStringList, texts);
    addNote(QDate(2025, 1, 1), QStringLiteral("Unfall"), QStringLiteral("neu"));
    addNote(QDate(2024, 5, 1), QStringLiteral("Beratung"), QStringLiteral("mitte"));
    addNote(QDate(2020, 1, 1), QStringLiteral("Arztbericht"), QStringLiteral("alt"));
    // Another patient's note and a letter of this one stay out.
    Akte().SaveNote(-1, 43, 0, QDate(), QDate(2025, 1, 1), QStringLiteral("Beratung"), QStringLiteral("fremd"),
                    QStringLiteral("Beratung"));
    DbQuery l(dmData().DataBase, QStringLiteral("INSERT INTO dokumente (PID, Typ, Bezeichnung, Kategorie) "
                                                "VALUES (42, 'STT', 'Brief', 'Beratung')"));
    l.exec();
    Akte().NotesCategory = filter;
    TfrmAkteNotizen w(42);
    // Checking the category radio button re-sorts the grid at once.
    if (byCategory)
        w.rbKategorie->setChecked(true);
    QStringList shown;
    for (int row = 0; row < w.grid->rowCount(); ++row)
        shown << w.grid->item(row, TfrmAkteNotizen::ColText)->text();
    QCOMPARE(shown, texts);
    // The date column holds a ten-character date such as 01.01.2025.
    QCOMPARE(w.grid->item(0, TfrmAkteNotizen::ColDate)->text().size(), 10);
}

// A new note starts at row 0 with today's date and the filter's category, enables saving and gets
// a row height of 250. SaveNotes returns 1 for the one changed row and trims the text. It takes
// title and category from the category and writes the new id back into the row, which then counts
// as unchanged.
void TestNoteWindows::newNoteTakesFilterCategory()
{
    Akte().NotesCategory = QStringLiteral("Beratung");
    TfrmAkteNotizen w(42);
    w.newNote();
    QCOMPARE(w.grid->item(0, TfrmAkteNotizen::ColDate)->text(), DateText(QDate::currentDate()));
    QCOMPARE(w.grid->item(0, TfrmAkteNotizen::ColCategory)->text(), QStringLiteral("Beratung"));
    QVERIFY(w.btSpeichern->isEnabled());
    QCOMPARE(w.grid->rowHeight(0), 250);
    w.grid->item(0, TfrmAkteNotizen::ColText)->setText(QStringLiteral("  Fußbad  "));
    QCOMPARE(w.SaveNotes(), 1);
    const qint64 id = w.grid->item(0, TfrmAkteNotizen::ColId)->text().toLongLong();
    QVERIFY(id > noteId);
    const std::optional<AkteNotiz> n = Akte().ReadNote(id);
    QVERIFY(n);
    QCOMPARE(n->text, QStringLiteral("Fußbad"));
    QCOMPARE(n->title, QStringLiteral("Beratung"));
    QCOMPARE(n->category, QStringLiteral("Beratung"));
    QCOMPARE(n->date, QDate::currentDate());
    QCOMPARE(n->typ, QStringLiteral("NOTIZ"));
    QVERIFY(!w.btSpeichern->isEnabled());
    QVERIFY(!w.rowChanged(0));
}

// Without a filter the new row has no category. SaveNotes still counts it, but the row keeps id -1
// and stays changed, and only init's note exists in the table.
void TestNoteWindows::newNoteWithoutCategoryWaits()
{
    TfrmAkteNotizen w(42);
    w.newNote();
    w.grid->item(0, TfrmAkteNotizen::ColText)->setText(QStringLiteral("ohne Kategorie"));
    QCOMPARE(w.SaveNotes(), 1);
    QCOMPARE(w.grid->item(0, TfrmAkteNotizen::ColId)->text(), QStringLiteral("-1"));
    QCOMPARE(countWhere(QStringLiteral("Typ='NOTIZ'")), 1);
    QVERIFY(w.rowChanged(0));
    QVERIFY(w.isModified());
    // With a new category it is stored at the next save, and the filter learns the word.
    w.grid->item(0, TfrmAkteNotizen::ColCategory)->setText(QStringLiteral("Neuwort"));
    QCOMPARE(w.SaveNotes(), 1);
    QVERIFY(w.grid->item(0, TfrmAkteNotizen::ColId)->text().toLongLong() > noteId);
    QCOMPARE(countWhere(QStringLiteral("Typ='NOTIZ' AND Kategorie='Neuwort'")), 1);
    // Index above 0 means the new word follows the all-categories entry in the combo.
    QVERIFY(w.cbAuswahlKategorie->findText(QStringLiteral("Neuwort")) > 0);
    QVERIFY(!w.isModified());
}

// Editing a note's text marks its row changed. Saving keeps the date 2024-02-03 but resets status
// 1 to 0 and clears the 2026-03-01 reminder.
void TestNoteWindows::editResetsStatusAndReminder()
{
    TfrmAkteNotizen w(42);
    const int row = rowOf(w, noteId);
    QVERIFY(row >= 0);
    QVERIFY(!w.rowChanged(row));
    w.grid->item(row, TfrmAkteNotizen::ColText)->setText(QStringLiteral("Tee trinken"));
    QVERIFY(w.rowChanged(row));
    QCOMPARE(w.SaveNotes(), 1);
    const AkteNotiz n = stored();
    QCOMPARE(n.text, QStringLiteral("Tee trinken"));
    QCOMPARE(n.status, 0);
    QCOMPARE(n.reminder, QDate());
    QCOMPARE(n.date, QDate(2024, 2, 3));
}

// Placeholder category words that the save empties.
void TestNoteWindows::allCategoryIsEmptied_data()
{
    QTest::addColumn<QString>("category");
    QTest::newRow("<alle>") << "<alle>";
    QTest::newRow("<ALLGEMEIN>") << "<ALLGEMEIN>";
}

void TestNoteWindows::allCategoryIsEmptied()
{
    QFETCH(QString, category);
    TfrmAkteNotizen w(42);
    const int row = rowOf(w, noteId);
    w.grid->item(row, TfrmAkteNotizen::ColCategory)->setText(category);
    w.SaveNotes();
    // After saving, the cell is empty and the row's id reads -1, while the stored note keeps
    // Beratung.
    QCOMPARE(w.grid->item(row, TfrmAkteNotizen::ColCategory)->text(), QString());
    // Without a category (also as title) nothing is stored: the note stays as it was.
    QCOMPARE(stored().category, QStringLiteral("Beratung"));
    QCOMPARE(w.grid->item(row, TfrmAkteNotizen::ColId)->text(), QStringLiteral("-1"));
}

// Rows: dialog answer and whether the note goes. Button index 0 deletes, 1 cancels, and an empty
// QVariant stands for a closed dialog.
void TestNoteWindows::deleteNote_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Notiz löschen") << QVariant(0) << true;
    QTest::newRow("Abbrechen") << QVariant(1) << false;
    QTest::newRow("closed") << QVariant() << false;
}

// A second note gives the grid two rows. Only the current row's note is offered, named by its id
// in the question, and the other note stays either way.
void TestNoteWindows::deleteNote()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, deleted);
    const qint64 other = addNote(QDate(2020, 1, 1), QStringLiteral("Unfall"), QStringLiteral("bleibt"));
    TfrmAkteNotizen w(42);
    w.grid->setCurrentCell(rowOf(w, noteId), TfrmAkteNotizen::ColText);
    fx.dialogs->answer(answer);
    w.deleteNote();
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Notiz löschen?"));
    QCOMPARE(fx.dialogs->last().content,
             QStringLiteral("Möchsten Sie die ausgewählte Notiz \"%1\" löschen?").arg(noteId));
    QCOMPARE(fx.dialogs->last().buttons, (QStringList{"Notiz löschen", "Abbrechen"}));
    QCOMPARE(Akte().ReadNote(noteId).has_value(), !deleted);
    QCOMPARE(rowOf(w, noteId) >= 0, !deleted);
    QVERIFY(Akte().ReadNote(other));
    QCOMPARE(w.grid->rowCount(), deleted ? 1 : 2);
}

// Rows: answer and how many notes of patient 42 remain, out of the two kinds NOTIZ and NTZ.
void TestNoteWindows::deleteAllKeepsOtherEntries_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint64>("notesLeft");
    QTest::newRow("Alle Notizen löschen") << 0 << qint64(0);
    QTest::newRow("Abbrechen") << 1 << qint64(2);
}

void TestNoteWindows::deleteAllKeepsOtherEntries()
{
    QFETCH(int, answer);
    QFETCH(qint64, notesLeft);
    // Adds one NTZ note, five other document types of patient 42, and a note of patient 43.
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO dokumente (PID, Typ, Bezeichnung) VALUES "
                                                "(42, 'NTZ', 'alt'), (42, 'STT', 'Brief'), (42, 'RPWS', 'Rezept'), "
                                                "(42, 'VO', 'Verordnung'), (42, 'JPG', 'Bild'), (42, 'PDF', 'Befund'), "
                                                "(43, 'NOTIZ', 'fremd')"));
    q.exec();
    TfrmAkteNotizen w(42);
    fx.dialogs->answer(answer);
    w.deleteAllNotes();
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Alle Notizen löschen?"));
    QCOMPARE(fx.dialogs->last().buttons, (QStringList{"Alle Notizen löschen", "Abbrechen"}));
    QCOMPARE(countWhere(QStringLiteral("PID=42 AND Typ IN ('NOTIZ','NTZ')")), notesLeft);
    QCOMPARE(countWhere(QStringLiteral("PID=42 AND Typ NOT IN ('NOTIZ','NTZ')")), 5);
    QCOMPARE(countWhere(QStringLiteral("PID=43")), 1);
    // The grid lists only init's NOTIZ row, so it shows 1 row when cancelled and 0 after deleting,
    // although two notes existed.
    QCOMPARE(w.grid->rowCount(), answer == 0 ? 0 : 1);
}

// Rows: text given to the date input dialog, or an empty QVariant for cancel, and the expected
// date. "4.5.2023" gives 2023-05-04; cancel and unreadable text keep 2024-02-03.
void TestNoteWindows::changeDate_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QDate>("date");
    QTest::newRow("short entry") << QVariant(QStringLiteral("4.5.2023")) << QDate(2023, 5, 4);
    QTest::newRow("cancelled") << QVariant() << QDate(2024, 2, 3);
    QTest::newRow("no date") << QVariant(QStringLiteral("Quatsch")) << QDate(2024, 2, 3);
}

// changeDate acts on the current row. It stores the new date at once and updates the cell, so the
// window has nothing left to save.
void TestNoteWindows::changeDate()
{
    QFETCH(QVariant, answer);
    QFETCH(QDate, date);
    TfrmAkteNotizen w(42);
    const int row = rowOf(w, noteId);
    w.grid->setCurrentCell(row, TfrmAkteNotizen::ColDate);
    fx.dialogs->answer(answer);
    w.changeDate();
    QCOMPARE(fx.dialogs->last().title, QStringLiteral("Datum des aktuellen Eintrags ändern"));
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Datum (TT.MM.JJJJ)"));
    QCOMPARE(stored().date, date);
    QCOMPARE(w.grid->item(row, TfrmAkteNotizen::ColDate)->text(), DateText(date));
    QVERIFY(!w.isModified());
}

// Font size 60 is read at opening, and changeFont(2) raises the grid to 62. Closing writes 62
// back, yet the next window opens at 11, not at the stored size. The inner scope destroys the
// first window before the second opens.
void TestNoteWindows::fontSizeResetAtNextOpening()
{
    Akte().NotesFontSize = 60;
    {
        TfrmAkteNotizen w(42);
        QCOMPARE(w.fontSize(), 60);
        w.changeFont(2);
        QCOMPARE(w.fontSize(), 62);
        QCOMPARE(w.grid->font().pointSize(), 62);
        w.btSchliessen->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(Akte().NotesFontSize, 62);
    TfrmAkteNotizen again(42);
    QCOMPARE(again.fontSize(), 11);
    QCOMPARE(again.grid->font().pointSize(), 11);
}

// Rows: answer to the save question and the text stored afterwards. Answer 0 saves the change;
// answer 1 closes without saving.
void TestNoteWindows::closeWithChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("Speichern") << 0 << "geändert";
    QTest::newRow("Abbrechen") << 1 << "Tee trinken\nzweimal täglich";
}

void TestNoteWindows::closeWithChanges()
{
    QFETCH(int, answer);
    QFETCH(QString, text);
    TfrmAkteNotizen w(42);
    w.grid->item(rowOf(w, noteId), TfrmAkteNotizen::ColText)->setText(QStringLiteral("geändert"));
    fx.dialogs->answer(answer);
    w.btSchliessen->click();
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Änderungen speichern?"));
    QCOMPARE(fx.dialogs->last().content, QStringLiteral("Möchten Sie die geänderten Notizen speichern?"));
    QCOMPARE(stored().text, text);
    // Either way the window closes as accepted and keeps its bounds.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(Akte().NotesBounds.isValid());
}

// Shown at 800×420 with a new note added, the grid holds three rows: init's note, the added one
// and the new one.
void TestNoteWindows::notesWindowPicture()
{
    addNote(QDate(2025, 1, 1), QStringLiteral("Unfall"), QStringLiteral("Sturz vom Fahrrad\nKnie geprellt"));
    TfrmAkteNotizen w(42);
    w.resize(800, 420);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.newNote();
    const QString path = qEnvironmentVariable("VELTANA_GRAB_DIR");
    if (!path.isEmpty())
        QVERIFY(w.grab().save(path + QStringLiteral("/notizen.png")));
    QCOMPARE(w.grid->rowCount(), 3);
}

// copyAll builds a tab-separated table with a header line and one line per note, newest first.
// Tabs and line breaks inside a text become spaces, so each note stays on one line and in its
// column. The same text goes to the clipboard, and a message confirms it.
void TestNoteWindows::copyAll()
{
    addNote(QDate(2025, 1, 1), QStringLiteral("Unfall"), QStringLiteral("Sturz\tvom Rad"));
    TfrmAkteNotizen w(42);
    w.copyAll();
    // The added note's id is expected as noteId + 1, since it is inserted right after init's note.
    const QString expected = QStringLiteral("Nr.\tDatum\tNotiz\tKategorie\n%1\t01.01.2025\tSturz vom Rad\tUnfall\n"
                                            "%2\t03.02.2024\tTee trinken zweimal täglich\tBeratung\n")
                                 .arg(noteId + 1)
                                 .arg(noteId);
    QCOMPARE(w.tableText(), expected);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Daten in Zwischenablage kopiert"));
    QVERIFY(fx.dialogs->last().content.startsWith(QStringLiteral("Die Liste der Notizen wurden")));
}

// Inserts a document row directly: type STT unless given, category Arztbericht, DatumE as its
// date. Returns its id.
qint64 TestNoteWindows::addLetter(qint64 pid, const QDate &date, const QString &title, const QString &typ)
{
    DbQuery q(dmData().DataBase, QStringLiteral("INSERT INTO dokumente (PID, Typ, DatumE, Bezeichnung, Kategorie) "
                                                "VALUES (:PID, :T, :D, :B, 'Arztbericht')"));
    q.bind(QStringLiteral("PID"), pid);
    q.bind(QStringLiteral("T"), typ);
    q.bind(QStringLiteral("D"), date);
    q.bind(QStringLiteral("B"), title);
    q.exec();
    return dmData().DataBase.lastInsertId();
}

// For patient 42 the list shows the two STT letters, newest first; the PDF and the other patient's
// letter are left out.
void TestNoteWindows::documentList()
{
    const qint64 older = addLetter(42, QDate(2020, 6, 1), QStringLiteral("Brief alt"));
    const qint64 newer = addLetter(42, QDate(2024, 6, 1), QStringLiteral("Brief neu"));
    addLetter(42, QDate(2025, 1, 1), QStringLiteral("Befund"), QStringLiteral("PDF"));
    addLetter(43, QDate(2025, 1, 1), QStringLiteral("fremder Brief"));
    TfrmAkteListePerson list(42, QStringLiteral("Dokument öffnen"));
    QCOMPARE(list.windowTitle(), QStringLiteral(" Dokument öffnen"));
    QCOMPARE(list.grid->rowCount(), 2);
    QCOMPARE(list.grid->item(0, TfrmAkteListePerson::ColId)->text(), QString::number(newer));
    QCOMPARE(list.grid->item(0, TfrmAkteListePerson::ColTyp)->text(), QStringLiteral("STT"));
    QCOMPARE(list.grid->item(0, TfrmAkteListePerson::ColDate)->text(), QStringLiteral("01.06.2024"));
    QCOMPARE(list.grid->item(0, TfrmAkteListePerson::ColTitle)->text(), QStringLiteral("Brief neu"));
    QCOMPARE(list.grid->item(0, TfrmAkteListePerson::ColCategory)->text(), QStringLiteral("Arztbericht"));
    QCOMPARE(list.grid->item(1, TfrmAkteListePerson::ColId)->text(), QString::number(older));
    QCOMPARE(list.grid->horizontalHeaderItem(TfrmAkteListePerson::ColTitle)->text(), QStringLiteral("Eintrag"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QString path = qEnvironmentVariable("VELTANA_GRAB_DIR");
    if (!path.isEmpty())
        QVERIFY(list.grab().save(path + QStringLiteral("/dokumentliste.png")));
}

void TestNoteWindows::documentListChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("Öffnen") << "open" << true;
    QTest::newRow("double click") << "double" << true;
    QTest::newRow("Abbrechen") << "cancel" << false;
}

// Execute runs the list modally. The zero timer selects row 1, the older letter, then opens it by
// button or double click, or cancels. Execute returns the chosen id, or -1 on cancel.
void TestNoteWindows::documentListChoice()
{
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    addLetter(42, QDate(2024, 6, 1), QStringLiteral("Brief neu"));
    const qint64 older = addLetter(42, QDate(2020, 6, 1), QStringLiteral("Brief alt"));
    QTimer::singleShot(0, this, [&] {
        auto *list = qobject_cast<TfrmAkteListePerson *>(QApplication::activeModalWidget());
        if (!list)
            return;
        list->grid->selectRow(1);
        if (how == QLatin1String("open"))
            list->btOeffnen->click();
        else if (how == QLatin1String("double"))
            Q_EMIT list->grid->cellDoubleClicked(1, TfrmAkteListePerson::ColTitle);
        else
            list->btAbbrechen->click();
    });
    QCOMPARE(TfrmAkteListePerson::Execute(nullptr, 42, QStringLiteral("Öffnen")), chosen ? older : qint64(-1));
}

void TestNoteWindows::documentListDelete_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Dokument löschen") << 0 << true;
    QTest::newRow("Abbrechen") << 1 << false;
}

// deleteSelected asks with the document id in bold; answer 0 removes the row from the database and
// the grid, and answer 1 keeps both.
void TestNoteWindows::documentListDelete()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    const qint64 letter = addLetter(42, QDate(2024, 6, 1), QStringLiteral("Brief"));
    TfrmAkteListePerson list(42, QStringLiteral("Öffnen"));
    list.grid->selectRow(0);
    fx.dialogs->answer(answer);
    list.deleteSelected();
    QCOMPARE(fx.dialogs->last().instruction, QStringLiteral("Eintrag aus Patientenakte löschen?"));
    QCOMPARE(fx.dialogs->last().content,
             QStringLiteral("Das Dokument <b>DocID %1</b> wird aus der Datenbank gelöscht").arg(letter));
    QCOMPARE(fx.dialogs->last().buttons, (QStringList{"Dokument löschen", "Abbrechen"}));
    QCOMPARE(countWhere(QStringLiteral("ID=%1").arg(letter)), deleted ? 0 : 1);
    QCOMPARE(list.grid->rowCount(), deleted ? 0 : 1);
    // The note stays in any case.
    QVERIFY(Akte().ReadNote(noteId));
}

QTEST_MAIN(TestNoteWindows)
#include "test_notewindows.moc"
