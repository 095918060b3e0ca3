#pragma once
// Progress indicators as Qt progress windows: modeless, without a cancel button (the callers do
// not offer cancelling), a busy bar for the wait form. Each update processes pending events
// other than user input, so the window paints while the caller works.
#include "suite/runtime/Indicator.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QProgressDialog;

namespace suite::ui {

class QtIndicatorBackend : public suite::IndicatorBackend {
public:
    ~QtIndicatorBackend() override;
    void open(IndicatorHandle handle, QObject* parent, int steps, const QString& caption, bool wait) override;
    void step(IndicatorHandle handle, int done, int steps) override;
    void close(IndicatorHandle handle) override;

    QProgressDialog* dialog(IndicatorHandle handle) const;   // for tests; null when not open

private:
    template <typename F>
    void onGui(F&& f);

    QHash<IndicatorHandle, QPointer<QProgressDialog>> m_dialogs;
    QObject m_context;   // calls from other threads are queued to it: dropped when the backend goes

};

// Makes the indicator calls show Qt progress windows; the desktop program calls it at start.
void installQtIndicatorBackend();

} // namespace suite::ui
