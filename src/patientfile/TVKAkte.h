#pragma once

#include <QByteArray>
#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DbConnection;
class DbDataset;
class QWidget;

// What the entry dialog shows and offers.
struct AkteEintragRequest {
    QString caption;        // " " + program title
    QString header;         // "Patientenakte:   Neueintrag"
    QString personLine;     // "P42  Anna Muster"
    QString documentLine;   // "PDF-Datei"
    QString title;          // prefilled
    QStringList categories;
    QStringList editors;
};

// What the user confirmed in the entry dialog.
struct AkteEintrag {
    QString title;
    QDate date;
    QString category;
    QString editor;
    int status = 0;
};

// A stored note as the note viewer shows it.
struct AkteNotiz {
    qint64 id = -1;
    qint64 personId = 0;
    QString typ;
    QString title;
    QString text;
    QString category;
    QDate date;
    QDate reminder;
    int status = 0;
    QString name;
    QString vorname;

    // "Notiz Nr. 7     vom 03.02.2024       Patient-Nr. 42"
    QString heading() const;
    // "Name, Vorname"
    QString person() const;
};

// What the note viewer hands back when closed with saving.
struct AkteNotizEdit {
    QString text;
    QString reminderText;   // as typed; read by the quick date entry
    bool marked = false;    // " Zur Weiterbearbeitung vormerken"
};

// The patient file: all entries of all patients in the table `dokumente`, one row per entry with the
// document inside the row. The only code outside the grid windows that writes that table.
class TVKAkte {
public:
    TVKAkte();

    // Words of the file kind; neutral until a practice is opened.
    QString FileTitle;
    QString InstitutionName;
    QString PersonWord;
    QString PersonNumberLabel;
    QString PersonTable;
    DbDataset *PersonData = nullptr;

    QStringList Categories;
    QStringList Editors;

    // Notes window (kept here so it survives the window).
    int NotesFontSize = 11;
    bool NotesShowPerson = false;
    QRect NotesBounds;
    qint64 NotesPersonId = -1;
    QString NotesCategory;   // last category filter, empty = all

    // Files from outside larger than this are refused (the whole file goes into one row).
    static constexpr qint64 MaxFileBytes = 100LL * 1024 * 1024;

    void Prepare();
    void LoadCategories();
    void LoadEditors();

    // Files a file (path) or a letter (documentText with type "STT") after the entry dialog. Returns the
    // entry's ID, the ID passed in when cancelled, -1 on failure. AddFile confirms with a message.
    qint64 AddFile(QWidget *parent, qint64 entryId, qint64 personId, const QString &title, const QString &path,
                   const QString &documentText, const QString &type);
    qint64 AddFileQuiet(QWidget *parent, qint64 entryId, qint64 personId, const QString &title,
                        const QString &path, const QString &documentText, const QString &type);
    qint64 SaveNote(qint64 entryId, qint64 personId, int status, const QDate &reminder, const QDate &noteDate,
                    const QString &category, const QString &text, const QString &title);

    // The note with its person; nullopt when there is no such entry.
    std::optional<AkteNotiz> ReadNote(qint64 entryId);
    // Opens the note viewer on the note and saves it when the viewer was closed with saving.
    bool ShowNote(QWidget *parent, qint64 entryId);

    // Opens the notes window for the person; the window's result (false when there is no window).
    bool OpenNotesWindow(QWidget *parent, qint64 personId, bool showPerson);

    QString GetTitle(qint64 entryId);
    // The document as text for letters and text files, else empty.
    QString GetText(qint64 entryId);
    // Shows the stored picture when there is one; true.
    bool ShowImage(QWidget *parent, qint64 entryId);
    // Writes the document to a private temporary copy and opens it with the desktop's program.
    bool OpenExternal(qint64 entryId);
    bool DeleteEntry(qint64 entryId);
    // Deletes the person's notes ("NOTIZ", "NTZ") in one step; other entries stay.
    bool DeleteNotesOfPerson(qint64 personId);

    // Title and type a filed file proposes: "Befund.2010.pdf" -> "Befund", "PDF"; no extension -> "XXX".
    static QString TitleOfFile(const QString &path);
    static QString TypeOfFile(const QString &path);
    // The extension a temporary copy may carry: letters and digits of the type only, so a stored type
    // can never make the name leave the folder.
    static QString SafeExtension(const QString &type);
    // Writes data to a new file with an unpredictable name "SD1_Dok<random>[.ext]" in folder (created
    // exclusively, owner-only); the path, or empty on failure.
    static QString WriteTempCopy(const QString &folder, const QString &type, const QByteArray &data);
    // Reads a regular file of at most maxBytes; nullopt when it is none, is larger or cannot be read.
    static std::optional<QByteArray> ReadFileCapped(const QString &path, qint64 maxBytes);

    // Seams (tests replace them; windows of other folders plug in here).
    std::function<std::optional<AkteEintrag>(QWidget *, const AkteEintragRequest &)> entryDialog;
    std::function<bool(const QString &path)> openDocument;
    std::function<void()> playSignal;
    std::function<void(QWidget *, const QString &caption, const QByteArray &data)> imageViewer;
    std::function<std::optional<AkteNotizEdit>(QWidget *, const AkteNotiz &note)> noteViewer;
    std::function<bool(QWidget *, qint64 personId)> notesWindow;

private:
    DbConnection &db();
    qint64 addFile(QWidget *parent, qint64 entryId, qint64 personId, QString title, const QString &path,
                   const QString &documentText, QString type, bool confirm);
    QString personLine(qint64 personId, bool confirm);
    void storeError();
};

// The note in work: an entry ID (-1 = none) and a date.
struct TVKAktennotiz {
    qint64 ID = -1;
    QDate Datum = QDate::currentDate();
};

TVKAkte &Akte();
TVKAktennotiz &Aktennotiz();
// Replaces both with fresh ones (tests).
void resetAkte();
// Registers the patient file's step of opening a practice with the data module (start-up, once, after
// the practice settings' step, whose practice name it uses).
void installPatientFile();
