#pragma once

#include "util/Money.h"

#include <QString>

class DbConnection;

// A service as the invoice editor takes it over: an empty designation means none was found.
struct TLeistungsdaten {
    QString Bezeichnung;
    float Faktor = 0.0f;
    Money Preis;
    bool found() const { return !Bezeichnung.isEmpty(); }
};

// Looks a fee number up for a billing kind (0 = Preis, 1..8 = Preis1..Preis8), finding "19.1" and
// "19,1" alike whichever of the two the catalogue holds. Another billing kind, no row or a database
// error give the cleared result. A service without a factor counts factor 1.
TLeistungsdaten LookupService(DbConnection &db, const QString &nummer, int billingKind);
// The same on the open practice.
TLeistungsdaten LookupService(const QString &nummer, int billingKind);
