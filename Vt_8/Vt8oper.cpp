// The commands of the calculation section on its positions.
#include "Vt_8/Vt8prjdc.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/DocView.h"
#include "sections/SectionHost.h"
#include "suite/positions/Calculation.h"
#include "suite/positions/Naming.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/DdeApi.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Indicator.h"
#include "suite/runtime/Programs.h"
#include "suite/settings/AtIni.h"
#include "suite/settings/EnvTree.h"
#include "suite/settings/SuiteHome.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr char kUnit[] = "Vt_8\\Vt8oper";

// Wraps a path in double quotes only when it contains a blank, so that it stays one word in a
// command line. "C:\My Suite\a.exe" gets quotes, "C:\Suite\a.exe" stays as it is.
QString quoted(const QString& path) { return path.contains(' ') ? '"' + path + '"' : path; }
} // namespace

// One mode covers the whole selection: a single matching program sets the 8 for every position
// passed along. Programs {"ab", "  vx"} without the dialog give 1 + 8 = 9, with the dialog 0 + 8 =
// 8.
int vt8::CalculationMode(const QStringList& programs, bool withDialog)
{
    int mode = withDialog ? 0 : 1;
    for (const QString& program : programs) {
        qsizetype i = 0;
        while (i < program.size() && program[i] == ' ') ++i;
        // The bounds test comes first because a text that is empty or all blanks leaves i at its
        // size. Only a small "v" counts, and only blanks are skipped before it, not tabs.
        if (i < program.size() && program[i] == 'v') {
            mode += 8;
            // Stopping at the first match adds the 8 at most once. A second match would turn 9
            // into 17, which is another mode.
            break;
        }
    }
    return mode;
}

// Looks the program up by its key and starts it with the argument appended unquoted after one
// blank. An argument with blanks of its own therefore has to arrive already quoted.
bool vt8::StartSuiteProgram(const QString& programKey, const QString& argument)
{
    QString path;
    atini_GetProg(path, programKey);
    // Without a configured path the key itself takes its place. That text is not run; it only lets
    // the message name what could not be started.
    const QString commandLine = quoted(path.isEmpty() ? programKey : path) + ' ' + argument;
    // Results up to 31 are failures, the convention of the Windows call WinExec. The empty path is
    // tested first, so nothing is executed for an unknown key.
    if (path.isEmpty() || qv_WinExec(commandLine, 1) <= 31) {
        platform::ShowMessage(5, {commandLine}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    return true;
}

// Returns 1 once the program has been started and 0 on a failure. The focus object and the show
// mode are accepted but have no effect here.
int vt8::protopos_StartPosProtokoll(QObject*, const QString& group, const QString& project, int count,
                                    const QStringList& names, int, int flag)
{
    QString program;
    if (atini_GetProg(program, QString::fromLatin1(CVT8ProjDoc::kProtocolProgramKey)) != 0 || program.isEmpty()) {
        platform::ShowMessage(5, {QString::fromLatin1(CVT8ProjDoc::kProtocolProgramKey)});
        return 0;
    }
    // Names become arguments of another program: only position names pass, and no shell sees them.
    QStringList arguments{group, project, QString::number(flag)};
    // The count is a limit on the names: negative counts as 0, and one above the list's size takes
    // the whole list. With count 2 and three names, the third is neither checked nor passed.
    for (const QString& name : names.mid(0, qMax(0, count))) {
        if (!adnam_check_pos_name(name)) {
            qv_message("Protocol not started: not a position name", name, QString(), kUnit, __LINE__);
            // One bad name cancels the whole start. Nothing has run yet, so there is nothing to
            // undo.
            return 0;
        }
        arguments.append(name);
    }
    if (!suite::startDetached(program, arguments, suite::calculationSectionFolder(group, project))) {
        platform::ShowMessage(5, {quoted(program) + ' ' + arguments.join(' ')});
        return 0;
    }
    return 1;
}

// ---- the document's commands ---------------------------------------------------------------------

void CVT8ProjDoc::RegisterCommands()
{
    auto always = [](CCmdUI& ui) { ui.Enable(true); };
    // Two command ids share one handler, so a menu or toolbar that sends either id gets the same
    // result.
    for (int id : {CmdCalculate, CmdCalculateOld}) {
        OnCommand(id, [this](int) { StartCalculation(false); });
        OnUpdateCommand(id, always);
    }
    for (int id : {CmdCalculateDlg, CmdCalculateDlgOld}) {
        OnCommand(id, [this](int) { StartCalculation(true); });
        OnUpdateCommand(id, always);
    }
    OnCommand(CmdProtocol, [this](int) { OnInputProtocol(false); });
    OnCommand(CmdProtocolDlg, [this](int) { OnInputProtocol(true); });
    for (int id : {CmdPosNew, CmdPosNewOld}) OnCommand(id, [this](int) { OnPosNew(); });
    for (int id : {CmdPosOpen, CmdPosOpenOld}) OnCommand(id, [this](int) { OnPosOpen(); });
    for (int id : {CmdProtocol, CmdProtocolDlg, CmdPosNew, CmdPosNewOld, CmdPosOpen, CmdPosOpenOld, CmdRepair,
                   CmdRefresh})
        OnUpdateCommand(id, always);
    OnCommand(CmdRelease, [this](int) { OnPosRelease(); });
    OnCommand(CmdClearBatch, [this](int) { OnClearBatchMark(); });
    // The state comes from the access bits stored in the rows; the service is not asked each time
    // the menu is updated. It is therefore as current as the last UpdateInfo of those rows.
    OnUpdateCommand(CmdClearBatch, [this](CCmdUI& ui) {
        bool any = false;
        for (CVT8ProjPos* pos : SelectedCalcPositions()) any = any || (pos->m_nAccess & AtlsrvAccessBatch);
        ui.Enable(any);
    });
    OnCommand(CmdClearAllBatch, [this](int) { OnClearAllBatchMarks(); });
    OnUpdateCommand(CmdClearAllBatch, [this](CCmdUI& ui) {
        bool any = false;
        // Walks the whole list, not the selection, and stops at the first mark. The static_cast
        // relies on CreateNewProjPos making every row of this document a CVT8ProjPos.
        for (CProjPos* p = m_pFirstPos; p && !any; p = p->m_pNext)
            any = static_cast<CVT8ProjPos*>(p)->m_nAccess & AtlsrvAccessBatch;
        ui.Enable(any);
    });
    OnCommand(CmdDuplicate, [this](int) { OnDuplicate(); });
    OnUpdateCommand(CmdDuplicate, [this](CCmdUI& ui) { ui.Enable(!SelectedCalcPositions().isEmpty()); });
    OnCommand(CmdRepair, [this](int) { OnRepairProject(); });
    OnCommand(CmdRefresh, [this](int) { RefreshKeepSelection(); });
    OnCommand(CmdPosPlan, [this](int) { PrintPosPlan(true); });
    OnCommand(CmdPosPlanReport, [this](int) { PrintPosPlan(false); });
    for (int id : {CmdPosPlan, CmdPosPlanReport})
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(!SelectedCalcPositions().isEmpty()); });
}

// Returns pointers to rows that the document's list still owns. They must not be kept across a
// refresh, which discards the rows and builds new ones.
QList<CVT8ProjPos*> CVT8ProjDoc::SelectedCalcPositions() const
{
    QList<CVT8ProjPos*> list;
    for (CProjPos* pos : GetSelectedPositions())
        if (auto* calc = dynamic_cast<CVT8ProjPos*>(pos)) list.append(calc);
    return list;
}

int CVT8ProjDoc::CallStartCalculation(const QStringList& names, int mode)
{
    // The section can run without a main frame; the calculation then gets a null window.
    CSectionHostFrame* main = CSectionHost::frame();
    return abenv_StartCalculation(main ? main->windowObject() : nullptr, m_szGroup, m_szProject, int(names.size()),
                                  names, mode);
}

int CVT8ProjDoc::CallStartProtocol(const QStringList& names, int flag)
{
    return vt8::protopos_StartPosProtokoll(nullptr, m_szGroup, m_szProject, int(names.size()), names, 1, flag);
}

bool CVT8ProjDoc::StartSuiteProgram(const QString& programKey, const QString& argument)
{
    return vt8::StartSuiteProgram(programKey, argument);
}

// Collects names and program texts in selection order. The names go to the calculation, while the
// programs serve only to work out the mode.
void CVT8ProjDoc::StartCalculation(bool withDialog)
{
    platform::WaitCursor wait;
    const QList<CVT8ProjPos*> selected = SelectedCalcPositions();
    if (selected.isEmpty()) return;
    QStringList names, programs;
    for (CVT8ProjPos* pos : selected) {
        names.append(pos->m_szName);
        programs.append(pos->m_szProgram);
    }
    CallStartCalculation(names, vt8::CalculationMode(programs, withDialog));
}

// An empty selection does not stop the start, unlike in StartCalculation: the protocol program
// then gets group, project and the flag, with no names after them.
void CVT8ProjDoc::OnInputProtocol(bool withDialog)
{
    QStringList names;
    for (CVT8ProjPos* pos : SelectedCalcPositions()) names.append(pos->m_szName);
    CallStartProtocol(names, withDialog ? 1 : 0);
}

// The data program is started with an empty argument and finds its project and position in these
// settings. They must therefore be written before StartSuiteProgram is called.
void CVT8ProjDoc::WriteStartHandshake(const QString& position, bool newPosition)
{
    const QString section = QStringLiteral("Projekt");
    atini_WriteString(m_szGroup, section, "Gruppe");
    atini_WriteString(m_szProject, section, "Bezeichnung");
    QvProjectRecord record;
    const bool haveInfo = qvproj_GetProjInfo(m_szGroup, m_szProject, record) != 0;
    // Without a project record the title key is left untouched; the other keys are written in
    // either case.
    if (haveInfo) atini_WriteString(record.title, section, "Titel");
    // The project record keeps no position of its own: a new position starts without a name.
    atini_WriteString(newPosition ? QString() : position, section, "Position");
}

void CVT8ProjDoc::OnPosNew()
{
    platform::WaitCursor wait;
    WriteStartHandshake(QString(), true);
    StartSuiteProgram(QString::fromLatin1(kDataProgramKey), QString());
}

// Works on the focused position, not on the selection, and does nothing if no calculation position
// has the focus.
void CVT8ProjDoc::OnPosOpen()
{
    platform::WaitCursor wait;
    auto* pos = dynamic_cast<CVT8ProjPos*>(GetFocusedPosition());
    if (!pos) return;
    AtlsrvPosRequest request = Request(pos->m_szName);
    {
        const suite::AnnouncementBatch batch;   // taken and given back: one change of access
        // Reserving serves as a test: when the service refuses, neither the settings are written
        // nor the program started. The reservation is released again before the start, so the
        // program does not run into it.
        if (atlsrv_PosRequest(AtlsrvReserve, request) != AtlsrvDone) return;
        WriteStartHandshake(pos->m_szName, false);
        atlsrv_PosRequest(AtlsrvRelease, request);
    }
    StartSuiteProgram(QString::fromLatin1(kDataProgramKey), QString());
}

// Asks the service for each row again in the quick form. A row whose query fails keeps its place
// and its view is not told.
void CVT8ProjDoc::UpdateAccessOf(const QList<CVT8ProjPos*>& positions)
{
    for (CVT8ProjPos* pos : positions)
        if (pos->UpdateInfo(true)) UpdateAllViews(nullptr, CDocView::HintPositionChanged, pos);
}

void CVT8ProjDoc::OnPosRelease()
{
    const QList<CVT8ProjPos*> selected = SelectedCalcPositions();
    QStringList names;
    for (CVT8ProjPos* pos : selected) names.append(pos->m_szName);
    // Without a selection the service is not called at all, so a count of 0 is never sent from
    // here.
    if (names.isEmpty()) return;
    atlsrv_FreePositions(m_szGroup, m_szSectionDir, int(names.size()), names);
    UpdateAccessOf(selected);
}

void CVT8ProjDoc::OnClearBatchMark()
{
    const QList<CVT8ProjPos*> selected = SelectedCalcPositions();
    QStringList names;
    for (CVT8ProjPos* pos : selected) names.append(pos->m_szName);
    // This return matters: the same service call with count 0 and no names is how
    // OnClearAllBatchMarks asks for all marks to be cleared.
    if (names.isEmpty()) return;
    atlsrv_ClearStapelLock(m_szGroup, m_szSectionDir, int(names.size()), names);
    UpdateAccessOf(selected);
}

void CVT8ProjDoc::OnClearAllBatchMarks()
{
    // Count 0 with an empty list stands for the whole project, so the marks need not be gathered
    // by name. Every row is then updated, since any of them may have lost its mark.
    atlsrv_ClearStapelLock(m_szGroup, m_szProject, 0, {});
    QList<CVT8ProjPos*> all;
    for (CProjPos* p = m_pFirstPos; p; p = p->m_pNext) all.append(static_cast<CVT8ProjPos*>(p));
    UpdateAccessOf(all);
}

void CVT8ProjDoc::OnDuplicate()
{
    QStringList names;
    // The names are copied before the first duplicate is made, because each duplicate may add a
    // row and change the list. A cancelled or failed one does not stop those after it.
    for (CVT8ProjPos* pos : SelectedCalcPositions()) names.append(pos->m_szName);
    for (const QString& name : names) DuplicatePosition(name);
}

// Copies the data file first, enters it with the service under the new name, and only then adjusts
// the copy's key and companion files. Up to the entry each failure ends with false and no new
// position.
bool CVT8ProjDoc::DuplicatePosition(const QString& name)
{
    AtlsrvPosRequest request = Request(name);
    QString newName = name;
    // The old name is passed in as the starting value of the new one. Without an installed dialog
    // the answer is false and nothing is copied.
    if (!CVT8Ui::instance().AskDuplicateName(name, newName)) return false;
    if (atlsrv_PosRequest(AtlsrvLocate, request) != AtlsrvDone || request.fileName.isEmpty()) {
        qv_message("Position not found: ", name, m_szSectionDir, kUnit, __LINE__);
        return false;
    }
    QString newFile;
    if (!adnam_get_phys_name(m_szSectionDir, newName, 1, newFile)) {
        platform::ShowMessage(61250, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    // The service may leave the folder empty; the file then lies in the section folder. The copy
    // goes into the same folder as its source.
    const QString folder = request.folder.isEmpty() ? m_szSectionDir : request.folder;
    const QString oldPath = QDir(folder).filePath(request.fileName), newPath = QDir(folder).filePath(newFile);
    if (fio_copy(oldPath, newPath) != 0) {
        platform::ShowMessage(41, {request.fileName, folder, newFile}, platform::MsgButtons::Ok,
                              platform::MsgIcon::Stop);
        return false;
    }
    // The located request is used again with only the name and the file changed, so whatever else
    // it holds goes along into the new entry.
    request.position = newName;
    request.fileName = newFile;
    if (atlsrv_PosRequest(AtlsrvEnter, request) != AtlsrvDone) {
        // A copy that no position owns would come back as a position of its own on a repair.
        fio_purge(newPath);
        return false;
    }
    // The copied file still carries the old position's name inside. The key has to match the new
    // entry.
    vt8::WritePosKey(newPath, newName);
    // A position can have two companion files, index 0 and 1, whose names derive from the data
    // file's. One that does not exist is skipped.
    for (int index : {0, 1}) {
        QString from, to;
        if (abenv_GetVEBFileName(oldPath, index, from) && abenv_GetVEBFileName(newPath, index, to)
            && QFileInfo::exists(from))
            fio_copy(from, to);
    }
    // The copy's row shows at once; the service's notification of it finds it there.
    if (!FindPosition(newName)) {
        std::unique_ptr<CProjPos> made = CreateNewProjPos(nullptr);
        auto* copy = static_cast<CVT8ProjPos*>(made.get());
        copy->SetName(newName);
        // The new row holds only a name until the full query fills it. If the query fails, the row
        // is destroyed with its unique_ptr and never reaches the list.
        if (copy->UpdateInfo(false)) {
            AppendPosition(std::move(made));
            UpdateAllViews(nullptr, CDocView::HintRebuild);
        }
    }
    return true;
}

// On entry fileName is the file in the source folder, on return the one the target gave it. False
// means the target keeps nothing of this position.
bool CVT8ProjDoc::CopyCalcPosition(CFileProjDoc& target, const QString& sourceFolder, const QString& name,
                                   QString& fileName)
{
    // Kept because CopyPosFile may change fileName, while the companions' source names still
    // derive from the old one.
    const QString oldFile = fileName;
    if (!target.CopyPosFile(sourceFolder, name, fileName)) return false;
    for (int index : {0, 1}) {
        QString from, to;
        // The conditions run in order, and the copy is tried only for a companion that exists. A
        // position without results thus copies successfully, while a failed copy enters the block.
        if (abenv_GetVEBFileName(QDir(sourceFolder).filePath(oldFile), index, from)
            && abenv_GetVEBFileName(QDir(target.m_szSectionDir).filePath(fileName), index, to)
            && QFileInfo::exists(from) && fio_copy(from, to) != 0) {
            // A position without its results is no copy of it (a full disk, for one).
            qv_message("Failed copy to: ", target.m_szSectionDir, QFileInfo(to).fileName(), kUnit, __LINE__);
            // Takes back the data file and both companions, including one already copied in the
            // first pass.
            target.RemoveCopiedFiles(fileName);
            return false;
        }
    }
    return true;
}

void CVT8ProjDoc::RemoveCopiedFiles(const QString& fileName)
{
    // Without a file name there is nothing to derive the companions from, and the purge would get
    // the bare folder.
    if (fileName.isEmpty()) return;
    qv_fio_purge(m_szSectionDir, fileName);
    for (int index : {0, 1}) {
        QString companion;
        // The companion's name is derived from a bare file name here, so it has no folder, and the
        // purge takes the folder separately.
        if (abenv_GetVEBFileName(fileName, index, companion)) qv_fio_purge(m_szSectionDir, companion);
    }
}

void CVT8ProjDoc::OnRepairProject()
{
    if (platform::ShowMessage(61259, {}, platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation)
        != platform::IdYes)
        return;
    RepairProject();
}

// Has the service rebuild the list while a callback drives the progress window. The list is read
// again whether or not the repair succeeded, as the rows may no longer match it.
bool CVT8ProjDoc::RepairProject()
{
    struct Progress {
        IndicatorHandle window = 0;
        QObject* main = nullptr;
        QString caption;
    } context;
    if (CSectionHostFrame* main = CSectionHost::frame()) context.main = main->windowObject();
    context.caption = platform::messageText(61242);
    // The lambda captures nothing, so it can be passed as a plain function pointer; its state
    // comes back through data. A positive value opens the window with that total, -1 advances it,
    // -2 closes it. The calls 3, -1, -1, -1, -2 show a complete run of three steps. Anything out
    // of turn, such as -1 before the window is open, is only logged.
    auto callback = [](int value, void* data) {
        auto* progress = static_cast<Progress*>(data);
        if (value > 0 && !progress->window) {
            progress->window = indicator_OpenProgress(progress->main, value, progress->caption);
        } else if (value == -1 && progress->window) {
            indicator_Inc1(progress->window);
        } else if (value == -2 && progress->window) {
            indicator_Close(progress->window);
            progress->window = 0;
        } else {
            qv_message("Wrong call", QString::number(value), QString(), kUnit, __LINE__);
        }
    };
    const bool done = atlsrv_RepairProject(m_szGroup, m_szSectionDir, callback, &context) != 0;
    // Closes the window if the repair ended without sending -2.
    if (context.window) indicator_Close(context.window);
    RefreshKeepSelection();
    return done;
}
