/*
 * Finds a help page by walking from a widget up through its parents until one has a page of its
 * own. Two paths use that walk: an event filter on the application answers F1 for the widget that
 * received the key, and a registered source answers requests for the context page. installHelp
 * sets up both, removeHelp takes both down.
 */
#include "platform/ui/HelpKey.h"

#include "platform/HelpService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace platform::ui {
namespace {

QString pageAt(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (const QString page = ownHelpPage(w); !page.isEmpty()) return page;
        // A window of section windows (the main window) speaks for its active one.
        if (w->isWindow())
            if (auto* area = w->findChild<QMdiArea*>())
                if (QMdiSubWindow* active = area->activeSubWindow())
                    if (const QString page = ownHelpPage(active); !page.isEmpty()) return page;
    }
    return QString();
}

class HelpKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // The widget the key came to: the focused one of the active window.
        ShowHelp(pageAt(static_cast<QWidget*>(watched)));
        // True consumes the key, so Qt does not pass it on to the parent widget, where the filter
        // would open help again.
        return true;
    }
};

QPointer<HelpKeyFilter> g_filter;

} // namespace

QString contextHelpPage()
{
    QWidget* start = QApplication::activePopupWidget();
    if (!start) start = QApplication::focusWidget();
    if (!start) start = QApplication::activeModalWidget();
    if (!start) start = QApplication::activeWindow();
    return pageAt(start);
}

void installHelp()
{
    // The QPointer turns null once the filter is deleted, so help can be installed again after
    // removeHelp, while a repeated call before that changes nothing.
    if (g_filter) return;
    g_filter = new HelpKeyFilter;
    g_filter->setParent(qApp);
    qApp->installEventFilter(g_filter);
    setContextHelpSource([] { return contextHelpPage(); });
}

void removeHelp()
{
    setContextHelpSource({});
    delete g_filter.data();
}

void connectHelpButton(QAbstractButton* button, QWidget* dialog)
{
    button->setEnabled(true);
    QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog] { ShowHelpFor(dialog); });
}

} // namespace platform::ui
