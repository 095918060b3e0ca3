// The calculation section's printed lists: its contents (content.ini's comment lines and switches
// around the position lines) and the position plan of the selected positions.
#include "Vt_8/Vt8prjdc.h"

#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "sections/Protokoll.h"
#include "suite/positions/Calculation.h"
#include "suite/positions/PositionService.h"
#include "suite/settings/AtIni.h"

namespace {
constexpr auto kUnit = "Inh_vt80";
constexpr int kPlanLeftOutMessage = 61832;

// Used by both lists. It sets the type itself because PrintPosPlan does not do so before calling,
// and falls back to one blank when the setting is missing or empty.
QString footnote()
{
    atini_SetType(1);
    QString text;
    if (atini_ReadString(text, "Style", "Footnote") == 0 || text.isEmpty()) text = QStringLiteral(" ");
    return text;
}

QString orBlank(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

bool printCommentLines(PROTO_STREAM stream, const QList<CVT8ContentLine>& lines)
{
    for (const CVT8ContentLine& line : lines) {
        if (!line.enabled) continue;
        // Five strings, as many as a position line prints under the same format: C1 falls in the
        // place of the name, C2 in that of the title and C3 in that of the page, while program and
        // state stay empty.
        for (const QString& text : {orBlank(line.c1), QString(""), QString(""), orBlank(line.c2), orBlank(line.c3)})
            if (!proto_stream_print_string(stream, text)) return false;
    }
    return true;
}

QString stateText(int state)
{
    QString text;
    // States 1, 2 and 3 take texts 290, 291 and 292; 0 and anything else take 289.
    abbox_get_string(state == 1 ? 290 : state == 2 ? 291 : state == 3 ? 292 : 289, text);
    return text;
}
} // namespace

bool CVT8ProjDoc::PrintContents(PROTO_STREAM stream)
{
    atini_SetType(1);
    proto_stream_set_var_str(stream, "Fusszeile", footnote());
    if (!sections::PrintBookmark(stream, GetSectionType(), m_szGroup, m_szProject)) return false;
    if (!proto_stream_set_format(stream, "Vt80.Inhalt.Header") || !proto_stream_print_string(stream, QString()))
        return false;
    // Read only: no lock, nothing created; a missing file is every position enabled.
    if (!m_Content.OpenContent(m_szSectionDir, CVT8ProjContent::Mode::Read)) {
        sections::ReportFailureTold();   // message 79 named the file
        return false;
    }
    QList<CVT8ContentLine> before, after;
    bool ok = true;
    // The first failed print ends the walk through ok, not through a return, so that CloseContent
    // below still runs. The cast relies on this document's list holding CVT8ProjPos objects.
    for (CProjPos* p = m_pFirstPos; p && ok; p = p->m_pNext) {
        const auto* pos = static_cast<const CVT8ProjPos*>(p);
        ok = proto_stream_set_format(stream, "Vt80.Inhalt.Position");
        m_Content.ReadContentLines(pos->m_szName, before, true);
        ok = ok && printCommentLines(stream, before);
        // The switch hides just the position's own line. Its comment lines before and after are
        // printed regardless, each subject to its own Enable.
        if (ok && m_Content.IsPosEnabled(pos->m_szName))
            for (const QString& text : {pos->m_szName, pos->m_szProgram, stateText(pos->m_nState), pos->m_szTitle, pos->m_szPage})
                ok = ok && proto_stream_print_string(stream, text);
        m_Content.ReadContentLines(pos->m_szName, after, false);
        ok = ok && printCommentLines(stream, after);
    }
    // Closes without rewriting, after a failed print as well, so the document's m_Content is free
    // for the next open.
    m_Content.CloseContent(false);
    return ok && proto_stream_set_format(stream, "Vt80.Inhalt.Footer") && proto_stream_print_string(stream, QString());
}

bool CVT8ProjDoc::PrintContentsReport()
{
    return sections::PrintSectionContents(*this, CProtokoll::FlagDialog | CProtokoll::FlagWord);
}

bool CVT8ProjDoc::PrintPosPlan(bool withDialog, const QStringList& given)
{
    QStringList names = given;
    // An explicit list wins over the selection. When both are empty the method returns false
    // before any report is opened.
    if (names.isEmpty())
        for (const CVT8ProjPos* pos : SelectedCalcPositions()) names.append(pos->m_szName);
    if (names.isEmpty()) return false;
    QString subject = platform::messageText(61235);
    // Two names are written out as "A1,A2"; from three on only the ends appear, so A1, A2, A3 give
    // "A1...A3".
    subject += names.size() > 2 ? QStringLiteral("%1...%2").arg(names.first(), names.last()) : names.join(',');
    QString document, shortName;
    abbox_get_string(295, document);
    abbox_get_string(288, shortName);
    CProtokoll p;
    if (!p.Open("Данные по плану позиций", m_szGroup, m_szProject, sections::SectionTypeName(GetSectionType()), document,
                shortName, subject, withDialog ? CProtokoll::FlagDialog : 0))
        return false;
    if (!p.OpenStream("vt80.cfg", "Vt80.Position.PosPlan")) return false;
    PROTO_STREAM stream = p.m_pStream;
    proto_stream_set_var_str(stream, "Fusszeile", footnote());
    proto_stream_set_var_str(stream, "ProjBez", m_szProject);
    bool ok = proto_stream_set_format(stream, "Vt80.PosPlan.Header")
              && proto_stream_print_string(stream, QString::number(names.size()));
    QStringList leftOut;
    for (qsizetype i = 0; ok && i < names.size(); ++i) {
        // The separator goes before each name except the first, so none follows the last one.
        if (i > 0) ok = proto_stream_set_format(stream, "Vt80.PosPlan.TableLine") && proto_stream_print_string(stream, QString());
        if (!ok) break;
        // One position whose data cannot be read is left out; the report goes on and says so.
        AtlsrvPosRequest request;
        request.group = m_szGroup;
        request.project = m_szProject;
        request.position = names[i];
        // A failure here or at opening the tree does not touch ok, which stands for the print
        // stream alone. The name goes to leftOut and the loop carries on, whereas a failed print
        // ends the report.
        if (atlsrv_PosRequest(AtlsrvLocate, request) != 0) {
            qv_message("atlsrv_PosRequest() failed !", names[i], QString(), kUnit, __LINE__);
            qv_message("PrintPosPlan() => FALSE", names[i], QString(), kUnit, __LINE__);
            leftOut.append(names[i]);
            continue;
        }
        EnvHandle tree = nullptr;
        if (!abenv_open_env_position(m_szGroup, m_szProject, names[i], tree) || !tree) {
            qv_message("abenv_open_env_position() failed !", names[i], QString(), kUnit, __LINE__);
            qv_message("PrintPosPlan() => FALSE", names[i], QString(), kUnit, __LINE__);
            leftOut.append(names[i]);
            continue;
        }
        QString title;
        env_get_string(tree, "Position", "Titel", 1, title);
        ok = proto_stream_set_format(stream, "Vt80.PosPlan.Position") && proto_stream_print_string(stream, names[i])
             && proto_stream_print_string(stream, title) && proto_stream_set_format(stream, "Vt80.PosPlan.Plan");
        // Prints the values of the section in tree order and passes over anything that is not a
        // plain entry. A failed print stops the loop through ok, so env_close is still reached and
        // the tree is not leaked.
        QString key, value;
        EnvCursor cursor;
        for (int kind = env_get_first(tree, "Drafta_PosPlan", key, value, cursor); ok && kind != EnvNone;
             kind = env_get_next(tree, "Drafta_PosPlan", key, value, cursor))
            if (kind == EnvPlain) ok = proto_stream_print_string(stream, value);
        env_close(tree);
    }
    ok = ok && proto_stream_set_format(stream, "Vt80.PosPlan.Footer") && proto_stream_print_string(stream, QString());
    // A broken stream closes the report with false and skips the message about positions left out.
    if (!ok) {
        p.Close(false);
        return false;
    }
    const bool done = p.Close(true);
    // Shown only once the report has closed successfully, with all skipped names in one message,
    // for example "A1, A3".
    if (done && !leftOut.isEmpty())
        platform::ShowMessage(kPlanLeftOutMessage, {leftOut.join(", ")}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return done;
}
