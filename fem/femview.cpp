/*
 * Starts the configured programs for the focused model and draws the model's line in the list. A
 * tool bar button is first mapped to a menu id and from there takes the path of a menu choice: the
 * model's state selects a command template, RunCommand expands it in the section's context, and
 * fem::StartCommand starts the result. Enabling asks the same configuration with the same state.
 * For drawing, PrepareDrawLineInitElems has to run before PrepareDrawLine, because it records the
 * column kinds that the cells are checked against.
 */
#include "fem/femview.h"

#include "base/Diagnostics.h"
#include "fem/Femdctmp.h"
#include "fem/Femdoc.h"
#include "fem/Femplace.h"
#include "platform/MessageService.h"
#include "sections/CommandTable.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/Programs.h"
#include <QCoreApplication>

namespace {
constexpr char kUnit[] = "femview";
// The highest start result that still counts as a failure: 31 is reported as one, 32 is a start.
constexpr int kStartedAbove = 31;
constexpr int kToolbarIds[] = {CFemConfiguration::ToolbarNew, CFemConfiguration::ToolbarEdit,
                               CFemConfiguration::ToolbarCalc};
} // namespace

int fem::StartCommand(const QString& commandTemplate, const CommandContext& context, bool start,
                      ExpandedCommand& expanded, const QString& item, const QString& state, qint64* pid)
{
    expanded = ExpandCommandLine(commandTemplate, context);
    // A refusal with a message number is shown to the user; one without a number but with no
    // arguments goes to the diagnostics. Any other refusal is only left in expanded.refusal for
    // the caller.
    if (!expanded.refusal.isEmpty()) {
        if (expanded.message)
            platform::ShowMessage(expanded.message, expanded.messageArgs, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Stop);
        else if (expanded.argv.isEmpty())
            qv_message("Empty command line of item", item, state, kUnit, __LINE__);
        return 0;
    }
    // A dry run gives 0 just as a refusal does; the caller tells them apart by expanded.refusal.
    if (!start) return 0;
    const int result = suite::StartProgram(expanded.argv, expanded.workingFolder, pid);
    // The failure is written back into expanded too, so that RunCommand's m_lastCommand holds what
    // the user was shown. The start's own result is returned, for example 2, and not 0.
    if (result <= kStartedAbove) {
        expanded.refusal = QStringLiteral("%1 could not be started (%2)").arg(expanded.argv.first()).arg(result);
        expanded.message = 5;
        expanded.messageArgs = {expanded.argv.first()};
        platform::ShowMessage(5, {expanded.argv.first()}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return result;
    }
    return result;
}

CFemProjView::CFemProjView(CFemProjDoc* document) : CDirProjView(document)
{
    // Each reserved id gets its handlers whether or not it is configured. The configuration is
    // looked up on every call, so an id without a menu item stays disabled and RunMenuCommand
    // ignores it.
    for (int id : CFemConfiguration::kReservedIds) {
        OnCommand(id, [this](int command) { RunMenuCommand(command); });
        OnUpdateCommand(id, [this](CCmdUI& ui) {
            CFemConfiguration* config = Config();
            ui.Enable(config && config->HasMenuItem(ui.m_nID) && config->IsCommandEnabled(CurrentState(), ui.m_nID));
        });
    }
    for (int id : kToolbarIds) {
        OnCommand(id, [this](int command) { OnToolbarCommand(command); });
        OnUpdateCommand(id, [this](CCmdUI& ui) {
            ui.Enable(IsToolbarCommandEnabled(ui.m_nID));
            // The tool tip names the configured item after the button's own text.
            CFemConfiguration* config = Config();
            const int item = config ? config->GetToolbarMenuId(ui.m_nID) : 0;
            // The ampersand only marks a menu's shortcut letter, so "&Run" is shown as "Run".
            // Without a configured item the button's text is left alone.
            if (const FemMenuItem* configured = item ? config->MenuItemById(item) : nullptr)
                ui.SetText(commandLabel(ui.m_nID) + ": " + QString(configured->title).remove('&'));
        });
    }
    // The engine with the FEM placer: copies and deletions know what of a model they take.
    for (int id : CPlacer::kCommands) {
        // The placer lives for one command only, so its scope, move and cancel flags start afresh
        // each time.
        OnCommand(id, [this](int command) { CFemPlacer(this).RunCommand(command); });
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(CPlacer::IsCommandEnabled(ui.m_nID, *this)); });
    }
}

CFemProjDoc* CFemProjView::GetFemDocument() const { return qobject_cast<CFemProjDoc*>(GetDocument()); }

CFemConfiguration* CFemProjView::Config() const
{
    CFemProjDoc* doc = GetFemDocument();
    return doc ? doc->Configuration() : nullptr;
}

CFemProjPos* CFemProjView::CurrentModel() const
{
    const int row = FocusedSelectedRow();
    // A record of another type also gives null, so callers treat it as no model.
    return row < 0 ? nullptr : dynamic_cast<CFemProjPos*>(model()->RecordAt(row));
}

QString CFemProjView::CurrentState() const
{
    CFemProjPos* pos = CurrentModel();
    return pos ? pos->Status() : QString();
}

fem::CommandContext CFemProjView::Context(const QString& modelName) const
{
    CFemProjDoc* doc = GetFemDocument();
    QvSectionType info;
    qvproj_BGInfoByType(CFemProjDoc::kSectionType, info);
    return fem::SectionContext(modelName, doc ? doc->m_szSectionDir : QString(), doc ? doc->m_szGroup : QString(),
                               doc ? doc->m_szProject : QString(), info.subFolder);
}

int CFemProjView::RunCommand(const QString& commandTemplate, const QString& modelName, const QString& item,
                             const QString& state)
{
    // Both members are overwritten by every run, refused ones included.
    m_nLastStart = fem::StartCommand(commandTemplate, Context(modelName), true, m_lastCommand, item, state);
    // Without a host or a main frame only the prompt is skipped; the program has been started all
    // the same.
    if (m_nLastStart > kStartedAbove)
        if (CSectionHost* host = CSectionHost::instance())
            if (CSectionHostFrame* frame = host->mainFrame())
                frame->setStatusPrompt(QCoreApplication::translate("femview", "Запущено: %1").arg(m_lastCommand.argv.first()));
    return m_nLastStart;
}

void CFemProjView::RunMenuCommand(int id)
{
    CFemConfiguration* config = Config();
    if (!config || !config->HasMenuItem(id)) return;
    // Name and state are taken from one record so that they belong together. Having no model does
    // not stop the command: both are then empty.
    CFemProjPos* pos = CurrentModel();
    const QString state = pos ? pos->Status() : QString();
    const QString line = config->GetStateCommand(state, id);
    const FemMenuItem* item = config->MenuItemById(id);
    RunCommand(line, pos ? pos->m_szName : QString(), item ? item->name : QString(), state);
}

void CFemProjView::OnToolbarCommand(int buttonId)
{
    CFemConfiguration* config = Config();
    const int id = config ? config->GetToolbarMenuId(buttonId) : 0;
    if (id == 0) {
        qv_message("no corresponds menu", QString::number(buttonId), QString(), kUnit, __LINE__);
        return;
    }
    RunMenuCommand(id);
}

bool CFemProjView::IsToolbarCommandEnabled(int buttonId) const
{
    CFemConfiguration* config = Config();
    const int id = config ? config->GetToolbarMenuId(buttonId) : 0;
    // A nonzero id proves that there is a configuration, so config needs no test of its own here.
    return id != 0 && config->IsCommandEnabled(CurrentState(), id);
}

void CFemProjView::OnDefaultAction(int, CProjPos* record)
{
    CFemConfiguration* config = Config();
    auto* pos = dynamic_cast<CFemProjPos*>(record);
    if (!config || !pos) return;
    QString line;
    int id = 0;
    // The record handed in decides, not CurrentModel(). The id only serves to find the item's name
    // for the diagnostics.
    if (!config->GetStateDefaultCommand(pos->Status(), line, &id)) return;
    const FemMenuItem* item = config->MenuItemById(id);
    RunCommand(line, pos->m_szName, item ? item->name : QString(), pos->Status());
}

bool CFemProjView::GetMenuPrompt(int id, QString& text) const
{
    CFemConfiguration* config = Config();
    if (!config || !config->HasMenuItem(id)) return false;
    return config->GetStateCommandHelp(CurrentState(), id, text);
}

QList<CDrawElemDesc> CFemProjView::PrepareDrawLineInitElems()
{
    QList<FemColumn> columns;
    dsfe_InitViewLine(columns);
    // The smaller number wins, so columns[i] stays in range: a count of 6 with 5 descriptions
    // makes 5 columns.
    const int count = qMin<int>(dsfe_GetViewLineElemCount(), int(columns.size()));
    QList<CDrawElemDesc> list;
    // Cleared first, so that a repeated call rebuilds the kinds and index i keeps meaning column
    // i.
    m_columnKinds.clear();
    for (int i = 0; i < count; ++i) {
        const FemColumn& c = columns[i];
        CDrawElemDesc d;
        d.m_szTitle = c.title;
        d.m_nCompare = c.sortType;
        // Types 1 to 4 pass; a 0 or a 5 is reported and replaced by 1.
        if (c.sortType < 1 || c.sortType > 4) {
            qv_message("Wrong sort type!", QString::number(c.sortType), c.title, kUnit, __LINE__);
            d.m_nCompare = 1;
        }
        if (c.kind == 0) {
            d.m_nKind = DrawElemText;
            d.m_nWidth = c.width;
            // Alignment goes by position: the fifth and sixth columns, counted from 0 as 4 and 5,
            // are set to the right if they hold text.
            d.m_nAlign = (i == 4 || i == 5) ? DrawAlignRight : DrawAlignLeft;
        } else if (c.kind == 1) {
            d.m_nKind = DrawElemImage;
            d.m_nBitmap = c.bitmap;
            d.m_nImages = c.images;
            d.m_hModule = c.module == 1 ? &dsfe_Bitmap : nullptr;
            d.m_nAlign = DrawAlignCentre;
        } else {
            // A column the library cannot describe is shown as an empty text.
            qv_message("Bad fem elem type (init)", QString::number(c.kind), c.title, kUnit, __LINE__);
            d.m_nKind = DrawElemText;
            d.m_nWidth = 1;
        }
        // The kind in use is recorded, not the library's: a column of unknown kind counts as text
        // when its cells arrive.
        m_columnKinds.append(d.m_nKind);
        list.append(d);
    }
    return list;
}

void CFemProjView::PrepareDrawLine(int, const CProjPos* record, CLineCells& cells)
{
    cells.Clear();
    // Data() is reached through a non-const pointer, hence the cast. With no FEM record the
    // library is asked for the line of an empty name without data.
    auto* pos = const_cast<CFemProjPos*>(dynamic_cast<const CFemProjPos*>(record));
    QList<FemCell> line;
    dsfe_GetViewLine(pos ? pos->m_szName : QString(), pos ? &pos->Data() : nullptr, line);
    // Both lengths bound the loop: 7 values for 6 cells fill 6, and 4 values leave the last two as
    // Clear() left them.
    for (int i = 0; i < line.size() && i < cells.Count(); ++i) {
        const int expected = i < m_columnKinds.size() ? m_columnKinds[i] : DrawElemText;
        // A cell is filled only when its kind matches its column's. A known kind in the wrong
        // column is passed over silently; an unknown kind is reported.
        if (line[i].kind == 0 && expected == DrawElemText)
            cells.SetText(i, line[i].text);
        else if (line[i].kind == 1 && expected == DrawElemImage)
            cells.SetImage(i, line[i].image);
        else if (line[i].kind != 0 && line[i].kind != 1)
            qv_message("Bad fem elem type (draw)", QString::number(line[i].kind), QString::number(i), kUnit,
                       __LINE__);
    }
}
