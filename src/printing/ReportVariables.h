#pragma once

#include "util/Money.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class MemoryTable;
class ReportDataset;

// What the list jobs chose before printing (title, year, sum); kept for the whole program run.
struct ReportSelection {
    QString Titel;
    int Jahr = 0;
    Money Rechnungssumme;
};
ReportSelection &Selection();

// The report engine's value callback: answers "[Family.Member]" names from the print records
// (practice, invoice, patient), the job's dataset, the position table and the program.
//
// The family is compared exactly, the rest without regard to case. A name of a known family that is
// not in the catalogue gives an empty text, as does any failure (missing field, no row); a name of no
// known family is left to the engine (nullopt).
class ReportVariables {
public:
    // The current row of the job's query (list and form jobs); not owned, may be null.
    void setJobDataset(ReportDataset *dataset) { m_job = dataset; }
    // The invoice position table; not owned, may be null.
    void setPositions(MemoryTable *table) { m_positions = table; }

    std::optional<QVariant> value(const QString &name) const;

    // Print records of other parts of the program answer their family's members here
    // (the prescription record: "Rezept"). Without one the family answers empty texts.
    using FamilyLookup = std::function<QString(const QString &member)>;
    static void setFamily(const QString &family, FamilyLookup lookup);

    // Amounts and dates as the job's datasets deliver them: typed values, raw currency integers
    // (queries), or texts.
    static Money toMoney(const QVariant &value);
    static QDate toDate(const QVariant &value);

private:
    QVariant lookup(const QString &family, const QString &rest, const QString &member) const;
    QVariant jobField(const QString &field) const;
    QString jobText(const QString &field) const;
    QVariant positionValue(const QString &member) const;
    QVariant practiceValue(const QString &rest, const QString &member) const;
    QVariant invoiceValue(const QString &rest, const QString &member) const;
    QVariant listInvoiceValue(const QString &rest, const QString &member) const;
    QVariant jobFamilyValue(const QString &family, const QString &rest) const;
    QVariant calendarValue(const QString &member) const;
    bool cancelledRow() const;

    ReportDataset *m_job = nullptr;
    MemoryTable *m_positions = nullptr;
};
