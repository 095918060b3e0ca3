// The position service on large calculation sections: parsing the list file, listing a section
// (what opening its window asks for) and looking one position up after another one changed (the
// service's part of a changed-position notification).
#include "suite/positions/DemoPositions.h"
#include "suite/projects/DemoSuite.h"
#include "suite/positions/PositionList.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>

namespace {
// One demo suite home per size, made once for the program.
struct Section {
    QTemporaryDir dir;
    QString group = QStringLiteral("Мосты");   // the demo's first group holds its first project
    QString project = QStringLiteral("P2024-001");
    QString folder;
    bool ok = false;
};

Section& section(int positions)
{
    static std::map<int, std::unique_ptr<Section>> made;
    auto& slot = made[positions];
    if (slot) {
        qputenv("VIREON_HOME", QFile::encodeName(slot->dir.path()));
        return *slot;
    }
    slot = std::make_unique<Section>();
    qputenv("VIREON_HOME", QFile::encodeName(slot->dir.path()));
    suite::DemoResult result;
    QString error;
    slot->ok = suite::fillDemoSuite(1, result, error)
        && suite::addDemoPositionSeries(slot->group, slot->project, positions, error);
    slot->folder = suite::calculationSectionFolder(slot->group, slot->project);
    if (!slot->ok) fprintf(stderr, "bench_positions: %s\n", qPrintable(error));
    return *slot;
}

void ParseList(benchmark::State& state)
{
    Section& s = section(int(state.range(0)));
    QFile file(suite::PositionStore(s.folder).listFilePath());
    if (!s.ok || !file.open(QIODevice::ReadOnly)) return state.SkipWithError("no section");
    const QByteArray content = file.readAll();
    for (auto _ : state) benchmark::DoNotOptimize(suite::PositionList::parse(content));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ParseList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The list as a section window asks for it, the list file unchanged since the last call.
void GetPosListCached(benchmark::State& state)
{
    Section& s = section(int(state.range(0)));
    if (!s.ok) return state.SkipWithError("no section");
    QList<AtlsrvPosInfo> entries;
    int count = 0;
    for (auto _ : state) {
        atlsrv_GetPosList_Ex(s.group, s.project, entries, count, nullptr);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(GetPosListCached)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A program that knows no list index (another process) rewrote the list for one position's
// state, then the section asks for that position: the look-up without a usable index (the file
// searched, the index made again). The last position of the list, the one that is found last.
// bench_notification measures the usual case, the list and its index written by the service.
void GetPosInfoAfterChange(benchmark::State& state)
{
    Section& s = section(int(state.range(0)));
    if (!s.ok) return state.SkipWithError("no section");
    const QString path = suite::PositionStore(s.folder).listFilePath();
    const suite::PositionSnapshot current = suite::PositionStore(s.folder).read();
    if (!current) return state.SkipWithError("no list");
    QList<suite::PositionRecord> records = current->records();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        records.back().state = ++n % 4;
        QFile file(path + ".new");
        if (!file.open(QIODevice::WriteOnly) || file.write(suite::PositionList::serialize(records)) < 0) {
            state.ResumeTiming();
            return state.SkipWithError("list not written");
        }
        file.close();
        QFile::remove(path);
        QFile::rename(path + ".new", path);
        state.ResumeTiming();
        AtlsrvPosInfo info;
        info.name = records.back().name;
        benchmark::DoNotOptimize(atlsrv_GetPosInfo(s.group, s.project, info));
    }
}
BENCHMARK(GetPosInfoAfterChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
} // namespace
