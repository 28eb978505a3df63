#pragma once

#include "db/DbConnection.h"
#include "db/DbDataset.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

// Whether a practice is open, and what marks a folder as one.
struct TVKDBStatus {
    bool Open = false;
    QStringList Files;   // the practice's files; entry 0 marks a folder as a practice
    int VersionMajor = 1;
    int VersionMinor = 1;
    QString DatabaseWord = QStringLiteral("Datenbank");
    qint64 InvoiceCount = 0;
};
TVKDBStatus &DBStatus();

// The program's single data module: the connection to the open practice, one dataset per table,
// the record rules and error handling that hold however a row is changed, and opening, closing,
// creating and switching practices.
class TdmData : public QObject {
    Q_OBJECT
public:
    TdmData();
    ~TdmData() override;

    DbConnection DataBase;
    DbDataset *tbRechnungen;
    DbDataset *tbLeistungen;
    DbDataset *tbDiagnosen;
    DbDataset *tbsPatienten;
    DbDataset *tbsVersicherungen;
    DbDataset *tbsAerzte;
    QList<DbDataset *> tables() const;

    QString PracticeFolder() const;
    bool OpenPractice(bool exclusive = false);
    bool ClosePractice();
    bool NewPractice(const QString &proposedName = QString());
    void SelectPractice();
    void FlushAll();
    // Filters the invoice list by a condition the program writes, with bound values; empty = off.
    void SetInvoiceFilter(const QString &condition, const QVariantMap &params = QVariantMap());
    QString invoiceFilter() const { return m_invoiceFilter; }
    bool ChangeDatabasePassword(const QString &newPassword);

    QString InsurerName(qint64 id);
    QString DoctorName(qint64 id);
    qint64 InsurerID(const QString &name);
    qint64 DoctorID(const QString &name);
    // "MIN" or "MAX" of the invoice dates; no date for an empty table (or another word).
    QDate InvoiceDateBound(const QString &bound);
    bool CancelInvoice(qint64 invoiceId);
    void ShowBirthdayNotice();

    // Steps of opening that belong to later parts of the program (practice settings, patient file,
    // birthday notice); each registers here once at start-up.
    std::vector<std::function<void()>> afterOpenHooks;
    std::function<void()> birthdayNotice;

private:
    bool connect(bool exclusive);
    void attachRules();
    DbErrorAction postError(DbDataset &table, const DbError &error);
    DbErrorAction editError(DbDataset &table, const DbError &error);
    void writeVersionStamp();
    QString lookupText(const QString &sql, const QString &param, const QVariant &value);
    qint64 lookupId(const QString &sql, const QString &name);

    QString m_invoiceFilter;
};

TdmData &dmData();
// Closes and replaces the data module (tests).
void resetDmData();
