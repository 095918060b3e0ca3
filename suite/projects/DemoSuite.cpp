/*
 * Builds a sample suite home: groups, a template project and numbered projects, with content added
 * by callbacks that other parts register. fillDemoSuite runs in a fixed order, because projects
 * need their groups, section fillers need the project folders, and the extra fillers come last.
 * Groups, the template and projects that are found in place are kept, so a second run adds what is
 * absent. The first step that fails ends the run with false and an error text, and what was made
 * before it stays on disk.
 */
#include "suite/projects/DemoSuite.h"

#include "suite/settings/DefaultSuiteHome.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/SectionTypes.h"
#include "suite/settings/SuiteHome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sys/wait.h>
#include <unistd.h>

namespace suite {
namespace {

// A static inside a function is built at its first use, so a registration made during another
// file's static initialisation already finds the map.
QMap<quint32, DemoSectionFiller>& fillers()
{
    static QMap<quint32, DemoSectionFiller> map;
    return map;
}

struct DemoGroup {
    const char* name;
    const char* folder;
    const char* note;
};

const DemoGroup kGroups[] = {
    {"Мосты", "Demo/Mosty", "Мосты и путепроводы (пример)"},
    {"Здания", "Demo/Zdaniya", "Жилые и общественные здания (пример)"},
};

// Project i takes title i % 10, so the titles repeat from the eleventh project on.
const char* const kTitles[] = {
    "Путепровод через железную дорогу", "Жилой дом, 9 этажей",  "Пешеходный мост через реку",
    "Склад с мостовым краном",           "Школа на 550 мест",    "Эстакада на развязке",
    "Торговый центр, каркас",            "Гараж-стоянка",        "Мост через овраг",
    "Административное здание",
};
const char* const kAuthors[] = {"Иванов И. И.", "Петрова А. С.", "Сидоров П. В.", "Кузнецова Е. Н."};
const char* const kArchitects[] = {"Архитектурное бюро «Линия»", "Мастерская Орлова", "АО «Горпроект»"};
const char* const kClients[] = {"Администрация города", "ООО «Стройинвест»", "Дорожное управление области"};

// What the lock view shows a new user: the lock that a program of this workstation left on the
// FEM section of a project when it ended without giving it back (its process is gone).
bool leaveStaleLock(const QString& group, const QString& project, QString& error)
{
    QString folder;
    // A project without a FEM folder simply gets no sample lock; that is no error.
    if (!qvproj_GetProjectDir(group, project, QvTypeFem, folder) || !QFileInfo(folder).isDir()) return true;
    LockOwner gone = ProjectLock::currentOwner();
    // The child gives a pid that was real and is now gone. It leaves through _exit, so the exit
    // handlers and buffers copied from the parent do not run or flush twice.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child < 0) return true;
    ::waitpid(child, nullptr, 0);
    // The child had to be reaped first: as a zombie it would still answer kill(pid, 0), and
    // holderState would call the lock live.
    gone.pid = child;
    // The value must not be 0, since holderState skips the start time comparison for 0.
    gone.startTicks = 1;   // also a later process under that pid is another one
    gone.since = QDateTime::currentDateTimeUtc().addDays(-2).addSecs(-40 * 60);
    return ProjectLock::writeLock(folder, gone, &error);
}

// The office's standard project, from which "Новый проект" may start: in the suite home's folder of
// templates, with its sections, descriptive blocks and a note on how the office works.
bool makeDemoTemplate(QString& error)
{
    const QString folder = templatesFolder();
    const QString name = QStringLiteral("Типовой проект");
    // An existing template is left untouched, together with what users changed in it.
    if (qvproj_ExistProject(folder, name, QvTypeProject)) return true;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Не удалось создать папку %1.").arg(folder);
        return false;
    }
    ProjectInfo info;
    info.record.name = name;
    info.record.title = QStringLiteral("Шаблон: здание, рабочая документация");
    info.record.author = QStringLiteral("Бюро");
    info.record.sectionMask = QvTypeCalc | QvTypeFem | QvTypeWord | QvTypeSektora;
    info.blocks = {
        {QStringLiteral("Стадия: рабочая документация"), QStringLiteral("Нормы: СП 20.13330, СП 63.13330, СП 16.13330"),
         QStringLiteral("Класс ответственности: КС-2")},
        {QStringLiteral("Архитектор: ")},
        {QStringLiteral("Заказчик: ")},
    };
    if (!createProject(folder, info, error)) return false;
    const QString projectFolder = folder + '/' + name;
    QFile note(projectFolder + QStringLiteral("/Порядок работы.txt"));
    // NewOnly keeps a note that is already there. A note that cannot be opened does not fail the
    // template.
    if (note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        note.write(QStringLiteral("1. Заполнить информацию о проекте.\n2. Собрать нагрузки в разделе расчётов.\n"
                                  "3. Проверить узлы по типовым решениям бюро.\n")
                       .toUtf8());
    return setTemplateMark(projectFolder, true, error);
}

} // namespace

// QMap iterates in key order, so the extra fillers run sorted by key and not in the order of
// registration.
static QMap<QString, DemoExtraFiller>& extraFillers()
{
    static QMap<QString, DemoExtraFiller> map;
    return map;
}

void registerDemoExtraFiller(const QString& key, DemoExtraFiller filler)
{
    // A second filler under the same key replaces the first one.
    if (filler) extraFillers()[key] = std::move(filler);
    else extraFillers().remove(key);
}

void registerDemoSectionFiller(quint32 type, DemoSectionFiller filler)
{
    if (filler) fillers()[type] = std::move(filler);
    else fillers().remove(type);
}

bool fillDemoSuite(int projectCount, DemoResult& result, QString& error, int positions)
{
    result = {};
    error.clear();
    // The home is made only when its ini file is absent.
    if (!QFileInfo(qvIniPath()).isFile() && !makeSuiteHome(suiteRoot(), &error)) return false;

    QStringList groups;
    for (const DemoGroup& g : kGroups) {
        QString folder;
        // A group counts as present only when it is registered and its folder exists.
        if (qvproj_GetGroupPath(g.name, folder) && QFileInfo(folder).isDir()) {
            groups.append(g.name);
            continue;
        }
        if (!createGroup(suiteRoot() + '/' + g.folder, g.name, g.note, error)) return false;
        ++result.groupsMade;
        groups.append(g.name);
    }

    if (!makeDemoTemplate(error)) return false;

    // The union of all section types. Each project drops both calculation bits from it and puts
    // exactly one of them back.
    quint32 allTypes = 0;
    for (const QvSectionType& t : SectionTypes::all()) allTypes |= t.type;
    const int titleCount = int(std::size(kTitles));
    for (int i = 0; i < projectCount; ++i) {
        // Even indexes go to the first group and odd ones to the second, in step with the МС and
        // ЗД codes below.
        const QString& group = groups[i % groups.size()];
        ProjectInfo info;
        QvProjectRecord& r = info.record;
        // The name depends on i alone, which is how a later run recognises its projects: i = 0
        // gives P2024-001, i = 99 gives P2024-100 and i = 100 gives P2025-001.
        r.name = QStringLiteral("P%1-%2").arg(2024 + i / 100).arg(i % 100 + 1, 3, 10, QChar('0'));
        if (qvproj_ExistProject(group, r.name, QvTypeProject)) {
            ++result.projectsKept;
            continue;
        }
        r.title = QString::fromUtf8(kTitles[i % titleCount]);
        // With ten titles, i = 10 takes the first title again with "очередь 2", so the two can be
        // told apart.
        if (i >= titleCount) r.title += QStringLiteral(", очередь %1").arg(i / titleCount + 1);
        r.code1 = QStringLiteral("%1-%2").arg(i % 2 ? "ЗД" : "МС").arg(100 + i);
        r.code2 = QStringLiteral("Заказ %1/%2").arg(i + 1).arg(24 + i / 100);
        r.author = QString::fromUtf8(kAuthors[i % std::size(kAuthors)]);
        // The projects lie 23 days apart: i = 1 gives 07.02.2024.
        r.date = QDate(2024, 1, 15).addDays(i * 23).toString("dd.MM.yyyy");
        // one project keeps its calculations in the older format, the others in the current one
        r.sectionMask = (allTypes & ~quint32(QvTypeCalc | QvTypeCalcOld)) | (i == 1 ? QvTypeCalcOld : QvTypeCalc);
        info.blocks = {
            {QStringLiteral("Объект: %1").arg(r.title), QStringLiteral("Стадия: рабочая документация"),
             QStringLiteral("Нормы: СП 20.13330, СП 63.13330")},
            {QString::fromUtf8(kArchitects[i % std::size(kArchitects)]), QStringLiteral("тел. +7 495 000-00-%1").arg(10 + i % 90)},
            {QString::fromUtf8(kClients[i % std::size(kClients)])},
        };
        info.footer = QStringLiteral("%1 · %2").arg(r.code1, r.title);
        if (!createProject(group, info, error)) return false;
        ++result.projectsMade;
        // The record is read back, so the fillers follow the section mask that the project really
        // has and not the one asked for.
        QvProjectRecord made;
        qvproj_GetProjInfo(group, r.name, made);
        for (auto it = fillers().constBegin(); it != fillers().constEnd(); ++it) {
            if (!(made.sectionMask & it.key())) continue;
            DemoSection section{group, r.name, it.key(), QString(), i, positions};
            qvproj_GetProjectDir(group, r.name, it.key(), section.folder);
            if (!it.value()(section, error)) return false;
        }
        // Placed after the fillers, so they work on a section without this lock. A project kept
        // from an earlier run never gets here, so its lock is not written again.
        if (i == 0 && !leaveStaleLock(group, r.name, error)) return false;
    }
    for (auto it = extraFillers().constBegin(); it != extraFillers().constEnd(); ++it)
        if (!it.value()(result, error)) return false;
    return true;
}

} // namespace suite
