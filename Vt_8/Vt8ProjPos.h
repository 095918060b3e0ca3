#pragma once
// A calculation position as the section list shows it: what the position service knows of it and
// the date of its data file.
#include "sections/Lnprdoc.h"
#include "suite/positions/PositionService.h"

#include <QString>

class CVT8ProjPos : public CFileProjPos {
public:
    ~CVT8ProjPos() override = default;

    int m_nState = 0;      // 0 to 3; anything else is kept as 3
    QString m_szUser;      // who holds the position, empty when free
    int m_nAccess = 0;     // 0 free; AtlsrvAccessBatch: batch mark
    QString m_szTitle;
    QString m_szProgram;
    QString m_szPage = QStringLiteral("! NO");
    QString m_szDate;      // date and time of the data file
    qint64 m_nFileTime = 0;

    void SetState(int state) { m_nState = state >= 0 && state <= 3 ? state : 3; }
    // Access, user and (full) title, program, state, page and the file date from the service.
    bool UpdateInfo(bool quick);
    // Everything the record holds; the date is read from fileName in the section folder.
    void CopyInfo(const AtlsrvPosInfo& info, bool full);
    void ReadFileDate(const QString& sectionFolder, const QString& fileName);
};

namespace vt8 {
// The picture of the access column: 3 and 4 cross over, unknown values show picture 0.
int AccessPicture(int access);
}
