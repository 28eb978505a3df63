#pragma once

#include "db/DatasetModel.h"

#include <QHash>
#include <functional>

// The catalogue lists: a DatasetModel whose check-box columns can be clicked and whose text and
// number cells can be edited in place (each change is saved at once through the table's record
// rules), with calculated columns and two-line headers ("<BR>" breaks the line).
class CatalogueModel : public DatasetModel {
    Q_OBJECT
public:
    using Calculated = std::function<QVariant(qint64 row)>;

    explicit CatalogueModel(DbDataset *dataset, QObject *parent = nullptr);

    // A column that no field holds; its text comes from the function.
    void addCalculated(const QString &header, Calculated text, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // Changes a header (e.g. renamed price groups).
    void setHeader(int column, const QString &header);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int fieldOf(int column) const;
    QHash<int, Calculated> m_calculated; // column -> text
    QHash<int, Qt::Alignment> m_calcAlign;
    bool m_editable = true;
};
