/*
 * Holds the open practice: one SQLite connection, DataBase, and six datasets on it, reached
 * through the lazily created dmData() and sharing the open flag and invoice count in DBStatus()
 * with the rest of the program. OpenPractice connects first, asking for the database password when
 * needed, then closes and lets PracticeUpgrade work on the file through its own connection,
 * reconnects, opens the datasets, then the settings table, registered hooks and preferred indexes.
 * ClosePractice runs the same path backwards, writing the version stamp into the settings while
 * they are still open. Per-table rules attached in the constructor fill defaults, clear unusable
 * dates and turn database errors into dialogs and retry decisions.
 */
#include "db/TdmData.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "app/PracticeDialogs.h"
#include "app/TVKProg.h"
#include "db/DbQuery.h"
#include "db/PracticeUpgrade.h"
#include "db/ProvideForms.h"
#include "db/Schema.h"
#include "db/TVKOptions.h"
#include "practice/InvoiceStatus.h"
#include "util/Dates.h"
#include "util/Files.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include <optional>

namespace {
// The single data module; dmData() creates it on first use and resetDmData() destroys it.
std::unique_ptr<TdmData> g_data;

TVKDBStatus &status()
{
    // Built once on first use; resetDmData() clears its open flag and invoice count instead of
    // rebuilding it.
    static TVKDBStatus s{false, Schema::practiceFiles()};
    return s;
}

// The upgrade reports through the program's wait window and numbered messages.
class UpgradeThroughProgram : public UpgradeHost {
public:
    // Goes through dmData(), so it closes whatever practice the shared instance holds.
    void closePractice() override { dmData().ClosePractice(); }
    void showWait(const QString &text) override { Prog().ShowWait(text); }
    void hideWait() override { Prog().HideWait(); }
    void showMessage(int number) override { Prog().ShowProgramMessage(number); }
    void playSignal() override { Beep(); }
    // A second call with true replaces the cursor rather than nesting it; one call with false ends
    // it.
    void setBusy(bool busy) override
    {
        if (busy)
            m_cursor.emplace();
        else
            m_cursor.reset();
    }

private:
    std::optional<BusyCursor> m_cursor;
};

// An invalid or NULL value gives false, so clearEarlyDate leaves it untouched; only a valid date
// whose day number DayNumber counts as no date gives true.
bool belowDayTen(const QVariant &stored)
{
    const QDate d = DbDataset::toDate(stored);
    return d.isValid() && DayNumber::isNoDate(DayNumber::fromDate(d));
}

// Such a date is stored as NULL, the form every table uses for no date.
void clearEarlyDate(DbDataset &t, const QString &field)
{
    if (belowDayTen(t.value(field)))
        t.setNull(field);
}

// A practice name becomes a folder below the data folder and must stay one.
bool isUsablePracticeName(const QString &name)
{
    // Trimming happens before the checks, so "  .x" fails for its leading dot; "Praxis/2" and
    // "a:b" fail on the character class, which blocks path separators and the characters Windows
    // forbids in file names.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|]"));
    const QString t = name.trimmed();
    return !t.isEmpty() && !t.startsWith(QLatin1Char('.')) && !bad.match(t).hasMatch();
}

} // namespace

TVKDBStatus &DBStatus()
{
    return status();
}

TdmData &dmData()
{
    if (!g_data)
        g_data = std::make_unique<TdmData>();
    return *g_data;
}

void resetDmData()
{
    // ClosePractice runs before destruction so the version stamp is written and the settings table
    // closed while the connection still exists.
    if (g_data)
        g_data->ClosePractice();
    g_data.reset();
    status().Open = false;
    status().InvoiceCount = 0;
}

// Every dataset works on DataBase and is parented to this object, which makes them the children
// the destructor deletes.
TdmData::TdmData()
    : tbRechnungen(new DbDataset(DataBase, QStringLiteral("rechnungen"), this))
    , tbLeistungen(new DbDataset(DataBase, QStringLiteral("leistungen"), this))
    , tbDiagnosen(new DbDataset(DataBase, QStringLiteral("diagnosen"), this))
    , tbsPatienten(new DbDataset(DataBase, QStringLiteral("patienten"), this))
    , tbsVersicherungen(new DbDataset(DataBase, QStringLiteral("versicherungen"), this))
    , tbsAerzte(new DbDataset(DataBase, QStringLiteral("aerzte"), this))
{
    Prog().SessionName = QStringLiteral("Session_1");
    attachRules();
}

TdmData::~TdmData()
{
    // The datasets are children and go before the connection they use.
    for (DbDataset *t : tables())
        delete t;
}

// The order of this list is the order in which OpenPractice opens and ClosePractice closes the
// datasets.
QList<DbDataset *> TdmData::tables() const
{
    return {tbRechnungen, tbLeistungen, tbDiagnosen, tbsPatienten, tbsVersicherungen, tbsAerzte};
}

QString TdmData::PracticeFolder() const
{
    // Plain concatenation relies on DataFolder ending in a separator, as NewPractice also does:
    // "/daten/" + "Praxis" gives "/daten/Praxis", without a trailing separator.
    return Prog().DataFolder + Prog().PracticeName;
}

void TdmData::attachRules()
{
    // A new patient starts with status 0, sex "W" and today's admission date.
    tbsPatienten->onNewRecord = [](DbDataset &t) {
        t.setValue(QStringLiteral("Status"), qint64(0));
        t.setValue(QStringLiteral("Geschlecht"), QStringLiteral("W"));
        t.setValue(QStringLiteral("DatumAufnahme"), QDate::currentDate());
    };
    // Each post stamps today as the change date and turns an unusable birth date into NULL.
    tbsPatienten->onBeforePost = [](DbDataset &t) {
        t.setValue(QStringLiteral("DatumLetzteAenderung"), QDate::currentDate());
        clearEarlyDate(t, QStringLiteral("Geburtsdatum"));
    };
    // The dates are cleaned first, so the payment date set for status ST below is not cleared
    // again; ST rows lose their due date and get today as payment date, the same values
    // CancelInvoice writes through SQL.
    tbRechnungen->onBeforePost = [](DbDataset &t) {
        clearEarlyDate(t, QStringLiteral("Datum"));
        clearEarlyDate(t, QStringLiteral("ZahlungDatum"));
        if (t.asInteger(QStringLiteral("Status")) == StatusIndex(QStringLiteral("ST"))) {
            t.setNull(QStringLiteral("ZahlbarBis"));
            t.setValue(QStringLiteral("ZahlungDatum"), QDate::currentDate());
        }
    };
    // Closing while editing posts the pending edit instead of dropping it.
    tbRechnungen->onBeforeClose = [](DbDataset &t) {
        if (t.isEditing())
            t.post();
    };
    for (DbDataset *t : tables()) {
        t->onPostError = [this](DbDataset &table, const DbError &e) { return postError(table, e); };
        t->onEditError = [this](DbDataset &table, const DbError &e) { return editError(table, e); };
    }
}

// Always aborts the post; a duplicate key gets a fixed explanation, any other error its own
// message.
DbErrorAction TdmData::postError(DbDataset &, const DbError &e)
{
    if (e.code() == DbCode::DuplicateKey)
        dialogs().message(QStringLiteral("Datenbankfehler: Doppelter Eintrag in Schlüsselfeld!\nEin Datensatz mit "
                                         "diesem Eintrag ist bereits vorhanden.\nBitte ändern Sie die Daten und "
                                         "speichern Sie erneut."),
                          DialogIcon::Error);
    else
        dialogs().message(e.message(), DialogIcon::Error);
    return DbErrorAction::Abort;
}

// Lock errors let the user choose: yes retries, no aborts; every other code is shown and aborts.
DbErrorAction TdmData::editError(DbDataset &table, const DbError &e)
{
    switch (e.code()) {
    case DbCode::RecordLocked:
        return dialogs().question(QStringLiteral("Datenbankfehler:\nDer Datensatz ist zur Zeit gesperrt. Möchten Sie "
                                                 "es erneut versuchen."),
                                  Prog().ProgramTitle, true, DialogIcon::Warning)
            ? DbErrorAction::Retry
            : DbErrorAction::Abort;
    case DbCode::TableLocked:
        return dialogs().question(QStringLiteral("Datenbankfehler:\nDie Tabelle ist zur Zeit gesperrt. Möchten Sie "
                                                 "es erneut versuchen."),
                                  Prog().ProgramTitle, true, DialogIcon::Warning)
            ? DbErrorAction::Retry
            : DbErrorAction::Abort;
    case DbCode::RecordChanged:
    {
        dialogs().message(QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert. Die Daten werden "
                                         "jetzt aktualisiert."),
                          DialogIcon::Warning);
        // Retry only on the same row: when it is gone, the refresh made another row current, and
        // repeating an edit or delete there would hit a record the user never chose.
        const qint64 id = table.currentId();
        table.refresh();
        return table.currentId() == id && id > 0 ? DbErrorAction::Retry : DbErrorAction::Abort;
    }
    default:
        dialogs().message(e.message(), DialogIcon::Error);
        return DbErrorAction::Abort;
    }
}

// Opens the practice file, trying the stored password first and asking the user at most once;
// returns false on any failure, silently when the error is not about the key.
bool TdmData::connect(bool exclusive)
{
    const QString folder = PracticeFolder();
    const QString path = Schema::databasePath(folder);
    DbConnection::Options options;
    options.exclusive = exclusive;
    // An unencrypted file is opened with an empty password even when one is stored.
    QString password = DbConnection::fileIsEncrypted(path) ? Prog().DatabasePassword : QString();
    // Trace: encrypted file, stored password wrong gives WrongKey, the user is asked and the loop
    // retries; a second key error reports and returns false, and an empty answer returns false at
    // once.
    for (bool asked = false;;) {
        try {
            DataBase.open(path, password, DbConnection::OpenMode::Existing, options);
            // The stored password changes only after an open succeeded with it.
            Prog().DatabasePassword = password;
            Prog().DatabaseName = QStringLiteral("Data");
            return true;
        } catch (const DbError &e) {
            const bool needsKey = e.code() == DbCode::KeyRequired || e.code() == DbCode::WrongKey;
            if (!needsKey)
                return false;
            if (asked) {
                Prog().HideWait();
                dialogs().message(QStringLiteral("Das eingegebene Datenbankkennwort ist nicht richtig.\n"
                                                 "Die Praxis \"%1\" wurde nicht geöffnet.")
                                      .arg(Prog().PracticeName),
                                  DialogIcon::Error);
                return false;
            }
            Prog().HideWait();
            password = Prog().AskDatabasePassword(QStringLiteral("Datenbankkennwort"), folder);
            asked = true;
            if (password.isEmpty()) {
                dialogs().message(QStringLiteral("Ohne das Datenbankkennwort kann die Praxis \"%1\" nicht geöffnet "
                                                 "werden.")
                                      .arg(Prog().PracticeName),
                                  DialogIcon::Warning);
                return false;
            }
        }
    }
}

// Returns false without touching the current practice when no name is set or the data folder is
// missing; otherwise the current practice is closed first.
bool TdmData::OpenPractice(bool exclusive)
{
    TVKProg &p = Prog();
    if (p.PracticeName.isEmpty() || !p.DataFolderExists())
        return false;
    ClosePractice();
    p.ShowWait(p.PracticeName + QStringLiteral(" wird geöffnet"));
    const QString folder = PracticeFolder();
    MakeFolderWritable(folder);

    bool ok = connect(exclusive);
    if (ok) {
        // The upgrade works on the file through a connection of its own.
        DataBase.close();
        try {
            UpgradeThroughProgram host;
            PracticeUpgrade::AutoUpgrade(folder, p.DatabasePassword, host);
        } catch (const DbError &e) {
            p.HideWait();
            dialogs().message(e.message(), DialogIcon::Error);
            ok = false;
        }
        // The reconnect is skipped when the upgrade failed, so ok stays false.
        ok = ok && connect(exclusive);
    }
    if (ok) {
        try {
            // ReadOnly is updated only when every dataset opened.
            const bool readOnly = DataBase.isReadOnly();
            for (DbDataset *t : tables())
                t->open();
            p.ReadOnly = readOnly;
        } catch (const DbError &) {
            ok = false;
        }
    }
    // A failed open leaves no practice: everything is closed and the name cleared, so later code
    // does not treat the practice as selected.
    if (!ok) {
        ClosePractice();
        Beep();
        p.PracticeName.clear();
        p.HideWait();
        return false;
    }

    // Open must be set before the settings table is opened, because ClosePractice writes the
    // version stamp only while Open is true.
    DBStatus().Open = true;
    try {
        DBStatus().InvoiceCount = tbRechnungen->recordCount();
    } catch (const DbError &) {
        DBStatus().InvoiceCount = 0;
    }

    // Opened after the main connection so that it can share DataBase when it holds this practice.
    Options().OpenTable(folder, DBStatus().VersionMajor, DBStatus().VersionMinor);
    p.AdminPassword = Options().ReadString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"));
    p.FormsFolder = WithBackslash(folder) + Schema::formsFolderName() + QLatin1Char('/');
    ForceFolder(p.FormsFolder);
    // Each hook runs in its own try, so a database error in one is shown and the later hooks still
    // run; other exceptions are not caught here.
    for (const auto &hook : afterOpenHooks) {
        try {
            hook();
        } catch (const DbError &e) {
            dialogs().message(e.message(), DialogIcon::Error);
        }
    }

    // A missing index leaves the dataset in its natural order instead of failing the open; for
    // invoices a failing first() also drops the index.
    try {
        tbRechnungen->setIndexName(QStringLiteral("ixRechnungsdatum"));
        tbRechnungen->first();
    } catch (const DbError &) {
        tbRechnungen->setIndexName(QString());
    }
    try {
        tbLeistungen->setIndexName(QStringLiteral("ixPosition"));
    } catch (const DbError &) {
        tbLeistungen->setIndexName(QString());
    }
    const std::pair<DbDataset *, const char *> others[] = {
        {tbDiagnosen, "ixNummer"}, {tbsPatienten, "ixName"}, {tbsVersicherungen, "ixName"}, {tbsAerzte, "ixName"}};
    for (const auto &[table, index] : others) {
        try {
            table->setIndexName(QLatin1String(index));
        } catch (const DbError &) {
            table->setIndexName(QString());
        }
    }

    // The sample practice always gets this warning on opening.
    if (p.PracticeName == QStringLiteral("Musterpraxis")) {
        p.HideWait();
        TaskDialog d;
        d.title = p.ProgramTitle;
        d.icon = DialogIcon::Warning;
        d.instruction = QStringLiteral("Achtung Musterdaten!");
        d.content = QStringLiteral("Sie arbeiten zur Zeit mit <b>Musterdaten</b>. Verwenden Sie diese Praxis nur zu "
                                   "Übungszwecken.<br><br>Legen Sie vor der Eingabe von eigenen Daten eine eigene Praxis "
                                   "an.<br><br>(Menüpunkt:  Datei>Praxis auswählen>Neu...)");
        dialogs().task(d);
    }

    ProvideForms(folder);
    if (p.BirthdayNotice)
        ShowBirthdayNotice();
    p.HideWait();
    return true;
}

// Written only from ClosePractice while the practice is open; the date is today at midnight.
void TdmData::writeVersionStamp()
{
    TVKOptions &o = Options();
    const TVKProg &p = Prog();
    o.WriteString(QStringLiteral("DATEI"), QStringLiteral("Programm"), p.ProgramTitle);
    o.WriteString(QStringLiteral("DATEI"), QStringLiteral("Programmversion"), p.ProductVersion);
    o.WriteString(QStringLiteral("DATEI"), QStringLiteral("DBIndex"), p.PatientIndexName);
    o.WriteDateTime(QStringLiteral("DATEI"), QStringLiteral("Datum"), QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// Safe to call with nothing open; it keeps closing after a failure and returns false if any
// dataset or the connection failed to close.
bool TdmData::ClosePractice()
{
    bool ok = true;
    if (DBStatus().Open) {
        // The stamp must come before CloseTable, since the settings accessors write nothing once
        // the table is closed.
        writeVersionStamp();
        Options().CloseTable();
    }
    FlushAll();
    DBStatus().Open = false;
    for (DbDataset *t : tables()) {
        try {
            t->close();
        } catch (const DbError &) {
            ok = false;
        }
    }
    try {
        DataBase.close();
    } catch (const DbError &) {
        ok = false;
    }
    DBStatus().InvoiceCount = 0;
    return ok;
}

void TdmData::FlushAll()
{
    // Every committed change is on disk already (rollback journal, synchronous=FULL); what remains
    // in memory are unposted edit buffers, which are the user's to post or cancel.
}

// The current practice is closed first; cancelling the name dialog reopens it and returns false,
// while an unusable or existing name returns false with no practice open. Success lays down the
// files but opens nothing.
bool TdmData::NewPractice(const QString &proposedName)
{
    ClosePractice();
    const QString name = practiceWindows().askNewName(proposedName).trimmed();
    if (name.isEmpty()) {
        OpenPractice(false);
        return false;
    }
    if (!isUsablePracticeName(name)) {
        dialogs().message(QStringLiteral("Die Bezeichnung darf nicht mit einem Punkt beginnen und keines der Zeichen "
                                         "/ \\ : * ? \" < > | enthalten."),
                          DialogIcon::Warning);
        return false;
    }
    const QString folder = Prog().DataFolder + name + QLatin1Char('/');
    if (Schema::isPractice(folder)) {
        Beep();
        dialogs().message(QStringLiteral("Datenbank existiert bereits."), DialogIcon::Warning);
        return false;
    }
    return Schema::layDownPractice(folder);
}

void TdmData::SelectPractice()
{
    const QString chosen = practiceWindows().choose(Prog().DataFolder, [this] { return NewPractice(); });
    if (chosen.isEmpty())
        return;
    ClosePractice();
    Prog().PracticeName = chosen;
    // A chosen folder that holds no practice yet is laid down first; if that is cancelled or
    // fails, nothing is opened.
    if (!Schema::isPractice(PracticeFolder()) && !NewPractice(chosen))
        return;
    Prog().PracticeName = chosen;
    OpenPractice(false);
}

// Does nothing while the invoice table is closed; an empty condition removes the filter without
// moving the current row, and the invoice count in DBStatus() follows the filter.
void TdmData::SetInvoiceFilter(const QString &condition, const QVariantMap &params)
{
    if (!tbRechnungen->isOpen())
        return;
    m_invoiceFilter = condition;
    tbRechnungen->setFilter(condition, params);
    if (!condition.isEmpty()) {
        tbRechnungen->first();
        tbRechnungen->refresh();
    }
    try {
        DBStatus().InvoiceCount = tbRechnungen->recordCount();
    } catch (const DbError &) {
        DBStatus().InvoiceCount = 0;
    }
}

// The practice is closed and stays closed; the rekey runs on a separate connection, and the stored
// password changes only when every step succeeded.
bool TdmData::ChangeDatabasePassword(const QString &newPassword)
{
    if (DBStatus().Open)
        ClosePractice();
    try {
        const QString path = Schema::databasePath(PracticeFolder());
        DbConnection c;
        c.open(path, DbConnection::fileIsEncrypted(path) ? Prog().DatabasePassword : QString());
        c.rekey(newPassword);
        c.close();
        Prog().DatabasePassword = newPassword;
        dialogs().message(QStringLiteral("Das Datenbank-Kennwort wurde geändert."), DialogIcon::Information);
        return true;
    } catch (const DbError &) {
        dialogs().message(QStringLiteral("Fehler beim Ändern des Datenbank-Kennworts"), DialogIcon::Error);
        return false;
    }
}

// First column of the first row, or an empty string when the connection is closed or no row
// matches.
QString TdmData::lookupText(const QString &sql, const QString &param, const QVariant &value)
{
    if (!DataBase.isOpen())
        return QString();
    DbQuery Qy(DataBase, sql);
    Qy.bind(param, value);
    return Qy.openFirst() ? Qy.asString(0) : QString();
}

// An empty name gives -1, a closed connection or an unknown name gives 0, so callers can tell a
// missing name from a failed lookup.
qint64 TdmData::lookupId(const QString &sql, const QString &name)
{
    if (name.isEmpty())
        return -1;
    if (!DataBase.isOpen())
        return 0;
    DbQuery Qy(DataBase, sql);
    Qy.bind(QStringLiteral("Name"), name);
    return Qy.openFirst() ? Qy.asInteger(0) : 0;
}

QString TdmData::InsurerName(qint64 id)
{
    return lookupText(QStringLiteral("SELECT Name FROM Versicherungen WHERE ID=:ID"), QStringLiteral("ID"), id);
}

QString TdmData::DoctorName(qint64 id)
{
    return lookupText(QStringLiteral("SELECT Name FROM Aerzte WHERE ID=:ID"), QStringLiteral("ID"), id);
}

qint64 TdmData::InsurerID(const QString &name)
{
    return lookupId(QStringLiteral("SELECT ID FROM Versicherungen WHERE Name=:Name"), name);
}

qint64 TdmData::DoctorID(const QString &name)
{
    return lookupId(QStringLiteral("SELECT ID FROM Aerzte WHERE Name=:Name"), name);
}

// The bound is read without regard to case ("min" works); anything other than MIN or MAX gives an
// invalid date.
QDate TdmData::InvoiceDateBound(const QString &bound)
{
    const QString which = bound.toUpper();
    if ((which != QStringLiteral("MIN") && which != QStringLiteral("MAX")) || !DataBase.isOpen())
        return QDate();
    DbQuery Qy(DataBase, which == QStringLiteral("MIN") ? QStringLiteral("SELECT MIN(Datum) AS XDatum FROM rechnungen")
                                                        : QStringLiteral("SELECT MAX(Datum) AS XDatum FROM rechnungen"));
    return Qy.openFirst() ? Qy.asDate("XDatum") : QDate();
}

// The Status condition keeps the first payment date when an invoice is cancelled twice; the result
// is true whether or not a row changed, e.g. for an unknown ID, and the dataset's before-post rule
// does not run on this SQL path.
bool TdmData::CancelInvoice(qint64 invoiceId)
{
    DbQuery Qy(DataBase, QStringLiteral("UPDATE rechnungen SET Status=:AStatus, ZahlbarBis=NULL, Zahlungdatum=:Datum "
                                        "WHERE (ID=:RGID) AND (Status<>:AStatus)"));
    Qy.bind(QStringLiteral("AStatus"), StatusIndex(QStringLiteral("ST")));
    Qy.bind(QStringLiteral("RGID"), invoiceId);
    Qy.bind(QStringLiteral("Datum"), QDate::currentDate());
    Qy.exec();
    return true;
}

// Does nothing until a handler has been set.
void TdmData::ShowBirthdayNotice()
{
    if (birthdayNotice)
        birthdayNotice();
}
