#pragma once

// Connects the patient file's note viewer to TVKAkte (start-up, once).
void installNotesWindows();
