#include "patientfile/NotesWindows.h"

#include "patientfile/TVKAkte.h"
#include "patientfile/TfrmAktennotizAnzeigen.h"

void installNotesWindows()
{
    Akte().noteViewer = [](QWidget *parent, const AkteNotiz &note) {
        return TfrmAktennotizAnzeigen::run(parent, note);
    };
}
