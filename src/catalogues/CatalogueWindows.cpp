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

bool ShowServiceCatalogue(const QString &mode, PositionsTarget *target, QWidget *parent)
{
    if (catalogueWindows().services)
        return catalogueWindows().services(mode, target);
    // Opened from the invoice editor the window keeps its place for the program run.
    static QRect remembered;
    const bool fromEditor = mode == QStringLiteral("Auswahl") && target;
    TfrmLeistungen w(mode, target, parent ? parent : dialogParent());
    if (fromEditor && remembered.isValid())
        w.setGeometry(remembered);
    const bool closed = w.exec() == QDialog::Accepted;
    if (fromEditor)
        remembered = w.geometry();
    return closed;
}

bool ShowDiagnosisCatalogue(const QString &mode, MemoTarget *target, QWidget *parent)
{
    if (catalogueWindows().diagnoses)
        return catalogueWindows().diagnoses(mode, target);
    TfrmDiagnosen w(mode, target, parent ? parent : dialogParent());
    return w.exec() == QDialog::Accepted;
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
