// dossier-cli archive-info / pack / restore: project archives from the command line.
#include "CliCommand.h"
#include "suite/positions/FemLibrary.h"

#include "Winword/Wwprjdc.h"
#include "archive/ProjectArchive.h"
#include "platform/MessageService.h"
#include "sections/Dirprjdc.h"
#include "suite/positions/Calculation.h"
#include "suite/cabinet/CabinetReader.h"
#include "suite/cabinet/Sha256.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/projects/SectionTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

using cli::groupArg;
using cli::refuse;
using cli::usage;

// A section type by its code (decimal or 0x...), its sub-folder or its display name.
bool sectionTypeArg(const QString& arg, quint32& type)
{
    // "0x20" and "32" both give code 32. Text that is no number leaves ok false and is looked up
    // as a name instead.
    bool ok = false;
    const uint code = arg.startsWith("0x", Qt::CaseInsensitive) ? arg.mid(2).toUInt(&ok, 16) : arg.toUInt(&ok, 10);
    QvSectionType info;
    // A number is decided by its code alone: an unknown code fails here and is not tried as a
    // folder or display name.
    if (ok) {
        if (!suite::SectionTypes::byType(code, info)) return false;
    } else if (!suite::SectionTypes::bySubFolder(arg, info) && !suite::SectionTypes::byDisplayName(arg, info)) {
        return false;
    }
    type = info.type;
    // A known type still fails if it is not among the sub-folder types. The output is already set
    // by then, so callers must go by the return value.
    return (type & QvSubfolderTypes) != 0;
}

// Terminal progress on stderr, only when stderr is a terminal; called from the working thread.
class TerminalProgress {
public:
    // Descriptor 2 is stderr. When it is redirected, show() returns at once and log files get no
    // carriage returns.
    explicit TerminalProgress(const char* what) : m_what(what), m_enabled(::isatty(2) != 0) {}
    ~TerminalProgress()
    {
        // Ends the line that show() keeps rewriting. If nothing was drawn, m_shown is still -1 and
        // no stray newline appears.
        if (m_shown >= 0) std::fputc('\n', stderr);
    }
    void show(qint64 done, double total)
    {
        if (!m_enabled) return;
        // 50 of 200 bytes gives 25. A total of zero counts as finished, which also avoids dividing
        // by zero.
        const int percent = total > 0 ? int(double(done) * 100.0 / total) : 100;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Progress arrives far more often than the percentage changes, so equal values are not
        // drawn again. The lock covers the comparison and the output together, keeping calls from
        // different threads from mixing.
        if (percent == m_shown) return;
        m_shown = qBound(0, percent, 100);
        std::fprintf(stderr, "\r%s %3d%%", m_what, m_shown);
        std::fflush(stderr);
    }

private:
    // Only the pointer is kept, so the text must outlive the object; the callers pass string
    // literals.
    const char* m_what;
    bool m_enabled;
    std::mutex m_mutex;
    // -1 means nothing drawn yet, so that even 0% differs from it and gets shown.
    int m_shown = -1;
};

// The files of the named positions in the section folder, as the section documents give them for
// packing: a calculation position's file and its existing companions through the position
// service; a document's file alone; elsewhere the files "NAME" and "NAME.*".
bool filesOfPositions(const QString& group, const QString& project, quint32 type, const QString& folder,
                      const QStringList& names, QStringList& files, QString& missing)
{
    // Stops at the first name without files. The list may then hold files of earlier names, so it
    // is usable only when the result is true.
    for (const QString& name : names) {
        QStringList found;
        if (type == QvTypeCalc || type == QvTypeCalcOld) {
            AtlsrvPosRequest request;
            request.group = group;
            request.project = project;
            request.position = name;
            if (atlsrv_PosRequest(AtlsrvLocate, request) == AtlsrvDone && !request.fileName.isEmpty()) {
                found << request.fileName;
                // The companion names are relative to the section folder. One that does not exist
                // is simply left out; it does not make the position count as missing.
                for (int index : {0, 1}) {
                    QString companion;
                    if (abenv_GetVEBFileName(request.fileName, index, companion)
                        && QFileInfo::exists(folder + '/' + companion))
                        found << companion;
                }
            }
        } else if (type == QvTypeFem) {
            // A model's result folders go with it (the FEM section's own file list).
            dsfe_GetPositionFileList(folder, name, 1, found);
        } else if (type == QvTypeWord) {
            // A document is its one file: no other file shares its name.
            found = CWordProjDoc().PositionFiles(folder, name);
        } else {
            found = sections::positionFiles(folder, name);
        }
        // One unknown name fails the whole request, so a pack never quietly lacks a position that
        // was asked for.
        if (found.isEmpty()) {
            missing = name;
            return false;
        }
        files << found;
    }
    return true;
}

// Prints the kind from the archive's own record. A packer archive is not asked for a record and is
// reported with the starting values, a whole project.
int runArchiveInfo(cli::Context& ctx)
{
    if (ctx.args.size() != 1) return usage(ctx, "archive-info FILE");
    const QString path = ctx.args[0];
    qint32 kind = archive::KindWholeProject;
    quint8 whole = 1;
    if (archive::IsPackerArchive(path) && !archive::IsRegularFile(path))
        return refuse(ctx, QStringLiteral("%1 is not a regular file").arg(path));
    if (!archive::IsPackerArchive(path) && !archive::ReadArchiveInfo(path, kind, whole))
        return refuse(ctx, archive::WhyNotAnArchive(path));
    ctx.out << "kind=" << kind << " whole=" << whole << '\n';
    return cli::Ok;
}

// Resolves the arguments to a folder and a type, then packs either that folder or the files of the
// named positions. All refusals about arguments, project and section come before the output is
// written.
int runPack(cli::Context& ctx)
{
    static const char* const kUsage = "pack GROUP PROJECT OUT [--section TYPE] [--positions NAME,NAME...]";
    QStringList args = ctx.args;
    QString sectionArg;
    QString positionsArg;
    bool haveSection = false;
    bool havePositions = false;
    QStringList plain;
    // Options may stand anywhere between the three plain arguments. Each takes the next argument
    // as its value, whatever that looks like, and a repeated option keeps its last value.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == "--section" || arg == "--positions") {
            if (args.isEmpty()) return usage(ctx, kUsage);
            (arg == "--section" ? sectionArg : positionsArg) = args.takeFirst();
            (arg == "--section" ? haveSection : havePositions) = true;
        } else if (arg.startsWith("--")) {
            return usage(ctx, kUsage);
        } else {
            plain << arg;
        }
    }
    if (plain.size() != 3) return usage(ctx, kUsage);
    if (havePositions && !haveSection) return usage(ctx, "pack ... --positions needs --section TYPE");
    const QString group = groupArg(plain[0]);
    const QString project = plain[1];
    // Made absolute here, so the target does not depend on how the packing code treats relative
    // paths.
    const QString out = QFileInfo(plain[2]).absoluteFilePath();

    // Without --section the type stays the project itself, and the folder below is the whole
    // project folder.
    quint32 type = QvTypeProject;
    if (haveSection && !sectionTypeArg(sectionArg, type))
        return refuse(ctx, QStringLiteral("no section type %1").arg(sectionArg));
    QString folder;
    qvproj_GetProjectDir(group, project, type, folder);
    // An unknown project is told apart from a known project whose section folder does not exist on
    // disk; the latter is caught by the next check.
    if (folder.isEmpty() || !qvproj_ExistProject(group, project, QvTypeProject))
        return refuse(ctx, QStringLiteral("no project %1 in group %2").arg(project, plain[0]));
    if (!QFileInfo(folder).isDir())
        return refuse(ctx, QStringLiteral("the project %1 has no section %2").arg(project, sectionArg));

    QStringList files;
    if (havePositions) {
        // Empty parts are dropped: "A,,B" names A and B, while "," names nothing and ends in the
        // usage text.
        const QStringList names = positionsArg.split(',', Qt::SkipEmptyParts);
        if (names.isEmpty()) return usage(ctx, kUsage);
        QString missing;
        if (!filesOfPositions(group, project, type, folder, names, files, missing))
            return refuse(ctx, QStringLiteral("no position %1 in the section").arg(missing));
    }

    TerminalProgress progress("packing");
    // The runner is kept outside this function but refers to the local progress object. It must be
    // reset before the function returns, or a later pack would call into a destroyed object.
    archive::SetPackRunner([&progress](const archive::PackJob& job) {
        return archive::RunPackHeadless(job, [&progress, total = job.totalBytes](qint64 done) { progress.show(done, total); });
    });
    // Mind the argument order: PackSelectedFiles takes the output path first, PackFolder takes the
    // folder first.
    const bool ok = havePositions ? archive::PackSelectedFiles(out, folder, files, qint32(type))
                                  : archive::PackFolder(folder, out, qint32(type));
    archive::SetPackRunner({});
    if (!ok) return refuse(ctx, QStringLiteral("the archive %1 could not be written").arg(QDir::toNativeSeparators(out)));
    return cli::Ok;
}

// The questions of a restore: Yes to replacing, and to an archive that unpacks to far more than its
// size, when told so; else each box's default answer (No, Cancel: a disk without room refuses).
class RestoreAnswers : public platform::MessagePresenter {
public:
    explicit RestoreAnswers(bool yes) : m_yes(yes) {}
    int present(const platform::MessageRequest& request) override
    {
        // Each question goes to stderr even though it is answered automatically, so the user sees
        // what was decided and stdout keeps only the result. fwrite takes the text as it is, so a
        // percent sign in a path does no harm.
        const QByteArray line = request.text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        // --yes affects only Yes/No boxes. A box with other buttons gets its default answer, with
        // or without the option.
        if (m_yes && request.buttons == platform::MsgButtons::YesNo) return platform::IdYes;
        return platform::defaultAnswer(request.buttons);
    }
    // Holds because present() reads only m_yes, which is not changed after construction, and
    // writes to stderr. New mutable members would need a lock.
    bool presentsOnAnyThread() const override { return true; }

private:
    bool m_yes;
};

// Checks the name and the archive first, then prepares the target, extracts, and rebuilds the
// position list where the kind of archive calls for it. The kind read from the archive, not an
// argument, decides whether a project or a section is restored.
int runRestore(cli::Context& ctx)
{
    static const char* const kUsage = "restore ARCHIVE GROUP PROJECT [--yes]";
    QStringList args = ctx.args;
    // Takes out --yes wherever and however often it stands, so whatever still starts with "--" is
    // an unknown option.
    const bool yes = args.removeAll("--yes") > 0;
    for (const QString& a : args)
        if (a.startsWith("--")) return usage(ctx, kUsage);
    if (args.size() != 3) return usage(ctx, kUsage);
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    const QString group = groupArg(args[1]);
    const QString project = args[2];
    if (!qvproj_CheckProjectName(project)) return refuse(ctx, QStringLiteral("%1 is no project name").arg(project));

    qint32 kind = archive::KindWholeProject;
    quint8 whole = 1;
    if (archive::IsPackerArchive(path) && !archive::IsRegularFile(path))
        return refuse(ctx, QStringLiteral("%1 is not a regular file").arg(args[0]));
    // Refused before anything is written: not a file, no record, or a kind that names no section.
    if (!archive::IsPackerArchive(path) && !archive::ReadArchiveInfo(path, kind, whole))
        return refuse(ctx, archive::WhyNotAnArchive(args[0]));

    // Must be in place before the target is prepared, because the question about replacing an
    // existing project or section is asked there.
    platform::setMessagePresenter(std::make_unique<RestoreAnswers>(yes));
    struct PresenterGuard {
        // A destructor does this because the function returns from several places below, and the
        // presenter must be removed on each of them.
        ~PresenterGuard() { platform::setMessagePresenter(nullptr); }
    } presenterGuard;
    if (!archive::PrepareRestoreTarget(group, project, kind))
        return refuse(ctx, yes ? QStringLiteral("the restore target was refused")
                               : QStringLiteral("the restore target was refused (--yes replaces an existing one)"));

    TerminalProgress progress("restoring");
    // Extraction passes the total with each call, whereas a pack runner takes it from the job.
    // This callback also refers to the local progress object and is reset right after the
    // extraction.
    archive::SetExtractProgress([&progress](qint64 done, qint64 total) { progress.show(done, double(total)); });
    const bool ok = archive::ExtractArchive(group, project, path, kind);
    archive::SetExtractProgress({});
    if (!ok) return refuse(ctx, QStringLiteral("the archive %1 could not be restored").arg(args[0]));

    QString folder;
    qvproj_GetProjectDir(group, project, quint32(kind), folder);
    // The files are already in place at this point. If the rebuild fails, the command reports
    // failure but the extracted files stay.
    if (archive::FollowUpOf(kind, whole) == archive::RestoreFollowUp::Repair) {
        // The restored positions join the section's list.
        if (!atlsrv_RepairProject(group, folder, {}, nullptr))
            return refuse(ctx, QStringLiteral("the position list of %1 could not be rebuilt").arg(QDir::toNativeSeparators(folder)));
    }
    ctx.out << "restored\t" << QDir::toNativeSeparators(folder) << '\n';
    return cli::Ok;
}

// The files that packing the folder would take, by their names relative to it ("/" separated):
// regular files only, no link followed, the suite's internal files and folders left out by name.
void filesToPack(const QString& folder, const QString& prefix, const QStringList& leftOut, QMap<QString, QString>& files)
{
    // Hidden and system entries are asked for explicitly, because QDir leaves them out otherwise.
    // Without NoDotAndDotDot the recursion would walk into the folder itself and its parent.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        // Links are tested before isDir(), which follows them: a link to a parent folder would
        // otherwise recurse without end. The left-out names apply at every depth.
        if (leftOut.contains(info.fileName()) || info.isSymLink()) continue;
        // For FEM/PLATTE.ds the first call forms "FEM" and passes "FEM/" down as prefix, giving
        // the key "FEM/PLATTE.ds" that is looked up by entry name in runVerify.
        const QString name = prefix + info.fileName();
        if (info.isDir()) filesToPack(info.filePath(), name + '/', leftOut, files);
        else if (info.isFile()) files.insert(name, info.filePath());
    }
}

// Without --against it lists name, size and SHA-256 of each entry. With it, the record in the
// archive chooses the project or section folder, and entries and files are matched by relative
// name.
int runVerify(cli::Context& ctx)
{
    static const char* const kUsage = "verify ARCHIVE [--against GROUP PROJECT]";
    QStringList args = ctx.args;
    QStringList against;
    const qsizetype at = args.indexOf("--against");
    if (at >= 0) {
        // Both values must follow the option. "A --against G P" has at = 1 and size 4, so 3 >= 4
        // is false; without P the size is 3 and the usage text appears. Removing three arguments
        // then leaves just the archive.
        if (at + 2 >= args.size()) return usage(ctx, kUsage);
        against = args.mid(at + 1, 2);
        args.remove(at, 3);
    }
    if (args.size() != 1 || args[0].startsWith("--")) return usage(ctx, kUsage);
    const QString path = QFileInfo(args[0]).absoluteFilePath();
    if (!archive::IsRegularFile(path)) return refuse(ctx, QStringLiteral("%1 is not a regular file").arg(args[0]));

    QString folder;
    bool selected = false;
    if (!against.isEmpty()) {
        qint32 kind = archive::KindWholeProject;
        quint8 whole = 1;
        // Only the comparison needs the record, since the kind selects the folder. A plain listing
        // gets by without it.
        if (!archive::ReadArchiveInfo(path, kind, whole)) return refuse(ctx, archive::WhyNotAnArchive(args[0]));
        const QString group = groupArg(against[0]);
        if (!qvproj_ExistProject(group, against[1], QvTypeProject))
            return refuse(ctx, QStringLiteral("no project %1 in group %2").arg(against[1], against[0]));
        qvproj_GetProjectDir(group, against[1], quint32(kind), folder);
        if (folder.isEmpty()) return refuse(ctx, QStringLiteral("no project %1 in group %2").arg(against[1], against[0]));
        selected = whole == 0;   // an archive of selected positions: only its own entries are compared
    }

    // Every block read and every entry's bytes hashed, whatever the comparison.
    CabinetReader reader;
    std::vector<cabinet::EntryDigest> entries;
    // The whole archive is read before the first result line, so a damaged one is refused without
    // a partial report.
    if (!reader.digest(path, entries)) return refuse(ctx, reader.errorString());
    if (against.isEmpty()) {
        for (const cabinet::EntryDigest& e : entries)
            ctx.out << e.name << '\t' << e.size << '\t' << QString::fromLatin1(e.sha256.toHex()) << '\n';
        return cli::Ok;
    }

    QMap<QString, QString> files;
    // If the folder does not exist the map stays empty, and each entry is reported as EXTRA.
    if (QFileInfo(folder).isDir()) filesToPack(folder, QString(), archive::InternalFileNames(), files);
    int differing = 0;
    for (const cabinet::EntryDigest& e : entries) {
        const auto it = files.find(e.name);
        // EXTRA stands for an entry without a file of that name in the folder; it is replaced
        // below when one is found.
        const char* state = "EXTRA";
        if (it != files.end()) {
            QString why;
            const QByteArray now = cabinet::sha256OfFile(it.value(), &why);
            // An empty hash means the file could not be read, which counts as DIFFERENT and not as
            // a match.
            state = !now.isEmpty() && QFileInfo(it.value()).size() == e.size && now == e.sha256 ? "SAME" : "DIFFERENT";
            // Matched files leave the map, so what remains after the loop has no entry in the
            // archive: of three files with two matched, one is reported MISSING.
            files.erase(it);
        }
        // Compares the characters, since == on two C strings would compare addresses.
        if (std::strcmp(state, "SAME") != 0) ++differing;
        ctx.out << state << '\t' << e.name << '\n';
    }
    if (!selected)
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            ++differing;
            ctx.out << "MISSING\t" << it.key() << '\n';
        }
    // The lines for the single files are already written, so a failing exit code still comes with
    // the full list.
    if (differing > 0)
        return refuse(ctx, QStringLiteral("the archive differs from %1 in %2 files").arg(QDir::toNativeSeparators(folder)).arg(differing));
    return cli::Ok;
}

} // namespace

// The run functions have internal linkage, so their commands have to be registered in this same
// file.
DOSSIER_CLI_COMMAND("verify", "verify ARCHIVE [--against GROUP PROJECT]",
                    "read every block of an archive; with --against compare each entry with the project's files (SAME, DIFFERENT, MISSING, EXTRA)",
                    runVerify);
DOSSIER_CLI_COMMAND("archive-info", "archive-info FILE", "the kind of a project archive: kind=<type> whole=<0|1>",
                    runArchiveInfo);
// The syntax here is a separate text from kUsage in runPack; an option added to one must be added
// to the other.
DOSSIER_CLI_COMMAND("pack", "pack GROUP PROJECT OUT [--section TYPE] [--positions NAME,...]",
                    "pack a project, a section or positions of a section into a cabinet archive", runPack);
DOSSIER_CLI_COMMAND("restore", "restore ARCHIVE GROUP PROJECT [--yes]",
                    "restore an archive into a project (--yes: replace an existing project or section, and restore an archive that unpacks to more than 1000 times its size)",
                    runRestore);
