/*
 * Brings a calculation position up to date from the position service and its data file. UpdateInfo
 * asks by group, project and name, then passes the record to CopyInfo. A quick update changes only
 * access and user, while a full one also has ReadFileDate set the file's time.
 */
#include "Vt_8/Vt8ProjPos.h"

#include "suite/runtime/Clock.h"

#include <QFileInfo>

int vt8::AccessPicture(int access)
{
    switch (access) {
    case 0: case 1: case 2: case 5: return access;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
    }
}

void CVT8ProjPos::CopyInfo(const AtlsrvPosInfo& info, bool full)
{
    m_nAccess = info.access;
    m_szUser = info.user;
    if (!full) return;
    m_szTitle = info.title;
    m_szProgram = info.program;
    SetState(info.state);
    m_szPage = info.page;
}

void CVT8ProjPos::ReadFileDate(const QString& sectionFolder, const QString& fileName)
{
    // With no file name or no such file, the earlier date and time stay as they were.
    if (fileName.isEmpty()) return;
    const QFileInfo file(sectionFolder + '/' + fileName);
    if (!file.exists()) return;
    m_nFileTime = file.lastModified().toSecsSinceEpoch();
    // Time 0 means "now" to the clock functions; a file never carries it.
    const std::time_t time = std::time_t(m_nFileTime ? m_nFileTime : 1);
    m_szDate = clock_date(time, 2) + ' ' + clock_time(time, 2);
}

bool CVT8ProjPos::UpdateInfo(bool quick)
{
    if (!m_pDoc) return false;
    AtlsrvPosInfo info;
    info.name = m_szName;
    QString fileName;
    if (!atlsrv_GetPosInfo_Ex(m_pDoc->m_szGroup, m_pDoc->m_szProject, info, quick ? 0 : 1, fileName)) return false;
    CopyInfo(info, !quick);
    if (!quick) ReadFileDate(m_pDoc->m_szSectionDir, fileName);
    return true;
}
