/*
 * Maps a DbDataset onto the catalogue grids. Calculated columns are answered from functions keyed
 * by column index. Every other column goes through fieldOf to a dataset field. flags and setData
 * allow edits only while the model is editable and the table is open. Each accepted cell is
 * written at once by moving to the row, editing and posting, so the table's before-post rules run
 * on every change.
 */
#include "catalogues/CatalogueModel.h"

#include "app/Dialogs.h"
#include "app/TVKProg.h"

#include <cmath>

CatalogueModel::CatalogueModel(DbDataset *dataset, QObject *parent) : DatasetModel(dataset, parent) {}

void CatalogueModel::addCalculated(const QString &header, Calculated text, Qt::Alignment alignment)
{
    // The column count before addColumn serves as the new column's key in both hashes. The column
    // gets no field name, and fieldOf rejects it through m_calculated.
    const int column = int(columns().size());
    m_calculated.insert(column, std::move(text));
    m_calcAlign.insert(column, alignment);
    addColumn(QString(), header, alignment);
}

void CatalogueModel::setHeader(int column, const QString &header)
{
    QList<Column> cols = columns();
    if (column < 0 || column >= cols.size() || cols[column].header == header)
        return;
    cols[column].header = header;
    // Only the header changes; the rows stay as they are.
    const auto saved = cols;
    setColumns(saved);
}

int CatalogueModel::fieldOf(int column) const
{
    // Returns -1 for calculated columns, for out-of-range columns and when there is no dataset.
    // Callers treat -1 as "not a stored field".
    if (!dataset() || m_calculated.contains(column) || column < 0 || column >= columns().size())
        return -1;
    return dataset()->fieldIndex(columns()[column].field);
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = DatasetModel::flags(index);
    const int fi = fieldOf(index.column());
    if (!m_editable || fi < 0 || !dataset() || !dataset()->isOpen())
        return f;
    const FieldDef &def = dataset()->field(fi);
    // Booleans are toggled through the check box, not a text editor. Blob, AutoInc and Memo fields
    // never get the editable flag.
    if (def.type == FieldType::Boolean)
        return f | Qt::ItemIsUserCheckable;
    if (def.type != FieldType::Blob && def.type != FieldType::AutoInc && def.type != FieldType::Memo)
        return f | Qt::ItemIsEditable;
    return f;
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && m_calculated.contains(index.column())) {
        if (role == Qt::DisplayRole)
            return m_calculated.value(index.column())(index.row());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_calcAlign.value(index.column()));
        return QVariant();
    }
    if (role == Qt::EditRole) {
        // The editor starts from the full value, not from a rounded display (a factor shown as
        // "2,4" may be 2.35), so confirming an unchanged cell changes nothing.
        const int fi = fieldOf(index.column());
        // E.g. a stored 2.35 becomes "2,35", and the Float branch of setData turns that comma back
        // into a point.
        if (fi >= 0 && dataset()->field(fi).type == FieldType::Float) {
            const QVariant v = dataset()->valueAt(index.row(), fi);
            return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
        }
        return DatasetModel::data(index, Qt::DisplayRole);
    }
    return DatasetModel::data(index, role);
}

bool CatalogueModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int fi = fieldOf(index.column());
    if (!m_editable || fi < 0 || !dataset() || !dataset()->isOpen())
        return false;
    DbDataset &t = *dataset();
    const FieldDef &def = t.field(fi);
    QVariant v;
    if (role == Qt::CheckStateRole && def.type == FieldType::Boolean) {
        // Check-state changes reach only Boolean fields and edit-role text reaches only the other
        // types; any other combination is refused by the final else.
        v = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole && def.type != FieldType::Boolean) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            v = QVariant();
        } else if (def.type == FieldType::Currency) {
            // Text that does not parse as money, or as a number in the branches below, returns
            // false and leaves the stored value untouched.
            const std::optional<Money> m = Money::parse(text);
            if (!m)
                return false;
            v = QVariant::fromValue(*m);
        } else if (def.type == FieldType::Float) {
            QString n = text;
            n.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = n.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return false;
            v = d;
        } else if (def.isInteger()) {
            // There is no comma conversion here, so "12,5" fails and the edit is refused.
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (!ok)
                return false;
            v = n;
        } else {
            v = value.toString();
        }
    } else {
        return false;
    }
    try {
        // Another row that is still being edited is posted first; if that post fails, the new edit
        // is not started.
        if (t.isEditing() && t.recNo() != index.row() && !t.post())
            return false;
        if (!t.isEditing() && !t.moveTo(index.row()))
            return false;
        if (!t.isEditing() && !t.edit())
            return false;
        t.setValue(def.name, v);
        // A refused post is cancelled, so the table does not stay in edit state holding the
        // rejected value.
        if (!t.post()) {
            t.cancel();
            return false;
        }
    } catch (const DbError &e) {
        // A DbError from the record rules or the engine drops the edit before the message is
        // shown.
        if (t.isEditing())
            t.cancel();
        dialogs().message(e.message(), DialogIcon::Error, Prog().ProgramTitle);
        return false;
    }
    // The whole row is announced, since the table's before-post rules may have changed other
    // fields of it.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant h = DatasetModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && h.typeId() == QMetaType::QString) {
        QString s = h.toString();
        // Case-insensitive, so "<br>" also breaks the line; only horizontal display text is
        // altered.
        s.replace(QStringLiteral("<BR>"), QStringLiteral("\n"), Qt::CaseInsensitive);
        return s;
    }
    return h;
}
