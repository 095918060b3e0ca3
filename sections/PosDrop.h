#pragma once
// The drop side of dragging position rows, without widgets: the drag record that a position list
// puts on a drag, the view it names (only a live view of this process), and reordering the rows
// of a list by a drop inside it.
#include <QList>
#include <QString>
#include <QStringList>

class CProjView;
class QMimeData;

namespace sections {

constexpr const char* kPositionDragMimeType = "application/x-qv-dossier-dragndrop";

struct CDragRecord {
    qint64 processId = 0;
    quintptr view = 0;
    QString folder;
    QStringList names;
};

// The record of a drag; false when the data holds none (or a damaged one).
bool DecodeDragRecord(const QMimeData* data, CDragRecord& record);
QByteArray EncodeDragRecord(const CDragRecord& record);
// The view that a drag comes from: null unless the record was sent by this process and names a
// view of an open section window.
CProjView* DragSourceView(const QMimeData* data);

// The rows of a list of rowCount rows after the selected rows were taken out and put, in their
// order, before row beforeRow (at the end for -1): row i of the result is the row that was
// order[i]. Empty when nothing moves (beforeRow is selected, nothing selected).
QList<int> DropReorder(int rowCount, const QList<int>& selectedRows, int beforeRow);

// A drop of the view's selected rows onto its own list before rowUnderCursor (-1: none): the rows
// move and stay selected, the last one gets the focus and the view applies the new order. Answers
// the row that has the focus now, -1 when nothing happened.
int DropRowsInside(CProjView& view, int rowUnderCursor);

} // namespace sections
