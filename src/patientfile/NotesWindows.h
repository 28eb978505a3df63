#pragma once

// Connects the note viewer and the notes window to TVKAkte (start-up, once).
void installNotesWindows();
