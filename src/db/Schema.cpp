/*
 * Fixes the file names, table definitions and user versions of a practice, and builds new
 * practices from them. Each table function returns a fresh TableDef chained together at the
 * current version. Callers that need an older stamp, such as createPracticeTables and the upgrade
 * pass, lower it on their own copy. table() and upgradeOrder() let the upgrade find a definition
 * by name and walk the tables in a fixed order. layDownPractice creates a new practice folder and
 * builds its database under a temporary name. servicePositionOf turns a service number into its
 * group and position.
 */
#include "db/Schema.h"

#include "db/DbConnection.h"
#include "db/DbError.h"
#include "util/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using FT = FieldType;

namespace Schema {

// These names are what the rest of the program uses to find and recognise a practice; changing one
// makes existing practices unrecognisable.
QString databaseFileName() { return QStringLiteral("praxis.db"); }
QString practiceIniName() { return QStringLiteral("praxis.ini"); }
QString formsFolderName() { return QStringLiteral("Formulare"); }

QStringList practiceFiles()
{
    // One database file holds every table; the key-parameter file exists only when encrypted.
    return {databaseFileName()};
}

QString databasePath(const QString &practiceFolder)
{
    // QDir::filePath joins folder and file name. An empty folder yields the bare relative name
    // "praxis.db".
    return QDir(practiceFolder).filePath(databaseFileName());
}

bool isPractice(const QString &folder)
{
    // The empty-folder check keeps a "praxis.db" in the current working directory from being taken
    // for a practice.
    return !folder.isEmpty() && QFileInfo(databasePath(folder)).isFile();
}

TableDef patienten()
{
    TableDef t(QStringLiteral("patienten"), QStringLiteral("Patienten"));
    // Fields added to this chain later reach existing practices through addMissingFields in the
    // upgrade pass. Index changes apply too, because the pass drops and rebuilds every index. The
    // version at the end is the marker isCurrent reads.
    t.autoInc()
        .field(QStringLiteral("M"), FT::Boolean)
        .field(QStringLiteral("Status"), FT::SmallInt)
        .field(QStringLiteral("GruppeID"), FT::Word)
        .string(QStringLiteral("Anrede"), 20)
        .string(QStringLiteral("Namenszusatz"), 15)
        .string(QStringLiteral("Titel"), 10)
        .string(QStringLiteral("Name"), 40)
        .string(QStringLiteral("Vorname"), 40)
        .string(QStringLiteral("Geschlecht"), 1)
        .string(QStringLiteral("Familienstand"), 8)
        .string(QStringLiteral("Beruf"), 50)
        .field(QStringLiteral("Geburtsdatum"), FT::Date)
        .string(QStringLiteral("Geburtsdort"), 50)
        .string(QStringLiteral("Strasse"), 80)
        .string(QStringLiteral("Land"), 4)
        .string(QStringLiteral("PLZ"), 10)
        .string(QStringLiteral("Ort"), 80)
        .string(QStringLiteral("Ortsteil"), 80)
        .string(QStringLiteral("Telefon_Privat"), 40)
        .string(QStringLiteral("Telefon_Mobil"), 40)
        .string(QStringLiteral("Telefon_Arbeit"), 40)
        .string(QStringLiteral("EMail"), 80)
        .string(QStringLiteral("Fax"), 40)
        .field(QStringLiteral("KrankenkasseID"), FT::Word)
        .string(QStringLiteral("Versicherungsnummer"), 40)
        .field(QStringLiteral("Abrechnungsart"), FT::SmallInt)
        .field(QStringLiteral("HausarztID"), FT::Word)
        .string(QStringLiteral("Briefanrede"), 60)
        .field(QStringLiteral("Diagnose"), FT::Memo)
        .field(QStringLiteral("Allergien"), FT::Memo)
        .field(QStringLiteral("Bemerkung"), FT::Memo)
        .field(QStringLiteral("Bild"), FT::Blob)
        .field(QStringLiteral("Groesse"), FT::Float)
        .field(QStringLiteral("Gewicht"), FT::Float)
        .field(QStringLiteral("DatumAufnahme"), FT::Date)
        .field(QStringLiteral("DatumLetzteAenderung"), FT::Date)
        .string(QStringLiteral("RGAnrede"), 20)
        .string(QStringLiteral("RGName1"), 50)
        .string(QStringLiteral("RGName2"), 50)
        .string(QStringLiteral("RGStrasse"), 80)
        .string(QStringLiteral("RGLand"), 4)
        .string(QStringLiteral("RGPLZ"), 10)
        .string(QStringLiteral("RGOrt"), 80)
        .index(QStringLiteral("ixName"), {QStringLiteral("Name"), QStringLiteral("Vorname")})
        .index(QStringLiteral("ixGeburtsdatum"),
               {QStringLiteral("Geburtsdatum"), QStringLiteral("Name"), QStringLiteral("Vorname")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef rechnungen()
{
    TableDef t(QStringLiteral("rechnungen"), QStringLiteral("Rechnungen"));
    // Of all index calls in this file, only ixRechnungsdatum passes the two extra arguments to
    // index(); every other index relies on the defaults.
    t.autoInc()
        .field(QStringLiteral("M"), FT::Boolean)
        .field(QStringLiteral("Rechnungstyp"), FT::SmallInt)
        .field(QStringLiteral("Jahr"), FT::Integer)
        .field(QStringLiteral("Datum"), FT::Date)
        .field(QStringLiteral("Nummer"), FT::Integer)
        .string(QStringLiteral("Rechnungsnummer"), 25)
        .field(QStringLiteral("Rechnungsbetrag"), FT::Currency)
        .field(QStringLiteral("PatientID"), FT::LargeInt)
        .string(QStringLiteral("Patient"), 120)
        .string(QStringLiteral("PatientName"), 50)
        .string(QStringLiteral("PatientVorname"), 50)
        .field(QStringLiteral("PatientGeburtsdatum"), FT::Date)
        .string(QStringLiteral("EmpfaengerAnrede"), 20)
        .string(QStringLiteral("EmpfaengerName1"), 50)
        .string(QStringLiteral("EmpfaengerName2"), 50)
        .string(QStringLiteral("EmpfaengerName3"), 50)
        .string(QStringLiteral("EmpfaengerStrasse"), 60)
        .string(QStringLiteral("EmpfaengerLand"), 5)
        .string(QStringLiteral("EmpfaengerPLZ"), 10)
        .string(QStringLiteral("EmpfaengerOrt"), 100)
        .string(QStringLiteral("Betreffzeile"), 200)
        .string(QStringLiteral("Anrede"), 200)
        .field(QStringLiteral("AbrechnungszeitraumVon"), FT::Date)
        .field(QStringLiteral("AbrechnungszeitraumBis"), FT::Date)
        .field(QStringLiteral("Zahlungsart"), FT::SmallInt)
        .field(QStringLiteral("Zahlungsziel"), FT::Word)
        .field(QStringLiteral("ZahlbarBis"), FT::Date)
        .field(QStringLiteral("ZahlungDatum"), FT::Date)
        .field(QStringLiteral("Zahlungbetrag"), FT::Currency)
        .field(QStringLiteral("Status"), FT::SmallInt)
        .field(QStringLiteral("DatumM1"), FT::Date)
        .field(QStringLiteral("DatumM2"), FT::Date)
        .field(QStringLiteral("DatumM3"), FT::Date)
        .field(QStringLiteral("Abrechnungsart"), FT::SmallInt)
        .field(QStringLiteral("BehandlerID"), FT::SmallInt)
        .field(QStringLiteral("KrankenkasseID"), FT::Integer)
        .field(QStringLiteral("Kopienanzahl"), FT::SmallInt)
        .field(QStringLiteral("Versandart"), FT::SmallInt)
        .field(QStringLiteral("Druck"), FT::Boolean)
        .field(QStringLiteral("Diagnose"), FT::Memo)
        .field(QStringLiteral("Eingangstext"), FT::Memo)
        .field(QStringLiteral("Ausgangstext"), FT::Memo)
        .field(QStringLiteral("Leistungen"), FT::Blob)
        .field(QStringLiteral("Auslagen"), FT::Blob)
        .index(QStringLiteral("ixRechnungsnummer"), {QStringLiteral("Rechnungsnummer")})
        .index(QStringLiteral("ixPatient"),
               {QStringLiteral("PatientID"), QStringLiteral("Datum"), QStringLiteral("Rechnungsnummer")})
        .index(QStringLiteral("ixRechnungsdatum"), {QStringLiteral("Datum"), QStringLiteral("Rechnungsnummer")},
               false, true)
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef leistungen()
{
    TableDef t(QStringLiteral("leistungen"), QStringLiteral("Leistungen"));
    t.autoInc()
        .field(QStringLiteral("Art"), FT::SmallInt)
        .field(QStringLiteral("Gruppe"), FT::Integer)
        .string(QStringLiteral("Nummer"), 20)
        .string(QStringLiteral("Bezeichnung"), 250)
        .field(QStringLiteral("Beschreibung"), FT::Memo)
        .field(QStringLiteral("Preis"), FT::Currency)
        .field(QStringLiteral("Faktor"), FT::Float);
    // The loop breaks the chain, so Preis1 to Preis8 are added as separate calls and follow
    // `Faktor`. `POSNR` and the rest chain on from the next statement.
    for (int i = 1; i <= 8; ++i)
        t.field(QStringLiteral("Preis%1").arg(i), FT::Currency);
    // The upgrade pass derives `Gruppe` and `POSNR` from `Nummer`, and ixPosition sorts services
    // by them, then by `Nummer`.
    t.field(QStringLiteral("POSNR"), FT::Integer)
        .field(QStringLiteral("Aktiv"), FT::Boolean)
        .index(QStringLiteral("ixNummer"), {QStringLiteral("Nummer")})
        .index(QStringLiteral("ixPosition"), {QStringLiteral("Gruppe"), QStringLiteral("POSNR"), QStringLiteral("Nummer")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef diagnosen()
{
    TableDef t(QStringLiteral("diagnosen"), QStringLiteral("Diagnosen"));
    // The upgrade pass derives positions only for `leistungen`; the `Gruppe` and `POSNR` here are
    // stored as given. Its ixNummer spans three fields, unlike the single-field ixNummer of
    // `leistungen`.
    t.autoInc()
        .field(QStringLiteral("Gruppe"), FT::Integer)
        .field(QStringLiteral("Nummer"), FT::Integer)
        .string(QStringLiteral("Ziffer"), 10)
        .string(QStringLiteral("Bezeichnung"), 250)
        .field(QStringLiteral("POSNR"), FT::Integer)
        .field(QStringLiteral("Aktiv"), FT::Boolean)
        .index(QStringLiteral("ixNummer"), {QStringLiteral("Gruppe"), QStringLiteral("POSNR"), QStringLiteral("Nummer")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef versicherungen()
{
    TableDef t(QStringLiteral("versicherungen"), QStringLiteral("Krankenversicherungen"));
    t.autoInc()
        .field(QStringLiteral("Gruppe"), FT::SmallInt)
        .string(QStringLiteral("Nummer"), 15)
        .string(QStringLiteral("Name"), 150)
        .field(QStringLiteral("Abrechnungsart"), FT::SmallInt)
        .string(QStringLiteral("Telefon"), 20)
        .field(QStringLiteral("Info"), FT::Blob)
        .index(QStringLiteral("ixName"), {QStringLiteral("Name")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef aerzte()
{
    TableDef t(QStringLiteral("aerzte"), QStringLiteral("Ärzte"));
    t.autoInc()
        .field(QStringLiteral("Gruppe"), FT::SmallInt)
        .string(QStringLiteral("Nummer"), 15)
        .string(QStringLiteral("Betriebnummer"), 15)
        .string(QStringLiteral("Fachrichtung"), 25)
        .string(QStringLiteral("Name"), 150)
        .string(QStringLiteral("Strasse"), 80)
        .string(QStringLiteral("PLZ"), 10)
        .string(QStringLiteral("Ort"), 80)
        .string(QStringLiteral("Telefon"), 20)
        .string(QStringLiteral("Fax"), 25)
        .string(QStringLiteral("EMail"), 80)
        .string(QStringLiteral("Internet"), 100)
        .string(QStringLiteral("Briefanrede"), 100)
        .field(QStringLiteral("Info"), FT::Blob)
        .index(QStringLiteral("ixName"), {QStringLiteral("Name")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef dokumente()
{
    TableDef t(QStringLiteral("dokumente"), QStringLiteral("Dokumente"));
    // If this table is missing, the upgrade pass re-creates it empty at 1.0.
    t.autoInc()
        .string(QStringLiteral("GUID"), 38)
        .field(QStringLiteral("PID"), FT::Integer)
        .field(QStringLiteral("Status"), FT::SmallInt)
        .field(QStringLiteral("DatumE"), FT::Date)
        .field(QStringLiteral("DatumB"), FT::Date)
        .field(QStringLiteral("DatumV"), FT::Date)
        .string(QStringLiteral("Schuljahr"), 9)
        .field(QStringLiteral("Halbjahr"), FT::SmallInt)
        .string(QStringLiteral("Bezeichnung"), 100)
        .string(QStringLiteral("Kategorie"), 25)
        .string(QStringLiteral("Typ"), 6)
        .string(QStringLiteral("Bearbeiter"), 10)
        .field(QStringLiteral("Text"), FT::Blob)
        .field(QStringLiteral("Daten"), FT::Blob)
        .index(QStringLiteral("ixPID"), {QStringLiteral("PID"), QStringLiteral("DatumE")})
        .index(QStringLiteral("ixBezeichnung"), {QStringLiteral("Bezeichnung"), QStringLiteral("DatumE")})
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef einstellungen()
{
    // Used by TVKOptions, which creates it at the version its caller passes. Each row keeps its
    // value in the one column that matches `Typ`: VS, VI, VF, VB, VDT or VTXT. It appears in
    // neither practiceTables nor upgradeOrder, so neither a new practice nor the upgrade pass
    // creates it.
    TableDef t(QStringLiteral("einstellungen"), QStringLiteral("TVK Einstellungen"));
    t.autoInc()
        .field(QStringLiteral("ParentID"), FT::Integer)
        .field(QStringLiteral("Nr"), FT::Integer)
        .string(QStringLiteral("Kategorie"), 40)
        .string(QStringLiteral("Name"), 150)
        .field(QStringLiteral("Typ"), FT::Integer)
        .field(QStringLiteral("Pos"), FT::Integer)
        .field(QStringLiteral("Statistik"), FT::Integer)
        .field(QStringLiteral("Aktiv"), FT::Boolean)
        .field(QStringLiteral("Standard"), FT::Boolean)
        .string(QStringLiteral("Feldname"), 60)
        .string(QStringLiteral("VS"), 250)
        .field(QStringLiteral("VI"), FT::Integer)
        .field(QStringLiteral("VF"), FT::Float)
        .field(QStringLiteral("VB"), FT::Boolean)
        .field(QStringLiteral("VDT"), FT::DateTime)
        .field(QStringLiteral("VTXT"), FT::Memo)
        .field(QStringLiteral("VBLB"), FT::Blob)
        .version(VersionMajor, VersionMinor);
    return t;
}

TableDef rechnungspositionen()
{
    // Only the fields the upgrade needs to know: the table is never created by this program.
    TableDef t(QStringLiteral("rechnungspositionen"), QStringLiteral("Rechnungspositionen"));
    t.autoInc()
        .field(QStringLiteral("RechnungsID"), FT::Integer)
        .index(QStringLiteral("ixRechnung"), {QStringLiteral("RechnungsID")})
        .version(VersionMajor, VersionMinor);
    return t;
}

QList<TableDef> practiceTables()
{
    // This order is the order in which createPracticeTables creates the tables.
    return {patienten(), rechnungen(), leistungen(), diagnosen(), versicherungen(), aerzte(), dokumente()};
}

TableDef table(const QString &name)
{
    // The list is rebuilt on every call, and the first name that matches wins. A default TableDef
    // comes back for anything else; upgradeTable's callers only pass names from upgradeOrder,
    // which are all listed here.
    const QList<TableDef> all = practiceTables() + QList<TableDef>{einstellungen(), rechnungspositionen()};
    for (const TableDef &t : all)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return TableDef();
}

QStringList upgradeOrder()
{
    // The order differs from practiceTables. Where `patienten` falls does not matter for the
    // marker, because the pass stamps it separately at the very end.
    return {QStringLiteral("rechnungen"), QStringLiteral("rechnungspositionen"), QStringLiteral("leistungen"),
            QStringLiteral("diagnosen"), QStringLiteral("versicherungen"), QStringLiteral("aerzte"),
            QStringLiteral("patienten"), QStringLiteral("dokumente")};
}

void createPracticeTables(DbConnection &db)
{
    DbTransaction tx(db);
    // `t` is a copy, so version(1, 0) lowers only this copy, never what patienten() and the others
    // return.
    for (TableDef t : practiceTables()) {
        // A new practice starts with only `patienten` at the current version; that alone tells
        // the opening that no upgrade is due.
        if (t.name != QLatin1String("patienten"))
            t.version(1, 0);
        db.createTable(t);
    }
    tx.commit();
}

bool layDownPractice(const QString &practiceFolder)
{
    // Refuses an empty folder and any folder that already holds the database file, so an existing
    // practice is never rebuilt.
    if (practiceFolder.isEmpty() || isPractice(practiceFolder))
        return false;
    QDir dir(practiceFolder);
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(formsFolderName()))
        return false;
    QFile ini(dir.filePath(practiceIniName()));
    // An existing praxis.ini is kept as it is; only a missing one is created, empty, by opening it
    // for writing.
    if (!ini.exists() && !ini.open(QIODevice::WriteOnly))
        return false;
    ini.close();

    // The database comes last and is built beside its final name, then renamed: a failure never
    // leaves a half-made database that would mark the folder as a practice.
    const QString target = databasePath(practiceFolder);
    // A leftover ".neu" file from an earlier failed attempt is removed before the new build
    // starts.
    const QString partial = target + QStringLiteral(".neu");
    QFile::remove(partial);
    try {
        DbConnection db;
        // The empty password makes the new database unencrypted.
        db.open(partial, QString(), DbConnection::OpenMode::CreateIfMissing);
        createPracticeTables(db);
        db.close();
    } catch (const DbError &) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not overwrite. If a database appeared at the target meanwhile, the rename
    // fails and the new build is thrown away.
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

ServicePosition servicePositionOf(const QString &nummer)
{
    // A part that is not a whole number, once trimmed, yields 0 rather than failing. Example:
    // "3.12.5" gives gruppe 3 and posnr 12, and "3.x" gives 3 and 0.
    const auto number = [](const QString &part) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    const QChar dot(QLatin1Char('.'));
    return {number(FieldOf(nummer, dot, 1)), number(FieldOf(nummer, dot, 2))};
}

} // namespace Schema
