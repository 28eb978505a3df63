#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportTemplate.h"

#include <QString>
#include <optional>

struct QuickListRun;

// The fixed list layouts that are no templates: the patient lists by place, house doctor, insurer
// and turnover, and the invoice list of one patient. Composed in code with the report engine.
namespace QuickLists {

enum class Kind { ByPlace, ByDoctor, ByInsurer, ByTurnover, PatientInvoices };

// The kind of a print job name ("Patientenliste nach Orten" ...); nullopt for any other job.
std::optional<Kind> kindOf(const QString &job);
// The list's title as printed ("Patienten nach Orten" ... "Rechnungsübersicht").
QString title(Kind kind);

// The layout of a list: texts are expressions the list itself answers while composing.
ReportTemplate layout(Kind kind);

// Composes the list over the run's query into prepared pages (cleared first).
void compose(Kind kind, const QuickListRun &run, PreparedReport &out);

// What the print jobs call: composes the list and shows it in the quick-list preview.
void show(const QuickListRun &run);

} // namespace QuickLists

// Hands the quick lists of the print jobs to this module; call once at start-up.
void installQuickLists();
