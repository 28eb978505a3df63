#pragma once

#include <QString>
#include <functional>

class MemoTarget;
class PositionsTarget;
class QRect;
class QWidget;

// How the catalogues reach what lies outside them, and how others open the catalogue windows;
// every member is replaceable in tests.
struct CatalogueWindows {
    // List printing by job name ("Leistungsverzeichnis A", "Leistungsverzeichnis B",
    // "Diagnosenverzeichnis", "Versicherungsverzeichnis", "Ärzteverzeichnis"). Set by the printing
    // side at start-up; unset, printing shows that it is not available.
    std::function<void(const QString &job)> printList;
    // The windows. Unset members run the real window modally.
    std::function<bool(const QString &mode, PositionsTarget *target)> services;
    std::function<bool(const QString &mode, MemoTarget *target)> diagnoses;
    std::function<void()> insurers;
    std::function<void()> doctors;
};
CatalogueWindows &catalogueWindows();

// Open the windows through the seams above. Mode "Auswahl" with a target is the selection mode.
// True when the window was closed with "Schließen" (or "Übernehmen" for services). A placement
// (the caller's remembered window position) is applied when valid and receives the window's
// position when it closes; without one, the service catalogue opened in selection mode keeps its
// place for the program run by itself.
bool ShowServiceCatalogue(const QString &mode = QString(), PositionsTarget *target = nullptr,
                          QWidget *parent = nullptr, QRect *placement = nullptr);
bool ShowDiagnosisCatalogue(const QString &mode = QString(), MemoTarget *target = nullptr,
                            QWidget *parent = nullptr, QRect *placement = nullptr);
void ShowInsurerCatalogue(QWidget *parent = nullptr);
void ShowDoctorCatalogue(QWidget *parent = nullptr);

// Hands a list job to the printing seam.
void printCatalogueList(const QString &job);
