#pragma once
// The position properties (F2 of the calculation view): new name, start page and title of one
// position. The position stays reserved at the position service while the properties are open;
// when somebody else holds it nothing can be changed. The dialog (Vt_8/ui/PosProp8Dlg.h) shows
// this state and hands every change of its fields to it.
#include "suite/positions/PositionService.h"

#include <QString>

class CVT8ProjDoc;
class CVT8ProjPos;

class CVT8PosProp {
public:
    enum { IdName = 1059, IdPage = 1057, IdTitle = 1056, IdInUse = 1060 };

    // Reserves the position (or learns who holds it).
    CVT8PosProp(CVT8ProjDoc& document, CVT8ProjPos& position);
    ~CVT8PosProp();   // gives the reservation back
    CVT8PosProp(const CVT8PosProp&) = delete;
    CVT8PosProp& operator=(const CVT8PosProp&) = delete;

    bool IsReserved() const { return m_bReserved; }
    QString Caption() const;      // "Переименовать позицию <name>"
    QString InUseText() const;    // who holds it
    bool OkEnabled() const { return m_bNameOk && m_bPageOk; }

    // Each change of a field: the text it should show afterwards (shortened by a check).
    QString NameEdited(const QString& text);
    QString PageEdited(const QString& text);
    QString TitleEdited(const QString& text);

    // OK: true when the dialog may close.
    bool OnOK(const QString& name, const QString& page, const QString& title);

    QString m_strName, m_strPage, m_strTitle;            // the values when it opened

private:
    CVT8ProjDoc& m_doc;
    CVT8ProjPos& m_pos;
    AtlsrvPosRequest m_request;
    AtlsrvPosInfo m_info;
    bool m_bReserved = false;
    bool m_bNameOk = true;
    bool m_bPageOk = true;
};
