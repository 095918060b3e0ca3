// fem-models, fem-command, fem-copy, fem-delete, fem-build, fem-config: the finite-element section
// from the command line, with the same configuration, expansion and library as the program; and
// the demo content of every FEM section.
#include "CliCommand.h"

#include "fem/FemDemo.h"
#include "fem/Femdctmp.h"
#include "fem/Femdoc.h"
#include "fem/femview.h"
#include "base/AtomicFile.h"
#include "base/Diagnostics.h"
#include "sections/Dirprjdc.h"
#include "suite/positions/FemLibrary.h"
#include "suite/projects/DemoSuite.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <sys/statvfs.h>

namespace {
// Covers the codes below 0x20, which include tab and line break, and the range 0x7f to 0x9f. The
// no-break space 0xa0 is outside and stays.
bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f); }

// One tab-separated field: control characters become blanks.
QString field(const QString& text)
{
    // The usual text has no control characters and is returned without a copy being changed.
    // "A\tB" takes the path below and becomes "A B".
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString out = text;
    for (QChar& c : out)
        if (isControl(c)) c = ' ';
    return out;
}

// Since each element is cleaned first, a tab in the result is always a separator. An empty element
// stays as an empty column, so the positions of the later ones hold.
QString fields(const QStringList& list)
{
    QStringList out;
    for (const QString& s : list) out.append(field(s));
    return out.join('\t');
}

// The FEM section folder of a project; refuses when it has none.
bool femFolder(cli::Context& ctx, const QString& group, const QString& project, QString& folder)
{
    // A section that is recorded but whose folder is missing on the disk is refused too. The
    // reason is written here, so callers just return Refused and print nothing more.
    if (!qvproj_GetProjectDir(cli::groupArg(group), project, QvTypeFem, folder) || !QFileInfo(folder).isDir()) {
        cli::refuse(ctx, QStringLiteral("%1 (%2) has no FEM section").arg(project, group));
        return false;
    }
    return true;
}

// A section document without windows: its models as the program lists them.
struct Section {
    // The models found through this object belong to the document's list, so keep the Section
    // alive as long as such a pointer is in use.
    CFemProjDoc doc;
    explicit Section(const QString& folder, const QString& group = QString(), const QString& project = QString())
    {
        // The folder must be set before ReadPositions(), which reads the models from it. Group and
        // project may stay empty where a command does not need them.
        doc.m_szSectionDir = folder;
        doc.m_szGroup = group;
        doc.m_szProject = project;
        doc.ReadPositions();
    }
    // The cast gives null both for an unknown name and for an entry that is not a FEM model, so
    // callers need one test.
    CFemProjPos* find(const QString& name) const { return dynamic_cast<CFemProjPos*>(doc.FindModel(name)); }
};

// A window of the running program that shows the folder hears of the change, as from a FEM
// program; without a running program nothing is sent.
void tell(int code, const QString& folder, const QString& text)
{
    // The folder is sent absolute and cleaned: "/w/a/../fem" goes out as "/w/fem", so that
    // different spellings of a path do not look like different folders.
    suite::dsddeapi_SendNotify(code, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), text);
}

bool takeFlag(QStringList& args, const QString& flag)
{
    // Removes the flag wherever it stands, repeats included, so that afterwards the positional
    // arguments can be counted and indexed.
    return args.removeAll(flag) > 0;
}

// The result false has two meanings: the option is absent, or it is the last word and has no
// value. Only the second sets bad, which callers must check before they go on.
bool takeOption(QStringList& args, const QString& option, QString& value, bool& bad)
{
    const qsizetype i = args.indexOf(option);
    if (i < 0) return false;
    if (i + 1 >= args.size()) {
        bad = true;
        return false;
    }
    // The value is copied before the removal, which shifts the later words. Only the first
    // occurrence is taken; a repeated option stays in args and counts as an argument there.
    value = args[i + 1];
    args.remove(i, 2);
    return true;
}

int runModels(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return cli::usage(ctx, "fem-models GROUP PROJECT");
    QString folder;
    if (!femFolder(ctx, ctx.args[0], ctx.args[1], folder)) return cli::Refused;
    Section section(folder);
    // Follows the document's linked list, so the lines come in the document's order.
    for (CProjPos* pos = section.doc.m_pFirstPos; pos; pos = pos->m_pNext) {
        auto* model = dynamic_cast<CFemProjPos*>(pos);
        if (!model) continue;
        QList<FemCell> cells;
        dsfe_GetViewLine(model->m_szName, &model->Data(), cells);
        QStringList line{model->m_szName, model->Status()};
        // Cells of another kind carry no text for this listing and are skipped; the name and state
        // always come first.
        for (const FemCell& cell : cells)
            if (cell.kind == 0) line.append(cell.text);
        ctx.out << fields(line) << '\n';
    }
    return cli::Ok;
}

// Finds the model's state, takes the command line that the configuration has for it, and lets
// fem::StartCommand expand it. Without --run the expanded command is just shown, which is a way to
// test dsfem.cfg.
int runCommand(cli::Context& ctx)
{
    // The same text is registered at the end of the file; change both together.
    static const QString kUsage = QStringLiteral("fem-command GROUP PROJECT [MODEL] (--item NAME | --default) [--run]");
    QStringList args = ctx.args;
    bool bad = false;
    QString itemName;
    // The option is taken before the flags, so the word after --item is its value even if it looks
    // like a flag.
    const bool hasItem = takeOption(args, "--item", itemName, bad);
    const bool byDefault = takeFlag(args, "--default");
    const bool run = takeFlag(args, "--run");
    // hasItem == byDefault is true when both were given and when neither was, so exactly one way
    // of choosing the command is accepted.
    if (bad || hasItem == byDefault || args.size() < 2 || args.size() > 3) return cli::usage(ctx, kUsage);
    QString folder;
    if (!femFolder(ctx, args[0], args[1], folder)) return cli::Refused;
    CFemConfiguration config;
    if (!config.Load()) return cli::refuse(ctx, "the FEM configuration dsfem.cfg cannot be read");
    Section section(folder, args[0], args[1]);
    CFemProjPos* model = nullptr;
    if (args.size() == 3) {
        model = section.find(args[2]);
        if (!model) return cli::refuse(ctx, QStringLiteral("no model %1 in %2").arg(args[2], folder));
    }
    // Without a model the state is empty; the refusals below then show it as kDefaultState.
    const QString state = model ? model->Status() : QString();
    QString line;
    QString itemShown = itemName;
    if (hasItem) {
        const FemMenuItem* item = config.FindMenuItem(itemName);
        // The test for null comes first because item->id is read right after it. An unknown item
        // and one disabled in this state give the same refusal.
        if (!item || !config.IsCommandEnabled(state, item->id))
            return cli::refuse(ctx, QStringLiteral("the state \"%1\" has no item %2")
                                        .arg(state.isEmpty() ? CFemConfiguration::kDefaultState : state, itemName));
        line = config.GetStateCommand(state, item->id);
    } else {
        int id = 0;
        // The call gives both the line and the id of its item. If no menu item has that id,
        // itemShown stays empty, as no --item was given on this path.
        if (!config.GetStateDefaultCommand(state, line, &id))
            return cli::refuse(ctx, QStringLiteral("the state \"%1\" has no command").arg(state));
        if (const FemMenuItem* item = config.MenuItemById(id)) itemShown = item->name;
    }
    QvSectionType info;
    qvproj_BGInfoByType(QvTypeFem, info);
    const fem::CommandContext context =
        fem::SectionContext(model ? model->m_szName : QString(), folder, args[0], args[1], info.subFolder);
    fem::ExpandedCommand expanded;
    qint64 pid = 0;
    // Called in both modes, with run deciding whether a process is started. The expansion is
    // filled in either way, so what is printed is what would be started.
    const int result = fem::StartCommand(line, context, run, expanded, itemShown, state, &pid);
    // Refused before any start: an empty line, a failed macro, a missing working folder.
    if (!expanded.refusal.isEmpty() && (!run || result == 0)) return cli::refuse(ctx, expanded.refusal);
    // An empty working folder means that the command runs in the current one, so that one is
    // shown.
    ctx.out << "folder\t" << field(expanded.workingFolder.isEmpty() ? QDir::currentPath() : expanded.workingFolder)
            << '\n';
    ctx.out << "argv\t" << fields(expanded.argv) << '\n';
    if (!run) return cli::Ok;
    // Results up to 31 mean that the start failed, as with the old Windows start calls. Folder and
    // argv are already printed by then, so the failed command can be seen.
    if (result <= 31) return cli::refuse(ctx, expanded.refusal);
    ctx.out << "started\t" << pid << '\n';
    return cli::Ok;
}

// Returns -1 when the file system cannot be asked, and the caller then skips its check. The
// factors are widened before the product: 1,000 blocks of 4,096 bytes give 4,096,000.
qint64 freeBytes(const QString& folder)
{
    struct statvfs fs {};
    // f_bavail leaves out the blocks reserved for the superuser, so the result is what an ordinary
    // user can write.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// The names, the lock and the free space are checked before the first file is written, so a
// refusal up to that point leaves both sections as they were.
int runCopy(cli::Context& ctx)
{
    static const QString kUsage =
        QStringLiteral("fem-copy GROUP PROJECT MODEL TO_GROUP TO_PROJECT [--as NAME] [--input-only] [--replace]");
    QStringList args = ctx.args;
    bool bad = false;
    QString as;
    const bool renamed = takeOption(args, "--as", as, bad);
    const bool inputOnly = takeFlag(args, "--input-only");
    const bool replace = takeFlag(args, "--replace");
    if (bad || args.size() != 5 || (renamed && as.trimmed().isEmpty())) return cli::usage(ctx, kUsage);
    QString from;
    QString to;
    if (!femFolder(ctx, args[0], args[1], from) || !femFolder(ctx, args[3], args[4], to)) return cli::Refused;
    Section source(from);
    CFemProjPos* model = source.find(args[2]);
    if (!model) return cli::refuse(ctx, QStringLiteral("no model %1 in %2").arg(args[2], from));
    // From here on the name stored in the model is used and not the typed one, so the file
    // functions get the name that the section itself uses.
    const QString name = model->m_szName;
    // A new name is trimmed and put in capitals: " beam1 " becomes "BEAM1". Without --as the name
    // is kept unchanged.
    const QString target = renamed ? as.trimmed().toUpper() : name;
    // The name becomes the base name of files such as NAME.ds. "A.1" is refused for its dot and
    // "A/B" for its slash, which would lead into another folder.
    if (target.contains('.') || target.contains('/') || fio_test_filename(target + ".ds") != 0)
        return cli::refuse(ctx, QStringLiteral("%1 is no valid model name").arg(target));
    // Compares folders and not path texts, since two spellings may mean one folder. A copy within
    // one section is allowed under another name.
    if (sections::sameFolder(from, to) && target == name) return cli::refuse(ctx, "a model cannot be copied onto itself");
    Section targetSection(to);
    QStringList existing;
    // Asks for the files with results even under --input-only, so leftover results of that name
    // also count as existing and need --replace.
    const bool exists = dsfe_GetPositionFileList(to, target, 1, existing) > 0;
    if (exists && !replace) return cli::refuse(ctx, QStringLiteral("%1 exists in %2 (--replace replaces it)").arg(target, to));
    // The files may exist without a model being listed for them; then old is null and there is no
    // lock to check.
    if (exists)
        if (CProjPos* old = targetSection.doc.FindPosition(target); old && !targetSection.doc.IsPositionFree(old))
            return cli::refuse(ctx, QStringLiteral("%1 in %2 is locked by another program").arg(target, to));
    // One value serves for the size and for the copy, so the space check counts the same files
    // that are then written.
    const int all = inputOnly ? 0 : 1;
    const qint64 needed = dsfe_GetPositionSize(from, name, all);
    const qint64 free = freeBytes(to);
    // A negative free means unknown and lets the copy go ahead. When a model is replaced, the
    // space its old files take is not counted as free.
    if (free >= 0 && needed > free)
        return cli::refuse(ctx, QStringLiteral("%1 needs %2 bytes, %3 has %4 free").arg(name).arg(needed).arg(to).arg(free));
    const int done = exists ? dsfe_ReplacePosition(from, name, to, target, all) : dsfe_CopyPosition(from, name, to, target, all);
    if (!done) return cli::refuse(ctx, QStringLiteral("%1 could not be copied to %2 (see the log)").arg(name, to));
    // A replaced model is already known to a listening window, so its name is enough. A new one is
    // announced with its descriptor's name on a second line of the text.
    if (exists)
        tell(DsNtfPosChanged, to, target);
    else
        tell(DsNtfPosAdded, to, target + '\n' + dsfe_DescriptorName(to, target));
    // Prints the final name, which can differ from the word after --as by its capitals and blanks.
    ctx.out << field(target) << '\n';
    return cli::Ok;
}

int runDelete(cli::Context& ctx)
{
    QStringList args = ctx.args;
    const bool resultsOnly = takeFlag(args, "--results-only");
    if (args.size() != 3) return cli::usage(ctx, "fem-delete GROUP PROJECT MODEL [--results-only]");
    QString folder;
    if (!femFolder(ctx, args[0], args[1], folder)) return cli::Refused;
    Section section(folder);
    CFemProjPos* model = section.find(args[2]);
    if (!model) return cli::refuse(ctx, QStringLiteral("no model %1 in %2").arg(args[2], folder));
    // The lock is checked before any file is touched. It applies to --results-only as well, since
    // another program may be working with the results.
    if (!section.doc.IsPositionFree(model))
        return cli::refuse(ctx, QStringLiteral("%1 is locked by another program").arg(model->m_szName));
    if (!dsfe_DeletePosition(folder, model->m_szName, resultsOnly ? 0 : 1))
        return cli::refuse(ctx, QStringLiteral("%1 could not be deleted (see the log)").arg(model->m_szName));
    // With --results-only the model itself remains, so it is reported as changed and not as
    // deleted.
    tell(resultsOnly ? DsNtfPosChanged : DsNtfPosDeleted, folder, model->m_szName);
    return cli::Ok;
}

int runBuild(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return cli::usage(ctx, "fem-build GROUP PROJECT");
    QString folder;
    if (!femFolder(ctx, ctx.args[0], ctx.args[1], folder)) return cli::Refused;
    QStringList made;
    // A negative result means that the folder could not be read. Zero is no error: then no
    // descriptor was missing and nothing is printed.
    if (dsfe_BuildDsFiles(folder, &made) < 0) return cli::refuse(ctx, QStringLiteral("%1 cannot be read").arg(folder));
    for (const QString& name : made) ctx.out << field(name) << '\n';
    // One message for the whole folder, with an empty text because several models may be
    // concerned; nothing is sent when nothing was made.
    if (!made.isEmpty()) tell(DsNtfPosChanged, folder, QString());
    return cli::Ok;
}

int runConfig(cli::Context& ctx)
{
    QStringList args = ctx.args;
    const bool install = takeFlag(args, "--install-default");
    // --install-default finds its own target folder, so a FILE beside it is a usage error.
    if (args.size() > 1 || (install && !args.isEmpty())) return cli::usage(ctx, "fem-config [FILE] [--install-default]");
    if (install) {
        QString start;
        // A result of 0 means that the folder was found; start is used only in that case.
        if (qv_suche_pfad("RadezozAzuvuzi", "start", start) != 0)
            return cli::refuse(ctx, "qv.ini names no existing [RadezozAzuvuzi] start folder");
        const QString path = start + '/' + CFemConfiguration::kFileName;
        // An existing configuration is left alone, because it may hold commands that the user has
        // set up.
        if (QFileInfo::exists(path)) return cli::refuse(ctx, QStringLiteral("%1 is there already").arg(path));
        QString why;
        if (!suite::writeFileAtomically(path, fem::DefaultConfiguration(), &why))
            return cli::refuse(ctx, QStringLiteral("cannot write %1: %2").arg(path, why));
        ctx.out << field(path) << '\n';
        return cli::Ok;
    }
    // Emptied right before loading, so that the diagnostics counted below come from this file and
    // not from earlier work in the process.
    suite::diagnostics::clearRecorded();
    CFemConfiguration config;
    // value(0) gives an empty name when no FILE was typed, where args[0] would be out of range.
    const bool read = config.Load(args.value(0));
    if (read) {
        for (const FemMenuItem& item : config.Items()) {
            // The last column is the number of cmd lines that follow for this item. An item with 2
            // commands is followed by the lines numbered 0 and 1.
            ctx.out << "item\t" << item.id << '\t' << fields({item.name, item.title}) << '\t' << item.commands.size()
                    << '\n';
            for (int n = 0; n < item.commands.size(); ++n)
                ctx.out << "cmd\t" << field(item.name) << '\t' << n << '\t'
                        << fields({item.commands[n].line, item.commands[n].help}) << '\n';
        }
        for (const FemState& state : config.States()) {
            QStringList elements;
            // si.item is an index into Items() and not the item's id. An element reads like
            // "Edit(1)": the item's name with its command number.
            for (const FemStateItem& si : state.items)
                elements.append(QStringLiteral("%1(%2)").arg(config.Items()[si.item].name).arg(si.command));
            ctx.out << "state\t" << field(state.name) << '\t' << field(elements.join(',')) << '\n';
        }
        // The names must stand in the order of the entries of Toolbar(), as both are read with the
        // same index.
        const char* const buttons[3] = {"New", "Edit", "Calc"};
        for (int i = 0; i < 3; ++i) ctx.out << "toolbar\t" << buttons[i] << '\t' << config.Toolbar()[size_t(i)] << '\n';
    }
    int diagnostics = 0;
    for (const DiagnosticRecord& d : suite::diagnostics::recorded()) {
        // Records of other units are passed over, so they neither appear in the output nor change
        // the exit status.
        if (d.unit != QLatin1String("Femdctmp")) continue;
        ++diagnostics;
        ctx.out << "diagnostic\t" << fields({d.text, d.detail1, d.detail2}) << '\n';
    }
    // A file that could be read still fails the check if it caused a diagnostic. The reasons then
    // stand in the diagnostic lines on stdout, not on stderr.
    return read && diagnostics == 0 ? cli::Ok : cli::Refused;
}

// `dossier-cli demo` gives every FEM section of the sample its three models.
const bool demoFillerRegistered = [] {
    suite::registerDemoSectionFiller(QvTypeFem, [](const suite::DemoSection& section, QString& error) {
        // This executable's own path is passed on for the demo configuration. The models are added
        // only if that step succeeded; otherwise error holds its reason.
        return fem::ConfigureDemoProgram(QCoreApplication::applicationFilePath(), error)
               && fem::AddDemoModels(section.folder, error);
    });
    return true;
}();
} // namespace

// The entries set no needsGui, so it stays false and these commands do not ask for a
// QGuiApplication.
DOSSIER_CLI_COMMAND("fem-models", "fem-models GROUP PROJECT",
                    "the models of a FEM section: NAME STATE and the text cells of its line", runModels);
DOSSIER_CLI_COMMAND("fem-command", "fem-command GROUP PROJECT [MODEL] (--item NAME | --default) [--run]",
                    "the configured command of a model's state: its folder and argv; --run starts it", runCommand);
DOSSIER_CLI_COMMAND("fem-copy", "fem-copy GROUP PROJECT MODEL TO_GROUP TO_PROJECT [--as NAME] [--input-only] [--replace]",
                    "copy a FEM model with its results (or its input only) into another FEM section", runCopy);
DOSSIER_CLI_COMMAND("fem-delete", "fem-delete GROUP PROJECT MODEL [--results-only]",
                    "delete a FEM model (to the trash), or only its results", runDelete);
DOSSIER_CLI_COMMAND("fem-build", "fem-build GROUP PROJECT",
                    "write the descriptors of FEM models that have none; prints their names", runBuild);
DOSSIER_CLI_COMMAND("fem-config", "fem-config [FILE] [--install-default]",
                    "check dsfem.cfg (or FILE) as the FEM section reads it; --install-default writes the default",
                    runConfig);
