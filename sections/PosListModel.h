#pragma once
// The rows of a section view's position list: each row holds a position record as its item data
// (null once the record was deleted, until the list is rebuilt) and the name it showed. A record
// has at most one row.
#include <QAbstractListModel>
#include <QHash>
#include <QList>

class CProjPos;

class CPosListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int RecordRole = Qt::UserRole + 1;   // quintptr of the record, 0 when cleared

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void SetRecords(const QList<CProjPos*>& records);   // the list is rebuilt
    CProjPos* RecordAt(int row) const;
    int RowOf(const CProjPos* record) const;            // -1 when no row holds it
    void ClearRecord(const CProjPos* record);           // the row stays, its data becomes 0
    void RecordChanged(const CProjPos* record);         // that row only is shown again
    // The rows in a new order: row i becomes the row that was order[i]; the selection and the
    // current row follow their rows.
    void ReorderRows(const QList<int>& order);
    // The row gets another record and text (after a rename).
    void ReplaceRow(int row, CProjPos* record, const QString& name);

private:
    struct Row {
        CProjPos* record;
        QString name;
    };
    QList<Row> m_rows;
    void IndexRows();
    // Row by record, made whenever the rows are set or reordered (which touch every row anyway),
    // so that the row of one changed record is found without a walk through the rows.
    QHash<const CProjPos*, int> m_rowOf;
};
