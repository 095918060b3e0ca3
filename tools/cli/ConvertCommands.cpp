// dossier-cli convert, open-as: converting old-version data into a new project's section, and
// what the open-as dialog would offer for a folder. `dossier-cli demo` gets a group of old data.
#include "tools/cli/CliCommand.h"

#include "Common/Convert.h"
#include "Common/ConvertDemo.h"
#include "Dialogs/Openas.h"
#include "app/TemplateSlots.h"
#include "platform/MessageService.h"
#include "suite/projects/DemoSuite.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace {

using cli::groupArg;
using cli::refuse;
using cli::usage;

// Printed on usage errors and also registered as the command's usage line, which the completion
// splits into words. A capitalised word after an option is read as that option's value, so "--to
// TYPE" offers section types, while "--keep-partial" has another option after it and counts as a
// flag. The pieces of the literal end in a blank so that their words do not run together.
constexpr char kConvertUsage[] =
    "convert FOLDER --to TYPE --group G --project P [--from TYPE] [--title TEXT] [--keep-partial] "
    "[--delete-source] [--plane-project PATTERN]";

// A signal handler may write a volatile sig_atomic_t, but may not allocate, lock or print. So the
// handler just sets this flag, and Step() reads it between pieces of work. Nothing sets it back to
// 0, which suits a process that runs one subcommand.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void onInterrupt(int) { g_interrupted = 1; }

// A section type by its code (decimal or 0x...), its sub-folder or its display name; 0 is allowed
// for --from (not known).
bool typeArg(const QString& arg, quint32& type, bool allowZero)
{
    bool ok = false;
    // "0x1F" loses its prefix and is read in base 16 as 31, "31" is read in base 10. Text such as
    // "Statik" leaves ok false and goes on to the lookups by name.
    const uint code = arg.startsWith("0x", Qt::CaseInsensitive) ? arg.mid(2).toUInt(&ok, 16) : arg.toUInt(&ok, 10);
    // Zero is accepted here, before the lookup, because it stands for "not known" and not for a
    // registered type.
    if (ok && code == 0 && allowZero) {
        type = 0;
        return true;
    }
    QvSectionType info;
    if (ok) {
        // A number that belongs to no section type fails at once; it is not tried as a sub-folder
        // or display name afterwards.
        if (!suite::SectionTypes::byType(code, info)) return false;
    } else if (!suite::SectionTypes::bySubFolder(arg, info) && !suite::SectionTypes::byDisplayName(arg, info)) {
        return false;
    }
    type = info.type;
    // The type must also be one that is kept in a sub-folder of a project. Since type is already
    // written at this point, callers must go by the result and not by the value.
    return (type & QvSubfolderTypes) != 0;
}

// v & (v - 1) clears the lowest set bit, so nothing remains when there was just one: 8 & 7 is 0,
// but 6 & 5 is 4. Zero has no bit and is excluded separately.
bool singleBit(quint32 v) { return v != 0 && (v & (v - 1)) == 0; }

// The new-project dialog answered by the arguments: the project is made with the new type's
// section; a Drafta plane's project is named by the pattern.
class CliConvertUi : public convert::CConvertUi {
public:
    QString project;
    QString title;
    QString pattern = QStringLiteral("{project}-{plane}");
    QString error;

    int NewProject(QString& group, QString& name, quint32 type, const QString& /*caption*/,
                   const QString& plane) override
    {
        // Without a plane the name is the one given by --project. For plane E1 of project House
        // the default pattern gives "House-E1".
        QString wanted = plane.isEmpty() ? project : pattern;
        wanted.replace(QLatin1String("{project}"), project).replace(QLatin1String("{plane}"), plane);
        if (!qvproj_CheckProjectName(wanted)) return refused(QStringLiteral("%1 is no project name").arg(wanted));
        // An existing project is refused, so the conversion gets a newly made project here and
        // does not write into one that is already in use.
        if (qvproj_ExistProject(group, wanted, QvTypeProject))
            return refused(QStringLiteral("the project %1 exists in group %2").arg(wanted, group));
        QvProjectRecord record;
        record.name = wanted;
        // A plane's project has the plane added to its title, as in "Bridge, Drafta E1". An empty
        // title stays empty, so that no title begins with a comma.
        record.title = plane.isEmpty() || title.isEmpty() ? title : QStringLiteral("%1, Drafta %2").arg(title, plane);
        // The type is the whole mask: the new project starts with the target section and no other.
        record.sectionMask = type;
        QString why;
        if (!qvproj_CreateProject(group, record, why)) return refused(why);
        // The name goes back through the reference, because for a plane it differs from the
        // project name that the caller knows.
        name = wanted;
        return 1;
    }
    bool Step() override
    {
        // The base class's step still runs; the result turns false once Ctrl+C has set the flag,
        // which asks the conversion to stop.
        convert::CConvertUi::Step();
        return g_interrupted == 0;
    }

private:
    int refused(const QString& why)
    {
        // The first reason is kept, since later refusals may be mere consequences of it.
        if (error.isEmpty()) error = why;
        return 0;
    }
};

// The questions answered by the options; the messages are kept for the refusal's reason.
class CliAnswers : public platform::MessagePresenter {
public:
    bool keepPartial = false;
    bool deleteSource = false;
    QStringList messages;

    int present(const platform::MessageRequest& request) override
    {
        // The ids select the question: 61241 is answered by --keep-partial and 61238 by
        // --delete-source. Without the option the answer is No, so nothing waits for input.
        if (request.id == 61241) return keepPartial ? platform::IdYes : platform::IdNo;
        if (request.id == 61238) return deleteSource ? platform::IdYes : platform::IdNo;
        // Text 56 is not recorded because runConvert puts it at the head of its own refusal;
        // recorded, it could appear there twice. Other messages are kept in order and get the
        // default answer of their buttons.
        if (request.id != 56 && request.id != 61) messages.append(request.text);
        return platform::defaultAnswer(request.buttons);
    }
    bool presentsOnAnyThread() const override { return true; }
};

// The parameter is a copy, so the caller's text stays as it was. Line breaks and tabs become
// blanks to keep a refusal on one line of stderr.
QString oneLine(QString text) { return text.replace('\n', ' ').replace('\t', ' '); }

// Works in three stages: parse the words, check types and folder, then convert with the presenter
// and the SIGINT handler in place. Errors in the words give the usage status; everything found
// wrong after that gives a refusal. Both kinds of early return come before the presenter is
// installed, so they have nothing to undo.
int runConvert(cli::Context& ctx)
{
    QStringList args = ctx.args;
    QString folder, group, toArg, fromArg;
    bool haveFrom = false;
    auto ui = std::make_unique<CliConvertUi>();
    auto answers = std::make_unique<CliAnswers>();
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Takes the next word as it stands, even if it begins with "--", and fails only when no
        // word is left.
        const auto value = [&](QString& into) {
            if (args.isEmpty()) return false;
            into = args.takeFirst();
            return true;
        };
        if (a == "--to") {
            if (!value(toArg)) return usage(ctx, kConvertUsage);
        } else if (a == "--from") {
            if (!value(fromArg)) return usage(ctx, kConvertUsage);
            haveFrom = true;
        } else if (a == "--group") {
            if (!value(group)) return usage(ctx, kConvertUsage);
        } else if (a == "--project") {
            if (!value(ui->project)) return usage(ctx, kConvertUsage);
        } else if (a == "--title") {
            if (!value(ui->title)) return usage(ctx, kConvertUsage);
        } else if (a == "--plane-project") {
            // Without {plane} two planes of one source would get the same project name, and
            // NewProject would refuse the second as existing.
            if (!value(ui->pattern) || !ui->pattern.contains(QLatin1String("{plane}")))
                return usage(ctx, "convert ... --plane-project PATTERN  (PATTERN holds {plane})");
        } else if (a == "--keep-partial") {
            answers->keepPartial = true;
        } else if (a == "--delete-source") {
            answers->deleteSource = true;
        } else if (a.startsWith("--") || !folder.isEmpty()) {
            // Reached by an unknown option and by a second folder, since one call converts one
            // folder.
            return usage(ctx, kConvertUsage);
        } else {
            folder = a;
        }
    }
    if (folder.isEmpty() || toArg.isEmpty() || group.isEmpty() || ui->project.isEmpty())
        return usage(ctx, kConvertUsage);
    quint32 newType = 0;
    if (!typeArg(toArg, newType, false)) return usage(ctx, "convert ... --to TYPE  (a section type: code, sub-folder or name)");
    quint32 oldType = 0;
    if (haveFrom && !typeArg(fromArg, oldType, true))
        return usage(ctx, "convert ... --from TYPE  (a section type: code, sub-folder or name, or 0)");

    // Made absolute so that the conversion does not depend on the working folder; the refusal
    // below still shows the path as it was typed.
    const QString source = QFileInfo(folder).absoluteFilePath();
    if (!QFileInfo(source).isDir()) return refuse(ctx, QStringLiteral("%1 is no folder").arg(folder));
    if (!haveFrom) {
        // What the open-as dialog would pass: the kind that the content names, if it names one.
        const quint32 content = qvproj_TryBestType(source) & QvSubfolderTypes;
        // A content of 0x30 names two kinds, so oldType stays 0, not known, instead of one of them
        // being picked at random. An explicit --from, even --from 0, skips this detection.
        if (singleBit(content)) oldType = content;
    }
    // Asked before anything is created, so that an unsupported target type leaves no empty project
    // behind.
    if (!convert::CanConvertTo(newType)) {
        const QString text = platform::messageText(56);
        return refuse(ctx, QStringLiteral("%1 (%2)").arg(oneLine(text),
                                                         newType == QvTypeFem
                                                             ? QStringLiteral("converting into the FEM section needs the FEM library")
                                                             : QStringLiteral("no conversion into section type %1").arg(newType)));
    }

    QString targetGroup = groupArg(group);
    QString project = ui->project;
    // Ownership moves to the message service on the next line; this plain pointer is the way back
    // to the recorded messages while the presenter is installed.
    CliAnswers* recorded = answers.get();
    platform::setMessagePresenter(std::move(answers));
    struct sigaction action {}, previous {};
    // Ctrl+C sets the flag only while the conversion runs. The former action is saved in previous
    // and put back right after, so at other times the signal works as usual.
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previous);
    convert::ConvertReport report;
    const bool done = convert::ConvertProject(targetGroup, project, source, oldType, newType, true, *ui, &report);
    ::sigaction(SIGINT, &previous, nullptr);
    // Copied before the presenter is taken away, because recorded may point to a destroyed object
    // after that.
    const QStringList messages = recorded->messages;
    platform::setMessagePresenter(nullptr);
    if (!done) {
        // The most specific reason wins: what NewProject refused, then what the conversion
        // reports, then the first message that was shown.
        QString reason = !ui->error.isEmpty() ? ui->error : report.reason;
        if (reason.isEmpty() && !messages.isEmpty()) reason = messages.first();
        return refuse(ctx, QStringLiteral("%1 (%2)").arg(oneLine(platform::messageText(56)), oneLine(reason)));
    }
    // The names come from the report and not from the arguments, so the line tells where the data
    // really went.
    ctx.out << "converted\t" << report.group << '\t' << report.project << '\t' << report.sectionFolder << '\n';
    for (const convert::PlaneMove& plane : std::as_const(report.planes))
        ctx.out << "plane\t" << plane.prefix << '\t' << plane.group << '\t' << plane.project << '\n';
    return cli::Ok;
}

// The templates of this build as the program registers them.
QList<OpenAsTemplate> registeredTemplates()
{
    QList<OpenAsTemplate> list;
    for (const CTemplateSlot& slot : templateSlots()) {
        // A slot that needs a library counts as built when it can initialise that library, any
        // other slot when it can create its document. The rest are left out and cannot be offered.
        const bool built = slot.needsLibrary ? slot.initLibrary != nullptr : slot.create != nullptr;
        if (!built) continue;
        OpenAsTemplate t;
        t.sectionType = slot.sectionType;
        t.text = documentStringField(QString::fromUtf8(slot.documentString), 2);
        t.projectPage = slot.sectionType == int(QvTypeProject);
        list.append(t);
    }
    return list;
}

int runOpenAs(cli::Context& ctx)
{
    if (ctx.args.size() != 1 || ctx.args[0].startsWith("--")) return usage(ctx, "open-as FOLDER");
    const QString folder = QFileInfo(ctx.args[0]).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) return refuse(ctx, QStringLiteral("%1 is no folder").arg(ctx.args[0]));
    const QList<OpenAsTemplate> templates = registeredTemplates();
    // The plan refers to templates by their index in this list, so the same unchanged list must
    // serve for the lookups below.
    const OpenAsPlan plan = PlanOpenAs(qvproj_TryBestType(folder), templates, OpenAsOpen);
    ctx.out << "content\t0x" << QString::number(plan.content, 16) << '\n';
    // A choice of 0 or more settles the matter and no rows are printed. Without one, the rows are
    // listed for the reader to pick from.
    if (plan.choice >= 0) {
        ctx.out << "choice\t" << templates[plan.choice].sectionType << '\t' << templates[plan.choice].text << '\n';
        return cli::Ok;
    }
    if (plan.rows.isEmpty()) return refuse(ctx, QStringLiteral("no section type is offered for %1").arg(folder));
    for (int r = 0; r < plan.rows.size(); ++r) {
        const OpenAsTemplate& t = templates[plan.rows[r]];
        // The last column marks the suggestion: with suggestedRow 2 among four rows it reads 0, 0,
        // 1, 0.
        ctx.out << "row\t" << r << '\t' << t.sectionType << '\t' << t.text << '\t' << (r == plan.suggestedRow ? 1 : 0)
                << '\n';
    }
    return cli::Ok;
}

// `dossier-cli demo` adds a group of old-version data to try the conversion with.
const bool demoOldDataRegistered = [] {
    // Registered during static initialisation; the constant exists just to run the lambda then,
    // and the filler itself runs later.
    suite::registerDemoExtraFiller("old-version data", [](suite::DemoResult& result, QString& error) {
        QString folder;
        // The group is made again when it is not listed or when its folder is gone from the disk.
        // Otherwise its present folder is used and groupsMade does not grow.
        if (!qvproj_GetGroupPath(QString::fromUtf8(convert::kDemoOldDataGroup), folder) || !QFileInfo(folder).isDir()) {
            folder = suite::suiteRoot() + '/' + QString::fromUtf8(convert::kDemoOldDataFolder);
            if (!suite::createGroup(folder, QString::fromUtf8(convert::kDemoOldDataGroup),
                                    QStringLiteral("Данные прежних версий (пример): «Конвертировать...» в «Открыть проект»"),
                                    error))
                return false;
            ++result.groupsMade;
        }
        // The samples are written in both cases, for a new group and for one found from an earlier
        // run.
        return convert::writeOldVersionSamples(folder, error);
    });
    return true;
}();

} // namespace

// The macro defines a static object whose constructor registers the command, so defining the
// handler and this entry is enough for the lookup by name to find it.
DOSSIER_CLI_COMMAND("convert", kConvertUsage,
                    "convert old-version data into a new project's section: converted GROUP PROJECT SECTION_FOLDER "
                    "(and plane PREFIX GROUP PROJECT per moved Drafta plane)",
                    runConvert);
DOSSIER_CLI_COMMAND("open-as", "open-as FOLDER",
                    "what a folder of no known kind is offered as: content 0x..., then choice TYPE TEXT or row N TYPE "
                    "TEXT SUGGESTED",
                    runOpenAs);
