#pragma once

#include "db/TableDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// The one place that fixes the tables of a practice: fields, types, lengths, indexes, descriptions
// and user versions. A practice is a folder holding the database file, praxis.ini and the forms
// folder; the database file also marks the folder as a practice.
namespace Schema {

// The schema is current when `patienten` carries at least this user version.
constexpr int VersionMajor = 1;
constexpr int VersionMinor = 1;

QString databaseFileName();  // "praxis.db"
QString practiceIniName();   // "praxis.ini"
QString formsFolderName();   // "Formulare"
// The practice files in the order the database status lists them; entry 0 marks a practice.
QStringList practiceFiles();
QString databasePath(const QString &practiceFolder);
bool isPractice(const QString &folder);

// Table definitions at the current schema (user version 1.1).
TableDef patienten();
TableDef rechnungen();
TableDef leistungen();
TableDef diagnosen();
TableDef versicherungen();
TableDef aerzte();
TableDef dokumente();
TableDef einstellungen();
// Older versions kept invoice positions in a table of their own; only the upgrade touches it.
TableDef rechnungspositionen();

// The practice tables without `einstellungen` (created on first use by the settings table).
QList<TableDef> practiceTables();
// Any table above by name (case-insensitive); an empty definition for an unknown name.
TableDef table(const QString &name);
// Tables in the order the upgrade pass walks them (legacy `rechnungspositionen` included).
QStringList upgradeOrder();

// Creates the tables of a new practice in an open, empty database: `patienten` at 1.1, the
// others at 1.0, all in one transaction. Throws DbError.
void createPracticeTables(DbConnection &db);

// Lays a new practice down: creates the folder, the database (unencrypted), an empty praxis.ini
// and the forms folder. Never touches an existing practice: false when the folder already holds
// the database file, or on any error (a half-made database is removed again).
bool layDownPractice(const QString &practiceFolder);

// `Gruppe` and `POSNR` of a service follow from its `Nummer`: the whole-number values of the
// parts before the first "." and between the first and second "." (0 when missing or not a number).
struct ServicePosition {
    int gruppe = 0;
    int posnr = 0;
    bool operator==(const ServicePosition &) const = default;
};
ServicePosition servicePositionOf(const QString &nummer);

} // namespace Schema
