#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace platform {

WaitCursor::WaitCursor()
{
    // The override cursor belongs to the GUI thread; elsewhere (dossier-cli, workers) nothing shows.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || app->thread() != QThread::currentThread()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_active = true;
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!m_active) return;
    m_active = false;
    // Guards are nested: each one takes back the entry it put on the override stack.
    if (QCoreApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
