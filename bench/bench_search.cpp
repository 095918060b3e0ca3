// The search across projects on a suite home of 1,000 projects with 100 calculation positions each
// (100,000 positions, each with its data file): the first search, which builds the index, and a
// repeated one, which only looks whether anything changed. bench/run.sh times `grep -r` over the
// same folders as the peer.
#include "Vt_8/Vt8SearchItems.h"
#include "sections/SearchIndex.h"
#include "suite/positions/DemoPositions.h"
#include "suite/positions/PositionStore.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/DefaultSuiteHome.h"
#include "suite/settings/SuiteHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Fills one temporary suite, shared by the three benchmarks and made when the first of them asks
// for it, and times searches over it. Each search goes through search(), which opens the index
// file afresh and adds up the hits it is handed. The first-search case deletes the index before
// every pass; the repeated ones search once untimed, so the index is there whichever benchmarks
// were selected or run before.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_search";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

constexpr int kProjects = 1000;
constexpr int kPositions = 100;

struct SuiteOfProjects {
    QTemporaryDir dir;
    QString index;
    SuiteOfProjects()
    {
        const QString root = dir.path() + "/suite";
        suite::setSuiteRootOverride(root);
        QString error;
        if (!suite::makeSuiteHome(root, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
        for (const char* g : {"Мосты", "Здания"})
            suite::createGroup(root + "/" + QString::fromUtf8(g), QString::fromUtf8(g), QString(), error);
        for (int i = 0; i < kProjects; ++i) {
            // Even numbers go to Мосты and odd ones to Здания, 500 projects each; 42 becomes P0042
            // in Мосты.
            const QString group = i % 2 ? QStringLiteral("Здания") : QStringLiteral("Мосты");
            suite::ProjectInfo info;
            info.record.name = QStringLiteral("P%1").arg(i, 4, 10, QChar('0'));
            info.record.title = QStringLiteral("Объект номер %1").arg(i);
            info.record.sectionMask = QvTypeCalc;
            // Positions are added only once the project exists; a failure is printed and the loop
            // goes on with the next project.
            if (!suite::createProject(group, info, error)
                || !suite::addDemoPositionSeries(group, info.record.name, kPositions, error))
                std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        // Drops what building the suite left in memory, so the first search has to read the lists
        // from their files.
        suite::PositionStore::forgetCachedLists();
        sections::registerSearchItemSource(makeVt8SearchItems());
        // Next to the suite folder rather than in it, so the index is no part of the searched
        // tree.
        index = dir.path() + "/index.sqlite";
    }
    ~SuiteOfProjects() { suite::setSuiteRootOverride(QString()); }
};

SuiteOfProjects& fixture()
{
    // Made after the application object, as each benchmark calls ensureApplication() first, and so
    // destroyed before it at exit.
    static SuiteOfProjects suite;
    return suite;
}

int search(const QString& index, const QString& text)
{
    sections::SearchIndex search(index);
    int hits = 0;
    sections::SearchCallbacks callbacks;
    // Adds up the sizes, so hits arriving in several lists are all counted.
    callbacks.hits = [&](const QList<sections::SearchHit>& h) { hits += int(h.size()); };
    search.search({text, QString(), QString()}, callbacks);
    return hits;
}

void FirstSearch(benchmark::State& state)
{
    ensureApplication();
    SuiteOfProjects& suite = fixture();
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sections::SearchIndex(suite.index).remove();
        state.ResumeTiming();
        hits = search(suite.index, QStringLiteral("колонна"));
    }
    state.counters["hits"] = hits;
    state.counters["positions"] = kProjects * kPositions;
}
// Fixed at three passes, since each one builds the index over 100,000 positions again.
BENCHMARK(FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

void RepeatedSearch(benchmark::State& state)
{
    ensureApplication();
    SuiteOfProjects& suite = fixture();
    search(suite.index, QStringLiteral("колонна"));
    int hits = 0;
    for (auto _ : state) hits = search(suite.index, QStringLiteral("колонна"));
    state.counters["hits"] = hits;
}
BENCHMARK(RepeatedSearch)->Unit(benchmark::kMillisecond);

void RepeatedSearchFewHits(benchmark::State& state)
{
    ensureApplication();
    SuiteOfProjects& suite = fixture();
    search(suite.index, QStringLiteral("P0042"));
    int hits = 0;
    for (auto _ : state) hits = search(suite.index, QStringLiteral("P0042"));
    state.counters["hits"] = hits;
}
BENCHMARK(RepeatedSearchFewHits)->Unit(benchmark::kMillisecond);

} // namespace
