/*
 * Carries out copying, moving and deleting of selected models between two finite-element
 * documents. The answers of the target and delete dialogs are kept in the placer and steer the
 * work done afterwards on each model. A transfer checks the target and its free space, lets the
 * library replace the files, and only then exchanges the record in the target's list.
 */
#include "fem/Femplace.h"

#include "base/Diagnostics.h"
#include "fem/Femdoc.h"
#include "platform/MessageService.h"
#include "sections/DocView.h"

#include <QFileInfo>
#include <QPointer>

#include <sys/statvfs.h>

namespace {
constexpr char kUnit[] = "Femplace";

// The bytes free for this user in folder's file system; -1 when unknown.
qint64 freeBytes(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return -1;
    // Blocks open to ordinary users times the block size: 1000 blocks of 4096 bytes give 4096000.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}
} // namespace

// Asks for a target folder only when no target view is given. The move flag and the scope are
// stored for TransferPos and DeleteOnePos.
int CFemPlacer::ChooseTarget(quint32 typeMask, bool move, bool haveTargetView, int& type, QString& group,
                             QString& project, QString& folder)
{
    m_bMoving = move;
    bool all = true;
    const int answer = CFemUi::instance().ChooseCopyTarget(SourceView(), typeMask, move, !haveTargetView, type, group,
                                                           project, folder, all);
    m_bAllData = all ? 1 : 0;
    return answer;
}

// The argument picks only the question's title; the user's answer decides the scope. An unknown
// answer is logged and counts as cancel.
bool CFemPlacer::ConfirmDelete(bool all)
{
    const CLinProjDoc* source = SourceDocument();
    if (!source) return false;
    const int answer =
        CFemUi::instance().AskDelete(SourceView(), platform::messageText(all ? 52 : 51), source->GetTitle());
    switch (answer) {
    case 23: m_bAllData = 1; return true;
    case 24: m_bAllData = 0; return true;
    case platform::IdCancel: return false;
    default: qv_message("Bad DoModal return value", QString::number(answer), QString(), kUnit, __LINE__); return false;
    }
}

bool CFemPlacer::TransferPos(CLinProjDoc* source, CLinProjDoc* target, CProjPos* position)
{
    auto* from = qobject_cast<CFemProjDoc*>(source);
    auto* to = qobject_cast<CFemProjDoc*>(target);
    if (!from || !to) return CPlacer::TransferPos(source, target, position);
    // After a cancelled copy the remaining models of the run are refused as well.
    if (m_bCancelled) return false;
    const QString name = position->m_szName;
    CProjPos* existing = to->FindPosition(name);
    if (existing && !to->IsPositionFree(existing)) {
        platform::ShowMessage(12, {name});
        return false;
    }
    const qint64 needed = dsfe_GetPositionSize(from->m_szSectionDir, name, m_bAllData);
    const qint64 free = freeBytes(to->m_szSectionDir);
    // An unknown free space (-1) does not stop the copy; the library call then reports any
    // failure.
    if (free >= 0 && needed > free) {
        qv_message("Not enough space for the copy:", to->m_szSectionDir, name, kUnit, __LINE__);
        platform::ShowMessage(13, {name, from->m_szSectionDir, to->m_szSectionDir});
        return false;
    }
    // Byte progress of a copy with results, which the user may cancel.
    FemProgress report;
    const bool withProgress = m_bAllData && needed > 0;
    if (withProgress) {
        CFemUi::instance().OpenCopyProgress(SourceView(), name, needed);
        report = [this](qint64 bytes) {
            if (!CFemUi::instance().CopyProgress(bytes)) m_bCancelled = true;
            return !m_bCancelled;
        };
    }
    // The target's model of that name goes only once the new one is whole.
    const int done = dsfe_ReplacePosition(from->m_szSectionDir, name, to->m_szSectionDir, name, m_bAllData, report);
    // Closed on success and failure alike, and before a message is shown.
    if (withProgress) CFemUi::instance().CloseCopyProgress();
    if (!done) {
        if (!m_bCancelled) platform::ShowMessage(13, {name, from->m_szSectionDir, to->m_szSectionDir});
        return false;
    }
    // Looked up again, since the list may have changed while the copy reported progress. The
    // qualified call removes only the old record; the document's own override would delete the
    // files just copied.
    if (CProjPos* old = to->FindPosition(name)) to->CLinProjDoc::DeletePosition(old);
    std::unique_ptr<CProjPos> record = to->CreateNewProjPos(position);
    record->SetName(name);
    if (auto* made = dynamic_cast<CDirProjPos*>(record.get())) {
        // Asks the library for the name on disk, as the extension may be in any letter case.
        made->m_szFileName = dsfe_DescriptorName(to->m_szSectionDir, name);
        made->m_nFileTime = QFileInfo(to->m_szSectionDir + '/' + made->m_szFileName).lastModified().toSecsSinceEpoch();
    }
    to->AppendPosition(std::move(record));
    return true;
}

// Sets the scope that the document's DeletePosition uses up. A move always removes the whole
// source model.
void CFemPlacer::DeleteOnePos(CLinProjDoc* document, CProjPos* position)
{
    const QString name = position->m_szName;
    auto* fem = qobject_cast<CFemProjDoc*>(document);
    if (fem) fem->SetDeleteScope(m_bMoving || m_bAllData);
    if (document->IsPositionFree(position))
        document->DeletePosition(position);
    else
        platform::ShowMessage(12, {name});
    // Needed when the position was in use: DeletePosition did not run and the scope would still be
    // set.
    if (fem) fem->m_nDeleteScope = 0;
}
