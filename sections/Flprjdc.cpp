/*
 * Holds the section's positions as a linked chain in a stored order, renames them and copies
 * position files into the section folder. Sorting and dragging share one path: the chain is read
 * into a list of pointers, arranged, emptied and refilled, after which the views are rebuilt and
 * the change is reported. Sorting by page or date asks virtual methods for the values, which the
 * base versions leave blank or zero.
 */
#include "sections/Flprjdc.h"

#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "sections/DocView.h"
#include "sections/PositionSort.h"
#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "suite/positions/Naming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {
constexpr char kUnit[] = "Flprjdc";
}

CFileProjDoc::CFileProjDoc(const QString& listFile)
{
    if (listFile.isEmpty())
        qv_message("CFileProjDoc must be constructed with proj filename", QString(), QString(), kUnit, __LINE__);
    else
        m_szListFile = sections::boundedText(listFile, kListFileChars);
}

bool CFileProjDoc::RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                                  QString& outName, CProjPos*& outPosition)
{
    outPosition = position;
    // The results get the old state first, so a refused rename hands back the present name and
    // record; without a record, oldText comes back.
    outName = position ? position->m_szName : oldText;
    if (!position) return false;
    const CRecordHold hold(this);
    if (!IsPositionFree(position)) {
        platform::ShowMessage(10, {outName});
        return false;
    }
    // The comparison is case-sensitive and skips the record itself: with positions A and B,
    // renaming A to B is refused here, while A to b or to A passes.
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext)
        if (pos != position && pos->m_szName == newName) {
            platform::ShowMessage(11, {newName});
            return false;
        }
    position->SetName(newName);
    OnPositionsChanged(true, false);
    return CLinProjDoc::RenamePosition(index, oldText, position, newName, outName, outPosition);
}

int CFileProjDoc::CopyPosFile(const QString& sourceFolder, const QString& name, QString& fileName)
{
    if (fileName.isEmpty() || fio_test_filename(fileName) != 0) {
        qv_message("Failed copy from: ", sourceFolder, fileName, kUnit, __LINE__);
        qv_message("Failed copy to: ", m_szSectionDir, name, kUnit, __LINE__);
        return 0;
    }
    const QDir folder(m_szSectionDir);
    // The copy is made under a private name and linked in without replacing: between the naming
    // service's answer and the rename another program may have taken that name.
    const QString copy = folder.filePath(QString(".#dossier-copy-%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
    // Each round asks for a name again, as the last one may be taken by now. fileName changes only
    // once the rename has succeeded, so after a failure it still names the source file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString target;
        if (!adnam_get_phys_name(m_szSectionDir, name, 1, target)) {
            qv_message("Bad adnam_get_phys_name call", m_szSectionDir, name, kUnit, __LINE__);
            return 0;
        }
        if (fio_copy(QDir(sourceFolder).filePath(fileName), copy) != 0) {
            fio_purge(copy);
            qv_message("Failed copy from: ", sourceFolder, fileName, kUnit, __LINE__);
            qv_message("Failed copy to: ", m_szSectionDir, target, kUnit, __LINE__);
            return 0;
        }
        if (fio_rename(copy, folder.filePath(target)) == 0) {
            fileName = target;
            return 1;
        }
        // A target that exists now means the name was lost to someone else, so another round is
        // worth trying; any other rename failure ends the loop.
        const bool taken = QFileInfo::exists(folder.filePath(target));
        fio_purge(copy);
        if (!taken) break;
    }
    qv_message("Failed copy to: ", m_szSectionDir, name, kUnit, __LINE__);
    return 0;
}

void CFileProjDoc::RemoveCopiedFiles(const QString& fileName)
{
    // For an empty name filePath gives the section folder itself, which must not reach fio_purge.
    if (!fileName.isEmpty()) fio_purge(QDir(m_szSectionDir).filePath(fileName));
}

bool CFileProjDoc::CopyCalcPosition(CFileProjDoc&, const QString& sourceFolder, const QString& name, QString&)
{
    qv_message("Override CFileProjDoc::CopyCalcPosition", sourceFolder, name, kUnit, __LINE__);
    return false;
}

QString CFileProjDoc::GetSortPageText(const CProjPos*) const { return QString(); }
// With 0 for both records neither is less, so sorting by date keeps the order when ascending and
// turns it round when descending.
qint64 CFileProjDoc::GetSortFileTime(const CProjPos*) const { return 0; }

void CFileProjDoc::ApplyRowOrder(const QList<CProjPos*>& rows)
{
    platform::WaitCursor wait;
    QList<CProjPos*> all;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) all.append(pos);
    const QSet<CProjPos*> mine(all.cbegin(), all.cend());
    QList<CProjPos*> order;
    QSet<CProjPos*> taken;
    // Null, foreign and repeated rows are skipped. List A B C D with rows C, A, C gives C A here
    // and C A B D after the next loop. A repeat let through would give one record two owners.
    for (CProjPos* pos : rows)
        if (pos && mine.contains(pos) && !taken.contains(pos)) {
            order.append(pos);
            taken.insert(pos);
        }
    // A record that no row shows must not drop out of the list.
    for (CProjPos* pos : all)
        if (!taken.contains(pos)) order.append(pos);
    // The records must outlive this call, since the raw pointers in order are wrapped as owners
    // again right after it.
    SetPositionChain(nullptr);
    for (CProjPos* pos : order) AppendPosition(std::unique_ptr<CProjPos>(pos));
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    OnPositionsChanged(true, true);
}

void CFileProjDoc::SortPositions(int key, bool descending)
{
    platform::WaitCursor wait;
    QList<CProjPos*> order;
    for (CProjPos* pos = m_pFirstPos; pos; pos = pos->m_pNext) order.append(pos);
    auto less = [this, key](const CProjPos* a, const CProjPos* b) {
        switch (key) {
        case SortByName:
            return sections::CompareNoCase(a->m_szName, b->m_szName) < 0;
        case SortByPage:
            return sections::CompareDesignations(GetSortPageText(a), GetSortPageText(b)) < 0;
        case SortByDate:
            return GetSortFileTime(a) < GetSortFileTime(b);
        default:
            return sections::CompareDesignations(a->m_szName, b->m_szName) < 0;
        }
    };
    std::stable_sort(order.begin(), order.end(), less);
    // Reversing also turns round equal records: dates A 5, B 3, C 5 give B A C ascending and C A B
    // descending.
    if (descending) std::reverse(order.begin(), order.end());
    SetPositionChain(nullptr);
    for (CProjPos* pos : order) AppendPosition(std::unique_ptr<CProjPos>(pos));
    UpdateAllViews(nullptr, CDocView::HintRebuild);
    OnPositionsChanged(true, true);
}
