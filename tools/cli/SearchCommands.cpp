// dossier-cli search / new-project: finding items across the groups, and new projects from templates.
#include "CliCommand.h"

#include "app/SearchSources.h"
#include "sections/SearchIndex.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/Clock.h"
#include "suite/runtime/FileIO.h"

namespace {

using cli::groupArg;
using cli::refuse;
using cli::usage;

// One field of a tab-separated line: no tab or line break may end up inside it.
QString field(QString text)
{
    // Works on the by-value copy and swaps one character for one blank, so the caller's string and
    // the length of the text stay as they were.
    for (QChar& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// Takes "--name VALUE" out of args; false when the option is there without a value or twice.
bool takeOption(QStringList& args, const QString& name, QString& value, bool& given)
{
    // From {"--group", "A", "bolt"} this leaves {"bolt"} with value "A". The word after the option
    // is taken as it stands, even when it begins with "--". Without the option, value and given
    // stay untouched.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (given || i + 1 >= args.size()) return false;
        value = args[i + 1];
        given = true;
        args.remove(i, 2);
        // The removal moves the next word to index i, so the index steps back before ++i. At i = 0
        // it passes through -1, which the signed qsizetype allows.
        --i;
    }
    return true;
}

// Printed both by the usage error and by the help. The kinds are spelled out by hand here but
// checked against searchKindNames(), so a new kind has to be added in both places.
constexpr char kSearchUsage[] = "search TEXT [--group G] [--kind project|position|document|model|profile]";

int runSearch(cli::Context& ctx)
{
    // A copy, because takeOption() removes what it recognises. Whatever is left must be the
    // positional arguments.
    QStringList args = ctx.args;
    sections::SearchRequest request;
    bool hasGroup = false, hasKind = false;
    if (!takeOption(args, "--group", request.group, hasGroup) || !takeOption(args, "--kind", request.kind, hasKind))
        return usage(ctx, kSearchUsage);
    // An unknown option is still in the list here and is caught by its dashes. Several words must
    // be quoted as one argument, since two leftovers are a usage error.
    if (args.size() != 1 || args[0].startsWith("--")) return usage(ctx, kSearchUsage);
    if (hasKind && !sections::searchKindNames().contains(request.kind)) return usage(ctx, kSearchUsage);
    request.text = args[0];
    // Text can be given and still yield no word. That is a refused request, not a usage error, so
    // scripts see status 1 and not 2.
    if (sections::searchWords(request.text).isEmpty())
        return refuse(ctx, QStringLiteral("no word to search for in \"%1\"").arg(request.text));

    registerSearchSources();
    sections::SearchIndex index;
    sections::SearchCallbacks callbacks;
    callbacks.hits = [&](const QList<sections::SearchHit>& hits) {
        for (const sections::SearchHit& h : hits)
            ctx.out << field(h.group) << '\t' << field(h.project) << '\t' << h.sectionType << '\t' << field(h.item)
                    << '\t' << field(h.field) << '\t' << field(h.text) << '\n';
        ctx.out.flush();   // as they are found
    };
    // Goes to stderr so that stdout holds nothing but hit lines. One unreachable group does not
    // fail the run.
    callbacks.unreachable = [&](const QString& group, const QString& why) {
        ctx.err << "dossier-cli: group " << group << " not searched: " << why << '\n';
        ctx.err.flush();
    };
    const sections::SearchOutcome outcome = index.search(request, callbacks);
    if (outcome.rebuilt) ctx.err << "dossier-cli: the search index was unusable and was made again\n";
    // Only a run that searched no group at all is refused. Groups that were searched without a hit
    // give empty output and status 0.
    if (outcome.groupsSearched == 0) return refuse(ctx, outcome.error.isEmpty() ? QStringLiteral("nothing could be searched") : outcome.error);
    return cli::Ok;
}

constexpr char kNewUsage[] = "new-project GROUP NAME [--title T] [--template GROUP/PROJECT]";

int runNewProject(cli::Context& ctx)
{
    QStringList args = ctx.args;
    QString title, templateSpec;
    bool hasTitle = false, hasTemplate = false;
    if (!takeOption(args, "--title", title, hasTitle) || !takeOption(args, "--template", templateSpec, hasTemplate))
        return usage(ctx, kNewUsage);
    if (args.size() != 2 || args[0].startsWith("--") || args[1].startsWith("--")) return usage(ctx, kNewUsage);
    const QString group = groupArg(args[0]);
    suite::ProjectInfo info;
    info.record.name = args[1];
    info.record.title = title;
    qvproj_GetUser(info.record.author);
    // Keeps at most qvsize::Author - 1 characters; a shorter name passes unchanged.
    info.record.author = info.record.author.left(qvsize::Author - 1);
    info.record.date = clock_date(0);
    QString error;
    bool made = false;
    if (hasTemplate) {
        suite::ProjectTemplate from;
        // Looked up before anything is created, so a wrong template name leaves no project behind.
        if (!suite::findProjectTemplate(templateSpec, from, error)) return refuse(ctx, error);
        // the template's descriptive blocks and footer are the new project's
        suite::ProjectInfo model;
        // The path of the template folder's parent is passed with the project name: for "/a/G/P"
        // that is "/a/G". If the read fails, the project is still made, just without blocks and
        // footer.
        if (suite::readProjectInfo(QFileInfo(from.folder).path(), from.project, model)) {
            info.blocks = model.blocks;
            info.footer = model.footer;
        }
        made = suite::createProjectFromTemplate(group, info, from, error);
    } else {
        info.record.sectionMask = QvTypeCalc | QvTypeFem | QvTypeWord | QvTypeSektora;   // the usual sections
        made = suite::createProject(group, info, error);
    }
    if (!made) return refuse(ctx, fio_displayName(error));
    QString folder;
    // The new project's folder is the one line on stdout, so a script can capture it directly.
    qvproj_GetProjectDir(group, info.record.name, QvTypeProject, folder);
    ctx.out << field(folder) << '\n';
    return cli::Ok;
}

} // namespace

DOSSIER_CLI_COMMAND("search", kSearchUsage,
                    "find projects and items in every group: GROUP<TAB>PROJECT<TAB>SECTION_TYPE<TAB>ITEM<TAB>FIELD<TAB>TEXT",
                    runSearch);
DOSSIER_CLI_COMMAND("new-project", kNewUsage, "make a project, empty or as a copy of a template project", runNewProject);
