/*
 * Main window of the program: a command bar on the left (a QToolBox of four panels) beside a stack
 * of three pages for the practice, the patients and the invoices, plus menus, pop-up menus and a
 * five-panel status bar. A command, button or menu entry that leads to another window exists only
 * when the matching member of mainWindowHooks() is set while the window is being built. Most
 * commands run their action and then call RefreshStatus, which re-reads DBStatus() and Prog() to
 * update the title, counts, status icons and the clock timer. After construction, startUp must be
 * called to check the program password and open the practice. closeEvent runs the optional backup,
 * closes the practice and saves settings and placement.
 */
#include "app/TfrmMain.h"

#include "app/Dialogs.h"
#include "app/MainWindowHooks.h"
#include "app/MainWindowMarks.h"
#include "app/ProgramSettings.h"
#include "app/TVKProg.h"
#include "db/DatasetModel.h"
#include "db/TdmData.h"
#include "practice/InvoiceCancel.h"
#include "practice/InvoiceStatus.h"
#include "practice/TVKPraxis.h"
#include "util/Dates.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

// Function-local static, created on the first call and shared by every caller. The build methods
// test its members only once, so hooks must be filled in before TfrmMain is constructed for their
// buttons and menu entries to appear. The action methods look the hooks up again each time they
// run.
MainWindowHooks &mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

namespace {
using namespace MainWindowMarks;

// Passed to Prog().OpenDocument by the help menu and the help panel. HelpAddress is used in both
// places.
const char *const ManualAddress = "https://www.tarvik-software.de/veltana/anleitung";
const char *const HomeAddress = "https://www.tarvik-software.de";
const char *const HelpAddress = "https://www.tarvik-software.de/hilfe";

// Draws icons over a cell after its normal painting (the marks of the lists).
class MarkDelegate : public QStyledItemDelegate {
public:
    using Marks = std::function<QList<QPair<int, QIcon>>(int row)>;
    // Marks returns, for a row, a list of (x offset, icon) pairs. The delegate does not own the
    // data; the callback reads the dataset each time a cell is painted.
    MarkDelegate(Marks marks, QObject *parent) : QStyledItemDelegate(parent), m_marks(std::move(marks)) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The normal text and background are painted first so the icons end up on top of them.
        QStyledItemDelegate::paint(p, option, index);
        for (const auto &[x, icon] : m_marks(index.row())) {
            // A non-negative x is measured from the cell's left edge plus a 2 px margin, so x 24
            // in a cell whose left edge is at 100 gives 126. Any negative x puts the 16 px icon 18
            // px in from the right edge.
            const int left = x >= 0 ? option.rect.left() + 2 + x : option.rect.right() - 18;
            // The icon is 16×16 and centred vertically: its top is the cell's centre minus 8.
            icon.paint(p, QRect(left, option.rect.center().y() - 8, 16, 16));
        }
    }

private:
    Marks m_marks;
};

// Builds a dark strip with the title pushed to the right by a stretch, in a bold font at 1.6 times
// the default size. When extra is given, a second label with the same font in a yellow tone is
// created, placed 12 px after the title and handed back through extra for the caller to fill. The
// layout takes ownership of both labels.
QFrame *titlePanel(const QString &text, const char *name, QLabel **extra = nullptr)
{
    auto *panel = new QFrame;
    panel->setObjectName(QLatin1String(name));
    // The background selector is limited to the frame's own object name, so frames nested inside
    // it keep their normal look. The label rule turns every label in the panel white.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #24476b; } QLabel { color: white; }")
                             .arg(QLatin1String(name)));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 8, 10, 8);
    row->addStretch();
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    label->setFont(f);
    if (extra) {
        *extra = new QLabel;
        (*extra)->setFont(f);
        (*extra)->setStyleSheet(QStringLiteral("color: #ffd27a;"));
        row->addWidget(label);
        row->addSpacing(12);
        row->addWidget(*extra);
    } else {
        row->addWidget(label);
    }
    return panel;
}

// Read-only table that selects one whole row at a time. It has no row header and 22 px rows.
// Context menus are custom, so each caller must connect customContextMenuRequested to its own
// pop-up menu.
QTableView *grid(const char *name)
{
    auto *view = new QTableView;
    view->setObjectName(QLatin1String(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setHighlightSections(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

// Clicks on the practice title choose a practice.
class ClickFilter : public QObject {
public:
    ClickFilter(std::function<void()> run, QObject *parent) : QObject(parent), m_run(std::move(run)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Any mouse button's release runs the command.
        if (e->type() == QEvent::MouseButtonRelease)
            m_run();
        // Returning false lets the panel receive the event as usual.
        return false;
    }

private:
    std::function<void()> m_run;
};

// Enter and Space on a list run its main command.
class KeyFilter : public QObject {
public:
    KeyFilter(std::function<void()> run, QObject *parent) : QObject(parent), m_run(std::move(run)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only key presses are examined; every other event passes through untouched.
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Return, the keypad Enter and Space are taken. Every other key goes on to the view, so
        // arrow-key navigation keeps working.
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            return false;
        m_run();
        // The key is consumed so the view does not also act on it.
        return true;
    }

private:
    std::function<void()> m_run;
};
} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Prog().ProgramTitle);
    resize(1100, 720);

    // The pages are built before the bar and the menus. Widgets such as eSuchenRechnung and
    // lbDBName therefore exist before any handler that touches them can run.
    buildPages();
    buildBar();
    buildMenus();
    buildStatusBar();

    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(IBar);
    // The bar keeps its fixed width; the page stack gets all remaining space (stretch 1).
    row->addWidget(pgc, 1);
    setCentralWidget(central);

    // One-second timer that drives the clock on the practice page. It is not started here;
    // RefreshStatus starts and stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::tick);
}

TfrmMain::~TfrmMain() = default;

// Wraps a command so that, after it runs from any menu, the status bar and title are refreshed.
// The action is parented to the window and lives as long as it does.
QAction *TfrmMain::command(const QString &caption, std::function<void()> run)
{
    auto *a = new QAction(caption, this);
    connect(a, &QAction::triggered, this, [this, run] {
        run();
        RefreshStatus();
    });
    return a;
}

void TfrmMain::buildMenus()
{
    const MainWindowHooks &hooks = mainWindowHooks();
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->setObjectName(QStringLiteral("mnuDatei"));
    QAction *select = command(QStringLiteral("Praxis &auswählen..."), [this] { SelectPractice(); });
    select->setObjectName(QStringLiteral("acDBSelect"));
    file->addAction(select);
    // The backup entry exists only when a backup window hook was supplied at build time.
    if (hooks.backupWindow) {
        QAction *backup = command(QStringLiteral("Daten&sicherung..."), [this] { Backup(); });
        backup->setObjectName(QStringLiteral("acBackup"));
        backup->setStatusTip(QStringLiteral("Sicherungsdatei der Datenbank erstellen"));
        file->addAction(backup);
    }
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Beenden"));
    quit->setObjectName(QStringLiteral("acProgEnd"));
    // Quitting goes through close(), so closeEvent runs its backup and shutdown steps. Quitting
    // does not go through command, so RefreshStatus is not called here.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    m_viewMenu = menuBar()->addMenu(QStringLiteral("Ansicht"));
    m_viewMenu->setObjectName(QStringLiteral("mnuAnsicht"));
    const QStringList views = {QStringLiteral("Praxisdaten"), QStringLiteral("Patientendaten"),
                               QStringLiteral("Rechnungen")};
    // The view entry's position (0–2) is also the bar's panel index. Setting the bar's index emits
    // currentChanged, and that handler switches the page.
    for (int tag = 0; tag < views.size(); ++tag)
        connect(m_viewMenu->addAction(views.at(tag)), &QAction::triggered, this,
                [this, tag] { IBar->setCurrentIndex(tag); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("mnuHilfe"));
    help->addAction(command(QStringLiteral("Programmsymbol auf Desktop"), [] { Prog().CreateDesktopShortcut(); }));
    help->addSeparator();
    help->addAction(command(QStringLiteral("TVK Veltana Anleitung herunterladen"),
                            [] { Prog().OpenDocument(QLatin1String(ManualAddress)); }));
    help->addAction(command(QStringLiteral("Tarvik Software Internetseite"),
                            [] { Prog().OpenDocument(QLatin1String(HomeAddress)); }));
    help->addAction(command(QStringLiteral("Tarvik Software Hilfe-Seite"),
                            [] { Prog().OpenDocument(QLatin1String(HelpAddress)); }));
    help->addSeparator();
    // The info dialog is built from the title, versions and legal text held in Prog().
    help->addAction(command(QStringLiteral("&Info..."), [] {
        TaskDialog d;
        d.title = Prog().ProgramTitle;
        d.icon = DialogIcon::Information;
        d.instruction = Prog().ProgramTitle;
        d.content = QStringLiteral("Version ") + Prog().ProductVersion + QStringLiteral(" (Datei ")
            + Prog().FileVersion + QStringLiteral(")<br><br>") + Prog().LegalText;
        dialogs().task(d);
    }));
}

void TfrmMain::buildBar()
{
    const MainWindowHooks &hooks = mainWindowHooks();
    IBar = new QToolBox;
    IBar->setObjectName(QStringLiteral("IBar"));
    IBar->setFixedWidth(150);
    // Turns a hook that takes the parent widget into a command bound to this window. An empty hook
    // gives an empty function, so the loop below leaves that button out.
    auto catalogue = [this](const std::function<void(QWidget *)> &hook) {
        return hook ? std::function<void()>([this, hook] { hook(this); }) : std::function<void()>();
    };
    const auto invoiceOpen = hooks.openInvoice ? std::function<void()>([this] { OpenCurrentInvoice(); })
                                               : std::function<void()>();
    const auto invoiceNew = hooks.newInvoice ? std::function<void()>([this] { NewInvoice(); })
                                             : std::function<void()>();
    const auto backup = hooks.backupWindow ? std::function<void()>([this] { Backup(); }) : std::function<void()>();
    struct Item {
        const char *caption;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    };
    // Returns run only when the window behind it is available; otherwise it returns an empty
    // function that hides the button.
    const auto when = [](bool available, std::function<void()> run) {
        return available ? std::move(run) : std::function<void()>();
    };
    const auto print = when(bool(hooks.printChooser), [this] { Print(); });
    const auto settings = hooks.practiceSettings ? std::function<void()>([this] { PracticeSettings(); })
                                                 : std::function<void()>();
    // Four panels. The first three are in Page order (practice, patient, invoice), because the
    // currentChanged handler below maps indexes 0–2 to pages. The fourth (help) has no page.
    // "Stornieren" and the help button have no hook test, so they always appear. "Zahlung" uses
    // the payment hook directly.
    const QList<QPair<QString, QList<Item>>> panels = {
        {QStringLiteral("Praxis"),
         {{"Praxisdaten", QStyle::SP_ComputerIcon, settings},
          {"Leistungen", QStyle::SP_FileDialogDetailedView, catalogue(hooks.serviceCatalogue)},
          {"Diagnosen", QStyle::SP_FileDialogInfoView, catalogue(hooks.diagnosisCatalogue)},
          {"Ärzte", QStyle::SP_DirOpenIcon, catalogue(hooks.doctorCatalogue)},
          {"Versicherungen", QStyle::SP_DirIcon, catalogue(hooks.insurerCatalogue)},
          {"Drucken", QStyle::SP_FileDialogListView, print}}},
        {QStringLiteral("Patienten"),
         {{"Datenblatt", QStyle::SP_FileDialogDetailedView, when(bool(hooks.patientWindow), [this] { OpenPatient(); })},
          {"Neu", QStyle::SP_FileIcon, when(bool(hooks.patientWindow), [this] { NewPatient(); })},
          {"Notizen", QStyle::SP_FileDialogInfoView, when(bool(hooks.patientNotes), [this] { PatientNotes(); })},
          {"Drucken", QStyle::SP_FileDialogListView, print}}},
        {QStringLiteral("Rechnungen"),
         {{"Daten", QStyle::SP_FileDialogContentsView, invoiceOpen},
          {"Neu", QStyle::SP_FileIcon, invoiceNew},
          {"Stornieren", QStyle::SP_DialogCancelButton, [this] { CancelInvoice(); }},
          {"Drucken", QStyle::SP_FileDialogListView, print},
          {"Zahlung", QStyle::SP_DialogApplyButton, hooks.payment}}},
        {QStringLiteral("Hilfe"),
         {{"TVK Hilfe", QStyle::SP_DialogHelpButton, [] { Prog().OpenDocument(QLatin1String(HelpAddress)); }},
          {"Datensicherung", QStyle::SP_DialogSaveButton, backup}}},
    };
    for (const auto &[title, items] : panels) {
        auto *panel = new QWidget;
        auto *col = new QVBoxLayout(panel);
        col->setSpacing(4);
        for (const Item &item : items) {
            if (!item.run)
                continue;   // that window is not part of the program yet
            auto *b = new QToolButton;
            b->setText(QString::fromUtf8(item.caption));
            // The object name joins the panel title and caption, for example "ibRechnungenNeu".
            // Captions are taken as UTF-8, so umlauts stay in the name.
            b->setObjectName(QStringLiteral("ib") + title + QString::fromUtf8(item.caption));
            b->setIcon(style()->standardIcon(item.icon));
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The command is copied into the lambda because the panel list is a local that is gone
            // once buildBar returns.
            const auto run = item.run;
            connect(b, &QToolButton::clicked, this, [this, run] {
                run();
                RefreshStatus();
            });
            col->addWidget(b);
        }
        col->addStretch();
        IBar->addItem(panel, title);
    }
    // Index 3, the help panel, changes no page; the status is still refreshed. Opening the invoice
    // panel also moves the focus to the invoice search field.
    connect(IBar, &QToolBox::currentChanged, this, [this](int index) {
        if (index == 0)
            showPage(PracticePage);
        else if (index == 1)
            showPage(PatientPage);
        else if (index == 2) {
            showPage(InvoicePage);
            eSuchenRechnung->setFocus();
        }
        RefreshStatus();
    });
}

// Pages are added to pgc in the order practice, patients, invoices. showPage uses a Page value
// directly as the stack index, so this order must match the Page enum.
void TfrmMain::buildPages()
{
    const MainWindowHooks &hooks = mainWindowHooks();
    pgc = new QStackedWidget;
    pgc->setObjectName(QStringLiteral("pgc"));

    // practice page
    auto *tbsPraxis = new QWidget;
    tbsPraxis->setObjectName(QStringLiteral("tbsPraxis"));
    auto *praxis = new QVBoxLayout(tbsPraxis);
    praxis->setContentsMargins(0, 0, 0, 0);
    // The practice title carries a second label, lbDBName, which RefreshStatus fills with the open
    // practice's name.
    QFrame *pnTitle = titlePanel(QStringLiteral("Praxis"), "pnTitle", &lbDBName);
    lbDBName->setObjectName(QStringLiteral("lbDBName"));
    pnTitle->setCursor(Qt::PointingHandCursor);
    // The filter is parented to the panel and dies with it. A click anywhere on the title strip
    // opens the practice selection.
    pnTitle->installEventFilter(new ClickFilter([this] {
        SelectPractice();
        RefreshStatus();
    }, pnTitle));
    praxis->addWidget(pnTitle);
    ImPraxisschild = new QLabel;
    ImPraxisschild->setObjectName(QStringLiteral("ImPraxisschild"));
    ImPraxisschild->setAlignment(Qt::AlignCenter);
    praxis->addWidget(ImPraxisschild, 1);
    // Holds the clock text written by tick once a second.
    pnPraxBottom = new QLabel;
    pnPraxBottom->setObjectName(QStringLiteral("pnPraxBottom"));
    pnPraxBottom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnPraxBottom->setMargin(8);
    QFont clockFont = pnPraxBottom->font();
    clockFont.setPointSizeF(clockFont.pointSizeF() * 1.3);
    pnPraxBottom->setFont(clockFont);
    praxis->addWidget(pnPraxBottom);
    pgc->addWidget(tbsPraxis);

    // patient page
    auto *tbsPatienten = new QWidget;
    tbsPatienten->setObjectName(QStringLiteral("tbsPatienten"));
    auto *patients = new QVBoxLayout(tbsPatienten);
    patients->setContentsMargins(0, 0, 0, 0);
    patients->addWidget(titlePanel(QStringLiteral("Patienten"), "pnTitlePatienten"));
    dbgPatienten = grid("dbgPatienten");
    patients->addWidget(dbgPatienten, 1);
    auto *pnPatientBottom = new QFrame;
    pnPatientBottom->setObjectName(QStringLiteral("pnPatientBottom"));
    auto *sortRow = new QHBoxLayout(pnPatientBottom);
    sortRow->addStretch();
    sortRow->addWidget(new QLabel(QStringLiteral("Sortiert nach:")));
    sortRow->addSpacing(15);
    rbSortPatientName = new QRadioButton(QStringLiteral("Name"));
    rbSortPatientName->setObjectName(QStringLiteral("rbSortPatientName"));
    // "Name" is checked before the toggled signals are connected, so building the window does not
    // trigger a sort.
    rbSortPatientName->setChecked(true);
    rbSortPatientID = new QRadioButton(QStringLiteral("Pat.-Nr."));
    rbSortPatientID->setObjectName(QStringLiteral("rbSortPatientID"));
    rbSortPatientGeb = new QRadioButton(QStringLiteral("Geb."));
    rbSortPatientGeb->setObjectName(QStringLiteral("rbSortPatientGeb"));
    for (QRadioButton *rb : {rbSortPatientName, rbSortPatientID, rbSortPatientGeb}) {
        sortRow->addWidget(rb);
        sortRow->addSpacing(5);
    }
    // toggled fires for the button turned off as well as the one turned on; only the one turned on
    // sorts. Patient number order uses an empty index name, which is also SortPatients' fallback.
    connect(rbSortPatientName, &QRadioButton::toggled, this, [this](bool on) { if (on) SortPatients(QStringLiteral("ixName")); });
    connect(rbSortPatientID, &QRadioButton::toggled, this, [this](bool on) { if (on) SortPatients(QString()); });
    connect(rbSortPatientGeb, &QRadioButton::toggled, this, [this](bool on) { if (on) SortPatients(QStringLiteral("ixGeburtsdatum")); });
    // The search button exists only when a patient search hook is set.
    if (hooks.patientSearch) {
        auto *btSuchenPatient = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                QStringLiteral(" Patient suchen"));
        btSuchenPatient->setObjectName(QStringLiteral("btSuchenPatient"));
        connect(btSuchenPatient, &QPushButton::clicked, this, [this] {
            SearchPatient();
            RefreshStatus();
        });
        sortRow->addSpacing(15);
        sortRow->addWidget(btSuchenPatient);
    }
    patients->addWidget(pnPatientBottom);
    pgc->addWidget(tbsPatienten);

    // invoice page
    auto *tbsRechnungen = new QWidget;
    tbsRechnungen->setObjectName(QStringLiteral("tbsRechnungen"));
    auto *invoices = new QVBoxLayout(tbsRechnungen);
    invoices->setContentsMargins(0, 0, 0, 0);
    invoices->addWidget(titlePanel(QStringLiteral("Rechnungen"), "pnTitleRechnungen"));
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 6, 8, 2);
    searchRow->addWidget(new QLabel(QStringLiteral("Suchen:")));
    eSuchenRechnung = new QLineEdit;
    eSuchenRechnung->setObjectName(QStringLiteral("eSuchenRechnung"));
    eSuchenRechnung->setToolTip(QStringLiteral("Rechnungs-Nr eingeben und ENTER-Taste drücken"));
    eSuchenRechnung->setMaximumWidth(200);
    connect(eSuchenRechnung, &QLineEdit::returnPressed, this, [this] { SearchInvoice(); });
    searchRow->addWidget(eSuchenRechnung);
    auto *btSuchenRechnung = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString());
    btSuchenRechnung->setObjectName(QStringLiteral("btSuchenRechnung"));
    btSuchenRechnung->setToolTip(QStringLiteral("Suche ausführen"));
    connect(btSuchenRechnung, &QPushButton::clicked, this, [this] { SearchInvoice(); });
    searchRow->addWidget(btSuchenRechnung);
    searchRow->addStretch();
    invoices->addLayout(searchRow);
    dbgRechnungen = grid("dbgRechnungen");
    invoices->addWidget(dbgRechnungen, 1);
    pgc->addWidget(tbsRechnungen);

    // Runs once both grids exist, because it sets their models, widths and delegates.
    attachModels();

    // pop-up menus
    auto *pmnuPraxis = new QMenu(this);
    pmnuPraxis->setObjectName(QStringLiteral("pmnuPraxis"));
    // Each entry is kept only if its hook is set. The catalogue lambdas fetch the hook again when
    // they run.
    const QList<QPair<QString, std::function<void()>>> practiceItems = {
        {QStringLiteral("Praxisdaten..."),
         hooks.practiceSettings ? std::function<void()>([this] { PracticeSettings(); }) : std::function<void()>()},
        {QStringLiteral("Leistungsverzeichnis..."),
         hooks.serviceCatalogue ? std::function<void()>([this] { mainWindowHooks().serviceCatalogue(this); })
                                : std::function<void()>()},
        {QStringLiteral("Diagnosenverzeichnis..."),
         hooks.diagnosisCatalogue ? std::function<void()>([this] { mainWindowHooks().diagnosisCatalogue(this); })
                                  : std::function<void()>()},
        {QStringLiteral("Versicherungsverzeichnis..."),
         hooks.insurerCatalogue ? std::function<void()>([this] { mainWindowHooks().insurerCatalogue(this); })
                                : std::function<void()>()},
        {QStringLiteral("Ärzteverzeichnis..."),
         hooks.doctorCatalogue ? std::function<void()>([this] { mainWindowHooks().doctorCatalogue(this); })
                               : std::function<void()>()}};
    for (const auto &[caption, run] : practiceItems)
        if (run)
            pmnuPraxis->addAction(command(caption, run));
    tbsPraxis->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbsPraxis, &QWidget::customContextMenuRequested, this, [tbsPraxis, pmnuPraxis](const QPoint &pos) {
        // With no hook set the menu has no entries and is not shown.
        if (!pmnuPraxis->isEmpty())
            pmnuPraxis->popup(tbsPraxis->mapToGlobal(pos));
    });

    auto *pmnuPatienten = new QMenu(this);
    pmnuPatienten->setObjectName(QStringLiteral("pmnuPatienten"));
    if (hooks.patientWindow) {
        pmnuPatienten->addAction(command(QStringLiteral("Patientendaten..."), [this] { OpenPatient(); }));
        pmnuPatienten->addAction(command(QStringLiteral("Neuen Patient einfügen..."), [this] { NewPatient(); }));
    }
    // Deleting has no hook test; DeletePatient does its own checks for an open practice, an empty
    // list and read-only state.
    pmnuPatienten->addAction(command(QStringLiteral("Patient löschen"), [this] { DeletePatient(); }));
    if (hooks.patientNotes)
        pmnuPatienten->addAction(command(QStringLiteral("Notizen in Patientenakte eintragen..."),
                                         [this] { PatientNotes(); }));
    if (hooks.newInvoice)
        pmnuPatienten->addAction(command(QStringLiteral("Rechnung für aktuellen Patienten..."),
                                         [this] { NewInvoiceForPatient(); }));
    pmnuPatienten->addSeparator();
    pmnuPatienten->addAction(command(QStringLiteral("Anzeige aktualisieren"), [this] { RefreshPatients(); }));
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not from
    // the table.
    connect(dbgPatienten, &QWidget::customContextMenuRequested, this,
            [this, pmnuPatienten](const QPoint &pos) { pmnuPatienten->popup(dbgPatienten->viewport()->mapToGlobal(pos)); });

    auto *pmnuRechnung = new QMenu(this);
    pmnuRechnung->setObjectName(QStringLiteral("pmnuRechnung"));
    if (hooks.openInvoice)
        pmnuRechnung->addAction(command(QStringLiteral("Rechnungsdaten..."), [this] { OpenCurrentInvoice(); }));
    if (hooks.newInvoice)
        pmnuRechnung->addAction(command(QStringLiteral("Neue Rechnung..."), [this] { NewInvoice(); }));
    if (hooks.printChooser)
        pmnuRechnung->addAction(command(QStringLiteral("Drucken..."), [this] { Print(); }));
    QAction *storno = command(QStringLiteral("Rechnung stornieren"), [this] { CancelInvoice(); });
    storno->setObjectName(QStringLiteral("pmnuRGStorno"));
    pmnuRechnung->addAction(storno);
    if (hooks.payment)
        pmnuRechnung->addAction(command(QStringLiteral("Zahlung verbuchen..."), hooks.payment));
    pmnuRechnung->addSeparator();
    pmnuRechnung->addAction(command(QStringLiteral("Anzeige aktualisieren"), [this] { RefreshInvoices(); }));
    connect(dbgRechnungen, &QWidget::customContextMenuRequested, this,
            [this, pmnuRechnung](const QPoint &pos) { pmnuRechnung->popup(dbgRechnungen->viewport()->mapToGlobal(pos)); });

    // Double-click and Enter/Space open the patient's data sheet only when that window exists.
    if (hooks.patientWindow) {
        connect(dbgPatienten, &QTableView::doubleClicked, this, [this] {
            OpenPatient();
            RefreshStatus();
        });
        dbgPatienten->installEventFilter(new KeyFilter([this] {
            OpenPatient();
            RefreshStatus();
        }, dbgPatienten));
    }
    // Double-click on the invoice list has no hook test. OpenCurrentInvoice falls back to
    // NewInvoice when no invoice is selected or no invoice window is available.
    connect(dbgRechnungen, &QTableView::doubleClicked, this, [this] {
        OpenCurrentInvoice();
        RefreshStatus();
    });
    // On the invoice list, Enter and Space record a payment and then re-read the invoices.
    // Double-click opens the invoice instead.
    if (hooks.payment)
        dbgRechnungen->installEventFilter(new KeyFilter([this] {
            mainWindowHooks().payment();
            RefreshInvoices();
            RefreshStatus();
        }, dbgRechnungen));
}

void TfrmMain::attachModels()
{
    TdmData &dm = dmData();
    m_patientModel = new DatasetModel(dm.tbsPatienten, this);
    // Each entry is a field name, a header caption and an optional alignment. The column order set
    // here is what the width table and the delegate column numbers below refer to.
    m_patientModel->setColumns({{QStringLiteral("ID"), QStringLiteral("Pat.-Nr."), Qt::AlignCenter},
                                {QStringLiteral("Name"), QStringLiteral("Name")},
                                {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                {QStringLiteral("Geschlecht"), QStringLiteral("G"), Qt::AlignCenter},
                                {QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtsdatum"), Qt::AlignCenter},
                                {QStringLiteral("Telefon_Privat"), QStringLiteral("Telefon")},
                                {QStringLiteral("Ort"), QStringLiteral("Ort")}});
    dbgPatienten->setModel(m_patientModel);
    // The view uses the model's own selection model rather than a new one.
    dbgPatienten->setSelectionModel(m_patientModel->selectionModel());
    // One width per patient column, in the order given above; the last column (Ort) also
    // stretches.
    const int patientWidths[] = {63, 148, 148, 25, 88, 125, 171};
    for (int i = 0; i < 7; ++i)
        dbgPatienten->setColumnWidth(i, patientWidths[i]);
    dbgPatienten->horizontalHeader()->setStretchLastSection(true);
    // Column 4 is Geburtsdatum. A warning icon sits at the cell's right edge (negative x) when the
    // stored birth date is after today. The field index is checked so a missing field gives no
    // mark rather than a bad read.
    dbgPatienten->setItemDelegateForColumn(4, new MarkDelegate([](int row) {
        QList<QPair<int, QIcon>> marks;
        DbDataset *p = dmData().tbsPatienten;
        const int birth = p->fieldIndex(QStringLiteral("Geburtsdatum"));
        if (birth >= 0 && bornInFuture(DbDataset::toDate(p->valueAt(row, birth)), QDate::currentDate()))
            marks.append({-1, warningIcon()});
        return marks;
    }, this));

    m_invoiceModel = new DatasetModel(dm.tbRechnungen, this);
    // The invoice list has twelve columns. Column 8 has no field and exists only to carry the
    // marks drawn by its delegate.
    m_invoiceModel->setColumns({{QStringLiteral("Datum"), QStringLiteral("Datum"), Qt::AlignCenter},
                                {QStringLiteral("Rechnungsnummer"), QStringLiteral("Rech.-Nr."), Qt::AlignCenter},
                                {QStringLiteral("PatientID"), QStringLiteral("Pat.-Nr."), Qt::AlignCenter},
                                {QStringLiteral("Patient"), QStringLiteral(" ")},
                                {QStringLiteral("Rechnungsbetrag"), QStringLiteral("Betrag"), Qt::AlignRight | Qt::AlignVCenter},
                                {QStringLiteral("ZahlbarBis"), QStringLiteral("fällig am"), Qt::AlignRight | Qt::AlignVCenter},
                                {QStringLiteral("Status"), QStringLiteral(" "), Qt::AlignCenter},
                                {QStringLiteral("Druck"), QStringLiteral("D")},
                                {QString(), QStringLiteral("D")},
                                {QStringLiteral("DatumM1"), QStringLiteral("M1")},
                                {QStringLiteral("DatumM2"), QStringLiteral("M2")},
                                {QStringLiteral("DatumM3"), QStringLiteral("M3")}});
    // Only column 6 (Status) is translated, from the stored number through StatusCode. An invalid
    // QVariant leaves every other column with its stored value.
    m_invoiceModel->setDisplayFunction([](qint64, int column, const QVariant &stored) -> QVariant {
        if (column == 6)
            return StatusCode(int(stored.toLongLong()));
        return QVariant();
    });
    dbgRechnungen->setModel(m_invoiceModel);
    dbgRechnungen->setSelectionModel(m_invoiceModel->selectionModel());
    // A width of 0 also hides the column, which hides Druck (7) and the three reminder dates
    // (9–11). They stay in the model, and the mark delegate reads them from the dataset.
    const int invoiceWidths[] = {76, 102, 70, 272, 77, 80, 42, 0, 45, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        dbgRechnungen->setColumnWidth(i, invoiceWidths[i]);
        dbgRechnungen->setColumnHidden(i, invoiceWidths[i] == 0);
    }
    // Column 3, the patient name, takes any extra width.
    dbgRechnungen->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Marks in column 8: a print mark at x 0 when Druck is non-zero. A payment or reminder mark at
    // x 24 comes from invoiceMark, using today's date and the practice's two payment term
    // settings. Both marks can appear side by side.
    dbgRechnungen->setItemDelegateForColumn(8, new MarkDelegate([](int row) {
        QList<QPair<int, QIcon>> marks;
        DbDataset *r = dmData().tbRechnungen;
        // Reads a field of the painted row by name straight from the invoice dataset, not from the
        // model.
        auto stored = [&](const char *field) { return r->valueAt(row, r->fieldIndex(QLatin1String(field))); };
        InvoiceRow inv;
        inv.status = int(stored("Status").toLongLong());
        inv.zahlbarBis = DbDataset::toDate(stored("ZahlbarBis"));
        inv.datumM1 = DbDataset::toDate(stored("DatumM1"));
        inv.datumM2 = DbDataset::toDate(stored("DatumM2"));
        inv.printed = stored("Druck").toLongLong() != 0;
        if (inv.printed)
            marks.append({0, printMarkIcon()});
        const InvoiceMark mark = invoiceMark(inv, QDate::currentDate(), Praxis().RZahlungszielTage,
                                             Praxis().MZahlungszielTage);
        if (mark != InvoiceMark::None)
            marks.append({24, markIcon(mark)});
        return marks;
    }, this));
}

void TfrmMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    // Panels 0–3 get these minimum widths; panel 4 has width 0 and takes the remaining space.
    // Their uses: date, record count, status icons, read-only note and the hint shown when no
    // practice is open.
    const int widths[5] = {90, 140, 50, 110, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        if (widths[i] > 0) {
            m_panels[i]->setMinimumWidth(widths[i]);
            statusBar()->addWidget(m_panels[i]);
        } else {
            statusBar()->addWidget(m_panels[i], 1);
        }
    }
    // Panel 2 shows the pixmap painted by updateStatusIcons.
    m_statusIcons = m_panels[2];
}

bool TfrmMain::startUp()
{
    // The window placement is restored before the settings and folders are loaded.
    Prog().RestoreWindowPlacement(this, QStringLiteral("Ansicht"));
    LoadProgramSettings();
    SetStandardFolders();
    // A failed program password check returns false before any practice is opened.
    if (!Prog().CheckProgramPassword())
        return false;
    showPage(PracticePage);
    // The practice is opened only after the practice page is current, so the first RefreshStatus
    // sees that page and starts the clock.
    dmData().OpenPractice(false);
    RefreshStatus();
    LoadPracticeSign();
    return true;
}

void TfrmMain::showPage(Page page)
{
    pgc->setCurrentIndex(int(page));
    // The bar follows the page unless the help panel (index 3) is open, so looking at help does
    // not jump away. The signal blocker keeps currentChanged from calling showPage and
    // RefreshStatus again.
    if (IBar->currentIndex() != int(page) && IBar->currentIndex() != 3) {
        const QSignalBlocker block(IBar);
        IBar->setCurrentIndex(int(page));
    }
}

TfrmMain::Page TfrmMain::currentPage() const
{
    return Page(pgc->currentIndex());
}

void TfrmMain::RefreshStatus()
{
    const TVKProg &p = Prog();
    const bool open = DBStatus().Open;
    // The date has no leading zeros in day or month. It is rewritten on every refresh, not by the
    // timer.
    m_panels[0]->setText(QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("d.M.yyyy")));
    // Portable installations get " (P)" after the title.
    QString caption = QLatin1Char(' ') + p.ProgramTitle + (p.Portable ? QStringLiteral(" (P)") : QString());
    if (open) {
        setWindowTitle(caption + QStringLiteral(" - [") + p.PracticeName + QLatin1Char(']'));
        lbDBName->setText(p.PracticeName);
        QString count;
        // The record count is shown only on the invoice and patient pages; on the practice page,
        // panel 1 is cleared.
        if (currentPage() == InvoicePage)
            count = QLatin1Char(' ') + QString::number(dmData().tbRechnungen->recordCount()) + QStringLiteral(" Rechnungen");
        else if (currentPage() == PatientPage)
            count = QLatin1Char(' ') + QString::number(dmData().tbsPatienten->recordCount()) + QStringLiteral(" Patienten");
        m_panels[1]->setText(count);
        m_panels[3]->setText(p.ReadOnly ? QStringLiteral(" Schreibschutz") : QString());
        m_panels[4]->clear();
    } else {
        setWindowTitle(caption + QStringLiteral(" - [Praxis auswählen]"));
        lbDBName->clear();
        for (int i = 0; i < 4; ++i)
            m_panels[i]->clear();
        m_panels[4]->setText(QStringLiteral(" Klicken Sie auf Datei>Praxis auswählen"));
    }
    // The menu, invoice list, bar and pages follow the open state only when the practice is not
    // read-only. When it is read-only, they keep whatever state they last had.
    if (!p.ReadOnly) {
        m_viewMenu->setEnabled(open);
        dbgRechnungen->setEnabled(open);
        IBar->setVisible(open);
        pgc->setVisible(open);
    }
    updateStatusIcons();
    // The clock runs only on the practice page with a practice open. tick is called at once so the
    // label is not blank for the first second. The isActive test keeps repeated refreshes from
    // restarting the timer.
    if (open && currentPage() == PracticePage) {
        if (!Timer1->isActive()) {
            tick();
            Timer1->start();
        }
    } else {
        Timer1->stop();
    }
}

void TfrmMain::updateStatusIcons()
{
    const bool open = DBStatus().Open;
    // Both flags are kept in members and recomputed on every refresh. A closed practice never
    // shows either icon.
    m_lockShown = open && Prog().ReadOnly;
    m_filterShown = open && !dmData().invoiceFilter().isEmpty();
    // The pixmap is 40×18: the lock is drawn at x 0 and the filter at x 18. With neither flag set
    // the result is fully transparent.
    QPixmap pm(40, 18);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    if (m_lockShown)
        lockIcon().paint(&painter, QRect(0, 1, 16, 16));
    if (m_filterShown)
        filterIcon().paint(&painter, QRect(18, 1, 16, 16));
    // The painter is ended before the pixmap is handed to the label.
    painter.end();
    m_statusIcons->setPixmap(pm);
}

void TfrmMain::LoadPracticeSign()
{
    // The old sign is cleared first, so a closed practice, or a folder with no sign file, leaves
    // the page empty.
    ImPraxisschild->clear();
    if (!DBStatus().Open)
        return;
    // The three names are tried in this order in FormsFolder. The first file that exists and loads
    // is shown; a file that fails to load moves on to the next name.
    for (const char *name : {"Praxisschild.wmf", "Praxisschild.jpg", "Praxisschild.bmp"}) {
        const QString file = Prog().FormsFolder + QLatin1String(name);
        QPixmap pm;
        if (QFileInfo::exists(file) && pm.load(file)) {
            ImPraxisschild->setPixmap(pm);
            return;
        }
    }
}

QString TfrmMain::clockText(const QDateTime &now)
{
    // A German locale is used so the day abbreviation is German whatever the system language. The
    // text joins "KW" and the week number, the date, and the time followed by "Uhr".
    const QLocale de(QLocale::German, QLocale::Germany);
    return QStringLiteral("KW ") + QString::number(WeekNumber(now.date())) + QStringLiteral("   ")
        + de.toString(now, QStringLiteral("ddd d.M.yyyy    hh:mm")) + QStringLiteral(" Uhr");
}

void TfrmMain::tick()
{
    pnPraxBottom->setText(clockText(QDateTime::currentDateTime()));
}

void TfrmMain::SelectPractice()
{
    // Nothing happens when the data folder is missing.
    if (!Prog().DataFolderExists())
        return;
    dmData().SelectPractice();
    LoadPracticeSign();
    // The bar is set back to the practice panel and the practice page is shown. If the bar was
    // already on panel 0, no signal fires and the explicit showPage switches the page.
    IBar->setCurrentIndex(0);
    showPage(PracticePage);
}

void TfrmMain::PracticeSettings()
{
    if (!DBStatus().Open || !mainWindowHooks().practiceSettings)
        return;
    // The hook returns whether anything was saved. Only then are the sign and the invoices
    // reloaded, since the invoice marks use the practice's settings.
    if (mainWindowHooks().practiceSettings(this)) {
        LoadPracticeSign();
        RefreshInvoices();
    }
}

void TfrmMain::Backup()
{
    if (!Prog().DataFolderExists() || !mainWindowHooks().backupWindow)
        return;
    mainWindowHooks().backupWindow();
    // The sign is reloaded after the backup window closes.
    LoadPracticeSign();
}

void TfrmMain::CancelInvoice()
{
    DbDataset *r = dmData().tbRechnungen;
    // Cancelling needs an open practice, at least one invoice and a writable practice.
    if (!DBStatus().Open || r->isEmpty() || Prog().ReadOnly)
        return;
    // The confirmation names the current invoice number; declining leaves the invoice untouched.
    if (!ConfirmCancelInvoice(r->asString(QStringLiteral("Rechnungsnummer"))))
        return;
    // The current record's id is passed, so the selected row is the one cancelled.
    dmData().CancelInvoice(r->currentId());
    RefreshInvoices();
}

void TfrmMain::DeletePatient()
{
    DbDataset *p = dmData().tbsPatienten;
    // Same guards as cancelling: open practice, a current record and no read-only state.
    if (!DBStatus().Open || p->isEmpty() || Prog().ReadOnly)
        return;
    if (!ConfirmWarning(QStringLiteral("Patient Nr. ") + QString::number(p->currentId()) + QStringLiteral(" wirklich löschen?"),
                        QStringLiteral("Der ausgewählte Patient wird komplett gelöscht.<br><br><b>Achtung:<br>Dieser Vorgang "
                               "kann nicht rückgängig gemacht werden. Alle eingegebenen Daten sind anschließend "
                               "gelöscht.</b>"),
                        QStringLiteral("Patient löschen")))
        return;
    // Removes the current patient record after confirmation, then re-reads the list.
    p->remove();
    RefreshPatients();
}

void TfrmMain::SearchInvoice()
{
    const QString text = eSuchenRechnung->text().trimmed();
    // An empty or blank search field shows a short explanation instead of searching.
    if (text.isEmpty()) {
        TaskDialog d;
        d.title = Prog().ProgramTitle;
        d.icon = DialogIcon::Information;
        d.instruction = QStringLiteral("Rechnung suchen");
        d.content = QStringLiteral("Um eine bestimmte Rechnung in der Liste schnell zu finden, können Sie die "
                                   "Rechnungsnummer in das Suchfeld eingeben und die RETURN-Taste drücken.");
        dialogs().task(d);
        return;
    }
    // The field is cleared and the list repainted only when findInvoice reports a match; otherwise
    // the typed text stays.
    if (findInvoice(*dmData().tbRechnungen, text)) {
        eSuchenRechnung->clear();
        dbgRechnungen->viewport()->update();
    }
}

void TfrmMain::SortPatients(const QString &indexName)
{
    DbDataset *p = dmData().tbsPatienten;
    if (!p->isOpen())
        return;
    try {
        // An index the dataset rejects with DbError falls back to the empty index name, the same
        // order as the patient number button. Other exceptions are not caught here.
        p->setIndexName(indexName);
    } catch (const DbError &) {
        p->setIndexName(QString());
    }
    RefreshPatients();
}

void TfrmMain::OpenCurrentInvoice()
{
    const MainWindowHooks &hooks = mainWindowHooks();
    DbDataset *r = dmData().tbRechnungen;
    // The id is 0 when no practice is open or the list is empty. Zero, a missing invoice hook or
    // both lead to NewInvoice, which runs its own checks.
    const qint64 id = DBStatus().Open && !r->isEmpty() ? r->currentId() : 0;
    if (id > 0 && hooks.openInvoice) {
        hooks.openInvoice(id);
        RefreshInvoices();
    } else {
        NewInvoice();
    }
}

void TfrmMain::NewInvoice()
{
    if (!DBStatus().Open || !mainWindowHooks().newInvoice)
        return;
    // -1 asks for a new invoice without a preselected patient.
    mainWindowHooks().newInvoice(-1);
    RefreshInvoices();
}

void TfrmMain::NewInvoiceForPatient()
{
    DbDataset *p = dmData().tbsPatienten;
    // -1 marks "no patient". A current id of 0 is still passed on, because the test is id >= 0.
    const qint64 id = DBStatus().Open && !p->isEmpty() ? p->currentId() : -1;
    if (id >= 0 && mainWindowHooks().newInvoice) {
        mainWindowHooks().newInvoice(id);
        RefreshInvoices();
    }
}

void TfrmMain::OpenPatient()
{
    if (!DBStatus().Open || !mainWindowHooks().patientWindow)
        return;
    mainWindowHooks().patientWindow(this);
    RefreshPatients();
}

void TfrmMain::NewPatient()
{
    if (!DBStatus().Open || !mainWindowHooks().patientWindow)
        return;
    // The hint explains how to add a patient in the data sheet; then the data sheet is opened.
    dialogs().message(QStringLiteral("Klicken Sie zum Einfügen von neuen Patienten\nim Fenster "
                                     "\"Patientendatenblatt\" auf den roten Schalter (+)."),
                      DialogIcon::Information, Prog().ProgramTitle);
    OpenPatient();
}

void TfrmMain::SearchPatient()
{
    const MainWindowHooks &hooks = mainWindowHooks();
    if (!DBStatus().Open || !hooks.patientSearch)
        return;
    // A negative id means the search was cancelled and nothing more happens.
    const qint64 id = hooks.patientSearch(this);
    if (id < 0)
        return;
    // The data sheet opens only if the found id is located in the patient dataset; the list is
    // re-read in either case.
    if (dmData().tbsPatienten->locateId(id) && hooks.patientWindow)
        hooks.patientWindow(this);
    RefreshPatients();
}

void TfrmMain::PatientNotes()
{
    DbDataset *p = dmData().tbsPatienten;
    if (!DBStatus().Open || p->isEmpty() || !mainWindowHooks().patientNotes)
        return;
    // The notes window gets the current patient's id; nothing is refreshed afterwards.
    mainWindowHooks().patientNotes(this, p->currentId());
}

void TfrmMain::Print()
{
    if (!DBStatus().Open || !mainWindowHooks().printChooser)
        return;
    mainWindowHooks().printChooser(this);
    // The invoices are re-read after the print window closes, so the list shows any change it
    // made.
    RefreshInvoices();
}

void TfrmMain::RefreshPatients()
{
    if (dmData().tbsPatienten->isOpen())
        dmData().tbsPatienten->refresh();
}

void TfrmMain::RefreshInvoices()
{
    if (dmData().tbRechnungen->isOpen())
        dmData().tbRechnungen->refresh();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    const MainWindowHooks &hooks = mainWindowHooks();
    // Only with AutoBackup on and a backup hook set does a backup run at exit. A false result
    // cancels closing and keeps the window open.
    if (Prog().AutoBackup && hooks.backupOnExit && !hooks.backupOnExit()) {
        event->ignore();
        return;
    }
    // Pending events are handled first, so the window is repainted before the wait notice appears.
    QCoreApplication::processEvents();
    Prog().ShowWait(QStringLiteral("Programm wird beendet"));
    // The practice is closed before the settings are saved. The RefreshStatus that follows shows
    // the closed state and stops the clock timer.
    dmData().ClosePractice();
    RefreshStatus();
    SaveProgramSettings();
    Prog().SaveWindowPlacement(this, QStringLiteral("Ansicht"));
    Prog().HideWait();
    event->accept();
}
