/*
 * Builds the service catalogue window over the services table: a list of fixed columns plus one
 * calculated invoice amount and six group prices, a data page of bound editors, a page for naming
 * the six price groups, and the tools and print menus. Price group names start from
 * ServiceCatalogue and live in the page's six editors. applyPriceGroupNames pushes them back and
 * renames the list headers and the data page labels; it runs after construction, on a preset
 * choice, on each page change and before printing. Closing stores the names unless the program is
 * read-only. In selection mode "Übernehmen" passes the current service number to
 * ServiceCatalogue::takeOver and closes the window.
 */
#include "catalogues/TfrmLeistungen.h"

#include "app/TVKProg.h"
#include "catalogues/CatalogueModel.h"
#include "catalogues/CatalogueRules.h"
#include "catalogues/DbFieldBinder.h"
#include "catalogues/DbNavigator.h"
#include "catalogues/ServiceCatalogue.h"
#include "db/DbDataset.h"
#include "db/TdmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// List column indexes follow the addColumn order in the constructor (0 Aktiv, 1 Nummer, 2
// Bezeichnung, 3 Preis, 4 Faktor, 5 the calculated amount, 6 to 11 Preis1 to Preis6), so any
// change of that order must move these too.
constexpr int ColAktiv = 0;
constexpr int ColBezeichnung = 2;
constexpr int ColFaktor = 4;
constexpr int ColPreis1 = 6;

// Makes a named line edit; a width of 0 or less leaves its maximum width unlimited.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}
} // namespace

// A target is only kept in the mode "Auswahl"; with any other mode m_target stays null, so
// isSelectionMode() is false even when a target is passed.
TfrmLeistungen::TfrmLeistungen(const QString &mode, PositionsTarget *target, QWidget *parent)
    : CatalogueWindow(dmData().tbLeistungen, QStringLiteral("dbgLeistungen"), parent),
      m_target(mode == QStringLiteral("Auswahl") ? target : nullptr)
{
    setObjectName(QStringLiteral("TfrmLeistungen"));
    setWindowTitle(QStringLiteral("Leistungsverzeichnis  [") + Prog().PracticeName + QStringLiteral("]"));
    resize(980, 600);

    CatalogueModel *m = model();
    m->addColumn(QStringLiteral("Aktiv"), QStringLiteral("A"), Qt::AlignCenter);
    m->addColumn(QStringLiteral("Nummer"), QStringLiteral("Ziffer"));
    m->addColumn(QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"));
    m->addColumn(QStringLiteral("Preis"), QStringLiteral("Preis<BR>(1-fach)"));
    m->addColumn(QStringLiteral("Faktor"), QStringLiteral("Faktor"));
    DbDataset *t = table();
    // The calculated column reads Preis and Faktor of the requested row by field name on each
    // call; a null price gives an empty cell instead of an amount, otherwise serviceInvoiceAmount
    // turns price and factor into the shown text.
    m->addCalculated(QStringLiteral("Rechnung"), [t](qint64 row) -> QVariant {
        const QVariant preis = t->valueAt(row, t->fieldIndex(QStringLiteral("Preis")));
        if (preis.isNull())
            return QString();
        return serviceInvoiceAmount(preis, t->valueAt(row, t->fieldIndex(QStringLiteral("Faktor")))).plainText();
    });
    // The six group price columns start with empty headers; applyPriceGroupNames later sets each
    // one to its number and group name on two lines.
    for (int i = 1; i <= 6; ++i)
        m->addColumn(QStringLiteral("Preis%1").arg(i), QString());
    // Only the Faktor column gets its own text: one decimal with a decimal comma, so a stored 2.3
    // shows "2,3" and 2 shows "2,0". Every other cell returns an invalid QVariant and keeps the
    // model's default text.
    m->setDisplayFunction([](qint64, int column, const QVariant &stored) -> QVariant {
        if (column == ColFaktor && !stored.isNull())
            return QString::number(stored.toDouble(), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
        return QVariant();
    });

    build(buildDataPage());
    addPage(buildPriceGroupPage(), QStringLiteral("Gebührensätze"));
    buildMenus();

    QHeaderView *h = grid()->horizontalHeader();
    h->setMinimumSectionSize(24);
    h->setDefaultAlignment(Qt::AlignCenter);
    // Bezeichnung takes the spare width; the other columns get fixed widths by index below (1
    // Nummer, 3 Preis, 5 the calculated amount, 6 to 11 the group prices).
    h->setSectionResizeMode(ColBezeichnung, QHeaderView::Stretch);
    grid()->setColumnWidth(ColAktiv, 28);
    grid()->setColumnWidth(1, 60);
    grid()->setColumnWidth(3, 70);
    grid()->setColumnWidth(ColFaktor, 50);
    grid()->setColumnWidth(5, 70);
    for (int i = 0; i < 6; ++i)
        grid()->setColumnWidth(ColPreis1 + i, 76);

    // The take-over button exists only in selection mode, while tools and print are hidden there.
    btUebernehmen->setVisible(isSelectionMode());
    btWerkzeuge->setVisible(!isSelectionMode());
    btDrucken->setVisible(!isSelectionMode());
    connect(btUebernehmen, &QPushButton::clicked, this, [this] { takeOver(); });

    // Loading the stored names and applying them at once gives headers and labels their group
    // names before the window is first shown; applying also writes the same names back to
    // ServiceCatalogue.
    setPriceGroupNames(ServiceCatalogue::priceGroupNames());
    applyPriceGroupNames();
}

QWidget *TfrmLeistungen::buildDataPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    DbFieldBinder *b = binder();
    int row = 0;

    auto *eNummer = lineEdit(page, QStringLiteral("dbNummer"), 140);
    b->bindLine(eNummer, QStringLiteral("Nummer"));
    grid->addWidget(new QLabel(QStringLiteral("G-Ziffer"), page), row, 0);
    grid->addWidget(eNummer, row, 1);
    // Gruppe and POSNR sit beside the number in one grid cell spanning two columns; they are shown
    // through display bindings rather than edited.
    auto *gruppe = new QWidget(page);
    auto *gl = new QHBoxLayout(gruppe);
    gl->setContentsMargins(0, 0, 0, 0);
    auto *eGruppe = lineEdit(gruppe, QStringLiteral("dbGruppe"), 60);
    auto *ePos = lineEdit(gruppe, QStringLiteral("dbPOSNR"), 60);
    for (QLineEdit *e : {eGruppe, ePos}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus); // derived from the number on saving
    }
    b->bindDisplay(eGruppe, [](DbDataset &t) { return t.asString(QStringLiteral("Gruppe")); });
    b->bindDisplay(ePos, [](DbDataset &t) { return t.asString(QStringLiteral("POSNR")); });
    gl->addWidget(new QLabel(QStringLiteral("Gruppe/Pos (Nr.)"), gruppe));
    gl->addWidget(eGruppe);
    gl->addWidget(ePos);
    gl->addStretch(1);
    grid->addWidget(gruppe, row++, 2, 1, 2);

    auto *eBezeichnung = lineEdit(page, QStringLiteral("dbBezeichnung"));
    b->bindLine(eBezeichnung, QStringLiteral("Bezeichnung"));
    grid->addWidget(new QLabel(QStringLiteral("Bezeichnung"), page), row, 0);
    grid->addWidget(eBezeichnung, row++, 1, 1, 3);

    auto *eBeschreibung = new QPlainTextEdit(page);
    eBeschreibung->setObjectName(QStringLiteral("dbBeschreibung"));
    eBeschreibung->setTabChangesFocus(true);
    eBeschreibung->setMaximumHeight(140);
    b->bindMemo(eBeschreibung, QStringLiteral("Beschreibung"));
    auto *lbBeschreibung = new QLabel(QStringLiteral("Beschreibung"), page);
    lbBeschreibung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lbBeschreibung, row, 0);
    grid->addWidget(eBeschreibung, row++, 1, 1, 3);

    auto *prices = new QWidget(page);
    auto *pl = new QHBoxLayout(prices);
    pl->setContentsMargins(0, 0, 0, 0);
    auto *ePreis = lineEdit(prices, QStringLiteral("dbPreis"), 100);
    ePreis->setAlignment(Qt::AlignRight);
    b->bindLine(ePreis, QStringLiteral("Preis"));
    auto *eFaktor = lineEdit(prices, QStringLiteral("dbFaktor"), 60);
    eFaktor->setAlignment(Qt::AlignRight);
    // Faktor is bound as a number, while the prices are bound as plain lines.
    b->bindNumber(eFaktor, QStringLiteral("Faktor"), 1);
    auto *eRechnung = lineEdit(prices, QStringLiteral("dbRechnungsbetrag"), 100);
    eRechnung->setAlignment(Qt::AlignRight);
    eRechnung->setFocusPolicy(Qt::NoFocus);
    // The invoice amount is computed from the current record each time the binder refreshes it. It
    // stays empty while no price is entered, and it takes no focus, so tabbing skips it.
    b->bindDisplay(eRechnung, [](DbDataset &t) {
        return t.isNull(QStringLiteral("Preis")) ? QString() : Rechnungsbetrag(t).plainText();
    });
    pl->addWidget(ePreis);
    pl->addSpacing(16);
    pl->addWidget(new QLabel(QStringLiteral("Faktor"), prices));
    pl->addWidget(eFaktor);
    pl->addSpacing(16);
    pl->addWidget(new QLabel(QStringLiteral("Rechnung"), prices));
    pl->addWidget(eRechnung);
    pl->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Preis (1-fach)"), page), row, 0);
    grid->addWidget(prices, row++, 1, 1, 3);

    auto *groups = new QGroupBox(QStringLiteral("Preisgruppen"), page);
    groups->setObjectName(QStringLiteral("gbPreisgruppen"));
    auto *gg = new QGridLayout(groups);
    // The six group prices are laid out in three rows and two label/editor column pairs: row i %
    // 3, label column (i / 3) * 2. So i = 4 lands in row 1, with its label in column 2 and its
    // editor in column 3. Column 4 stretches to keep them left, and the labels get their texts
    // from applyPriceGroupNames.
    for (int i = 0; i < 6; ++i) {
        lbPreis[i] = new QLabel(groups);
        lbPreis[i]->setObjectName(QStringLiteral("lbPreis%1").arg(i + 1));
        auto *e = lineEdit(groups, QStringLiteral("dbPreis%1").arg(i + 1), 100);
        e->setAlignment(Qt::AlignRight);
        b->bindLine(e, QStringLiteral("Preis%1").arg(i + 1));
        lbPreis[i]->setBuddy(e);
        gg->addWidget(lbPreis[i], i % 3, (i / 3) * 2);
        gg->addWidget(e, i % 3, (i / 3) * 2 + 1);
    }
    gg->setColumnStretch(4, 1);
    grid->addWidget(groups, row++, 0, 1, 4);

    auto *cbAktiv = new QCheckBox(QStringLiteral(" Aktiviert [A]   (nur aktivierte Leistungen erscheinen in den Listen)"), page);
    cbAktiv->setObjectName(QStringLiteral("dbAktiv"));
    b->bindCheck(cbAktiv, QStringLiteral("Aktiv"));
    grid->addWidget(cbAktiv, row++, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TfrmLeistungen::buildPriceGroupPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsGebuehrensaetze"));
    auto *layout = new QVBoxLayout(page);
    auto *lbErklaerung = new QLabel(
        QStringLiteral("Neben dem Standardpreis (1-fach) kann jede Leistung einen eigenen Preis in sechs "
                       "Preisgruppen (Gebührensätzen) haben, zum Beispiel für die Mindest- und Höchstsätze des "
                       "GebüH oder für die Erstattungssätze einzelner Versicherungen.\n\n"
                       "Hier legen Sie die Namen der Preisgruppen fest. Auf einer Rechnung wird der Preis der "
                       "gewählten Abrechnungsart verwendet; ist dort kein Preis eingetragen, bleibt der Preis der "
                       "Position unverändert."),
        page);
    lbErklaerung->setObjectName(QStringLiteral("lbErklaerung"));
    lbErklaerung->setWordWrap(true);
    layout->addWidget(lbErklaerung);

    auto *form = new QFormLayout;
    // Row 0 is the fixed base price, shown disabled, so only groups 1 to 6 can be named.
    auto *ePreis0 = new QLineEdit(QStringLiteral("Preis"), page);
    ePreis0->setObjectName(QStringLiteral("ePreisgruppe0"));
    ePreis0->setEnabled(false);
    ePreis0->setMaximumWidth(200);
    form->addRow(QStringLiteral("0"), ePreis0);
    for (int i = 0; i < 6; ++i) {
        ePreisgruppe[i] = new QLineEdit(page);
        ePreisgruppe[i]->setObjectName(QStringLiteral("ePreisgruppe%1").arg(i + 1));
        ePreisgruppe[i]->setMaximumWidth(200);
        form->addRow(QString::number(i + 1), ePreisgruppe[i]);
    }
    cbGebuehrensatz = new QComboBox(page);
    cbGebuehrensatz->setObjectName(QStringLiteral("cbGebuehrensatz"));
    // Index 0 is only a prompt; choosePreset acts on 1 and 2 alone. The activated signal fires on
    // user choices, not on programmatic index changes.
    cbGebuehrensatz->addItems({QStringLiteral("<Auswahl>"), QStringLiteral("Heilpraktiker"),
                               QStringLiteral("eigene Preisgruppen")});
    cbGebuehrensatz->setMaximumWidth(200);
    connect(cbGebuehrensatz, &QComboBox::activated, this, &TfrmLeistungen::choosePreset);
    form->addRow(QStringLiteral("Vorgabe"), cbGebuehrensatz);
    layout->addLayout(form);
    layout->addStretch(1);
    // In read-only mode the names cannot be edited and no preset can be chosen; closing then also
    // skips saving.
    if (Prog().ReadOnly) {
        for (QLineEdit *e : ePreisgruppe)
            e->setReadOnly(true);
        cbGebuehrensatz->setEnabled(false);
    }
    return page;
}

void TfrmLeistungen::buildMenus()
{
    QMenu *tools = toolsMenu();
    // Each tools action calls a static ServiceCatalogue function. The menu is the connection's
    // context object, so the connections end with the menu.
    const auto add = [tools](const QString &name, const QString &text, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, tools, slot);
        return a;
    };
    add(QStringLiteral("pmnuAktivieren"), QStringLiteral("Alle Leistungen aktivieren"), [] { ServiceCatalogue::activateAll(); });
    add(QStringLiteral("pmnuDeaktivieren"), QStringLiteral("Alle Leistungen deaktivieren"),
        [] { ServiceCatalogue::deactivateAll(); });
    tools->addSeparator();
    // Groups 1 and 2 serve as the minimum and maximum rates named in the menu texts.
    add(QStringLiteral("pmnuPreisGebuehMin"), QStringLiteral("Alle Leistungen Preis = GebüH min"),
        [] { ServiceCatalogue::priceFromGroup(1); });
    add(QStringLiteral("pmnuPreisGebuehMax"), QStringLiteral("Alle Leistungen Preis = GebüH max"),
        [] { ServiceCatalogue::priceFromGroup(2); });
    tools->addSeparator();
    add(QStringLiteral("pmnuTabelleLoeschen"), QStringLiteral("Komplette Tabelle löschen"), [] { ServiceCatalogue::clearAll(); });
    tools->addSeparator();
    add(QStringLiteral("pmnuExport"), QStringLiteral("Leistungen in Datendatei exportieren..."),
        [] { ServiceCatalogue::exportWithDialog(); });
    add(QStringLiteral("pmnuImport"), QStringLiteral("Leistungen aus Datendatei importieren..."),
        [] { ServiceCatalogue::importWithDialog(); });

    auto *print = new QMenu(this);
    print->setObjectName(QStringLiteral("pmnuDrucken"));
    // Variant A prints with print(false) and variant B with print(true); both refresh the group
    // names first.
    QAction *a = print->addAction(QStringLiteral("Leistungsverzeichnis A (nur eigene Preise)"));
    a->setObjectName(QStringLiteral("pmnuDruckenA"));
    connect(a, &QAction::triggered, this, [this] { this->print(false); });
    QAction *b = print->addAction(QStringLiteral("Leistungsverzeichnis B (vollständige Preisübersicht mit Preisgruppen)"));
    b->setObjectName(QStringLiteral("pmnuDruckenB"));
    connect(b, &QAction::triggered, this, [this] { this->print(true); });
    btDrucken->setMenu(print);
}

// Always six names, in editor order; applyPriceGroupNames indexes all six.
QStringList TfrmLeistungen::priceGroupNames() const
{
    QStringList names;
    for (const QLineEdit *e : ePreisgruppe)
        names << e->text();
    return names;
}

void TfrmLeistungen::setPriceGroupNames(const QStringList &names)
{
    // value(i) gives an empty text past the end of the list, so a shorter list clears the
    // remaining editors.
    for (int i = 0; i < 6; ++i)
        ePreisgruppe[i]->setText(names.value(i));
}

void TfrmLeistungen::choosePreset(int index)
{
    // Only presets 1 and 2 exist; the prompt at index 0 and any other index change nothing. The
    // index is cast straight to PriceGroupPreset, so the combo order must match that enum.
    if (index != 1 && index != 2)
        return;
    setPriceGroupNames(ServiceCatalogue::presetNames(static_cast<ServiceCatalogue::PriceGroupPreset>(index)));
    applyPriceGroupNames();
}

void TfrmLeistungen::applyPriceGroupNames()
{
    const QStringList names = priceGroupNames();
    ServiceCatalogue::setPriceGroupNames(names);
    // Changing a header resets the list, which loses the column widths. They are saved here and
    // restored afterwards for every column except the stretched Bezeichnung.
    QList<int> widths;
    for (int c = 0; c < model()->columnCount(); ++c)
        widths << grid()->columnWidth(c);
    for (int i = 0; i < 6; ++i) {
        // Each header reads "n<BR>name", e.g. group 2 named X gives "2<BR>X". An empty name keeps
        // only the number in the header, while the data page label falls back to "Preis n".
        model()->setHeader(ColPreis1 + i, QStringLiteral("%1<BR>%2").arg(i + 1).arg(names[i]));
        lbPreis[i]->setText(names[i].isEmpty() ? QStringLiteral("Preis %1").arg(i + 1) : names[i]);
    }
    // After the widths come back, the current record is marked again, but only when the dataset is
    // open, has a current record and the list has lost its current index.
    for (int c = 0; c < widths.size(); ++c)
        if (c != ColBezeichnung)
            grid()->setColumnWidth(c, widths[c]);
    // Renaming resets the list; the current service stays marked.
    if (table()->isOpen() && table()->recNo() >= 0 && !grid()->currentIndex().isValid())
        model()->selectionModel()->setCurrentIndex(model()->index(int(table()->recNo()), 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmLeistungen::pageChanged(int index)
{
    // After the base class handles the switch, the names are applied again, so edits on the
    // "Gebührensätze" page show in headers and labels once another page is chosen.
    CatalogueWindow::pageChanged(index);
    if (pages()->count() > 2) // not while the pages are being built
        applyPriceGroupNames();
}

bool TfrmLeistungen::takeOver()
{
    // Fails without a target or navigator, when settle() fails, when no record is current (recNo
    // below 0), or when ServiceCatalogue::takeOver refuses the number. Only a successful take-over
    // accepts and closes the window.
    if (!m_target || !navigator())
        return false;
    if (!navigator()->settle() || table()->recNo() < 0)
        return false;
    if (!ServiceCatalogue::takeOver(table()->asString(QStringLiteral("Nummer")), *m_target))
        return false;
    accept();
    return true;
}

void TfrmLeistungen::print(bool variantB)
{
    // Applying first makes the printed list use the names currently typed on the page, even
    // unsaved ones.
    applyPriceGroupNames();
    ServiceCatalogue::printList(variantB);
}

void TfrmLeistungen::closing()
{
    // Read-only sessions keep the stored names; otherwise the page's names are saved on closing,
    // including any edits not yet applied.
    if (Prog().ReadOnly)
        return;
    ServiceCatalogue::savePriceGroupNames(priceGroupNames());
}
