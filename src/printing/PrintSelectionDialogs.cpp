/*
 * Builds three modal print-selection dialogs: the invoice journal or overview, invoices, and
 * patient forms. Each dialog turns its widget state into a selection struct. Each Run…Dialog
 * function creates its dialog on the stack, runs it with exec, and reads selection() only after
 * the dialog is accepted; on cancel or close it returns nullopt. The anonymous-namespace helpers
 * create the bold heading, named combos and edits, the Weiter/Abbrechen row and trimmed number
 * parsing. makeDateEdit and makeDateMenuButton are shared, so one menu fills a from/to pair of
 * date edits. In the invoice dialog, an event filter and change signals keep the radio choice in
 * step with the field being used.
 */
#include "printing/PrintSelectionDialogs.h"

#include "app/TVKProg.h"
#include "practice/TVKPraxis.h"
#include "printing/PrintDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a bold heading whose point size is the label's inherited size times 1.3; for example, 9
// pt becomes 11.7 pt.
QLabel *heading(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lbUeberschrift"));
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    label->setFont(f);
    return label;
}

// Creates a combo box with its entries in the given order, so callers can map currentIndex back to
// meaning by position.
QComboBox *combo(QWidget *parent, const QString &name, const QStringList &entries)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(entries);
    return box;
}

// Creates an empty line edit that has only an object name; callers add validators or preset text
// themselves.
QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// "Weiter" and "Abbrechen" at the bottom right.
QHBoxLayout *okCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    // Both buttons are returned through the reference parameters, so the dialog's member pointers
    // are set here. Making Weiter the default lets Enter accept the dialog.
    ok = new QPushButton(QStringLiteral("Weiter"), dialog);
    ok->setObjectName(QStringLiteral("btWeiter"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    cancel->setObjectName(QStringLiteral("btAbbrechen"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent; the caller's addLayout takes ownership of it.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Returns nullopt for empty, blank or non-numeric text, so an untouched field means "no bound".
// For example, " 42 " gives 42 and "" gives nullopt.
std::optional<qint64> number(const QLineEdit *e)
{
    bool ok = false;
    const qint64 n = e->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// Uses the day.month.year format with a calendar popup. The minimum date of 1 Jan 1900 also serves
// as the fallback value in the date menu below.
QDateEdit *makeDateEdit(QWidget *parent, const QString &name, const QDate &value)
{
    auto *e = new QDateEdit(value, parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    e->setMinimumDate(QDate(1900, 1, 1));
    return e;
}

// Creates a tool button whose menu entries each set both date edits to a range computed by
// PrintJobs::dateMenuRange.
QToolButton *makeDateMenuButton(QWidget *parent, const QStringList &entries, QDateEdit *from, QDateEdit *to)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btDatum"));
    button->setText(QStringLiteral("Zeitraum"));
    // InstantPopup opens the menu on any click, because the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    for (const QString &entry : entries) {
        QAction *a = menu->addAction(entry);
        // The entry text is captured by value, and the current date is read when the entry is
        // triggered, not when the dialog is built. A dialog left open past midnight therefore
        // still gets ranges based on the current day.
        QObject::connect(a, &QAction::triggered, button, [entry, from, to] {
            const auto range = PrintJobs::dateMenuRange(entry, QDate::currentDate());
            // When no range is known for the entry, both edits keep their dates.
            if (!range)
                return;
            // A bound that is not a valid date becomes the edit's minimum date, 1 Jan 1900.
            // Because setDate emits dateChanged, in the invoice dialog this also checks rbDatum.
            from->setDate(range->first.isValid() ? range->first : from->minimumDate());
            to->setDate(range->second.isValid() ? range->second : to->minimumDate());
        });
    }
    button->setMenu(menu);
    return button;
}

// ---------------------------------------------------------------------------------------------

TfrmPrintRechnungsjournal::TfrmPrintRechnungsjournal(bool overview, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintRechnungsjournal"));
    setWindowTitle(QStringLiteral(" Drucken"));
    const QDate today = QDate::currentDate();
    // The overview flag selects the heading here and disables the payment combo below; nothing
    // else differs between the two modes.
    lbUeberschrift = heading(this, overview ? QStringLiteral("Rechnungsübersicht drucken") : QStringLiteral("Rechnungsjournal drucken"));
    // The default range runs from 1 January of the current year to today.
    eDatumVon = makeDateEdit(this, QStringLiteral("eDatumVon"), QDate(today.year(), 1, 1));
    eDatumBis = makeDateEdit(this, QStringLiteral("eDatumBis"), today);
    btDatum = makeDateMenuButton(this,
                                 {QStringLiteral("Heute"), QStringLiteral("Woche"), QStringLiteral("Monat"), QStringLiteral("Jahr"),
                                  QStringLiteral("Quartal"), QStringLiteral("1. Quartal"), QStringLiteral("2. Quartal"),
                                  QStringLiteral("3. Quartal"), QStringLiteral("4. Quartal"), QStringLiteral("Alle")},
                                 eDatumVon, eDatumBis);
    // Index 0 is "<alle>" and empty practitioner slots are skipped. If Behandler1 is empty and
    // Behandler2 is "X", then "X" sits at index 1, and selection() reports practitioner 0 together
    // with its name.
    QStringList practitioners{QStringLiteral("<alle>")};
    for (const QString &name : {Praxis().Behandler1, Praxis().Behandler2, Praxis().Behandler3})
        if (!name.isEmpty())
            practitioners << name;
    cbBehandler = combo(this, QStringLiteral("cbBehandler"), practitioners);
    cbBehandler->setToolTip(QStringLiteral("nur Rechnungen des ausgewählten Behandlers auflisten"));
    cbStatus = combo(this, QStringLiteral("cbStatus"),
                     {QStringLiteral("<alle>"), QStringLiteral("Offen"), QStringLiteral("Mahnung 1"), QStringLiteral("Mahnung 2"),
                      QStringLiteral("Mahnung 3"), QStringLiteral("Mahnbescheid"), QStringLiteral("Teilzahlung"),
                      QStringLiteral("Bezahlt"), QStringLiteral("Bar bezahlt"), QStringLiteral("Nicht bezahlt"),
                      QStringLiteral("Storniert")});
    cbZahlungsweise = combo(this, QStringLiteral("cbZahlungsweise"),
                            {QStringLiteral("<alle>"), QStringLiteral("Barzahlung"), QStringLiteral("Überweisung")});
    // While this combo is disabled, selection() reports payment 0, the same value as "<alle>".
    cbZahlungsweise->setEnabled(!overview);

    auto *dates = new QHBoxLayout;
    dates->addWidget(eDatumVon);
    dates->addWidget(new QLabel(QStringLiteral("bis"), this));
    dates->addWidget(eDatumBis);
    dates->addWidget(btDatum);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Rechnungsdatum von"), dates);
    form->addRow(QStringLiteral("Behandler"), cbBehandler);
    form->addRow(QStringLiteral("Status"), cbStatus);
    form->addRow(QStringLiteral("Zahlungsweise"), cbZahlungsweise);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbUeberschrift);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(okCancel(this, btWeiter, btAbbrechen));
}

// Reads the widgets into a JournalSelection. Each combo index is shifted so that "<alle>" maps to
// -1 or 0, as traced below.
JournalSelection TfrmPrintRechnungsjournal::selection() const
{
    JournalSelection s;
    s.from = eDatumVon->date();
    s.to = eDatumBis->date();
    // "<alle>" at index 0 gives -1 and no name. Any other entry gives its position among the
    // non-empty practitioner names.
    s.practitioner = cbBehandler->currentIndex() - 1;
    if (s.practitioner >= 0)
        s.practitionerName = cbBehandler->currentText();
    // "<alle>" gives -1 and no text; "Offen" gives 0 and "Storniert" gives 9, following the order
    // of the list above.
    s.status = cbStatus->currentIndex() - 1;
    if (s.status >= 0)
        s.statusText = cbStatus->currentText();
    // qMax guards against the -1 that an empty combo reports. "<alle>" gives 0, "Barzahlung" gives
    // 1 and "Überweisung" gives 2.
    s.payment = cbZahlungsweise->isEnabled() ? qMax(0, cbZahlungsweise->currentIndex()) : 0;
    return s;
}

std::optional<JournalSelection> RunJournalDialog(bool overview)
{
    // The dialog lives on the stack, so selection() must be read before this function returns.
    TfrmPrintRechnungsjournal window(overview);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.selection();
}

// ---------------------------------------------------------------------------------------------

TfrmPrintRechnungen::TfrmPrintRechnungen(const QString &currentNumber, QWidget *parent) : QDialog(parent)
{
    // Sets up the invoice dialog: four exclusive choices, a date range, a number range and the
    // form choice.
    setObjectName(QStringLiteral("TfrmPrintRechnungen"));
    setWindowTitle(Prog().ProgramTitle);
    const QDate today = QDate::currentDate();
    auto radio = [this](const QString &name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(name);
        return r;
    };
    // The four radios share this dialog as their parent and so are mutually exclusive. The label
    // shows the number passed in by the caller.
    rbAktuell = radio(QStringLiteral("rbAktuell"), QStringLiteral(" Aktuelle Rechnung (") + currentNumber + QLatin1Char(')'));
    rbUngedruckt = radio(QStringLiteral("rbUngedruckt"), QStringLiteral(" Alle ungedruckten Rechnungen"));
    rbDatum = radio(QStringLiteral("rbDatum"), QStringLiteral(" Rechnungsdatum"));
    rbNummer = radio(QStringLiteral("rbNummer"), QStringLiteral(" Rechnungs-Nummer"));
    rbAktuell->setChecked(true);
    // The default date range is the last 30 days up to today.
    eDatumVon = makeDateEdit(this, QStringLiteral("eDatumVon"), today.addDays(-30));
    eDatumBis = makeDateEdit(this, QStringLiteral("eDatumBis"), today);
    btDatum = makeDateMenuButton(this,
                                 {QStringLiteral("Heute"), QStringLiteral("Woche"), QStringLiteral("Monat"),
                                  QStringLiteral("Quartal"), QStringLiteral("Jahr"), QStringLiteral("Alle")},
                                 eDatumVon, eDatumBis);
    eNummerVon = edit(this, QStringLiteral("eNummerVon"));
    eNummerBis = edit(this, QStringLiteral("eNummerBis"));
    // Both number fields start with the practice's number prefix. setText does not emit
    // textEdited, so this prefill does not select rbNummer.
    eNummerVon->setText(Praxis().NummerVorsatz);
    eNummerBis->setText(Praxis().NummerVorsatz);
    cbFormular = combo(this, QStringLiteral("cbFormular"),
                       {QStringLiteral("Rechnung -  Standardformular"), QStringLiteral("Rechnung - Formular B"),
                        QStringLiteral("Rechnung - Formular C")});
    // Clicking or typing into a range field selects its choice.
    for (QWidget *w : {static_cast<QWidget *>(eDatumVon), static_cast<QWidget *>(eDatumBis),
                       static_cast<QWidget *>(eNummerVon), static_cast<QWidget *>(eNummerBis)})
        w->installEventFilter(this);
    // dateChanged also fires when the date menu or code changes a date, so choosing a range from
    // the menu selects rbDatum too. Using the radio as the context object ties the connection's
    // lifetime to it.
    connect(eDatumVon, &QDateEdit::dateChanged, rbDatum, [this] { rbDatum->setChecked(true); });
    connect(eDatumBis, &QDateEdit::dateChanged, rbDatum, [this] { rbDatum->setChecked(true); });
    // textEdited fires only on user edits, unlike textChanged, which keeps the prefill from
    // changing the choice.
    connect(eNummerVon, &QLineEdit::textEdited, rbNummer, [this] { rbNummer->setChecked(true); });
    connect(eNummerBis, &QLineEdit::textEdited, rbNummer, [this] { rbNummer->setChecked(true); });

    auto *grid = new QGridLayout;
    // The first two radio rows span all five grid columns, because they have no fields beside
    // them.
    grid->addWidget(rbAktuell, 0, 0, 1, 5);
    grid->addWidget(rbUngedruckt, 1, 0, 1, 5);
    grid->addWidget(rbDatum, 2, 0);
    grid->addWidget(eDatumVon, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("bis"), this), 2, 2);
    grid->addWidget(eDatumBis, 2, 3);
    grid->addWidget(btDatum, 2, 4);
    grid->addWidget(rbNummer, 3, 0);
    grid->addWidget(eNummerVon, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("bis"), this), 3, 2);
    grid->addWidget(eNummerBis, 3, 3);
    auto *form = new QHBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("Formular"), this));
    form->addWidget(cbFormular, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading(this, QStringLiteral("Rechnungen drucken")));
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(okCancel(this, btWeiter, btAbbrechen));
}

// Selects the matching radio when a watched range field is pressed or gains focus, so the choice
// follows the field being used.
bool TfrmPrintRechnungen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        if (watched == eDatumVon || watched == eDatumBis)
            rbDatum->setChecked(true);
        else if (watched == eNummerVon || watched == eNummerBis)
            rbNummer->setChecked(true);
    }
    // The event is passed on to the base filter rather than consumed, so the field still gets its
    // click or focus.
    return QDialog::eventFilter(watched, event);
}

// Fills every field whatever the chosen kind, so consumers must look at kind to know which values
// apply.
InvoiceSelection TfrmPrintRechnungen::selection() const
{
    InvoiceSelection s;
    // The checks run in order: Unprinted, then ByDate, then ByNumber. If none of these is checked,
    // the kind is Current.
    s.kind = rbUngedruckt->isChecked() ? InvoiceSelection::Kind::Unprinted
        : rbDatum->isChecked()         ? InvoiceSelection::Kind::ByDate
        : rbNummer->isChecked()        ? InvoiceSelection::Kind::ByNumber
                                       : InvoiceSelection::Kind::Current;
    s.from = eDatumVon->date();
    s.to = eDatumBis->date();
    s.numberFrom = eNummerVon->text().trimmed();
    s.numberTo = eNummerBis->text().trimmed();
    // The entries are matched by position to cbFormular's entries; "Rechnung - Formular B" at
    // index 1 maps to "Rechnung B". Reordering either list breaks the mapping.
    static const QStringList forms = {QStringLiteral("Rechnung"), QStringLiteral("Rechnung B"), QStringLiteral("Rechnung C")};
    // An out-of-range index, such as -1 from an empty combo, falls back to "Rechnung".
    s.templateName = forms.value(cbFormular->currentIndex(), forms.first());
    return s;
}

std::optional<InvoiceSelection> RunInvoiceDialog(const QString &currentNumber)
{
    TfrmPrintRechnungen window(currentNumber);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.selection();
}

// ---------------------------------------------------------------------------------------------

TfrmPrintPatientFormular::TfrmPrintPatientFormular(const QString &job, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrintPatientFormular"));
    setWindowTitle(Prog().ProgramTitle);
    lbFormular = new QLabel(QStringLiteral("Formular: ") + job, this);
    lbFormular->setObjectName(QStringLiteral("lbFormular"));
    // The selection widgets are children of this group box, and the form layout below is installed
    // on it.
    gbPatienten = new QGroupBox(QStringLiteral(" Patienten auswählen  "), this);
    gbPatienten->setObjectName(QStringLiteral("gbPatienten"));
    cbPatientengruppe = combo(gbPatienten, QStringLiteral("cbPatientengruppe"),
                              {QStringLiteral("Alle Patienten"), QStringLiteral("Aktueller Patient"),
                               QStringLiteral("Alle weiblichen Patienten"), QStringLiteral("Alle männlichen Patienten")});
    ePatNrVon = edit(gbPatienten, QStringLiteral("ePatNrVon"));
    ePatNrBis = edit(gbPatienten, QStringLiteral("ePatNrBis"));
    // The ID fields accept only digits from 0 to 999999999, so number() sees either empty text or
    // a value in that range.
    for (QLineEdit *e : {ePatNrVon, ePatNrBis})
        e->setValidator(new QIntValidator(0, 999999999, e));
    eWohnort = edit(gbPatienten, QStringLiteral("eWohnort"));
    eHausarzt = edit(gbPatienten, QStringLiteral("eHausarzt"));
    eVersicherung = edit(gbPatienten, QStringLiteral("eVersicherung"));
    eGeburtsjahr = edit(gbPatienten, QStringLiteral("eGeburtsjahr"));
    // The birth year is limited to 0 to 9999, so the int cast in selection() cannot overflow.
    eGeburtsjahr->setValidator(new QIntValidator(0, 9999, eGeburtsjahr));
    // "<Alle>" at index 0 is followed by the groups 0 to 6. selection() subtracts 1 to get the
    // group number.
    cbGebuehrengruppe = combo(gbPatienten, QStringLiteral("cbGebuehrengruppe"),
                              {QStringLiteral("<Alle>"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});

    auto *ids = new QHBoxLayout;
    ids->addWidget(ePatNrVon);
    ids->addWidget(new QLabel(QStringLiteral("bis"), gbPatienten));
    ids->addWidget(ePatNrBis);
    auto *form = new QFormLayout(gbPatienten);
    form->addRow(QStringLiteral("Patientengruppe"), cbPatientengruppe);
    form->addRow(QStringLiteral("Patienten-Nr."), ids);
    form->addRow(QStringLiteral("Wohnort"), eWohnort);
    form->addRow(QStringLiteral("Hausarzt"), eHausarzt);
    form->addRow(QStringLiteral("Versicherung"), eVersicherung);
    form->addRow(QStringLiteral("Geburtsjahr"), eGeburtsjahr);
    form->addRow(QStringLiteral("Gebührengruppe"), cbGebuehrengruppe);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading(this, QStringLiteral("Formular drucken")));
    layout->addWidget(lbFormular);
    layout->addWidget(gbPatienten);
    layout->addStretch();
    layout->addLayout(okCancel(this, btWeiter, btAbbrechen));
}

PatientSelection TfrmPrintPatientFormular::selection() const
{
    PatientSelection s;
    // The index is clamped to 0..3 before the enum cast, so an empty combo's -1 becomes group 0
    // ("Alle Patienten").
    s.group = static_cast<PatientSelection::Group>(qBound(0, cbPatientengruppe->currentIndex(), 3));
    s.idFrom = number(ePatNrVon);
    s.idTo = number(ePatNrBis);
    s.place = eWohnort->text().trimmed();
    s.doctor = eHausarzt->text().trimmed();
    s.insurer = eVersicherung->text().trimmed();
    // birthYear is set only for parseable text; a blank field leaves it as PatientSelection
    // initialises it.
    if (const auto year = number(eGeburtsjahr))
        s.birthYear = int(*year);
    // "<Alle>" leaves priceGroup unset. Index 1 ("0") gives 0 and index 7 ("6") gives 6.
    if (cbGebuehrengruppe->currentIndex() > 0)
        s.priceGroup = cbGebuehrengruppe->currentIndex() - 1;
    return s;
}

std::optional<PatientSelection> RunPatientFormDialog(const QString &job)
{
    TfrmPrintPatientFormular window(job);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.selection();
}
