/*
 * Builds the practice-settings dialog and shows it through ShowPracticeSettings, which opens it
 * only when a practice is open and the administrator check passes. The constructor creates five
 * tab pages, wires their buttons, then calls load(), which reloads Praxis() from the table and
 * copies every value into the widgets. OK runs apply(), which writes the widgets back into
 * Praxis(), saves the program settings and then the practice settings. Optional features depend on
 * entries of practiceSettingsHooks(): the service catalogue, form editors, folder opening, data
 * import/export and the invoice lock. Any entry that is not set hides or disables its control.
 */
#include "practice/TfrmOptions.h"

#include "app/Dialogs.h"
#include "app/ProgramSettings.h"
#include "app/TVKProg.h"
#include "db/TVKOptions.h"
#include "db/TdmData.h"
#include "practice/PracticeOptions.h"
#include "practice/TVKPraxis.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

namespace {
// Sets the object name and hands the widget back with its own type, so creating and naming fit in
// one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A maxLength of 0 or less keeps QLineEdit's default limit.
QLineEdit *lineEdit(const char *name, int maxLength = 0)
{
    auto *e = named(new QLineEdit, name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QSpinBox *spinBox(const char *name, int minimum, int maximum)
{
    auto *s = named(new QSpinBox, name);
    s->setRange(minimum, maximum);
    return s;
}

QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Selectable text lets the user copy counts and paths from the info page.
QLabel *valueLabel(const char *name)
{
    auto *l = named(new QLabel, name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

// Returns true only when the dialog, or the runDialog hook, reports acceptance.
bool ShowPracticeSettings(QWidget *parent)
{
    // the settings belong to a practice: nothing to edit without one
    if (!DBStatus().Open || !Prog().CheckAdminPassword())
        return false;
    PracticeSettingsHooks &hooks = practiceSettingsHooks();
    // When set, this hook runs instead of the dialog and its result is returned as it stands.
    if (hooks.runDialog)
        return hooks.runDialog(parent);
    // Without a parent, the dialog is placed over dialogParent().
    TfrmOptions dialog(parent ? parent : dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

TfrmOptions::TfrmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral(" Praxisdaten und Programmeinstellungen"));

    // The tab order here is the order the user sees.
    pcOptions = named(new QTabWidget, "pcOptions");
    pcOptions->addTab(buildPracticePage(), QStringLiteral("Praxisdaten"));
    pcOptions->addTab(buildInvoicePage(), QStringLiteral("Rechnungen"));
    pcOptions->addTab(buildFormsPage(), QStringLiteral("Formulare"));
    pcOptions->addTab(buildExtraPage(), QStringLiteral("Zusatzdaten"));
    pcOptions->addTab(buildInfoPage(), QStringLiteral("Info"));
    // wide enough for the address and the bank data side by side
    setMinimumWidth(820);

    btDrucken = named(new QPushButton(QStringLiteral("Drucken")), "btDrucken");
    btDrucken->setToolTip(QStringLiteral("Übersicht mit Auswahldaten und Programmeinstellungen drucken"));
    // The print button appears only when the printPreview option is set.
    btDrucken->setVisible(bool(Options().printPreview));
    btOK = named(new QPushButton(QStringLiteral("OK")), "btOK");
    btOK->setDefault(true);
    btAbbrechen = named(new QPushButton(QStringLiteral("Abbrechen")), "btAbbrechen");
    connect(btDrucken, &QPushButton::clicked, this, [] { Options().PrintSettings(); });
    // The dialog closes only when apply() succeeds; otherwise it stays open with the user's
    // entries still in it.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (apply())
            accept();
    });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btDrucken);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcOptions);
    layout->addLayout(buttons);

    // F6 works anywhere in this window and calls liftInvoiceLock, which does nothing without its
    // hook.
    auto *f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    f6->setContext(Qt::WindowShortcut);
    connect(f6, &QShortcut::activated, this, &TfrmOptions::liftInvoiceLock);

    // load() must run last, because it fills widgets on every page built above.
    load();
}

QWidget *TfrmOptions::buildPracticePage()
{
    auto *page = named(new QWidget, "tsPraxisdaten");
    edName1 = lineEdit("edName1", 250);
    edName2 = lineEdit("edName2", 250);
    edStrasse = lineEdit("edStrasse", 250);
    edPLZ = lineEdit("edPLZ", 250);
    edOrt = lineEdit("edOrt", 250);
    edTelefon = lineEdit("edTelefon", 250);
    edFax = lineEdit("edFax", 250);
    edEMail = lineEdit("edEMail", 250);
    edInternet = lineEdit("edInternet", 250);
    edSteuerNr = lineEdit("edSteuerNr", 250);
    edKontoInhaber = lineEdit("edKontoInhaber", 250);
    edBank = lineEdit("edBank", 250);
    edIBAN = lineEdit("edIBAN", 250);
    edBIC = lineEdit("edBIC", 250);
    edBLZ = lineEdit("edBLZ", 250);
    // The bank-code field is hidden, yet load() and apply() still move its value, so the stored
    // code survives a save.
    edBLZ->setVisible(false);
    // no settings key holds the operating number (the print value stays empty): shown, not edited
    edBetriebNr = lineEdit("edBetriebNr");
    edBetriebNr->setEnabled(false);
    // Fixed size: load() scales the practice sign to fit inside it.
    imgPraxisschild = named(new QLabel, "imgPraxisschild");
    imgPraxisschild->setFixedSize(160, 110);
    imgPraxisschild->setAlignment(Qt::AlignCenter);
    imgPraxisschild->setFrameShape(QFrame::StyledPanel);

    auto *townRow = new QHBoxLayout;
    edPLZ->setMaximumWidth(70);
    townRow->addWidget(edPLZ);
    townRow->addWidget(edOrt);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), edName1);
    form->addRow(QString(), edName2);
    form->addRow(QStringLiteral("Strasse"), edStrasse);
    form->addRow(QStringLiteral("PLZ / Ort"), townRow);
    form->addRow(QStringLiteral("Telefon"), edTelefon);
    form->addRow(QStringLiteral("Fax"), edFax);
    form->addRow(QStringLiteral("E-Mail"), edEMail);
    form->addRow(QStringLiteral("Internet"), edInternet);
    form->addRow(QStringLiteral("Steuer-Nr."), edSteuerNr);
    form->addRow(QStringLiteral("Betriebsstätten-\nNummer"), edBetriebNr);

    auto *bankForm = new QFormLayout;
    bankForm->addRow(QStringLiteral("Kontoinhaber"), edKontoInhaber);
    bankForm->addRow(QStringLiteral("Bank"), edBank);
    bankForm->addRow(QStringLiteral("IBAN"), edIBAN);
    // a German IBAN in groups of four is 27 characters and must show whole
    edIBAN->setMinimumWidth(edIBAN->fontMetrics().horizontalAdvance(QStringLiteral("DE00 0000 0000 0000 0000 00")) + 16);
    bankForm->addRow(QStringLiteral("BIC"), edBIC);
    auto *right = new QVBoxLayout;
    right->addWidget(imgPraxisschild, 0, Qt::AlignRight);
    right->addSpacing(8);
    right->addLayout(bankForm);
    right->addStretch();

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(form, 3);
    layout->addSpacing(12);
    layout->addLayout(right, 2);
    return page;
}

QWidget *TfrmOptions::buildInvoicePage()
{
    auto *page = named(new QWidget, "tsRechnungen");
    edNummerVorsatz = lineEdit("edNummerVorsatz", 250);
    // The upper limit keeps a counter typed here at least one step below INT_MAX, so it can still
    // be raised once.
    edRNummer = spinBox("edRNummer", 1, INT_MAX - 1);
    lbMuster = named(new QLabel, "lbMuster");
    cbStandardabrechnungsart = named(new QComboBox, "cbStandardabrechnungsart");
    btPreisgruppen = named(new QPushButton(QStringLiteral("...")), "btPreisgruppen");
    btPreisgruppen->setFixedWidth(32);
    // Without the service-catalogue hook, the price-group names cannot be edited from here.
    btPreisgruppen->setVisible(bool(practiceSettingsHooks().serviceCatalogue));
    edRZahlungszielTage = spinBox("edRZahlungszielTage", 0, 3650);
    edMZahlungszielTage = spinBox("edMZahlungszielTage", 0, 3650);
    // Between one and ten printed copies of each invoice.
    edRechnungskopien = spinBox("edRechnungskopien", 1, 10);
    // Fees are entered as text and turned into Money by readFee in apply().
    edMahngebuehrM1 = lineEdit("edMahngebuehrM1", 20);
    edMahngebuehrM2 = lineEdit("edMahngebuehrM2", 20);
    edMahngebuehrM3 = lineEdit("edMahngebuehrM3", 20);
    edRechnungseinleitungstext = lineEdit("edRechnungseinleitungstext");
    edZahlungstextBAR = lineEdit("edZahlungstextBAR");
    edZahlungstextUW = named(new QPlainTextEdit, "edZahlungstextUW");
    edZahlungstextUW->setTabChangesFocus(true);
    edZahlungstextUW->setFixedHeight(64);
    cbDiagnosefeld = named(new QCheckBox(QStringLiteral(" Rechnungen mit Diagnosefeld (Arzt, Heilpraktiker)")),
                           "cbDiagnosefeld");

    // Each change to the prefix or the counter refreshes the sample number at once.
    connect(edNummerVorsatz, &QLineEdit::textChanged, this, &TfrmOptions::updateSample);
    connect(edRNummer, &QSpinBox::valueChanged, this, &TfrmOptions::updateSample);
    connect(btPreisgruppen, &QPushButton::clicked, this, [this] {
        // The hook is looked up again at click time rather than captured when the page is built.
        if (const auto &open = practiceSettingsHooks().serviceCatalogue) {
            open(this);
            // the catalogue may have renamed the price groups
            fillBillingKinds();
        }
    });

    auto *number = new QGridLayout;
    number->addWidget(heading(QStringLiteral("Rechnungs-Nr.\n(Zähler)")), 0, 0, 1, 3);
    number->addWidget(new QLabel(QStringLiteral("Vorsatz")), 1, 0);
    number->addWidget(new QLabel(QStringLiteral("lfd. Nummer")), 1, 1);
    number->addWidget(edNummerVorsatz, 2, 0);
    number->addWidget(edRNummer, 2, 1);
    number->addWidget(lbMuster, 2, 2);
    number->setColumnStretch(2, 1);

    auto *kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("Standardgebührensatz")));
    kind->addWidget(cbStandardabrechnungsart, 1);
    kind->addWidget(btPreisgruppen);

    auto *terms = new QGridLayout;
    terms->addWidget(heading(QStringLiteral("Zahlungsfrist\n(Tage ab Ausstellungsdatum)")), 0, 0, 1, 2);
    terms->addWidget(new QLabel(QStringLiteral("Rechnung")), 1, 0);
    terms->addWidget(edRZahlungszielTage, 1, 1);
    terms->addWidget(new QLabel(QStringLiteral("Mahnungen")), 2, 0);
    terms->addWidget(edMZahlungszielTage, 2, 1);
    terms->addWidget(heading(QStringLiteral("Rechnungsdruck\n(Anzahl Ausdrucke)")), 0, 2);
    terms->addWidget(edRechnungskopien, 1, 2);
    terms->addWidget(heading(QStringLiteral("Mahngebühr EUR")), 0, 3, 1, 2);
    terms->addWidget(new QLabel(QStringLiteral("M1")), 1, 3);
    terms->addWidget(edMahngebuehrM1, 1, 4);
    terms->addWidget(new QLabel(QStringLiteral("M2")), 2, 3);
    terms->addWidget(edMahngebuehrM2, 2, 4);
    terms->addWidget(new QLabel(QStringLiteral("M3")), 3, 3);
    terms->addWidget(edMahngebuehrM3, 3, 4);
    terms->setHorizontalSpacing(12);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(number);
    layout->addLayout(kind);
    layout->addLayout(terms);
    layout->addWidget(new QLabel(QStringLiteral("Rechnungseinleitungstext")));
    layout->addWidget(edRechnungseinleitungstext);
    layout->addWidget(new QLabel(QStringLiteral("Rechnungsschlusstext (Barzahlung)")));
    layout->addWidget(edZahlungstextBAR);
    layout->addWidget(new QLabel(QStringLiteral("Rechnungsschlusstext (Überweisung)")));
    layout->addWidget(edZahlungstextUW);
    layout->addWidget(cbDiagnosefeld);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::buildFormsPage()
{
    auto *page = named(new QWidget, "tsFormulare");
    edBriefkopf = named(new QPlainTextEdit, "edBriefkopf");
    edBriefkopf->setTabChangesFocus(true);
    edBriefkopf->setFixedHeight(90);
    lbFormulare = named(new QListWidget, "lbFormulare");
    btFormularBearbeiten = named(new QPushButton(QStringLiteral("Formular bearbeiten")), "btFormularBearbeiten");
    btFormularBearbeiten->setToolTip(QStringLiteral("Formulareditor zum Bearbeiten der Formulare starten"));
    const PracticeSettingsHooks &hooks = practiceSettingsHooks();
    // Shown when at least one form editor exists; updateEditButton enables it per selected form.
    btFormularBearbeiten->setVisible(bool(hooks.editReport) || bool(hooks.editLetterTemplate));
    btFormularordner = named(new QPushButton(QStringLiteral("Formularordner öffnen")), "btFormularordner");
    btFormularordner->setToolTip(QStringLiteral("Formularordner im Dateimanager öffnen"));
    btFormularservice = named(new QPushButton(QStringLiteral("Formularservice")), "btFormularservice");

    connect(btFormularBearbeiten, &QPushButton::clicked, this, &TfrmOptions::editSelectedForm);
    // Double-clicking does what the button does, and only when the button could be clicked, so a
    // form without an editor stays closed.
    connect(lbFormulare, &QListWidget::itemDoubleClicked, this, [this] {
        if (btFormularBearbeiten->isVisible() && btFormularBearbeiten->isEnabled())
            editSelectedForm();
    });
    connect(lbFormulare, &QListWidget::currentRowChanged, this, &TfrmOptions::updateEditButton);
    // The forms folder is read at click time. The openFolder hook wins, and Prog().OpenDocument is
    // the fallback.
    connect(btFormularordner, &QPushButton::clicked, this, [] {
        const QString folder = Prog().FormsFolder;
        if (const auto &open = practiceSettingsHooks().openFolder)
            open(folder);
        else
            Prog().OpenDocument(folder);
    });
    connect(btFormularservice, &QPushButton::clicked, this, [] {
        dialogs().message(PracticeOptions::formServiceText(), DialogIcon::Information, QStringLiteral(" Hilfe"));
    });

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btFormularBearbeiten);
    buttons->addWidget(btFormularordner);
    buttons->addWidget(btFormularservice);
    buttons->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(lbFormulare, 1);
    list->addLayout(buttons);

    auto *layout = new QVBoxLayout(page);
    auto *head = new QHBoxLayout;
    head->addWidget(heading(QStringLiteral("Briefkopf")));
    head->addWidget(new QLabel(QStringLiteral("(Textzeilen für Standardbriefkopf)")));
    head->addStretch();
    layout->addLayout(head);
    layout->addWidget(edBriefkopf);
    layout->addWidget(heading(QStringLiteral("Formulare")));
    layout->addLayout(list, 1);
    return page;
}

QWidget *TfrmOptions::buildExtraPage()
{
    auto *page = named(new QWidget, "tsZusatzdaten");
    edBehandler1 = lineEdit("edBehandler1", 250);
    edBehandler2 = lineEdit("edBehandler2", 250);
    edBehandler3 = lineEdit("edBehandler3", 250);

    const PracticeSettingsHooks &hooks = practiceSettingsHooks();
    pmnuZusatzfunktionen = named(new QMenu(this), "pmnuZusatzfunktionen");
    // Adds a menu entry only for a hook that is set. After each run the info-page counts are
    // refreshed.
    const auto item = [this](const char *name, const QString &text, const std::function<void()> &run) {
        if (!run)
            return;
        QAction *a = pmnuZusatzfunktionen->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] {
            run();
            // an import changes the counts on the info page
            fillStatistics();
        });
    };
    item("mnuPatientenExport", QStringLiteral("Eigene Patientendaten in Datendatei exportieren..."), hooks.exportPatients);
    item("mnuPatientenImport", QStringLiteral("Neue Patientendaten aus Datendatei importieren..."), hooks.importPatients);
    // A separator appears only when both the patient entries and the invoice entries have at least
    // one item.
    if ((hooks.exportPatients || hooks.importPatients) && (hooks.exportInvoicesXls || hooks.exportInvoicesDbf))
        pmnuZusatzfunktionen->addSeparator();
    item("mnuRechnungenXLS", QStringLiteral("Rechnungsdaten in Exceldatei (*.xls) speichern..."), hooks.exportInvoicesXls);
    item("mnuRechnungenDBF", QStringLiteral("Rechnungsdaten in dBase-Datei (*.dbf) speichern..."), hooks.exportInvoicesDbf);
    btZusatzfunktionen = named(new QPushButton(QStringLiteral(" Zusatzfunktionen")), "btZusatzfunktionen");
    btZusatzfunktionen->setMenu(pmnuZusatzfunktionen);
    // With no hook set, the menu is empty and the button is hidden.
    btZusatzfunktionen->setVisible(!pmnuZusatzfunktionen->isEmpty());

    auto *form = new QFormLayout;
    form->addRow(heading(QStringLiteral("Mitarbeiter")));
    form->addRow(QStringLiteral("Behandler 1"), edBehandler1);
    form->addRow(QStringLiteral("Behandler 2"), edBehandler2);
    form->addRow(QStringLiteral("Behandler 3"), edBehandler3);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();
    auto *tools = new QHBoxLayout;
    tools->addWidget(btZusatzfunktionen);
    tools->addStretch();
    layout->addLayout(tools);
    return page;
}

QWidget *TfrmOptions::buildInfoPage()
{
    auto *page = named(new QWidget, "tsInfo");
    lbPatienten = valueLabel("lbPatienten");
    lbDokumente = valueLabel("lbDokumente");
    lbRechnungen = valueLabel("lbRechnungen");
    lbDatenbankname = valueLabel("lbDatenbankname");
    lbDatenbankServer = valueLabel("lbDatenbankServer");
    lbFormularordner = valueLabel("lbFormularordner");
    // The counts are right-aligned so their digits line up.
    for (QLabel *count : {lbPatienten, lbDokumente, lbRechnungen})
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *counts = new QFormLayout;
    counts->addRow(QStringLiteral("Patienten"), lbPatienten);
    counts->addRow(QStringLiteral("Dokumente"), lbDokumente);
    counts->addRow(QStringLiteral("Rechnungen"), lbRechnungen);
    auto *where = new QFormLayout;
    where->addRow(QStringLiteral("Datenbankname"), lbDatenbankname);
    where->addRow(QStringLiteral("DatenbankServer"), lbDatenbankServer);
    where->addRow(QStringLiteral("Formularordner"), lbFormularordner);
    auto *countsRow = new QHBoxLayout;
    countsRow->addLayout(counts);
    countsRow->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Statistik")));
    layout->addLayout(countsRow);
    layout->addSpacing(12);
    layout->addLayout(where);
    layout->addStretch();
    return page;
}

void TfrmOptions::load()
{
    TVKProg &prog = Prog();
    const QString practiceFolder = dmData().PracticeFolder();
    const QString sign = PracticeOptions::practiceSign(practiceFolder);
    QImageReader reader(sign);
    reader.setAutoTransform(true);
    // a picture from the practice folder: refuse absurd sizes before decoding
    const QSize size = reader.size();
    QImage image;
    if (!sign.isEmpty() && size.isValid() && qint64(size.width()) * size.height() <= 40ll * 1000 * 1000)
        image = reader.read();
    // Scaled to 4 pixels less than the label each way, so it stays inside the frame, keeping its
    // aspect ratio; with no picture the label is cleared.
    imgPraxisschild->setPixmap(image.isNull() ? QPixmap()
                                              : QPixmap::fromImage(image.scaled(imgPraxisschild->size() - QSize(4, 4),
                                                                                Qt::KeepAspectRatio,
                                                                                Qt::SmoothTransformation)));

    setWindowTitle(PracticeOptions::caption(prog.PracticeName));
    TVKPraxis &p = Praxis();
    // Reloading before the widgets are filled makes the dialog show the stored settings, not any
    // unsaved values in memory.
    p.Load();

    fillForms();
    fillStatistics();
    lbDatenbankname->setText(prog.PracticeName);
    lbDatenbankServer->setText(QDir::toNativeSeparators(prog.DataFolder));
    lbFormularordner->setText(QDir::toNativeSeparators(prog.FormsFolder));

    edName1->setText(p.Name1);
    edName2->setText(p.Name2);
    edStrasse->setText(p.Strasse);
    edPLZ->setText(p.PLZ);
    edOrt->setText(p.Ort);
    edTelefon->setText(p.Telefon);
    edFax->setText(p.Fax);
    edEMail->setText(p.EMail);
    edInternet->setText(p.Internet);
    edSteuerNr->setText(p.SteuerNr);
    edKontoInhaber->setText(p.KontoInhaber);
    edBank->setText(p.Bank);
    edIBAN->setText(p.IBAN);
    edBIC->setText(p.BIC);
    edBLZ->setText(p.BLZ);
    edBetriebNr->setText(p.BetriebNr);
    edNummerVorsatz->setText(p.NummerVorsatz);
    edRNummer->setValue(p.RNummer);
    // The combo box gets its items, built from the current price-group names, before an index is
    // chosen. A stored kind outside 0..6 is clamped: 9 shows as 6.
    fillBillingKinds();
    cbStandardabrechnungsart->setCurrentIndex(qBound(0, int(p.Standardabrechnungsart), 6));
    edRZahlungszielTage->setValue(p.RZahlungszielTage);
    edMZahlungszielTage->setValue(p.MZahlungszielTage);
    edRechnungskopien->setValue(p.Rechnungskopien);
    edMahngebuehrM1->setText(PracticeOptions::feeText(p.MahngebuehrM1));
    edMahngebuehrM2->setText(PracticeOptions::feeText(p.MahngebuehrM2));
    edMahngebuehrM3->setText(PracticeOptions::feeText(p.MahngebuehrM3));
    edRechnungseinleitungstext->setText(p.Rechnungseinleitungstext);
    edZahlungstextBAR->setText(p.ZahlungstextBAR);
    edZahlungstextUW->setPlainText(p.ZahlungstextUW);
    cbDiagnosefeld->setChecked(p.Diagnosefeld);
    edBriefkopf->setPlainText(p.Briefkopf);
    edBehandler1->setText(p.Behandler1);
    edBehandler2->setText(p.Behandler2);
    edBehandler3->setText(p.Behandler3);
    // Called once more after both the prefix and the counter are set, so the sample matches the
    // loaded values.
    updateSample();

    // a read-only practice is shown, not changed
    btOK->setEnabled(!prog.ReadOnly);

    // The dialog opens red if the invoice lock was lifted earlier.
    const auto &lifted = practiceSettingsHooks().invoiceLockLifted;
    if (lifted && lifted())
        paintRed();
}

void TfrmOptions::fillStatistics()
{
    const PracticeOptions::Statistics stats = PracticeOptions::statistics();
    lbPatienten->setText(QString::number(stats.patients));
    lbDokumente->setText(QString::number(stats.documents));
    lbRechnungen->setText(QString::number(stats.invoices));
}

// Keeps the selected position across a refill. On the first fill the box is empty, its index is
// -1, and it becomes 0.
void TfrmOptions::fillBillingKinds()
{
    const int current = cbStandardabrechnungsart->currentIndex();
    cbStandardabrechnungsart->clear();
    cbStandardabrechnungsart->addItems(PracticeOptions::billingKinds(Praxis()));
    cbStandardabrechnungsart->setCurrentIndex(qMax(current, 0));
}

void TfrmOptions::updateSample()
{
    lbMuster->setText(PracticeOptions::numberSample(edNummerVorsatz->text(), edRNummer->value()));
}

void TfrmOptions::fillForms()
{
    // The selection is remembered by file name and restored after the refill; a file that vanished
    // simply loses the selection.
    const QString selected = lbFormulare->currentItem() ? lbFormulare->currentItem()->text() : QString();
    lbFormulare->clear();
    const QIcon reportIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    const QIcon letterIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const PracticeOptions::Form &f : PracticeOptions::forms(Prog().FormsFolder)) {
        auto *item = new QListWidgetItem(f.report ? reportIcon : letterIcon, f.fileName, lbFormulare);
        // Marks each item as report or letter template; updateEditButton and editSelectedForm
        // choose the editor by this flag.
        item->setData(Qt::UserRole, f.report);
        if (f.fileName == selected)
            lbFormulare->setCurrentItem(item);
    }
    // Recomputes the edit button for whatever selection was restored.
    updateEditButton();
}

void TfrmOptions::updateEditButton()
{
    // a form whose editor is not part of the program cannot be opened
    const QListWidgetItem *item = lbFormulare->currentItem();
    const PracticeSettingsHooks &hooks = practiceSettingsHooks();
    // With no selection the button stays enabled, so a click shows the "choose a form" hint
    // instead of doing nothing.
    btFormularBearbeiten->setEnabled(!item || (item->data(Qt::UserRole).toBool() ? bool(hooks.editReport)
                                                                                 : bool(hooks.editLetterTemplate)));
}

void TfrmOptions::editSelectedForm()
{
    const QListWidgetItem *item = lbFormulare->currentItem();
    const QString path = item ? QDir(Prog().FormsFolder).filePath(item->text()) : QString();
    // The file may have been removed since the list was filled: the hint is shown and the list is
    // rebuilt from the folder.
    if (!item || !QFileInfo(path).isFile()) {
        dialogs().message(QStringLiteral("Bitte wählen Sie zunächst ein Formular aus der Liste aus."),
                          DialogIcon::Information, Prog().ProgramTitle);
        fillForms();
        return;
    }
    const PracticeSettingsHooks &hooks = practiceSettingsHooks();
    // The editor is picked by the item's report flag; without the matching hook nothing happens.
    const auto &edit = item->data(Qt::UserRole).toBool() ? hooks.editReport : hooks.editLetterTemplate;
    if (!edit)
        return;
    edit(path);
    // Rebuilds the list after editing so it matches the folder again.
    fillForms();
}

bool TfrmOptions::apply()
{
    // A read-only practice is never written, even though the OK button is already disabled for it.
    if (Prog().ReadOnly)
        return false;
    TVKPraxis &p = Praxis();
    p.Name1 = edName1->text();
    p.Name2 = edName2->text();
    p.Strasse = edStrasse->text();
    p.PLZ = edPLZ->text();
    p.Ort = edOrt->text();
    p.Telefon = edTelefon->text();
    p.Fax = edFax->text();
    p.EMail = edEMail->text();
    p.Internet = edInternet->text();
    p.SteuerNr = edSteuerNr->text();
    p.KontoInhaber = edKontoInhaber->text();
    p.Bank = edBank->text();
    p.IBAN = edIBAN->text();
    p.BIC = edBIC->text();
    p.BLZ = edBLZ->text();
    p.NummerVorsatz = edNummerVorsatz->text();
    // Save writes the counter only when this value differs from the one last read, so an unchanged
    // field cannot rewind numbers drawn since the dialog opened.
    p.RNummer = edRNummer->value();
    // With no selection (index -1), the standard price kind 0 is stored.
    p.Standardabrechnungsart = qint16(qMax(cbStandardabrechnungsart->currentIndex(), 0));
    p.RZahlungszielTage = edRZahlungszielTage->value();
    p.MZahlungszielTage = edMZahlungszielTage->value();
    p.Rechnungskopien = edRechnungskopien->value();
    p.MahngebuehrM1 = PracticeOptions::readFee(edMahngebuehrM1->text());
    p.MahngebuehrM2 = PracticeOptions::readFee(edMahngebuehrM2->text());
    p.MahngebuehrM3 = PracticeOptions::readFee(edMahngebuehrM3->text());
    p.Rechnungseinleitungstext = edRechnungseinleitungstext->text();
    p.ZahlungstextBAR = edZahlungstextBAR->text();
    p.ZahlungstextUW = edZahlungstextUW->toPlainText();
    p.Diagnosefeld = cbDiagnosefeld->isChecked();
    p.Briefkopf = edBriefkopf->toPlainText();
    p.Behandler1 = edBehandler1->text();
    p.Behandler2 = edBehandler2->text();
    p.Behandler3 = edBehandler3->text();
    // Program settings are saved before, and regardless of, the practice settings.
    SaveProgramSettings();
    // Save reports its own errors; the stored settings come back so nothing unsaved is printed
    if (!p.Save()) {
        // Puts the stored values back into Praxis(), while the widgets keep the user's entries
        // because the dialog stays open.
        p.Load();
        return false;
    }
    return true;
}

void TfrmOptions::liftInvoiceLock()
{
    const auto &lift = practiceSettingsHooks().liftInvoiceLock;
    // Without the hook, F6 neither lifts anything nor colours the dialog.
    if (!lift)
        return;
    lift();
    paintRed();
}

void TfrmOptions::paintRed()
{
    // Records that the dialog is now shown in the lifted-lock colour.
    m_red = true;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd0, 0x20, 0x20));
    setPalette(pal);
    // Without automatic background filling, the changed window colour would not be painted.
    setAutoFillBackground(true);
}
