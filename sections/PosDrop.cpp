/*
 * Packs dragged positions into mime data, finds the view they came from and works out the new row
 * order for a drop inside the same list. DropRowsInside applies the order that DropReorder
 * computes and then moves the focus.
 */
#include "sections/PosDrop.h"

#include "sections/Projview.h"
#include "sections/ProjFrame.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

namespace sections {

bool DecodeDragRecord(const QMimeData* data, CDragRecord& record)
{
    if (!data || !data->hasFormat(kPositionDragMimeType)) return false;
    QDataStream in(data->data(kPositionDragMimeType));
    // The address travels as 64 bits whatever the pointer size. The fields must be read in the
    // order EncodeDragRecord writes them; on false the record may be partly filled.
    quint64 view = 0;
    in >> record.processId >> view >> record.folder >> record.names;
    record.view = quintptr(view);
    return in.status() == QDataStream::Ok;
}

QByteArray EncodeDragRecord(const CDragRecord& record)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << record.processId << quint64(record.view) << record.folder << record.names;
    return payload;
}

CProjView* DragSourceView(const QMimeData* data)
{
    CDragRecord record;
    if (!DecodeDragRecord(data, record) || record.processId != QCoreApplication::applicationPid()) return nullptr;
    // The address is only compared, never followed, until a live view is found at it.
    CProjFrameHost* host = CProjFrameHost::instance();
    if (!host) return nullptr;
    for (CProjFrame* frame : host->FramesInWindowOrder()) {
        CDocView* view = frame->GetActiveView();
        if (view && quintptr(view) == record.view) return qobject_cast<CProjView*>(view);
    }
    return nullptr;
}

// The result lists old row numbers in their new order. With 5 rows, 1 and 3 selected and beforeRow
// 4, it is 0, 2, 1, 3, 4; with beforeRow -1 it is 0, 2, 4, 1, 3. An empty result means there is
// nothing to move.
QList<int> DropReorder(int rowCount, const QList<int>& selectedRows, int beforeRow)
{
    QSet<int> selected;
    for (int row : selectedRows)
        if (row >= 0 && row < rowCount && !selected.contains(row)) selected.insert(row);
    if (selected.isEmpty() || selected.contains(beforeRow)) return {};
    if (beforeRow >= rowCount) beforeRow = -1;
    QList<int> order;
    for (int row = 0; row < rowCount; ++row) {
        if (row == beforeRow)
            for (int s = 0; s < rowCount; ++s)
                if (selected.contains(s)) order.append(s);
        if (!selected.contains(row)) order.append(row);
    }
    if (beforeRow < 0)
        for (int s = 0; s < rowCount; ++s)
            if (selected.contains(s)) order.append(s);
    return order;
}

int DropRowsInside(CProjView& view, int rowUnderCursor)
{
    const QList<int> selected = view.SelectedRows();
    const QList<int> order = DropReorder(view.model()->rowCount(), selected, rowUnderCursor);
    if (order.isEmpty()) return -1;
    view.model()->ReorderRows(order);
    // The position of an old row number in order is its new row, so the focus follows the last
    // selected entry.
    const int last = int(order.lastIndexOf(selected.last()));
    view.FocusRow(last);
    view.ApplyListOrder();
    return view.FocusedRow();
}

} // namespace sections
