// Engine binding benchmark: DbDataset/DbQuery against the same work done with bare sqlite3 calls on
// the same file in the same run (200,000 invoices, 20,000 patients). Prints ratios engine/bare and
// the resident memory after opening the invoice list.
//
// The bare baseline is the only program code outside src/db that includes sqlite3.h: it is the
// measuring stick the issue asks for, not program code.
#include "db/DbConnection.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Sizes of the generated database; generate uses them only when the file does not exist yet, so
// changing them needs the old file deleted first.
constexpr int Invoices = 200000;
constexpr int Patients = 20000;
constexpr int Screen = 40; // rows of a list's first screen

QString benchFile()
{
    // The database sits in a fixed folder under the system temp path, so it outlasts the run and
    // is generated only once; mkpath creates the folder on first use and does nothing when it
    // exists.
    const QString dir = QDir::tempPath() + QStringLiteral("/veltana-bench");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/engine-v1.db");
}

// The invoice list; ixRechnungsdatum over Datum and Rechnungsnummer is the index every Engine
// benchmark opens it with, and OrderDesc sorts the bare queries by the same two fields,
// descending, with ID last.
TableDef invoiceDef()
{
    return TableDef(QStringLiteral("rechnungen"), QStringLiteral("Rechnungen"))
        .autoInc()
        .field(QStringLiteral("M"), FieldType::Boolean)
        .field(QStringLiteral("Jahr"), FieldType::Integer)
        .field(QStringLiteral("Datum"), FieldType::Date)
        .field(QStringLiteral("Nummer"), FieldType::Integer)
        .string(QStringLiteral("Rechnungsnummer"), 25)
        .field(QStringLiteral("Rechnungsbetrag"), FieldType::Currency)
        .field(QStringLiteral("PatientID"), FieldType::LargeInt)
        .string(QStringLiteral("Patient"), 120)
        .string(QStringLiteral("PatientName"), 50)
        .string(QStringLiteral("PatientVorname"), 50)
        .string(QStringLiteral("EmpfaengerOrt"), 100)
        .field(QStringLiteral("ZahlbarBis"), FieldType::Date)
        .field(QStringLiteral("Zahlungbetrag"), FieldType::Currency)
        .field(QStringLiteral("Status"), FieldType::SmallInt)
        .field(QStringLiteral("Druck"), FieldType::Boolean)
        .field(QStringLiteral("Diagnose"), FieldType::Memo)
        .field(QStringLiteral("Leistungen"), FieldType::Blob)
        .index(QStringLiteral("ixRechnungsnummer"), {QStringLiteral("Rechnungsnummer")})
        .index(QStringLiteral("ixPatient"), {QStringLiteral("PatientID"), QStringLiteral("Datum"), QStringLiteral("Rechnungsnummer")})
        .index(QStringLiteral("ixRechnungsdatum"), {QStringLiteral("Datum"), QStringLiteral("Rechnungsnummer")}, false, true)
        .version(1, 1);
}

// Filled by generate, but no benchmark reads this table.
TableDef patientDef()
{
    return TableDef(QStringLiteral("patienten"), QStringLiteral("Patienten"))
        .autoInc()
        .string(QStringLiteral("Name"), 40)
        .string(QStringLiteral("Vorname"), 40)
        .field(QStringLiteral("Geburtsdatum"), FieldType::Date)
        .string(QStringLiteral("Ort"), 80)
        .field(QStringLiteral("Bemerkung"), FieldType::Memo)
        .index(QStringLiteral("ixName"), {QStringLiteral("Name"), QStringLiteral("Vorname")})
        .index(QStringLiteral("ixGeburtsdatum"), {QStringLiteral("Geburtsdatum"), QStringLiteral("Name"), QStringLiteral("Vorname")})
        .version(1, 1);
}

// Builds the database at most once: returns at once when the file exists, otherwise writes
// everything into a side file and renames it at the end, so a run stopped halfway leaves nothing
// under the final name that the next run would take as complete.
void generate(const QString &file)
{
    if (QFile::exists(file))
        return;
    const QString tmp = file + QStringLiteral(".gen");
    // Drops a side file left by an earlier run that stopped during generation, so the build starts
    // from an empty file.
    QFile::remove(tmp);
    static const char *names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
                                  "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
                                  "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger", "Hofmann", "Hartmann"};
    static const char *vornamen[] = {"Anna", "Jürgen", "Özlem", "Peter", "Maria", "Ärne", "Lena", "Tobias", "Sabine", "Uwe"};
    static const char *orte[] = {"Berlin", "München", "Köln", "Düsseldorf", "Görlitz", "Jena", "Würzburg", "Lübeck"};
    DbConnection db;
    db.open(tmp, QString(), DbConnection::OpenMode::CreateIfMissing);
    db.createTable(patientDef());
    db.createTable(invoiceDef());
    // A single transaction around all 220,000 inserts, committed only after both loops.
    DbTransaction tx(db);
    {
        DbQuery q(db, QStringLiteral("INSERT INTO patienten (Name, Vorname, Geburtsdatum, Ort) VALUES (:n, :v, :g, :o)"));
        for (int i = 0; i < Patients; ++i) {
            // Names cycle through the 24 entries in steps of 7 and get the suffix i % 97; i = 5
            // takes entry 35 % 24 = 11 with suffix 5.
            q.bind(QStringLiteral("n"), QString::fromUtf8(names[(i * 7) % 24]) + QString::number(i % 97));
            q.bind(QStringLiteral("v"), QString::fromUtf8(vornamen[(i * 3) % 10]));
            // Birth dates stay within 30,000 days after the start date; i = 4 gives 31676 % 30000
            // = 1676 days.
            q.bind(QStringLiteral("g"), QDate(1930, 1, 1).addDays((i * 7919) % 30000));
            q.bind(QStringLiteral("o"), QString::fromUtf8(orte[i % 8]));
            q.exec();
        }
    }
    {
        DbQuery q(db, QStringLiteral(
            "INSERT INTO rechnungen (M, Jahr, Datum, Nummer, Rechnungsnummer, Rechnungsbetrag, PatientID, Patient, PatientName, "
            "PatientVorname, EmpfaengerOrt, ZahlbarBis, Zahlungbetrag, Status, Druck, Diagnose, Leistungen) VALUES "
            "(0, :j, :d, :n, :rn, :b, :p, :pat, :pn, :pv, :o, :zb, :zbet, :s, :dr, :dia, :l)"));
        // Built once outside the loop and bound to every invoice's Leistungen blob; the 320 filler
        // bytes give each row the same payload width.
        const QByteArray positions = QByteArray("{\"format\":\"grid\",\"version\":1,\"cols\":14,\"rows\":4,\"cells\":[")
                                         .append(QByteArray(320, 'x')).append("]}");
        for (int i = 0; i < Invoices; ++i) {
            const QDate d = QDate(2005, 1, 1).addDays(i / 25); // ~25 invoices a day over 22 years
            // Patient IDs stay within 1..20000; i = 3 gives 23757 % 20000 + 1 = 3758.
            const int p = (i * 7919) % Patients + 1;
            q.bind(QStringLiteral("j"), d.year());
            q.bind(QStringLiteral("d"), d);
            q.bind(QStringLiteral("n"), i % 25 + 1);
            // The date as yyyyMMdd, a dash and the day's counter padded to three digits; i = 26
            // falls on the second day with counter 2, giving "20050102-002", so a number never
            // repeats within a date.
            q.bind(QStringLiteral("rn"), QStringLiteral("%1-%2").arg(d.toString(QStringLiteral("yyyyMMdd"))).arg(i % 25 + 1, 3, 10, QLatin1Char('0')));
            q.bind(QStringLiteral("b"), Money::fromCents(1000 + (i * 37) % 90000));
            q.bind(QStringLiteral("p"), p);
            // The patient text fields are picked from the lists by p alone.
            q.bind(QStringLiteral("pat"), QString::fromUtf8(names[p % 24]) + QStringLiteral(", ") + QString::fromUtf8(vornamen[p % 10]));
            q.bind(QStringLiteral("pn"), QString::fromUtf8(names[p % 24]));
            q.bind(QStringLiteral("pv"), QString::fromUtf8(vornamen[p % 10]));
            q.bind(QStringLiteral("o"), QString::fromUtf8(orte[p % 8]));
            q.bind(QStringLiteral("zb"), d.addDays(30));
            q.bind(QStringLiteral("zbet"), Money());
            // Status 1 on every tenth invoice, 2 on other multiples of 7, else 0; i = 70 gets 1
            // because the tenth test comes first, i = 14 gets 2, and status 1 ends up on 20,000
            // rows.
            q.bind(QStringLiteral("s"), i % 10 == 0 ? 1 : (i % 7 == 0 ? 2 : 0));
            // Druck is false on every third invoice.
            q.bind(QStringLiteral("dr"), i % 3 != 0);
            q.bind(QStringLiteral("dia"), QStringLiteral("Lumbalgie, Cephalgie"));
            q.bind(QStringLiteral("l"), positions);
            q.exec();
        }
    }
    tx.commit();
    db.close();
    // The rename comes after commit and close, so the final name appears only once the data is
    // complete.
    QFile::rename(tmp, file);
}

// Resident memory in kB from the VmRSS line of /proc/self/status, -1 where the file or line is
// missing; for "VmRSS:   51234 kB" the rest after the six-character prefix is trimmed and its
// first word parsed as 51234.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// ---- shared state ------------------------------------------------------------------------------

DbConnection &engine()
{
    // One connection, opened on first use and kept for the whole run, shared by every Engine
    // benchmark; main generates the file before any benchmark can reach this.
    static DbConnection db;
    if (!db.isOpen())
        db.open(benchFile());
    return db;
}

sqlite3 *bare()
{
    // A raw handle opened once and never closed, shared by every Bare benchmark; opened read-write
    // without create, so it needs the generated file.
    static sqlite3 *db = nullptr;
    if (!db) {
        sqlite3_open_v2(QFile::encodeName(benchFile()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        DbConnection::registerFunctions(db); // the indexes are declared with collation DE
        // With synchronous=FULL each commit in Bare_PostEditedRow waits for the disk.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    }
    return db;
}

// Prepared statement finalized when it leaves scope; a failed prepare prints the message and the
// SQL and aborts the whole run.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare: %s\n%s\n", sqlite3_errmsg(db), sql);
            std::abort();
        }
    }
    ~Stmt() { sqlite3_finalize(s); }
};

// Reads every column of the current row as the dataset does.
void readRow(sqlite3_stmt *s, QVector<QVariant> &row)
{
    // The vector is sized to the column count and reused for every row by readScreen, so each row
    // only replaces the values.
    const int n = sqlite3_column_count(s);
    row.resize(n);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(s, i)) {
        // Conversion follows each cell's storage type, not the declared column type; NULL becomes
        // an invalid QVariant.
        case SQLITE_INTEGER: row[i] = QVariant(qint64(sqlite3_column_int64(s, i))); break;
        case SQLITE_FLOAT: row[i] = QVariant(sqlite3_column_double(s, i)); break;
        case SQLITE_TEXT: row[i] = QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i))); break;
        case SQLITE_BLOB: row[i] = QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i))); break;
        default: row[i] = QVariant(); break;
        }
    }
}

// Steps the statement to its end, reading every row in full, and returns the row count, at most
// the query's LIMIT.
int readScreen(sqlite3_stmt *s)
{
    QVector<QVariant> row;
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        readRow(s, row);
        ++n;
    }
    return n;
}

// ID breaks ties so the order is total and the OFFSET queries and the keyset conditions in
// Bare_LocateByKey walk the same sequence.
const char *OrderDesc = " ORDER BY Datum DESC, Rechnungsnummer DESC, ID";
const QString SearchKey = QStringLiteral("20160307-011"); // an invoice number in the middle of the list

// Reads Screen rows from the current record on, every field through valueAt; n counts the values
// read, and zero marks the run as failed.
void readScreenFromDataset(DbDataset &ds, benchmark::State &state)
{
    int n = 0;
    for (qint64 r = ds.recNo(); r < ds.recNo() + Screen; ++r)
        for (int f = 0; f < ds.fieldCount(); ++f)
            benchmark::DoNotOptimize(ds.valueAt(r, f)), ++n;
    if (n == 0)
        state.SkipWithError("no rows");
}

// ---- 1. open the invoice list in index order and read its first screen --------------------------

void Engine_OpenFirstScreen(benchmark::State &state)
{
    // Keeps the figure from the last iteration, taken while its dataset is still open.
    long rss = 0;
    for (auto _ : state) {
        // Built, indexed and opened inside the loop, so each iteration times the whole open plus
        // the first screen.
        DbDataset ds(engine(), QStringLiteral("rechnungen"));
        ds.setIndexName(QStringLiteral("ixRechnungsdatum"));
        ds.open();
        readScreenFromDataset(ds, state);
        rss = rssKb();
    }
    state.counters["rss_kb_after_open"] = double(rss);
}

void Bare_OpenFirstScreen(benchmark::State &state)
{
    const QByteArray sql = QByteArray("SELECT * FROM rechnungen") + OrderDesc + " LIMIT 60";
    for (auto _ : state) {
        Stmt s(bare(), sql.constData());
        benchmark::DoNotOptimize(readScreen(s.s));
    }
}

// ---- 2. jump to row 150,000 ------------------------------------------------------------------------

void Engine_JumpTo150000(benchmark::State &state)
{
    for (auto _ : state) {
        DbDataset ds(engine(), QStringLiteral("rechnungen"));
        ds.setIndexName(QStringLiteral("ixRechnungsdatum"));
        ds.open();
        // Timed together with the open, as Bare_JumpTo150000 reads the first screen before
        // jumping.
        ds.moveTo(150000);
        readScreenFromDataset(ds, state);
    }
}

void Bare_JumpTo150000(benchmark::State &state)
{
    const QByteArray first = QByteArray("SELECT * FROM rechnungen") + OrderDesc + " LIMIT 60";
    // With OFFSET, SQLite steps over the 150,000 leading rows on every execution.
    const QByteArray jump = QByteArray("SELECT * FROM rechnungen") + OrderDesc + " LIMIT 60 OFFSET 150000";
    for (auto _ : state) {
        Stmt a(bare(), first.constData());
        readScreen(a.s);
        Stmt b(bare(), jump.constData());
        benchmark::DoNotOptimize(readScreen(b.s));
    }
}

// ---- 3. locate by a key (invoice number) in the date-ordered list ---------------------------------

void Engine_LocateByKey(benchmark::State &state)
{
    // Opened once before the loop; only first and locate are repeated, so the open is not timed.
    DbDataset ds(engine(), QStringLiteral("rechnungen"));
    ds.setIndexName(QStringLiteral("ixRechnungsdatum"));
    ds.open();
    for (auto _ : state) {
        // Back to the first record each time, so every locate starts from the same place.
        ds.first();
        if (!ds.locate(QStringLiteral("Rechnungsnummer"), SearchKey))
            state.SkipWithError("not found");
        readScreenFromDataset(ds, state);
    }
    // Where the key was found after the last iteration.
    state.counters["position"] = double(ds.recNo());
}

void Bare_LocateByKey(benchmark::State &state)
{
    // find the row, its position in the list (for the scroll bar) and the screen from there
    const QByteArray find = QByteArray("SELECT ID, Datum, Rechnungsnummer FROM rechnungen WHERE Rechnungsnummer=?1") + OrderDesc + " LIMIT 1";
    // Counts the rows before the found row in OrderDesc order: a later date, the same date with a
    // higher number, or the same date and number with a smaller ID; that count is the row's
    // position. The leading Datum >= ?1 gives the query a plain range on Datum.
    const char *count = "SELECT COUNT(*) FROM rechnungen WHERE Datum >= ?1 AND (Datum > ?1 OR (Datum = ?1 AND "
                        "(Rechnungsnummer > ?2 OR (Rechnungsnummer = ?2 AND ID < ?3))))";
    // Keyset query for the screen: the found row and the rows after it, the mirror of the count
    // condition, so no OFFSET is needed.
    const QByteArray screen = QByteArray("SELECT * FROM rechnungen WHERE Datum <= ?1 AND (Datum < ?1 OR (Datum = ?1 AND "
                                         "(Rechnungsnummer < ?2 OR (Rechnungsnummer = ?2 AND ID >= ?3))))") + OrderDesc + " LIMIT 60";
    const QByteArray key = SearchKey.toUtf8();
    for (auto _ : state) {
        Stmt f(bare(), find.constData());
        // SQLITE_STATIC holds because key lives until the loop ends, longer than each statement.
        sqlite3_bind_text(f.s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        if (sqlite3_step(f.s) != SQLITE_ROW)
            state.SkipWithError("not found");
        const qint64 id = sqlite3_column_int64(f.s, 0);
        // Date and number are copied before the next statement, because the pointers from
        // sqlite3_column_text stay valid only until f is stepped again, reset or finalized.
        const QByteArray d(reinterpret_cast<const char *>(sqlite3_column_text(f.s, 1)));
        const QByteArray rn(reinterpret_cast<const char *>(sqlite3_column_text(f.s, 2)));
        Stmt c(bare(), count);
        // d and rn outlive c and s within the iteration, so SQLITE_STATIC is valid here as well.
        sqlite3_bind_text(c.s, 1, d.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(c.s, 2, rn.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(c.s, 3, id);
        sqlite3_step(c.s);
        benchmark::DoNotOptimize(sqlite3_column_int64(c.s, 0));
        Stmt s(bare(), screen.constData());
        sqlite3_bind_text(s.s, 1, d.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s.s, 2, rn.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(s.s, 3, id);
        benchmark::DoNotOptimize(readScreen(s.s));
    }
}

// ---- 4. filtered record count (invoices of one status) ---------------------------------------------

void Engine_FilteredCount(benchmark::State &state)
{
    // Opened once; only setting the filter and counting are timed.
    DbDataset ds(engine(), QStringLiteral("rechnungen"));
    ds.setIndexName(QStringLiteral("ixRechnungsdatum"));
    ds.open();
    qint64 n = 0;
    for (auto _ : state) {
        // The filter is applied afresh each iteration; the rows counter then shows the status-1
        // count, which generate gives to 20,000 rows.
        ds.setFilter(QStringLiteral("Status = :s"), {{QStringLiteral("s"), 1}});
        n = ds.recordCount();
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = double(n);
}

void Bare_FilteredCount(benchmark::State &state)
{
    // Besides the count, the bare work also reads the first screen of the filtered list in list
    // order.
    const QByteArray screen = QByteArray("SELECT * FROM rechnungen WHERE Status = ?1") + OrderDesc + " LIMIT 60";
    for (auto _ : state) {
        Stmt c(bare(), "SELECT COUNT(*) FROM rechnungen WHERE Status = ?1");
        sqlite3_bind_int(c.s, 1, 1);
        sqlite3_step(c.s);
        benchmark::DoNotOptimize(sqlite3_column_int64(c.s, 0));
        Stmt s(bare(), screen.constData());
        sqlite3_bind_int(s.s, 1, 1);
        benchmark::DoNotOptimize(readScreen(s.s));
    }
}

// ---- 5. post one edited row -------------------------------------------------------------------------

void Engine_PostEditedRow(benchmark::State &state)
{
    DbDataset ds(engine(), QStringLiteral("rechnungen"));
    ds.setIndexName(QStringLiteral("ixRechnungsdatum"));
    ds.open();
    // The record at position 1000 stays current for the whole run; each iteration edits and posts
    // it.
    ds.moveTo(1000);
    int k = 0;
    for (auto _ : state) {
        ds.edit();
        // ++k gives each post a new amount, 1, 2, 3 cents and so on, so every post changes the
        // row.
        ds.setValue(QStringLiteral("Zahlungbetrag"), Money::fromCents(++k));
        ds.post();
    }
}

void Bare_PostEditedRow(benchmark::State &state)
{
    // read the row, write the change in a transaction, read the row back for the list
    qint64 id = 0;
    {
        // The ID of the row at list position 1000 is found once, outside the timing.
        const QByteArray sql = QByteArray("SELECT ID FROM rechnungen") + OrderDesc + " LIMIT 1 OFFSET 1000";
        Stmt s(bare(), sql.constData());
        sqlite3_step(s.s);
        id = sqlite3_column_int64(s.s, 0);
    }
    int k = 0;
    QVector<QVariant> row;
    for (auto _ : state) {
        // Each iteration reads the row, updates it in its own write transaction, then runs the
        // same select again to read it back.
        Stmt r(bare(), "SELECT * FROM rechnungen WHERE ID=?1");
        sqlite3_bind_int64(r.s, 1, id);
        sqlite3_step(r.s);
        readRow(r.s, row);
        // BEGIN IMMEDIATE takes the write lock at the start of the transaction.
        sqlite3_exec(bare(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        Stmt u(bare(), "UPDATE rechnungen SET Zahlungbetrag=?1 WHERE ID=?2");
        sqlite3_bind_int64(u.s, 1, qint64(++k) * 100);
        sqlite3_bind_int64(u.s, 2, id);
        sqlite3_step(u.s);
        sqlite3_exec(bare(), "COMMIT", nullptr, nullptr, nullptr);
        // reset lets the select run again with its binding kept, without a new prepare.
        sqlite3_reset(r.s);
        sqlite3_step(r.s);
        readRow(r.s, row);
    }
}

// Collects mean times to print engine/bare ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual console output, then stores each plain iteration run's adjusted real time
    // under its name; aggregate runs are skipped, and a later run with the same name replaces the
    // earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times[QString::fromStdString(r.benchmark_name())] = r.GetAdjustedRealTime();
    }
    // Benchmark name to time per iteration, in that benchmark's display unit.
    QMap<QString, double> times;
};

} // namespace

// Each Engine/Bare pair shares one unit, so the two times main divides are in the same unit and
// the ratio has none.
BENCHMARK(Engine_OpenFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bare_OpenFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(Engine_JumpTo150000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare_JumpTo150000)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_LocateByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare_LocateByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_FilteredCount)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare_FilteredCount)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_PostEditedRow)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare_PostEditedRow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    // The database is built before the benchmark library reads its arguments and before any
    // timing; later runs reuse the existing file.
    generate(benchFile());
    std::printf("database %s (%d invoices, %d patients) ready in %.1f s, rss %ld kB before the runs\n",
                qPrintable(benchFile()), Invoices, Patients, t.elapsed() / 1000.0, rssKb());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios engine / bare sqlite3 (same work, same run):\n");
    // Walks the Engine_ entries in the map's name order and pairs each with the Bare_ entry of the
    // same suffix; "Engine_JumpTo150000" is divided by "Bare_JumpTo150000", and a pair whose bare
    // time is missing or zero prints nothing.
    for (auto it = reporter.times.cbegin(); it != reporter.times.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("Engine_")))
            continue;
        // mid(7) drops the seven characters of "Engine_".
        const QString name = it.key().mid(7);
        const double bareTime = reporter.times.value(QStringLiteral("Bare_") + name, 0);
        if (bareTime > 0)
            std::printf("  %-20s %6.2f\n", qPrintable(name), it.value() / bareTime);
    }
    std::printf("resident memory at the end: %ld kB\n", rssKb());
    benchmark::Shutdown();
    return 0;
}
