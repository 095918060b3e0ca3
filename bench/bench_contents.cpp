// The contents editor over a section of 10,000 positions, each with a comment line before and
// after it: opening (reading content.ini and building the rows) and saving after every position
// changed (rewriting every entry and the file). Goal: each under 0.5 s.
#include "Vt_8/ContentEdit.h"
#include "Vt_8/Vt8prjdc.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

struct Section {
    QTemporaryDir dir;
    CVT8ProjDoc doc;
    explicit Section(int count)
    {
        static int argc = 1;
        static char name[] = "bench_contents";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) static QCoreApplication app(argc, argv);
        doc.m_szSectionDir = dir.path();
        CVT8ProjContent content;
        content.OpenContent(dir.path());
        for (int i = 0; i < count; ++i) {
            auto pos = std::make_unique<CVT8ProjPos>();
            pos->SetName(QStringLiteral("P%1").arg(i));
            pos->m_szTitle = QStringLiteral("Position %1").arg(i);
            pos->m_szPage = QString::number(i);
            doc.AppendPosition(std::move(pos));
            const QString n = QStringLiteral("P%1").arg(i);
            content.WriteContentLines(n, {{QStringLiteral("—"), QStringLiteral("Heading %1").arg(i), QString(), 1}}, true);
            content.WriteContentLines(n, {{QString(), QStringLiteral("Note %1").arg(i), QString(), i % 2}}, false);
        }
        content.CloseContent(true);
    }
};

void BM_OpenContents(benchmark::State& state)
{
    Section section(int(state.range(0)));
    for (auto _ : state) {
        CContentEdit edit(section.doc);
        benchmark::DoNotOptimize(edit.Open());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenContents)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveContents(benchmark::State& state)
{
    Section section(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CContentEdit edit(section.doc);
        edit.Open();
        edit.SetAll(true);   // every position marked changed
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit.Save() && edit.Close(true));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveContents)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
