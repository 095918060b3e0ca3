/*
 * Starts the external calculation program for chosen positions, reads a position's data file into
 * a tree and derives companion file names. The start checks the names, the section folder and the
 * program setting in that order, and builds the process after all three have passed. The functions
 * answer 1 for success and 0 for failure.
 */
#include "suite/positions/Calculation.h"

#include "suite/settings/AtIni.h"
#include "base/Diagnostics.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionService.h"
#include "suite/settings/SuiteHome.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {
constexpr const char* kUnit = "abenv";
}

int abenv_StartCalculation(QObject* /*mainWindow*/, const QString& group, const QString& project, int count,
                           const QStringList& names, int mode)
{
    // A count beyond the list takes the whole list; zero or a negative count leaves nothing and
    // ends in the first message.
    const QStringList chosen = names.mid(0, qMax(0, count));
    if (chosen.isEmpty()) {
        qv_message("Calculation not started: no position given", group, project, kUnit, __LINE__);
        return 0;
    }
    // Names become arguments of another program: only real position names pass.
    for (const QString& name : chosen)
        if (!adnam_check_pos_name(name)) {
            qv_message("Calculation not started: not a position name", name, QString(), kUnit, __LINE__);
            return 0;
        }
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qv_message("Calculation not started: no calculation section", group, project, kUnit, __LINE__);
        return 0;
    }
    QString program;
    if (atini_GetProg(program, QLatin1String(kCalculationProgramKey)) != 0 || program.isEmpty()) {
        qv_message("Calculation not started: qv.ini names no calculation program", QLatin1String(kCalculationProgramKey),
                   QString(), kUnit, __LINE__);
        return 0;
    }
    QProcess process;
    process.setProgram(program);
    // With mode 2 and the positions A1 and B1 the program gets: group, project, 2, A1, B1.
    process.setArguments(QStringList{group, project, QString::number(mode)} + chosen);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIREON_HOME", suite::suiteRoot());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // The detached program outlives this object and is not waited for, so the 1 below says that it
    // started, not that the calculation succeeded.
    if (!process.startDetached()) {
        qv_message("Calculation program cannot be started", program, process.errorString(), kUnit, __LINE__);
        return 0;
    }
    return 1;
}

int abenv_open_env_position(const QString& group, const QString& project, const QString& position, EnvHandle& tree)
{
    tree = nullptr;
    AtlsrvPosRequest request;
    request.group = group;
    request.project = project;
    request.position = position;
    if (atlsrv_PosRequest(AtlsrvLocate, request) != AtlsrvDone || request.fileName.isEmpty()) return 0;
    EnvHandle opened = env_open(0);
    if (!opened) return 0;
    if (env_read_file(request.folder + '/' + request.fileName, opened) < 0) {
        env_close(opened);
        return 0;
    }
    // The handle is passed on after the file was read; on every earlier return tree stays null and
    // the caller has nothing to close.
    tree = opened;
    return 1;
}

int abenv_GetVEBFileName(const QString& positionFile, int index, QString& companion)
{
    companion.clear();
    if ((index != 0 && index != 1) || positionFile.isEmpty()) return 0;
    QString base = positionFile;
    const QLatin1String suffix(suite::kPositionFileSuffix);
    // The suffix is cut in whatever case it is written; a name without it keeps its whole text and
    // gets the extension appended.
    if (base.endsWith(suffix, Qt::CaseInsensitive)) base.chop(suffix.size());
    companion = base + (index == 0 ? QLatin1String(".vb0") : QLatin1String(".vb1"));
    return 1;
}
