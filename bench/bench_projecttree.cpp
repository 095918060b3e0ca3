// The project tree on a group folder with thousands of projects: opening the group (one folder
// level, each project's title read) and closing it again.
#include "PBrowser/ProjectTree.h"
#include "suite/settings/SuiteHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes a throwaway suite of one group with N projects to disk, points the suite root at it and
// times a project tree opening that group. The root override has to be set before the tree is
// built, so the fixture comes before the tree. Closing the group runs with the clock stopped.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_projecttree";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // True only if every byte was taken; empty content passes as 0 == 0, as for projekt.ini.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

struct GroupOfProjects {
    QTemporaryDir dir;
    QString group;
    explicit GroupOfProjects(int projects)
    {
        const QString root = dir.path();
        group = root + "/Gruppe";
        QDir().mkpath(group);
        write(root + "/qv.ini", ("[Gruppen]\nGruppe=" + group + "\n").toUtf8());
        write(group + "/qvgruppe.ini", "[GruppeInfo]\nName=Gruppe\nInfo=Viele Projekte\n");
        for (int i = 0; i < projects; ++i) {
            // Padded to five digits, so 7 gives Projekt00007 and name order equals number order.
            const QString p = group + QStringLiteral("/Projekt%1").arg(i, 5, 10, QChar('0'));
            QDir().mkpath(p + "/Statik");
            write(p + "/qv_proj.ini", QStringLiteral("[Projekt]\nTitel=Projekt Nummer %1\nBereiche=0x1\n").arg(i).toUtf8());
            write(p + "/Statik/projekt.ini", "");
        }
        suite::setSuiteRootOverride(root);
    }
    // Runs before dir is removed, so the override never outlives the folder it names.
    ~GroupOfProjects() { suite::setSuiteRootOverride(QString()); }
};

void OpenGroupOfProjects(benchmark::State& state)
{
    ensureApplication();
    GroupOfProjects fixture(int(state.range(0)));
    ProjectTree tree(~quint32(QvSubfolderTypes));
    tree.build();
    for (auto _ : state) {
        const int children = tree.open(0);
        benchmark::DoNotOptimize(children);
        state.PauseTiming();
        tree.close(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall-clock time, so waiting for the disk counts too, which CPU time would leave out.
BENCHMARK(OpenGroupOfProjects)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
