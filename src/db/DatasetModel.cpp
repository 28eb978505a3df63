/*
 * Presents a DbDataset as a read-only table model. Each cell reads its stored value from the
 * dataset on demand and maps it through an optional display function or the type-based default
 * text. DbError is caught, so engine errors during painting yield empty cells. Column field names
 * are resolved to field indexes lazily and cached in m_fieldIdx until the columns or rows are
 * reset. The dataset's current row and the model's own selection model are kept in step in both
 * directions, with m_syncing stopping each side from echoing the other's change.
 */
#include "db/DatasetModel.h"

#include <QLocale>
#include <limits>

DatasetModel::DatasetModel(DbDataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    m_selection = new QItemSelectionModel(this, this);
    connect(dataset, &DbDataset::rowsReset, this, &DatasetModel::onRowsReset);
    connect(dataset, &DbDataset::currentRowChanged, this, &DatasetModel::onDatasetRowChanged);
    // A change of the current record's values repaints only that row. Nothing is emitted without a
    // current row, without columns, or while the record is being edited.
    connect(dataset, &DbDataset::currentValuesChanged, this, [this] {
        if (!m_dataset || m_dataset->recNo() < 0 || m_columns.isEmpty() || m_dataset->isEditing())
            return;
        // Row numbers above the int range are clamped, as in rowCount.
        const int r = int(qMin<qint64>(m_dataset->recNo(), std::numeric_limits<int>::max()));
        Q_EMIT dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
    });
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { onViewCurrentChanged(current); });
}

void DatasetModel::addColumn(const QString &field, const QString &header, Qt::Alignment alignment)
{
    // Every added column resets the whole model through setColumns.
    QList<Column> cols = m_columns;
    cols << Column{field, header, alignment};
    setColumns(cols);
}

void DatasetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Clearing the index cache makes cellData resolve the field names again on its next call,
    // since the cache size no longer matches.
    m_fieldIdx.clear();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataset || !m_dataset->isOpen())
        return 0;
    // Views ask while painting: an engine error (a lock held by another instance) must not escape
    // into the event loop; the list shows nothing until the next refresh.
    try {
        return int(qMin<qint64>(m_dataset->recordCount(), std::numeric_limits<int>::max()));
    } catch (const DbError &) {
        return 0;
    }
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::displayText(const FieldDef &field, const QVariant &stored)
{
    // A null value gives empty text for every type. Boolean and Blob give empty text too, booleans
    // because CheckStateRole draws them.
    if (stored.isNull())
        return QString();
    static const QLocale de(QLocale::German, QLocale::Germany);
    switch (field.type) {
    case FieldType::Boolean:
        return QString();
    case FieldType::Currency:
        return Money::fromRaw(stored.toLongLong()).plainText();
    case FieldType::Float:
        // Up to 15 significant digits with a German decimal comma, so 2.5 shows "2,5".
        return de.toString(stored.toDouble(), 'g', 15);
    case FieldType::Date:
        return DbDataset::toDate(stored).toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::DateTime:
        return DbDataset::toDateTime(stored).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case FieldType::Blob:
        return QString();
    default:
        return DbDataset::toText(stored);
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    try {
        return cellData(index, role);
    } catch (const DbError &) {
        return QVariant();
    }
}

QVariant DatasetModel::cellData(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset || !m_dataset->isOpen() || index.column() >= m_columns.size())
        return QVariant();
    // The field index cache is filled lazily from a const method, hence the const_cast.
    auto *self = const_cast<DatasetModel *>(this);
    if (m_fieldIdx.size() != m_columns.size()) {
        self->m_fieldIdx.clear();
        for (const Column &c : m_columns)
            self->m_fieldIdx << m_dataset->fieldIndex(c.field);
    }
    const int fi = m_fieldIdx[index.column()];
    // A column whose field the dataset lacks (index -1) stays empty for every role.
    if (fi < 0)
        return QVariant();
    const FieldDef &f = m_dataset->field(fi);
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant stored = m_dataset->valueAt(index.row(), fi);
        if (m_display) {
            const QVariant custom = m_display(index.row(), index.column(), stored);
            if (custom.isValid())
                return custom;
        }
        return displayText(f, stored);
    }
    case Qt::CheckStateRole:
        // Any nonzero stored value counts as checked.
        if (f.type == FieldType::Boolean)
            return m_dataset->valueAt(index.row(), fi).toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = m_columns[index.column()].alignment;
        // An empty column alignment is derived from the field type: numbers, money and dates go
        // right, everything else left, both vertically centred.
        if (!a) {
            const bool right = f.isInteger() || f.type == FieldType::Float || f.type == FieldType::Currency
                || f.type == FieldType::Date || f.type == FieldType::DateTime;
            a = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        }
        return QVariant::fromValue(a);
    }
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // An empty header falls back to the field name.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header.isEmpty() ? m_columns[section].field : m_columns[section].header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DatasetModel::onRowsReset()
{
    beginResetModel();
    // The dataset has reset its rows and may now have different fields, so the cached field
    // indexes are dropped along with the model reset.
    m_fieldIdx.clear();
    endResetModel();
}

void DatasetModel::onDatasetRowChanged(qint64 row)
{
    // m_syncing is set while the selection follows the dataset, so the resulting currentRowChanged
    // does not call moveTo back.
    if (m_syncing)
        return;
    m_syncing = true;
    if (row < 0 || m_columns.isEmpty())
        m_selection->clearCurrentIndex();
    else
        m_selection->setCurrentIndex(index(int(row), 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DatasetModel::onViewCurrentChanged(const QModelIndex &current)
{
    if (m_syncing || !m_dataset || !m_dataset->isOpen() || !current.isValid())
        return;
    // While a record is being edited, the view cannot move the dataset away, and clicking the
    // current row does nothing.
    if (m_dataset->isEditing() || current.row() == m_dataset->recNo())
        return;
    m_syncing = true;
    try {
        m_dataset->moveTo(current.row());
    } catch (const DbError &) {
        // the row cannot be read now; the dataset stays where it was
    }
    m_syncing = false;
}
