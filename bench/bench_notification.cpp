// A changed-position notification (code 50 with a name) in a calculation section of 1,000 and of
// 100,000 positions: another program changed one position in projekt.ini through the position
// service, then the section's document, with a view and its rows' model attached, handles the
// notification (the service's look-up, the record's update, the row found and repainted).
// Windowless: no painting.
#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "sections/DocView.h"
#include "sections/PosListModel.h"
#include "suite/runtime/DdeApi.h"
#include "suite/positions/DemoPositions.h"
#include "suite/projects/DemoSuite.h"
#include "suite/positions/PositionList.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <vector>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fonts need a GUI application; the offscreen platform needs no display.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench_notification";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

struct Section {
    QTemporaryDir dir;
    QString group = QStringLiteral("Мосты");   // the demo's first group holds its first project
    QString project = QStringLiteral("P2024-001");
    QString folder;
    QString last;   // the name of the last position, the one a walk through the list finds last
    CVT8ProjDoc* doc = nullptr;
    CVT8ProjView* view = nullptr;
    bool ok = false;
};

Section& section(int positions)
{
    static std::map<int, std::unique_ptr<Section>> made;
    auto& slot = made[positions];
    if (!slot) {
        ensureGuiApplication();
        slot = std::make_unique<Section>();
        qputenv("VIREON_HOME", QFile::encodeName(slot->dir.path()));
        suite::DemoResult result;
        QString error;
        slot->ok = suite::fillDemoSuite(1, result, error)
            && suite::addDemoPositionSeries(slot->group, slot->project, positions, error);
        if (!slot->ok) fprintf(stderr, "bench_notification: %s\n", qPrintable(error));
        slot->folder = suite::calculationSectionFolder(slot->group, slot->project);
        // The documents live as long as the program: closing one is not measured.
        slot->doc = new CVT8ProjDoc;
        slot->view = new CVT8ProjView(slot->doc);
        slot->ok = slot->ok && slot->doc->OnOpenDocument(slot->folder, slot->project, slot->group);
        slot->view->OnInitialUpdate();
        slot->ok = slot->ok && slot->doc->m_pLastPos && slot->view->model()->rowCount() == positions;
        if (slot->ok) slot->last = slot->doc->m_pLastPos->m_szName;
    }
    qputenv("VIREON_HOME", QFile::encodeName(slot->dir.path()));
    return *slot;
}

// What the calculation program does, in a process of its own: the position service changes the
// state of one position in the list file (and its index). The section's process learns of it
// only by the notification. The other process is this program again, started with
// BENCH_CHANGE_POSITION=folder<TAB>name<TAB>state (see changeAndExit); spawned, not forked, so
// that the measured process keeps its memory as it was.
// `busyMs`: the other process first works that long on 12 MB of its memory, as the change of a
// large list does (the control of what the other process's work leaves behind).
bool changeElsewhere(Section& s, int newState, int busyMs = 0)
{
    const QByteArray order = "BENCH_CHANGE_POSITION="
        + (s.folder + '\t' + s.last + '\t' + QString::number(newState) + '\t' + QString::number(busyMs)).toUtf8();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "BENCH_CHANGE_POSITION=", 22) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(order.constData()));
    env.push_back(nullptr);
    // The program's own path, not /proc/self/exe: under valgrind that names valgrind.
    static const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    char* argv[] = {const_cast<char*>(self.constData()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self.constData(), nullptr, nullptr, argv, env.data()) != 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The other process: makes the change and ends before the benchmarks start.
const bool changeAndExit = [] {
    const QStringList order = qEnvironmentVariable("BENCH_CHANGE_POSITION").split('\t');
    if (order.size() != 4) return false;
    if (const int busyMs = order[3].toInt(); busyMs > 0) {
        std::vector<char> memory(12 << 20);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
        for (char fill = 1; std::chrono::steady_clock::now() < until; ++fill) std::memset(memory.data(), fill, memory.size());
        benchmark::DoNotOptimize(memory.data());
    }
    const int answer = suite::PositionStore(order[0]).modify([&](suite::PositionList& list, bool& changed) {
        suite::PositionRecord* r = list.find(order[1]);
        if (!r) return AtlsrvNotFound;
        r->state = order[2].toInt();
        changed = true;
        return AtlsrvDone;
    });
    ::_exit(answer == AtlsrvDone ? 0 : 1);
}();

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The timed part: microseconds, negative when it failed.
// `state` is the one the other process has just given the position.
using Probe = std::function<double(Section&, int state)>;

template <typename F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = f();
    const auto end = std::chrono::steady_clock::now();
    return ok ? std::chrono::duration<double, std::micro>(end - start).count() : -1;
}

// Both sizes in one loop, in alternating order, so that the load of a shared machine falls on both
// alike; the figures are medians over the rounds. Each round, for each size: the other process
// changes the last position, the probe runs (`us_*`) and at once once more (`again_us_*`: the same
// files, no longer just written by another process). Two controls at 1,000: the probe after the
// other process changed the list of 100,000 and then this one (`us_1000_after_large`), and after it
// worked 300 ms on 12 MB before changing this one (`us_1000_after_busy`): what another process's
// large change leaves behind in this one's caches.
void measureInterleaved(benchmark::State& state, const Probe& probe)
{
    Section& small = section(1000);
    Section& large = section(100000);
    if (!small.ok || !large.ok) return state.SkipWithError("no section");
    std::map<const Section*, std::vector<double>> first, again;
    std::vector<double> afterLarge, afterBusy;
    int n = 0;
    auto changeAndProbe = [&](Section& s, int busyMs) {
        if (!changeElsewhere(s, ++n % 4, busyMs)) return -1.0;
        qputenv("VIREON_HOME", QFile::encodeName(s.dir.path()));   // each section has a suite home of its own
        return probe(s, n % 4);
    };
    for (auto _ : state) {
        const std::array<Section*, 2> order = n % 2 ? std::array{&small, &large} : std::array{&large, &small};
        for (Section* s : order) {
            const double a = changeAndProbe(*s, 0);
            const double b = a >= 0 ? probe(*s, n % 4) : -1;
            if (a < 0 || b < 0) return state.SkipWithError("the change did not come through");
            first[s].push_back(a);
            again[s].push_back(b);
        }
        const double c = changeElsewhere(large, ++n % 4) ? changeAndProbe(small, 0) : -1;
        const double d = c >= 0 ? changeAndProbe(small, 300) : -1;
        if (c < 0 || d < 0) return state.SkipWithError("the change did not come through");
        afterLarge.push_back(c);
        afterBusy.push_back(d);
        state.SetIterationTime(first[&large].back() / 1e6);
    }
    const double smallUs = median(first[&small]), largeUs = median(first[&large]);
    state.counters["us_1000"] = smallUs;
    state.counters["us_100000"] = largeUs;
    state.counters["ratio"] = smallUs > 0 ? largeUs / smallUs : 0;
    state.counters["again_us_1000"] = median(again[&small]);
    state.counters["again_us_100000"] = median(again[&large]);
    state.counters["us_1000_after_large"] = median(afterLarge);
    state.counters["us_1000_after_busy"] = median(afterBusy);
}

// The notification: the look-up through the service, the record's update, its row found and shown
// again.
void ChangedPositionNotification(benchmark::State& state)
{
    measureInterleaved(state, [](Section& s, int expected) {
        auto* pos = static_cast<CVT8ProjPos*>(s.doc->FindPosition(s.last));
        return timed([&] {
            s.doc->OnDossierDDE(DsNtfPosChanged, s.last);
            return pos && pos->m_nState == expected;
        });
    });
}
BENCHMARK(ChangedPositionNotification)->Iterations(31)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The service's share alone: the look-up of that one position.
void LookUpAfterChange(benchmark::State& state)
{
    measureInterleaved(state, [](Section& s, int expected) {
        AtlsrvPosInfo info;
        info.name = s.last;
        QString fileName;
        return timed([&] { return atlsrv_GetPosInfo_Ex(s.group, s.project, info, 1, fileName) && info.state == expected; });
    });
}
BENCHMARK(LookUpAfterChange)->Iterations(31)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
