#pragma once

#include "util/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TVKPraxis;

// How the practice settings dialog reaches the parts of the program that live beside or above this
// one. Start-up fills them in; a command whose member is unset is not offered. Tests replace them.
struct PracticeSettingsHooks {
    std::function<void()> exportPatients;                      // patient exchange file: export
    std::function<void()> importPatients;                      // patient exchange file: import command
    std::function<void()> exportInvoicesXls;                   // invoice export to a spreadsheet
    std::function<void()> exportInvoicesDbf;                   // invoice export to dBase
    std::function<void(QWidget *parent)> serviceCatalogue;     // the service catalogue for upkeep
    std::function<void(const QString &file)> editReport;       // report designer for a ".fr3" form
    std::function<void(const QString &file)> editLetterTemplate; // template editor for a ".stv" form
    // The lock of printed and cancelled invoices in the invoice editor (lifted with F6 for the run).
    std::function<void()> liftInvoiceLock;
    std::function<bool()> invoiceLockLifted;
    // Opens a folder in the desktop's file manager; unset uses the desktop's default handler.
    std::function<void(const QString &folder)> openFolder;
    // Runs the dialog modally; unset runs TfrmOptions. True when closed with "OK".
    std::function<bool(QWidget *parent)> runDialog;
};
PracticeSettingsHooks &practiceSettingsHooks();

// Main-menu "Praxisdaten...": the administrator gate, then the dialog. True when it was closed with
// "OK" (the settings were saved).
bool ShowPracticeSettings(QWidget *parent = nullptr);

// The rules of the practice settings dialog that do not need its window.
namespace PracticeOptions {
// A reminder fee as a plain number in the program's notation ("5", "2,5").
QString feeText(Money fee);
// A fee as typed; 0 when the text is not a number. Rounded to four decimals.
Money readFee(const QString &text);
// The billing kinds of the practice: "0=Standardpreis", "1=" + price group 1 ... "6=".
QStringList billingKinds(const TVKPraxis &praxis);
// "Praxisdaten  [" + practice name + "]".
QString caption(const QString &practiceName);
// The sample of the next automatic invoice number for a prefix and counter.
QString numberSample(const QString &prefix, int counter);
// The practice sign: the first of Praxisschild.wmf/.jpg/.bmp in the forms folder; empty when none.
QString practiceSign(const QString &practiceFolder);

struct Form {
    QString fileName;   // name in the forms folder
    bool report = false; // ".fr3" (else a ".stv" letter template)
};
// The "*.fr3" report templates of the folder, then its "*.stv" letter templates, each by name.
QList<Form> forms(const QString &formsFolder);

struct Statistics {
    qint64 patients = 0;
    qint64 documents = 0;
    qint64 invoices = 0;
};
// Counts of the open practice; zeros without one.
Statistics statistics();

// The information text of the form service.
QString formServiceText();
} // namespace PracticeOptions
