// dossier-cli documents, summary, doctypes, open-document: the documents section and the
// document types.
#include "CliCommand.h"

#include "Winword/Wwprjdc.h"
#include "platform/DesktopOpener.h"
#include "platform/MessageService.h"
#include "sections/Dsshell.h"
#include "suite/projects/DemoSuite.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/SummaryInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f); }

// One field of a tab-separated line: no tab or line break can split it.
QString field(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString out = text;
    for (QChar& c : out)
        if (isControl(c)) c = ' ';
    return out;
}

int runDocuments(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return cli::usage(ctx, "documents GROUP PROJECT");
    const QString group = cli::groupArg(ctx.args[0]);
    const QString& project = ctx.args[1];
    QString folder;
    if (!qvproj_GetProjectDir(group, project, QvTypeWord, folder) || folder.isEmpty() || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, project + " (" + ctx.args[0] + ") has no documents section");
    // The section's own listing and summaries, without opening a window or marking it open.
    CWordProjDoc doc;
    doc.m_szSectionDir = QDir::cleanPath(folder);
    doc.ReadPositions();
    doc.ReadAllSummaries();
    for (CProjPos* p = doc.m_pFirstPos; p; p = p->m_pNext) {
        auto* pos = static_cast<CWordProjPos*>(p);
        pos->EnsureSummary();
        const QString date = QDateTime::fromSecsSinceEpoch(pos->m_nFileTime).toString("yyyy-MM-ddTHH:mm:ss");
        ctx.out << field(pos->m_szFileName) << '\t' << field(pos->m_szTitle) << '\t' << field(pos->m_szAuthor) << '\t'
                << date << '\n';
    }
    return cli::Ok;
}

int runSummary(cli::Context& ctx)
{
    if (ctx.args.isEmpty()) return cli::usage(ctx, "summary FILE...");
    int result = cli::Ok;
    for (const QString& file : ctx.args) {
        if (!QFileInfo(file).isFile()) {
            ctx.err << "dossier-cli: " << file << ": no such file\n";
            result = cli::Refused;
            continue;
        }
        const suite::DocumentSummary summary = suite::ReadDocumentSummary(file);
        ctx.out << field(file) << '\t' << suite::summaryFormatName(summary.format) << '\t' << field(summary.title)
                << '\t' << field(summary.author) << '\n';
    }
    return result;
}

int runDocTypes(cli::Context& ctx)
{
    bool all = false;
    for (const QString& arg : ctx.args) {
        if (arg == "--all")
            all = true;
        else
            return cli::usage(ctx, "doctypes [--all]");
    }
    CDocTypeCommands config;
    config.LoadFromConfig();
    auto print = [&](const CShellNewCommand& c) {
        static const char* const sources[] = {"cfg", "registry", "xdg"};
        ctx.out << "new\t" << sources[c.m_source] << '\t' << c.m_nKind << '\t' << field(c.m_szExtension) << '\t'
                << field(c.m_szName) << '\t' << field(c.TemplateFile()) << '\n';
    };
    if (all) {
        for (const auto& c : CDocTypeCommands::AllNewCommands()) print(*c);
    } else {
        for (const auto& c : config.m_newCommands) print(*c);
    }
    for (const auto& c : config.m_openCommands)
        ctx.out << "open\t" << field(c->m_szExtension) << '\t' << field(c->m_szName) << '\t'
                << field(c->m_szCommandLine) << '\n';
    return cli::Ok;
}

int runOpenDocument(cli::Context& ctx)
{
    QString file;
    bool dryRun = false;
    for (const QString& arg : ctx.args) {
        if (arg == "--dry-run")
            dryRun = true;
        else if (file.isEmpty() && !arg.startsWith("--"))
            file = arg;
        else
            return cli::usage(ctx, "open-document FILE [--dry-run]");
    }
    if (file.isEmpty()) return cli::usage(ctx, "open-document FILE [--dry-run]");
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString refused = platform::messageText(81, {path});
    sections::OpenPlan plan;
    if (!sections::PlanOpenDocument(path, plan)) return cli::refuse(ctx, refused);
    if (dryRun) {
        if (plan.desktop)
            ctx.out << "desktop\txdg-open\t" << path << '\n';
        else
            ctx.out << plan.program << '\t' << plan.arguments.join('\t') << '\n';
        return cli::Ok;
    }
    CDocTypeCommands commands;
    commands.LoadFromConfig();
    if (CShellOpenCommand* command = commands.FindOpenCommand(QFileInfo(path).suffix()))
        if (command->Execute(QFileInfo(path).absolutePath(), path)) return cli::Ok;
    if (platform::openWithDesktopAndWait(path) != 0) return cli::refuse(ctx, refused);
    return cli::Ok;
}

// `dossier-cli demo` gives every documents section of the sample its documents.
const bool demoFillerRegistered = [] {
    suite::registerDemoSectionFiller(QvTypeWord, [](const suite::DemoSection& section, QString& error) {
        return winword::FillDemoDocuments(section.folder, section.projectIndex, error);
    });
    return true;
}();

} // namespace

DOSSIER_CLI_COMMAND("documents", "documents GROUP PROJECT",
                    "the documents section's files: FILE TITLE AUTHOR DATE (yyyy-MM-ddTHH:mm:ss)", runDocuments);
DOSSIER_CLI_COMMAND("summary", "summary FILE...", "the summary of document files: FILE FORMAT TITLE AUTHOR",
                    runSummary);
DOSSIER_CLI_COMMAND("doctypes", "doctypes [--all]",
                    "the document types: new SOURCE KIND EXT NAME TEMPLATE and open EXT DESCRIPTION COMMANDLINE "
                    "(--all: also the registry store's and the templates folder's new types)",
                    runDocTypes);
DOSSIER_CLI_COMMAND("open-document", "open-document FILE [--dry-run]",
                    "open a document with its program (--dry-run: print PROGRAM ARG... or desktop xdg-open FILE)",
                    runOpenDocument);
