// dossier-cli positions: the calculation section's position list.
#include "CliCommand.h"

#include "Vt_8/VT8ProjContent.h"
#include "Vt_8/Vt8DemoPrograms.h"

#include "suite/positions/DemoPositions.h"
#include "suite/projects/DemoSuite.h"
#include "suite/positions/PositionService.h"
#include "suite/positions/PositionStore.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Control characters (Unicode class Cc): C0, DEL and C1.
bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f); }

// One field of a tab-separated line: no tab or line break can split it. The text is copied only
// when it holds a control character (a large section lists hundreds of thousands of fields).
QString field(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString out = text;
    for (QChar& c : out)
        if (isControl(c)) c = ' ';
    return out;
}

QString whyUnreadable(const QString& folder)
{
    suite::PositionStore store(folder);
    suite::ListProblem problem = suite::ListProblem::None;
    store.read(&problem);
    switch (problem) {
    case suite::ListProblem::NotAFile: return ": " + store.listFilePath() + " is not a regular file";
    case suite::ListProblem::Damaged:
        return ": " + store.listFilePath() + " is damaged (no position list); the program's repair rebuilds it";
    case suite::ListProblem::Unreadable: return ": " + store.listFilePath() + " cannot be read";
    default: return QString();
    }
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
        ctx.err << "dossier-cli: the position list of " << project << " (" << group << ") cannot be read"
                << whyUnreadable(folder) << '\n';
        return cli::Refused;
    }
    for (const AtlsrvPosInfo& e : entries)
        ctx.out << field(e.name) << '\t' << field(e.program) << '\t' << e.state << '\t' << e.access << '\t'
                << field(e.page) << '\t' << field(e.title) << '\n';
    return cli::Ok;
}
// The contents of the first demo project show every case at once: a heading before A1, a note
// after A2, and a disabled B1 that keeps its comment. An existing file is kept.
bool writeDemoContents(const QString& folder, QString& error)
{
    if (QFileInfo::exists(folder + "/content.ini")) return true;
    CVT8ProjContent content;
    if (!content.OpenContent(folder, CVT8ProjContent::Mode::Edit)) {
        error = folder + "/content.ini cannot be written";
        return false;
    }
    content.WriteContentLines("A1", {{QString::fromUtf8("—"), QString::fromUtf8("Раздел 1: перекрытия"), QString(), 1}}, true);
    content.WriteContentLines("A2", {{QString(), QString::fromUtf8("Примечание: нагрузки по СП 20.13330"), QString(), 1}}, false);
    content.SetPosEnabled("B1", 0);
    content.WriteContentLines("B1", {{QString(), QString::fromUtf8("Колонны: см. раздел 2"), QString(), 1}}, true);
    if (!content.CloseContent(true)) {
        error = folder + "/content.ini not written";
        return false;
    }
    return true;
}

// `dossier-cli demo` gives every calculation section of the sample its positions.
const bool demoFillerRegistered = [] {
    suite::registerDemoSectionFiller(QvTypeCalc, [](const suite::DemoSection& section, QString& error) {
        if (!vt8::ConfigureDemoPrograms(error)) return false;
        if (section.positions > 0)
            return suite::addDemoPositionSeries(section.group, section.project, section.positions, error);
        if (!suite::addDemoPositions(section.group, section.project, section.projectIndex, error)) return false;
        return section.projectIndex != 0 || writeDemoContents(section.folder, error);
    });
    return true;
}();
} // namespace

DOSSIER_CLI_COMMAND("positions", "positions GROUP PROJECT",
                    "the calculation positions: NAME PROGRAM STATE ACCESS PAGE TITLE", listPositions);
