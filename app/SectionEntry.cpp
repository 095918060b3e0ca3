/*
 * Turns a section's address into its entry text and back. Formatting picks one of three message
 * forms from the type bits and leaves the folder out of the text. Parsing cuts the text at the
 * parentheses and the colon, looks the type up by name and rebuilds the folder from the group's
 * path.
 */
#include "app/SectionEntry.h"

#include "platform/MessageService.h"
#include "suite/Diagnostics.h"
#include "suite/ProjectServices.h"

#include <QDir>

namespace {
constexpr char kUnit[] = "Dossier";
constexpr int kShortForm = 83;
constexpr int kLongForm = 26;
constexpr int kOpenedAsForm = 27;
} // namespace

QString FormatSectionEntry(int type, const QString& /*folder*/, const QString& project, const QString& group,
                           bool longForm)
{
    if (type == int(QvTypeProject)) return platform::messageText(kShortForm, {project, group});
    // The folder bit only marks how the section was opened, so it is masked out before the type
    // lookup. If the lookup fails, the project type goes on with an empty display name, while
    // another type is reported and gives an empty text.
    const quint32 ownType = quint32(type) & ~quint32(QvTypeFolder);
    QvSectionType info;
    if (!qvproj_BGInfoByType(ownType, info)) {
        if (ownType != QvTypeProject) {
            qv_message("Failed to call projtype_BGInfoByType", QString::number(type), QString(), kUnit, __LINE__);
            return QString();
        }
        info.displayName.clear();
    }
    const bool openedAs = (type & QvTypeFolder) || !(type & QvSubfolderTypes);
    if (longForm) return platform::messageText(kLongForm, {project, group, info.displayName});
    if (openedAs) return platform::messageText(kOpenedAsForm, {project, group, info.displayName});
    return platform::messageText(kShortForm, {project, group});
}

bool ParseSectionEntry(const QString& text, CSectionAddress& address)
{
    // Reset first, so that a text refused below does not leave the caller an earlier address.
    address = CSectionAddress();
    const qsizetype open = text.indexOf('(');
    if (open < 0) return false;
    const qsizetype close = text.indexOf(')', open + 1);
    if (close < 0) return false;
    const QString project = text.left(open).trimmed();
    const QString group = text.mid(open + 1, close - open - 1).trimmed();
    if (project.isEmpty() || group.isEmpty()) return false;
    address.project = project;
    address.group = group;

    const QString rest = text.mid(close + 1);
    const qsizetype colon = rest.indexOf(':');
    QvSectionType info;
    if (colon < 0) {
        address.type = int(QvTypeProject);
    } else {
        // Only the part between the colon and the first "-" names the type: ": Name - more" gives
        // "Name".
        const QString name = rest.mid(colon + 1).section('-', 0, 0).trimmed();
        if (name.isEmpty())
            address.type = int(QvTypeFolder);
        else if (qvproj_BGInfoByAlias(name, info))
            address.type = int(info.type);
        // A name that is no longer known leaves type 0: no template takes it by type.
    }

    QString folder;
    qvproj_GetGroupPath(group, folder);
    if (!folder.isEmpty()) folder = QDir::cleanPath(folder + '/' + project);
    // info is filled only by a successful alias lookup, so an unknown name stays at the project's
    // own folder.
    if (!folder.isEmpty() && (address.type & int(QvSubfolderTypes)) && !info.subFolder.isEmpty())
        folder = QDir::cleanPath(folder + '/' + info.subFolder);
    address.folder = folder;

    // A text without a colon was taken for a project above; whether the folder really is one is
    // decided here, once its path is known.
    if (address.type == int(QvTypeProject) && !qvproj_IsProject(folder)) address.type = int(QvTypeFolder);
    return true;
}
