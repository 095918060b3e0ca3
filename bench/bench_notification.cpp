// A changed-position notification (code 50 with a name) in a calculation section of 1,000 and of
// 100,000 positions: another program changed one position in projekt.ini through the position
// service, then the section's document, with a view and its rows' model attached, handles the
// notification (the service's look-up, the record's update, the row found and repainted).
// Windowless: no painting.
#include "Vt_8/Vt8prjdc.h"
#include "Vt_8/Vt8prjvw.h"
#include "sections/DocView.h"
#include "sections/PosListModel.h"
#include "suite/DdeApi.h"
#include "suite/DemoPositions.h"
#include "suite/DemoSuite.h"
#include "suite/PositionList.h"
#include "suite/PositionService.h"
#include "suite/PositionStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
bool changeElsewhere(Section& s, int newState)
{
    const QByteArray order = "BENCH_CHANGE_POSITION=" + (s.folder + '\t' + s.last + '\t' + QString::number(newState)).toUtf8();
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
    if (order.size() != 3) return false;
    const int answer = suite::PositionStore(order[0]).modify([&](suite::PositionList& list, bool& changed) {
        suite::PositionRecord* r = list.find(order[1]);
        if (!r) return AtlsrvNotFound;
        r->state = order[2].toInt();
        changed = true;
        return AtlsrvDone;
    });
    ::_exit(answer == AtlsrvDone ? 0 : 1);
}();

void ChangedPositionNotification(benchmark::State& state)
{
    Section& s = section(int(state.range(0)));
    if (!s.ok) return state.SkipWithError("no section");
    auto* pos = static_cast<CVT8ProjPos*>(s.doc->FindPosition(s.last));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int newState = ++n % 4;
        if (!changeElsewhere(s, newState)) {
            state.ResumeTiming();
            return state.SkipWithError("list not changed");
        }
        state.ResumeTiming();
        s.doc->OnDossierDDE(DsNtfPosChanged, s.last);
        if (pos->m_nState != newState) return state.SkipWithError("the record did not take the change");
    }
}
BENCHMARK(ChangedPositionNotification)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The service's share alone: the look-up of that one position after the change.
void LookUpAfterChange(benchmark::State& state)
{
    Section& s = section(int(state.range(0)));
    if (!s.ok) return state.SkipWithError("no section");
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!changeElsewhere(s, ++n % 4)) {
            state.ResumeTiming();
            return state.SkipWithError("list not changed");
        }
        state.ResumeTiming();
        AtlsrvPosInfo info;
        info.name = s.last;
        QString fileName;
        benchmark::DoNotOptimize(atlsrv_GetPosInfo_Ex(s.group, s.project, info, 1, fileName));
    }
}
BENCHMARK(LookUpAfterChange)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
