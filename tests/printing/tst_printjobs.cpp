// Print jobs against the sample practice: the built-in forms and lists, the job queries with their
// filters and messages, the chooser and the selection dialogs.
#include "DataFixture.h"
#include "db/DbQuery.h"
#include "db/ProvideForms.h"
#include "practice/TVKArzt.h"
#include "practice/TVKPatient.h"
#include "practice/TVKPraxis.h"
#include "practice/TVKRechnung.h"
#include "printing/PrintJobs.h"
#include "printing/PrintSelectionDialogs.h"
#include "printing/ReportOutput.h"
#include "printing/ReportVariables.h"
#include "printing/TDBPrintFRM.h"
#include "printing/TfrmPreviewFR.h"
#include "util/ZipArchive.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

struct Run {
    TfrmPreviewFR::Mode mode = TfrmPreviewFR::Mode::None;
    QString caption;
    QString text;        // every text of the prepared pages
    int pages = 0;
    QString templatePath;
};

QString pageTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const PreparedPage &page : report.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedBox &box : band.boxes)
                texts << box.text;
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT

    DataFixture fx;
    QList<Run> runs;
    QString shots;

    qint64 invoiceId(const QString &number)
    {
        DbQuery q(dmData().DataBase, "SELECT ID FROM rechnungen WHERE Rechnungsnummer=:N");
        q.bind("N", number);
        return q.openFirst() ? q.asInteger("ID") : -1;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : fx.dialogs->shown())
            if (s.kind == "message")
                out << s.content;
        return out;
    }

    void shoot(TfrmPreviewFR &w, const QString &name)
    {
        if (shots.isEmpty())
            return;
        PdfOptions options;
        ReportOutput::writePdf(w.report().prepared(), shots + "/" + name + ".pdf", options);
    }

private slots:
    void init()
    {
        fx.setUp();
        shots = qEnvironmentVariable("VELTANA_SHOTS");
        QFile res(QStringLiteral(":/dbdata/Musterpraxis.zip"));
        QVERIFY(res.open(QIODevice::ReadOnly));
        QVERIFY(ZipArchive::extractData(res.readAll(), Prog().DataFolder).ok);
        installPracticeHooks();
        QVERIFY(fx.open("Musterpraxis"));
        fx.dialogs->clear();
        runs.clear();
        printJobHooks() = PrintJobHooks();
        printContext() = PrintContext();
        TfrmPreviewFR::setModalRunner([this](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
        });
    }

    void cleanup()
    {
        TfrmPreviewFR::setModalRunner(nullptr);
        printJobHooks() = PrintJobHooks();
        fx.tearDown();
        resetPraxis();
        resetRechnung();
        resetPatient();
        resetArzt();
    }

    // The delivered invoice forms and reminders print the sample invoice with all its parts.
    void invoiceForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("Rechnung") << "Rechnung" << QStringList{"Rechnungsbetrag", "Diagnose:", "IBAN DE10"} << QStringList{};
    }

    void invoiceForms()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        DbQuery q(dmData().DataBase, "SELECT ID, Rechnungsnummer FROM rechnungen WHERE Status<>9 ORDER BY Rechnungsnummer");
        QVERIFY(q.openFirst());
        const qint64 id = q.asInteger("ID");
        const QString number = q.asString("Rechnungsnummer");
        q.close();
        TfrmPreviewFR::setModalRunner([&](TfrmPreviewFR &w) {
            runs << Run{w.mode(), w.windowTitle(), pageTexts(w.report().prepared()), w.report().prepared().pageCount(),
                        w.templatePath()};
            shoot(w, form);
        });
        PrintJobs::PrintInvoice(id, form);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, TfrmPreviewFR::Mode::Invoice);
        QCOMPARE(runs[0].caption, "Druckvorschau: " + form);
        QVERIFY(runs[0].pages >= 1);
        QVERIFY2(runs[0].text.contains(number), qPrintable(runs[0].text));
        QVERIFY(runs[0].text.contains(Praxis().Name1));
        for (const QString &e : expected)
            QVERIFY2(runs[0].text.contains(e), qPrintable(e));
        for (const QString &a : absent)
            QVERIFY2(!runs[0].text.contains(a), qPrintable(a));
        QVERIFY(!runs[0].text.contains('['));
    }
};

QTEST_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
