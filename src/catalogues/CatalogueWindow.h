#pragma once

#include <QDialog>

class CatalogueModel;
class DbDataset;
class DbFieldBinder;
class DbNavigator;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

// What the four catalogue windows share: the pages "Liste" and "Daten" (and any further ones), a
// grid on the table, data-bound fields, the record navigator, the tools menu on the list's right
// mouse button and on its button, the print, take-over and close buttons.
class CatalogueWindow : public QDialog {
    Q_OBJECT
public:
    CatalogueWindow(DbDataset *table, const QString &gridName, QWidget *parent = nullptr);

    QTabWidget *pages() const { return pcSeiten; }
    QTableView *grid() const { return m_grid; }
    CatalogueModel *model() const { return m_model; }
    DbNavigator *navigator() const { return m_navigator; }
    DbFieldBinder *binder() const { return m_binder; }
    QMenu *toolsMenu() const { return pmnuWerkzeuge; }
    DbDataset *table() const { return m_table; }

    // Shows a page by index; the "Daten" page (index 1) offers editing in the navigator.
    void showPage(int index);
    void openDataPage() { showPage(1); }
    // Shows the tools menu where the list was clicked (tests call it without a click).
    void showToolsMenu(const QPoint &globalPos);

protected:
    // Lays the list page, the data page's widget, and the buttons out; called by the subclass's
    // constructor after it configured the model.
    void build(QWidget *dataPage);
    void addPage(QWidget *page, const QString &title);
    QHBoxLayout *buttonRow() const { return m_buttonRow; }
    virtual void pageChanged(int index);
    void done(int result) override;
    // Closing: subclasses save what they keep besides the table (the price-group names).
    virtual void closing() {}

    QPushButton *btWerkzeuge;
    QPushButton *btDrucken;
    QPushButton *btUebernehmen;
    QPushButton *btSchliessen;

private:
    DbDataset *m_table;
    QTabWidget *pcSeiten;
    QTableView *m_grid;
    CatalogueModel *m_model;
    DbNavigator *m_navigator;
    DbFieldBinder *m_binder;
    QMenu *pmnuWerkzeuge;
    QHBoxLayout *m_buttonRow;
};
