// Builds the controls of the patient window; what they do is in TfrmPatientendaten.cpp.
#include "patients/TfrmPatientendaten.h"

#include "catalogues/DbNavigator.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so a control is created
// and named in one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Combo boxes are editable unless the caller passes false. Their items are then suggestions, and
// free text can still be typed.
QComboBox *pickList(QWidget *parent, const char *name, const QStringList &items, bool editable = true)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

// autoDefault is switched off so Enter in the dialog does not press a button and instead reaches
// handleKey. The tooltip is set only for a non-empty hint.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint = QString())
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// The "Eintrag" column renders its small markup (bold, underlined caption, text below); the
// "Datum" column carries the entry type's icon near its right edge.
class FileGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Caption and text come from the cell's roles, escaped: an entry's text is never read as markup.
    static void fillDocument(QTextDocument &doc, const QFont &font, const QModelIndex &index)
    {
        // The font passed in is the one paint() and sizeHint() use, so measured and drawn text
        // match.
        doc.setDefaultFont(font);
        const QString caption = index.data(Qt::UserRole + 2).toString();
        const QString text = index.data(Qt::UserRole + 3).toString();
        // Without text the caption is set as plain text, so it is shown neither bold nor
        // underlined.
        if (text.isEmpty()) {
            doc.setPlainText(caption);
            return;
        }
        // Both parts are escaped first, then the text's newlines become line breaks. Example:
        // caption "A&B" and text "x\ny" give "<b><u>A&amp;B</u></b><br>x<br>y".
        doc.setHtml(QStringLiteral("<b><u>") + caption.toHtmlEscaped() + QStringLiteral("</u></b><br>")
                    + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // For column 3 the style draws the background and selection with the text cleared. The
        // document is then drawn inset 2 px from the left and 1 px from the top, wrapped to the
        // cell width minus 4.
        if (index.column() == 3) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            opt.text.clear();
            opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            QTextDocument doc;
            fillDocument(doc, opt.font, index);
            doc.setTextWidth(opt.rect.width() - 4);
            painter->save();
            painter->translate(opt.rect.topLeft() + QPoint(2, 1));
            QAbstractTextDocumentLayout::PaintContext ctx;
            // In a selected row the text takes the highlighted-text colour, so it stays readable
            // on the selection colour.
            if (opt.state & QStyle::State_Selected)
                ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
            doc.documentLayout()->draw(painter, ctx);
            painter->restore();
            return;
        }
        // Every other column paints normally; column 2 may then get an icon on top.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == 2) {
            // UserRole holds the icon index and UserRole+1 whether to show it. Only indexes 0 to 5
            // select a pixmap; any other value draws nothing.
            const int icon = index.data(Qt::UserRole).toInt();
            const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogContentsView,
                                                      QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon,
                                                      QStyle::SP_DriveFDIcon, QStyle::SP_DesktopIcon};
            if (index.data(Qt::UserRole + 1).toBool() && icon >= 0 && icon < 6) {
                const QIcon ic = option.widget->style()->standardIcon(pixmaps[icon]);
                // The icon sits in a 16×16 box that starts 20 px left of the cell's right edge and
                // 2 px below its top.
                const QRect r(option.rect.right() - 20, option.rect.top() + 2, 16, 16);
                ic.paint(painter, r);
            }
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Column 3's height comes from laying out the same document at the column width minus 4,
        // the width paint() wraps to. It falls back to 300 px when the view is not a table. The 2
        // extra pixels cover the 1 px top inset.
        if (index.column() != 3)
            return QStyledItemDelegate::sizeHint(option, index);
        QTextDocument doc;
        fillDocument(doc, option.font, index);
        const auto *view = qobject_cast<const QTableWidget *>(option.widget);
        doc.setTextWidth(view ? view->columnWidth(3) - 4 : 300);
        return QSize(int(doc.idealWidth()), int(doc.size().height()) + 2);
    }
};

} // namespace

void TfrmPatientendaten::buildUi()
{
    // The object names set here and through named() follow the member names.
    setObjectName(QStringLiteral("TfrmPatientendaten"));
    setWindowTitle(QStringLiteral("TVK Veltana - Patientendatenblatt"));
    resize(860, 640);
    // The dialog itself accepts drops; its children are switched off at the end of buildUi.
    setAcceptDrops(true);

    pnTitle = named(new QWidget(this), "pnTitle");
    // The title panel paints its own background behind the labels, whose text is set to white
    // below.
    pnTitle->setAutoFillBackground(true);
    lbTitel = named(new QLabel(pnTitle), "lbTitel");
    lbPatientNr = named(new QLabel(pnTitle), "lbPatientNr");
    lbAlter = named(new QLabel(pnTitle), "lbAlter");
    QFont big = lbTitel->font();
    big.setBold(true);
    // The title font is bold and half again as large; for example, 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lbTitel->setFont(big);
    for (QLabel *l : {lbTitel, lbPatientNr, lbAlter}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    auto *titleLayout = new QHBoxLayout(pnTitle);
    titleLayout->setContentsMargins(10, 6, 10, 6);
    auto *titleLeft = new QVBoxLayout;
    titleLeft->addWidget(lbTitel);
    titleLeft->addWidget(lbAlter);
    titleLayout->addLayout(titleLeft, 1);
    // The patient number sits at the top right, beside the title and age column, which takes all
    // the spare width.
    titleLayout->addWidget(lbPatientNr, 0, Qt::AlignTop);

    pgc = named(new QTabWidget(this), "pgc");
    // The tab order must match PageIndex (Hauptdaten 0, Gesundheitsdaten 1, Patientenakte 2,
    // Rechnungen 3). The commands and dropFiles compare and set page indexes through that enum.
    pgc->addTab(buildMasterPage(), QStringLiteral("Hauptdaten"));
    pgc->addTab(buildHealthPage(), QStringLiteral("Gesundheitsdaten"));
    pgc->addTab(buildFilePage(), QStringLiteral("Patientenakte"));
    pgc->addTab(buildInvoicePage(), QStringLiteral("Rechnungen"));

    dbNav = new DbNavigator(this);
    dbNav->setObjectName(QStringLiteral("dbNav"));
    // The navigator tooltips name the keys that handleKey maps to the same actions.
    dbNav->button(DbNavigator::Prior)->setToolTip(QStringLiteral("Vorheriger Patient [Bild Auf]"));
    dbNav->button(DbNavigator::Next)->setToolTip(QStringLiteral("Nächster Patient [Bild Ab]"));
    dbNav->button(DbNavigator::Insert)->setToolTip(QStringLiteral("Neuen Patienten einfügen [F4]"));
    dbNav->button(DbNavigator::Delete)->setToolTip(QStringLiteral("Patient löschen"));
    dbNav->button(DbNavigator::Post)->setToolTip(QStringLiteral("Daten speichern [F9]"));
    dbNav->button(DbNavigator::Cancel)->setToolTip(QStringLiteral("Bearbeiten abbrechen"));

    btSearch = button(this, "btSearch", QStringLiteral("Suchen"), QStringLiteral("Patient suchen [F7]"));
    btPrint = button(this, "btPrint", QStringLiteral(" Formulare\nRezepte"));
    btClose = button(this, "btClose", QStringLiteral(" Schließen"));
    // The three command buttons share a minimum height of 40 px, which also fits the two-line
    // caption of btPrint.
    btPrint->setMinimumHeight(40);
    btClose->setMinimumHeight(40);
    btSearch->setMinimumHeight(40);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(dbNav);
    bottom->addStretch();
    bottom->addWidget(btSearch);
    bottom->addWidget(btPrint);
    bottom->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    // The outer layout has no side margins, so the title panel spans the full width; the body
    // below gets 6 px margins of its own.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(pnTitle);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(pgc, 1);
    body->addLayout(bottom);
    layout->addLayout(body, 1);

    // Menus are created before the loop below, so as children of the dialog they also lose drop
    // acceptance.
    buildMenus();
    // Files dropped anywhere on the window reach the window, not the text field under the mouse.
    for (QWidget *w : findChildren<QWidget *>())
        w->setAcceptDrops(false);
}

QWidget *TfrmPatientendaten::buildMasterPage()
{
    // The page is created without a parent; addTab in buildUi reparents it into the tab widget.
    auto *page = named(new QWidget, "tsHauptdaten");
    dbAnrede = pickList(page, "dbAnrede", {QStringLiteral("Frau"), QStringLiteral("Herr")});
    dbTitel = pickList(page, "dbTitel", {QStringLiteral("Dr."), QStringLiteral("Dr. Dr."), QStringLiteral("Prof."),
                                         QStringLiteral("Prof. Dr."), QStringLiteral("Prof. Dr. Dr.")});
    dbNamenszusatz = pickList(page, "dbNamenszusatz",
                              {QStringLiteral("auf der"), QStringLiteral("Baron"), QStringLiteral("Baroness"),
                               QStringLiteral("da"), QStringLiteral("de"), QStringLiteral("del"), QStringLiteral("Graf"),
                               QStringLiteral("Gräfin"), QStringLiteral("von"), QStringLiteral("zu"),
                               QStringLiteral("König"), QStringLiteral("Königin"), QStringLiteral("Prinz"),
                               QStringLiteral("Prinzessin")});
    dbVorname = named(new QLineEdit(page), "dbVorname");
    dbName = named(new QLineEdit(page), "dbName");
    dbStrasse = named(new QLineEdit(page), "dbStrasse");
    dbPLZ = named(new QLineEdit(page), "dbPLZ");
    dbOrt = named(new QLineEdit(page), "dbOrt");
    dbOrtsteil = named(new QLineEdit(page), "dbOrtsteil");
    dbGeburtstdatum = named(new QLineEdit(page), "dbGeburtstdatum");
    // Radio buttons that share this group box exclude each other, so only one sex can be checked.
    dbGeschlecht = named(new QGroupBox(QStringLiteral("Geschlecht "), page), "dbGeschlecht");
    rbMaennlich = named(new QRadioButton(QStringLiteral("M"), dbGeschlecht), "rbMaennlich");
    rbWeiblich = named(new QRadioButton(QStringLiteral("W"), dbGeschlecht), "rbWeiblich");
    auto *sexLayout = new QHBoxLayout(dbGeschlecht);
    sexLayout->setContentsMargins(6, 0, 6, 0);
    sexLayout->addWidget(rbMaennlich);
    sexLayout->addWidget(rbWeiblich);
    dbTelefonPrivat = named(new QLineEdit(page), "dbTelefonPrivat");
    dbTelefonArbeit = named(new QLineEdit(page), "dbTelefonArbeit");
    dbTelefonMobil = named(new QLineEdit(page), "dbTelefonMobil");
    dbFax = named(new QLineEdit(page), "dbFax");
    dbEMail = named(new QLineEdit(page), "dbEMail");
    btEmail = button(page, "btEmail", QStringLiteral("@"), QStringLiteral("Standard-E-Mailprogramm starten"));
    btEmail->setFixedWidth(30);
    dbBeruf = named(new QLineEdit(page), "dbBeruf");
    dbBriefanrede = pickList(page, "dbBriefanrede",
                             {QStringLiteral("Sehr geehrter Herr"), QStringLiteral("Sehr geehrte Frau"),
                              QStringLiteral("Sehr geehrte Damen und Herren"), QStringLiteral("Guten Tag Herr"),
                              QStringLiteral("Guten Tag Frau"), QStringLiteral("Lieber verehrter Herr"),
                              QStringLiteral("Liebe verehrte Frau"), QStringLiteral("Moin, moin"),
                              QStringLiteral("Hallo"), QStringLiteral("Lieber"), QStringLiteral("Liebe")});
    // The underlined captions and the pointing cursor mark these labels as clickable. eventFilter
    // opens the matching catalogue on a mouse release.
    lbHausarzt = named(new QLabel(QStringLiteral("<u>Hausarzt</u>"), page), "lbHausarzt");
    dbHausarztID = named(new QComboBox(page), "dbHausarztID");
    btArztverzeichnis = button(page, "btArztverzeichnis", QStringLiteral("..."), QStringLiteral("Ärzteverzeichnis bearbeiten..."));
    lbVersicherung = named(new QLabel(QStringLiteral("<u>Versicherung</u>"), page), "lbVersicherung");
    dbVersicherungID = named(new QComboBox(page), "dbVersicherungID");
    btVersicherungsverzeichnis = button(page, "btVersicherungsverzeichnis", QStringLiteral("..."),
                                        QStringLiteral("Versicherungsverzeichnis bearbeiten..."));
    for (QLabel *l : {lbHausarzt, lbVersicherung})
        l->setCursor(Qt::PointingHandCursor);
    for (QPushButton *b : {btArztverzeichnis, btVersicherungsverzeichnis})
        b->setFixedWidth(30);
    // The fee-rate list passes false, so only its fixed items can be chosen and no free text is
    // possible.
    dbAbrechnungsart = pickList(page, "dbAbrechnungsart",
                                {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
                                false);
    dbVersicherungsnummer = named(new QLineEdit(page), "dbVersicherungsnummer");
    dbDatumAufnahme = named(new QLineEdit(page), "dbDatumAufnahme");
    // This field is read-only and appears in the form as "letzte Änderung".
    DBEdit1 = named(new QLineEdit(page), "DBEdit1");
    DBEdit1->setReadOnly(true);
    // The picture label has a fixed 140×180 size. A mouse release on it opens the picture menu
    // through eventFilter, and files dropped on the master page reach insertPicture through
    // dropFiles.
    dbBild = named(new QLabel(page), "dbBild");
    dbBild->setFixedSize(140, 180);
    dbBild->setFrameShape(QFrame::StyledPanel);
    dbBild->setAlignment(Qt::AlignCenter);
    dbBild->setCursor(Qt::PointingHandCursor);
    dbBild->setToolTip(QStringLiteral("-->  Grafikdatei per Drag and Drop in das Bildfeld ziehen"));

    // Stretch factors pair with widgets in order, and widgets beyond the stretch list get 0. For
    // example, {dbPLZ, dbOrt} with {1, 3} gives the town field three times the spare width of the
    // postcode.
    auto row = [page](std::initializer_list<QWidget *> widgets, std::initializer_list<int> stretch = {}) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        auto s = stretch.begin();
        for (QWidget *w : widgets) {
            h->addWidget(w, s != stretch.end() ? *s++ : 0);
        }
        Q_UNUSED(page);
        return h;
    };

    // Both form columns get stretch 1, so they split the page width evenly around the 12 px gap.
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Anrede / Titel"), row({dbAnrede, dbTitel, dbNamenszusatz}, {1, 1, 1}));
    form->addRow(QStringLiteral("Vorname"), dbVorname);
    form->addRow(QStringLiteral("Name"), dbName);
    form->addRow(QStringLiteral("Straße"), dbStrasse);
    form->addRow(QStringLiteral("PLZ / Ort"), row({dbPLZ, dbOrt}, {1, 3}));
    form->addRow(QStringLiteral("Ortsteil"), dbOrtsteil);
    form->addRow(QStringLiteral("Geburtsdatum"), row({dbGeburtstdatum, dbGeschlecht}, {1, 1}));
    form->addRow(QStringLiteral("Telefon privat"), dbTelefonPrivat);
    form->addRow(QStringLiteral("Telefon Arbeit"), dbTelefonArbeit);
    form->addRow(QStringLiteral("Telefon mobil"), dbTelefonMobil);
    form->addRow(QStringLiteral("Fax"), dbFax);
    form->addRow(QStringLiteral("E-Mail"), row({dbEMail, btEmail}, {1, 0}));

    auto *right = new QFormLayout;
    right->setLabelAlignment(Qt::AlignRight);
    right->addRow(QStringLiteral("Beruf"), dbBeruf);
    right->addRow(QStringLiteral("Briefanrede"), dbBriefanrede);
    right->addRow(lbHausarzt, row({dbHausarztID, btArztverzeichnis}, {1, 0}));
    right->addRow(lbVersicherung, row({dbVersicherungID, btVersicherungsverzeichnis}, {1, 0}));
    right->addRow(QStringLiteral("Gebührensatz"), dbAbrechnungsart);
    right->addRow(QStringLiteral("Versicherungs-Nr."), dbVersicherungsnummer);
    right->addRow(QStringLiteral("Erstbesuch"), dbDatumAufnahme);
    right->addRow(QStringLiteral("letzte Änderung"), DBEdit1);
    // The leading stretch pushes the picture to the right edge of the right-hand column.
    auto *picture = new QHBoxLayout;
    picture->addStretch();
    picture->addWidget(dbBild);
    right->addRow(QString(), picture);

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addSpacing(12);
    layout->addLayout(right, 1);
    return page;
}

QWidget *TfrmPatientendaten::buildHealthPage()
{
    auto *page = named(new QWidget, "tsGesundheitsdaten");
    eDauerdiagnose = named(new QPlainTextEdit(page), "eDauerdiagnose");
    eAllergien = named(new QPlainTextEdit(page), "eAllergien");
    dbBemerkungen = named(new QPlainTextEdit(page), "dbBemerkungen");
    eGroesse = named(new QLineEdit(page), "eGroesse");
    eGewicht = named(new QLineEdit(page), "eGewicht");
    lbBMI = named(new QLabel(page), "lbBMI");
    // Height and weight are short numbers, so their edits are capped at 80 px wide.
    eGroesse->setMaximumWidth(80);
    eGewicht->setMaximumWidth(80);

    auto *grid = new QGridLayout(page);
    // Labels are aligned to the top so they stay beside the first line of the tall text edits next
    // to them.
    grid->addWidget(new QLabel(QStringLiteral("Dauerdiagnose \n(für alle Rechnungen)"), page), 0, 0, Qt::AlignTop);
    grid->addWidget(eDauerdiagnose, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Risikofaktoren,\nUnverträglichkeiten,\nAllergien,\nVorerkrankungen"), page),
                    1, 0, Qt::AlignTop);
    grid->addWidget(eAllergien, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bemerkungen"), page), 2, 0, Qt::AlignTop);
    grid->addWidget(dbBemerkungen, 2, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(new QLabel(QStringLiteral("Größe (cm)"), page));
    body->addWidget(eGroesse);
    body->addSpacing(12);
    body->addWidget(new QLabel(QStringLiteral("Gewicht (kg)"), page));
    body->addWidget(eGewicht);
    body->addSpacing(12);
    body->addWidget(lbBMI);
    body->addStretch();
    // The height, weight and BMI row sits in column 1, under the three text edits.
    grid->addLayout(body, 3, 1);
    return page;
}

QWidget *TfrmPatientendaten::buildFilePage()
{
    auto *page = named(new QWidget, "tsPatientenakte");
    // The grid starts with one empty row. Its four columns are the ones FileGridDelegate handles
    // by index: 2 for the icon and 3 for the entry text.
    sgAkte = named(new QTableWidget(1, 4, page), "sgAkte");
    sgAkte->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Datum"),
                                       QStringLiteral("Eintrag")});
    sgAkte->verticalHeader()->hide();
    sgAkte->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgAkte->setSelectionMode(QAbstractItemView::SingleSelection);
    sgAkte->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Word wrap lets the wrapped text of column 3 be drawn across taller rows.
    sgAkte->setWordWrap(true);
    sgAkte->setColumnWidth(0, 50);
    sgAkte->setColumnWidth(1, 50);
    sgAkte->setColumnWidth(2, 100);
    // Column 3 takes the remaining width, and the delegate's sizeHint wraps to that width when
    // measuring row heights.
    sgAkte->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // The delegate is parented to the grid, so it is deleted together with it.
    sgAkte->setItemDelegate(new FileGridDelegate(sgAkte));

    // The category list is filled in prepare() with "<alle>" first.
    cbKategorie = named(new QComboBox(page), "cbKategorie");
    lbAkteAnzahl = named(new QLabel(page), "lbAkteAnzahl");
    lbDocID = named(new QLabel(page), "lbDocID");
    btAkteAnzeigen = button(page, "btAkteAnzeigen", QStringLiteral("Anzeigen"));
    btAkteDelete = button(page, "btAkteDelete", QStringLiteral("Löschen"), QStringLiteral("ausgewähltes Dokument aus Akte löschen"));
    btAkteNotiz = button(page, "btAkteNotiz", QStringLiteral(" Notizen         "));
    btAkteText = button(page, "btAkteText", QStringLiteral(" Brief / Text    "));
    btAkteRezept = button(page, "btAkteRezept", QStringLiteral(" Rezept          "));
    btAkteVerordnung = button(page, "btAkteVerordnung", QStringLiteral(" Verordnung  "));
    btAkteBild = button(page, "btAkteBild", QStringLiteral(" Bild               "));
    btAkteDatei = button(page, "btAkteDatei", QStringLiteral(" Datei             "));
    btAkteScan = button(page, "btAkteScan", QStringLiteral(" Scannen     "));

    // The top bar holds the category filter and the entry count, with the document id at its right
    // end.
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Kategorie:"), page));
    top->addWidget(cbKategorie, 1);
    top->addSpacing(12);
    top->addWidget(lbAkteAnzahl, 2);
    top->addWidget(lbDocID);

    auto *side = new QVBoxLayout;
    side->addWidget(btAkteAnzeigen);
    side->addWidget(btAkteDelete);
    side->addSpacing(12);
    side->addWidget(new QLabel(QStringLiteral("Neueintrag:"), page));
    for (QPushButton *b : {btAkteNotiz, btAkteText, btAkteRezept, btAkteVerordnung, btAkteBild, btAkteDatei, btAkteScan})
        side->addWidget(b);
    side->addStretch();

    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(sgAkte, 1);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    return page;
}

QWidget *TfrmPatientendaten::buildInvoicePage()
{
    auto *page = named(new QWidget, "tsRechnungen");
    // The invoice grid also starts with one empty row, here with six columns.
    sgRechnungen = named(new QTableWidget(1, 6, page), "sgRechnungen");
    sgRechnungen->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Datum"), QStringLiteral("Rech-Nr"),
                                             QStringLiteral("Diagnose"), QStringLiteral("Betrag"),
                                             QStringLiteral("Status")});
    sgRechnungen->verticalHeader()->hide();
    sgRechnungen->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRechnungen->setSelectionMode(QAbstractItemView::SingleSelection);
    sgRechnungen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The ID column is hidden from view. Column 2 holds the invoice number that
    // cancelInvoiceCommand reads for its confirmation.
    sgRechnungen->setColumnHidden(0, true);
    sgRechnungen->setColumnWidth(1, 80);
    sgRechnungen->setColumnWidth(2, 100);
    sgRechnungen->setColumnWidth(4, 100);
    sgRechnungen->setColumnWidth(5, 100);
    sgRechnungen->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    lbSumme = named(new QLabel(page), "lbSumme");
    btRechnungNeu = button(page, "btRechnungNeu", QStringLiteral(" Neue Rechnung        "));
    btRechnungDaten = button(page, "btRechnungDaten", QStringLiteral(" Rechnung anzeigen  "));
    btRechnungStorno = button(page, "btRechnungStorno", QStringLiteral(" Rechnung stornieren"));
    btRechnungslistePatient = button(page, "btRechnungslistePatient", QStringLiteral(" Rechnungsübersicht"));

    // The billing address group sits below the invoice list, across the full page width.
    auto *address = named(new QGroupBox(QStringLiteral(" Rechnungsanschrift (falls abweichend von Patient) "), page),
                          "gbRechnungsanschrift");
    dbRGAnrede = pickList(address, "dbRGAnrede",
                          {QStringLiteral("Frau"), QStringLiteral("Herr"), QStringLiteral("Herr und Frau"),
                           QStringLiteral("Frau und Herr"), QStringLiteral("Firma")});
    dbRGName1 = named(new QLineEdit(address), "dbRGName1");
    dbRGName2 = named(new QLineEdit(address), "dbRGName2");
    dbRGStrasse = named(new QLineEdit(address), "dbRGStrasse");
    dbRGPLZ = named(new QLineEdit(address), "dbRGPLZ");
    dbRGOrt = named(new QLineEdit(address), "dbRGOrt");
    auto *form = new QFormLayout(address);
    form->addRow(QStringLiteral("Anrede"), dbRGAnrede);
    form->addRow(QStringLiteral("Name 1"), dbRGName1);
    form->addRow(QStringLiteral("Name 2"), dbRGName2);
    form->addRow(QStringLiteral("Straße"), dbRGStrasse);
    auto *town = new QHBoxLayout;
    town->addWidget(dbRGPLZ, 1);
    town->addWidget(dbRGOrt, 3);
    form->addRow(QStringLiteral("PLZ / Ort"), town);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btRechnungNeu, btRechnungDaten, btRechnungStorno, btRechnungslistePatient})
        side->addWidget(b);
    side->addStretch();
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(sgRechnungen, 1);
    lbSumme->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    left->addWidget(lbSumme);
    top->addLayout(left, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addWidget(address);
    return page;
}

void TfrmPatientendaten::buildMenus()
{
    pmnuBild = named(new QMenu(this), "pmnuBild");
    named(pmnuBild->addAction(QStringLiteral("Bilddatei einfügen...")), "mnuBildEinfuegen");
    QAction *webcam = named(pmnuBild->addAction(QStringLiteral("Bild von Webcam aufnehmen...")), "mnuBildWebcam");
    // The webcam entry is shown but stays disabled.
    webcam->setEnabled(false);
    named(pmnuBild->addAction(QStringLiteral("Bild löschen")), "mnuBildLoeschen");
    named(pmnuBild->addAction(QStringLiteral("Bild speichern unter...")), "mnuBildSpeichern");
    pmnuBild->addSeparator();
    // This entry only carries the drag-and-drop hint as text and cannot be chosen.
    QAction *hint = pmnuBild->addAction(QStringLiteral("-->  Grafikdatei per Drag and Drop in das Bildfeld ziehen"));
    hint->setEnabled(false);

    pmnuPraxisdaten = named(new QMenu(this), "pmnuPraxisdaten");
    named(pmnuPraxisdaten->addAction(QStringLiteral("Ärzteverzeichnis bearbeiten...")), "mnuAerzte");
    named(pmnuPraxisdaten->addAction(QStringLiteral("Versicherungsverzeichnis bearbeiten...")), "mnuVersicherungen");

    pmnuPrint = named(new QMenu(this), "pmnuPrint");
    // These captions must equal the strings printCommand compares against, or choosing them prints
    // nothing.
    for (const QString &entry : {QStringLiteral("Rezept"), QStringLiteral("Rezept Heilmittel (Grün)"),
                                 QStringLiteral("Rezept Privat (Blau)")})
        pmnuPrint->addAction(entry);
    // The separator splits the three prescription entries from the three forms.
    pmnuPrint->addSeparator();
    for (const QString &entry : {QStringLiteral("Patientenkarteikarte"), QStringLiteral("Adress-Etikett (Etikettendrucker)"),
                                 QStringLiteral("Behandlungsbescheinigung")})
        pmnuPrint->addAction(entry);
}
