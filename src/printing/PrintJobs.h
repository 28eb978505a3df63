#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class DbQuery;
class QWidget;

// The print jobs: each selects its data, picks its template and hands both to the preview window
// (TfrmPreviewFR). A job lives for one call and closes what it opened.

// What a journal or overview prints: the choices of TfrmPrintRechnungsjournal.
struct JournalSelection {
    QDate from;
    QDate to;
    int practitioner = -1;       // position after "<alle>" counted from 0 (as the editor stores it), -1: all
    QString practitionerName;
    int status = -1;             // status code, -1: all
    QString statusText;
    int payment = 0;             // 0 all, 1 "Barzahlung", 2 "Überweisung"
};

// What "Rechnungen drucken" prints: the choices of TfrmPrintRechnungen.
struct InvoiceSelection {
    enum class Kind { Current, Unprinted, ByDate, ByNumber };
    Kind kind = Kind::Current;
    QDate from;
    QDate to;
    QString numberFrom;
    QString numberTo;
    QString templateName = QStringLiteral("Rechnung");
};

// Which patients a patient form prints: the choices of TfrmPrintPatientFormular.
struct PatientSelection {
    enum class Group { All, Current, Female, Male };
    Group group = Group::All;
    std::optional<qint64> idFrom;
    std::optional<qint64> idTo;
    QString place;
    QString doctor;
    QString insurer;
    std::optional<int> birthYear;
    std::optional<int> priceGroup; // 0 to 6; none for "<Alle>"
};

// SQL text with its bound values; outside text is only ever bound, never written into the text.
struct JobSql {
    QString sql;
    QList<QPair<QString, QVariant>> binds;
    void bindTo(DbQuery &query) const;
};

// A quick list (fixed layout, not template-based) handed to whoever draws it: the job name, its
// opened query and, for a patient's invoices, the header lines.
struct QuickListRun {
    QString job;
    DbQuery *query = nullptr;
    QStringList header;
};

// The windows and lists the jobs reach; start-up may replace them, tests do. Unset dialog members
// run the program's own dialogs.
struct PrintJobHooks {
    std::function<std::optional<QString>(QWidget *parent)> chooser;
    std::function<std::optional<JournalSelection>(bool overview)> journalDialog;
    std::function<std::optional<InvoiceSelection>(const QString &currentNumber)> invoiceDialog;
    std::function<std::optional<PatientSelection>(const QString &job)> patientDialog;
    // The quick lists; unset, such a job tells that the list is not available.
    std::function<void(const QuickListRun &run)> quickList;
};
PrintJobHooks &printJobHooks();

// What the main window has selected when a job starts from the chooser.
struct PrintContext {
    qint64 invoiceId = -1;
    QString invoiceNumber;
    qint64 patientId = -1;
};
PrintContext &printContext();

namespace PrintJobs {

// The chooser's groups and entries, in order.
const QList<QPair<QString, QStringList>> &chooserEntries();

// The print chooser ("Drucken..." of the main window): runs the chosen job with preview. True when
// a job ran (the main window then refreshes its invoice list).
bool ShowPrintChooser(QWidget *parent = nullptr);
// The same with the main window's current invoice and patient, which the jobs offer or print.
bool ShowPrintChooser(QWidget *parent, const PrintContext &context);

// Runs a job by its chooser name; any name that is no built-in job is a patient form of that name.
void RunJob(const QString &name, bool preview = true);

// One invoice or reminder ("Rechnung", "Rechnung B", "Rechnung C", "Mahnung 1" ...).
void PrintInvoice(qint64 invoiceId, const QString &templateName);
// Treatment certificate and prescriptions: a form for one patient or none.
void PrintRecordForm(const QString &templateName, bool preview, std::optional<qint64> patientId);
// A patient form for one patient ("Patientenkarteikarte", "Adressetiketten (Etikettendrucker)").
void PrintPatientForm(const QString &templateName, bool preview, qint64 patientId);
// Catalogue lists by job name ("Leistungsverzeichnis A" ... "Ärzteverzeichnis"); this is what
// catalogueWindows().printList runs.
void PrintCatalogueList(const QString &job);
// The quick list of one patient's invoices.
void PrintPatientInvoices(qint64 patientId);
// The patient window's forms: "Behandlungsbescheinigung" as a record form, any other
// ("Patientenkarteikarte", "Adressetiketten (Etikettendrucker)") as a patient form for that patient.
void PrintPatientWindowForm(const QString &form, qint64 patientId);

// forms folder + name + ".fr3"
QString TemplatePath(const QString &templateName);
// Reports a missing template ("Formular nicht vorhanden"); true when the file is there.
bool CheckTemplate(const QString &templateName);

// The jobs' selections, separated from running them.
JobSql catalogueSql(const QString &job, QString *builtinName, QString *noneMessage);
JobSql journalSql(const JournalSelection &s, bool overview);
QString journalTitle(const JournalSelection &s, bool overview);
JobSql invoiceSql(const InvoiceSelection &s, qint64 currentInvoiceId);
JobSql patientSql(const PatientSelection &s, qint64 currentPatientId, qint64 doctorId, qint64 insurerId);
JobSql birthdaySql(int year);
// The birthday calendar's year as typed: the current year when it is not a number or cancelled.
int calendarYear(const std::optional<QString> &answer, int currentYear);
// Doctor and insurer number by exact name; 0 when there is none.
qint64 doctorIdByName(const QString &name);
qint64 insurerIdByName(const QString &name);

// The date menus of the selection dialogs: "Heute", "Woche", "Monat", "Jahr", "Quartal",
// "1. Quartal" ... "4. Quartal", "Alle" (first to last invoice date; null dates without invoices).
std::optional<QPair<QDate, QDate>> dateMenuRange(const QString &entry, const QDate &today);

} // namespace PrintJobs
