// A section view's list of 100,000 positions: rebuilding it with a selection to keep, sorting it
// by a column from the header (ascending, then descending), and the record hint of one changed
// position. Windowless: the costs of the rows' model and of the sort, not of painting.
#include "tests/sections/ViewDemo.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QItemSelection>

namespace {

// Fonts need a GUI application; the offscreen platform needs no display.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench_poslist";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

struct Section {
    demo::DemoDoc doc;
    demo::DemoView* view = nullptr;
    explicit Section(int count)
    {
        ensureGuiApplication();
        doc.records = demo::generated(count);
        doc.ReadPositions();
        view = new demo::DemoView(&doc);
        view->OnInitialUpdate();
    }
    ~Section() { delete view; }
};

void BM_Rebuild(benchmark::State& state)
{
    Section section(int(state.range(0)));
    CProjView* view = section.view;
    // Every tenth row selected, the focus on the last one.
    QItemSelection selection;
    for (int row = 0; row < view->model()->rowCount(); row += 10)
        selection.append(QItemSelectionRange(view->model()->index(row)));
    for (auto _ : state) {
        state.PauseTiming();
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        view->FocusRow(view->model()->rowCount() - 1);
        state.ResumeTiming();
        view->OnUpdate(nullptr, CDocView::HintRebuild, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rebuild)->Arg(100000)->Unit(benchmark::kMillisecond);

// Column 0 designation order, 1 without case, 2 date order, 3 picture index.
void BM_HeaderSort(benchmark::State& state)
{
    Section section(100000);
    const int column = int(state.range(0));
    for (auto _ : state) {
        section.view->OnColumnClick(column);   // ascending, then descending on the next pass
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HeaderSort)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RecordHint(benchmark::State& state)
{
    Section section(100000);
    CProjPos* last = section.doc.m_pLastPos;
    for (auto _ : state) section.view->OnUpdate(nullptr, CDocView::HintPositionChanged, last);
}
BENCHMARK(BM_RecordHint)->Unit(benchmark::kMicrosecond);

} // namespace
