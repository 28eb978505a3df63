#pragma once

#include "catalogues/CatalogueWindow.h"

#include <QStringList>

class PositionsTarget;
class QComboBox;
class QLabel;
class QLineEdit;

// "Leistungsverzeichnis": the service catalogue with the pages "Liste", "Daten" and
// "Gebührensätze". With the mode "Auswahl" and a target (the invoice editor's positions) it is
// the selection mode: "Übernehmen" takes the current service over and closes the window.
class TfrmLeistungen : public CatalogueWindow {
    Q_OBJECT
public:
    explicit TfrmLeistungen(const QString &mode = QString(), PositionsTarget *target = nullptr,
                            QWidget *parent = nullptr);

    bool isSelectionMode() const { return m_target != nullptr; }
    // The names on the "Gebührensätze" page.
    QStringList priceGroupNames() const;
    void setPriceGroupNames(const QStringList &names);
    // The choice "Heilpraktiker" (1) or "eigene Preisgruppen" (2) of that page.
    void choosePreset(int index);
    // Copies the page's names into the practice settings and renews headers and labels.
    void applyPriceGroupNames();
    // "Übernehmen": false when nothing could be taken over.
    bool takeOver();
    void print(bool variantB);

protected:
    void pageChanged(int index) override;
    void closing() override;

private:
    QWidget *buildDataPage();
    QWidget *buildPriceGroupPage();
    void buildMenus();

    PositionsTarget *m_target;
    QLabel *lbPreis[6];
    QLineEdit *ePreisgruppe[6];
    QComboBox *cbGebuehrensatz;
};
