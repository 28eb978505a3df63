/*
 * Keeps program settings as rows of table `einstellungen`, keyed by category and name, each
 * holding one typed value column. Options() creates a single shared instance on first use, and
 * resetOptions discards it. OpenTable either borrows the practice connection when it points at the
 * same file or opens a connection of its own, creating the table if needed. The typed Write and
 * Read methods go through write() and read(), which look rows up with FindRow. Integer values use
 * direct SQL and require the practice database to be open as well.
 */
#include "db/TVKOptions.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbConnection.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "db/Schema.h"
#include "db/TdmData.h"
#include "util/Files.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Destroyed by resetOptions or at program exit; the destructor closes the table first.
std::unique_ptr<TVKOptions> g_options;

const QString Table = QStringLiteral("einstellungen");

// Case-insensitive row lookup shared by the readers and the writers.
const QString FindRow = QStringLiteral("SELECT ID, VS, VI, VF, VB, VDT, VTXT FROM einstellungen "
                                       "WHERE UPPER(Kategorie)=UPPER(:Kategorie) AND UPPER(Name)=UPPER(:Name) "
                                       "ORDER BY ID LIMIT 1");
} // namespace

TVKOptions &Options()
{
    if (!g_options)
        g_options = std::make_unique<TVKOptions>();
    return *g_options;
}

void resetOptions()
{
    g_options.reset();
}

TVKOptions::TVKOptions() = default;

TVKOptions::~TVKOptions()
{
    // CloseTable catches DbError itself, so no DbError leaves the destructor.
    CloseTable();
}

bool TVKOptions::isOpen() const
{
    // A connection alone does not count; only an open dataset makes reads and writes possible.
    return m_table && m_table->isOpen();
}

bool TVKOptions::OpenTable(const QString &folderIn, int major, int minor)
{
    QString folder = folderIn;
    // Without a folder, the default is the program folder when portable, else a folder under the
    // user's application data. The database file lies inside the folder: base +
    // "Einstellungen.db/" + "praxis.db".
    if (folder.isEmpty()) {
        const TVKProg &p = Prog();
        const QString base = p.Portable ? p.ProgramFolder()
                                        : SpecialFolder(SpecialFolderId::AppData) + QStringLiteral("Tarvik Software/")
                                              + p.ProgramTitle + QLatin1Char('/');
        folder = base + QStringLiteral("Einstellungen.db/");
    }
    ForceFolder(folder);
    // Closing first means reopening replaces any earlier table and owned connection.
    CloseTable();
    try {
        const QString file = Schema::databasePath(folder);
        DbConnection &shared = dmData().DataBase;
        // Compared as QFileInfo rather than as strings, so differently written paths to the same
        // file still match.
        if (shared.isOpen() && QFileInfo(shared.fileName()) == QFileInfo(file)) {
            // Borrowed, not owned: CloseTable closes only `m_own`, so the practice connection
            // stays open.
            m_db = &shared;
        } else {
            m_own = std::make_unique<DbConnection>();
            // a settings database made here is never encrypted with some practice's password
            const QString password = DbConnection::fileIsEncrypted(file) ? Prog().DatabasePassword : QString();
            m_own->open(file, password, DbConnection::OpenMode::CreateIfMissing);
            m_db = m_own.get();
        }
        if (!m_db->tableExists(Table)) {
            TableDef def = Schema::einstellungen();
            // The table is stamped with the caller's version, not the schema's.
            def.version(major, minor);
            m_db->createTable(def);
        }
        m_table = std::make_unique<DbDataset>(*m_db, Table);
        m_table->open();
        return true;
    } catch (const DbError &) {
        // All three members are reset, so isOpen() is false and every reader falls back to its
        // default.
        m_table.reset();
        m_own.reset();
        m_db = nullptr;
        dialogs().message(QStringLiteral("Fehler beim Erstellen der Einstellungstabelle"), DialogIcon::Error);
        return false;
    }
}

// Returns false when closing threw, but drops the members either way, so the object always ends
// closed.
bool TVKOptions::CloseTable()
{
    try {
        if (m_table)
            m_table->close();
        m_table.reset();
        if (m_own)
            m_own->close();
        m_own.reset();
        m_db = nullptr;
        return true;
    } catch (const DbError &) {
        m_table.reset();
        m_own.reset();
        m_db = nullptr;
        return false;
    }
}

void TVKOptions::write(const QString &category, const QString &key, Typ typ, const char *field, const QVariant &value)
{
    if (!isOpen())
        return;
    DbDataset &t = *m_table;
    try {
        DbQuery q(*m_db, FindRow);
        q.bind(QStringLiteral("Kategorie"), category);
        q.bind(QStringLiteral("Name"), key);
        // `id` stays 0 when no row matches. A found row that the dataset cannot locate after
        // refresh() is appended as a new row.
        const qint64 id = q.openFirst() ? q.asInteger("ID") : 0;
        q.close();
        t.refresh();
        if (id > 0 && t.locateId(id)) {
            // If the row cannot enter edit mode, the value is dropped without a message.
            if (!t.edit())
                return;
        } else {
            t.append();
        }
        t.setValue(QStringLiteral("Kategorie"), category);
        t.setValue(QStringLiteral("Name"), key);
        // `Typ` records which column holds the value; the other value columns of an existing row
        // keep what they had.
        t.setValue(QStringLiteral("Typ"), qint64(typ));
        t.setValue(QLatin1String(field), value);
        t.post();
    } catch (const DbError &) {
        // a write that cannot be posted is dropped without a word
        if (t.isEditing())
            t.cancel();
    }
}

std::optional<QVariant> TVKOptions::read(const QString &category, const QString &key, const char *field)
{
    if (!isOpen())
        return std::nullopt;
    try {
        DbQuery q(*m_db, FindRow);
        q.bind(QStringLiteral("Kategorie"), category);
        q.bind(QStringLiteral("Name"), key);
        if (!q.openFirst())
            return std::nullopt;
        // a row whose value field is empty reads as empty, not as the default
        return q.value(QLatin1String(field));
    } catch (const DbError &) {
        return std::nullopt;
    }
}

bool TVKOptions::integerAccessAllowed() const
{
    // Both the settings table and the practice database must be open. Otherwise WriteInteger does
    // nothing and ReadInteger returns its fallback, even with the table open.
    return isOpen() && DBStatus().Open && dmData().DataBase.isOpen();
}

void TVKOptions::WriteString(const QString &category, const QString &key, const QString &value)
{
    // A null string is stored as "", so a later ReadString returns "" rather than the fallback.
    write(category, key, TypText, "VS", value.isNull() ? QString(QLatin1String("")) : value);
}

void TVKOptions::WriteBool(const QString &category, const QString &key, bool value)
{
    write(category, key, TypBool, "VB", value);
}

void TVKOptions::WriteFloat(const QString &category, const QString &key, double value)
{
    write(category, key, TypFloat, "VF", value);
}

void TVKOptions::WriteDateTime(const QString &category, const QString &key, const QDateTime &value)
{
    write(category, key, TypDateTime, "VDT", value);
}

void TVKOptions::WriteText(const QString &category, const QString &key, const QString &value)
{
    write(category, key, TypLongText, "VTXT", value.isNull() ? QString(QLatin1String("")) : value);
}

QString TVKOptions::ReadString(const QString &category, const QString &key, const QString &fallback)
{
    const auto v = read(category, key, "VS");
    return v ? v->toString() : fallback;
}

bool TVKOptions::ReadBool(const QString &category, const QString &key, bool fallback)
{
    const auto v = read(category, key, "VB");
    // A row whose VB is null converts to 0 and reads as false, not as the fallback.
    return v ? v->toLongLong() != 0 : fallback;
}

double TVKOptions::ReadFloat(const QString &category, const QString &key, double fallback)
{
    const auto v = read(category, key, "VF");
    return v ? v->toDouble() : fallback;
}

QDateTime TVKOptions::ReadDateTime(const QString &category, const QString &key, const QDateTime &fallback)
{
    const auto v = read(category, key, "VDT");
    return v ? DbDataset::toDateTime(*v) : fallback;
}

QString TVKOptions::ReadText(const QString &category, const QString &key, const QString &fallback)
{
    const auto v = read(category, key, "VTXT");
    return v ? v->toString() : fallback;
}

qint64 TVKOptions::FindID(const QString &category, const QString &key)
{
    if (!isOpen())
        return -1;
    // Unlike FindRow, this compares `Kategorie` and `Name` without UPPER.
    DbQuery q(*m_db, QStringLiteral("SELECT ID FROM Einstellungen WHERE (Kategorie=:Kategorie) AND (Name=:Name) "
                                    "ORDER BY ID"));
    q.bind(QStringLiteral("Kategorie"), category);
    q.bind(QStringLiteral("Name"), key);
    q.open();
    // Returns -1 when no row matches, else the lowest matching ID. The remaining rows are only
    // counted: with three matches, the warning shows 3 and the first ID is returned.
    if (q.eof())
        return -1;
    const qint64 id = q.asInteger("ID");
    int rows = 0;
    for (; !q.eof(); q.next())
        ++rows;
    if (rows > 1)
        dialogs().message(QStringLiteral("Unklare Datenauswahl ") + QString::number(rows), DialogIcon::Warning);
    return id;
}

void TVKOptions::WriteInteger(const QString &category, const QString &key, qint64 value)
{
    if (!integerAccessAllowed())
        return;
    qint64 id = -1;
    try {
        id = FindID(category, key);
        // An INSERT when no row was found, otherwise an UPDATE of that row.
        DbQuery q(*m_db, id < 0 ? QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, Typ, VI) "
                                                 "VALUES (:Kategorie, :Name, :Typ, :VI)")
                                : QStringLiteral("UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, Typ=:Typ, "
                                                 "VI=:VI WHERE ID=:ID"));
        q.bind(QStringLiteral("Kategorie"), category);
        q.bind(QStringLiteral("Name"), key);
        q.bind(QStringLiteral("Typ"), qint64(TypInteger));
        q.bind(QStringLiteral("VI"), value);
        // Only the UPDATE has a `:ID` placeholder, so ID is bound only then.
        if (id >= 0)
            q.bind(QStringLiteral("ID"), id);
        // A result of 0 is reported with the ID, which is -1 for a failed insert.
        if (q.exec() == 0)
            dialogs().message(QStringLiteral("Daten konnten nicht gespeichert werden: ") + category + QLatin1Char(' ')
                                  + key + QLatin1Char(' ') + QString::number(id),
                              DialogIcon::Error);
    } catch (const DbError &e) {
        dialogs().message(e.message(), DialogIcon::Error);
    }
}

qint64 TVKOptions::ReadInteger(const QString &category, const QString &key, qint64 fallback)
{
    if (!integerAccessAllowed())
        return fallback;
    try {
        DbQuery q(*m_db, QStringLiteral("SELECT VI FROM Einstellungen WHERE Kategorie=:Kategorie AND Name=:Name "
                                        "ORDER BY ID"));
        q.bind(QStringLiteral("Kategorie"), category);
        q.bind(QStringLiteral("Name"), key);
        // With several matching rows, the one with the lowest ID is read.
        if (!q.openFirst())
            return fallback;
        return q.asInteger("VI");
    } catch (const DbError &) {
        return fallback;
    }
}

int TVKOptions::PrintSettings(const QString &category)
{
    // Depends only on the practice database being open, and reads through its connection rather
    // than the settings table's own.
    if (!DBStatus().Open)
        return 0;
    try {
        // Category "DATEI" is left out in any letter case, and VS is exposed a second time under
        // the alias `Bezeichnung`.
        QString sql = QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen WHERE UPPER(Kategorie) <> 'DATEI'");
        if (!category.isEmpty())
            sql += QStringLiteral(" AND Kategorie = :Kategorie");
        sql += QStringLiteral(" ORDER BY Kategorie,Nr,Name");
        DbQuery q(dmData().DataBase, sql);
        if (!category.isEmpty())
            q.bind(QStringLiteral("Kategorie"), category);
        int rows = 0;
        // The first pass only counts rows. The query is reopened for the preview only when there
        // are rows and a preview handler is set; the count is returned either way.
        for (q.open(); !q.eof(); q.next())
            ++rows;
        if (rows > 0 && printPreview) {
            q.open();
            printPreview(q);
        }
        return rows;
    } catch (const DbError &) {
        return 0;
    }
}
