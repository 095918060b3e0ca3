/*
 * Fills a project's calculation section with sample positions taken from one fixed table. One
 * routine creates a few through createPosition and then adds a plan, a companion file, a batch
 * mark and a reservation to the first ones it made. The other writes a long series of data files
 * itself and enters them in the list with a single modify call. Both create the section folder
 * first and pass over positions that exist already.
 */
#include "suite/positions/DemoPositions.h"

#include "suite/positions/Calculation.h"
#include "suite/settings/EnvTree.h"
#include "suite/runtime/FileIO.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>

namespace suite {
namespace {
// An empty page means that no start page is set for the position. The titles are UTF-8, hence the
// fromUtf8 calls where they are used.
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

// The data file of one position, as createPosition writes it. Demo data: the file is written
// plainly, not synced one by one as the service's own changes are (100,000 syncs take minutes).
QByteArray positionFileContent(const PositionRecord& r)
{
    // An empty result means that no tree could be opened; addDemoPositionSeries treats it as a
    // failed write.
    QByteArray bytes;
    EnvHandle tree = env_open(0);
    if (!tree) return bytes;
    const QString section = atlsrv_NormalInfoSectName();
    env_create_path(tree, section);
    env_put_string(tree, section, "Pos", 1, r.name);
    env_put_string(tree, section, "Titel", 1, r.title);
    env_put_string(tree, section, "Prog", 1, r.program);
    env_put_long(tree, section, "Status", 1, r.state);
    // The tree is written into memory through a callback that takes one character at a time and
    // hands it back.
    env_write([&bytes](int c) { bytes.append(char(c)); return c; }, tree);
    env_close(tree);
    return bytes;
}
} // namespace

bool addDemoPositions(const QString& group, const QString& project, int variant, QString& error)
{
    const QString folder = calculationSectionFolder(group, project);
    if (folder.isEmpty() || fio_mkdir(folder) != 0) {
        error = QStringLiteral("no calculation section for %1 (%2)").arg(project, group);
        return false;
    }
    const int total = int(std::size(kPositions));
    // With the 8 entries of the table, variant 0 gives 4 positions, variant 4 gives all 8 and
    // variant 5 starts again at 4.
    const int count = 4 + (variant % (total - 3));   // 4 to all of them
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const DemoPosition& p = kPositions[i];
        const int answer = createPosition(group, project, p.name, QString::fromUtf8(p.title), p.program, p.state);
        // A position that exists is not added to names, so the extras below go to positions made
        // in this run and leave earlier ones alone.
        if (answer == AtlsrvExists) continue;   // the demo was run before
        if (answer != AtlsrvDone) {
            error = QStringLiteral("position %1 not created (%2)").arg(p.name).arg(answer);
            return false;
        }
        if (*p.page) atlsrv_SetPosStartPageNum(group, project, p.name, p.page);
        names.append(p.name);
    }
    if (names.isEmpty()) return true;

    // A position plan and a companion file for the first position.
    EnvHandle tree = nullptr;
    if (abenv_open_env_position(group, project, names.first(), tree)) {
        env_create_path(tree, "Drafta_PosPlan");
        env_put_string(tree, "Drafta_PosPlan", "Blatt1", 1, QString::fromUtf8("Schema der Plattenlagerung"));
        env_put_string(tree, "Drafta_PosPlan", "Blatt2", 1, QString::fromUtf8("Bewehrungsplan"));
        AtlsrvPosRequest request{group, project, names.first(), {}, {}, {}};
        // The tree was read by position name; the locate request supplies the path needed to write
        // it back and to name the companion file.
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

    // value() yields an empty name instead of reading past the end when fewer than two positions
    // were made; the same holds for the third one below.
    setBatchMark(group, project, names.value(1), true);
    // A colleague on another workstation holds the third position.
    const QString held = names.value(2);
    PositionStore(folder).modify([&](PositionList& list, bool& changed) {
        if (PositionRecord* r = list.find(held)) {
            r->access |= AtlsrvAccessReserved;
            r->user = QStringLiteral("ivanova");
            LockOwner colleague;
            colleague.user = r->user;
            colleague.host = QStringLiteral("statik-02");
            colleague.pid = 4711;
            colleague.bootId = QStringLiteral("7c1e2f4a-demo");
            // The reservation appears 3 hours 25 minutes old: a run at 12:00 UTC records 08:35
            // UTC.
            colleague.since = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 25 * 60);
            r->holder = PositionStore::holderText(colleague);
            changed = true;
        }
        return int(AtlsrvDone);
    });
    return true;
}

bool addDemoPositionSeries(const QString& group, const QString& project, int count, QString& error)
{
    const QString folder = calculationSectionFolder(group, project);
    if (folder.isEmpty() || fio_mkdir(folder) != 0) {
        error = QStringLiteral("no calculation section for %1 (%2)").arg(project, group);
        return false;
    }
    PositionStore store(folder);
    // The list is read once before the loop, so a name is checked against the state at the start;
    // the names made here cannot collide with each other.
    const PositionSnapshot before = store.read();
    QList<PositionRecord> made;
    made.reserve(count);
    const int total = int(std::size(kPositions));
    // Letters run fastest, so that the list order is far from designation order ("A1 B1 ... A2").
    for (int i = 0; i < count; ++i) {
        PositionRecord r;
        // Twenty letters, A to T, share a number before it rises: i = 0 gives A1, 19 gives T1, 20
        // gives A2 and 45 gives F3.
        r.name = QChar(u'A' + i % 20) + QString::number(i / 20 + 1);
        if (before && before->find(r.name)) continue;
        const DemoPosition& p = kPositions[i % total];
        r.title = QString::fromUtf8(p.title) + QStringLiteral(", вариант %1").arg(i + 1);
        r.program = QString::fromLatin1(p.program);
        r.state = p.state;
        if (*p.page) r.page = QString::number(i + 1);
        r.fileName = r.name.toLower() + QLatin1String(kPositionFileSuffix);
        QFile file(folder + '/' + r.fileName);
        // NewOnly refuses a file that exists, so a data file without a list entry is not
        // overwritten. The naming library is then asked for another file name, and a second
        // refusal ends the series.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!adnam_get_phys_name(folder, r.name, 1, r.fileName)) {
                error = QStringLiteral("no file for position %1").arg(r.name);
                return false;
            }
            file.setFileName(folder + '/' + r.fileName);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                error = QStringLiteral("position %1 not written: %2").arg(r.name, file.errorString());
                return false;
            }
        }
        const QByteArray content = positionFileContent(r);
        // The explicit flush brings a write error out here, where it can still be reported, rather
        // than at the silent close in the destructor.
        if (content.isEmpty() || file.write(content) != content.size() || !file.flush()) {
            error = QStringLiteral("position %1 not written: %2").arg(r.name, file.errorString());
            return false;
        }
        made.append(std::move(r));
    }
    // The list is changed after all data files are written, so a failure in the loop leaves no
    // entry pointing to a file that was not made.
    const int answer = store.modify([&](PositionList& list, bool& changed) {
        // append stands before the "||" on purpose: the other way round, the first success would
        // short-circuit the rest and the remaining records would not be added.
        for (const PositionRecord& r : made) changed = list.append(r) || changed;
        return int(AtlsrvDone);
    });
    if (answer != AtlsrvDone) {
        error = QStringLiteral("the position list of %1 (%2) not written (%3)").arg(project, group).arg(answer);
        return false;
    }
    return true;
}

} // namespace suite
