// Report engine: compose and write 1,000 two-page invoices (10 positions each) to PDF, against
// drawing the same texts and lines straight onto a QPdfWriter. Prints pages per second, the ratio
// of the two and the peak memory.

#include "printing/MemoryTable.h"
#include "printing/Report.h"
#include "printing/ReportOutput.h"
#include "printing/ReportText.h"
#include "util/Money.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Invoices composed into one report in each run.
const int Invoices = 1000;

// Peak resident memory of the process so far, in kB on Linux; it never decreases, so the figure
// after the PDF is at least the one after composing.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString templatePath()
{
    // The template is found relative to this source file's path, so the source tree must be
    // present at run time.
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/printing/golden/invoice/template.fr3"));
}

// Position descriptions, picked by (n + i) % 10 in fill.
const char *const Texts[] = {
    "Eingehende, das gewöhnliche Maß übersteigende Untersuchung einschließlich Anamnese und Beratung, Dauer mindestens 30 Minuten",
    "Neuraltherapie nach Huneke, Quaddelung im Bereich der Lendenwirbelsäule, je Sitzung",
    "Chiropraktische Behandlung der Wirbelsäule und der Extremitätengelenke einschließlich vorbereitender Weichteiltechniken",
    "Akupunktur einschließlich Pulsdiagnose, mit Nadelstimulation",
    "Schröpfkopfbehandlung, unblutig, mehrere Schröpfköpfe am Rücken",
    "Infusion, intravenös, einschließlich Überwachung bis zum Ende der Infusion, Dauer über 30 Minuten",
    "Eigenblutinjektion mit Zusatz homöopathischer Komplexmittel",
    "Ausführlicher Behandlungsplan mit schriftlicher Ernährungsempfehlung und Übungsprogramm für zu Hause",
    "Manuelle Lymphdrainage, Ganzbehandlung, Dauer 45 Minuten",
    "Wärmeanwendung mit Fango-Packung, Rücken und Schultergürtel",
};

// The invoice data of invoice n, as the preview window would fill the table and answer values.
struct InvoiceData {
    // Six text columns; the dataset below is declared after the table, so it is built on a
    // constructed table.
    MemoryTable table{QStringLiteral("RPos"),
                      {{QStringLiteral("Datum")}, {QStringLiteral("Ziffer")}, {QStringLiteral("Beschreibung")},
                       {QStringLiteral("Anzahl")}, {QStringLiteral("Betrag")}, {QStringLiteral("Gesamtbetrag")}}};
    MemoryTableDataset dataset{&table};
    // Answers to the report's named values, read by the callback in composeAll.
    QHash<QString, QString> values;
    int number = 0;

    // Replaces the rows and the value map with those of invoice n; the table is cleared and opened
    // before the ten appends.
    void fill(int n)
    {
        number = n;
        table.clear();
        table.open();
        Money sum;
        for (int i = 0; i < 10; ++i) {
            // Prices run from 1200 to 5199 cents; n = 1, i = 0 gives 1200 + 37 = 1237 cents with
            // count 1 + 1 % 3 = 2, a line total of 2474 cents.
            const Money price = Money::fromCents(1200 + (n * 37 + i * 211) % 4000);
            const int count = 1 + (n + i) % 3;
            sum += price * count;
            // The day column uses day 3 + i padded to two digits, and the code column is 20 + i, a
            // dot and n % 9, e.g. "20.1" for n = 1, i = 0.
            table.append({QStringLiteral("%1.03.2025").arg(3 + i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("%1.%2").arg(20 + i).arg(n % 9), QString::fromUtf8(Texts[(n + i) % 10]),
                          QString::number(count), price.text(), (price * count).text()});
        }
        // Rebuilt for every invoice; only the recipient, invoice number, patient, greeting and
        // total depend on n.
        values = {
            {QStringLiteral("Praxis.Briefkopf"), QStringLiteral("Naturheilpraxis Sonnenhof\nMaria Lindner · Heilpraktikerin")},
            {QStringLiteral("Praxis.Postanschrift"), QStringLiteral("Lindenallee 12 · 79098 Freiburg im Breisgau")},
            {QStringLiteral("Praxis.AnschriftFensterbrief"), QStringLiteral("Naturheilpraxis Sonnenhof · Lindenallee 12 · 79098 Freiburg")},
            {QStringLiteral("Praxis.TelFax"), QStringLiteral("Tel. 0761 123456 · Fax 0761 123457")},
            {QStringLiteral("Praxis.Internet"), QStringLiteral("www.praxis-sonnenhof.de")},
            {QStringLiteral("Praxis.Bank"), QStringLiteral("Sparkasse Freiburg-Nördlicher Breisgau")},
            {QStringLiteral("Praxis.IBAN"), QStringLiteral("DE12 6805 0101 0001 2345 67")},
            {QStringLiteral("Praxis.BIC"), QStringLiteral("FRSPDE66XXX")},
            {QStringLiteral("Praxis.KontoNr"), QStringLiteral("1234567890")},
            {QStringLiteral("Praxis.BLZ"), QStringLiteral("68050101")},
            {QStringLiteral("Praxis.SteuerNr"), QStringLiteral("06/123/45678")},
            {QStringLiteral("Rechnung.Empfaenger"), QStringLiteral("Herrn\nPatient Nummer %1\nHauptstraße %2\n\n79100 Freiburg").arg(n).arg(n % 90 + 1)},
            {QStringLiteral("Rechnung.Rechnungsnummer"), QStringLiteral("R2025-%1").arg(n, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("Rechnung.Rechnungsdatum"), QStringLiteral("17.03.2025")},
            {QStringLiteral("Rechnung.Patient"), QStringLiteral("Patient Nummer %1").arg(n)},
            {QStringLiteral("Rechnung.Diagnose"), QStringLiteral("Chronische Lumbalgie, muskuläre Dysbalancen im Schulter-Nacken-Bereich")},
            {QStringLiteral("Rechnung.Eingangstext"), QStringLiteral("Sehr geehrter Herr Nummer %1,\nfür meine Behandlung erlaube ich mir, folgende Leistungen nach dem Gebührenverzeichnis für Heilpraktiker (GebüH) zu berechnen:").arg(n)},
            {QStringLiteral("Rechnung.Rechnungsbetrag"), sum.text()},
            {QStringLiteral("Rechnung.AusgangZahlungText"), QStringLiteral("Bitte überweisen Sie den Rechnungsbetrag innerhalb von 14 Tagen unter Angabe der Rechnungsnummer auf das unten genannte Konto.\n\nMit freundlichen Grüßen\nMaria Lindner")},
        };
    }
};

// Results shared between the benchmarks and main, which prints them after the run; each benchmark
// runs one iteration, so each field holds that run.
struct Figures {
    double composeSeconds = 0;
    double enginePdfSeconds = 0;
    double directPdfSeconds = 0;
    int pages = 0;
    long peakAfterCompose = 0;
    long peakAfterPdf = 0;
    qint64 pdfBytes = 0;
} figures;

// Binds the position band and the value callback, then fills and prepares each invoice in turn,
// passing true only for the first, and returns the report's prepared result after the last.
PreparedReport composeAll(Report &report, InvoiceData &data)
{
    report.bindBand(QStringLiteral("Rechnungspositionen"), &data.dataset);
    // The callback holds data by reference, so data must outlive every prepare; names not in the
    // map return nullopt.
    report.setValueCallback([&data](const QString &name) -> std::optional<QVariant> {
        const auto it = data.values.constFind(name);
        if (it != data.values.constEnd())
            return *it;
        return std::nullopt;
    });
    for (int n = 1; n <= Invoices; ++n) {
        data.fill(n);
        report.prepare(n == 1);
    }
    return report.prepared();
}

void BM_EngineComposeAndPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        Report report;
        // A missing or empty template ends the benchmark as skipped; pages then stays 0 and main
        // prints no summary.
        if (!report.loadFromFile(templatePath()) || report.isEmpty()) {
            state.SkipWithError("template missing");
            return;
        }
        InvoiceData data;
        QElapsedTimer t;
        t.start();
        composeAll(report, data);
        // t is not restarted after composing, so enginePdfSeconds covers compose and PDF together.
        figures.composeSeconds = t.nsecsElapsed() / 1e9;
        figures.peakAfterCompose = peakKb();
        PdfOptions options;
        options.title = QStringLiteral("Rechnungen");
        options.creator = QStringLiteral("TVK Veltana");
        report.exportPdf(dir.filePath(QStringLiteral("engine.pdf")), options);
        figures.enginePdfSeconds = t.nsecsElapsed() / 1e9;
        figures.peakAfterPdf = peakKb();
        // main takes every rate in the summary from this page count.
        figures.pages = report.prepared().pageCount();
        figures.pdfBytes = QFileInfo(dir.filePath(QStringLiteral("engine.pdf"))).size();
    }
    state.counters["pages"] = figures.pages;
    state.counters["pages/s"] = figures.pages / figures.enginePdfSeconds;
    state.counters["compose pages/s"] = figures.pages / figures.composeSeconds;
}

// The limit: the same texts (already broken into lines by the engine's positions) and lines,
// drawn straight with QPainter onto a QPdfWriter, with no template, no composing, no layout cache.
void BM_DirectPdf(benchmark::State &state)
{
    // Composed once before the loop and not timed; only the drawing is.
    Report report;
    report.loadFromFile(templatePath());
    InvoiceData data;
    const PreparedReport pages = composeAll(report, data);
    QTemporaryDir dir;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        // At 1200 dpi a millimetre is 1200 / 25.4 ≈ 47.24 dots; dividing by ReportText::UnitsPerMm
        // lets the painter take report units, and box rectangles in mm are multiplied by
        // UnitsPerMm to match.
        const double scale = 1200 / 25.4 / ReportText::UnitsPerMm;
        painter.scale(scale, scale);
        for (int i = 0; i < pages.pageCount(); ++i) {
            // The writer starts with one page, so a page is added only before each page after the
            // first.
            if (i > 0)
                writer.newPage();
            for (const PreparedBand &band : pages.pages.at(i).bands)
                for (const PreparedBox &box : band.boxes) {
                    const QRectF r(box.rect.topLeft() * ReportText::UnitsPerMm, box.rect.size() * ReportText::UnitsPerMm);
                    // Lines run from the box's top-left to bottom-right corner; the pen width is
                    // converted like the rectangle.
                    if (box.kind == ObjectKind::Line) {
                        painter.setPen(QPen(box.frame.color, box.frame.width * ReportText::UnitsPerMm));
                        painter.drawLine(r.topLeft(), r.bottomRight());
                    } else if (box.kind == ObjectKind::Text) {
                        // Filled first so the text lands on top; box kinds other than Line and
                        // Text are not drawn.
                        if (box.frame.fill.isValid())
                            painter.fillRect(r, box.frame.fill);
                        painter.setFont(ReportText::font(box.style));
                        painter.setPen(box.style.color);
                        painter.drawText(r, Qt::TextWordWrap | Qt::AlignLeft, box.text);
                    }
                }
        }
        // end finishes the PDF inside the timed span.
        painter.end();
        figures.directPdfSeconds = t.nsecsElapsed() / 1e9;
    }
    state.counters["pages/s"] = pages.pageCount() / figures.directPdfSeconds;
}

} // namespace

BENCHMARK(BM_EngineComposeAndPdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectPdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Set before the application object exists, so the offscreen platform is used and no display
    // is needed; painting text into a QPdfWriter needs the QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both benchmarks must have run, which also keeps the page count and directPdfSeconds above
    // zero in the divisions.
    if (figures.pages > 0 && figures.directPdfSeconds > 0) {
        std::printf("\n%d invoices, %d pages, PDF %.1f MB\n", Invoices, figures.pages, figures.pdfBytes / 1e6);
        std::printf("engine: compose %.2f s (%.0f pages/s), compose + PDF %.2f s (%.0f pages/s)\n",
                    figures.composeSeconds, figures.pages / figures.composeSeconds, figures.enginePdfSeconds,
                    figures.pages / figures.enginePdfSeconds);
        std::printf("direct QPdfWriter: %.2f s (%.0f pages/s)\n", figures.directPdfSeconds,
                    figures.pages / figures.directPdfSeconds);
        // Compose plus PDF divided by drawing alone.
        std::printf("ratio engine / direct: %.2f\n", figures.enginePdfSeconds / figures.directPdfSeconds);
        std::printf("peak memory: %.1f MB after composing, %.1f MB after the PDF\n", figures.peakAfterCompose / 1024.0,
                    figures.peakAfterPdf / 1024.0);
    }
    return 0;
}
