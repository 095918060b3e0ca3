// dossier-cli groups / projects / sections / copy / delete / demo: the suite home's groups and projects.
#include "CliCommand.h"

#include "suite/projects/DemoSuite.h"
#include "suite/runtime/FileIO.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/settings/SuiteHome.h"

#include <QFileInfo>

namespace {

// One field of a tab-separated line: no tab or line break may end up inside it.
QString field(QString text)
{
    for (QChar& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// A name as the file system spells it: the bytes of a name that is no UTF-8 text go out as they are,
// so that a script can hand the name back.
void writeName(cli::Context& ctx, const QString& name)
{
    // A stream without a device has nowhere to put raw bytes, so there even an inexact name goes
    // out as text.
    if (fio_isExactName(name) || !ctx.out.device()) {
        ctx.out << field(name);
        return;
    }
    // The bytes go past the stream's buffer. Without the flush they would come out ahead of text
    // that was streamed earlier and is still waiting there.
    ctx.out.flush();
    ctx.out.device()->write(fio_encodeName(field(name)));
}

using cli::groupArg;
using cli::refuse;
using cli::usage;

QString noQvIni() { return QStringLiteral("cannot read the suite's configuration %1").arg(suite::qvIniPath()); }

// An unreachable group is still listed and does not change the exit code; only an unreadable
// configuration makes the command fail.
int runGroups(cli::Context& ctx)
{
    if (!ctx.args.isEmpty()) return usage(ctx, "groups");
    QList<QvGroupEntry> groups;
    if (!qvproj_GetGroupListSort(groups)) return refuse(ctx, noQvIni());
    for (const QvGroupEntry& g : groups) {
        writeName(ctx, g.name);
        ctx.out << '\t';
        writeName(ctx, g.folder);
        ctx.out << '\n';
        // listed as qv.ini names it; the reason why it cannot be reached goes beside the list
        if (!g.unreachable.isEmpty()) ctx.err << "dossier-cli: group " << g.name << ": " << g.folder << ": " << g.unreachable << '\n';
    }
    return cli::Ok;
}

// When the list cannot be read, the causes are tried from the outside in: the configuration, the
// reach of the group, its name, and last its folder. The first that applies becomes the message.
int runProjects(cli::Context& ctx)
{
    if (ctx.args.size() != 1) return usage(ctx, "projects GROUP");
    const QString group = groupArg(ctx.args[0]);
    QList<QvProjectRecord> projects;
    if (!qvproj_GetGroupInfoSort(group, projects)) {
        QString folder;
        // A group given as an absolute folder does not need qv.ini, so the missing file is blamed
        // only when GROUP is a name.
        if (!QFileInfo(suite::qvIniPath()).isFile() && !QFileInfo(group).isAbsolute()) return refuse(ctx, noQvIni());
        if (const QString why = suite::groupUnreachable(group); !why.isEmpty())
            return refuse(ctx, QStringLiteral("group %1: %2").arg(group, why));
        if (!qvproj_GetGroupPath(group, folder)) return refuse(ctx, QStringLiteral("no group %1").arg(group));
        return refuse(ctx, QStringLiteral("cannot list the group folder %1").arg(folder));
    }
    for (const QvProjectRecord& p : projects) {
        writeName(ctx, p.name);
        ctx.out << '\t' << field(p.title) << '\n';
    }
    return cli::Ok;
}

// Prints the known section types that the project has, in the order of SectionTypes::all(). Types
// are bits of sectionMask: with a mask of 6, types 2 and 4 are listed and type 1 is not.
int runSections(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return usage(ctx, "sections GROUP PROJECT");
    QvProjectRecord record;
    if (!qvproj_GetProjInfo(groupArg(ctx.args[0]), ctx.args[1], record))
        return refuse(ctx, QStringLiteral("no project %1 in group %2").arg(ctx.args[1], ctx.args[0]));
    for (const QvSectionType& t : suite::SectionTypes::all())
        if (record.sectionMask & t.type)
            ctx.out << t.type << '\t' << field(t.subFolder) << '\t' << field(t.displayName) << '\n';
    return cli::Ok;
}

int runCopy(cli::Context& ctx)
{
    if (ctx.args.size() != 4) return usage(ctx, "copy GROUP PROJECT TO-GROUP NEW-NAME");
    QString error;
    if (!suite::copyProject(groupArg(ctx.args[0]), ctx.args[1], groupArg(ctx.args[2]), ctx.args[3], error))
        return refuse(ctx, fio_displayName(error));
    return cli::Ok;
}

// Options are picked out of a copy of the arguments, wherever they stand, until GROUP and PROJECT
// remain. Without --section the type stays QvTypeProject and the whole project is deleted.
int runDelete(cli::Context& ctx)
{
    static const char* const kUsage = "delete GROUP PROJECT [--section TYPE] --yes";
    QStringList args = ctx.args;
    bool yes = false;
    quint32 type = QvTypeProject;
    // i moves on only past an argument that is kept, because a removal brings the next one to the
    // same index. "G --section 0x2 P --yes" loses two entries at 1, keeps P there, then loses
    // --yes at 2, which leaves G and P with type 2.
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == "--yes") {
            yes = true;
            args.removeAt(i);
        } else if (args[i] == "--section" && i + 1 < args.size()) {
            bool ok = false;
            // Base 0 reads decimal, 0x as hexadecimal and a leading 0 as octal. Type 0 is refused
            // because the existence check below uses 0 for the project itself.
            type = args[i + 1].toUInt(&ok, 0);
            if (!ok || type == 0) return usage(ctx, kUsage);
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) return usage(ctx, kUsage);
    const QString group = groupArg(args[0]);
    const QString& project = args[1];
    // The two calls name the whole project differently: qvproj_ExistProject is given 0,
    // qvproj_DeleteProject gets QvTypeProject.
    if (!qvproj_ExistProject(group, project, type == QvTypeProject ? 0 : type))
        return refuse(ctx, QStringLiteral("no project %1 in group %2").arg(fio_displayName(project), args[0]));
    // Asked only after the existence check, so a mistyped name is reported as such with or without
    // --yes.
    if (!yes) return refuse(ctx, QStringLiteral("deleting needs --yes"));
    if (!qvproj_DeleteProject(group, project, type))
        return refuse(ctx, QStringLiteral("%1 in group %2 could not be deleted (in use or not writable)").arg(fio_displayName(project), args[0]));
    return cli::Ok;
}

// Reads the options in pairs of name and value; if one is repeated, the last value counts. All of
// them are checked before fillDemoSuite makes anything.
int runDemo(cli::Context& ctx)
{
    static const char* const kUsage = "demo [--projects N] [--positions M]";
    int count = 5;
    // 0 means that --positions was not given. The option itself accepts 1 and up, so it cannot be
    // confused with this default.
    int positions = 0;
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // The name is already taken off here, so an empty list means that its value is missing.
        if ((opt != "--projects" && opt != "--positions") || args.isEmpty()) return usage(ctx, kUsage);
        bool ok = false;
        const int value = args.takeFirst().toInt(&ok);
        if (opt == "--projects") {
            if (!ok || value < 0 || value > 10000) return usage(ctx, "demo --projects N  (N from 0 to 10000)");
            count = value;
        } else {
            if (!ok || value < 1 || value > 1000000)
                return usage(ctx, "demo --positions M  (M from 1 to 1000000)");
            positions = value;
        }
    }
    suite::DemoResult result;
    QString error;
    if (!suite::fillDemoSuite(count, result, error, positions)) return refuse(ctx, error);
    ctx.out << "groups made\t" << result.groupsMade << '\n'
            << "projects made\t" << result.projectsMade << '\n'
            << "projects kept\t" << result.projectsKept << '\n';
    return cli::Ok;
}

} // namespace

DOSSIER_CLI_COMMAND("groups", "groups", "the registered groups: NAME<TAB>FOLDER", runGroups);
DOSSIER_CLI_COMMAND("projects", "projects GROUP", "the projects of a group (name or folder): NAME<TAB>TITLE", runProjects);
DOSSIER_CLI_COMMAND("sections", "sections GROUP PROJECT", "a project's sections: TYPE<TAB>SUBFOLDER<TAB>NAME", runSections);
DOSSIER_CLI_COMMAND("copy", "copy GROUP PROJECT TO-GROUP NEW-NAME", "copy a project under a new name", runCopy);
DOSSIER_CLI_COMMAND("delete", "delete GROUP PROJECT [--section TYPE] --yes", "delete a project or one of its sections",
                    runDelete);
DOSSIER_CLI_COMMAND("demo", "demo [--projects N] [--positions M]",
                    "fill the suite home with a sample (default 5 projects; M positions in each new calculation section)",
                    runDemo);
