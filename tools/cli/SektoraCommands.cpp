// dossier-cli sektora-profiles / sektora-open: the Sektora section's profiles and the profile
// program; the demo's profiles.
#include "CliCommand.h"

#include "sektora/SektoraDemo.h"
#include "sektora/SektoraDoc.h"
#include "sektora/SektoraPreview.h"
#include "suite/projects/DemoSuite.h"
#include "suite/projects/ProjectServices.h"

#include <QDir>
#include <QFileInfo>

namespace {

using cli::groupArg;
using cli::refuse;
using cli::usage;

constexpr int kCheckSide = 64;

// A tab or line break inside a name would break the line apart.
QString field(const QString& text)
{
    QString out = text;
    out.replace('\t', ' ').replace('\n', ' ');
    return out;
}

// The Sektora section of a project, read as the section window reads it.
bool readSection(cli::Context& ctx, CSektoraProjDoc& doc, int& status)
{
    const QString group = groupArg(ctx.args[0]);
    const QString& project = ctx.args[1];
    QString folder;
    if (!qvproj_ExistProject(group, project, QvTypeProject)) {
        status = refuse(ctx, QStringLiteral("no project %1 in %2").arg(project, ctx.args[0]));
        return false;
    }
    if (!qvproj_GetProjectDir(group, project, QvTypeSektora, folder) || !QFileInfo(folder).isDir()) {
        status = refuse(ctx, QStringLiteral("%1 (%2) has no Sektora section").arg(project, ctx.args[0]));
        return false;
    }
    doc.m_szGroup = group;
    doc.m_szProject = project;
    doc.m_szSectionDir = folder;
    doc.ReadPositions();
    return true;
}

int listProfiles(cli::Context& ctx)
{
    if (ctx.args.size() != 2) return usage(ctx, "sektora-profiles GROUP PROJECT");
    CSektoraProjDoc doc;
    int status = cli::Ok;
    if (!readSection(ctx, doc, status)) return status;
    for (CProjPos* record = doc.m_pFirstPos; record; record = record->m_pNext) {
        const auto* profile = dynamic_cast<const CSektoraPos*>(record);
        if (!profile) continue;
        // Decoded small: whether it loads is the question, its own size is read from the file.
        const sektora::Preview preview =
            sektora::loadPreview(doc.m_szSectionDir, profile->m_szName, kCheckSide, doc.folderListing().get());
        ctx.out << field(profile->m_szName) << '\t' << profile->DateText() << '\t';
        if (preview.image.isNull())
            ctx.out << "-\t" << preview.reason << '\n';
        else
            ctx.out << field(preview.file) << '\t' << preview.sourceSize.width() << 'x' << preview.sourceSize.height()
                    << '\n';
    }
    return cli::Ok;
}

int openProfile(cli::Context& ctx)
{
    if (ctx.args.size() != 2 && ctx.args.size() != 3) return usage(ctx, "sektora-open GROUP PROJECT [PROFILE]");
    CSektoraProjDoc doc;
    int status = cli::Ok;
    if (!readSection(ctx, doc, status)) return status;
    QString argument = doc.m_szSectionDir;
    if (ctx.args.size() == 3) {
        const auto* profile = dynamic_cast<const CDirProjPos*>(doc.FindPosition(ctx.args[2]));
        if (!profile)
            return refuse(ctx, QStringLiteral("no profile %1 in %2 (%3)").arg(ctx.args[2], ctx.args[1], ctx.args[0]));
        argument = QDir::cleanPath(doc.m_szSectionDir) + '/' + profile->m_szFileName;
    }
    // Messages 74 and 5 reach stderr through the message service.
    ctx.err.flush();
    const int result = CSektoraProjDoc::RunSektora(argument);
    return result > 31 ? cli::Ok : cli::Refused;
}

// `dossier-cli demo` gives every Sektora section of the sample its profiles and the suite the
// stand-in of the profile program.
const bool demoFillerRegistered = [] {
    suite::registerDemoSectionFiller(QvTypeSektora, [](const suite::DemoSection& section, QString& error) {
        return sektora::installDemoProgram(error) && sektora::fillDemoSection(section.folder, error);
    });
    return true;
}();

} // namespace

DOSSIER_CLI_COMMAND("sektora-profiles", "sektora-profiles GROUP PROJECT",
                    "the profiles of the Sektora section: NAME DATE PREVIEW WxH, or NAME DATE - REASON",
                    listProfiles);
DOSSIER_CLI_COMMAND("sektora-open", "sektora-open GROUP PROJECT [PROFILE]",
                    "start the profile program: for a new profile in the section folder, or with a profile's file",
                    openProfile);
