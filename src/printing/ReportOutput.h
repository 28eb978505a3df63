#pragma once

#include "printing/PreparedReport.h"

#include <QString>
#include <functional>

class QPrinter;

struct PdfOptions {
    QString title;
    QString subject;
    QString author;
    QString creator;
    int resolution = 1200;
    bool showDialog = false;      // ask for the file name, proposing the given path
    bool openAfterExport = false; // open the file with the desktop's PDF viewer
};

struct PrintOptions {
    int copies = 1;
    bool collate = false;
    bool showDialog = true;
};

// Output of prepared pages to PDF files and printers.
namespace ReportOutput {

// Writes the pages to a PDF file with its document information; fonts are embedded.
// False when the file cannot be written.
bool writePdf(const PreparedReport &report, const QString &path, const PdfOptions &options);

// The export as the preview windows offer it: asks for the file name when the options say so, writes
// the file (a failure is reported through the dialog service) and opens it when asked.
// Returns the file written; empty when cancelled or failed.
QString exportPdf(const PreparedReport &report, const QString &path, const PdfOptions &options);

// Asks for the printer and its settings; false when the user cancels. Tests replace it;
// nullptr restores the printer dialog.
using PrinterDialog = std::function<bool(QPrinter &printer)>;
void setPrinterDialog(PrinterDialog dialog);

// Prints onto the printer (a CUPS queue, or a file when the printer has an output file name).
// Uncollated copies print each page that many times in a row. False when cancelled or failed.
bool print(const PreparedReport &report, QPrinter &printer, const PrintOptions &options);

} // namespace ReportOutput
