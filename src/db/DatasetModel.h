#pragma once

#include "db/DbDataset.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <functional>

// A read-only table model over a DbDataset for the program's lists. Columns are chosen by field
// name with a header text and an alignment; Boolean fields show as check boxes; a display
// callback can replace any cell's text. Rows come from the dataset on demand (valueAt), so a list
// of 200,000 rows opens at once.
//
// The model follows the dataset's current row both ways through selectionModel(): give the view
//   view->setModel(model); view->setSelectionModel(model->selectionModel());
// Moving the dataset moves the view's current index; clicking a row moves the dataset.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString header;
        Qt::Alignment alignment = {}; // {} = right for numbers/money/dates, left for text
    };
    // Custom display: return a valid QVariant to replace the cell's DisplayRole text (the stored
    // values of the row can be read through dataset->valueAt(row, ...)); an invalid one keeps the
    // default text.
    using DisplayFunction = std::function<QVariant(qint64 row, int column, const QVariant &stored)>;

    explicit DatasetModel(DbDataset *dataset, QObject *parent = nullptr);

    void addColumn(const QString &field, const QString &header, Qt::Alignment alignment = {});
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return m_columns; }
    void setDisplayFunction(DisplayFunction fn) { m_display = std::move(fn); }

    DbDataset *dataset() const { return m_dataset; }
    QItemSelectionModel *selectionModel() const { return m_selection; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Default display text of a stored value of a field: dates "dd.MM.yyyy", money "1.234,56",
    // floats with German decimals, booleans empty (check box).
    static QString displayText(const FieldDef &field, const QVariant &stored);

private:
    QVariant cellData(const QModelIndex &index, int role) const;
    void onRowsReset();
    void onDatasetRowChanged(qint64 row);
    void onViewCurrentChanged(const QModelIndex &current);

    QPointer<DbDataset> m_dataset;
    QList<Column> m_columns;
    QList<int> m_fieldIdx;
    DisplayFunction m_display;
    QItemSelectionModel *m_selection = nullptr;
    bool m_syncing = false;
};
