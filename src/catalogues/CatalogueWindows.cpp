#include "catalogues/CatalogueWindows.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"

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
