#pragma once
// The drop side of dragging position rows, one per section window: rows dropped inside their own
// list are reordered (when the list allows it), rows dropped onto another section window of a
// type that the source accepts are copied, or moved with Shift. Only drags of this process whose
// source view is still open are taken. While a drag is over the window, the list scrolls when the
// cursor is near or beyond its edges.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class CPosList;
class CProjView;
class QDropEvent;
class QWidget;

class CPosDropTarget : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollDelayMs = 50;
    static constexpr int kScrollInset = 11;

    // Owned by the window; it accepts drops from now on.
    explicit CPosDropTarget(QWidget* projectWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drop effect at the event's position; with drop, the drop itself.
    Qt::DropAction DragOver(QDropEvent* event, bool drop);
    // Files of the file manager dropped on a section that takes files.
    Qt::DropAction DragFiles(QDropEvent* event, bool drop);
    CPosList* TargetList(QWidget* under) const;
    void AutoScroll(CPosList* list, const QPoint& windowPos);

    QWidget* m_pWindow;
    Qt::KeyboardModifiers m_keyState;
    QElapsedTimer m_lastScroll;
};
