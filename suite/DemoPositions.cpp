/*
 * Fills a project's calculation section with sample positions from a fixed table. The positions
 * are created first, and their names are collected as they succeed. The first new one then gets a
 * plan and a companion file, the second a batch mark and the third a foreign reservation.
 * Positions that exist already are left as they are.
 */
#include "suite/DemoPositions.h"

#include "suite/Calculation.h"
#include "suite/EnvTree.h"
#include "suite/FileIO.h"
#include "suite/PositionService.h"
#include "suite/PositionStore.h"

#include <QFile>
#include <QSysInfo>

namespace suite {
namespace {
// One row of the sample table; an empty page means that no start page is set.
struct DemoPosition {
    const char* name;
    const char* title;
    const char* program;
    int state;
    const char* page;
};

const DemoPosition kPositions[] = {
    {"A1", "Плита перекрытия 1-го этажа", "v8", 3, "1"},
    {"A2", "Плита перекрытия 2-го этажа", "v8", 2, "12"},
    {"A10", "Балка Б-1 по оси 3", "  v10", 1, "25"},
    {"B1", "Колонна К-1", "s1", 0, ""},
    {"B2", "Колонна К-2, подвал", "s1", 3, "31"},
    {"B12", "Фундамент под колонну", "f2", 7, ""},
    {"C1", "Лестничный марш", "x4", 0, "40"},
    {"D3", "Стена подвала по оси А", "v8", 2, "44"},
};
} // namespace

bool addDemoPositions(const QString& group, const QString& project, int variant, QString& error)
{
    const QString folder = calculationSectionFolder(group, project);
    if (folder.isEmpty() || fio_mkdir(folder) != 0) {
        error = QStringLiteral("no calculation section for %1 (%2)").arg(project, group);
        return false;
    }
    const int total = int(std::size(kPositions));
    // With 8 rows the remainder is taken by 5: variant 0 gives 4 positions, variant 7 gives 4 + 2
    // = 6, variant 4 gives 8.
    const int count = 4 + (variant % (total - 3));   // 4 to all of them
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const DemoPosition& p = kPositions[i];
        const int answer = createPosition(group, project, p.name, QString::fromUtf8(p.title), p.program, p.state);
        // Skipped names do not enter the list, so the extras below go to positions made in this
        // run only.
        if (answer == AtlsrvExists) continue;   // the demo was run before
        if (answer != AtlsrvDone) {
            error = QStringLiteral("position %1 not created (%2)").arg(p.name).arg(answer);
            return false;
        }
        if (*p.page) atlsrv_SetPosStartPageNum(group, project, p.name, p.page);
        names.append(p.name);
    }
    // A repeated run that created nothing ends here as a success and leaves the earlier extras
    // alone.
    if (names.isEmpty()) return true;

    // A position plan and a companion file for the first position.
    EnvHandle tree = nullptr;
    // The plan is optional: when the tree cannot be opened, the function goes on with the marks.
    if (abenv_open_env_position(group, project, names.first(), tree)) {
        env_create_path(tree, "Drafta_PosPlan");
        env_put_string(tree, "Drafta_PosPlan", "Blatt1", 1, QString::fromUtf8("Schema der Plattenlagerung"));
        env_put_string(tree, "Drafta_PosPlan", "Blatt2", 1, QString::fromUtf8("Bewehrungsplan"));
        AtlsrvPosRequest request{group, project, names.first(), {}, {}, {}};
        if (atlsrv_PosRequest(AtlsrvLocate, request) == AtlsrvDone) {
            const QString path = request.folder + '/' + request.fileName;
            env_write_file(path, tree);
            QString companion;
            abenv_GetVEBFileName(path, 0, companion);
            QFile file(companion);
            if (file.open(QIODevice::WriteOnly)) file.write("Ergebnisse\n");
        }
        env_close(tree);
    }

    setBatchMark(group, project, names.value(1), true);
    // A colleague on another workstation holds the third position.
    const QString held = names.value(2);
    // The change is made inside modify, on the list it hands over; changed is set only when the
    // record was found and altered.
    PositionStore(folder).modify([&](PositionList& list, bool& changed) {
        if (PositionRecord* r = list.find(held)) {
            r->access |= AtlsrvAccessReserved;
            r->user = QStringLiteral("ivanova");
            r->holder = QStringLiteral("ivanova@statik-02:4711");
            changed = true;
        }
        return int(AtlsrvDone);
    });
    return true;
}

} // namespace suite
