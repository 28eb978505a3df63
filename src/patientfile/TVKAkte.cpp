/*
 * Keeps the patient file as rows of the dokumente table, each with a person ID, type, dates and a
 * data blob. TVKAkte and TVKAktennotiz are globals created on first use and dropped by
 * resetAkte(); installPatientFile() refreshes the categories and wording each time the data module
 * opens. Filing runs the entry dialog callback, then a transaction that updates the row when the
 * entry ID exists and inserts one otherwise; notes take the same write path without a dialog.
 * Reading hands text to the note viewer, images to the image viewer and other files to an external
 * program through an owner-only temporary copy. Window and system calls go through replaceable
 * callbacks, each checked for emptiness before use.
 */
#include "patientfile/TVKAkte.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/TVKProg.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "patientfile/TfrmAkteEintrag.h"
#include "practice/TVKPraxis.h"
#include "util/Cp1252.h"
#include "util/Dates.h"
#include "util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUuid>
#include <memory>

namespace {

std::unique_ptr<TVKAkte> g_akte;
std::unique_ptr<TVKAktennotiz> g_notiz;

// Dates on or before this day count as empty: SaveNote stores a null date for them.
const QDate FirstDate(1899, 12, 31);

// Appended after the stored categories, so the list is never empty, even when the database cannot
// be read.
QStringList defaultCategories()
{
    return {QStringLiteral("Patientenbrief"), QStringLiteral("Arztbericht"), QStringLiteral("Rezept"),
            QStringLiteral("Bild"), QStringLiteral("Unfall"), QStringLiteral("Beratung"),
            QStringLiteral("Bescheinigung"), QStringLiteral("Krankmeldung"), QStringLiteral("Entschuldigung"),
            QStringLiteral("Urlaubsantrag"), QStringLiteral("Verordnung"), QStringLiteral("Behandlung")};
}

// Distinct non-empty values of one column, in the column's (German) order.
QStringList distinctValues(DbConnection &db, const QString &sql)
{
    QStringList list;
    DbQuery q(db, sql);
    for (q.open(); !q.eof(); q.next()) {
        const QString value = q.asString(0);
        // Empty values are skipped and a value already present is not added again, so the result
        // keeps the query's order without repeats.
        if (!value.isEmpty() && !list.contains(value))
            list << value;
    }
    return list;
}

bool isTextType(const QString &type)
{
    // Only STT and TXT, in any letter case, count as text for GetText; NOTIZ entries do not.
    return type.compare(QLatin1String("STT"), Qt::CaseInsensitive) == 0
           || type.compare(QLatin1String("TXT"), Qt::CaseInsensitive) == 0;
}

// Stored text is UTF-8; text files filed from older Windows systems may be Windows-1252.
QString decodeText(const QByteArray &bytes)
{
    // The whole blob is decoded at once. Any invalid UTF-8 sequence sets hasError(), and then the
    // entire text is decoded with Cp1252 instead. Example: valid UTF-8 comes back unchanged, while
    // a blob holding one lone byte 0xE4 is not valid UTF-8 and goes wholly to Cp1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return Cp1252::toUnicode(bytes);
}

// Whether the entry is stored (filing under an existing ID updates it, any other ID adds one).
bool entryExists(DbConnection &db, qint64 entryId)
{
    DbQuery find(db, QStringLiteral("SELECT ID FROM dokumente WHERE ID=:ID"));
    find.bind(QStringLiteral("ID"), entryId);
    // openFirst() is true when at least one row matches. addFile and SaveNote call this after
    // opening their transaction, before choosing between UPDATE and INSERT.
    return find.openFirst();
}

} // namespace

TVKAkte &Akte()
{
    // Created on first use and kept until resetAkte(); references handed out before a reset no
    // longer point to a live object afterwards.
    if (!g_akte)
        g_akte = std::make_unique<TVKAkte>();
    return *g_akte;
}

TVKAktennotiz &Aktennotiz()
{
    if (!g_notiz)
        g_notiz = std::make_unique<TVKAktennotiz>();
    return *g_notiz;
}

void resetAkte()
{
    g_akte.reset();
    g_notiz.reset();
}

void installPatientFile()
{
    dmData().afterOpenHooks.push_back([] {
        // Runs after each open of the data module. Praxis().Name1 is used as the institution name,
        // and the program's practice name only when Name1 is empty.
        TVKAkte &a = Akte();
        a.LoadCategories();
        a.FileTitle = QStringLiteral("Patientenakte");
        a.InstitutionName = Praxis().Name1.isEmpty() ? Prog().PracticeName : Praxis().Name1;
        a.PersonTable = QStringLiteral("patienten");
        a.PersonWord = QStringLiteral("Patient");
        a.PersonNumberLabel = QStringLiteral("Pat.-Nr.");
    });
}

// Default callbacks: TfrmAkteEintrag runs the entry dialog, OpenDocument opens files and Beep
// marks a save. Any of them may be replaced, and an empty one is checked for before each use.
TVKAkte::TVKAkte()
    : FileTitle(QStringLiteral("Akte")), PersonWord(QStringLiteral("Person")),
      PersonNumberLabel(QStringLiteral("Nr.")),
      entryDialog([](QWidget *parent, const AkteEintragRequest &request) {
          return TfrmAkteEintrag::run(parent, request);
      }),
      openDocument([](const QString &path) { return OpenDocument(path); }), playSignal([] { Beep(); })
{
}

DbConnection &TVKAkte::db()
{
    return dmData().DataBase;
}

// Called first by most methods here. It resets NotesFontSize and NotesShowPerson, so
// OpenNotesWindow must set NotesShowPerson after calling it.
void TVKAkte::Prepare()
{
    PersonData = dmData().tbsPatienten;
    NotesFontSize = 11;
    NotesShowPerson = false;
}

void TVKAkte::LoadCategories()
{
    Prepare();
    Categories.clear();
    // The list was cleared first, so a DbError leaves only the defaults rather than a stale list.
    try {
        Categories = distinctValues(db(), QStringLiteral("SELECT Kategorie FROM dokumente GROUP BY Kategorie "
                                                         "ORDER BY Kategorie"));
    } catch (const DbError &) {
        // No practice or a broken table: the defaults still make the list usable.
    }
    for (const QString &c : defaultCategories())
        if (!Categories.contains(c))
            Categories << c;
}

void TVKAkte::LoadEditors()
{
    Prepare();
    Editors.clear();
    // Unlike categories, editors get no defaults: on a DbError the list stays empty.
    try {
        Editors = distinctValues(db(), QStringLiteral("SELECT Bearbeiter FROM dokumente GROUP BY Bearbeiter "
                                                      "ORDER BY Bearbeiter"));
    } catch (const DbError &) {
    }
}

QString TVKAkte::TitleOfFile(const QString &path)
{
    // Cuts at the first dot, while TypeOfFile cuts at the last. For "Befund.alt.pdf" the title is
    // "Befund" and the type "PDF"; a name with no dot is its own title.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString TVKAkte::TypeOfFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toUpper();
    // A name without an extension gives "XXX". Longer extensions are cut to six characters, the
    // same length addFile stores in Typ.
    return ext.isEmpty() ? QStringLiteral("XXX") : ext.left(6);
}

QString TVKAkte::SafeExtension(const QString &type)
{
    QString ext;
    // Keeps ASCII letters and digits only, lower-cased, at most 16. "P D-F" becomes "pdf"; a type
    // with none of these gives an empty extension, so the copy gets no dot.
    for (const QChar c : type) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            ext += c.toLower();
        if (ext.size() == 16)
            break;
    }
    return ext;
}

QString TVKAkte::WriteTempCopy(const QString &folder, const QString &type, const QByteArray &data)
{
    if (folder.isEmpty())
        return QString();
    const QString ext = SafeExtension(type);
    // Up to 16 tries, each with a random 64-bit number in hex padded to 16 digits. A name that
    // exists or is a link moves on to a new name; any other open failure returns empty at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = QStringLiteral("SD1_Dok")
                       + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
        if (!ext.isEmpty())
            name += QLatin1Char('.') + ext;
        const QString path = JoinPath(folder, name);
        QFile f(path);
        // NewOnly refuses an existing name (also a planted link); the copy is readable by its owner only.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            return QString();
        }
        // A short write or failed flush removes the partial file, so no half-written copy is
        // returned.
        if (f.write(data) != data.size() || !f.flush()) {
            f.close();
            f.remove();
            return QString();
        }
        f.close();
        return path;
    }
    return QString();
}

std::optional<QByteArray> TVKAkte::ReadFileCapped(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    // Only regular files: a pipe or device would block or never end.
    if (!info.isFile() || info.size() > maxBytes)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may grow after the check; never read past the cap.
    QByteArray data = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError || data.size() > maxBytes)
        return std::nullopt;
    return data;
}

QString TVKAkte::personLine(qint64 personId, bool confirm)
{
    // The line starts with P when the save will be confirmed and S when quiet. Then come the ID,
    // two spaces and first and last name from the patient row, or only personId when no row is
    // found; for confirmed patient 42 it starts "P42  ".
    QString line = confirm ? QStringLiteral("P") : QStringLiteral("S");
    DbQuery q(db(), QStringLiteral("SELECT ID, Vorname, Name FROM patienten WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), personId);
    if (q.openFirst())
        line += QString::number(q.asInteger("ID")) + QStringLiteral("  ") + q.asString("Vorname")
                + QLatin1Char(' ') + q.asString("Name");
    else
        line += QString::number(personId);
    return line;
}

void TVKAkte::storeError()
{
    dialogs().message(QStringLiteral("Fehler beim Eintrag in ") + FileTitle, DialogIcon::Error);
}

qint64 TVKAkte::AddFile(QWidget *parent, qint64 entryId, qint64 personId, const QString &title,
                        const QString &path, const QString &documentText, const QString &type)
{
    return addFile(parent, entryId, personId, title, path, documentText, type, true);
}

qint64 TVKAkte::AddFileQuiet(QWidget *parent, qint64 entryId, qint64 personId, const QString &title,
                             const QString &path, const QString &documentText, const QString &type)
{
    return addFile(parent, entryId, personId, title, path, documentText, type, false);
}

// Returns the stored entry's ID, or -1 on a size, read or database error. When the dialog is
// cancelled or its title left blank, it returns entryId unchanged. A real file at path overrides
// the title and type passed in.
qint64 TVKAkte::addFile(QWidget *parent, qint64 entryId, qint64 personId, QString title, const QString &path,
                        const QString &documentText, QString type, bool confirm)
{
    Prepare();
    const QFileInfo info(path);
    const bool isFile = !path.isEmpty() && info.isFile();
    if (isFile) {
        title = TitleOfFile(path);
        type = TypeOfFile(path);
        // Checked before the dialog, so the user fills in nothing for a file that cannot be
        // stored.
        if (info.size() > MaxFileBytes) {
            dialogs().message(QStringLiteral("Die Datei \"") + info.fileName() + QStringLiteral("\" ist zu groß für die ")
                                  + FileTitle + QStringLiteral(" (höchstens 100 MB)."),
                              DialogIcon::Error);
            return -1;
        }
    }

    std::optional<AkteEintrag> entry;
    try {
        // The lists are reloaded so the dialog offers values stored by other entries. These
        // loaders catch their own errors, but a DbError from personLine ends here with the store
        // error.
        LoadCategories();
        LoadEditors();
        AkteEintragRequest request;
        request.caption = QStringLiteral(" ") + Prog().ProgramTitle;
        request.header = QStringLiteral("Patientenakte:   Neueintrag");
        request.personLine = personLine(personId, confirm);
        request.documentLine = type + QStringLiteral("-Datei");
        request.title = title;
        request.categories = Categories;
        request.editors = Editors;
        entry = entryDialog ? entryDialog(parent, request) : std::nullopt;
    } catch (const DbError &) {
        storeError();
        return -1;
    }
    if (!entry || entry->title.trimmed().isEmpty())
        return entryId;

    // Type STT with text given stores that text as UTF-8 and ignores the file. Otherwise a file is
    // read again under the cap, since it can change after the size check. With neither, data stays
    // empty.
    const bool letter = type.compare(QLatin1String("STT"), Qt::CaseInsensitive) == 0 && !documentText.isEmpty();
    std::optional<QByteArray> data;
    if (letter) {
        data = documentText.toUtf8();
    } else if (isFile) {
        data = ReadFileCapped(path, MaxFileBytes);
        if (!data) {
            storeError();
            return -1;
        }
    }

    try {
        DbTransaction tx(db());
        const bool found = entryExists(db(), entryId);

        DbQuery q(db());
        // Without data an update keeps the stored blob, while an insert stores NULL.
        if (found) {
            q.prepare(data ? QStringLiteral("UPDATE dokumente SET PID=:PID, DatumB=:DatumB, Bezeichnung=:Bezeichnung, "
                                            "Typ=:Typ, Bearbeiter=:Bearbeiter, Kategorie=:Kategorie, Status=:Status, "
                                            "Daten=:Daten WHERE ID=:ID")
                           : QStringLiteral("UPDATE dokumente SET PID=:PID, DatumB=:DatumB, Bezeichnung=:Bezeichnung, "
                                            "Typ=:Typ, Bearbeiter=:Bearbeiter, Kategorie=:Kategorie, Status=:Status "
                                            "WHERE ID=:ID"));
            q.bind(QStringLiteral("ID"), entryId);
        } else {
            q.prepare(QStringLiteral("INSERT INTO dokumente (GUID, PID, DatumE, DatumB, Bezeichnung, Typ, Bearbeiter, "
                                     "Kategorie, Status, Daten) VALUES (:GUID, :PID, :DatumE, :DatumB, :Bezeichnung, "
                                     ":Typ, :Bearbeiter, :Kategorie, :Status, :Daten)"));
            q.bind(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
            // Only a new entry takes the dialog's date as DatumE; updates keep theirs. DatumB
            // becomes today on both paths.
            q.bind(QStringLiteral("DatumE"), entry->date);
        }
        q.bind(QStringLiteral("PID"), personId);
        q.bind(QStringLiteral("DatumB"), QDate::currentDate());
        // Texts are cut to 100, 6, 10 and 25 characters, and the status is clamped to 0..4, so 7
        // is stored as 4.
        q.bind(QStringLiteral("Bezeichnung"), entry->title.left(100));
        q.bind(QStringLiteral("Typ"), type.left(6));
        q.bind(QStringLiteral("Bearbeiter"), entry->editor.left(10));
        q.bind(QStringLiteral("Kategorie"), entry->category.left(25));
        q.bind(QStringLiteral("Status"), qBound(0, entry->status, 4));
        if (data)
            q.bind(QStringLiteral("Daten"), *data);
        else if (!found)
            q.bindNull(QStringLiteral("Daten"));
        q.exec();
        // The new ID is read before the commit, on the same connection that ran the INSERT.
        const qint64 id = found ? entryId : db().lastInsertId();
        tx.commit();

        // Sound and confirmation come after the commit, so they only report an entry that was
        // stored.
        if (playSignal)
            playSignal();
        if (confirm)
            dialogs().message(QStringLiteral("Dokument wurde in ") + FileTitle + QStringLiteral(" gespeichert."),
                              DialogIcon::Information);
        return id;
    } catch (const DbError &) {
        storeError();
        return -1;
    }
}

qint64 TVKAkte::SaveNote(qint64 entryId, qint64 personId, int status, const QDate &reminder, const QDate &noteDate,
                         const QString &category, const QString &text, const QString &title)
{
    // An empty title refuses the note with -1 before anything is read or written. Notes are stored
    // as type NOTIZ with an empty editor and the text as UTF-8.
    if (title.isEmpty())
        return -1;
    Prepare();
    QString cat = category;
    // "<ALLGEMEIN>" and "<ALLE>", in any letter case, mean no category and are stored as empty.
    if (cat.compare(QLatin1String("<ALLGEMEIN>"), Qt::CaseInsensitive) == 0
        || cat.compare(QLatin1String("<ALLE>"), Qt::CaseInsensitive) == 0)
        cat.clear();
    const bool hasNoteDate = noteDate.isValid() && noteDate > FirstDate;

    qint64 id = -1;
    try {
        DbTransaction tx(db());
        const bool found = entryExists(db(), entryId);

        DbQuery q(db());
        if (found) {
            q.prepare(hasNoteDate ? QStringLiteral("UPDATE dokumente SET PID=:PID, DatumE=:DatumE, DatumV=:DatumV, "
                                                   "DatumB=:DatumB, Typ=:Typ, Bearbeiter=:Bearbeiter, "
                                                   "Kategorie=:Kategorie, Status=:Status, Bezeichnung=:Bezeichnung, "
                                                   "Daten=:Daten WHERE ID=:ID")
                                  : QStringLiteral("UPDATE dokumente SET PID=:PID, DatumV=:DatumV, DatumB=:DatumB, "
                                                   "Typ=:Typ, Bearbeiter=:Bearbeiter, Kategorie=:Kategorie, "
                                                   "Status=:Status, Bezeichnung=:Bezeichnung, Daten=:Daten "
                                                   "WHERE ID=:ID"));
            q.bind(QStringLiteral("ID"), entryId);
        } else {
            q.prepare(QStringLiteral("INSERT INTO dokumente (GUID, PID, DatumE, DatumV, DatumB, Typ, Bearbeiter, "
                                     "Kategorie, Status, Bezeichnung, Daten) VALUES (:GUID, :PID, :DatumE, :DatumV, "
                                     ":DatumB, :Typ, :Bearbeiter, :Kategorie, :Status, :Bezeichnung, :Daten)"));
            q.bind(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        }
        // DatumE is written for a new note (null without a valid date), but on an update only when
        // a note date is given, so the stored DatumE is kept otherwise.
        if (hasNoteDate || !found)
            q.bind(QStringLiteral("DatumE"), hasNoteDate ? noteDate : QDate());
        q.bind(QStringLiteral("PID"), personId);
        // An invalid reminder, or one on or before FirstDate, is stored as null.
        q.bind(QStringLiteral("DatumV"), reminder.isValid() && reminder > FirstDate ? reminder : QDate());
        q.bind(QStringLiteral("DatumB"), QDate::currentDate());
        q.bind(QStringLiteral("Typ"), QStringLiteral("NOTIZ"));
        q.bind(QStringLiteral("Bearbeiter"), QStringLiteral(""));
        q.bind(QStringLiteral("Kategorie"), cat.left(25));
        q.bind(QStringLiteral("Status"), status);
        q.bind(QStringLiteral("Bezeichnung"), title.left(100));
        q.bind(QStringLiteral("Daten"), text.toUtf8());
        q.exec();
        id = found ? entryId : db().lastInsertId();
        tx.commit();
    } catch (const DbError &) {
        storeError();
        return -1;
    }
    // Added to the in-memory list only after a successful commit, so the next dialog offers it
    // without a reload.
    if (!cat.isEmpty() && !Categories.contains(cat))
        Categories << cat;
    return id;
}

QString AkteNotiz::heading() const
{
    // Example: note 7 of patient 42 gives "Notiz Nr. 7     vom ", then the date text, then "
    // Patient-Nr. 42".
    return QStringLiteral("Notiz Nr. ") + QString::number(id) + QStringLiteral("     vom ") + DateText(date)
           + QStringLiteral("       Patient-Nr. ") + QString::number(personId);
}

QString AkteNotiz::person() const
{
    return name + QStringLiteral(", ") + vorname;
}

std::optional<AkteNotiz> TVKAkte::ReadNote(qint64 entryId)
{
    Prepare();
    // Left join: a note whose patient is gone can still be read.
    DbQuery q(db(), QStringLiteral("SELECT d.ID, d.PID, d.Typ, d.Daten, d.Bezeichnung, d.Kategorie, d.DatumE, "
                                   "d.DatumV, d.Status, p.Name, p.Vorname FROM dokumente d "
                                   "LEFT JOIN patienten p ON p.ID=d.PID WHERE d.ID=:ID"));
    q.bind(QStringLiteral("ID"), entryId);
    // Empty when no row has the ID. A DbError is not caught here; ShowNote catches it.
    if (!q.openFirst())
        return std::nullopt;
    AkteNotiz n;
    n.id = q.asInteger("ID");
    n.personId = q.asInteger("PID");
    n.typ = q.asString("Typ");
    n.text = decodeText(q.asBlob("Daten"));
    n.title = q.asString("Bezeichnung");
    n.category = q.asString("Kategorie");
    n.date = q.asDate("DatumE");
    n.reminder = q.asDate("DatumV");
    n.status = int(q.asInteger("Status"));
    n.name = q.asString("Name");
    n.vorname = q.asString("Vorname");
    return n;
}

bool TVKAkte::ShowNote(QWidget *parent, qint64 entryId)
{
    std::optional<AkteNotiz> note;
    try {
        note = ReadNote(entryId);
    } catch (const DbError &) {
        note.reset();
    }
    if (!note) {
        dialogs().message(QStringLiteral("Fehler: Aktennotiz konnte nicht gelesen werden"), DialogIcon::Error);
        return false;
    }
    // Only an edit returned by the viewer is saved: marked becomes status 1, otherwise 0, and the
    // reminder text is parsed. Date, category and title stay as read. The result is true even when
    // nothing was saved.
    const std::optional<AkteNotizEdit> edit = noteViewer ? noteViewer(parent, *note) : std::nullopt;
    if (edit)
        SaveNote(note->id, note->personId, edit->marked ? 1 : 0, ParseDateEntry(edit->reminderText), note->date,
                 note->category, edit->text, note->title);
    return true;
}

bool TVKAkte::OpenNotesWindow(QWidget *parent, qint64 personId, bool showPerson)
{
    Prepare();
    // Set after Prepare(), which resets NotesShowPerson, and before the window runs, so the window
    // can read both.
    NotesPersonId = personId;
    NotesShowPerson = showPerson;
    return notesWindow ? notesWindow(parent, personId) : false;
}

QString TVKAkte::GetTitle(qint64 entryId)
{
    Prepare();
    DbQuery q(db(), QStringLiteral("SELECT Bezeichnung FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), entryId);
    // Empty when no entry has the ID.
    return q.openFirst() ? q.asString(0) : QString();
}

QString TVKAkte::GetText(qint64 entryId)
{
    Prepare();
    DbQuery q(db(), QStringLiteral("SELECT Daten, Typ FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), entryId);
    // An entry that is not text gives an empty string, just like a missing entry.
    if (!q.openFirst() || !isTextType(q.asString("Typ")))
        return QString();
    return decodeText(q.asBlob("Daten"));
}

bool TVKAkte::ShowImage(QWidget *parent, qint64 entryId)
{
    Prepare();
    DbQuery q(db(), QStringLiteral("SELECT ID, Typ, Daten FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), entryId);
    // A missing entry still returns true. An entry is shown only when its data is non-empty and an
    // image viewer is set.
    if (!q.openFirst())
        return true;
    const QByteArray data = q.asBlob("Daten");
    if (!data.isEmpty() && imageViewer)
        imageViewer(parent, QStringLiteral(" ") + FileTitle + QStringLiteral(": Dokument ") + QString::number(entryId),
                    data);
    return true;
}

bool TVKAkte::OpenExternal(qint64 entryId)
{
    Prepare();
    QString type;
    QByteArray data;
    {
        // The query sits in its own block so it is destroyed before the copy is written and the
        // document opened.
        DbQuery q(db(), QStringLiteral("SELECT Typ, Daten FROM dokumente WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), entryId);
        if (!q.openFirst())
            return false;
        type = q.asString("Typ");
        data = q.asBlob("Daten");
    }
    const QString folder = Prog().TempFolder;
    QString path;
    // The folder is created when needed and set to owner-only access before the copy. A folder
    // that cannot be made gives the same error as a failed write.
    if (!folder.isEmpty() && ForceFolder(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path = WriteTempCopy(folder, type, data);
    }
    if (path.isEmpty()) {
        dialogs().message(QStringLiteral("Fehler: Das Dokument konnte nicht in den temporären Ordner geschrieben werden"),
                          DialogIcon::Error);
        return false;
    }
    // An unset openDocument is reported the same way as a missing program for the type.
    if (!openDocument || !openDocument(path)) {
        dialogs().message(QStringLiteral("Fehler: Auf dem Rechner wurde kein Programm zum Öffnen der ") + type
                              + QStringLiteral("-Datei gefunden"),
                          DialogIcon::Error);
        return false;
    }
    return true;
}

bool TVKAkte::DeleteEntry(qint64 entryId)
{
    Prepare();
    DbQuery q(db(), QStringLiteral("DELETE FROM dokumente WHERE ID=:ID"));
    q.bind(QStringLiteral("ID"), entryId);
    q.exec();
    // True once the statement has run, even when no row had the ID; a DbError is not caught here.
    return true;
}

bool TVKAkte::DeleteNotesOfPerson(qint64 personId)
{
    Prepare();
    DbTransaction tx(db());
    // Removes only the person's NOTIZ and NTZ entries, in one transaction; the person's other
    // documents stay.
    DbQuery q(db(), QStringLiteral("DELETE FROM dokumente WHERE PID=:PID AND Typ IN ('NOTIZ', 'NTZ')"));
    q.bind(QStringLiteral("PID"), personId);
    q.exec();
    tx.commit();
    return true;
}
