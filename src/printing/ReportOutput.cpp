/*
 * Writes prepared pages to PDF files and to printers, painting each page through ReportPainter
 * with a layout built from that page's own size and orientation. PDF output takes two passes.
 * QPdfWriter paints the pages and closes the file, then completePdf appends an incremental update
 * with a document information dictionary and an outline of one entry per page. Printing sets
 * copies and collation, optionally runs the replaceable printer dialog held in a function-local
 * static, then builds a list of page indices in print order and paints them.
 */
#include "printing/ReportOutput.h"

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "printing/ReportPainter.h"

#include <QDir>

#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

namespace {

// For example, a page stored as 297 x 210 with landscape set gives a 210 x 297 portrait size that
// Qt then turns. ExactMatch keeps the custom size from snapping to a standard one, and zero
// margins put the painter's origin at the paper's corner.
QPageLayout layoutFor(const PreparedPage &page)
{
    // The page size is given portrait; landscape turns it.
    const QSizeF portrait = page.landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// PDF text string: UTF-16BE with byte order mark, as hex.
QByteArray pdfString(const QString &text)
{
    // Each UTF-16 code unit becomes four upper-case hex digits, so "Ab" yields <FEFF00410062>.
    QByteArray out("<FEFF");
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// The PDF writer knows only title and creator and writes no outline: an incremental update adds a
// full information dictionary and an outline with one entry per page, and points the catalog to it.
bool completePdf(const QString &path, const PdfOptions &o)
{
    // ReadWrite lets the same handle read the existing trailer and cross-reference data and later
    // append the update at the old end of file.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // Only the trailer and the few objects needed are read, not the whole file.
    const qint64 fileSize = f.size();
    const auto readAt = [&f](qint64 at, qint64 length) {
        return f.seek(at) ? QString::fromLatin1(f.read(length)) : QString();
    };
    // Only the last 4096 bytes, or the whole file if shorter, are searched; lastIndexOf takes the
    // final trailer in that window.
    const QString tail = readAt(qMax<qint64>(0, fileSize - 4096), 4096);
    const qsizetype trailerAt = tail.lastIndexOf(QLatin1String("trailer"));
    if (trailerAt < 0)
        return false;
    const QString trailer = tail.mid(trailerAt);
    const auto capture = [](const QString &in, const QString &pattern) {
        return QRegularExpression(pattern).match(in).captured(1);
    };
    // /Size is the next free object number and becomes the number of the new information
    // dictionary; startxref's offset is kept as /Prev so readers chain to the old table.
    const int size = capture(trailer, QStringLiteral("/Size\\s+(\\d+)")).toInt();
    const QString root = capture(trailer, QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    const QString prev = capture(trailer, QStringLiteral("startxref\\s+(\\d+)"));
    if (size <= 0 || root.isEmpty() || prev.isEmpty())
        return false;
    // Objects are found through the cross-reference table the writer made (one section from 0).
    const auto objectText = [&](const QString &number) -> QString {
        const qint64 xref = prev.toLongLong();
        // Only a table whose single subsection starts at object 0 is understood; its count bounds
        // the object numbers that can be looked up.
        const auto head = QRegularExpression(QStringLiteral("^xref\\s+0\\s+(\\d+)\\s*\\n")).match(readAt(xref, 64));
        const int n = number.toInt();
        if (!head.hasMatch() || n <= 0 || n >= head.captured(1).toInt())
            return QString();
        // Each entry is 20 bytes and begins with a 10-digit offset; e.g. object 3 after an 8-byte
        // header line is read at xref + 8 + 60.
        const qint64 at = readAt(xref + head.capturedLength(0) + qint64(n) * 20, 10).toLongLong();
        if (at <= 0 || at >= fileSize)
            return QString();
        // Read on until the object ends; the page list of a long report is long.
        QString object;
        // The window grows 4096, 16384, 65536 and so on until it holds endobj or reaches the end
        // of the file.
        for (qint64 chunk = 4096;; chunk *= 4) {
            object = readAt(at, chunk);
            if (object.contains(QLatin1String("endobj")) || at + chunk >= fileSize)
                break;
        }
        const qsizetype end = object.indexOf(QLatin1String("endobj"));
        // The expected object header must open the text, and the result stops before endobj so the
        // dictionary pattern can anchor at its end.
        if (end < 0 || !object.startsWith(number + QLatin1String(" 0 obj")))
            return QString();
        return object.left(end);
    };
    // Greedy and anchored at the end, this spans from the first << after obj to the object's last
    // >>, nested dictionaries included.
    const auto dictionary = QRegularExpression(QStringLiteral("obj\\s*(<<.*>>)\\s*$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const auto catalog = dictionary.match(objectText(root));
    const QString pagesRef = capture(catalog.captured(1), QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R"));
    const auto pagesObject = dictionary.match(objectText(pagesRef));
    // An existing /Outlines entry in the catalog makes the function give up instead of adding a
    // second outline.
    if (!catalog.hasMatch() || !pagesObject.hasMatch() || catalog.captured(1).contains(QLatin1String("/Outlines")))
        return false;
    QStringList pageObjects;
    // Page references are taken in order from the /Kids array of the catalog's page-tree object.
    const QString kids = capture(pagesObject.captured(1), QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    auto it = QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids);
    while (it.hasNext())
        pageObjects << it.next().captured(1);

    QByteArray update = "\n";
    QList<QPair<int, qint64>> offsets;
    // Each object's offset is recorded before it is appended: the old file size plus the update's
    // bytes so far, including the leading newline.
    const auto object = [&](int number, const QByteArray &body) {
        offsets.append({number, fileSize + update.size()});
        update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    // New objects are numbered from the old /Size; e.g. size 12 with 3 pages gives info 12,
    // outline root 13, items 14 to 16, and a new /Size of 17.
    const int info = size;
    const int outlines = size + 1;
    const int firstItem = size + 2;
    const int count = int(pageObjects.size());

    QByteArray infoBody = "<<\n";
    if (!o.title.isEmpty()) infoBody += "/Title " + pdfString(o.title) + "\n";
    if (!o.subject.isEmpty()) infoBody += "/Subject " + pdfString(o.subject) + "\n";
    if (!o.author.isEmpty()) infoBody += "/Author " + pdfString(o.author) + "\n";
    if (!o.creator.isEmpty()) infoBody += "/Creator " + pdfString(o.creator) + "\n";
    infoBody += "/Producer " + pdfString(QStringLiteral("TVK Veltana")) + "\n";
    infoBody += "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n>>";
    object(info, infoBody);

    // The catalog is rewritten under its own number, which supersedes it in the update; chop(2)
    // removes the closing >> so entries can be added before it is closed again.
    QByteArray catalogBody = catalog.captured(1).toLatin1();
    catalogBody.chop(2);
    if (count > 0)
        catalogBody += "/Outlines " + QByteArray::number(outlines) + " 0 R\n/PageMode /UseOutlines\n";
    catalogBody += ">>";
    object(root.toInt(), catalogBody);

    if (count > 0) {
        object(outlines, "<< /Type /Outlines /First " + QByteArray::number(firstItem) + " 0 R /Last "
                             + QByteArray::number(firstItem + count - 1) + " 0 R /Count " + QByteArray::number(count) + " >>");
        // Items form a chain through /Prev and /Next, and each one opens its page fitted to the
        // window.
        for (int i = 0; i < count; ++i) {
            QByteArray item = "<< /Title " + pdfString(QStringLiteral("Seite %1").arg(i + 1)) + " /Parent "
                + QByteArray::number(outlines) + " 0 R";
            if (i > 0)
                item += " /Prev " + QByteArray::number(firstItem + i - 1) + " 0 R";
            if (i < count - 1)
                item += " /Next " + QByteArray::number(firstItem + i + 1) + " 0 R";
            item += " /Dest [" + pageObjects.at(i).toLatin1() + " 0 R /Fit] >>";
            object(firstItem + i, item);
        }
    }

    // Sorting by object number lets runs be grouped; e.g. catalog 1 and new objects 12 to 16 give
    // the subsections "1 1" and "12 5".
    std::sort(offsets.begin(), offsets.end());
    const qint64 xrefAt = fileSize + update.size();
    update += "xref\n";
    for (int i = 0; i < offsets.size();) {
        // Consecutive object numbers share one subsection.
        int j = i;
        while (j + 1 < offsets.size() && offsets.at(j + 1).first == offsets.at(j).first + 1)
            ++j;
        update += QByteArray::number(offsets.at(i).first) + ' ' + QByteArray::number(j - i + 1) + '\n';
        for (int k = i; k <= j; ++k)
            update += QByteArray::number(offsets.at(k).second).rightJustified(10, '0') + " 00000 n \n";
        i = j + 1;
    }
    // Without an outline the highest new object is the information dictionary, so /Size is info +
    // 1.
    const int newSize = count > 0 ? firstItem + count : info + 1;
    update += "trailer\n<< /Size " + QByteArray::number(newSize) + " /Root " + root.toLatin1() + " 0 R /Info "
        + QByteArray::number(info) + " 0 R /Prev " + prev.toLatin1() + " >>\n";
    update += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    // The update goes after the writer's last byte, leaving that content unchanged; a short write
    // returns false.
    return f.seek(fileSize) && f.write(update) == update.size();
}

bool showPrintDialog(QPrinter &printer)
{
    QPrintDialog d(&printer, dialogParent());
    d.setWindowTitle(QStringLiteral("Drucken"));
    return d.exec() == QDialog::Accepted;
}

ReportOutput::PrinterDialog &printerDialog()
{
    // Kept in a function-local static so setPrinterDialog can swap it and every print call sees
    // the current one.
    static ReportOutput::PrinterDialog dialog = showPrintDialog;
    return dialog;
}

} // namespace

namespace ReportOutput {

bool writePdf(const PreparedReport &report, const QString &path, const PdfOptions &options)
{
    {
        // The inner scope destroys the writer, finishing and closing the file before completePdf
        // reopens it.
        QPdfWriter writer(path);
        writer.setResolution(options.resolution);
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        // The first page's layout is set before begin; each later page sets its own before
        // newPage.
        if (!report.isEmpty())
            writer.setPageLayout(layoutFor(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        // 25.4 mm per inch turns dots per inch into dots per millimetre, e.g. 1200 dpi gives about
        // 47.24.
        const double dotsPerMm = options.resolution / 25.4;
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFor(report.pages.at(i)));
                writer.newPage();
            }
            ReportPainter::paintPage(painter, report.pages.at(i), dotsPerMm);
        }
        if (!painter.end())
            return false;
    }
    // A painted file still counts as failed when the information update cannot be added.
    return completePdf(path, options);
}

QString exportPdf(const PreparedReport &report, const QString &path, const PdfOptions &options)
{
    QString target = path;
    if (options.showDialog) {
        target = dialogs().saveFile(QStringLiteral("PDF-Datei speichern"), path, QStringLiteral("PDF-Dateien (*.pdf)"));
        if (target.isEmpty())
            return QString();
        if (!target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            target += QLatin1String(".pdf");
    }
    if (!writePdf(report, target, options)) {
        dialogs().message(QStringLiteral("Die PDF-Datei „%1“ konnte nicht geschrieben werden.").arg(QDir::toNativeSeparators(target)),
                          DialogIcon::Error);
        return QString();
    }
    if (options.openAfterExport)
        OpenDocument(target);
    return target;
}

void setPrinterDialog(PrinterDialog dialog)
{
    // An empty function restores the built-in print dialog.
    printerDialog() = dialog ? std::move(dialog) : ReportOutput::PrinterDialog(showPrintDialog);
}

bool print(const PreparedReport &report, QPrinter &printer, const PrintOptions &options)
{
    if (report.isEmpty())
        return false;
    // Full-page mode puts the painter's origin at the paper corner, matching the zero-margin
    // layouts.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report.pages.first()));
    printer.setCopyCount(qMax(1, options.copies));
    printer.setCollateCopies(options.collate);
    if (options.showDialog && !printerDialog()(printer))
        return false;

    // Where the device cannot make copies itself (files, some drivers) repeat the pages here.
    int copies = qMax(1, printer.copyCount());
    bool collate = printer.collateCopies();
    // A device that copies by itself and prints to no file gets one painted pass. Otherwise the
    // device is set to one copy and the order list repeats pages; e.g. two copies into a file
    // paint every page twice.
    if (printer.supportsMultipleCopies() && printer.outputFileName().isEmpty())
        copies = 1;
    else
        printer.setCopyCount(1);

    int first = 0;
    int last = report.pageCount() - 1;
    // fromPage 0 means no range was chosen. The dialog's range is 1-based and is clamped into the
    // report, e.g. pages 3 to 99 of a 5-page report print indices 2 to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }
    QList<int> order;
    // For three pages and two copies, collated gives 0,1,2,0,1,2 and uncollated gives 0,0,1,1,2,2.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                order.append(p);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c)
                order.append(p);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = 0; i < order.size(); ++i) {
        const PreparedPage &page = report.pages.at(order.at(i));
        if (i > 0) {
            // Setting each page's layout before newPage starts that page with its own size and
            // orientation.
            printer.setPageLayout(layoutFor(page));
            if (!printer.newPage())
                return false;
        }
        ReportPainter::paintPage(painter, page, dotsPerMm);
    }
    return painter.end();
}

} // namespace ReportOutput
