/*
 * Shows progress indicators as Qt progress windows, one per handle in m_dialogs. open(), step()
 * and close() pass their work through onGui(), so the map and the windows are touched on the
 * thread of m_context.
 */
#include "suite/ui/QtIndicatorBackend.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

namespace suite::ui {
namespace {

void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

// Widgets live on the GUI thread only: a call from a worker is handed over to it.
template <typename F>
void QtIndicatorBackend::onGui(F&& f)
{
    // A worker's call is queued and returns before the work is done, so the functions passed in
    // must capture their data by value.
    if (QThread::currentThread() == m_context.thread()) f();
    else QMetaObject::invokeMethod(&m_context, std::forward<F>(f), Qt::QueuedConnection);
}

QtIndicatorBackend::~QtIndicatorBackend()
{
    // A parent window may already have deleted its dialog; the QPointer is then null and the
    // delete does nothing.
    for (const QPointer<QProgressDialog>& d : std::as_const(m_dialogs)) delete d.data();
}

void QtIndicatorBackend::open(IndicatorHandle handle, QObject* parent, int steps, const QString& caption, bool wait)
{
    // The parent may be destroyed before a queued call runs, so the raw pointer is used only while
    // guard is still set.
    QPointer<QObject> guard(parent);
    onGui([this, handle, guard, parent, steps, caption, wait] {
        QWidget* parentWidget = guard ? qobject_cast<QWidget*>(parent) : nullptr;
        if (!parentWidget) parentWidget = QApplication::activeWindow();
        // A range of 0 to 0 makes Qt show a busy bar.
        auto* dialog = new QProgressDialog(caption, QString(), 0, wait ? 0 : steps, parentWidget);
        dialog->setWindowTitle(caption);
        dialog->setWindowModality(Qt::NonModal);
        dialog->setCancelButton(nullptr);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setValue(0);
        dialog->show();
        m_dialogs.insert(handle, dialog);
        paintNow();
    });
}

void QtIndicatorBackend::step(IndicatorHandle handle, int done, int /*steps*/)
{
    onGui([this, handle, done] {
        QProgressDialog* d = dialog(handle);
        if (!d) return;
        d->setValue(done);
        paintNow();
    });
}

void QtIndicatorBackend::close(IndicatorHandle handle)
{
    onGui([this, handle] {
        QPointer<QProgressDialog> d = m_dialogs.take(handle);
        delete d.data();
    });
}

QProgressDialog* QtIndicatorBackend::dialog(IndicatorHandle handle) const { return m_dialogs.value(handle).data(); }

void installQtIndicatorBackend() { suite::setIndicatorBackend(std::make_unique<QtIndicatorBackend>()); }

} // namespace suite::ui
