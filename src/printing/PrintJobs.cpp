/*
 * Runs the print jobs. Each job turns a job name or a dialog selection into a JobSql (SQL text
 * plus named bound values), opens it on the shared database, and hands the rows to a TfrmPreviewFR
 * window or to the quickList hook, closing the query afterwards. Dialogs and quick lists are
 * reached through printJobHooks() first, falling back to the program's own dialogs, so tests can
 * replace them. printContext() holds the main window's current invoice and patient;
 * ShowPrintChooser overwrites it before RunJob dispatches by name. The SQL builders only assemble
 * text and binds; only idByName and invoiceDateBound touch the database.
 */
#include "printing/PrintJobs.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "db/DbError.h"
#include "db/DbQuery.h"
#include "db/TdmData.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "printing/DbReportDatasets.h"
#include "printing/ReportVariables.h"
#include "printing/PrintDialogs.h"
#include "printing/TfrmPreviewFR.h"

#include <QFileInfo>

// Function-local static, created on first use, so there is one hook set for the whole program.
// Start-up or tests must assign its members before any job runs.
PrintJobHooks &printJobHooks()
{
    static PrintJobHooks hooks;
    return hooks;
}

// One shared context for the program. Jobs read invoiceId and patientId as the last
// ShowPrintChooser(parent, context) stored them, or the -1 defaults if no call has stored any.
PrintContext &printContext()
{
    static PrintContext context;
    return context;
}

void JobSql::bindTo(DbQuery &query) const
{
    // Binds in list order. Each name must match a ":name" placeholder in sql, which is why every
    // builder appends the placeholder text and its bind together.
    for (const auto &[name, value] : binds)
        query.bind(name, value);
}

namespace PrintJobs {

namespace {

// Messages shown when a job's query returns no rows.
const QString NoInvoices = QStringLiteral("Es sind keine Rechnungen vorhanden.");
const QString NoPatients = QStringLiteral("Es sind keine passenden Patienten vorhanden.");
const QString NoPatientEntries = QStringLiteral("Es sind keine Einträge im Patientenverzeichnis vorhanden.");
// Link target placed in CheckTemplate's missing-template message.
const QString FormServiceAddress = QStringLiteral("https://www.tarvik-software.de/formularservice");

// Opens the job's query; an engine error is shown with its own text and counts as no rows.
bool openJobQuery(DbQuery &query, const JobSql &job, bool reportErrors = true)
{
    try {
        // Binding comes after prepare because the bind names refer to placeholders in the prepared
        // text.
        query.prepare(job.sql);
        job.bindTo(query);
        query.open();
        return true;
    } catch (const DbError &e) {
        // With reportErrors false, nothing is shown here and the caller decides what to say.
        if (reportErrors)
            dialogs().message(e.message(), DialogIcon::Error);
        return false;
    }
}

// Runs the query and tells when it holds nothing; true when there are rows to print.
bool openWithRows(DbQuery &query, const JobSql &job, const QString &noneMessage, bool reportErrors = true)
{
    // An engine error and an empty result take the same branch. With reportErrors set, an error
    // therefore shows two messages: the engine text, then noneMessage.
    if (openJobQuery(query, job, reportErrors) && !query.eof())
        return true;
    dialogs().message(noneMessage);
    return false;
}

void runList(DbQuery &query, const QString &builtinName)
{
    // Wraps the open query as the dataset "Dataset1" that the built-in layouts read. ShowList
    // works on the open query, so the close can only come after it returns.
    DbQueryReportAdapter rows(query, QStringLiteral("Dataset1"));
    TfrmPreviewFR window;
    window.ShowList(&rows, builtinName);
    query.close();
}

void runQuickList(const QuickListRun &run)
{
    // Quick lists have no template; the hook draws them from the open query. Without a hook, every
    // quick-list job ends in the not-available message, even when its query found rows.
    if (printJobHooks().quickList) {
        printJobHooks().quickList(run);
        return;
    }
    dialogs().message(QStringLiteral("Diese Liste ist in dieser Programmversion nicht verfügbar."), DialogIcon::Information);
}

void quickList(const QString &job, const QString &sql, const QString &noneMessage)
{
    DbQuery query(dmData().DataBase);
    // The query lives only for this call, so the hook must finish with run.query before it
    // returns.
    if (openWithRows(query, {sql, {}}, noneMessage))
        runQuickList({job, &query, {}});
}

void journal(bool overview)
{
    // The hook's dialog is used when set, otherwise the program's own. A cancel (nullopt) ends the
    // job without a message.
    std::optional<JournalSelection> s = (printJobHooks().journalDialog ? printJobHooks().journalDialog(overview) : RunJournalDialog(overview));
    if (!s)
        return;
    const JobSql sql = journalSql(*s, overview);
    DbQuery query(dmData().DataBase);
    if (!openWithRows(query, sql, NoInvoices))
        return;
    // The total leaves cancelled invoices out, while the list shows them in brackets.
    Money sum;
    // The column differs by mode. The overview groups by status and sums into "Summe", while the
    // journal reads each row's "Rechnungsbetrag". Example: overview rows (status 1, 100) and
    // (status 9, 40) give a total of 100.
    const QString amount = overview ? QStringLiteral("Summe") : QStringLiteral("Rechnungsbetrag");
    // This walks the query to its end before runList hands the same query to the preview.
    for (; !query.eof(); query.next())
        if (query.asInteger(QStringLiteral("Status")) != 9)
            sum += query.asMoney(amount);
    // Total and title go into Selection() before runList, because the list is composed inside that
    // call.
    Selection().Rechnungssumme = sum;
    Selection().Titel = journalTitle(*s, overview);
    runList(query, overview ? QStringLiteral("FR3_Rechnungsuebersicht") : QStringLiteral("FR3_Rechnungsjournal"));
}

void birthdayCalendar()
{
    const int thisYear = QDate::currentDate().year();
    // The current year is offered as the default. calendarYear falls back to it when the answer is
    // cancelled or not a number.
    const int year = calendarYear(
        dialogs().input(QStringLiteral("Geburtstagskalender"), QStringLiteral("Kalenderjahr "), QString::number(thisYear)),
        thisYear);
    // The year is stored before the query, so the layout and the bound :Jahr use the same value.
    Selection().Jahr = year;
    DbQuery query(dmData().DataBase);
    // Errors are not reported by openJobQuery; this job shows its own single error message
    // instead.
    if (!openJobQuery(query, birthdaySql(year), false)) {
        dialogs().message(QStringLiteral("Fehler beim Erstellen des Geburtstagskalenders"), DialogIcon::Error);
        return;
    }
    if (query.eof()) {
        dialogs().message(QStringLiteral("Es sind keine passenden Einträge vorhanden."));
        return;
    }
    runList(query, QStringLiteral("FR3_Geburtstagskalender"));
}

void invoicesWithSelection()
{
    const PrintContext &context = printContext();
    // The dialog receives the current invoice number, while Kind::Current later binds the current
    // invoice ID from the same context.
    std::optional<InvoiceSelection> s = (printJobHooks().invoiceDialog ? printJobHooks().invoiceDialog(context.invoiceNumber) : RunInvoiceDialog(context.invoiceNumber));
    if (!s)
        return;
    DbQuery query(dmData().DataBase);
    // An engine error and an empty result share one message here.
    if (!openJobQuery(query, invoiceSql(*s, context.invoiceId), false) || query.eof()) {
        dialogs().message(QStringLiteral("Es sind keine passenden Rechnungen vorhanden."));
        return;
    }
    // The template is checked only after rows are found, so a missing template is reported only
    // when there is something to print.
    if (!CheckTemplate(s->templateName))
        return;
    DbQueryReportAdapter rows(query, QStringLiteral("Dataset1"));
    TfrmPreviewFR window;
    window.ShowInvoiceBatch(&rows, QStringLiteral("Rechnungen "), TemplatePath(s->templateName));
    query.close();
}

void patientFormWithSelection(const QString &name)
{
    // Here the template is checked before the dialog, so no selection is asked for a form that
    // cannot print.
    if (!CheckTemplate(name))
        return;
    std::optional<PatientSelection> s = (printJobHooks().patientDialog ? printJobHooks().patientDialog(name) : RunPatientFormDialog(name));
    if (!s)
        return;
    // Empty names skip the lookup. A name without a match yields 0, which patientSql still binds
    // as the filter value.
    const qint64 doctor = s->doctor.isEmpty() ? 0 : doctorIdByName(s->doctor);
    const qint64 insurer = s->insurer.isEmpty() ? 0 : insurerIdByName(s->insurer);
    DbQuery query(dmData().DataBase);
    if (!openWithRows(query, patientSql(*s, printContext().patientId, doctor, insurer), NoPatients))
        return;
    DbQueryReportAdapter rows(query, QStringLiteral("Dataset1"));
    TfrmPreviewFR window;
    window.ShowPatientForm(&rows, QStringLiteral("Formular "), TemplatePath(name));
    query.close();
}

qint64 idByName(const char *table, const QString &name)
{
    try {
        // Only the fixed table names passed by doctorIdByName and insurerIdByName are written into
        // the text; the user's name is bound. Having no row or an engine error both give 0.
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT ID FROM %1 WHERE Name=:Name").arg(QLatin1String(table)));
        q.bind(QStringLiteral("Name"), name);
        return q.openFirst() ? q.asInteger(QStringLiteral("ID")) : 0;
    } catch (const DbError &) {
        return 0;
    }
}

QDate invoiceDateBound(const char *function)
{
    try {
        // function is "MIN" or "MAX" from dateMenuRange. An empty table or an engine error gives a
        // null QDate.
        DbQuery q(dmData().DataBase, QStringLiteral("SELECT %1(Datum) AS XDatum FROM rechnungen").arg(QLatin1String(function)));
        return q.openFirst() ? q.asDate(QStringLiteral("XDatum")) : QDate();
    } catch (const DbError &) {
        return QDate();
    }
}

// The practitioner, status and payment lines shared by journal and overview.
void addInvoiceFilters(JobSql &job, const JournalSelection &s, bool overview)
{
    // The dates are always bound. Practitioner and status filters are added only when they are 0
    // or above, since -1 means all.
    job.binds << qMakePair(QStringLiteral("ADatum"), QVariant(s.from)) << qMakePair(QStringLiteral("EDatum"), QVariant(s.to));
    if (s.practitioner >= 0) {
        job.sql += QStringLiteral(" AND (BehandlerID=:BehandlerID)");
        job.binds << qMakePair(QStringLiteral("BehandlerID"), QVariant(s.practitioner));
    }
    if (s.status >= 0) {
        job.sql += QStringLiteral(" AND (Status=:Status)");
        job.binds << qMakePair(QStringLiteral("Status"), QVariant(s.status));
    }
    // The payment filter applies to the journal only. Payment 1 keeps Zahlungsart=1, 2 keeps every
    // other value, and 0 adds nothing.
    if (!overview && s.payment == 1)
        job.sql += QStringLiteral(" AND (Zahlungsart=1)");
    else if (!overview && s.payment == 2)
        job.sql += QStringLiteral(" AND (Zahlungsart<>1)");
}

} // namespace

const QList<QPair<QString, QStringList>> &chooserEntries()
{
    // Groups and entries appear in the chooser in this order. The entry texts are the job names
    // that RunJob dispatches on.
    static const QList<QPair<QString, QStringList>> entries = {
        {QStringLiteral("Rechnungen"),
         {QStringLiteral("Rechnungen drucken"), QStringLiteral("Rechnungsjournal"), QStringLiteral("Rechnungsübersicht")}},
        {QStringLiteral("Patienten"),
         {QStringLiteral("Patientenkarteikarte"), QStringLiteral("Rechnungsübersicht Patient"),
          QStringLiteral("Patienten Adressenliste"), QStringLiteral("Patienten Namenliste"),
          QStringLiteral("Patienten Checkliste"), QStringLiteral("Patientenliste nach Orten"),
          QStringLiteral("Patientenliste nach Hausärzten"), QStringLiteral("Patientenliste nach Versicherungen"),
          QStringLiteral("Patientenliste nach Umsatz"), QStringLiteral("Geburtstagskalender"),
          QStringLiteral("Adressetiketten (Etikettendrucker)"), QStringLiteral("Adressetiketten (DIN A4-Bogen)")}},
        {QStringLiteral("Praxis"),
         {QStringLiteral("Leistungsverzeichnis A"), QStringLiteral("Leistungsverzeichnis B"),
          QStringLiteral("Diagnosenverzeichnis"), QStringLiteral("Versicherungsverzeichnis"),
          QStringLiteral("Ärzteverzeichnis")}},
    };
    return entries;
}

bool ShowPrintChooser(QWidget *parent)
{
    // Returns true whenever a job was chosen, even if that job then found no rows or no template.
    const std::optional<QString> job = (printJobHooks().chooser ? printJobHooks().chooser(parent) : RunPrintChooser(parent));
    if (!job)
        return false;
    RunJob(*job, true);
    return true;
}

bool ShowPrintChooser(QWidget *parent, const PrintContext &context)
{
    // Overwrites the shared context for this job and every later one, until the next call.
    printContext() = context;
    return ShowPrintChooser(parent);
}

void RunJob(const QString &name, bool /*preview: every caller asks for the preview*/)
{
    static const QStringList catalogues = {QStringLiteral("Leistungsverzeichnis A"), QStringLiteral("Leistungsverzeichnis B"),
                                           QStringLiteral("Diagnosenverzeichnis"), QStringLiteral("Versicherungsverzeichnis"),
                                           QStringLiteral("Ärzteverzeichnis")};
    // Catalogues are tested first, then the fixed names. Any other name falls through to
    // patientFormWithSelection, so "Patientenkarteikarte", "Patienten Adressenliste" or a
    // misspelled name is treated as a template name, and CheckTemplate reports it if missing.
    if (catalogues.contains(name))
        PrintCatalogueList(name);
    else if (name == QStringLiteral("Rechnungsjournal"))
        journal(false);
    else if (name == QStringLiteral("Rechnungsübersicht"))
        journal(true);
    else if (name == QStringLiteral("Geburtstagskalender"))
        birthdayCalendar();
    else if (name == QStringLiteral("Rechnungsübersicht Patient"))
        PrintPatientInvoices(printContext().patientId);
    else if (name == QStringLiteral("Patientenliste nach Orten"))
        quickList(name, QStringLiteral("SELECT * FROM patienten ORDER BY Ort,Strasse,Name,Vorname"), NoPatientEntries);
    else if (name == QStringLiteral("Patientenliste nach Hausärzten"))
        quickList(name,
                  QStringLiteral("SELECT p.ID,p.Name,p.Vorname,p.Geburtsdatum,p.Geschlecht,p.Strasse,p.PLZ,p.Ort,p.HausarztID,"
                                 " a.Name AS Hausarzt FROM Patienten p JOIN Aerzte a ON (p.HausarztID=a.ID)"
                                 " ORDER BY Hausarzt, p.Name, p.Vorname"),
                  NoPatientEntries);
    else if (name == QStringLiteral("Patientenliste nach Versicherungen"))
        quickList(name,
                  QStringLiteral("SELECT p.ID,p.Name,p.Vorname,p.Geburtsdatum,p.Geschlecht,p.Strasse,p.PLZ,p.Ort,p.KrankenkasseID,"
                                 " v.Name AS Versicherung FROM Patienten p JOIN Versicherungen v ON (p.KrankenkasseID=v.ID)"
                                 " ORDER BY Versicherung,p.Name,p.Vorname"),
                  NoPatientEntries);
    else if (name == QStringLiteral("Patientenliste nach Umsatz"))
        quickList(name,
                  QStringLiteral("SELECT p.ID, p.Name, p.Vorname, r.PatientID, SUM(r.Rechnungsbetrag) AS Umsatz"
                                 " FROM Patienten p JOIN Rechnungen r ON (p.ID=r.PatientID)"
                                 " GROUP BY r.PatientID ORDER BY Umsatz DESC, p.Name, p.Vorname"),
                  NoPatientEntries);
    else if (name == QStringLiteral("Rechnungen drucken"))
        invoicesWithSelection();
    else
        patientFormWithSelection(name);
}

void PrintInvoice(qint64 invoiceId, const QString &templateName)
{
    // Only the template is checked here; the window loads the invoice itself by its ID.
    if (!CheckTemplate(templateName))
        return;
    TfrmPreviewFR window;
    window.ShowInvoice(templateName, TemplatePath(templateName), invoiceId);
}

void PrintRecordForm(const QString &templateName, bool, std::optional<qint64> patientId)
{
    // patientId may be nullopt, for a form printed without a patient.
    if (!CheckTemplate(templateName))
        return;
    TfrmPreviewFR window;
    window.ShowRecordForm(QStringLiteral("Formular "), TemplatePath(templateName), patientId);
}

void PrintPatientForm(const QString &templateName, bool, qint64 patientId)
{
    if (!CheckTemplate(templateName))
        return;
    DbQuery query(dmData().DataBase);
    const JobSql sql{QStringLiteral("SELECT * FROM Patienten WHERE ID=:ID"), {{QStringLiteral("ID"), patientId}}};
    // The open is quiet, so an engine error ends the job without a message, while an empty result
    // shows NoPatients.
    if (!openJobQuery(query, sql, false))
        return;
    if (query.eof()) {
        dialogs().message(NoPatients);
        return;
    }
    DbQueryReportAdapter rows(query, QStringLiteral("Dataset1"));
    TfrmPreviewFR window;
    window.ShowPatientForm(&rows, QStringLiteral("Formular "), TemplatePath(templateName));
    query.close();
}

void PrintPatientWindowForm(const QString &form, qint64 patientId)
{
    // Only this exact name becomes a record form; every other name goes to PrintPatientForm.
    if (form == QStringLiteral("Behandlungsbescheinigung"))
        PrintRecordForm(form, true, patientId);
    else
        PrintPatientForm(form, true, patientId);
}

void PrintCatalogueList(const QString &job)
{
    QString builtin, none;
    const JobSql sql = catalogueSql(job, &builtin, &none);
    // Unknown job names get empty SQL, and the job ends silently; builtin and none stay empty
    // then.
    if (sql.sql.isEmpty())
        return;
    DbQuery query(dmData().DataBase);
    // The insurer list ends silently at an engine error.
    const bool quiet = job == QStringLiteral("Versicherungsverzeichnis");
    if (!openJobQuery(query, sql, !quiet)) {
        if (!quiet)
            dialogs().message(none);
        return;
    }
    if (query.eof()) {
        dialogs().message(none);
        return;
    }
    runList(query, builtin);
}

void PrintPatientInvoices(qint64 patientId)
{
    // Loads the record that Patient() returns. It must run before Patient() is read for the header
    // lines below.
    FillPatientRecord(patientId);
    const JobSql sql{QStringLiteral("SELECT r.*, p.* FROM Rechnungen r JOIN Patienten p ON (r.PatientID=p.ID)"
                                    " WHERE r.PatientID=:PatientID ORDER BY r.Datum DESC, r.Rechnungsnummer"),
                     {{QStringLiteral("PatientID"), patientId}}};
    DbQuery query(dmData().DataBase);
    if (!openWithRows(query, sql, NoInvoices))
        return;
    const TVKPatient &p = Patient();
    QString recipient = p.FieldValue(QStringLiteral("Empfaenger"));
    // Each line break of the recipient becomes "\n\r" in the quick list header.
    recipient.replace(QStringLiteral("\n"), QStringLiteral("\n\r"));
    const QString sex = p.Geschlecht.toLower();
    // The header lines are, in order: patient number; name with birth date and lower-cased sex in
    // brackets; recipient; billing address. An invalid birth date leaves the date part empty.
    runQuickList({QStringLiteral("Rechnungsübersicht Patient"), &query,
                  {QStringLiteral("Patient-Nr.  ") + QString::number(patientId),
                   p.Vorname + QLatin1Char(' ') + p.Name + QStringLiteral(", geb. ")
                       + (p.Geburtsdatum.isValid() ? p.Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy")) : QString())
                       + QStringLiteral("  [") + sex + QLatin1Char(']'),
                   recipient, p.FieldValue(QStringLiteral("Rechnungsanschrift"))}});
}

QString TemplatePath(const QString &templateName)
{
    // Plain concatenation, so FormsFolder must end with a separator. For example, folder
    // ".../Formulare/" and name "Rechnung" give ".../Formulare/Rechnung.fr3".
    return Prog().FormsFolder + templateName + QStringLiteral(".fr3");
}

bool CheckTemplate(const QString &templateName)
{
    const QString path = TemplatePath(templateName);
    // isFile() means a directory of that name also counts as missing.
    if (QFileInfo(path).isFile())
        return true;
    TaskDialog d;
    d.title = Prog().ProgramTitle;
    d.icon = DialogIcon::Warning;
    d.instruction = QStringLiteral("Formular nicht vorhanden");
    // The content is rich text, so the file name is HTML-escaped before insertion.
    d.content = QStringLiteral("<B>Das zum Drucken benötigte Formular wurde nicht gefunden<BR><BR><B>")
        + QFileInfo(path).fileName().toHtmlEscaped() + QStringLiteral("</B><BR><BR>")
        + QStringLiteral("Bitte erstellen Sie die Formulare mit dem eingebauten Formulareditor selbst "
                         "(Praxisdaten>Formulare>Formulare bearbeiten) oder wenden Sie sich an den TVK Formularservice ")
        + QStringLiteral("<a href=\"%1\">%1</a>").arg(FormServiceAddress);
    dialogs().task(d);
    return false;
}

JobSql catalogueSql(const QString &job, QString *builtinName, QString *noneMessage)
{
    // Writes both out-parameters, so callers must pass non-null pointers.
    auto set = [&](const char *builtin, const QString &none) {
        *builtinName = QString::fromLatin1(builtin);
        *noneMessage = none;
    };
    const QString services = QStringLiteral(
        "SELECT *, CAST(ROUND(Preis*Faktor) AS INTEGER) AS Rechnungsbetrag FROM Leistungen WHERE Aktiv=1"
        " ORDER BY Gruppe,POSNR,Nummer");
    // A and B share one query; only the built-in layout differs, chosen by the trailing 'B'.
    if (job == QStringLiteral("Leistungsverzeichnis A") || job == QStringLiteral("Leistungsverzeichnis B")) {
        set(job.endsWith(QLatin1Char('B')) ? "FR3_Verzeichnis_Leistungen_B" : "FR3_Verzeichnis_Leistungen",
            QStringLiteral("Es sind keine Einträge im Leistungsverzeichnis vorhanden."));
        return {services, {}};
    }
    if (job == QStringLiteral("Diagnosenverzeichnis")) {
        set("FR3_Verzeichnis_Diagnosen", QStringLiteral("Es sind keine Einträge im Diagnosenverzeichnis vorhanden."));
        return {QStringLiteral("SELECT * FROM Diagnosen WHERE Aktiv=1 ORDER BY Gruppe,Nummer"), {}};
    }
    if (job == QStringLiteral("Versicherungsverzeichnis")) {
        set("FR3_Verzeichnis_Versicherungen", QStringLiteral("Es sind keine Einträge im Versicherungsverzeichnis vorhanden."));
        return {QStringLiteral("SELECT * FROM Versicherungen ORDER BY Name"), {}};
    }
    if (job == QStringLiteral("Ärzteverzeichnis")) {
        set("FR3_Verzeichnis_Aerzte", QStringLiteral("Es sind keine Einträge im Ärzteverzeichnis vorhanden."));
        return {QStringLiteral("SELECT * FROM Aerzte ORDER BY Name"), {}};
    }
    // An empty JobSql tells PrintCatalogueList that the job is unknown.
    return {};
}

JobSql journalSql(const JournalSelection &s, bool overview)
{
    JobSql job;
    // The overview yields one row per status with the summed amount; the journal yields every
    // invoice row.
    job.sql = overview ? QStringLiteral("SELECT Status, SUM(Rechnungsbetrag) AS Summe FROM Rechnungen")
                       : QStringLiteral("SELECT * FROM Rechnungen");
    job.sql += QStringLiteral(" WHERE (Datum BETWEEN :ADatum AND :EDatum)");
    addInvoiceFilters(job, s, overview);
    // GROUP BY and ORDER BY must follow every WHERE filter, so they are appended last.
    job.sql += overview ? QStringLiteral(" GROUP BY Status ORDER BY Status") : QStringLiteral(" ORDER BY Datum,Rechnungsnummer");
    return job;
}

QString journalTitle(const JournalSelection &s, bool overview)
{
    const auto date = [](const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    // Example: both dates valid, practitioner 2 named X and payment 1 give "dd.MM.yyyy -
    // dd.MM.yyyy  X  [Barzahlung]". Invalid dates leave empty parts around " - ".
    QString title = date(s.from) + QStringLiteral(" - ") + date(s.to);
    if (s.practitioner >= 0)
        title += QStringLiteral("  ") + s.practitionerName;
    if (s.status >= 0)
        title += QStringLiteral("  [") + s.statusText + QLatin1Char(']');
    if (!overview && s.payment == 1)
        title += QStringLiteral("  [Barzahlung]");
    else if (!overview && s.payment == 2)
        title += QStringLiteral(" [Überweisung]");
    return title;
}

JobSql invoiceSql(const InvoiceSelection &s, qint64 currentInvoiceId)
{
    // "ID IS NOT NULL" gives a WHERE clause to which every case appends " AND ..." without
    // checking whether one exists. Unprinted selects Druck=0.
    JobSql job{QStringLiteral("SELECT * FROM rechnungen WHERE ID IS NOT NULL"), {}};
    switch (s.kind) {
    case InvoiceSelection::Kind::Current:
        job.sql += QStringLiteral(" AND ID=:ID");
        job.binds << qMakePair(QStringLiteral("ID"), QVariant(currentInvoiceId));
        break;
    case InvoiceSelection::Kind::Unprinted:
        job.sql += QStringLiteral(" AND Druck=0");
        break;
    case InvoiceSelection::Kind::ByDate:
        job.sql += QStringLiteral(" AND (Datum BETWEEN :ADatum AND :EDatum)");
        job.binds << qMakePair(QStringLiteral("ADatum"), QVariant(s.from)) << qMakePair(QStringLiteral("EDatum"), QVariant(s.to));
        break;
    case InvoiceSelection::Kind::ByNumber:
        // Invoice numbers are compared as texts (R10 before R9).
        if (!s.numberFrom.isEmpty()) {
            job.sql += QStringLiteral(" AND Rechnungsnummer>=:NrVon");
            job.binds << qMakePair(QStringLiteral("NrVon"), QVariant(s.numberFrom));
        }
        if (!s.numberTo.isEmpty()) {
            job.sql += QStringLiteral(" AND Rechnungsnummer<=:NrBis");
            job.binds << qMakePair(QStringLiteral("NrBis"), QVariant(s.numberTo));
        }
        break;
    }
    job.sql += QStringLiteral(" ORDER BY Rechnungsnummer");
    return job;
}

JobSql patientSql(const PatientSelection &s, qint64 currentPatientId, qint64 doctorId, qint64 insurerId)
{
    // Same base clause as invoiceSql, so each filter below only appends " AND ...". Female and
    // Male bind "W" and "M".
    JobSql job{QStringLiteral("SELECT * FROM Patienten WHERE ID IS NOT NULL"), {}};
    auto add = [&job](const QString &line, const QString &name, const QVariant &value) {
        job.sql += line;
        job.binds << qMakePair(name, value);
    };
    switch (s.group) {
    case PatientSelection::Group::All: break;
    case PatientSelection::Group::Current: add(QStringLiteral(" AND ID=:Aktuell"), QStringLiteral("Aktuell"), currentPatientId); break;
    case PatientSelection::Group::Female: add(QStringLiteral(" AND Geschlecht=:Geschlecht"), QStringLiteral("Geschlecht"), QStringLiteral("W")); break;
    case PatientSelection::Group::Male: add(QStringLiteral(" AND Geschlecht=:Geschlecht"), QStringLiteral("Geschlecht"), QStringLiteral("M")); break;
    }
    // Optional bounds are added only when set. An empty place, doctor or insurer adds no filter,
    // whatever ID the caller passed.
    if (s.idFrom)
        add(QStringLiteral(" AND ID>=:IDVon"), QStringLiteral("IDVon"), *s.idFrom);
    if (s.idTo)
        add(QStringLiteral(" AND ID<=:IDBis"), QStringLiteral("IDBis"), *s.idTo);
    if (!s.place.isEmpty())
        add(QStringLiteral(" AND Ort=:Ort"), QStringLiteral("Ort"), s.place);
    if (!s.doctor.isEmpty())
        add(QStringLiteral(" AND HausarztID=:HausarztID"), QStringLiteral("HausarztID"), doctorId);
    if (!s.insurer.isEmpty())
        add(QStringLiteral(" AND KrankenkasseID=:KrankenkasseID"), QStringLiteral("KrankenkasseID"), insurerId);
    if (s.birthYear)
        add(QStringLiteral(" AND YEAR(Geburtsdatum)=:Geburtsjahr"), QStringLiteral("Geburtsjahr"), *s.birthYear);
    if (s.priceGroup)
        add(QStringLiteral(" AND Abrechnungsart=:Abrechnungsart"), QStringLiteral("Abrechnungsart"), *s.priceGroup);
    job.sql += QStringLiteral(" ORDER BY Name,Vorname");
    return job;
}

JobSql birthdaySql(int year)
{
    // Monat and Monatname both hold the month number. ":Jahr - YEAR(...)" is the age reached in
    // the chosen year: birth year Y and chosen year Y+40 give 40.
    return {QStringLiteral("SELECT Name, Vorname, Geburtsdatum, YEAR(Geburtsdatum) AS Jahr, MONTH(Geburtsdatum) AS Monat,"
                           " MONTH(Geburtsdatum) AS Monatname, DAY(Geburtsdatum) AS Tag,"
                           " :Jahr - YEAR(Geburtsdatum) AS GebInKalenderjahr"
                           " FROM Patienten WHERE (Geburtsdatum IS NOT NULL) ORDER BY Monat, Tag"),
            {{QStringLiteral("Jahr"), year}}};
}

int calendarYear(const std::optional<QString> &answer, int currentYear)
{
    if (!answer)
        return currentYear;
    // Example: " 42 " is trimmed to 42; "abc" or a cancel returns currentYear.
    bool ok = false;
    const int year = answer->trimmed().toInt(&ok);
    return ok ? year : currentYear;
}

qint64 doctorIdByName(const QString &name)
{
    return idByName("Aerzte", name);
}

qint64 insurerIdByName(const QString &name)
{
    return idByName("Versicherungen", name);
}

std::optional<QPair<QDate, QDate>> dateMenuRange(const QString &entry, const QDate &today)
{
    const int y = today.year();
    if (entry == QStringLiteral("Heute"))
        return qMakePair(today, today);
    if (entry == QStringLiteral("Woche")) {
        // The current calendar week, Monday to Sunday.
        const QDate from = today.addDays(1 - today.dayOfWeek());
        return qMakePair(from, from.addDays(6));
    }
    if (entry == QStringLiteral("Monat")) {
        const QDate first(y, today.month(), 1);
        // The first of next month minus one day gives the last day of any month, whether it has 28
        // or 31 days.
        return qMakePair(first, first.addMonths(1).addDays(-1));
    }
    if (entry == QStringLiteral("Jahr"))
        return qMakePair(QDate(y, 1, 1), QDate(y, 12, 31));
    auto quarter = [y](int q) {
        const QDate first(y, (q - 1) * 3 + 1, 1);
        return qMakePair(first, first.addMonths(3).addDays(-1));
    };
    if (entry == QStringLiteral("Quartal"))
        return quarter((today.month() - 1) / 3 + 1);
    for (int q = 1; q <= 4; ++q)
        if (entry == QString::number(q) + QStringLiteral(". Quartal"))
            return quarter(q);
    // "Alle" queries the invoice table twice. With no invoices, both dates are null. An unknown
    // entry returns nullopt.
    if (entry == QStringLiteral("Alle"))
        return qMakePair(invoiceDateBound("MIN"), invoiceDateBound("MAX"));
    return std::nullopt;
}

} // namespace PrintJobs
