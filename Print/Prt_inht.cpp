/*
 * Prints the project groups, and the projects of each group whose folder exists, as texts sent to
 * a protocol stream. The heading texts are fetched before the output opens; then the sorted groups
 * are walked, each text following the format that lays it out. A stream call that fails within a
 * group ends the run with Close(false).
 */
#include "Print/Prt_inht.h"

#include "base/Diagnostics.h"
#include "sections/Protokoll.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/AtIni.h"

#include <QFileInfo>

namespace {
constexpr auto kUnit = "Prt_inht";
}

bool PrintGroupList(int flags)
{
    QString document, shortName, subject;
    abbox_get_string(293, document);
    abbox_get_string(288, shortName);
    abbox_get_string(294, subject);
    CProtokoll p;
    if (!p.Open("Список групп проектов", QString(), QString(), sections::ApplicationName(), document, shortName, subject,
                flags))
        return false;
    if (!p.OpenStream("ds.cfg", "Gruppeninhalt")) return false;
    PROTO_STREAM s = p.m_pStream;
    if (!proto_stream_set_format(s, "Bookmark") || !proto_stream_print_string(s, document)) return p.Close(false);
    QList<QvGroupEntry> groups;
    if (!qvproj_GetGroupListSort(groups)) {
        qv_error("qvproj_GetGroupList", QString(), QString(), kUnit, __LINE__);
        return p.Close(false);   // message 77
    }
    for (const QvGroupEntry& g : groups) {
        QString folder;
        // A group without a usable directory is still listed, with the folder from its entry and
        // the NoPath format, but without projects.
        const bool found = qvproj_GetGroupPath(g.name, folder) && QFileInfo(folder).isDir();
        if (!found) folder = g.folder;
        QString note;
        // Both group formats get three texts in the order name, note, folder; a missing note goes
        // out as one blank.
        if (!qvproj_GetGroupNote(g.name, note) || note.isEmpty()) note = QStringLiteral(" ");
        bool ok = proto_stream_set_format(s, found ? "Gruppeninfo" : "Gruppeninfo_NoPath")
                  && proto_stream_print_string(s, g.name) && proto_stream_print_string(s, note)
                  && proto_stream_print_string(s, folder);
        QList<QvProjectRecord> projects;
        // A failed project query is no error here: the group then stands without its project
        // table.
        if (ok && found && qvproj_GetGroupInfoSort(g.name, projects)) {
            ok = proto_stream_set_format(s, "Projektinfo_Header") && proto_stream_print_string(s, QString())
                 && proto_stream_set_format(s, "Projektinfo");
            for (const QvProjectRecord& r : projects)
                for (const QString& text : {r.name, r.title, r.code1, r.code2, r.author})
                    ok = ok && proto_stream_print_string(s, text);
            ok = ok && proto_stream_set_format(s, "Projektinfo_Footer") && proto_stream_print_string(s, QString());
        }
        if (!ok) return p.Close(false);
    }
    proto_stream_formfeed(s);
    return p.Close(true);
}
