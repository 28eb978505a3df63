/*
 * Keeps the replaceable entry points to the catalogue windows in one static CatalogueWindows
 * object. Each Show function calls the matching member when it is set. Otherwise it runs the real
 * dialog modally, parented to the given widget or to dialogParent(). runPlaced applies a window
 * position before exec and records it afterwards.
 */
#include "catalogues/CatalogueWindows.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"
#include "catalogues/TfrmDiagnosen.h"
#include "catalogues/TfrmLeistungen.h"

#include <QRect>

CatalogueWindows &catalogueWindows()
{
    static CatalogueWindows windows;
    return windows;
}

void printCatalogueList(const QString &job)
{
    if (catalogueWindows().printList)
        catalogueWindows().printList(job);
    else
        dialogs().message(QStringLiteral("Der Ausdruck \"%1\" steht zur Zeit nicht zur Verfügung.").arg(job),
                          DialogIcon::Information, Prog().ProgramTitle);
}

namespace {
// Runs a window at a remembered place and remembers where it was left.
bool runPlaced(QDialog &w, QRect *placement)
{
    // A default QRect is invalid, so an unset placement leaves the dialog's own geometry as it is.
    if (placement && placement->isValid())
        w.setGeometry(*placement);
    const bool closed = w.exec() == QDialog::Accepted;
    // The geometry is recorded whether the dialog was accepted or rejected.
    if (placement)
        *placement = w.geometry();
    return closed;
}
} // namespace

bool ShowServiceCatalogue(const QString &mode, PositionsTarget *target, QWidget *parent, QRect *placement)
{
    if (catalogueWindows().services)
        return catalogueWindows().services(mode, target);
    // Opened from the invoice editor the window keeps its place for the program run.
    static QRect remembered;
    // The static rect is used only in selection mode with a target and no caller placement. It
    // starts invalid, so the first run opens at the default place.
    if (!placement && mode == QStringLiteral("Auswahl") && target)
        placement = &remembered;
    TfrmLeistungen w(mode, target, parent ? parent : dialogParent());
    return runPlaced(w, placement);
}

bool ShowDiagnosisCatalogue(const QString &mode, MemoTarget *target, QWidget *parent, QRect *placement)
{
    if (catalogueWindows().diagnoses)
        return catalogueWindows().diagnoses(mode, target);
    TfrmDiagnosen w(mode, target, parent ? parent : dialogParent());
    return runPlaced(w, placement);
}

void ShowInsurerCatalogue(QWidget *parent)
{
    if (catalogueWindows().insurers) {
        catalogueWindows().insurers();
        return;
    }
    TfrmVersicherungen w(parent ? parent : dialogParent());
    w.exec();
}

void ShowDoctorCatalogue(QWidget *parent)
{
    if (catalogueWindows().doctors) {
        catalogueWindows().doctors();
        return;
    }
    TfrmAerzte w(parent ? parent : dialogParent());
    w.exec();
}
