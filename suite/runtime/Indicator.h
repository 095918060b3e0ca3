#pragma once
// Progress indicators. The widget layer installs a backend that shows Qt progress windows; code
// that runs without a window (dossier-cli, tests) uses the headless backend, which reports
// progress on a terminal when stderr is one and otherwise says nothing.
#include <QString>
#include <memory>

class QObject;
using IndicatorHandle = int;   // 0 = none

IndicatorHandle indicator_OpenProgress(QObject* parent, int steps, const QString& caption);
IndicatorHandle indicator_OpenWait(QObject* parent, const QString& text);
void indicator_Inc1(IndicatorHandle handle);
void indicator_Close(IndicatorHandle handle);

namespace suite {
class IndicatorBackend {
public:
    virtual ~IndicatorBackend() = default;
    virtual void open(IndicatorHandle handle, QObject* parent, int steps, const QString& caption, bool wait) = 0;
    virtual void step(IndicatorHandle handle, int done, int steps) = 0;
    virtual void close(IndicatorHandle handle) = 0;
};
// Takes ownership; null restores the headless backend.
void setIndicatorBackend(std::unique_ptr<IndicatorBackend> backend);
IndicatorBackend& indicatorBackend();
} // namespace suite
