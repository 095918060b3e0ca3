// Sorting a position list of 100,000 rows by a column: each row's line prepared once and its key
// kept for the sort, against preparing both lines on every comparison.
#include "sections/DrawElemDesc.h"
#include "sections/LineCells.h"
#include "sections/PositionSort.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>
#include <vector>

namespace {

// Records like the calculation section's: name, access picture, program, state picture, page,
// title, date; the line is filled as its view fills it for drawing.
struct Record {
    QString name, program, page, title, date;
    int access = 0, state = 0;
};

class Records : public CLineSource {
public:
    explicit Records(int count)
    {
        QRandomGenerator random(42);
        const QStringList titles = {"Плита перекрытия", "Балка по оси", "Колонна К", "Фундамент", "Стена подвала",
                                    "Лестничный марш", "Ригель", "Ферма покрытия"};
        m_records.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            Record r;
            r.name = QString(QChar(u'A' + random.bounded(26))) + QString::number(random.bounded(1, 10000));
            if (random.bounded(4) == 0) r.name += '.' + QString::number(random.bounded(1, 20));
            r.program = "v" + QString::number(random.bounded(1, 12));
            r.page = QString::number(random.bounded(1, 900));
            r.title = titles[random.bounded(titles.size())] + ' ' + QString::number(random.bounded(1, 500));
            r.date = QString::asprintf("%02d.%02d.%02d %02d:%02d:%02d", random.bounded(1, 29), random.bounded(1, 13),
                                       random.bounded(0, 100), random.bounded(24), random.bounded(60),
                                       random.bounded(60));
            r.access = random.bounded(6);
            r.state = random.bounded(4);
            m_records.push_back(r);
        }
    }
    int RowCount() const override { return int(m_records.size()); }
    QString RowName(int row) const override { return m_records[size_t(row)].name; }
    void PrepareLine(int row, CLineCells& cells) const override
    {
        const Record& r = m_records[size_t(row)];
        cells.SetText(0, r.name);
        cells.SetImage(1, r.access);
        cells.SetText(2, r.program);
        cells.SetImage(3, r.state);
        cells.SetText(4, r.page);
        cells.SetText(5, r.title);
        cells.SetText(6, r.date);
    }

private:
    std::vector<Record> m_records;
};

std::vector<CSortColumn> columns(int firstKind, int titleKind, int dateKind)
{
    return {{false, firstKind}, {true, CompareKindBytes},  {false, CompareKindBytes}, {true, CompareKindBytes},
            {false, CompareKindDesignation}, {false, titleKind}, {false, dateKind}};
}

const Records& records()
{
    static const Records rows(100000);
    return rows;
}

// Arguments: sort code, comparison kind of the sorted text column.
void SortByColumn(benchmark::State& state, bool cacheKeys)
{
    const int code = int(state.range(0));
    const int kind = int(state.range(1));
    const std::vector<CSortColumn> line = columns(kind, kind, code == 8 || code == -8 ? CompareKindDateTime : kind);
    const Records& rows = records();
    for (auto _ : state) benchmark::DoNotOptimize(sections::SortRows(code, line, rows, cacheKeys));
    state.SetItemsProcessed(state.iterations() * rows.RowCount());
}

void SortCached(benchmark::State& state) { SortByColumn(state, true); }
void SortPairwise(benchmark::State& state) { SortByColumn(state, false); }

} // namespace

// Name column in designation order (ascending, descending), title byte-wise and without case,
// the date in date order, a picture column, and the name sort (code 0).
BENCHMARK(SortCached)
    ->ArgNames({"code", "kind"})
    ->Args({2, CompareKindDesignation})
    ->Args({-2, CompareKindDesignation})
    ->Args({7, CompareKindBytes})
    ->Args({7, CompareKindNoCase})
    ->Args({8, CompareKindDateTime})
    ->Args({3, CompareKindBytes})
    ->Args({0, CompareKindDesignation})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SortPairwise)
    ->ArgNames({"code", "kind"})
    ->Args({2, CompareKindDesignation})
    ->Args({7, CompareKindBytes})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

namespace {
// What filling every row's line once costs, the part of a sort that is the view's.
void PrepareLines(benchmark::State& state)
{
    const Records& rows = records();
    CLineCells line(7);
    for (auto _ : state) {
        for (int row = 0; row < rows.RowCount(); ++row) rows.PrepareLine(row, line);
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed(state.iterations() * rows.RowCount());
}
} // namespace
BENCHMARK(PrepareLines)->Unit(benchmark::kMillisecond);
