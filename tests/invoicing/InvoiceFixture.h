/*
 * Extends DataFixture into an opened practice for invoice tests. setUpPractice resets settings and
 * hooks, installs the catalogue rules, resets the catalogue windows to defaults and replaces
 * printing with a recorder, then lays down and opens the Praxis folder. tearDownPractice restores
 * those replacements before tearing down. The static helpers insert patients, services and
 * diagnoses through the application's datasets and read results back by SQL. Tests call
 * setUpPractice in init and tearDownPractice in cleanup.
 */
#pragma once

#include "DataFixture.h"
#include "catalogues/CatalogueRules.h"
#include "catalogues/CatalogueWindows.h"
#include "db/DbDataset.h"
#include "db/DbQuery.h"
#include "invoicing/InvoiceEditor.h"
#include "invoicing/InvoicePrinting.h"
#include "practice/TVKPraxis.h"

// An opened practice with a few patients, services and diagnoses for invoicing tests; printing
// and the catalogue windows replaced by recorders.
struct InvoiceFixture : DataFixture {
    // Each print request as "id:form", in call order; cleared on every practice setup.
    QStringList printed; // "id:form"

    bool setUpPractice()
    {
        setUp();
        printed.clear();
        resetPraxis();
        installPracticeHooks();
        installCatalogueRules();
        // The lock is reset with false at both ends, so a test that lifts the invoice lock does
        // not carry it into the next test.
        LiftInvoiceLock(false);
        catalogueWindows() = CatalogueWindows();
        // The recorder captures this fixture, which is why tearDownPractice replaces it with a
        // default InvoicePrinting.
        invoicePrinting().print = [this](qint64 id, const QString &form) {
            printed << QString::number(id) + QLatin1Char(':') + form;
        };
        layDown(QStringLiteral("Praxis"));
        // init verifies the result of open.
        return open(QStringLiteral("Praxis"));
    }

    void tearDownPractice()
    {
        invoicePrinting() = InvoicePrinting();
        catalogueWindows() = CatalogueWindows();
        LiftInvoiceLock(false);
        tearDown();
        resetPraxis();
    }

    // Returns -1 when post fails, otherwise the ID of the new patient row.
    static qint64 addPatient(const QVariantMap &values)
    {
        DbDataset *t = dmData().tbsPatienten;
        t->append();
        for (auto it = values.begin(); it != values.end(); ++it)
            t->setValue(it.key(), it.value());
        if (!t->post())
            return -1;
        return t->currentId();
    }

    static void addService(const QString &nummer, const QString &bezeichnung, double preis, double faktor,
                           double preis3 = 0)
    {
        DbDataset *t = dmData().tbLeistungen;
        t->append();
        t->setValue(QStringLiteral("Nummer"), nummer);
        t->setValue(QStringLiteral("Bezeichnung"), bezeichnung);
        // Prices are stored as Money. Preis3 is set only when it is non-zero, so services without
        // it keep the column's default.
        t->setValue(QStringLiteral("Preis"), Money::fromDouble(preis));
        t->setValue(QStringLiteral("Faktor"), faktor);
        if (preis3 != 0)
            t->setValue(QStringLiteral("Preis3"), Money::fromDouble(preis3));
        t->post();
    }

    static void addDiagnosis(int nummer, const QString &ziffer, const QString &bezeichnung)
    {
        DbDataset *t = dmData().tbDiagnosen;
        t->append();
        t->setValue(QStringLiteral("Nummer"), nummer);
        t->setValue(QStringLiteral("Ziffer"), ziffer);
        t->setValue(QStringLiteral("Bezeichnung"), bezeichnung);
        t->post();
    }

    // First column of the first row, or -1 when there is no row.
    static qint64 count(const QString &sql)
    {
        DbQuery q(dmData().DataBase, sql);
        return q.openFirst() ? q.asInteger(0) : -1;
    }

    // One column of an invoice row, looked up by name; an unknown ID gives a null QVariant.
    static QVariant column(qint64 invoiceId, const QString &name)
    {
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT * FROM rechnungen WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), invoiceId);
        return q.openFirst() ? q.value(name) : QVariant();
    }

    // A patient "Max Muster" with an address, and a saved invoice of one position for him.
    static qint64 maxMuster()
    {
        // The editor tests expect Titel Dr. and Anrede Herr to become "Dr. Max Muster" and
        // "Herrn", and the birth date to appear in the patient label.
        return addPatient({{QStringLiteral("Anrede"), QStringLiteral("Herr")},
                           {QStringLiteral("Titel"), QStringLiteral("Dr.")},
                           {QStringLiteral("Vorname"), QStringLiteral("Max")},
                           {QStringLiteral("Name"), QStringLiteral("Muster")},
                           {QStringLiteral("Strasse"), QStringLiteral("Hauptstr. 1")},
                           {QStringLiteral("PLZ"), QStringLiteral("12345")},
                           {QStringLiteral("Ort"), QStringLiteral("Musterstadt")},
                           {QStringLiteral("Geburtsdatum"), QDate(1960, 2, 1)},
                           {QStringLiteral("Diagnose"), QStringLiteral("Rückenschmerzen")}});
    }
};
