#include "printing/ReportOutput.h"

#include "printing/ReportPainter.h"

#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace {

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
    QByteArray out("<FEFF");
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// The PDF writer knows only title and creator; the other document fields are added as an
// incremental update that replaces the information dictionary.
bool addDocumentInfo(const QString &path, const PdfOptions &o)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray pdf = f.readAll();
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        return false;
    const QByteArray trailer = pdf.mid(trailerAt, startxrefAt - trailerAt);
    const auto num = [&trailer](const char *key) -> QByteArray {
        const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)").arg(QLatin1String(key)));
        const auto m = re.match(QString::fromLatin1(trailer));
        return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
    };
    const QByteArray size = num("Size");
    const QByteArray root = num("Root");
    const QRegularExpression startRe(QStringLiteral("startxref\\s+(\\d+)"));
    const auto sm = startRe.match(QString::fromLatin1(pdf.mid(startxrefAt)));
    if (size.isEmpty() || root.isEmpty() || !sm.hasMatch())
        return false;
    const int infoObject = size.toInt();
    QByteArray update = "\n";
    const qsizetype objectAt = pdf.size() + update.size();
    update += QByteArray::number(infoObject) + " 0 obj\n<<\n";
    if (!o.title.isEmpty()) update += "/Title " + pdfString(o.title) + "\n";
    if (!o.subject.isEmpty()) update += "/Subject " + pdfString(o.subject) + "\n";
    if (!o.author.isEmpty()) update += "/Author " + pdfString(o.author) + "\n";
    if (!o.creator.isEmpty()) update += "/Creator " + pdfString(o.creator) + "\n";
    update += "/Producer " + pdfString(o.creator.isEmpty() ? QStringLiteral("TVK Veltana") : o.creator) + "\n";
    update += "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + "Z)\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size() + update.size();
    update += "xref\n" + QByteArray::number(infoObject) + " 1\n"
        + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<< /Size " + QByteArray::number(infoObject + 1) + " /Root " + root + " 0 R /Info "
        + QByteArray::number(infoObject) + " 0 R /Prev " + sm.captured(1).toLatin1() + " >>\n";
    update += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return f.seek(pdf.size()) && f.write(update) == update.size();
}

ReportOutput::PrinterDialog &printerDialog()
{
    static ReportOutput::PrinterDialog dialog = [](QPrinter &printer) {
        QPrintDialog d(&printer);
        d.setWindowTitle(QStringLiteral("Drucken"));
        return d.exec() == QDialog::Accepted;
    };
    return dialog;
}

} // namespace

namespace ReportOutput {

bool writePdf(const PreparedReport &report, const QString &path, const PdfOptions &options)
{
    {
        QPdfWriter writer(path);
        writer.setResolution(options.resolution);
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        if (!report.isEmpty())
            writer.setPageLayout(layoutFor(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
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
    return addDocumentInfo(path, options);
}

void setPrinterDialog(PrinterDialog dialog)
{
    printerDialog() = std::move(dialog);
}

bool print(const PreparedReport &report, QPrinter &printer, const PrintOptions &options)
{
    if (report.isEmpty())
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report.pages.first()));
    printer.setCopyCount(qMax(1, options.copies));
    printer.setCollateCopies(options.collate);
    if (options.showDialog && !printerDialog()(printer))
        return false;

    // Where the device cannot make copies itself (files, some drivers) repeat the pages here.
    int copies = qMax(1, printer.copyCount());
    bool collate = printer.collateCopies();
    if (printer.supportsMultipleCopies() && printer.outputFileName().isEmpty())
        copies = 1;
    else
        printer.setCopyCount(1);

    int first = 0;
    int last = report.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }
    QList<int> order;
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
            printer.setPageLayout(layoutFor(page));
            if (!printer.newPage())
                return false;
        }
        ReportPainter::paintPage(painter, page, dotsPerMm);
    }
    return painter.end();
}

} // namespace ReportOutput
