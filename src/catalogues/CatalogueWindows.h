#pragma once

#include <QString>
#include <functional>

class MemoTarget;
class PositionsTarget;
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
// True when the window was closed with "Schließen" (or "Übernehmen" for services).
bool ShowServiceCatalogue(const QString &mode = QString(), PositionsTarget *target = nullptr,
                          QWidget *parent = nullptr);
bool ShowDiagnosisCatalogue(const QString &mode = QString(), MemoTarget *target = nullptr,
                            QWidget *parent = nullptr);
void ShowInsurerCatalogue(QWidget *parent = nullptr);
void ShowDoctorCatalogue(QWidget *parent = nullptr);

// Hands a list job to the printing seam.
void printCatalogueList(const QString &job);
