#include "sections/SectionEntry.h"

#include "platform/MessageService.h"
#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "suite/projects/ProjectServices.h"
#include "suite/settings/PathMapping.h"

#include <QDir>

#include <functional>

namespace {
constexpr char kUnit[] = "Dossier";
constexpr int kShortForm = 83;
constexpr int kLongForm = 26;
constexpr int kOpenedAsForm = 27;
} // namespace

QString FormatSectionEntry(int type, const QString& /*folder*/, const QString& project, const QString& group,
                           bool longForm)
{
    if (type == int(QvTypeProject)) return platform::untranslatedText(kShortForm, {project, group});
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
    if (longForm) return platform::untranslatedText(kLongForm, {project, group, info.displayName});
    if (openedAs) return platform::untranslatedText(kOpenedAsForm, {project, group, info.displayName});
    return platform::untranslatedText(kShortForm, {project, group});
}

namespace {

// The words between the group and the type's name in the short form of a folder opened as a type.
QString openedAsWords()
{
    const QString format = platform::untranslatedText(kOpenedAsForm, {QString(), QString(), QString()});
    const qsizetype close = format.indexOf(')');
    return close < 0 ? QString() : format.mid(close + 1).trimmed();
}

// The rest after the group's ")" is one of the forms' endings: nothing, ": name" or the opened-as words.
bool isEntryEnding(QStringView rest, const QString& openedAs)
{
    const QStringView r = rest.trimmed();
    return r.isEmpty() || r.startsWith(u':') || (!openedAs.isEmpty() && r.startsWith(openedAs));
}

// The "(" that balances the ")" at close, looking back; -1 when none does.
qsizetype balancedOpen(const QString& text, qsizetype close)
{
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        if (text[i] == ')') ++depth;
        else if (text[i] == '(' && --depth == 0) return i;
    }
    return -1;
}

struct EntryReading {
    QString project;
    QString group;
    qsizetype close = -1;
    qsizetype open = -1;
};

// The readings of "project (group)..." in the order they are tried: the group's ")" from the
// end, its balancing "(" before the others, each as written and with blanks trimmed.
QList<EntryReading> entryReadings(const QString& text)
{
    QList<EntryReading> readings;
    const QString openedAs = openedAsWords();
    for (qsizetype close = text.lastIndexOf(')'); close > 0; close = text.lastIndexOf(')', close - 1)) {
        if (!isEntryEnding(QStringView(text).sliced(close + 1), openedAs)) continue;
        QList<qsizetype> opens;
        const qsizetype balanced = balancedOpen(text, close);
        if (balanced >= 0) opens.append(balanced);
        for (qsizetype open = text.lastIndexOf('(', close - 1); open >= 0;
             open = open > 0 ? text.lastIndexOf('(', open - 1) : -1)
            if (open != balanced) opens.append(open);
        for (const qsizetype open : opens) {
            // as FormatSectionEntry writes it: "project" + " (" + "group" + ")"
            QString project = text.left(open);
            if (project.endsWith(' ')) project.chop(1);
            const QString group = text.mid(open + 1, close - open - 1);
            if (project.trimmed().isEmpty() || group.trimmed().isEmpty()) continue;
            readings.append({project, group, close, open});
            if (project != project.trimmed() || group != group.trimmed())
                readings.append({project.trimmed(), group.trimmed(), close, open});
        }
    }
    return readings;
}

bool projectFolderExists(const EntryReading& reading)
{
    QString folder;
    return qvproj_GetProjectDir(reading.group, reading.project, QvTypeProject, folder) && fio_ispath(folder);
}

} // namespace

bool ParseSectionEntry(const QString& text, CSectionAddress& address)
{
    address = CSectionAddress();
    // Names may hold "(" and ")" themselves: the text is read from its end with balanced
    // parentheses, and of the possible readings the first whose project folder exists is taken.
    const QList<EntryReading> readings = entryReadings(text);
    if (readings.isEmpty()) return false;
    // When no folder is there: the first reading, its names trimmed as the forms have always been read.
    EntryReading chosen = readings.first();
    chosen.project = chosen.project.trimmed();
    chosen.group = chosen.group.trimmed();
    for (const EntryReading& r : readings)
        if (projectFolderExists(r)) {
            chosen = r;
            break;
        }
    address.project = chosen.project;
    address.group = chosen.group;

    const QString rest = text.mid(chosen.close + 1);
    const qsizetype colon = rest.trimmed().startsWith(openedAsWords()) ? -1 : rest.indexOf(':');
    QvSectionType info;
    if (colon < 0) {
        address.type = int(QvTypeProject);
    } else {
        const QString name = rest.mid(colon + 1).section('-', 0, 0).trimmed();
        if (name.isEmpty())
            address.type = int(QvTypeFolder);
        else if (qvproj_BGInfoByAlias(name, info))
            address.type = int(info.type);
        // A name that is no longer known leaves type 0: no template takes it by type.
    }

    QString folder;
    qvproj_GetGroupPath(address.group, folder);
    if (!folder.isEmpty()) folder = QDir::cleanPath(folder + '/' + address.project);
    if (!folder.isEmpty() && (address.type & int(QvSubfolderTypes)) && !info.subFolder.isEmpty())
        folder = QDir::cleanPath(folder + '/' + info.subFolder);
    address.folder = folder;

    if (address.type == int(QvTypeProject) && !qvproj_IsProject(folder)) address.type = int(QvTypeFolder);
    return true;
}

namespace {
// The entry with the group of its first reading that `convert` changes given the converted text.
QString withGroup(const QString& text, const std::function<QString(const QString&)>& convert)
{
    for (const EntryReading& r : entryReadings(text)) {
        const QString group = text.mid(r.open + 1, r.close - r.open - 1);
        const QString converted = convert(group.trimmed());
        if (converted.isEmpty() || converted == group.trimmed()) continue;
        return text.left(r.open + 1) + converted + text.mid(r.close);
    }
    return text;
}
} // namespace

QString LocalSectionEntry(const QString& text)
{
    return withGroup(text, [](const QString& group) {
        return suite::isWindowsPath(group) ? suite::localPath(group) : QString();
    });
}

QString SharedSectionEntry(const QString& text)
{
    return withGroup(text, [](const QString& group) {
        return QDir::isAbsolutePath(group) ? suite::sharedPath(group) : QString();
    });
}
