#pragma once

#include "catalogues/CatalogueWindow.h"

class MemoTarget;

// "Diagnosen": the diagnosis directory. With the mode "Auswahl" and a target memo (the invoice
// editor's diagnosis) "Übernehmen" adds the current diagnosis to the memo; the window stays open
// so several can be taken in a row.
class TfrmDiagnosen : public CatalogueWindow {
    Q_OBJECT
public:
    explicit TfrmDiagnosen(const QString &mode = QString(), MemoTarget *target = nullptr, QWidget *parent = nullptr);
    bool isSelectionMode() const { return m_target != nullptr; }
    bool takeOver();

private:
    QWidget *buildDataPage();
    MemoTarget *m_target;
};

// "Versicherungsverzeichnis": the insurer directory.
class TfrmVersicherungen : public CatalogueWindow {
    Q_OBJECT
public:
    explicit TfrmVersicherungen(QWidget *parent = nullptr);

private:
    QWidget *buildDataPage();
};

// "Ärzteverzeichnis": the doctor directory; its list shows name and number in one cell with the
// postcode and town on a second line.
class TfrmAerzte : public CatalogueWindow {
    Q_OBJECT
public:
    explicit TfrmAerzte(QWidget *parent = nullptr);
    // The list cell's text: name, number, and postcode and town on a second line.
    static QString listText(const QString &name, const QString &nummer, const QString &plz, const QString &ort);

private:
    QWidget *buildDataPage();
};
