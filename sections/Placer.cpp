/*
 * Carries out copy, move and delete for list sections. Copy finds a target, lets OverwriteCheck
 * thin out the names, transfers the rest one at a time and, for a move, passes the names that
 * arrived to DeleteList. Names rather than record pointers travel between these steps, and
 * documents are held in QPointer and tested again, because a dialog's event loop can close a
 * section or rebuild its list. TransferPos handles pairs of CDirProjDoc or of CFileProjDoc
 * sections. Questions beyond message boxes go through one replaceable CPlacerUi shared by the
 * placers.
 */
#include "sections/Placer.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/Dirprjdc.h"
#include "sections/DocView.h"
#include "sections/Flprjdc.h"
#include "sections/SectionHost.h"
#include "suite/positions/PositionService.h"
#include "suite/projects/ProjectServices.h"
#include "suite/runtime/FileIO.h"
#include "suite/runtime/Indicator.h"

#include <QDir>
#include <QPointer>
#include <typeinfo>

namespace {
constexpr char kUnit[] = "Placer";
constexpr int kOldCalcType = 2;

std::unique_ptr<CPlacerUi>& placerUi()
{
    // Built on first use, so setInstance and instance can be called in either order.
    static std::unique_ptr<CPlacerUi> ui = std::make_unique<CPlacerUi>();
    return ui;
}

void copyFailed(const QString& name, const CLinProjDoc* source, const CLinProjDoc* target)
{
    platform::ShowMessage(13, {name, source->m_szSectionDir, target->m_szSectionDir});
}
} // namespace

// ---- what the user is asked --------------------------------------------------------------------

int CPlacerUi::ChooseTarget(CDocView*, quint32, bool, int&, QString&, QString&, QString&) { return platform::IdCancel; }
int CPlacerUi::AskOverwrite(CDocView*, const QString&, const QString&) { return platform::IdCancel; }

CPlacerUi& CPlacerUi::instance() { return *placerUi(); }

void CPlacerUi::setInstance(std::unique_ptr<CPlacerUi> ui)
{
    // The previous object is destroyed here, so a reference obtained from instance() must not be
    // kept across this call.
    placerUi() = ui ? std::move(ui) : std::make_unique<CPlacerUi>();
}

int COverwriteQuestion::Ask(const QString& name)
{
    if (m_bAll) return platform::IdOk;
    const int answer = CPlacerUi::instance().AskOverwrite(m_pSourceView, m_strTargetTitle, name);
    // Only IdOk is remembered. After IdYes or IdNo the next existing name is asked about again.
    if (answer == platform::IdOk) m_bAll = true;
    return answer;
}

// ---- the placer ----------------------------------------------------------------------------------

CPlacer::CPlacer(CDocView* sourceView, CDocView* targetView) : m_pSourceView(sourceView), m_pTargetView(targetView) {}

CPlacer::~CPlacer() = default;

CLinProjDoc* CPlacer::SourceDocument() const
{
    return m_pSourceView ? qobject_cast<CLinProjDoc*>(m_pSourceView->GetDocument()) : nullptr;
}

bool CPlacer::RunCommand(int id)
{
    switch (id) {
    // True means that the id was recognised, not that something was copied; a cancelled command
    // answers true as well.
    case CopyCmd: CopySelected(); return true;
    case CopyAllCmd: CopyAll(); return true;
    case MoveCmd: MoveSelected(); return true;
    case MoveAllCmd: MoveAll(); return true;
    case DeleteCmd: DeleteSelected(); return true;
    case DeleteAllCmd: DeleteAll(); return true;
    default: return false;
    }
}

bool CPlacer::IsCommandEnabled(int id, const CDocView& view)
{
    if (id == CopyAllCmd || id == MoveAllCmd || id == DeleteAllCmd) return true;
    return !view.SelectedRows().isEmpty();
}

int CPlacer::ChooseTarget(quint32 typeMask, bool move, bool haveTargetView, int& type, QString& group,
                          QString& project, QString& folder)
{
    // Positions dropped onto a window already have their target: the proposal is left unchanged
    // and counts as the choice.
    if (haveTargetView) return platform::IdOk;
    return CPlacerUi::instance().ChooseTarget(m_pSourceView, typeMask, move, type, group, project, folder);
}

bool CPlacer::ConfirmDelete(bool all)
{
    const CLinProjDoc* source = SourceDocument();
    if (!source) return false;
    // Any answer other than Yes leaves the positions alone.
    return platform::ShowMessage(all ? 22 : 53, {source->GetTitle()}, platform::MsgButtons::YesNo,
                                 platform::MsgIcon::Question)
           == platform::IdYes;
}

void CPlacer::DeleteOnePos(CLinProjDoc* document, CProjPos* position)
{
    const QString name = position->m_szName;   // the message below outlives the record
    if (document->IsPositionFree(position))
        document->DeletePosition(position);
    else
        platform::ShowMessage(12, {name});
}

bool CPlacer::TransferPos(CLinProjDoc* source, CLinProjDoc* target, CProjPos* position)
{
    const QString name = position->m_szName;
    // Both documents must have exactly the same class. That makes the static_casts of target below
    // valid, once the dynamic_cast has shown what source is.
    if (typeid(*source) == typeid(*target)) {
        if (dynamic_cast<CDirProjDoc*>(source)) {
            auto* targetDir = static_cast<CDirProjDoc*>(target);
            // The target's position of that name is replaced only by a complete copy.
            if (!targetDir->ReplacePosFiles(name, name, source->m_szSectionDir)) {
                copyFailed(name, source, target);
                return false;
            }
            // Its files are the new ones now: only the old record goes.
            if (CProjPos* old = target->FindPosition(name)) target->CLinProjDoc::DeletePosition(old);
            std::unique_ptr<CProjPos> record = target->CreateNewProjPos(position);
            record->SetName(name);
            auto* made = dynamic_cast<CDirProjPos*>(record.get());
            const auto* from = dynamic_cast<const CDirProjPos*>(position);
            // The file name and time are taken over from the source record, and only when both
            // records are directory positions.
            if (made && from) {
                made->m_szFileName = from->m_szFileName;
                made->m_nFileTime = from->m_nFileTime;
            }
            target->AppendPosition(std::move(record));
            return true;
        }
        if (auto* sourceFile = dynamic_cast<CFileProjDoc*>(source)) {
            auto* targetFile = static_cast<CFileProjDoc*>(target);
            AtlsrvPosRequest request;
            request.group = source->m_szGroup;
            request.project = source->m_szProject;
            request.position = name;
            QString fileName;
            // The request works in both directions: folder and fileName are not set here but are
            // read from it once the position has been located.
            bool copied = atlsrv_PosRequest(AtlsrvLocate, request) == AtlsrvDone;
            if (copied) {
                fileName = request.fileName;
                // The copy gets a file name of its own in the target, so the old position is
                // untouched until it succeeded.
                copied = sourceFile->CopyCalcPosition(*targetFile, request.folder, name, fileName);
            }
            if (!copied) {
                copyFailed(name, source, target);
                return false;
            }
            if (CProjPos* old = target->FindPosition(name)) target->DeletePosition(old);
            // The same request is reused for the target. The position name stays, while group,
            // project, folder and the file name given to the copy replace the source's values.
            request.group = target->m_szGroup;
            request.project = target->m_szProject;
            request.folder = target->m_szSectionDir;
            request.fileName = fileName;
            if (atlsrv_PosRequest(AtlsrvEnter, request) != AtlsrvDone) {
                // Without an entry the copied files would belong to no position, so they are
                // removed again.
                targetFile->RemoveCopiedFiles(fileName);
                copyFailed(name, source, target);
                return false;
            }
            // Looked up once more after the entry was made; a record is appended only if the list
            // does not have that name by now.
            if (!target->FindPosition(name)) {
                std::unique_ptr<CProjPos> record = target->CreateNewProjPos(position);
                record->SetName(name);
                target->AppendPosition(std::move(record));
            }
            return true;
        }
    }
    // Reached when the classes differ or when they are the same but neither of the two supported
    // kinds. False keeps the name out of the copied list, so a move does not delete it.
    qv_message("Unknown copy pair :", source->metaObject()->className(), target->metaObject()->className(), kUnit,
               __LINE__);
    return false;
}

QStringList CPlacer::Positions(bool all) const
{
    QStringList names;
    if (!m_pSourceView) return names;
    CPosListModel* model = m_pSourceView->model();
    QList<int> rows;
    if (all)
        for (int row = 0; row < model->rowCount(); ++row) rows.append(row);
    else
        rows = m_pSourceView->SelectedRows();
    // Rows without a record are skipped, so the result can be shorter than the selection.
    for (int row : rows)
        if (CProjPos* pos = model->RecordAt(row)) names.append(pos->m_szName);
    return names;
}

CLinProjDoc* CPlacer::FindTargetDocument(bool move)
{
    QPointer<CLinProjDoc> source = SourceDocument();
    if (!source) return nullptr;
    int type = source->GetSectionType();
    // A section of type 2 may also be copied to type 1, giving the mask 1 | 2 = 3; other sections
    // offer only their own type. The mask comes from the source, even when a target view supplies
    // the proposal below.
    const quint32 mask = type == kOldCalcType ? 1u | 2u : quint32(type);
    const CProjDoc* proposal = source;
    if (m_pTargetView && m_pTargetView->GetDocument()) proposal = m_pTargetView->GetDocument();
    type = proposal->GetSectionType();
    QString group = proposal->m_szGroup;
    QString project = proposal->m_szProject;
    QString folder = proposal->m_szSectionDir;
    if (ChooseTarget(mask, move, m_pTargetView != nullptr, type, group, project, folder) != platform::IdOk)
        return nullptr;
    CSectionHost* host = CSectionHost::instance();
    // The source is tested again because it may have been closed while the target was being
    // chosen, and once more after the section has been opened.
    if (!host || !source) return nullptr;
    auto* target = qobject_cast<CLinProjDoc*>(host->OpenProjectSection(type, folder, project, group));
    if (!target || !source) return nullptr;
    // Source and target in one folder would make each position overwrite itself, so this is
    // refused with a message.
    if (sections::sameFolder(target->m_szSectionDir, source->m_szSectionDir)) {
        platform::ShowMessage(21);
        return nullptr;
    }
    return target;
}

bool CPlacer::OverwriteCheck(CLinProjDoc* targetDoc, QStringList& names)
{
    QPointer<CLinProjDoc> source = SourceDocument();
    QPointer<CLinProjDoc> target = targetDoc;
    COverwriteQuestion question(m_pSourceView, target->GetTitle());
    QStringList kept;
    for (const QString& name : names) {
        if (!target->FindPosition(name)) {
            kept.append(name);
            continue;
        }
        const int answer = question.Ask(name);
        // The question may have run an event loop in which either document was closed; the answer
        // is of no use then.
        if (!source || !target) return false;
        switch (answer) {
        case platform::IdYes:
        case platform::IdOk: {
            // Looked up after the answer, as the record may have changed or gone meanwhile. The
            // check for a free position also runs when the answer was for all: a position in use
            // is reported and dropped, and the others go on.
            CProjPos* existing = target->FindPosition(name);
            if (existing && !target->IsPositionFree(existing))
                platform::ShowMessage(24, {name});
            else
                kept.append(name);
            break;
        }
        case platform::IdNo:
            break;
        case platform::IdCancel:
            // Cancelling gives up the whole transfer, including names accepted before. With A new
            // and B existing, No at B still copies A, but Cancel at B copies nothing.
            names.clear();
            return false;
        default:
            qv_message("Unknown result", QString::number(answer), name, kUnit, __LINE__);
            kept.append(name);
            break;
        }
    }
    names = kept;
    return true;
}

QStringList CPlacer::TransferList(CLinProjDoc* targetDoc, QStringList names)
{
    QStringList copied;
    QPointer<CLinProjDoc> source = SourceDocument();
    QPointer<CLinProjDoc> target = targetDoc;
    if (!source || !target || !OverwriteCheck(target, names) || names.isEmpty()) return copied;

    platform::WaitCursor wait;
    const IndicatorHandle progress =
        indicator_OpenProgress(m_pSourceView, int(names.size()), platform::messageText(23));
    for (const QString& name : names) {
        // Leaving the loop early still passes through the flush and the closing of the indicator
        // below, and the names copied so far are returned.
        if (!source || !target) break;
        CProjPos* position = source->FindPosition(name);
        // A name that is no longer in the source is skipped, yet the indicator advances, since its
        // total was taken from the full list.
        if (position && TransferPos(source, target, position)) copied.append(name);
        indicator_Inc1(progress);
    }
    qv_fio_flush();
    indicator_Close(progress);
    wait.restore();
    return copied;
}

void CPlacer::DeleteList(const QStringList& names)
{
    QPointer<CLinProjDoc> source = SourceDocument();
    if (!source) return;
    platform::WaitCursor wait;
    const IndicatorHandle progress =
        indicator_OpenProgress(m_pSourceView, int(names.size()), platform::messageText(20));
    for (const QString& name : names) {
        if (!source) break;
        if (CProjPos* position = source->FindPosition(name)) DeleteOnePos(source, position);
        indicator_Inc1(progress);
    }
    indicator_Close(progress);
    qv_fio_flush();
    // The views are rebuilt once after the loop rather than after each deletion, provided the
    // source is still open.
    if (source) {
        source->UpdateAllViews(nullptr, CDocView::HintRebuild);
        source->OnPositionsChanged(true, false);
    }
    wait.restore();
}

void CPlacer::Copy(bool all, bool move)
{
    // Nothing to copy means no target dialog.
    if (Positions(all).isEmpty()) return;
    // This hold and the one on the target last until the function returns, so they span the
    // transfer, the deletions of a move and the refresh.
    const CRecordHold sourceHold(SourceDocument());
    QPointer<CLinProjDoc> target = FindTargetDocument(move);
    if (!target) return;
    const CRecordHold targetHold(target.data());
    // Taken after the target was chosen: the browser's event loop may have changed the list.
    const QStringList copied = TransferList(target, Positions(all));
    // Only names that arrived are deleted. If A, B and C are moved and B fails, A and C go and B
    // stays in the source; a copied position that is not free stays there too.
    if (move && !copied.isEmpty()) DeleteList(copied);
    if (target) {
        target->UpdateAllViews(nullptr, CDocView::HintRebuild);
        target->OnPositionsChanged(true, false);
    }
}

void CPlacer::Delete(bool all)
{
    if (Positions(all).isEmpty()) return;
    const CRecordHold hold(SourceDocument());
    if (!ConfirmDelete(all)) return;
    // The names are read again after the question, so the deletion works on the list as it stands
    // then.
    DeleteList(Positions(all));
}
