// dossier-cli documents, summary, doctypes, open-document: the documents section and the
// document types.
#include "CliCommand.h"

#include "Winword/Newdoc.h"
#include "Winword/Wwprjdc.h"
#include "doctypes/DocTypesNewDlg.h"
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

// Covers 0x00-0x1f, which includes tab, line feed and carriage return, then 0x7f and 0x80-0x9f.
// The ordinary blank 0x20 and the no-break space 0xa0 are left alone.
bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f); }

// One field of a tab-separated line: no tab or line break can split it.
QString field(const QString& text)
{
    // Text without control characters, the usual case, is returned as a cheap shared QString; only
    // the other case pays for a changed copy.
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
    // The folder must be known, non-empty and present on disk. The refusal quotes the group as it
    // was typed, not the result of groupArg().
    if (!qvproj_GetProjectDir(group, project, QvTypeWord, folder) || folder.isEmpty() || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, project + " (" + ctx.args[0] + ") has no documents section");
    // The section's own listing and summaries, without opening a window or marking it open.
    CWordProjDoc doc;
    // The directory has to be set before ReadPositions(), as the document is given no other hint
    // of which section to list.
    doc.m_szSectionDir = QDir::cleanPath(folder);
    doc.ReadPositions();
    doc.ReadAllSummaries();
    for (CProjPos* p = doc.m_pFirstPos; p; p = p->m_pNext) {
        // An unchecked cast: it relies on every record in a CWordProjDoc's list being a
        // CWordProjPos. A document class that mixes record types would need dynamic_cast here.
        auto* pos = static_cast<CWordProjPos*>(p);
        pos->EnsureSummary();
        // Local time without a zone suffix, so the same file can show another hour on a machine
        // set to another time zone.
        const QString date = QDateTime::fromSecsSinceEpoch(pos->m_nFileTime).toString("yyyy-MM-ddTHH:mm:ss");
        ctx.out << field(pos->m_szFileName) << '\t' << field(pos->m_szTitle) << '\t' << field(pos->m_szAuthor) << '\t'
                << date << '\n';
    }
    return cli::Ok;
}

int runSummary(cli::Context& ctx)
{
    if (ctx.args.isEmpty()) return cli::usage(ctx, "summary FILE...");
    // Holds the worst outcome so far. With three files of which the second is missing, the first
    // and third are still printed and the status is 1.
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


constexpr char kNewDocumentUsage[] =
    "new-document GROUP PROJECT NAME [--template FILE | --type NAME] [--title T] [--author A] "
    "[--engine auto|libreoffice|direct] [--open]";

// Checks the arguments and the section folder, then takes one of two ways: a document type makes
// its file through its own command, while a template or a blank document goes through
// CWordProcessor. Both check the name before creating anything and print the file with a second
// column telling how it was made.
int runNewDocument(cli::Context& ctx)
{
    QStringList positional;
    QString templatePath, typeName, title, author, engine = "auto";
    bool open = false, hasTemplate = false, hasType = false;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& arg = ctx.args[i];
        // Fetches the word after the current option and moves i onto it, so the loop does not meet
        // the value again as an argument. It returns false when the option is the last word. A
        // repeated option simply overwrites the earlier value.
        const auto value = [&](QString& into) {
            if (i + 1 >= ctx.args.size()) return false;
            into = ctx.args[++i];
            return true;
        };
        if (arg == "--template") {
            if (!value(templatePath)) return cli::usage(ctx, kNewDocumentUsage);
            hasTemplate = true;
        } else if (arg == "--type") {
            if (!value(typeName)) return cli::usage(ctx, kNewDocumentUsage);
            hasType = true;
        } else if (arg == "--title") {
            if (!value(title)) return cli::usage(ctx, kNewDocumentUsage);
        } else if (arg == "--author") {
            if (!value(author)) return cli::usage(ctx, kNewDocumentUsage);
        } else if (arg == "--engine") {
            if (!value(engine)) return cli::usage(ctx, kNewDocumentUsage);
        } else if (arg == "--open") {
            open = true;
        } else if (arg.startsWith("--")) {
            return cli::usage(ctx, kNewDocumentUsage);
        } else {
            positional.append(arg);
        }
    }
    // A template and a type each decide what the new file is made from, so they exclude each
    // other. The default engine "auto" passes the same test as a typed one.
    if (positional.size() != 3 || (hasTemplate && hasType)
        || (engine != "auto" && engine != "libreoffice" && engine != "direct"))
        return cli::usage(ctx, kNewDocumentUsage);
    const QString group = cli::groupArg(positional[0]);
    const QString& project = positional[1];
    const QString& name = positional[2];
    QString folder;
    if (!qvproj_GetProjectDir(group, project, QvTypeWord, folder) || folder.isEmpty() || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, project + " (" + positional[0] + ") has no documents section");
    folder = QDir::cleanPath(folder);
    QString error;
    if (hasType) {
        // The list owns the commands and type below is a plain pointer into it, so types must live
        // until the document is made. The loop does not stop at a match: of two types with the
        // same name the later one wins.
        auto types = CDocTypeCommands::AllNewCommands();
        CShellNewCommand* type = nullptr;
        for (const auto& t : types)
            if (t->m_szName == typeName) type = t.get();
        if (!type) return cli::refuse(ctx, "no document type " + typeName);
        QString extension = type->m_szExtension;
        // Extensions may be stored with or without the dot; "odt" and ".odt" both become ".odt"
        // for the name check.
        if (!extension.startsWith('.')) extension.prepend('.');
        if (winword::CheckNewDocumentName(name, extension, folder, error) != 0) return cli::refuse(ctx, error);
        QString target;
        // A false result alone is not a refusal: if the target exists as a file afterwards, the
        // command still counts as done. The message is given only when both tests fail.
        if (!type->CreateDocument(folder, name, &target) && !QFileInfo(target).isFile())
            return cli::refuse(ctx, platform::messageText(79, {type->TargetPath(folder, name)}));
        ctx.out << field(target) << '\t' << "type" << '\n';
        return cli::Ok;
    }
    // Only an explicit "libreoffice" is refused; "auto" and "direct" go on the same way. Requests
    // with --type have already returned and never get here.
    if (engine == "libreoffice") return cli::refuse(ctx, platform::messageText(202));
    if (hasTemplate) {
        // Made absolute so that the messages below name the full path, whatever folder the command
        // was started in.
        templatePath = QFileInfo(templatePath).absoluteFilePath();
        if (!QFileInfo(templatePath).isFile()) return cli::refuse(ctx, templatePath + ": no such file");
        if (!winword::CWordProcessor::CanUseTemplate(templatePath))
            return cli::refuse(ctx, templatePath + ": not a .dotx or .ott template");
    }
    // Without --template the path is empty here, and the extension is then the one this function
    // gives for a blank document.
    const QString extension = winword::ExtensionForTemplate(templatePath);
    if (winword::CheckNewDocumentName(name, extension, folder, error) != 0) return cli::refuse(ctx, error);
    const QString target = folder + '/' + winword::NewDocumentFileName(name, extension);
    QString engineName, why;
    if (!winword::CWordProcessor::CreateDocument(templatePath, target, title, author, why, &engineName))
        return cli::refuse(ctx, platform::messageText(79, {target}) + ": " + why);
    ctx.out << field(target) << '\t' << engineName << '\n';
    // The file has been made and its line written before the program is started. A failed start
    // therefore gives status 1 although the document stays in the section.
    if (open && !sections::OpenDocument(target)) return cli::refuse(ctx, platform::messageText(81, {target}));
    return cli::Ok;
}

constexpr char kDocTypesUsage[] =
    "doctypes [--all] | set-new NAME TEMPLATE [--yes] | remove-new NAME | set-open EXT PROGRAM [ARGS] "
    "[--description D] | remove-open EXT";

// The edits of the document types sheet, with its checks.
int runDocTypesEdit(cli::Context& ctx)
{
    // The verb is args[0], which runDocTypes() has already found to be present and not an option,
    // so the loop below starts at 1.
    const QString verb = ctx.args.value(0);
    QStringList positional;
    QString description;
    bool yes = false;
    // A "--description" at the very end has no value, fails the second test and falls into the
    // "--" branch as a usage error.
    for (int i = 1; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == "--yes")
            yes = true;
        else if (ctx.args[i] == "--description" && i + 1 < ctx.args.size())
            description = ctx.args[++i];
        else if (ctx.args[i].startsWith("--"))
            return cli::usage(ctx, kDocTypesUsage);
        else
            positional.append(ctx.args[i]);
    }
    // Questions get --yes's answer; refusals go to stderr as the reason.
    struct Answers : platform::MessagePresenter {
        bool yes = false;
        QString last;
        // A message with only an Ok button is a statement, and its text is kept for failed() to
        // print. Anything else is a question: --yes answers it with IdOk, and without --yes it is
        // cancelled.
        int present(const platform::MessageRequest& request) override
        {
            if (request.buttons == platform::MsgButtons::Ok) {
                last = request.text;
                return platform::IdOk;
            }
            return yes ? platform::IdOk : platform::IdCancel;
        }
        bool presentsOnAnyThread() const override { return true; }
    };
    auto answers = std::make_unique<Answers>();
    answers->yes = yes;
    // The plain pointer is taken before the move, because the answers belong to the message
    // service afterwards and failed() still has to read last.
    Answers* presenter = answers.get();
    platform::setMessagePresenter(std::move(answers));
    // Takes the presenter down on every return below, early refusals included. The pointer above
    // must not be used once this has run.
    struct Restore {
        ~Restore() { platform::setMessagePresenter(nullptr); }
    } restore;
    doctypes::DocTypesModel model;
    if (!model.Load()) return cli::refuse(ctx, platform::messageText(61296, {sections::documentConfigPath()}));
    // Prefers the text the checks presented themselves, as it can name the details; the bare
    // message for the id is the fallback when nothing was presented.
    const auto failed = [&](int id) { return cli::refuse(ctx, presenter->last.isEmpty() ? platform::messageText(id) : presenter->last); };
    if (verb == "set-new" && positional.size() == 2) {
        // The row being redefined is kept out of others, so that it cannot clash with itself. With
        // rows A, B, C, "set-new B" gives at = 1 and others {A, C}. A name not found leaves at =
        // -1 and all rows in others.
        QList<doctypes::NewRow> others;
        int at = -1;
        for (int i = 0; i < model.newRows.size(); ++i) {
            if (model.newRows[i].name == positional[0]) at = i;
            else others.append(model.newRows[i]);
        }
        QString name = positional[0], file = positional[1];
        // A path with a slash is resolved against the current folder, since the stored entry must
        // not depend on it. A bare file name is kept as typed.
        if (file.contains('/')) file = QFileInfo(file).absoluteFilePath();
        if (const int id = doctypes::AcceptNewType(name, file, others)) return failed(id);
        // Replacing in place keeps the row's position in the list. The assignment goes past the
        // model's own methods, so the changed flag is set by hand.
        if (at >= 0) {
            model.newRows[at] = {name, file};
            model.newChanged = true;
        } else {
            model.InsertNew(-1, {name, file});
        }
    } else if (verb == "remove-new" && positional.size() == 1) {
        int at = -1;
        for (int i = 0; i < model.newRows.size(); ++i)
            if (model.newRows[i].name == positional[0]) at = i;
        if (at < 0) return cli::refuse(ctx, "no document type " + positional[0]);
        model.RemoveNew(at);
    } else if (verb == "set-open" && (positional.size() == 2 || positional.size() == 3)) {
        // The program's arguments are one optional word: several must be quoted together, as a
        // fourth positional argument ends in the usage error.
        QString extension = positional[0];
        QList<doctypes::OpenRow> others;
        int at = -1;
        for (int i = 0; i < model.openRows.size(); ++i) {
            // Compared after cleaning and without regard to case, so a stored "ODT" is found by a
            // typed "odt". As with set-new, the matching row stays out of others.
            if (model.openRows[i].extension.compare(doctypes::CleanExtension(extension), Qt::CaseInsensitive) == 0) at = i;
            else others.append(model.openRows[i]);
        }
        if (const int id = doctypes::AcceptOpenType(extension, positional[1], description, others)) return failed(id);
        // Program and arguments are stored as a single command line; value(2) is an empty string
        // when no arguments were given.
        const doctypes::OpenRow row{extension, description, sections::JoinCommandLine(positional[1], positional.value(2))};
        if (at >= 0) {
            model.openRows[at] = row;
            model.openChanged = true;
        } else {
            model.InsertOpen(-1, row);
        }
    } else if (verb == "remove-open" && positional.size() == 1) {
        int at = -1;
        for (int i = 0; i < model.openRows.size(); ++i)
            if (model.openRows[i].extension.compare(doctypes::CleanExtension(positional[0]), Qt::CaseInsensitive) == 0) at = i;
        if (at < 0) return cli::refuse(ctx, "no open definition for " + positional[0]);
        model.RemoveOpen(at);
    } else {
        // Reached by an unknown verb and also by a known one with the wrong number of arguments.
        return cli::usage(ctx, kDocTypesUsage);
    }
    // The branches above change only the loaded model, and this one call writes it out. Each
    // refusal returns earlier, so a rejected edit is not saved.
    if (!model.Save()) return failed(61296);
    return cli::Ok;
}

int runDocTypes(cli::Context& ctx)
{
    // A first word without dashes is an editing verb; no words, or only options, means a listing.
    if (!ctx.args.isEmpty() && !ctx.args[0].startsWith("--")) return runDocTypesEdit(ctx);
    bool all = false;
    for (const QString& arg : ctx.args) {
        if (arg == "--all")
            all = true;
        else
            return cli::usage(ctx, kDocTypesUsage);
    }
    // Loaded even with --all, because the open definitions printed at the end come from here in
    // both cases.
    CDocTypeCommands config;
    config.LoadFromConfig();
    auto print = [&](const CShellNewCommand& c) {
        // Indexed by m_source, so the order must follow its values: 0 is cfg, 1 registry, 2 xdg. A
        // further source needs a name here, or the index runs past the array.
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

// Plans the opening first, which settles whether the file can be opened at all. A dry run prints
// that plan and stops; otherwise the configured command is tried and then the desktop.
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
    // Built once because a failed plan and a failed desktop start are refused with the same words.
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
    // Looked up by the last suffix only: "docx" for "report.docx", "gz" for "a.tar.gz". When no
    // command is defined, or the defined one fails to run, control falls through to the desktop.
    if (CShellOpenCommand* command = commands.FindOpenCommand(QFileInfo(path).suffix()))
        if (command->Execute(QFileInfo(path).absolutePath(), path)) return cli::Ok;
    if (platform::openWithDesktopAndWait(path) != 0) return cli::refuse(ctx, refused);
    return cli::Ok;
}

// `dossier-cli demo` gives every documents section of the sample its documents.
const bool demoFillerRegistered = [] {
    // Runs while the program's static objects are set up, before main(). It only registers the
    // filler; documents are written later, when the filler is called for a section.
    suite::registerDemoSectionFiller(QvTypeWord, [](const suite::DemoSection& section, QString& error) {
        return winword::FillDemoDocuments(section.folder, section.projectIndex, error);
    });
    // The value carries no meaning: a namespace-scope variable needs an initialiser, and that is
    // what gets the registration run.
    return true;
}();

} // namespace

DOSSIER_CLI_COMMAND("documents", "documents GROUP PROJECT",
                    "the documents section's files: FILE TITLE AUTHOR DATE (yyyy-MM-ddTHH:mm:ss)", runDocuments);
DOSSIER_CLI_COMMAND("summary", "summary FILE...", "the summary of document files: FILE FORMAT TITLE AUTHOR",
                    runSummary);
// The column names here describe what runDocTypes() prints, so a change to its output lines has to
// be repeated in this text.
DOSSIER_CLI_COMMAND("doctypes", kDocTypesUsage,
                    "the document types: new SOURCE KIND EXT NAME TEMPLATE and open EXT DESCRIPTION COMMANDLINE "
                    "(--all: also the registry store's and the templates folder's new types); set-new, remove-new, "
                    "set-open, remove-open edit Document.cfg",
                    runDocTypes);
// The ENGINE column reads "type" for a document made by a document type; otherwise it is the
// engine name reported by CWordProcessor.
DOSSIER_CLI_COMMAND("new-document", kNewDocumentUsage,
                    "a new document in the documents section: FILE ENGINE (from a .dotx/.ott template, a "
                    "document type, or blank)",
                    runNewDocument);
DOSSIER_CLI_COMMAND("open-document", "open-document FILE [--dry-run]",
                    "open a document with its program (--dry-run: print PROGRAM ARG... or desktop xdg-open FILE)",
                    runOpenDocument);
