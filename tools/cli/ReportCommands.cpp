// dossier-cli contents, print, outputs, output-add, report-check: the printed lists and the
// outputs kept in a project's dossier.
#include "CliCommand.h"

#include "Print/Prt_inht.h"
#include "Vt_8/ContentEdit.h"
#include "Vt_8/VT8ProjContent.h"
#include "Vt_8/Vt8prjdc.h"
#include "app/TemplateSlots.h"
#include "platform/MessageService.h"
#include "sections/Prdoctmp.h"
#include "sections/Protokoll.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/report/ReportFormat.h"
#include "suite/report/ViewerStore.h"
#include "suite/runtime/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Keeps each text in one column and can be undone by unescaped. The backslash is doubled so that a
// real tab, written as \t, stays distinct from a text that holds a backslash and a t, written as
// \\t.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\') out += QStringLiteral("\\\\");
        else if (c == '\t') out += QStringLiteral("\\t");
        else if (c == '\n') out += QStringLiteral("\\n");
        else if (c == '\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

// Joins two sources: the position service gives the positions and their order, content.ini gives
// the comment lines around them and the on/off marks. The six columns are what applyContents reads
// back.
int listContents(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return cli::usage(ctx, "contents GROUP PROJECT");
    const QString group = cli::groupArg(ctx.args[0]);
    const QString& project = ctx.args[1];
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, QStringLiteral("%1 (%2) has no calculation section").arg(project, group));
    QList<AtlsrvPosInfo> entries;
    int count = 0;
    if (!atlsrv_GetPosList_Ex(group, project, entries, count, nullptr))
        return cli::refuse(ctx, QStringLiteral("the position list of %1 (%2) cannot be read").arg(project, group));
    CVT8ProjContent content;
    if (!content.OpenContent(folder, CVT8ProjContent::Mode::Read))
        return cli::refuse(ctx, QStringLiteral("%1/content.ini cannot be read").arg(folder));
    QList<CVT8ContentLine> lines;
    // Comment rows carry the name of the position they belong to in the third column. The kind
    // tells the reader of the output on which side they stand, and before tells ReadContentLines
    // the same.
    const auto comments = [&](const QString& kind, const QString& name, bool before) {
        content.ReadContentLines(name, lines, before);
        for (const CVT8ContentLine& l : lines)
            ctx.out << kind << '\t' << (l.enabled ? 1 : 0) << '\t' << escaped(name) << '\t' << escaped(l.c1) << '\t'
                    << escaped(l.c2) << '\t' << escaped(l.c3) << '\n';
    };
    // The order B rows, P row, A rows is the one that applyContents insists on. The P row repeats
    // the name as its first text, so that it has six columns like the comment rows.
    for (const AtlsrvPosInfo& e : entries) {
        comments("B", e.name, true);
        ctx.out << "P\t" << (content.IsPosEnabled(e.name) ? 1 : 0) << '\t' << escaped(e.name) << '\t' << escaped(e.name)
                << '\t' << escaped(e.title) << '\t' << escaped(e.page) << '\n';
        comments("A", e.name, false);
    }
    content.CloseContent(false);
    return cli::Ok;
}

// The inverse of escaped. A backslash before any character other than t, n or r yields that
// character, which is also how a doubled backslash becomes one. A single backslash at the very end
// is kept.
QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Steps over the escaped character, so the second backslash of a pair does not begin
        // another escape: \\t gives a backslash and a t, not a tab.
        const QChar n = text[++i];
        out += n == 't' ? QChar('\t') : n == 'n' ? QChar('\n') : n == 'r' ? QChar('\r') : n;
    }
    return out;
}

// Declared ahead because applyContents needs it before its definition further down.
std::unique_ptr<CSectionTemplate> templateOf(int type);

// Rows as `contents` prints them, saved as the editor's "Вывод" saves them.
int applyContents(cli::Context& ctx)
{
    // The whole input is read and checked before the section is opened, so a bad line near the end
    // leaves the project as it was.
    const QString usageText = QStringLiteral("contents-apply GROUP PROJECT FILE|-");
    if (ctx.args.size() != 3) return cli::usage(ctx, usageText);
    const QString group = cli::groupArg(ctx.args[0]);
    const QString& project = ctx.args[1];
    QFile file;
    if (ctx.args[2] == "-") {
        if (!file.open(stdin, QIODevice::ReadOnly)) return cli::refuse(ctx, QStringLiteral("the standard input cannot be read"));
    } else {
        file.setFileName(ctx.args[2]);
        if (!file.open(QIODevice::ReadOnly)) return cli::refuse(ctx, QStringLiteral("%1 cannot be read").arg(ctx.args[2]));
    }
    QList<ContentRow> rows;
    QString lastPosition;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Empty lines are skipped, among them the one that split makes after the last line end, but
    // they still count in i. The number in a message is therefore the line number in the input.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = QString::fromUtf8(lines[i]);
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        // Empty cells are kept, so a row without texts still has six. A tab inside a text arrives
        // escaped and cannot add a cell.
        const QStringList cells = line.split('\t');
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (cells.size() != 6 || (cells[0] != "P" && cells[0] != "B" && cells[0] != "A") || (cells[1] != "0" && cells[1] != "1"))
            return cli::refuse(ctx, where + QStringLiteral("not KIND ON POSITION TEXT1 TEXT2 TEXT3"));
        ContentRow r;
        // B and A both become Comment. The side is no longer marked in the row and follows only
        // from its place relative to the position's row, which is why the order is checked below.
        r.kind = cells[0] == "P" ? ContentRow::Position : ContentRow::Comment;
        r.enabled = cells[1].toInt();
        r.position = unescaped(cells[2]);
        for (int c = 0; c < 3; ++c) r.text[c] = unescaped(cells[3 + c]);
        // Before lines precede their position's line, After lines follow it.
        if ((cells[0] == "A") != (r.position == lastPosition && !lastPosition.isEmpty()))
            return cli::refuse(ctx, where + QStringLiteral("%1 out of the order of the list").arg(r.position));
        // lastPosition names the position whose A rows may follow. In "B A1, P A1, A A1, B A2" it
        // goes from empty to A1, stays A1, and is cleared again. An "A A2" before "P A2" is
        // refused, and so is a "B A1" right after "P A1".
        if (cells[0] == "P") lastPosition = r.position;
        else if (cells[0] == "B") lastPosition.clear();
        rows.append(r);
    }
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, QStringLiteral("%1 (%2) has no calculation section").arg(project, group));
    // Each step passes a null on to the next: no template, one of another class, or a document of
    // another class all end in calc being null, and one check below covers them. base is declared
    // before doc and so outlives it.
    std::unique_ptr<CSectionTemplate> base = templateOf(QvTypeCalc);
    auto* tmpl = dynamic_cast<CProjDocTemplate*>(base.get());
    std::unique_ptr<CProjDoc> doc(tmpl ? tmpl->CreateNewDocument() : nullptr);
    auto* calc = qobject_cast<CVT8ProjDoc*>(doc.get());
    if (!calc) return cli::refuse(ctx, QStringLiteral("the calculation section cannot be changed by dossier-cli"));
    // The unique_ptr owns the document, which must therefore not delete itself as well.
    doc->m_bAutoDelete = false;
    if (!doc->OnOpenDocument(folder, project, group)) return cli::refuse(ctx, QStringLiteral("%1 cannot be read").arg(folder));
    // edit works on the open document and is declared after it, so it is destroyed first. The
    // calls must run as Open, Apply, Save, Close(true), and "saved" is printed only when all four
    // have succeeded.
    CContentEdit edit(*calc);
    if (!edit.Open()) return cli::refuse(ctx, platform::messageText(CVT8ProjContent::kNotCreatedMessage, {folder + "/content.ini"}));
    QString error;
    // A negative result is a failure explained in error; 0 is a success in which nothing had
    // changed.
    const int changed = edit.Apply(rows, error);
    if (changed < 0) return cli::refuse(ctx, error);
    if (!edit.Save()) return cli::refuse(ctx, QStringLiteral("a start page was refused by the position service"));
    if (!edit.Close(true)) return cli::refuse(ctx, platform::messageText(CContentEdit::MsgWriteFailed, {folder + "/content.ini"}));
    ctx.out << "saved\t" << changed << '\n';
    return cli::Ok;
}

// Only a 0x prefix switches to hexadecimal. A leading zero stays decimal, so 010 is 10, where
// toInt with base 0 would read it as 8. A bare 0x fails. value is meaningful only when the result
// is true.
bool parseInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok;
}

// The OUTPUT and OPTIONS of the print commands; the rest stays in args.
struct PrintOptions {
    CProtokoll::Batch batch;
    // The file given with --word, kept beside the batch because printCommand refuses this output
    // before any printing starts.
    QString word;
    // Set by the first of --pdf, --word and --view. A second one is then a usage error, and so is
    // having none.
    bool haveOutput = false;
};

// Returns -1 to go on, or the exit code to leave with after the usage text was printed. On success
// args keeps just the arguments that are no options, in their order; on an error it is left
// unchanged.
int parsePrintOptions(cli::Context& ctx, QStringList& args, PrintOptions& o, const QString& usageText)
{
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the argument after the option and moves i, so the loop does not meet the value
        // again. It fails when the option is the last argument. a still refers to the option
        // itself afterwards.
        const auto value = [&](QString& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        QString v;
        int n = 0;
        if (a == "--pdf" || a == "--word") {
            if (!value(v) || o.haveOutput) return cli::usage(ctx, usageText);
            (a == "--pdf" ? o.batch.pdfFile : o.word) = v;
            o.haveOutput = true;
        } else if (a == "--view") {
            if (o.haveOutput) return cli::usage(ctx, usageText);
            o.batch.view = true;
            o.haveOutput = true;
        } else if (a == "--copies" || a == "--paper" || a == "--importance") {
            // Copies and paper must be at least 1, importance may be 0. An importance above 2 is
            // lowered to 2, so 5 becomes 2, whereas addOutput refuses such a number.
            if (!value(v) || !parseInt(v, n) || n < (a == "--importance" ? 0 : 1)) return cli::usage(ctx, usageText);
            if (a == "--copies") o.batch.copies = n;
            else if (a == "--paper") o.batch.paper = n;
            else o.batch.importance = std::min(n, 2);
        } else if (a == "--first-page" || a == "--date") {
            if (!value(v)) return cli::usage(ctx, usageText);
            (a == "--date" ? o.batch.date : o.batch.firstPage) = v;
        } else if (a == "--collect") {
            o.batch.collection = 3;
        } else if (a.startsWith("--") && a != "--section") {
            // Anything else that begins with two dashes is an error, so a mistyped option is not
            // taken for a position name.
            return cli::usage(ctx, usageText);
        } else {
            rest.append(a);
        }
    }
    if (!o.haveOutput) return cli::usage(ctx, usageText);
    o.batch.device = 2;
    args = rest;
    return -1;
}

// Success needs both signs: the print call returned true and the batch was marked as finished. The
// file, the page count and the next first page are read from the batch, so this must be called
// after printing.
int reportResult(cli::Context& ctx, const PrintOptions& o, bool made)
{
    if (!made || !o.batch.finished) return cli::refuse(ctx, platform::messageText(CProtokoll::kFailedMessage));
    ctx.out << "pdf\t" << o.batch.file << '\t' << o.batch.pages << '\t' << o.batch.nextFirstPage << '\n';
    return cli::Ok;
}

// Makes a batch the current one of CProtokoll for as long as the scope lives. The pointer goes to
// a local of printCommand, so it has to be cleared on every way out, early returns included; the
// destructor does that. The batch must be declared before the scope.
struct BatchScope {
    explicit BatchScope(CProtokoll::Batch* b) { CProtokoll::SetBatch(b); }
    ~BatchScope() { CProtokoll::SetBatch(nullptr); }
};

// The template of a section type, from the program's template slots.
std::unique_ptr<CSectionTemplate> templateOf(int type)
{
    // The first slot of the type that can create a template wins; slots without a create function
    // are passed over. Callers must expect null for a type that has none.
    for (const CTemplateSlot& slot : templateSlots())
        if (slot.sectionType == type && slot.create) return slot.create();
    return nullptr;
}

// Sorts the arguments first, then makes the batch current, and then calls the print function for
// the chosen list. The options reach that function through CProtokoll's batch and the result comes
// back the same way, for reportResult to print.
int printCommand(cli::Context& ctx)
{
    const QString usageText = QStringLiteral(
        "print contents GROUP PROJECT [--section TYPE] OUTPUT [OPTIONS] | print posplan GROUP PROJECT NAME... OUTPUT "
        "[OPTIONS] | print groups OUTPUT [OPTIONS]");
    if (ctx.args.isEmpty()) return cli::usage(ctx, usageText);
    const QString what = ctx.args.first();
    QStringList args = ctx.args.mid(1);
    PrintOptions o;
    int type = QvTypeCalc;
    // Taken out before the other options are parsed, because parsePrintOptions would leave
    // --section and its number among the plain arguments and upset the counts below.
    const qsizetype sectionAt = args.indexOf("--section");
    if (sectionAt >= 0) {
        if (what != "contents" || sectionAt + 1 >= args.size() || !parseInt(args[sectionAt + 1], type))
            return cli::usage(ctx, usageText);
        args.remove(sectionAt, 2);
    }
    if (const int rc = parsePrintOptions(ctx, args, o, usageText); rc >= 0) return rc;
    if (!o.word.isEmpty())
        return cli::refuse(ctx, QStringLiteral("--word: the document output of the contents is not available here"));
    // From here to the end of the function print calls work with this batch. The checks above
    // return before it is set.
    BatchScope scope(&o.batch);
    if (what == "groups") {
        if (!args.isEmpty()) return cli::usage(ctx, usageText);
        return reportResult(ctx, o, PrintGroupList(0));
    }
    // With the options gone, contents has exactly GROUP and PROJECT, and posplan has these two and
    // at least one position name: "posplan G P A1" leaves three arguments.
    if ((what != "contents" && what != "posplan") || args.size() < 2 || (what == "contents" && args.size() != 2)
        || (what == "posplan" && args.size() < 3))
        return cli::usage(ctx, usageText);
    const QString group = cli::groupArg(args[0]);
    const QString project = args[1];
    if (what == "posplan") type = QvTypeCalc;
    QString folder;
    if (!qvproj_GetProjectDir(group, project, quint32(type), folder) || !QFileInfo(folder).isDir())
        return cli::refuse(ctx, QStringLiteral("%1 (%2) has no section of type %3").arg(project, group).arg(type));
    QString format, kind;
    // Used here only to learn whether the type has a contents list; format and kind are not needed
    // afterwards.
    if (!sections::ContentsFormatOf(type, format, kind))
        return cli::refuse(ctx, QStringLiteral("section type %1 has no contents list").arg(type));
    std::unique_ptr<CSectionTemplate> base = templateOf(type);
    auto* tmpl = dynamic_cast<CProjDocTemplate*>(base.get());
    if (!tmpl) return cli::refuse(ctx, QStringLiteral("section type %1 cannot be printed by dossier-cli").arg(type));
    std::unique_ptr<CProjDoc> doc(tmpl->CreateNewDocument());
    if (!doc) return cli::refuse(ctx, QStringLiteral("section type %1 cannot be printed by dossier-cli").arg(type));
    doc->m_bAutoDelete = false;
    if (!doc->OnOpenDocument(folder, project, group))
        return cli::refuse(ctx, QStringLiteral("%1 cannot be read").arg(folder));
    bool made = false;
    if (what == "contents") {
        made = sections::PrintSectionContents(*doc, CProtokoll::FlagDialog);
    } else {
        auto* calc = qobject_cast<CVT8ProjDoc*>(doc.get());
        QStringList names = args.mid(2);
        for (const QString& n : names)
            if (!calc->FindPosition(n)) return cli::refuse(ctx, QStringLiteral("no position %1 in %2 (%3)").arg(n, project, group));
        made = calc && calc->PrintPosPlan(true, names);
    }
    // The document is destroyed while the batch is still set, and before the result is read from
    // it.
    doc.reset();
    return reportResult(ctx, o, made);
}

// SECTION is optional; when it is left out, an empty string is passed in its place.
int listOutputs(cli::Context& ctx)
{
    if (ctx.args.size() < 2 || ctx.args.size() > 3) return cli::usage(ctx, "outputs GROUP PROJECT [SECTION]");
    const QString group = cli::groupArg(ctx.args[0]);
    QList<suite::report::ViewerEntry> entries;
    if (!suite::report::vwrapi_GetList(group, ctx.args[1], ctx.args.value(2), 0, 0, entries))
        return cli::refuse(ctx, QStringLiteral("no project %1 (%2)").arg(ctx.args[1], group));
    for (const auto& e : entries)
        ctx.out << escaped(e.section) << '\t' << escaped(e.position) << '\t' << escaped(e.output) << '\t' << e.importance
                << '\t' << e.path << '\n';
    return cli::Ok;
}

// The optional --importance pair is removed first, from any place, so the six remaining arguments
// can be read by position. Without it the importance is 0.
int addOutput(cli::Context& ctx)
{
    const QString usageText = QStringLiteral("output-add GROUP PROJECT SECTION POSITION OUTPUT FILE [--importance N]");
    QStringList args = ctx.args;
    int importance = 0;
    const qsizetype at = args.indexOf("--importance");
    if (at >= 0) {
        if (at + 1 >= args.size() || !parseInt(args[at + 1], importance) || importance < 0 || importance > 2)
            return cli::usage(ctx, usageText);
        args.remove(at, 2);
    }
    if (args.size() != 6) return cli::usage(ctx, usageText);
    suite::report::ViewerEntry e;
    e.section = args[2];
    e.position = args[3];
    e.output = args[4];
    e.importance = importance;
    QString error;
    if (!suite::report::vwrapi_AddOutput(cli::groupArg(args[0]), args[1], e, args[5], error)) return cli::refuse(ctx, error);
    return cli::Ok;
}

// Checks every file even after a failure, so one run shows all the problems. The exit code is
// Refused as soon as one file could not be read or parsed.
int checkReports(cli::Context& ctx)
{
    QStringList files = ctx.args;
    for (const QString& f : files)
        if (f.startsWith("--")) return cli::usage(ctx, "report-check [FILE...]");
    // Without arguments the two standard files are looked up, where a result of 0 means found. A
    // missing one is listed but does not set bad, because the embedded default takes its place.
    if (files.isEmpty())
        for (const char* name : {"ds.cfg", "vt80.cfg"}) {
            QString path;
            if (qv_suche_datei("RadezozAzuvuzi", "start", QString::fromLatin1(name), path) == 0) files.append(path);
            else ctx.out << name << "\t-\t-\terror\tnot found (the embedded default is used)\n";
        }
    bool bad = false;
    for (const QString& path : files) {
        QFile file(path);
        suite::report::FormatFile parsed;
        QList<suite::report::FormatProblem> problems;
        if (!file.open(QIODevice::ReadOnly)) {
            ctx.out << path << "\t-\t-\terror\tcannot be read\n";
            bad = true;
            continue;
        }
        // A file that does not parse gets one line per problem and none for its sections or
        // formats.
        if (!suite::report::parseFormatFile(file.readAll(), path, parsed, problems)) {
            for (const auto& p : problems) ctx.out << path << "\t-\t-\terror\t" << escaped(p.toString()) << '\n';
            bad = true;
            continue;
        }
        // Each line has five columns. A section leaves "-" under FORMAT, a format leaves "-" under
        // SECTION, and the reason after ok is empty.
        for (auto s = parsed.sections.cbegin(); s != parsed.sections.cend(); ++s)
            ctx.out << path << '\t' << escaped(s.key()) << "\t-\tok\t\n";
        for (auto f = parsed.formats.cbegin(); f != parsed.formats.cend(); ++f)
            ctx.out << path << "\t-\t" << escaped(f.key()) << "\tok\t\n";
    }
    return bad ? cli::Refused : cli::Ok;
}

DOSSIER_CLI_COMMAND("contents", "contents GROUP PROJECT",
                    "the contents rows of a calculation section: KIND ON POSITION TEXT1 TEXT2 TEXT3", listContents);
DOSSIER_CLI_COMMAND("contents-apply", "contents-apply GROUP PROJECT FILE|-",
                    "saves contents rows as `contents` prints them (only changed positions): saved N", applyContents);
DOSSIER_CLI_COMMAND("print", "print contents|posplan|groups ARGS... OUTPUT [OPTIONS]",
                    "prints a contents list, a position plan or the group list", printCommand, true);
DOSSIER_CLI_COMMAND("outputs", "outputs GROUP PROJECT [SECTION]",
                    "the outputs kept in a project's dossier: SECTION POSITION OUTPUT IMPORTANCE FILE", listOutputs);
DOSSIER_CLI_COMMAND("output-add", "output-add GROUP PROJECT SECTION POSITION OUTPUT FILE [--importance N]",
                    "keeps a file in a project's dossier", addOutput);
DOSSIER_CLI_COMMAND("report-check", "report-check [FILE...]",
                    "checks format files: FILE SECTION FORMAT ok|error REASON", checkReports);

} // namespace
