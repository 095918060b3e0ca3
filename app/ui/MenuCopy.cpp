/*
 * Rebuilds the items of one menu inside another by recursion: a popup becomes a new QMenu that the
 * same function fills. What is made belongs to the target.
 */
#include "app/ui/MenuCopy.h"

#include <QAction>
#include <QMenu>

void CopyMenu(const QMenu& source, QMenu& target)
{
    const QList<QAction*> items = source.actions();
    for (int index = 0; index < items.size(); ++index) {
        QAction* item = items[index];
        QAction* made = nullptr;
        if (item->isSeparator()) {
            made = new QAction(&target);
            made->setSeparator(true);
        } else if (QMenu* popup = item->menu()) {
            auto* copy = new QMenu(popup->title(), &target);
            CopyMenu(*popup, *copy);
            made = copy->menuAction();
        } else {
            made = new QAction(item->text(), &target);
            made->setData(item->data());
            made->setEnabled(item->isEnabled());
            // The copy triggers what the original does.
            QObject::connect(made, &QAction::triggered, item, &QAction::trigger);
        }
        // Read again on each pass because the insertions shift it: A, B copied into X, Y give A,
        // X, Y, then A, B, X, Y.
        const QList<QAction*> present = target.actions();
        if (index < present.size())
            target.insertAction(present[index], made);
        else
            target.addAction(made);
    }
}
