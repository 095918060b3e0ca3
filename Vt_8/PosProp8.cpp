/*
 * Holds the reservation of one position while its name, start page and title are edited. The
 * constructor copies the present values and tries to reserve; the destructor gives the reservation
 * back. The Edited methods check text as it is typed and return what the field should show. OnOK
 * compares with the copied values, checks a changed name and title again, and then passes the
 * changes to the position service and, for name and title, the position file. Without a
 * reservation it changes nothing, and InUseText names the user from the last information read.
 */
#include "Vt_8/PosProp8.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/SectionHost.h"
#include "suite/positions/Naming.h"
#include "suite/settings/EnvTree.h"
#include "Vt_8/Vt8prjdc.h"

#include <QCoreApplication>
#include <QDir>

namespace {
constexpr char kUnit[] = "VT_8\\PosProp8";
constexpr int kNameChars = 255, kPageChars = 79, kTitleChars = 255;
constexpr int kReserveAttempts = 50;   // a holder that comes and goes does not keep us here for ever
} // namespace

CVT8PosProp::CVT8PosProp(CVT8ProjDoc& document, CVT8ProjPos& position) : m_doc(document), m_pos(position)
{
    m_request.group = document.m_szGroup;
    m_request.project = document.m_szProject;
    m_request.position = position.m_szName;
    m_strName = position.m_szName;
    m_strPage = position.m_szPage;
    m_strTitle = position.m_szTitle;
    for (int attempt = 0; attempt < kReserveAttempts; ++attempt) {
        // The information is read anew on each attempt: an in-use answer means the position was
        // taken after the previous reading, and the next one can show the holder. When the
        // attempts run out, m_bReserved stays false.
        m_info = AtlsrvPosInfo();
        m_info.name = position.m_szName;
        atlsrv_GetPosInfo(m_request.group, m_request.project, m_info);
        // Reserved or being calculated: held by somebody. A batch mark alone is no holder.
        if (m_info.access & ~AtlsrvAccessBatch) return;
        const int answer = atlsrv_PosRequest(AtlsrvReserve, m_request);
        if (answer == AtlsrvDone) {
            m_bReserved = true;
            return;
        }
        if (answer != AtlsrvInUse) {
            qv_message("Failed atlsrv_PosRequest", m_request.group, m_request.project, kUnit, __LINE__);
            return;
        }
        if (CSectionHostFrame* main = CSectionHost::frame()) main->activateWindow();
    }
}

CVT8PosProp::~CVT8PosProp()
{
    // Gives back only a reservation made by this object, under the name that OnOK keeps current in
    // m_request.
    if (m_bReserved) atlsrv_PosRequest(AtlsrvRelease, m_request);
}

QString CVT8PosProp::Caption() const
{
    return platform::fillPlaceholders(QCoreApplication::translate("PosProp8", "Переименовать позицию %s"), {m_strName});
}

QString CVT8PosProp::InUseText() const
{
    return platform::fillPlaceholders(QCoreApplication::translate("PosProp8", "В данный момент с позицией работает %s! Попробуйте попозже."),
                                      {m_info.user});
}

QString CVT8PosProp::NameEdited(const QString& text)
{
    QString name = text.left(kNameChars);
    const int answer = adnam_check_pos_name_ex(name);
    if (answer == -1) platform::ShowMessage(61260, {}, platform::MsgButtons::Ok, platform::MsgIcon::None);
    if (answer == -3) platform::ShowMessage(61262, {}, platform::MsgButtons::Ok, platform::MsgIcon::None);
    // Answer -1 still counts as a good name, because the text returned for the field is the one
    // the check cut.
    m_bNameOk = answer != -2 && answer != -3;
    return answer == -1 ? name : text;
}

QString CVT8PosProp::PageEdited(const QString& text)
{
    QString page = text.left(kPageChars);
    const int answer = adnam_check_pos_name_ex(page);
    if (answer == -1) platform::ShowMessage(61271, {}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    if (answer == -3) platform::ShowMessage(61272, {}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    // Unlike a name, a page with answer -2 is accepted.
    m_bPageOk = answer != -3;
    return answer == -1 ? page : text;
}

QString CVT8PosProp::TitleEdited(const QString& text)
{
    QString title = text.left(kTitleChars);
    // The field is replaced only when the check fails and the text came out shorter. After any
    // other failure the typed text stays, and OnOK refuses it if the title changed.
    if (adnam_check_pos_titel(title) == 0 && title.size() < text.size()) {
        platform::ShowMessage(61263, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return title;
    }
    return text;
}

bool CVT8PosProp::OnOK(const QString& name, const QString& page, const QString& title)
{
    // True lets the dialog close; nothing is sent or written.
    if (!m_bReserved) return true;
    // Fields left alone are not checked again, so an old name that would fail the check does not
    // block a new title.
    const bool nameChanged = name != m_strName, titleChanged = title != m_strTitle, pageChanged = page != m_strPage;
    if (nameChanged) {
        if (!adnam_check_pos_name(name)) {
            platform::ShowMessage(61250, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return false;
        }
        // The position itself is left out of the search; the comparison is exact, including upper
        // and lower case.
        for (CProjPos* p = m_doc.m_pFirstPos; p; p = p->m_pNext)
            if (p != &m_pos && p->m_szName == name) {
                platform::ShowMessage(11, {name}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
                return false;
            }
    }
    if (titleChanged) {
        QString checked = title;
        if (!adnam_check_pos_titel(checked)) {
            platform::ShowMessage(61251, {}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return false;
        }
    }
    // Sent before any renaming, while the service still knows the position by the name in m_pos.
    if (pageChanged) atlsrv_SetPosStartPageNum(m_request.group, m_request.project, m_pos.m_szName, page);
    if (nameChanged || titleChanged) {
        m_request.title = title;
        const QString path = QDir(m_request.folder).filePath(m_request.fileName);
        EnvHandle tree = env_open(0);
        // The tree is written back only after a successful read; otherwise it would hold little
        // more than the strings put in here.
        if (!m_request.fileName.isEmpty() && env_read_file(path, tree) == 0) {
            if (titleChanged) env_put_string(tree, atlsrv_InfoSectName("Titel", title), "Titel", 1, title);
            if (nameChanged) env_put_string(tree, atlsrv_InfoSectName("Pos", name), "Pos", 1, name);
            if (env_write_file(path, tree) != 0)
                qv_message("Position file cannot be written: ", path, QString(), kUnit, __LINE__);
        } else {
            qv_message("Position file cannot be read: ", path, QString(), kUnit, __LINE__);
        }
        env_close(tree);
        // The title goes out before the release below, while the position is still reserved under
        // its old name.
        if (titleChanged) atlsrv_PosRequest(AtlsrvTitleChanged, m_request);
        if (nameChanged) {
            atlsrv_PosRequest(AtlsrvRelease, m_request);
            // The document takes the new name only once the service has accepted it, so both keep
            // the same name after a refusal.
            if (atlsrv_RenamePosition(m_request, name)) m_pos.SetName(name);
            // The new name is the one to give back (a refused rename left the old one).
            m_request.position = m_pos.m_szName;
        }
    }
    return true;
}
