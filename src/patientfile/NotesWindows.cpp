/*
 * Plugs the two note windows into the patient file by replacing TVKAkte's callbacks with functions
 * that run each window.
 */
#include "patientfile/NotesWindows.h"

#include "patientfile/TVKAkte.h"
#include "patientfile/TfrmAkteNotizen.h"
#include "patientfile/TfrmAktennotizAnzeigen.h"

void installNotesWindows()
{
    Akte().noteViewer = [](QWidget *parent, const AkteNotiz &note) {
        return TfrmAktennotizAnzeigen::run(parent, note);
    };
    Akte().notesWindow = [](QWidget *parent, qint64 personId) { return TfrmAkteNotizen::run(parent, personId); };
}
