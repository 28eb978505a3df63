/*
 * Runs the practice settings dialog TfrmOptions against a freshly laid-down "Praxis" database from
 * DataFixture. Each test first writes values through Options() or sets the dialog's controls. It
 * then calls apply(), clicks a button or sends a key, and checks what reached the einstellungen
 * table or the reloaded Praxis() record. Outside actions such as editing a report, opening a
 * folder, lifting the invoice lock, importing patients or running the dialog go through lambdas
 * placed in practiceSettingsHooks(). fx.dialogs gives scripted answers to message boxes and
 * records each one shown. init and cleanup put the hooks back to default-constructed values, so no
 * lambda outlives the locals it captured by reference.
 */
#include "../data/DataFixture.h"
#include "db/DbQuery.h"
#include "practice/PracticeOptions.h"
#include "practice/TVKPraxis.h"
#include "practice/TfrmOptions.h"
#include "util/PasswordHash.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {
// One name serves both to lay down and to open the practice database, and the window title and
// lbDatenbankname are compared against it.
const QString Folder = QStringLiteral("Praxis");

// Reads the invoice counter straight from the settings table, bypassing Praxis(), so the tests see
// exactly what apply() or NewInvoiceNumber stored.
qint64 storedCounter()
{
    DbQuery q(dmData().DataBase, QStringLiteral("SELECT VI FROM einstellungen WHERE Kategorie='ZAEHLER' AND Name='RNummer'"));
    // -1 means the row does not exist, which tells "never written" apart from any counter value
    // the dialog allows (1 and up).
    return q.openFirst() ? q.asInteger("VI") : -1;
}
} // namespace

class TestPracticeDialog : public QObject {
    Q_OBJECT

    DataFixture fx;

    // Writes a picture of the window when VELTANA_GRAB names a folder.
    void grab(QWidget &w, const QString &name)
    {
        // Without the variable nothing is shown or saved, so normal runs stay headless.
        const QString folder = qEnvironmentVariable("VELTANA_GRAB");
        if (folder.isEmpty())
            return;
        // The window is made at least 640x480 even when its size hint is smaller, so the saved
        // pictures have a usable size.
        w.resize(w.sizeHint().expandedTo(QSize(640, 480)));
        w.show();
        auto *tabs = w.findChild<QTabWidget *>("pcOptions");
        // Saves one picture per tab page as folder/name-index.png, e.g. praxisdaten-0.png for the
        // first page.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            w.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i));
        }
    }

private Q_SLOTS:
    // The hooks and printPreview are cleared before the practice opens, because an earlier test
    // may have left lambdas that captured its own stack variables by reference.
    void init()
    {
        fx.setUp();
        resetPraxis();
        installPracticeHooks();
        practiceSettingsHooks() = PracticeSettingsHooks();
        Options().printPreview = nullptr;
        fx.layDown(Folder);
        QVERIFY(fx.open(Folder));
    }

    // Hooks are cleared again after each test, since lambdas set in the test body point at locals
    // that are gone once it returns.
    void cleanup()
    {
        practiceSettingsHooks() = PracticeSettingsHooks();
        fx.tearDown();
        resetPraxis();
    }

    // Values are written through Options() before the dialog exists, so the constructor has to
    // read them back from storage.
    void openingShowsTheStoredSettings()
    {
        Options().WriteString("PRAXIS", "Name1", "Naturheilpraxis Sonnenschein");
        Options().WriteString("RECHNUNG", "IBAN", "DE02 1203 0000 0000 2020 51");
        Options().WriteFloat("RECHNUNG", "MahngebuehrM1", 2.5);
        Options().WriteInteger("RECHNUNG", "Standardabrechnungsart", 3);
        Options().WriteString("PREISGRUPPE", "Preisgruppe3", "Privat");
        Options().WriteInteger("ZAEHLER", "RNummer", 17);
        // in memory only: opening reloads from the table
        Praxis().Name1 = "ungespeichert";
        DbQuery(dmData().DataBase, "INSERT INTO patienten (Name) VALUES ('A'), ('B')").exec();
        // With no sign image in the forms folder, imgPraxisschild must stay empty.
        QFile::remove(Prog().FormsFolder + "Praxisschild.jpg");

        TfrmOptions w;
        QCOMPARE(w.windowTitle(), QString("Praxisdaten  [Praxis]"));
        QCOMPARE(w.edName1->text(), QString("Naturheilpraxis Sonnenschein"));
        QCOMPARE(w.edIBAN->text(), QString("DE02 1203 0000 0000 2020 51"));
        QCOMPARE(w.edRNummer->value(), 17);
        // The sample is the prefix (none here) plus the counter padded to four digits: 17 gives
        // "0017".
        QCOMPARE(w.lbMuster->text(), QString("Muster:   0017"));
        // Fees are shown with a decimal comma and without trailing zeros; M2 and M3 were never
        // written and show their defaults 5 and 10.
        QCOMPARE(w.edMahngebuehrM1->text(), QString("2,5"));
        QCOMPARE(w.edMahngebuehrM2->text(), QString("5"));
        QCOMPARE(w.edMahngebuehrM3->text(), QString("10"));
        // Seven entries labelled "index=name"; Preisgruppe3 "Privat" with Standardabrechnungsart 3
        // gives "3=Privat".
        QCOMPARE(w.cbStandardabrechnungsart->count(), 7);
        QCOMPARE(w.cbStandardabrechnungsart->itemText(0), QString("0=Standardpreis"));
        QCOMPARE(w.cbStandardabrechnungsart->currentText(), QString("3=Privat"));
        QCOMPARE(w.edRechnungskopien->value(), 2);
        QVERIFY(w.cbDiagnosefeld->isChecked());
        QCOMPARE(w.edZahlungstextBAR->text(), QString("Betrag dankend erhalten."));
        // Counts come from the database: the two patients inserted above and no invoices.
        QCOMPARE(w.lbPatienten->text(), QString("2"));
        QCOMPARE(w.lbRechnungen->text(), QString("0"));
        QCOMPARE(w.lbDatenbankname->text(), QString("Praxis"));
        QVERIFY(w.imgPraxisschild->pixmap().isNull());
        QVERIFY(w.btOK->isEnabled());
        QVERIFY(!w.isRed());
        grab(w, "praxisdaten");
    }

    // A .bmp image is found as the sign too, and practiceSign returns its full path in the forms
    // folder.
    void practiceSignIsShown()
    {
        QImage sign(80, 40, QImage::Format_RGB32);
        sign.fill(Qt::blue);
        QVERIFY(sign.save(Prog().FormsFolder + "Praxisschild.bmp"));
        TfrmOptions w;
        QVERIFY(!w.imgPraxisschild->pixmap().isNull());
        QCOMPARE(PracticeOptions::practiceSign(dmData().PracticeFolder()), Prog().FormsFolder + "Praxisschild.bmp");
    }

    // The sample follows the controls before apply(): prefix "R-" and counter 42 give "R-0042".
    void sampleAndNextNumber()
    {
        TfrmOptions w;
        w.edNummerVorsatz->setText("R-");
        w.edRNummer->setValue(42);
        QCOMPARE(w.lbMuster->text(), QString("Muster:   R-0042"));
        QVERIFY(w.apply());
        // Drawing a number returns the stored counter and stores the next one, 42 then 43.
        QCOMPARE(Praxis().NewInvoiceNumber(QString(), -1), QString("R-0042"));
        QCOMPARE(storedCounter(), 43);
    }

    // On a fresh practice, five drawn numbers leave the counter at 6, so counting starts at 1.
    void counterMaySetBack()
    {
        for (int i = 0; i < 5; ++i)
            Praxis().NewInvoiceNumber(QString(), -1);
        QCOMPARE(storedCounter(), 6);
        TfrmOptions w;
        QCOMPARE(w.edRNummer->value(), 6);
        // A counter lower than the stored one is accepted and stored as it is.
        w.edRNummer->setValue(2);
        QVERIFY(w.apply());
        QCOMPARE(storedCounter(), 2);
        QCOMPARE(Praxis().NewInvoiceNumber(QString(), -1), QString("0002"));
        // the counter never drops below 1: 0 is no number the invoice could use
        w.edRNummer->setValue(0);
        QCOMPARE(w.edRNummer->value(), 1);
    }

    // Each row gives the text typed into the M2 fee, the value expected in storage and the text
    // shown when the dialog is opened again.
    void fees_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << "2,50" << 2.5 << "2,5";
        QTest::newRow("whole") << "5" << 5.0 << "5";
        // Stored values are rounded to four decimals (1,23456 gives 1.2346), a dot is read as a
        // thousands separator, and anything unreadable, empty or out of range is stored as 0.
        QTest::newRow("four decimals") << "1,23456" << 1.2346 << "1,2346";
        QTest::newRow("thousands") << "1.000,5" << 1000.5 << "1000,5";
        QTest::newRow("not a number") << "zwei" << 0.0 << "0";
        QTest::newRow("empty") << "" << 0.0 << "0";
        QTest::newRow("absurd") << "1e300" << 0.0 << "0";
    }

    void fees()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        {
            TfrmOptions w;
            w.edMahngebuehrM2->setText(typed);
            QVERIFY(w.apply());
        }
        QCOMPARE(Options().ReadFloat("RECHNUNG", "MahngebuehrM2", -1), stored);
        TfrmOptions again;
        QCOMPARE(again.edMahngebuehrM2->text(), shown);
    }

    void everyControlIsSaved()
    {
        {
            TfrmOptions w;
            w.edName2->setText("Dr. Eva Muster");
            w.edOrt->setText("Köln");
            w.edBIC->setText("COLSDE33");
            w.edRZahlungszielTage->setValue(30);
            w.edRechnungskopien->setValue(11);   // beyond the range: 10
            w.cbStandardabrechnungsart->setCurrentIndex(6);
            w.cbDiagnosefeld->setChecked(false);
            w.edZahlungstextUW->setPlainText("Zeile 1\nZeile 2");
            w.edBriefkopf->setPlainText("Kopf\nZweite Zeile");
            w.edBehandler2->setText("Max Muster");
            QVERIFY(w.apply());
        }
        // The record is reset and loaded again from the table, so each comparison below checks
        // storage and not values left in memory.
        resetPraxis();
        Praxis().Load();
        const TVKPraxis &p = Praxis();
        QCOMPARE(p.Name2, QString("Dr. Eva Muster"));
        QCOMPARE(p.Ort, QString("Köln"));
        QCOMPARE(p.BIC, QString("COLSDE33"));
        QCOMPARE(p.RZahlungszielTage, 30);
        // The spin box keeps the count within its range, so 11 is stored as 10.
        QCOMPARE(p.Rechnungskopien, 10);
        QCOMPARE(p.Standardabrechnungsart, qint16(6));
        QVERIFY(!p.Diagnosefeld);
        QCOMPARE(p.ZahlungstextUW, QString("Zeile 1\nZeile 2"));
        QCOMPARE(p.Briefkopf, QString("Kopf\nZweite Zeile"));
        QCOMPARE(p.Behandler2, QString("Max Muster"));
    }

    void cancelLeavesTheSettings()
    {
        // Ort is stored beforehand, so the test can show that cancelling leaves both the table and
        // the in-memory record unchanged.
        Options().WriteString("PRAXIS", "Ort", "Bonn");
        {
            TfrmOptions w;
            w.edOrt->setText("Köln");
            w.edRNummer->setValue(99);
            w.btAbbrechen->click();
            QCOMPARE(w.result(), int(QDialog::Rejected));
        }
        QCOMPARE(Praxis().Ort, QString("Bonn"));
        QCOMPARE(Options().ReadString("PRAXIS", "Ort"), QString("Bonn"));
        // The counter row is still missing: cancelling never writes the value 99 set in the
        // dialog.
        QCOMPARE(storedCounter(), -1);
    }

    void readOnlyPracticeIsNotChanged()
    {
        // In read-only mode OK is disabled and apply() refuses, so nothing reaches the table.
        Prog().ReadOnly = true;
        TfrmOptions w;
        QVERIFY(!w.btOK->isEnabled());
        w.edOrt->setText("Köln");
        QVERIFY(!w.apply());
        QVERIFY(Options().ReadString("PRAXIS", "Ort").isEmpty());
    }

    void f6LiftsTheInvoiceLock()
    {
        bool lifted = false;
        {
            TfrmOptions w;
            QTest::keyClick(&w, Qt::Key_F6);   // no lock to lift in this program
            QVERIFY(!w.isRed());
        }
        // liftInvoiceLock sets the flag and invoiceLockLifted reports it; isRed follows the second
        // hook.
        practiceSettingsHooks().liftInvoiceLock = [&] { lifted = true; };
        practiceSettingsHooks().invoiceLockLifted = [&] { return lifted; };
        {
            TfrmOptions w;
            QVERIFY(!w.isRed());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClick(&w, Qt::Key_F6);
            QVERIFY(lifted);
            QVERIFY(w.isRed());
            grab(w, "rot");
        }
        // The flag lives in the test, so a dialog opened later still reports the lock as lifted.
        TfrmOptions again;
        QVERIFY(again.isRed());   // for the rest of the run
    }

    void formsPage()
    {
        const QString forms = Prog().FormsFolder;
        // The forms folder is emptied and then given two .fr3 reports, a .stv letter template and
        // a text file that must not be listed.
        for (const QString &name : QDir(forms).entryList(QDir::Files))
            QFile::remove(forms + name);
        for (const char *name : {"Rechnung.fr3", "Brief.stv", "Adressliste.fr3", "notiz.txt"})
            QFile(forms + name).open(QIODevice::WriteOnly);
        QStringList edited;
        // The edit hook records the file and creates a new report, so the test can see the list
        // rebuilt after editing.
        practiceSettingsHooks().editReport = [&](const QString &file) {
            edited << file;
            QFile(forms + "Neu.fr3").open(QIODevice::WriteOnly);
        };

        TfrmOptions w;
        QStringList shown;
        for (int i = 0; i < w.lbFormulare->count(); ++i)
            shown << w.lbFormulare->item(i)->text();
        // .fr3 reports come first in alphabetical order, then the .stv template; the .txt file is
        // left out.
        QCOMPARE(shown, QStringList({"Adressliste.fr3", "Rechnung.fr3", "Brief.stv"}));

        // nothing selected
        w.btFormularBearbeiten->click();
        QCOMPARE(fx.dialogs->last().content, QString("Bitte wählen Sie zunächst ein Formular aus der Liste aus."));
        QVERIFY(edited.isEmpty());

        w.lbFormulare->setCurrentRow(1);
        w.btFormularBearbeiten->click();
        QCOMPARE(edited, QStringList({forms + "Rechnung.fr3"}));
        // After editing, the list holds four entries including Neu.fr3, and the edited report
        // stays selected by name.
        QCOMPARE(w.lbFormulare->count(), 4);   // renewed
        QCOMPARE(w.lbFormulare->currentItem()->text(), QString("Rechnung.fr3"));

        // a letter template without its editor in the program
        w.lbFormulare->setCurrentRow(3);
        QCOMPARE(w.lbFormulare->currentItem()->text(), QString("Brief.stv"));
        QVERIFY(!w.btFormularBearbeiten->isEnabled());

        // a file gone meanwhile
        w.lbFormulare->setCurrentRow(0);
        QFile::remove(forms + "Adressliste.fr3");
        fx.dialogs->clear();
        w.btFormularBearbeiten->click();
        QCOMPARE(fx.dialogs->last().content, QString("Bitte wählen Sie zunächst ein Formular aus der Liste aus."));
        QCOMPARE(w.lbFormulare->count(), 3);

        QString opened;
        // The forms folder button passes the folder path to the openFolder hook instead of opening
        // it on the desktop.
        practiceSettingsHooks().openFolder = [&](const QString &folder) { opened = folder; };
        w.btFormularordner->click();
        QCOMPARE(opened, forms);

        w.btFormularservice->click();
        QCOMPARE(fx.dialogs->last().title, QString(" Hilfe"));
    }

    // With no editReport hook set, the edit button is hidden.
    void formEditingNeedsAnEditor()
    {
        TfrmOptions w;
        QVERIFY(w.btFormularBearbeiten->isHidden());
    }

    void toolsMenuOffersWhatTheProgramHas()
    {
        {
            // With no tool hooks, no print preview and no serviceCatalogue hook, all three buttons
            // are hidden.
            TfrmOptions w;
            QVERIFY(w.btZusatzfunktionen->isHidden());
            QVERIFY(w.btPreisgruppen->isHidden());
            QVERIFY(w.btDrucken->isHidden());
        }
        QStringList ran;
        practiceSettingsHooks().exportPatients = [&] { ran << "export"; };
        practiceSettingsHooks().importPatients = [&] {
            ran << "import";
            DbQuery(dmData().DataBase, "INSERT INTO patienten (Name) VALUES ('Neu')").exec();
        };
        TfrmOptions w;
        QVERIFY(!w.btZusatzfunktionen->isHidden());
        QStringList items;
        for (QAction *a : w.pmnuZusatzfunktionen->actions())
            items << a->text();
        // The menu lists export before import; they are triggered in the reverse order to show
        // that each action calls its own hook.
        QCOMPARE(items, QStringList({"Eigene Patientendaten in Datendatei exportieren...",
                                     "Neue Patientendaten aus Datendatei importieren..."}));
        w.pmnuZusatzfunktionen->findChild<QAction *>("mnuPatientenImport")->trigger();
        w.pmnuZusatzfunktionen->findChild<QAction *>("mnuPatientenExport")->trigger();
        QCOMPARE(ran, QStringList({"import", "export"}));
        // Import adds one patient to the empty table, and the patient count label is refreshed
        // after the action.
        QCOMPARE(w.lbPatienten->text(), QString("1"));
    }

    void priceGroupsFromTheCatalogue()
    {
        // The catalogue hook renames price group 2 and saves it, so the combo box must be rebuilt
        // from storage.
        practiceSettingsHooks().serviceCatalogue = [](QWidget *) {
            Praxis().Preisgruppe2 = "Selbstzahler";
            Praxis().Save();
        };
        TfrmOptions w;
        w.cbStandardabrechnungsart->setCurrentIndex(2);
        QVERIFY(!w.btPreisgruppen->isHidden());
        w.btPreisgruppen->click();
        // The selected index stays at 2 while its text takes the new name.
        QCOMPARE(w.cbStandardabrechnungsart->currentText(), QString("2=Selbstzahler"));
    }

    void printingTheSettings()
    {
        int rows = -1;
        // The hook receives the settings query; rows counts every row it gets, and none of them
        // may be in the DATEI category.
        Options().printPreview = [&](DbQuery &q) {
            rows = 0;
            for (; !q.eof(); q.next()) {
                QVERIFY(q.asString("Kategorie").toUpper() != "DATEI");
                ++rows;
            }
        };
        Options().WriteString("DATEI", "Programm", "x");
        Options().WriteString("PRAXIS", "Ort", "Bonn");
        TfrmOptions w;
        QVERIFY(!w.btDrucken->isHidden());
        QCOMPARE(w.btDrucken->toolTip(), QString("Übersicht mit Auswahldaten und Programmeinstellungen drucken"));
        w.btDrucken->click();
        // The DATEI row is left out, so only the PRAXIS setting written above is counted.
        QCOMPARE(rows, 1);
    }

    void openingAsksForTheAdministratorPassword()
    {
        int runs = 0;
        // runDialog stands in for the dialog's modal run; counting calls shows whether the dialog
        // was opened at all.
        practiceSettingsHooks().runDialog = [&](QWidget *) {
            ++runs;
            return true;
        };
        // With no administrator password set, the dialog opens without asking.
        QVERIFY(ShowPracticeSettings());
        QCOMPARE(runs, 1);
        QVERIFY(fx.dialogs->shown().isEmpty());

        Prog().AdminPassword = PasswordHash::hash("geheim");
        fx.dialogs->answer(QString("falsch"));
        // A wrong answer to the password prompt returns false before the dialog runs.
        QVERIFY(!ShowPracticeSettings());
        QCOMPARE(runs, 1);
        QCOMPARE(fx.dialogs->shown().first().title, QString("Administratorkennwort"));

        fx.dialogs->answer(QString("geheim"));
        QVERIFY(ShowPracticeSettings());
        QCOMPARE(runs, 2);

        // without an open practice there is nothing to edit
        dmData().ClosePractice();
        // With the practice closed, ShowPracticeSettings returns false and the dialog never runs.
        QVERIFY(!ShowPracticeSettings());
        QCOMPARE(runs, 2);
    }
};

QTEST_MAIN(TestPracticeDialog)
#include "test_practicedialog.moc"
