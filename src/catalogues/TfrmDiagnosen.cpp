/*
 * Builds the diagnosis, insurer and doctor windows on CatalogueWindow, each over its data-module
 * table. Each constructor defines the grid columns, builds a data page whose editors are bound to
 * fields through the binder, and fills the tools menu with commands that forward to the catalogue
 * namespaces. It then wires the print button to the matching list job. The diagnosis window,
 * opened in "Auswahl" mode, keeps a MemoTarget and adds the current diagnosis to it through
 * Übernehmen. The doctor window shows one column whose text comes from listText, painted in two
 * lines by DoctorDelegate.
 */
#include "catalogues/TfrmDiagnosen.h"

#include "app/TVKProg.h"
#include "catalogues/CatalogueModel.h"
#include "catalogues/DbFieldBinder.h"
#include "catalogues/DbNavigator.h"
#include "catalogues/DirectoryCatalogues.h"
#include "db/DbDataset.h"
#include "db/TdmData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A width of 0 or less leaves the maximum width unset.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

// Tab moves focus instead of inserting a tab character; the height caps the memo on the form.
QPlainTextEdit *memo(QWidget *parent, const QString &name, int height)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setTabChangesFocus(true);
    m->setMaximumHeight(height);
    return m;
}

// The connection uses the menu as its context, so it ends when the menu is destroyed; run is
// copied into the slot.
QAction *addTool(QMenu *menu, const QString &name, const QString &text, std::function<void()> run)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    QObject::connect(a, &QAction::triggered, menu, [run] { run(); });
    return a;
}

// The data page's fields stay at their natural height at the top of the page.
QFormLayout *formOf(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    outer->addStretch(1);
    return form;
}

// The prefixes end in "  [", so "Diagnosen  [" with a practice name gives "Diagnosen  [name]".
QString titled(const QString &prefix)
{
    return prefix + Prog().PracticeName + QStringLiteral("]");
}

// The doctors' list cell: the name in bold with the number, postcode and town below.
class DoctorDelegate : public QStyledItemDelegate {
public:
    DoctorDelegate(DbDataset *table, QObject *parent) : QStyledItemDelegate(parent), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The item background and selection are drawn with the text cleared, so the style does not
        // also draw the model's text under the painted fields.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // Reads a field of the dataset directly, using the view's row as the dataset row.
        const auto field = [&](const char *name) {
            return DbDataset::toText(m_table->valueAt(index.row(), m_table->fieldIndex(QString::fromLatin1(name))));
        };
        // The cell is inset 4 px horizontally and 2 px vertically and split into two equal lines:
        // a 40 px cell gives r height 36 and lines of 18.
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        const int line = r.height() / 2;
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = opt.font;
        bold.setBold(true);
        painter->setFont(bold);
        const QString name = field("Name");
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignLeft | Qt::AlignVCenter, name);
        // The number starts 12 px after the bold name's width; qMax keeps the width at 0 when the
        // name fills the cell.
        const int nameWidth = QFontMetrics(bold).horizontalAdvance(name);
        painter->setFont(opt.font);
        painter->drawText(QRect(r.left() + nameWidth + 12, r.top(), qMax(0, r.width() - nameWidth - 12), line),
                          Qt::AlignLeft | Qt::AlignVCenter, field("Nummer"));
        // Trimmed so a missing PLZ or Ort leaves no stray space.
        painter->drawText(QRect(r.left(), r.top() + line, r.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          (field("PLZ") + QLatin1Char(' ') + field("Ort")).trimmed());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Two font lines plus 8 px, the same height TfrmAerzte gives its rows through the vertical
        // header.
        return QSize(s.width(), option.fontMetrics.height() * 2 + 8);
    }

private:
    DbDataset *m_table;
};

} // namespace

// ---- diagnoses

TfrmDiagnosen::TfrmDiagnosen(const QString &mode, MemoTarget *target, QWidget *parent)
    : CatalogueWindow(dmData().tbDiagnosen, QStringLiteral("dbgDiagnosen"), parent),
      m_target(mode == QStringLiteral("Auswahl") ? target : nullptr)
{
    // m_target is kept only in "Auswahl" mode; in any other mode it is null and takeOver returns
    // false.
    setObjectName(QStringLiteral("TfrmDiagnosen"));
    setWindowTitle(titled(QStringLiteral("Diagnosen  [")));
    resize(720, 540);
    // The column widths set after build refer to these columns by index 0, 1 and 2 in this order.
    model()->addColumn(QStringLiteral("Aktiv"), QStringLiteral("A"), Qt::AlignCenter);
    model()->addColumn(QStringLiteral("Nummer"), QStringLiteral("Nr"));
    model()->addColumn(QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"));
    build(buildDataPage());
    grid()->setColumnWidth(0, 28);
    grid()->setColumnWidth(1, 50);
    grid()->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    QMenu *tools = toolsMenu();
    addTool(tools, QStringLiteral("pmnuAktivieren"), QStringLiteral("Alle Diagnosen aktivieren"),
            [] { DiagnosisCatalogue::activateAll(); });
    addTool(tools, QStringLiteral("pmnuDeaktivieren"), QStringLiteral("Alle Diagnosen deaktivieren"),
            [] { DiagnosisCatalogue::deactivateAll(); });
    tools->addSeparator();
    addTool(tools, QStringLiteral("pmnuTabelleLoeschen"), QStringLiteral("Komplette Tabelle löschen"),
            [] { DiagnosisCatalogue::clearAll(); });
    tools->addSeparator();
    addTool(tools, QStringLiteral("pmnuExport"), QStringLiteral("Diagnosen in Datendatei exportieren..."),
            [] { DiagnosisCatalogue::exportWithDialog(); });
    addTool(tools, QStringLiteral("pmnuImport"), QStringLiteral("Diagnosen aus Datendatei importieren..."),
            [] { DiagnosisCatalogue::importWithDialog(); });

    // In selection mode only Übernehmen shows; tools and print are hidden.
    btUebernehmen->setVisible(isSelectionMode());
    btWerkzeuge->setVisible(!isSelectionMode());
    btDrucken->setVisible(!isSelectionMode());
    connect(btUebernehmen, &QPushButton::clicked, this, [this] { takeOver(); });
    connect(btDrucken, &QPushButton::clicked, this, [] { DiagnosisCatalogue::printList(); });
}

QWidget *TfrmDiagnosen::buildDataPage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formOf(page);
    auto *eBezeichnung = memo(page, QStringLiteral("dbBezeichnung"), 90);
    binder()->bindMemo(eBezeichnung, QStringLiteral("Bezeichnung"));
    form->addRow(QStringLiteral("Beschreibung"), eBezeichnung);
    auto *eNummer = lineEdit(page, QStringLiteral("dbNummer"), 100);
    binder()->bindLine(eNummer, QStringLiteral("Nummer"));
    form->addRow(QStringLiteral("Nummer"), eNummer);
    // The code the invoice editor's diagnosis entry also finds.
    auto *eZiffer = lineEdit(page, QStringLiteral("dbZiffer"), 100);
    binder()->bindLine(eZiffer, QStringLiteral("Ziffer"));
    form->addRow(QStringLiteral("Ziffer"), eZiffer);
    auto *eGruppe = lineEdit(page, QStringLiteral("dbGruppe"), 100);
    binder()->bindLine(eGruppe, QStringLiteral("Gruppe"));
    form->addRow(QStringLiteral("Gruppe (Nr.)"), eGruppe);
    return page;
}

bool TfrmDiagnosen::takeOver()
{
    // Fails without a target or when settle() reports false, before the catalogue reads the
    // current diagnosis.
    if (!m_target || !navigator()->settle())
        return false;
    return DiagnosisCatalogue::takeOver(*m_target);
}

// ---- insurers

TfrmVersicherungen::TfrmVersicherungen(QWidget *parent)
    : CatalogueWindow(dmData().tbsVersicherungen, QStringLiteral("dbgVersicherungen"), parent)
{
    setObjectName(QStringLiteral("TfrmVersicherungen"));
    setWindowTitle(titled(QStringLiteral("Versicherungsverzeichnis  [")));
    resize(720, 540);
    model()->addColumn(QStringLiteral("Name"), QStringLiteral("Name"));
    model()->addColumn(QStringLiteral("Nummer"), QStringLiteral("Nummer"));
    model()->addColumn(QStringLiteral("Abrechnungsart"), QStringLiteral("Gebührensatz"), Qt::AlignCenter);
    build(buildDataPage());
    grid()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid()->setColumnWidth(1, 110);
    grid()->setColumnWidth(2, 100);

    QMenu *tools = toolsMenu();
    addTool(tools, QStringLiteral("pmnuTabelleLoeschen"), QStringLiteral("Tabelle löschen"),
            [] { InsurerCatalogue::clearAll(); });
    tools->addSeparator();
    addTool(tools, QStringLiteral("pmnuExport"), QStringLiteral("Versicherungen in Datendatei exportieren..."),
            [] { InsurerCatalogue::exportWithDialog(); });
    addTool(tools, QStringLiteral("pmnuImport"), QStringLiteral("Versicherungen aus Datendatei importieren..."),
            [] { InsurerCatalogue::importWithDialog(); });
    btUebernehmen->hide();
    connect(btDrucken, &QPushButton::clicked, this, [] { InsurerCatalogue::printList(); });
}

QWidget *TfrmVersicherungen::buildDataPage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formOf(page);
    DbFieldBinder *b = binder();
    auto *eName = lineEdit(page, QStringLiteral("dbName"));
    b->bindLine(eName, QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), eName);
    auto *eNummer = lineEdit(page, QStringLiteral("dbNummer"), 160);
    eNummer->setToolTip(QStringLiteral("Versicherungsnummer"));
    b->bindLine(eNummer, QStringLiteral("Nummer"));
    form->addRow(QStringLiteral("Nummer"), eNummer);
    auto *eGruppe = lineEdit(page, QStringLiteral("dbGruppe"), 100);
    b->bindLine(eGruppe, QStringLiteral("Gruppe"));
    form->addRow(QStringLiteral("Gruppe (Nr.)"), eGruppe);
    auto *eTelefon = lineEdit(page, QStringLiteral("dbTelefon"), 220);
    b->bindLine(eTelefon, QStringLiteral("Telefon"));
    form->addRow(QStringLiteral("Telefon"), eTelefon);
    auto *cbArt = new QComboBox(page);
    cbArt->setObjectName(QStringLiteral("dbAbrechnungsart"));
    // The items show 0 to 6 in order, so the displayed text equals the index the binder binds.
    for (int i = 0; i <= 6; ++i)
        cbArt->addItem(QString::number(i));
    cbArt->setMaximumWidth(80);
    b->bindIndex(cbArt, QStringLiteral("Abrechnungsart"));
    form->addRow(QStringLiteral("Abrechnung nach Gebührensatz"), cbArt);
    auto *eInfo = memo(page, QStringLiteral("dbInfo"), 160);
    b->bindMemo(eInfo, QStringLiteral("Info"));
    form->addRow(QStringLiteral("Bemerkung"), eInfo);
    return page;
}

// ---- doctors

TfrmAerzte::TfrmAerzte(QWidget *parent) : CatalogueWindow(dmData().tbsAerzte, QStringLiteral("dbgAerzte"), parent)
{
    setObjectName(QStringLiteral("TfrmAerzte"));
    setWindowTitle(titled(QStringLiteral("Ärzteverzeichnis  [")));
    resize(720, 560);
    model()->addColumn(QStringLiteral("Name"), QStringLiteral("Name"));
    DbDataset *t = table();
    // The single Name column shows the combined text of listText, reading the other fields from
    // the same dataset row.
    model()->setDisplayFunction([t](qint64 row, int, const QVariant &name) -> QVariant {
        const auto field = [&](const char *f) {
            return DbDataset::toText(t->valueAt(row, t->fieldIndex(QString::fromLatin1(f))));
        };
        return listText(DbDataset::toText(name), field("Nummer"), field("PLZ"), field("Ort"));
    });
    build(buildDataPage());
    model()->setEditable(false); // one cell shows several fields
    // The delegate paints the cell from the dataset fields, in place of the plain display text.
    grid()->setItemDelegateForColumn(0, new DoctorDelegate(t, grid()));
    // Matches DoctorDelegate::sizeHint so every row has room for two lines.
    grid()->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 2 + 8);
    grid()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    addTool(toolsMenu(), QStringLiteral("pmnuTabelleLoeschen"), QStringLiteral("Tabelle löschen"),
            [] { DoctorCatalogue::clearAll(); });
    btUebernehmen->hide();
    connect(btDrucken, &QPushButton::clicked, this, [] { DoctorCatalogue::printList(); });
}

QString TfrmAerzte::listText(const QString &name, const QString &nummer, const QString &plz, const QString &ort)
{
    // Name "Meier", number "123", PLZ empty and Ort "Bonn" give "Meier  123\nBonn"; without a
    // number only the name stands on the first line.
    const QString first = nummer.isEmpty() ? name : name + QStringLiteral("  ") + nummer;
    return first + QLatin1Char('\n') + (plz + QLatin1Char(' ') + ort).trimmed();
}

QWidget *TfrmAerzte::buildDataPage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formOf(page);
    DbFieldBinder *b = binder();
    // Creates an editor, binds it to the field, adds it as a form row and returns it.
    const auto line = [&](const QString &label, const QString &name, const QString &field, int width = 0) {
        auto *e = lineEdit(page, name, width);
        b->bindLine(e, field);
        form->addRow(label, e);
        return e;
    };
    line(QStringLiteral("Name"), QStringLiteral("dbName"), QStringLiteral("Name"));
    line(QStringLiteral("Arzt-Nr."), QStringLiteral("dbNummer"), QStringLiteral("Nummer"), 160);
    line(QStringLiteral("Gruppe (Nr.)"), QStringLiteral("dbGruppe"), QStringLiteral("Gruppe"), 100);
    line(QStringLiteral("Straße"), QStringLiteral("dbStrasse"), QStringLiteral("Strasse"));
    // PLZ and Ort share one form row; zero margins align the pair with the other editors, and Ort
    // takes the remaining width.
    auto *place = new QWidget(page);
    auto *pl = new QHBoxLayout(place);
    pl->setContentsMargins(0, 0, 0, 0);
    auto *ePLZ = lineEdit(place, QStringLiteral("dbPLZ"), 80);
    auto *eOrt = lineEdit(place, QStringLiteral("dbOrt"));
    b->bindLine(ePLZ, QStringLiteral("PLZ"));
    b->bindLine(eOrt, QStringLiteral("Ort"));
    pl->addWidget(ePLZ);
    pl->addWidget(eOrt, 1);
    form->addRow(QStringLiteral("PLZ / Ort"), place);
    line(QStringLiteral("Telefon"), QStringLiteral("dbTelefon"), QStringLiteral("Telefon"), 220);
    line(QStringLiteral("Fax"), QStringLiteral("dbFax"), QStringLiteral("Fax"), 220);
    line(QStringLiteral("E-Mail"), QStringLiteral("dbEMail"), QStringLiteral("EMail"));
    line(QStringLiteral("Internet"), QStringLiteral("dbInternet"), QStringLiteral("Internet"));
    auto *eInfo = memo(page, QStringLiteral("dbInfo"), 120);
    b->bindMemo(eInfo, QStringLiteral("Info"));
    form->addRow(QStringLiteral("Bemerkungen"), eInfo);
    auto *cbAnrede = new QComboBox(page);
    cbAnrede->setObjectName(QStringLiteral("dbBriefanrede"));
    // Editable, so free text is allowed besides the suggested salutations; the binder stores the
    // combo's text, not an index.
    cbAnrede->setEditable(true);
    cbAnrede->addItems(DoctorCatalogue::salutations());
    b->bindComboText(cbAnrede, QStringLiteral("Briefanrede"));
    form->addRow(QStringLiteral("Briefanrede"), cbAnrede);
    return page;
}
