// The cost of the registered groups: a suite home whose qv.ini registers thousands of groups. Each
// iteration is what one command does with them after qv.ini changed (it is read again): the
// sorted group list, a group found by name and by folder, the projects of one group; and the
// browser's top level (every group with its note).
#include "PBrowser/ProjectTree.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/SuiteHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_groups";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct ManyGroups {
    QTemporaryDir dir;
    QString qvIni;
    QString lastName;
    QString lastFolder;
    qint64 stamp = 1700000000;

    explicit ManyGroups(int groups)
    {
        const QString root = dir.path();
        QByteArray text = "[Programme]\nVtCalc=bin/vtcalc\n\n[Gruppen]\n";
        for (int i = 0; i < groups; ++i) {
            lastName = QStringLiteral("Gruppe%1").arg(i, 6, 10, QChar('0'));
            lastFolder = root + "/Gruppen/" + lastName;
            text += (lastName + '=' + lastFolder + '\n').toUtf8();
        }
        // the last group exists, with projects of its own
        QDir().mkpath(lastFolder);
        for (int p = 0; p < 20; ++p) {
            const QString project = lastFolder + QStringLiteral("/P%1").arg(p);
            QDir().mkpath(project);
            QFile f(project + "/qv_proj.ini");
            if (f.open(QIODevice::WriteOnly)) f.write("[Projekt]\nTitel=T\n");
        }
        qvIni = root + "/qv.ini";
        QFile f(qvIni);
        if (f.open(QIODevice::WriteOnly)) f.write(text);
        suite::setSuiteRootOverride(root);
    }
    ~ManyGroups() { suite::setSuiteRootOverride(QString()); }

    // A new modification time: the next reading parses qv.ini again, as a new command does.
    void touch()
    {
        ++stamp;
        const utimbuf times{stamp, stamp};
        ::utime(QFile::encodeName(qvIni).constData(), &times);
    }
};

void CommandWithManyGroups(benchmark::State& state)
{
    ensureApplication();
    ManyGroups home(int(state.range(0)));
    for (auto _ : state) {
        home.touch();
        QList<QvGroupEntry> groups;
        qvproj_GetGroupListSort(groups);
        QString folder, name;
        qvproj_GetGroupPath(home.lastName, folder);
        qvproj_GetGroupName(home.lastFolder, name);
        QList<QvProjectRecord> projects;
        qvproj_GetGroupInfoSort(home.lastName, projects);
        if (groups.size() != state.range(0) || name != home.lastName || projects.size() != 20)
            state.SkipWithError("wrong result");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(CommandWithManyGroups)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BrowserTopLevelWithManyGroups(benchmark::State& state)
{
    ensureApplication();
    ManyGroups home(int(state.range(0)));
    for (auto _ : state) {
        home.touch();
        ProjectTree tree(~quint32(QvSubfolderTypes));
        tree.build();
        if (tree.rowCount() != state.range(0) + 1) state.SkipWithError("wrong row count");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BrowserTopLevelWithManyGroups)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
