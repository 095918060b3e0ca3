/*
 * Takes drags over a section window through an event filter and decides what a drop at the cursor
 * would do. Each drag event goes to DragOver, which answers both for hovering and for the drop
 * itself, so the two follow the same branches. Drags that carry no source view are treated as
 * files from the file manager. Reordering within a list runs at once, while file copying and
 * transfers between windows are queued until the drag is over.
 */
#include "sections/ui/PosDropTarget.h"

#include "sections/PosDrop.h"
#include "sections/ProjFrame.h"
#include "sections/Projview.h"
#include "sections/ui/PosList.h"

#include "sections/Lnprdoc.h"

#include <QDragMoveEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QDropEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace {
CProjFrame* frameOf(CProjView* view) { return view ? view->GetParentFrame() : nullptr; }
} // namespace

// Being a child of the window, the filter is deleted with it. Qt gives drag events to the nearest
// widget under the cursor that accepts drops, so a child that accepts them itself keeps them from
// this filter.
CPosDropTarget::CPosDropTarget(QWidget* projectWindow) : QObject(projectWindow), m_pWindow(projectWindow)
{
    projectWindow->setAcceptDrops(true);
    projectWindow->installEventFilter(this);
}

// Climbs from the widget under the cursor, no further than the window. If no list is met on the
// way, the window's own list is taken, so a drop beside the list still counts for it.
CPosList* CPosDropTarget::TargetList(QWidget* under) const
{
    for (QWidget* w = under; w; w = w->parentWidget()) {
        if (auto* list = qobject_cast<CPosList*>(w)) return list;
        if (w == m_pWindow) break;
    }
    return m_pWindow->findChild<CPosList*>();
}

void CPosDropTarget::AutoScroll(CPosList* list, const QPoint& windowPos)
{
    // Move events come much faster than the list should scroll. The clock restarts only after a
    // scroll step, so the first one is immediate.
    if (m_lastScroll.isValid() && m_lastScroll.elapsed() < kScrollDelayMs) return;
    const QRect inner = QRect(list->mapTo(m_pWindow, QPoint(0, 0)), list->size())
                            .adjusted(kScrollInset, kScrollInset, -kScrollInset, -kScrollInset);
    // The inner area leaves an edge of 11 pixels. For a list 200 wide at x 0 it spans 11 to 188: x
    // 5 scrolls left, x 195 scrolls right, and x 100 does nothing.
    if (inner.contains(windowPos)) return;
    int dx = 0, dy = 0;
    if (windowPos.x() < inner.left()) dx = -1;
    if (windowPos.x() > inner.right()) dx = 1;
    if (windowPos.y() < inner.top()) dy = -1;
    if (windowPos.y() > inner.bottom()) dy = 1;
    // One row (the list scrolls by items) and one row height sideways.
    if (dy) list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + dy * list->verticalScrollBar()->singleStep());
    if (dx) list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->value() + dx * list->LineHeight());
    m_lastScroll.start();
}

// The local files of a drag from the file manager.
static QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    // Folders and remote addresses are skipped; if nothing else was dragged, the drag is refused.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) paths.append(url.toLocalFile());
    return paths;
}

Qt::DropAction CPosDropTarget::DragFiles(QDropEvent* event, bool drop)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) return Qt::IgnoreAction;
    QWidget* under = m_pWindow->childAt(event->position().toPoint());
    CPosList* list = TargetList(under ? under : m_pWindow);
    CProjView* view = list ? list->view() : nullptr;
    QPointer<CLinProjDoc> doc = view ? qobject_cast<CLinProjDoc*>(view->GetDocument()) : nullptr;
    if (!doc || !doc->CanTakeFiles()) return Qt::IgnoreAction;
    // Copying may ask questions: it runs once the drag has ended.
    if (drop)
        QTimer::singleShot(0, this, [doc, paths] {
            // The document may have closed before the timer fires.
            if (doc) doc->TakeFiles(paths);
        });
    return Qt::CopyAction;
}

Qt::DropAction CPosDropTarget::DragOver(QDropEvent* event, bool drop)
{
    CProjView* source = sections::DragSourceView(event->mimeData());
    if (!source) return DragFiles(event, drop);
    const QPoint windowPos = event->position().toPoint();
    QWidget* under = m_pWindow->childAt(windowPos);
    if (!under) under = m_pWindow;
    CPosList* list = TargetList(under);
    if (!list) return Qt::IgnoreAction;
    // A drop keeps the modifiers of the last move, so it does what the cursor last showed.
    if (!drop) m_keyState = event->modifiers();
    const int flags = source->Params().dragFlags;

    if (list->view() == source) {
        const QPoint listPos = list->viewport()->mapFrom(m_pWindow, windowPos);
        if ((flags & CProjView::DragReorder) && list->viewport()->rect().contains(listPos)) {
            if (CProjFrame* frame = frameOf(source)) frame->ActivateFrame();
            // Below the last row this is -1, which still goes on to DropRowsInside for a drop.
            const int row = list->indexAt(listPos).row();
            const bool onSelected = row >= 0 && source->selectionModel()->isRowSelected(row, QModelIndex());
            if (drop) {
                // The dragged rows cannot be dropped onto one of themselves.
                if (onSelected) return Qt::IgnoreAction;
                const int focused = sections::DropRowsInside(*source, row);
                if (focused >= 0) list->scrollTo(source->model()->index(focused));
                return Qt::MoveAction;
            }
            if (row >= 0) list->scrollTo(list->model()->index(row, 0));
            AutoScroll(list, windowPos);
            return onSelected ? Qt::IgnoreAction : Qt::MoveAction;
        }
        // Over the source's own window but outside the rows, or with reordering not allowed, the
        // list still scrolls but nothing can be dropped.
        if (!drop) AutoScroll(list, windowPos);
        if (CProjFrame* frame = frameOf(source)) frame->ActivateFrame();
        return Qt::IgnoreAction;
    }
    if (!(flags & CProjView::DragToOtherWindow)) {
        if (CProjFrame* frame = frameOf(source)) frame->ActivateFrame();
        return Qt::IgnoreAction;
    }
    if (!drop) {
        AutoScroll(list, windowPos);
        // Zero from the source refuses the target. Any other value only permits the drop; Shift
        // alone chooses between move and copy.
        const int effect = source->OnDragOverForeign(int(m_keyState), under);
        return effect == 0 ? Qt::IgnoreAction : (m_keyState & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction;
    }
    // The transfer asks questions and shows progress: it runs once the drag has ended.
    QPointer<CProjView> from = source;
    QPointer<QWidget> at = under;
    // Taken by value, since another drag could change m_keyState before the timer fires.
    const int keyState = int(m_keyState);
    const QPoint pos = windowPos;
    QTimer::singleShot(0, this, [from, at, keyState, pos] {
        if (from && at) from->OnDropForeign(keyState, at, pos.x(), pos.y());
    });
    return (m_keyState & Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction;
}

bool CPosDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pWindow) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        const bool ours = sections::DragSourceView(move->mimeData()) != nullptr;
        const Qt::DropAction action = DragOver(move, false);
        if (action == Qt::IgnoreAction) {
            // Entering stays accepted for our own drags, so that the moves keep coming.
            if (event->type() == QEvent::DragEnter && ours) {
                move->setDropAction(Qt::IgnoreAction);
                move->accept();
            } else {
                move->ignore();
            }
        } else {
            move->setDropAction(action);
            move->accept();
        }
        // Handled drag events stop here, so the window's own handlers do not see them and cannot
        // change the answer.
        return true;
    }
    case QEvent::DragLeave:
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const Qt::DropAction action = DragOver(drop, true);
        if (action == Qt::IgnoreAction) {
            drop->ignore();
        } else {
            drop->setDropAction(action);
            drop->accept();
        }
        return true;
    }
    default:
        return false;
    }
}
