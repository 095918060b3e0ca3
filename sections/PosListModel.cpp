/*
 * Keeps the rows behind a position list and a hash that leads from a record to its row. SetRecords
 * fills both within a model reset; the later changes look up the row, alter it and signal
 * dataChanged for it alone. Rows hold plain record pointers that are read on display, so
 * ClearRecord has to run before a record's memory goes away.
 */
#include "sections/PosListModel.h"

#include "sections/Lnprdoc.h"

int CPosListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CPosListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // A live record shows its current name; the copy in the row serves once ClearRecord has
        // nulled the pointer.
        return row.record ? row.record->m_szName : row.name;
    case RecordRole:
        return QVariant::fromValue(quintptr(row.record));
    default:
        return {};
    }
}

void CPosListModel::SetRecords(const QList<CProjPos*>& records)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    for (CProjPos* record : records) m_rows.append(Row{record, record ? record->m_szName : QString()});
    IndexRows();
    endResetModel();
}

void CPosListModel::IndexRows()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record) m_rowOf.insert(m_rows[i].record, i);
}

CProjPos* CPosListModel::RecordAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].record : nullptr;
}

int CPosListModel::RowOf(const CProjPos* record) const
{
    if (!record) return -1;
    const int row = m_rowOf.value(record, -1);
    return row >= 0 && row < m_rows.size() && m_rows[row].record == record ? row : -1;
}

void CPosListModel::ClearRecord(const CProjPos* record)
{
    const int row = RowOf(record);
    if (row < 0) return;
    m_rows[row].record = nullptr;
    m_rowOf.remove(record);
    emit dataChanged(index(row), index(row));
}

void CPosListModel::RecordChanged(const CProjPos* record)
{
    const int row = RowOf(record);
    if (row < 0) return;
    m_rows[row].name = m_rows[row].record->m_szName;
    emit dataChanged(index(row), index(row));
}

void CPosListModel::ReorderRows(const QList<int>& order)
{
    // Only the length is checked: order must hold each row from 0 to size - 1 exactly once, as its
    // values are used as indexes.
    if (order.size() != m_rows.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    QList<int> newRowOf(m_rows.size());
    for (int i = 0; i < order.size(); ++i) {
        sorted.append(m_rows[order[i]]);
        // The inverse of order, from old row to new: order {2, 0, 1} gives {1, 2, 0}.
        newRowOf[order[i]] = i;
    }
    m_rows = std::move(sorted);
    IndexRows();
    // These indexes still carry the old row numbers, which newRowOf translates.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) after.append(index(newRowOf.value(old.row(), old.row())));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CPosListModel::ReplaceRow(int row, CProjPos* record, const QString& name)
{
    if (row < 0 || row >= m_rows.size()) return;
    // Removed before the insert, so that a row keeping its record does not lose its entry.
    if (m_rows[row].record && m_rowOf.value(m_rows[row].record, -1) == row) m_rowOf.remove(m_rows[row].record);
    if (record) m_rowOf.insert(record, row);
    m_rows[row] = Row{record, name};
    emit dataChanged(index(row), index(row));
}
