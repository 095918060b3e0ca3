// dossier-cli positions: the calculation section's position list.
#include "CliCommand.h"

#include "suite/DemoPositions.h"
#include "suite/DemoSuite.h"
#include "suite/PositionService.h"

#include <QFileInfo>

namespace {
// One field of a tab-separated line: no tab or line break can split it.
QString field(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control) c = ' ';
    return out;
}

int listPositions(cli::Context& ctx)
{
    if (ctx.args.size() != 2) {
        ctx.err << "usage: dossier-cli positions GROUP PROJECT\n";
        return cli::Usage;
    }
    const QString& group = ctx.args[0];
    const QString& project = ctx.args[1];
    const QString folder = suite::calculationSectionFolder(group, project);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ctx.err << "dossier-cli: " << project << " (" << group << ") has no calculation section\n";
        return cli::Refused;
    }
    QList<AtlsrvPosInfo> entries;
    int count = 0;
    if (!atlsrv_GetPosList_Ex(group, project, entries, count, nullptr)) {
        ctx.err << "dossier-cli: the position list of " << project << " (" << group << ") cannot be read\n";
        return cli::Refused;
    }
    QString line;
    for (const AtlsrvPosInfo& e : entries) {
        line.clear();
        line += field(e.name) + '\t' + field(e.program) + '\t' + QString::number(e.state) + '\t'
            + QString::number(e.access) + '\t' + field(e.page) + '\t' + field(e.title) + '\n';
        ctx.out << line;
    }
    return cli::Ok;
}
// `dossier-cli demo` gives every calculation section of the sample its positions.
const bool demoFillerRegistered = [] {
    suite::registerDemoSectionFiller(QvTypeCalc, [](const suite::DemoSection& section, QString& error) {
        if (section.positions > 0)
            return suite::addDemoPositionSeries(section.group, section.project, section.positions, error);
        return suite::addDemoPositions(section.group, section.project, section.projectIndex, error);
    });
    return true;
}();
} // namespace

DOSSIER_CLI_COMMAND("positions", "positions GROUP PROJECT",
                    "the calculation positions: NAME PROGRAM STATE ACCESS PAGE TITLE", listPositions);
