/*
 * Turns the tab-separated source files into a new practice folder with a filled database, stopping
 * at the first fault. build creates the folder and the database, then creates every practice table
 * plus the settings table inside one transaction. It loads the tables in dependency order, so each
 * reference check can read IDs that are already inserted: insurers and doctors before patients,
 * patients before invoices and documents. readTsv turns each file into a Table that remembers the
 * source line of every row, and the load methods bind each cell through bindValue by its schema
 * field type. Every fault throws SourceError with "file:line: text", which build catches along
 * with DbError and keeps as m_error.
 */
#include "SampleBuilder.h"

#include "db/DbConnection.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/PositionsGrid.h"
#include "db/ProvideForms.h"
#include "db/Schema.h"
#include "util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTextStream>

namespace {

// Thrown only by fail and caught only in build; text already carries the file and line.
struct SourceError {
    QString text;
};

[[noreturn]] void fail(const QString &file, int line, const QString &text)
{
    throw SourceError{QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text)};
}

// A backslash before n gives a newline and one before t gives a tab. Before any other character it
// keeps that character, so "\\" becomes one backslash and "\x" becomes "x". A lone backslash at
// the very end is kept, because i + 1 < size fails.
QString unescape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            // The pre-increment consumes the escaped character, so it is not copied a second time
            // by the loop.
            const QChar c = s[++i];
            out += c == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : c == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

QDate readDate(const QString &text, const QString &file, int line)
{
    // The order is day, month, four-digit year with dots, so ISO text such as "2021-03-05" is
    // rejected.
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        fail(file, line, QStringLiteral("kein Datum: \"%1\"").arg(text));
    return d;
}

double readNumber(const QString &text, const QString &file, int line)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        fail(file, line, QStringLiteral("keine Zahl: \"%1\"").arg(text));
    return v;
}

qint64 readInteger(const QString &text, const QString &file, int line)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        fail(file, line, QStringLiteral("keine ganze Zahl: \"%1\"").arg(text));
    return v;
}

// Binds one source text as the field's type; an empty text is no value.
void bindValue(DbQuery &q, const FieldDef &f, const QString &text, const QString &file, int line)
{
    // An empty cell becomes NULL before any type check, so it never fails, even for a Boolean or a
    // Date field.
    if (text.isEmpty()) {
        q.bindNull(f.name);
        return;
    }
    switch (f.type) {
    case FieldType::String:
        // The length is counted in QString characters against the schema size. With size 30, a
        // 31-character name stops the build.
        if (text.size() > f.size)
            fail(file, line, QStringLiteral("%1 länger als %2 Zeichen").arg(f.name).arg(f.size));
        q.bind(f.name, text);
        break;
    case FieldType::Memo:
        q.bind(f.name, text);
        break;
    case FieldType::SmallInt: case FieldType::Word: case FieldType::Integer:
    case FieldType::LargeInt: case FieldType::AutoInc:
        q.bind(f.name, readInteger(text, file, line));
        break;
    case FieldType::Boolean:
        // Only "0" and "1" are accepted; "true" or "ja" fail.
        if (text != QLatin1String("0") && text != QLatin1String("1"))
            fail(file, line, QStringLiteral("%1: 0 oder 1 erwartet").arg(f.name));
        q.bind(f.name, text == QLatin1String("1"));
        break;
    case FieldType::Float:
        q.bind(f.name, readNumber(text, file, line));
        break;
    case FieldType::Currency:
        // Currency goes through double into Money, so "12.5" and "12.50" bind the same amount.
        q.bind(f.name, Money::fromDouble(readNumber(text, file, line)));
        break;
    case FieldType::Date:
        q.bind(f.name, readDate(text, file, line));
        break;
    case FieldType::DateTime: {
        // A full timestamp is tried first. Otherwise the text must be a plain date, which binds as
        // midnight, so "01.02.2020" becomes the start of that day. If neither form parses, the
        // fault reads as a bad date.
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!dt.isValid())
            dt = readDate(text, file, line).startOfDay();
        q.bind(f.name, dt);
        break;
    }
    case FieldType::Blob:
        // A blob cell stores the UTF-8 bytes of its (unescaped) text.
        q.bind(f.name, text.toUtf8());
        break;
    }
}

// The placeholders reuse the column names. For table "aerzte" with columns Name and Ort this gives
// "INSERT INTO aerzte (Name, Ort) VALUES (:Name, :Ort)". loadTable checks header names against the
// schema before they reach here.
QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                params.join(QStringLiteral(", ")));
}

QSet<qint64> idsOf(DbConnection &db, const QString &table)
{
    QSet<qint64> ids;
    // Reads only the ID column, so the table must have one.
    DbQuery q(db, QStringLiteral("SELECT ID FROM ") + table);
    for (q.open(); !q.eof(); q.next())
        ids.insert(q.asInteger(0));
    return ids;
}

} // namespace

SampleBuilder::Table SampleBuilder::readTsv(const QString &fileName)
{
    Table t;
    t.file = fileName;
    // The file name is resolved inside the source folder given to the constructor.
    QFile f(QDir(m_source).filePath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        fail(fileName, 0, QStringLiteral("Datei fehlt"));
    // Splitting on LF and then chopping a trailing CR accepts both LF and CRLF files.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank and '#' lines are skipped even before the header, so the header is the first
        // remaining line.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        // Header cells are not unescaped; only data cells are.
        if (t.header.isEmpty()) {
            t.header = cells;
            continue;
        }
        // i + 1 is the 1-based source line; it is stored in lines so later faults can point at the
        // row.
        if (cells.size() != t.header.size())
            fail(fileName, i + 1, QStringLiteral("%1 Spalten statt %2").arg(cells.size()).arg(t.header.size()));
        for (QString &c : cells)
            c = unescape(c);
        t.rows.append(cells);
        t.lines.append(i + 1);
    }
    if (t.header.isEmpty())
        fail(fileName, 0, QStringLiteral("keine Kopfzeile"));
    return t;
}

void SampleBuilder::loadTable(DbConnection &db, const QString &tableName, const Table &data)
{
    // fields follows the header order, so fields[c] always describes row[c].
    TableDef def = Schema::table(tableName);
    QList<FieldDef> fields;
    for (const QString &name : data.header) {
        const FieldDef *f = def.findField(name);
        if (!f)
            fail(data.file, 0, QStringLiteral("unbekanntes Feld %1").arg(name));
        fields.append(*f);
    }
    // The service table gets two extra columns, Gruppe and POSNR. They are not in the source but
    // derived from each row's Nummer.
    const bool services = tableName == QLatin1String("leistungen");
    QStringList columns = data.header;
    if (services)
        columns << QStringLiteral("Gruppe") << QStringLiteral("POSNR");
    DbQuery q(db, insertSql(tableName, columns));
    for (int r = 0; r < data.rows.size(); ++r) {
        const QStringList &row = data.rows[r];
        const int line = data.lines[r];
        for (int c = 0; c < fields.size(); ++c) {
            QString text = row[c];
            if (services) {
                // The catalogue's own record rules: no zero prices in the price groups, factor 1.
                const QString n = fields[c].name;
                // A zero in Preis or in Preis1 to Preis6 becomes empty and so NULL: Preis3 "0.00"
                // is stored as no value, while Preis7 "0" stays 0.
                if ((n == QLatin1String("Preis") || (n.startsWith(QLatin1String("Preis")) && n.mid(5).toInt() <= 6))
                    && !text.isEmpty() && readNumber(text, data.file, line) == 0.0)
                    text.clear();
                // An empty factor or one below 0.1 becomes 1. "0.05" is stored as 1, while "2.3"
                // is kept.
                if (n == QLatin1String("Faktor") && (text.isEmpty() || readNumber(text, data.file, line) < 0.1))
                    text = QStringLiteral("1");
            }
            bindValue(q, fields[c], text, data.file, line);
        }
        if (services) {
            const auto pos = Schema::servicePositionOf(row[data.header.indexOf(QStringLiteral("Nummer"))]);
            q.bind(QStringLiteral("Gruppe"), pos.gruppe);
            q.bind(QStringLiteral("POSNR"), pos.posnr);
        }
        // One prepared statement serves all rows; each row rebinds every parameter before exec.
        q.exec();
    }
}

void SampleBuilder::loadInvoices(DbConnection &db)
{
    // The header must match exactly and in this order, because the cells are read below by
    // position p[0] to p[6].
    const Table positions = readTsv(QStringLiteral("rechnungspositionen.tsv"));
    const QStringList need{QStringLiteral("Rechnungsnummer"), QStringLiteral("Datum"), QStringLiteral("Ziffer"),
                           QStringLiteral("Leistungsbeschreibung"), QStringLiteral("Faktor"),
                           QStringLiteral("Anzahl"), QStringLiteral("Preis")};
    if (positions.header != need)
        fail(positions.file, 0, QStringLiteral("Kopfzeile muss lauten: ") + need.join(QLatin1Char(' ')));

    QMap<QString, PositionsGrid> grids;
    for (int r = 0; r < positions.rows.size(); ++r) {
        const QStringList &p = positions.rows[r];
        // The date is only validated here; the grid receives it as text.
        readDate(p[1], positions.file, positions.lines[r]);
        if (p[3].trimmed().isEmpty())
            fail(positions.file, positions.lines[r], QStringLiteral("Position ohne Leistungsbeschreibung"));
        // operator[] creates a grid on an invoice number's first position; later positions append
        // in file order.
        grids[p[0]].appendPosition(p[1], p[2], p[3], p[4], p[5], p[6]);
    }

    Table invoices = readTsv(QStringLiteral("rechnungen.tsv"));
    const int numberCol = invoices.header.indexOf(QStringLiteral("Rechnungsnummer"));
    const int amountCol = invoices.header.indexOf(QStringLiteral("Rechnungsbetrag"));
    if (numberCol < 0 || amountCol < 0)
        fail(invoices.file, 0, QStringLiteral("Rechnungsnummer und Rechnungsbetrag fehlen"));
    // Load the header fields as they are, then add each invoice's positions.
    loadTable(db, QStringLiteral("rechnungen"), invoices);

    QSet<QString> used;
    // Positions are stored afterwards as a blob on the already inserted invoice row, matched by
    // Rechnungsnummer.
    DbQuery u(db, QStringLiteral("UPDATE rechnungen SET Leistungen=:Leistungen WHERE Rechnungsnummer=:Nr"));
    for (int r = 0; r < invoices.rows.size(); ++r) {
        const QString nr = invoices.rows[r][numberCol];
        const int line = invoices.lines[r];
        // A duplicate is detected only after loadTable has inserted both rows, but the fault still
        // stops the whole build.
        if (used.contains(nr))
            fail(invoices.file, line, QStringLiteral("Rechnungsnummer %1 doppelt").arg(nr));
        used.insert(nr);
        if (!grids.contains(nr))
            fail(invoices.file, line, QStringLiteral("Rechnung %1 ohne Positionen").arg(nr));
        PositionsGrid &grid = grids[nr];
        const PositionsGrid::Totals totals = grid.computeLineTotals();
        const Money stated = Money::fromDouble(readNumber(invoices.rows[r][amountCol], invoices.file, line));
        // The stated amount must equal the computed total exactly as Money. Positions totalling
        // 85.00 pass with "85" but fail with "84.99".
        if (totals.total != stated)
            fail(invoices.file, line, QStringLiteral("Rechnungsbetrag %1 passt nicht zur Summe der Positionen %2")
                                          .arg(stated.plainText(), totals.total.plainText()));
        u.bind(QStringLiteral("Leistungen"), grid.toBlob());
        u.bind(QStringLiteral("Nr"), nr);
        u.exec();
    }
    // Reverse check: every group of positions must belong to an invoice row.
    for (auto it = grids.cbegin(); it != grids.cend(); ++it)
        if (!used.contains(it.key()))
            fail(positions.file, 0, QStringLiteral("Positionen zu unbekannter Rechnung %1").arg(it.key()));
}

void SampleBuilder::loadSettings(DbConnection &db)
{
    const Table s = readTsv(QStringLiteral("einstellungen.tsv"));
    if (s.header != QStringList{QStringLiteral("Kategorie"), QStringLiteral("Name"), QStringLiteral("Typ"),
                                QStringLiteral("Wert")})
        fail(s.file, 0, QStringLiteral("Kopfzeile muss lauten: Kategorie Name Typ Wert"));
    const TableDef def = Schema::einstellungen();
    // Typ -> value field, as the settings table's accessors write them.
    const QHash<int, QString> valueField{{0, QStringLiteral("VS")}, {1, QStringLiteral("VI")},
                                         {2, QStringLiteral("VB")}, {3, QStringLiteral("VF")},
                                         {4, QStringLiteral("VDT")}, {6, QStringLiteral("VTXT")}};
    QSet<QString> keys;
    for (int r = 0; r < s.rows.size(); ++r) {
        const QStringList &row = s.rows[r];
        const int line = s.lines[r];
        const int typ = int(readInteger(row[2], s.file, line));
        // Typ must be one of 0 to 4 or 6; for example, Typ 5 stops the build.
        if (!valueField.contains(typ))
            fail(s.file, line, QStringLiteral("unbekannter Typ %1").arg(typ));
        // The key is compared in upper case, so "Druck/Rand" and "DRUCK/rand" count as the same
        // entry.
        const QString key = (row[0] + QLatin1Char('/') + row[1]).toUpper();
        if (keys.contains(key))
            fail(s.file, line, QStringLiteral("Eintrag doppelt"));
        keys.insert(key);
        const QString field = valueField.value(typ);
        // The statement is built per row because the value column depends on Typ; only that one
        // value column is written.
        DbQuery q(db, QStringLiteral("INSERT INTO einstellungen (Kategorie, Name, Typ, %1) VALUES "
                                     "(:Kategorie, :Name, :Typ, :%1)").arg(field));
        bindValue(q, *def.findField(QStringLiteral("Kategorie")), row[0], s.file, line);
        bindValue(q, *def.findField(QStringLiteral("Name")), row[1], s.file, line);
        q.bind(QStringLiteral("Typ"), typ);
        // An empty text setting is stored as an empty text, not as no value.
        if (row[3].isEmpty() && (typ == 0 || typ == 6))
            q.bind(field, QStringLiteral(""));
        else
            bindValue(q, *def.findField(field), row[3], s.file, line);
        q.exec();
    }
}

void SampleBuilder::checkReferences(const QString &file, const Table &data, const QString &column,
                                    const QSet<qint64> &ids, bool zeroAllowed)
{
    // If the file has no such column there is nothing to check, and it returns without a fault.
    const int c = data.header.indexOf(column);
    if (c < 0)
        return;
    for (int r = 0; r < data.rows.size(); ++r) {
        const QString v = data.rows[r][c];
        if (v.isEmpty())
            continue;
        const qint64 id = readInteger(v, file, data.lines[r]);
        // With zeroAllowed, 0 means "none": HausarztID 0 passes, while 17 must exist among the
        // inserted doctors.
        if (!(zeroAllowed && id == 0) && !ids.contains(id))
            fail(file, data.lines[r], QStringLiteral("%1 %2 gibt es nicht").arg(column).arg(id));
    }
}

bool SampleBuilder::build(const QString &practiceFolder)
{
    m_error.clear();
    // Any existing path is refused, even an empty folder.
    if (QFileInfo::exists(practiceFolder)) {
        m_error = practiceFolder + QStringLiteral(" besteht bereits");
        return false;
    }
    try {
        if (!QDir().mkpath(practiceFolder))
            fail(practiceFolder, 0, QStringLiteral("Ordner kann nicht angelegt werden"));
        DbConnection db;
        db.open(Schema::databasePath(practiceFolder), QString(), DbConnection::OpenMode::CreateIfMissing);
        // Table creation and all inserts share this transaction; commit happens only after the
        // settings load.
        DbTransaction tx(db);
        // The sample is at the current schema throughout, so opening it never upgrades.
        for (const TableDef &t : Schema::practiceTables())
            db.createTable(t);
        db.createTable(Schema::einstellungen());

        const Table vers = readTsv(QStringLiteral("versicherungen.tsv"));
        loadTable(db, QStringLiteral("versicherungen"), vers);
        const Table aerzte = readTsv(QStringLiteral("aerzte.tsv"));
        loadTable(db, QStringLiteral("aerzte"), aerzte);
        loadTable(db, QStringLiteral("leistungen"), readTsv(QStringLiteral("leistungen.tsv")));
        loadTable(db, QStringLiteral("diagnosen"), readTsv(QStringLiteral("diagnosen.tsv")));
        const Table pat = readTsv(QStringLiteral("patienten.tsv"));
        // The references are checked before the insert, so a bad ID is reported with its source
        // line.
        checkReferences(pat.file, pat, QStringLiteral("KrankenkasseID"), idsOf(db, QStringLiteral("versicherungen")), true);
        checkReferences(pat.file, pat, QStringLiteral("HausarztID"), idsOf(db, QStringLiteral("aerzte")), true);
        loadTable(db, QStringLiteral("patienten"), pat);
        const QSet<qint64> patients = idsOf(db, QStringLiteral("patienten"));
        loadInvoices(db);
        // rechnungen.tsv is read again because loadInvoices keeps its Table to itself; this check
        // runs after the invoice insert but before the commit.
        const Table inv = readTsv(QStringLiteral("rechnungen.tsv"));
        checkReferences(inv.file, inv, QStringLiteral("PatientID"), patients, false);
        const Table docs = readTsv(QStringLiteral("dokumente.tsv"));
        checkReferences(docs.file, docs, QStringLiteral("PID"), patients, false);
        loadTable(db, QStringLiteral("dokumente"), docs);
        loadSettings(db);
        tx.commit();
        db.close();

        // The ini is copied only after the database is closed. QFile::copy fails if the target
        // already exists.
        const QString ini = QDir(m_source).filePath(Schema::practiceIniName());
        if (!QFile::copy(ini, QDir(practiceFolder).filePath(Schema::practiceIniName())))
            fail(ini, 0, QStringLiteral("kann nicht kopiert werden"));
        // After the forms are provided, each built-in form that reports itself available must be
        // present in the forms folder.
        ProvideForms(practiceFolder);
        for (const QString &name : BuiltInForms::names())
            if (BuiltInForms::isAvailable(name)
                && !QFileInfo::exists(QDir(practiceFolder).filePath(Schema::formsFolderName() + QLatin1Char('/') + name)))
                fail(name, 0, QStringLiteral("Formular fehlt im Formularordner"));
    } catch (const SourceError &e) {
        // Only SourceError and DbError are turned into m_error; any other exception leaves build.
        m_error = e.text;
    } catch (const DbError &e) {
        m_error = e.message();
    }
    // Success means no fault text was recorded, since m_error is cleared at the start.
    return m_error.isEmpty();
}
