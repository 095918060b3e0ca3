/*
 * Keeps groups, projects and sections as plain folders with ini files: a group is a line in qv.ini
 * that names a folder, a project is a subfolder holding qv_proj.ini, and a section is a known
 * subfolder of the project. Names from callers become paths in groupFolder and projectFolder,
 * through a cached reading of qv.ini, and loadProject and saveProject then work on the information
 * file. Copying, deleting and restoring are staged in a PrivateFolder and moved by rename, so that
 * recoverInterruptedWork can clear up after an ended process. RestoreStaging needs begin before
 * commit.
 */
#include "suite/projects/ProjectServices.h"

#include "base/CodePage.h"
#include "platform/MessageService.h"
#include "base/AtomicFile.h"
#include "suite/runtime/DdeApi.h"
#include "base/Diagnostics.h"
#include "suite/runtime/FileIO.h"
#include "base/FileChangeLock.h"
#include "base/IniDocument.h"
#include "suite/projects/OpenMark.h"
#include "suite/projects/ProjectLock.h"
#include "suite/projects/SectionTypes.h"
#include "suite/settings/PathMapping.h"
#include "suite/settings/SuiteHome.h"
#include "suite/runtime/TestHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using suite::IniDocument;
using suite::ProjectLock;
using suite::SectionTypes;

namespace {

constexpr const char* kUnit = "Projserv";
constexpr const char* kGroupsSection = "Gruppen";
constexpr const char* kGroupFile = "qvgruppe.ini";
constexpr const char* kGroupInfoSection = "GruppeInfo";
constexpr const char* kProjectFile = "qv_proj.ini";
constexpr const char* kProjectSection = "Projekt";
constexpr const char* kTemplateKey = "Vorlage";   // 1: the project is a template for new ones
constexpr QStringView kProjectSectionName = u"Projekt";

// The limit is exclusive: a result has at most size - 1 characters. With size 5, "abcd" passes
// unchanged, while "abcde" fails 5 < 5 and becomes left(4), "abcd". The checks before saving use
// the same limit, so that a text they accept is not shortened here when it is read back.
QString cut(const QString& text, int size) { return text.size() < size ? text : text.left(size - 1); }

// ---- the file system by the bytes of the names (see fio_decodeName) ----

bool statOf(const QString& path, struct stat& st, bool followLinks = true)
{
    // cleanFolder relies on this when a folder of blanks trims to nothing: an empty path counts as
    // not existing.
    if (path.isEmpty()) return false;
    const QByteArray bytes = fio_encodeName(path);
    return (followLinks ? ::stat(bytes.constData(), &st) : ::lstat(bytes.constData(), &st)) == 0;
}

// Links are followed, so a link to a folder counts as a folder. Code that deletes must ask isLink
// as well, or it would treat the link as the folder itself.
bool isDirectory(const QString& path)
{
    struct stat st {};
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool isLink(const QString& path)
{
    struct stat st {};
    return statOf(path, st, false) && S_ISLNK(st.st_mode);
}

// Looks at the name itself, so a link that points nowhere also counts as taken. createProject and
// the copy use it to decide that a name is free; with a stat that follows links they would take
// such a name for unused.
bool existsOrLink(const QString& path)
{
    struct stat st {};
    return statOf(path, st, false);
}

// Fails when the name already exists, so success means that the folder was made by this call. The
// mode is reduced by the process's umask.
bool makeFolder(const QString& path) { return ::mkdir(fio_encodeName(path).constData(), 0777) == 0; }

// A small file whole, read by the bytes of its path; false when it is no regular file.
bool readWholeFile(const QString& path, QByteArray& bytes)
{
    return suite::readRegularFileAt(AT_FDCWD, fio_encodeName(path), bytes, IniDocument::maxFileSize);
}

// The names in a folder (open as dirFd), "." and ".." left out.
std::vector<QByteArray> namesIn(int dirFd)
{
    std::vector<QByteArray> names;
    // closedir closes the descriptor given to fdopendir, so the listing works on a duplicate and
    // the caller's dirFd stays open. The duplicate shares the read position with dirFd: a second
    // listing of the same descriptor would go on where the first ended, which is why the callers
    // list a freshly opened folder just once.
    const int fd = ::dup(dirFd);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    // The names are gathered before anything is done with them, so that callers which delete the
    // entries do not change the folder while it is being read.
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// Removes name in parentFd with all it holds; a link is removed itself, never what it points to.
bool removeTreeAt(int parentFd, const QByteArray& name)
{
    // O_DIRECTORY together with O_NOFOLLOW sorts the cases without a separate stat: a real folder
    // opens, whereas a file or a link fails with ENOTDIR or ELOOP and is unlinked below. Working
    // relative to parentFd keeps the removal inside the folder that was opened, even if a path
    // above it is renamed meanwhile.
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Already gone is the wanted result, so it counts as success; the same holds for the
        // unlink below.
        if (errno == ENOENT) return true;
        if (errno != ENOTDIR && errno != ELOOP) return false;
        return ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
    }
    bool ok = true;
    // The call stands before "&& ok" so that it runs for the remaining entries after a failure
    // too. As much as possible is removed, and the answer still tells that something stayed.
    for (const QByteArray& entry : namesIn(fd)) ok = removeTreeAt(fd, entry) && ok;
    ::close(fd);
    return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 && ok;
}

// A folder given by a caller: trailing separators removed, relative to the working folder. Blanks
// at either end are dropped unless the folder is spelt so on disk (a name may begin or end with one).
QString cleanFolder(const QString& folder, const QString& base = QString())
{
    // Cuts trailing separators but keeps a lone "/". A relative folder is joined to base, or to
    // the working folder when base is empty: "Data/" with base "/srv/suite" gives
    // "/srv/suite/Data", and "/a/b//" gives "/a/b". An empty input stays empty instead of becoming
    // the working folder.
    const auto clean = [&base](QString f) {
        while (f.size() > 1 && (f.endsWith('/') || f.endsWith('\\'))) f.chop(1);
        if (f.isEmpty()) return QString();
        if (f.startsWith('/')) return QDir::cleanPath(f);
        return QDir::cleanPath(base.isEmpty() ? QFileInfo(f).absoluteFilePath() : QDir(base).absoluteFilePath(f));
    };
    const QString trimmed = clean(folder.trimmed());
    if (folder == folder.trimmed()) return trimmed;
    const QString exact = clean(folder);
    // The spelling with blanks wins only when it exists and the trimmed one does not. If both or
    // neither exist, the trimmed path is the answer, so a stray blank typed by a user does not
    // lead to a new folder.
    return !exact.isEmpty() && existsOrLink(exact) && !existsOrLink(trimmed) ? exact : trimmed;
}

// The private folders of the services (a copy being made, a project being deleted) are no projects.
bool privateFolderName(const QString& name) { return name.startsWith(QLatin1String(".#")); }

// Null stands for both a failed load and a qv.ini that does not exist, so callers have a single
// case to test and do not take a missing file for an empty list of groups.
std::shared_ptr<const IniDocument> qvIni()
{
    auto doc = IniDocument::loadCached(suite::qvIniPath());
    if (doc && !doc->exists()) return nullptr;
    return doc;
}

// The registered groups of one reading of qv.ini, with their look-ups by name and by folder: qv.ini
// is parsed once per change, and a look-up costs no walk through the groups.
struct GroupRegistry {
    // Holding the document keeps its address in use, so the pointer comparison in groupRegistry
    // cannot mistake a new document at a reused address for the old one.
    std::shared_ptr<const IniDocument> source;
    // Relative group folders are resolved against this root, so the registry is valid for this
    // root only and is rebuilt when the suite home changes.
    QString root;
    quint64 mappings = 0;                    // the path mapping's generation
    // The two look-up tables hold positions in this list. Entries are only appended while the
    // registry is built, and it is handed out as const, so the positions stay right.
    QList<QvGroupEntry> groups;              // file order
    QHash<QString, qsizetype> byName;        // case-folded name -> first group of that name
    QHash<QString, qsizetype> byFolder;      // folder -> first group of that folder
};

// Answers a finished, unchangeable snapshot that callers may keep without a lock while a newer one
// replaces it. The mutex guards only the shared pointer: two threads may build a registry at the
// same time, which costs double work but gives each a complete result, and the later one stays
// cached.
std::shared_ptr<const GroupRegistry> groupRegistry()
{
    static QMutex mutex;
    static std::shared_ptr<const GroupRegistry> last;
    const auto doc = qvIni();
    if (!doc) return nullptr;
    const QString root = suite::suiteRoot();
    const quint64 mappings = suite::pathMappingGeneration();
    {
        QMutexLocker lock(&mutex);
        // The document is compared by address, not by content. The cache therefore helps as long
        // as loadCached hands out the same object; a new object, another root or another mapping
        // generation leads to a rebuild.
        if (last && last->source == doc && last->root == root && last->mappings == mappings) return last;
    }
    auto registry = std::make_shared<GroupRegistry>();
    registry->source = doc;
    registry->root = root;
    registry->mappings = mappings;
    for (const auto& [key, value] : doc->entries(kGroupsSection)) {
        if (key.isEmpty() || value.trimmed().isEmpty()) continue;
        // a Windows path of the server's qv.ini through this machine's mapping; a relative
        // folder lies in the suite home
        bool unmapped = false;
        const QString local = suite::localPath(value.trimmed(), &unmapped);
        // A group whose path has no mapping here stays in the list with its raw path and the
        // reason, so that it can be shown. It gets no entry in byFolder, because the raw path is
        // no folder of this machine, and groupFolder refuses it by its reason.
        if (unmapped) {
            registry->groups.append({key, value.trimmed(), suite::noPathMappingReason()});
            registry->byName.insert(key.toCaseFolded(), registry->groups.size() - 1);
            continue;
        }
        const QString folder = cleanFolder(local, root);
        if (folder.isEmpty()) continue;
        registry->groups.append({key, folder, QString()});
        const qsizetype at = registry->groups.size() - 1;
        registry->byName.insert(key.toCaseFolded(), at);   // keys are unique without case already
        // When two names point to the same folder, the first in file order keeps it, and
        // qvproj_GetGroupName answers that name.
        if (!registry->byFolder.contains(folder)) registry->byFolder.insert(folder, at);
    }
    QMutexLocker lock(&mutex);
    last = registry;
    return registry;
}

// The registered groups in file order; false when qv.ini cannot be read.
bool registeredGroups(QList<QvGroupEntry>& groups)
{
    const auto registry = groupRegistry();
    if (!registry) {
        groups.clear();
        return false;
    }
    groups = registry->groups;
    return true;
}

// The name is matched without regard to case or outer blanks. The entry is copied out, so it stays
// valid after the registry has been replaced.
bool findRegistered(const QString& name, QvGroupEntry& entry)
{
    const auto registry = groupRegistry();
    if (!registry) return false;
    const auto it = registry->byName.constFind(name.trimmed().toCaseFolded());
    if (it == registry->byName.constEnd()) return false;
    entry = registry->groups[*it];
    return true;
}

// A group name, or the absolute path of a folder standing in for one.
bool groupFolder(const QString& group, QString& folder)
{
    // Tries three readings in a fixed order: a registered name, a Windows path through the
    // mapping, then an absolute local path. The registered name comes first, so a group keeps its
    // meaning even if its name could be read as a path. Success does not mean that the folder
    // exists; callers test that themselves.
    folder.clear();
    const QString g = group.trimmed();
    if (g.isEmpty()) return false;
    QvGroupEntry entry;
    if (findRegistered(g, entry)) {
        // A registered group without a mapping ends the search here. Its name is not tried as a
        // path afterwards.
        if (!entry.unreachable.isEmpty()) return false;
        folder = entry.folder;
        return true;
    }
    // A group given by its folder's Windows path (a section address of a shared settings file).
    if (suite::isWindowsPath(g)) {
        const QString local = suite::localPath(g);
        if (local.isEmpty() || fio_check_path(local) != FioPathOk) return false;
        folder = cleanFolder(local);
        return true;
    }
    if (!QDir::isAbsolutePath(g) || fio_check_path(g) != FioPathOk) return false;
    // The untrimmed text is passed on purpose: cleanFolder decides whether blanks at the ends
    // belong to the folder's name, which it could no longer do with g.
    folder = cleanFolder(group);
    return true;
}

bool projectFolder(const QString& group, const QString& project, QString& folder)
{
    // Builds the path without asking whether the project exists. The name passes the loose
    // checkFoundName, not checkName, so that a project found on disk under a name that could not
    // be given to a new one can still be opened, copied or deleted. The answer counts, not the
    // text in folder: a path that fails the last check has already been stored there.
    folder.clear();
    if (!suite::checkFoundName(project).isEmpty()) return false;
    QString base;
    if (!groupFolder(group, base)) return false;
    folder = base + '/' + project;
    return fio_check_path(folder) == FioPathOk;
}

// Both calculation formats use one subfolder, so at most one of the two bits can describe a
// project. Code that walks the section types has to treat the pair specially.
bool sharesCalcFolder(quint32 type) { return type == QvTypeCalc || type == QvTypeCalcOld; }

// The section types of the folders that a project has. Calculation folders without a marker
// file keep the type that the information file names for them.
quint32 sectionMaskOf(const QString& folder, quint32 stored)
{
    // The folders on disk decide, and the stored mask only helps with a calculation folder that
    // has no marker. If stored has both calculation bits, QvTypeCalc wins; if it has neither,
    // found stays 0 and the folder adds no bit. A stored bit whose folder is missing is dropped.
    quint32 mask = 0;
    bool calcSeen = false;
    for (const QvSectionType& t : SectionTypes::all()) {
        const QString sub = folder + '/' + t.subFolder;
        if (!isDirectory(sub)) continue;
        if (sharesCalcFolder(t.type)) {
            // The second calculation type in the table names the same subfolder, which has been
            // judged already. Without this the stored fallback could be applied twice.
            if (calcSeen) continue;
            calcSeen = true;
            quint32 found = SectionTypes::typeOfSectionFolder(sub);
            if (found == 0) found = (stored & QvTypeCalc) ? QvTypeCalc : (stored & QvTypeCalcOld);
            mask |= found;
        } else {
            mask |= t.type;
        }
    }
    return mask;
}

QString readValue(const IniDocument& doc, const char* section, const char* key, int size)
{
    return cut(doc.value(section, key).value_or(QString()), size);
}

// Fills the record, the footer and the text blocks from qv_proj.ini, but takes the name from the
// folder and the section mask from the subfolders. Missing keys become empty texts; the answer is
// false only when the folder or its information file cannot be read.
bool loadProject(const QString& folder, suite::ProjectInfo& info)
{
    QByteArray bytes;
    if (!isDirectory(folder) || !readWholeFile(folder + '/' + kProjectFile, bytes)) return false;
    const IniDocument doc = IniDocument::fromBytes(bytes);
    QvProjectRecord& r = info.record;
    r.name = QFileInfo(folder).fileName();   // the folder's own name: a cut one would be another project's
    r.title = readValue(doc, kProjectSection, "Titel", qvsize::Title);
    r.code1 = readValue(doc, kProjectSection, "Code1", qvsize::Code);
    r.code2 = readValue(doc, kProjectSection, "Code2", qvsize::Code);
    r.author = readValue(doc, kProjectSection, "Autor", qvsize::Author);
    r.date = readValue(doc, kProjectSection, "Datum", qvsize::Date);
    bool ok = false;
    // Base 0 lets the prefix choose the notation: "0x13" and "19" both give 19. A missing or
    // unreadable number counts as 0, and the mask then rests on the folders alone.
    const quint32 stored = doc.value(kProjectSection, "Bereiche").value_or(QString()).toUInt(&ok, 0);
    r.sectionMask = sectionMaskOf(folder, ok ? stored : 0);
    info.footer = readValue(doc, kProjectSection, "Fusszeile", qvsize::Footer);
    info.blocks.clear();
    // A list is appended for each block name even when it is empty, so position b in info.blocks
    // belongs to position b in qvInfoBlockNames. The look-ups by block name depend on that.
    for (const QString& block : qvInfoBlockNames()) {
        QStringList lines;
        const int count = doc.value(block, "Zeilen").value_or(QString()).toInt();
        // The count comes from the file, so it is capped: a damaged "Zeilen" of a billion costs
        // 1000 look-ups at most. A negative or unreadable count gives an empty block.
        for (int i = 1; i <= count && i <= 1000; ++i)
            lines.append(cut(doc.value(block, QStringLiteral("Zeile%1").arg(i)).value_or(QString()), qvsize::InfoLine));
        info.blocks.append(lines);
    }
    return true;
}

// A value takes one line of the ini file, so a line break inside it would be read back as another
// line. Each break character becomes a blank: "a\r\nb" turns into "a", two blanks, "b". Checking
// and saving both use this form, so the length that is checked is the length that is stored.
QString singleLine(const QString& text) { return QString(text).replace('\r', ' ').replace('\n', ' ').trimmed(); }

// The checks of every text of the information; empty when it can be stored.
QString checkInfo(const suite::ProjectInfo& info)
{
    // The limits are exclusive as in cut, hence size - 1 in the messages. A text of exactly the
    // limit's length would be stored whole but lose its last character at the next reading, so it
    // is refused here. The table holds references into info and lives only during this call.
    const QvProjectRecord& r = info.record;
    const struct {
        const QString& text;
        int size;
        const char* what;
    } fields[] = {{r.title, qvsize::Title, QT_TRANSLATE_NOOP("ProjectServices", "Название")},   {r.code1, qvsize::Code, QT_TRANSLATE_NOOP("ProjectServices", "Код 1")},
                  {r.code2, qvsize::Code, QT_TRANSLATE_NOOP("ProjectServices", "Код 2")},        {r.author, qvsize::Author, QT_TRANSLATE_NOOP("ProjectServices", "Исполнитель")},
                  {r.date, qvsize::Date, QT_TRANSLATE_NOOP("ProjectServices", "Дата")},          {info.footer, qvsize::Footer, QT_TRANSLATE_NOOP("ProjectServices", "Сноска в документах")}};
    for (const auto& f : fields)
        if (singleLine(f.text).size() >= f.size)
            return QStringLiteral("Поле «%1» длиннее %2 символов.").arg(QCoreApplication::translate("ProjectServices", f.what)).arg(f.size - 1);
    for (const QStringList& block : info.blocks)
        for (const QString& line : block)
            if (singleLine(line).size() >= qvsize::InfoLine)
                return QCoreApplication::translate("ProjectServices", "Строка описания длиннее %1 символов.").arg(qvsize::InfoLine - 1);
    return {};
}

bool saveProject(const QString& folder, const suite::ProjectInfo& info, quint32 storedMask, QString& error)
{
    // The existing file is loaded first and only the known keys are set, so keys that ProjectInfo
    // does not carry, such as the template mark, survive. For a new project there is no file yet,
    // and the load has to accept that, as createProject comes through here.
    IniDocument doc;
    const QString path = folder + '/' + kProjectFile;
    if (!doc.load(path, &error)) return false;
    const QvProjectRecord& r = info.record;
    doc.setValue(kProjectSection, "Titel", singleLine(r.title));
    doc.setValue(kProjectSection, "Code1", singleLine(r.code1));
    doc.setValue(kProjectSection, "Code2", singleLine(r.code2));
    doc.setValue(kProjectSection, "Autor", singleLine(r.author));
    doc.setValue(kProjectSection, "Datum", singleLine(r.date));
    doc.setValue(kProjectSection, "Bereiche", QStringLiteral("0x%1").arg(storedMask, 0, 16));
    doc.setValue(kProjectSection, "Fusszeile", singleLine(info.footer));
    for (int b = 0; b < qvInfoBlockNames().size(); ++b) {
        const QString& block = qvInfoBlockNames()[b];
        // The old block goes first. When a block shrinks from five lines to two, Zeile3 to Zeile5
        // would otherwise stay in the file behind the new count.
        doc.removeSection(block);
        const QStringList lines = b < info.blocks.size() ? info.blocks[b] : QStringList();
        doc.setValue(block, "Zeilen", QString::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            doc.setValue(block, QStringLiteral("Zeile%1").arg(i + 1), singleLine(lines[i]));
    }
    if (!doc.save(path, &error)) {
        if (error.isEmpty()) error = QCoreApplication::translate("ProjectServices", "Не удалось записать %1.").arg(path);
        return false;
    }
    return true;
}

// A file without a usable mask gives true with mask 0. When the file cannot be loaded, mask is
// left untouched, so callers set it to 0 beforehand and may then ignore the answer.
bool storedMaskOf(const QString& folder, quint32& mask)
{
    IniDocument doc;
    if (!doc.load(folder + '/' + kProjectFile)) return false;
    bool ok = false;
    mask = doc.value(kProjectSection, "Bereiche").value_or(QString()).toUInt(&ok, 0);
    if (!ok) mask = 0;
    return true;
}

// Rewrites the mask alone and keeps the remaining keys. saveProject is not used for this, since it
// would need the complete information and would write every field again.
bool updateStoredMask(const QString& folder, quint32 mask)
{
    IniDocument doc;
    const QString path = folder + '/' + kProjectFile;
    if (!doc.load(path)) return false;
    doc.setValue(kProjectSection, "Bereiche", QStringLiteral("0x%1").arg(mask, 0, 16));
    return doc.save(path);
}

// Makes the section folders of mask (calculation: with the marker of its format). The mask
// bits that name no known section type are left alone.
bool makeSections(const QString& folder, quint32 mask, QString& error)
{
    // Asked for both formats, only the current one is made: the old bit is cleared before the
    // loop, so the shared folder gets one marker and not two.
    if ((mask & QvTypeCalc) && (mask & QvTypeCalcOld)) mask &= ~quint32(QvTypeCalcOld);   // one folder: the current format
    for (const QvSectionType& t : SectionTypes::all()) {
        if (!(mask & t.type)) continue;
        const QString sub = folder + '/' + t.subFolder;
        // An existing folder is accepted, which lets qvproj_EditProject pass a mask that contains
        // sections the project already has. Folders made before a failure stay; createProject
        // removes its whole tree in that case.
        if (!QFileInfo(sub).isDir() && !QDir().mkdir(sub)) {
            error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(sub);
            return false;
        }
        // The marker is written only when the folder does not tell its format yet. An existing
        // calculation folder keeps its format, whichever of the two bits was asked for.
        if (sharesCalcFolder(t.type) && SectionTypes::typeOfSectionFolder(sub) == 0) {
            QFile marker(sub + '/' + (t.type == QvTypeCalc ? SectionTypes::markerCalc : SectionTypes::markerOld));
            // NewOnly makes the open fail if a marker has appeared since the test above, instead
            // of emptying a file made by another program.
            if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                error = QCoreApplication::translate("ProjectServices", "Не удалось создать файл %1.").arg(marker.fileName());
                return false;
            }
        }
    }
    return true;
}

// Joins paths only and does not look at the disk. An empty answer means an unknown type, and
// callers have to test for it, because an empty path must not reach the code that deletes or
// renames.
QString sectionFolder(const QString& projectFolder, quint32 type)
{
    QvSectionType info;
    if (!SectionTypes::byType(type, info)) return {};
    return projectFolder + '/' + info.subFolder;
}

// The folder and every folder below it (links are not followed), by the bytes of their names.
void collectFolders(const QString& folder, QStringList& folders, int depth = 0)
{
    // The folder is recorded before it is opened, so its lock is still examined when its content
    // cannot be listed. The depth limit bounds both the recursion and the number of descriptors
    // held open, one for each level.
    folders.append(folder);
    if (depth > 256) return;
    const int fd = ::open(fio_encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    for (const QByteArray& name : namesIn(fd)) {
        struct stat st {};
        // The folder of open marks is bookkeeping, not project content. OpenMark::list reads the
        // marks through the folder they belong to.
        if (name == suite::OpenMark::folderName) continue;
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            collectFolders(folder + '/' + fio_decodeName(name), folders, depth + 1);
    }
    ::close(fd);
}

// Every lock in a project or section tree that another live process holds.
bool foreignLockIn(const QString& folder, QString& holder)
{
    // Walks the whole tree, since a section can be locked while the project folder is not. The
    // first obstacle ends the search and is described in holder; holder is left alone when the
    // answer is false. It is a check at one moment and takes no lock itself.
    QStringList folders;
    collectFolders(folder, folders);
    for (const QString& f : folders) {
        if (!fio_isExactName(f)) {
            // No program of ours can lock a folder that it cannot name: a lock there is someone else's.
            if (existsOrLink(f + '/' + ProjectLock::fileName)) {
                holder = fio_displayName(f);
                return true;
            }
            continue;
        }
        suite::LockOwner owner;
        // Only Held stops the caller. A lock of this process and a stale one both let the work go
        // on.
        if (ProjectLock::inspect(f, &owner) == ProjectLock::Held) {
            holder = owner.describe();
            return true;
        }
        // A window of another workstation, or of another user here, whom no notification reaches.
        // The user's own windows on this host are told (announce) instead.
        const QString me = ProjectLock::currentOwner().user;
        for (const suite::OpenMark::Entry& mark : suite::OpenMark::list(f)) {
            const suite::HolderState state = suite::holderState(mark.owner);
            // Elsewhere blocks too, including a mark that cannot be read, because nothing shows
            // that its window is closed. Marks of this process and of ended processes do not
            // block.
            if (state == suite::HolderState::Elsewhere || (state == suite::HolderState::Live && mark.owner.user != me)) {
                holder = QStringLiteral("open in a window of %1").arg(mark.owner.describe());
                return true;
            }
        }
    }
    return false;
}

// Removes a folder with all it holds; links are removed themselves, never what they point to.
bool removeTree(const QString& folder)
{
    // The cleaned path has no trailing separator, which would make the system follow a link in the
    // last place. Only that last name is guarded against links; links higher up in the path are
    // followed as usual.
    return removeTreeAt(AT_FDCWD, fio_encodeName(QDir::cleanPath(folder)));
}

// The project files that only the program can write: their folder must be spelt exactly.
bool writable(const QString& folder, QString& error)
{
    // Tests whether the name survives the conversion to text and back, not whether the user has
    // write permission. With an inexact name the ini files would be written to a different path
    // than the one that was read.
    if (fio_isExactName(folder)) return true;
    error = QCoreApplication::translate("ProjectServices", "Имя папки %1 записано не в UTF-8: изменить её может только копия с новым именем.")
                .arg(fio_displayName(folder));
    return false;
}

QMutex& purgeMutex()
{
    static QMutex mutex;
    return mutex;
}

// Files that could not be deleted yet. Read and change the list only while purgeMutex is held. The
// local static is made at first use, so it does not depend on the order in which other globals are
// set up.
QStringList& pendingPurges()
{
    static QStringList list;
    return list;
}

} // namespace

// ---- groups ------------------------------------------------------------------------------------

int qvproj_GetGroupList(QList<QvGroupEntry>& groups)
{
    if (!registeredGroups(groups)) return 0;
    return 1;
}

int qvproj_GetGroupListSort(QList<QvGroupEntry>& groups)
{
    if (!registeredGroups(groups)) return 0;
    // The stable sort keeps the file order of names that differ in case only, so the list does not
    // change from one call to the next.
    std::stable_sort(groups.begin(), groups.end(), [](const QvGroupEntry& a, const QvGroupEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return 1;
}

int qvproj_GetGroupInfo(const QString& group, QList<QvProjectRecord>& projects)
{
    projects.clear();
    QString folder;
    if (!groupFolder(group, folder) || !isDirectory(folder)) return 0;
    QList<FioEntry> entries;
    if (fio_listdir(folder, "*", 2, entries) != 0) return 0;
    for (const FioEntry& e : entries) {
        // Private work folders are skipped because a staged copy or a project being deleted may
        // already contain a complete qv_proj.ini further down, and their own names must not show
        // up in a list.
        if (!(e.attributes & FioFolder) || privateFolderName(e.name)) continue;
        suite::ProjectInfo info;
        // Folders that do not load as a project are passed over silently. A group folder that
        // holds none still gives 1 with an empty list; 0 means that the group itself could not be
        // read.
        if (loadProject(folder + '/' + e.name, info)) projects.append(info.record);
    }
    return 1;
}

int qvproj_GetGroupInfoSort(const QString& group, QList<QvProjectRecord>& projects)
{
    if (!qvproj_GetGroupInfo(group, projects)) return 0;
    std::stable_sort(projects.begin(), projects.end(), [](const QvProjectRecord& a, const QvProjectRecord& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return 1;
}

// Compares cleaned paths as text, not the folders behind them. A link to a group's folder
// therefore does not lead to the group's name.
int qvproj_GetGroupName(const QString& folder, QString& groupName)
{
    groupName.clear();
    const QString wanted = cleanFolder(folder);
    if (wanted.isEmpty()) return 0;
    const auto registry = groupRegistry();
    if (!registry) return 0;
    const auto it = registry->byFolder.constFind(wanted);
    if (it == registry->byFolder.constEnd()) return 0;
    groupName = registry->groups[*it].name;
    return 1;
}

int qvproj_GetGroupNote(const QString& group, QString& note)
{
    note.clear();
    QString folder;
    QString name;
    if (!groupFolder(group, folder) || !suite::readGroupFile(folder, name, note)) return 0;
    // readGroupFile puts blanks in place of a missing Info key, so a blank note means that there
    // is none. The caller then gets 0 and an empty text.
    if (note.trimmed().isEmpty()) {
        note.clear();
        return 0;
    }
    note = cut(note, qvsize::GroupName);
    return 1;
}

int qvproj_GetGroupPath(const QString& group, QString& folder) { return groupFolder(group, folder) ? 1 : 0; }

// ---- projects and sections ---------------------------------------------------------------------

int qvproj_IsProject(const QString& folder)
{
    if (folder.trimmed().isEmpty()) return 0;
    const QString f = cleanFolder(folder);
    // The presence of a regular information file makes a folder a project; its content is not
    // read. This is why code that creates a project writes that file last.
    return isDirectory(f) && isRegularFile(f + '/' + kProjectFile) ? 1 : 0;
}

quint32 qvproj_TryBestType(const QString& folder)
{
    if (qvproj_IsProject(folder)) return QvTypeProject;
    return SectionTypes::guessFromContent(cleanFolder(folder));
}

int qvproj_BGInfoByType(quint32 type, QvSectionType& info) { return SectionTypes::byType(type, info) ? 1 : 0; }

int qvproj_BGInfoBySubdir(const QString& subFolder, QvSectionType& info)
{
    return SectionTypes::bySubFolder(subFolder, info) ? 1 : 0;
}

int qvproj_BGInfoByAlias(const QString& displayName, QvSectionType& info)
{
    return SectionTypes::byDisplayName(displayName, info) ? 1 : 0;
}

// Turns a type into a folder: the project folder for the project or folder bits alone, the
// section's subfolder otherwise. Neither folder has to exist, so callers that need it there must
// test for it.
int qvproj_GetProjectDir(const QString& group, const QString& project, quint32 type, QString& folder)
{
    QString base;
    folder.clear();
    if (!projectFolder(group, project, base)) return 0;
    if (type & (QvTypeProject | QvTypeFolder)) {
        // Both & bind in turn, so this asks whether a section bit is set besides the project and
        // folder bits. QvTypeFolder with a section bit is reduced to the section; QvTypeProject
        // alone has none left and goes to the project folder.
        if (type & ~quint32(QvTypeProject | QvTypeFolder) & QvSubfolderTypes) type &= QvSubfolderTypes;
        else {
            folder = base;
            return 1;
        }
    }
    folder = sectionFolder(base, type);
    return folder.isEmpty() ? 0 : 1;
}

int qvproj_GetProjInfo(const QString& group, const QString& project, QvProjectRecord& record)
{
    QString folder;
    suite::ProjectInfo info;
    if (!projectFolder(group, project, folder) || !loadProject(folder, info)) return 0;
    record = info.record;
    return 1;
}

int qvproj_GetProjectFooter(const QString& group, const QString& project, QString& footer)
{
    footer.clear();
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return 0;
    // Without a footer of its own the project gets one from its name and title: "P1" and "Bridge"
    // give "P1 - Bridge". The default is not stored, so it follows a later change of the title.
    footer = info.footer.isEmpty() ? cut(info.record.name + " - " + info.record.title, qvsize::Footer)
                                   : info.footer;
    return 1;
}

int qvproj_GetInfLineNumber(const QString& group, const QString& project, const QString& block)
{
    // -1 stands for an unknown project or block and 0 for a known block without lines, so the two
    // must not be treated alike.
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return -1;
    for (int b = 0; b < qvInfoBlockNames().size(); ++b)
        if (qvInfoBlockNames()[b].compare(block, Qt::CaseInsensitive) == 0)
            return b < info.blocks.size() ? int(info.blocks[b].size()) : 0;
    return -1;
}

int qvproj_GetInfStrings(const QString& group, const QString& project, const QString& block, int lineCount,
                         QStringList& lines)
{
    lines.clear();
    suite::ProjectInfo info;
    if (!suite::readProjectInfo(group, project, info)) return 0;
    for (int b = 0; b < qvInfoBlockNames().size(); ++b)
        if (qvInfoBlockNames()[b].compare(block, Qt::CaseInsensitive) == 0) {
            // A negative lineCount is raised to 0, because mid with a negative length would give
            // the whole rest of the list. A count beyond the end gives the lines there are.
            lines = info.blocks.value(b).mid(0, std::max(0, lineCount));
            return 1;
        }
    return 0;
}

int qvproj_CreateProject(const QString& group, const QvProjectRecord& record, QString& error)
{
    suite::ProjectInfo info;
    info.record = record;
    return suite::createProject(group, info, error) ? 1 : 0;
}

// Adds the sections of mask to an existing project and never removes one. The information file is
// updated after the folders were made, so a failure on the way leaves the stored mask as it was.
int qvproj_EditProject(const QString& group, const QString& project, quint32 mask, int /*reserved*/, QString& error)
{
    error.clear();
    QString folder;
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder)) {
        error = QCoreApplication::translate("ProjectServices", "Проект %1 в группе %2 не найден.").arg(fio_displayName(project), group);
        return 0;
    }
    if (!writable(folder, error)) return 0;
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    if (!makeSections(folder, mask, error)) return 0;
    // The new mask is taken from the folders that now exist, not from what was asked for. The
    // stored and the requested bits go in merely to name the format of a calculation folder
    // without a marker.
    const quint32 now = sectionMaskOf(folder, stored | (mask & QvSubfolderTypes));
    if (!updateStoredMask(folder, now)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось записать %1.").arg(folder + '/' + kProjectFile);
        return 0;
    }
    return 1;
}

int qvproj_DeleteProject(const QString& group, const QString& project, quint32 type)
{
    QString folder;
    // A project that is a link is refused: moving it aside would move the link, while the locks
    // examined would be those of the folder behind it.
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder) || isLink(folder)) return 0;
    QString holder;
    const QString parent = QFileInfo(folder).absolutePath();
    suite::recoverInterruptedWork(parent);
    // The project or section is taken out of sight first, into a private folder of its own: a
    // failure half way leaves no half project, and a deletion cut short is finished at the next
    // start.
    suite::PrivateFolder work;
    // Renames under the same last name into the private folder. On failure errno is still that of
    // rename, which the section branch reads to recognise a different file system.
    auto moveAside = [&](const QString& what) {
        const QString aside = work.path() + '/' + QFileInfo(what).fileName();
        return ::rename(fio_encodeName(what).constData(), fio_encodeName(aside).constData()) == 0;
    };
    if (type == QvTypeProject) {
        // The windows of the project and of its sections close: what they show is gone.
        QStringList shown{folder};
        // The section folders are gathered before the move, because afterwards isDirectory would
        // find none of them. The two calculation bits lead to the same folder, hence the test for
        // one already listed.
        for (quint32 bit = 1; bit <= QvSubfolderTypes; bit <<= 1) {
            if (!(bit & QvSubfolderTypes)) continue;
            const QString sub = sectionFolder(folder, bit);
            if (!sub.isEmpty() && isDirectory(sub) && !shown.contains(sub)) shown.append(sub);
        }
        if (foreignLockIn(folder, holder)) {
            qv_message("Project is locked", project, holder, kUnit, __LINE__);
            return 0;
        }
        if (!work.create(parent, "deleted", project) || !moveAside(folder)) {
            qv_message("Cannot delete project", folder, QString(), kUnit, __LINE__);
            return 0;
        }
        suite::killPoint("delete-moved");
        const QString aside = work.path() + '/' + QFileInfo(folder).fileName();
        // If something cannot be removed, the remains go back to their old place, so the user sees
        // what is left. This has to happen before work ends, as its destructor deletes whatever
        // still lies in the private folder.
        if (!removeTree(aside)) {
            fio_rename(aside, folder);
            qv_message("Cannot delete project completely", folder, QString(), kUnit, __LINE__);
            return 0;
        }
        // Ends the private folder and its journal entry before the windows are told, so the
        // deletion is complete by the time they react.
        work.remove();
        for (const QString& gone : shown) suite::announce(DsNtfClose, gone);
        return 1;
    }
    if (!qvproj_ExistProject(group, project, type)) return 0;
    const QString sub = sectionFolder(folder, type);
    if (sub.isEmpty() || isLink(sub)) return 0;
    if (foreignLockIn(sub, holder)) {
        qv_message("Project section is locked", sub, holder, kUnit, __LINE__);
        return 0;
    }
    // The private folder lies in the group folder; a project folder that is a mount point of its
    // own keeps it inside.
    bool moved = work.create(parent, "deleted", project) && moveAside(sub);
    // rename cannot cross file systems. create drops the first private folder by itself, so the
    // same object can be used again for the second try inside the project folder.
    if (!moved && errno == EXDEV) moved = work.create(folder, "deleted", QFileInfo(sub).fileName()) && moveAside(sub);
    if (!moved) return 0;
    const QString aside = work.path() + '/' + QFileInfo(sub).fileName();
    if (!removeTree(aside)) {
        fio_rename(aside, sub);
        qv_message("Cannot delete project section completely", sub, QString(), kUnit, __LINE__);
        return 0;
    }
    work.remove();
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    // Computed after the section is gone, so its folder no longer counts. The type is also taken
    // out of the stored bits, or they could still vouch for a format that was just deleted.
    updateStoredMask(folder, sectionMaskOf(folder, stored & ~type));
    suite::announce(DsNtfClose, sub);
    suite::announce(DsNtfProjChanged, folder);   // the project page's tabs
    return 1;
}

int qvproj_ExistProject(const QString& group, const QString& project, quint32 type)
{
    QString folder;
    if (!projectFolder(group, project, folder) || !qvproj_IsProject(folder)) return 0;
    if (type == 0 || type == QvTypeProject) return 1;
    QvProjectRecord record;
    if (!qvproj_GetProjInfo(group, project, record)) return 0;
    // Every bit asked for must be present. With a section mask of 6, type 2 gives 6 & 2 = 2 and
    // succeeds, while type 3 gives 6 & 3 = 2, which is not 3, and fails.
    return (record.sectionMask & type) == type ? 1 : 0;
}

int qvproj_CheckProjectName(const QString& name) { return suite::checkName(name, qvsize::ProjectName).isEmpty() ? 1 : 0; }

int qvproj_LockProject(const QString& group, const QString& project, quint32 type, QString& folder, int /*reserved*/)
{
    // folder is filled only together with QvLocked, so an empty folder means that no lock was
    // taken. The folder bit is dropped for the existence test, since it is no section that a
    // project's mask could contain.
    folder.clear();
    QString target;
    if (!qvproj_GetProjectDir(group, project, type, target) || !qvproj_ExistProject(group, project, type & ~quint32(QvTypeFolder))
        || !isDirectory(target) || !fio_isExactName(target))
        return QvLockFailed;
    QString error;
    suite::LockOwner owner;
    switch (ProjectLock::acquire(target, &error)) {
    case ProjectLock::Ours:
        folder = target;
        return QvLocked;
    case ProjectLock::Stale: {
        // Read again for the question's text, so that the user sees who left the lock.
        ProjectLock::inspect(target, &owner);
        const QString text = QCoreApplication::translate("ProjectServices", "Раздел %1 заблокирован процессом, который уже завершён (%2).\n"
                                            "Снять эту блокировку и заблокировать раздел для себя?")
                                 .arg(target, owner.describe());
        if (platform::ShowMessageText(0, text, platform::MsgButtons::YesNo, platform::MsgIcon::Question)
            != platform::IdYes)
            return QvLockStale;
        // The lock may have changed while the question was open. takeOver replaces it only while
        // it is still stale, so a process that was faster keeps its lock and the answer here is
        // QvLockHeld.
        if (!ProjectLock::takeOver(target, &error)) return QvLockHeld;
        qv_message("Stale lock taken over", target, owner.describe(), kUnit, __LINE__);
        folder = target;
        return QvLocked;
    }
    case ProjectLock::Free:
    case ProjectLock::Held:
        break;
    }
    // acquire sets error when the folder could not be written, which is a failure; without an
    // error text the lock simply belongs to someone else.
    return error.isEmpty() ? QvLockHeld : QvLockFailed;
}

// Does not ask whether the project still exists, so a lock can also be given back after the
// information file has gone. Having no lock at all counts as success.
int qvproj_ReleaseProject(const QString& group, const QString& project, quint32 type, int /*reserved*/)
{
    QString target;
    if (!qvproj_GetProjectDir(group, project, type, target)) return 0;
    return ProjectLock::release(target) ? 1 : 0;
}

int qvproj_GetUser(QString& name)
{
    name = ProjectLock::currentOwner().user;
    return name.isEmpty() ? 0 : 1;
}

// Answers 1 only for arguments it refuses. A file that cannot be deleted now gives 0 as well,
// because it is queued and qv_fio_flush tries it again; callers cannot tell the two apart.
int qv_fio_purge(const QString& folder, const QString& fileName)
{
    // The file name must be a single name in the folder: a "/" or ".." would lead the deletion to
    // another place.
    if (folder.trimmed().isEmpty() || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.contains('/') || fileName.contains(QChar(0)))
        return 1;
    const QString path = QDir::cleanPath(folder) + '/' + fileName;
    if (fio_purge(path) == 0) return 0;
    QMutexLocker lock(&purgeMutex());
    if (!pendingPurges().contains(path)) pendingPurges().append(path);
    return 0;
}

void qv_fio_flush()
{
    // Tries each queued path once more, reports those that still fail and keeps them for the next
    // flush. The mutex is held throughout, also during the messages, so nothing called from here
    // may come back to qv_fio_purge: the mutex is not recursive.
    QMutexLocker lock(&purgeMutex());
    QStringList left;
    for (const QString& path : pendingPurges())
        if (fio_purge(path) != 0) left.append(path);
    for (const QString& path : left) qv_message("Cannot delete file", path, QString(), kUnit, __LINE__);
    pendingPurges() = left;
}

// ---- what the suite's dialogs build on ---------------------------------------------------------

namespace suite {

// The strict rule for new names. Besides what this system forbids it refuses characters and
// endings that Windows does not accept, since the folders may be shared. size is exclusive: with
// 9, a name may have 8 characters. The first broken rule is reported, and an empty answer means
// the name is good.
QString checkName(const QString& name, int size)
{
    if (name.trimmed().isEmpty()) return QCoreApplication::translate("ProjectServices", "Имя не задано.");
    if (name.size() >= size) return QCoreApplication::translate("ProjectServices", "Имя длиннее %1 символов.").arg(size - 1);
    if (name == "." || name == "..") return QCoreApplication::translate("ProjectServices", "Имя «%1» недопустимо.").arg(name);
    if (name != name.trimmed() || name.endsWith('.'))
        return QCoreApplication::translate("ProjectServices", "Имя не может начинаться или кончаться пробелом, а также кончаться точкой.");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return QCoreApplication::translate("ProjectServices", "Имя содержит недопустимый символ «%1».").arg(c.unicode() < 0x20 ? QStringLiteral("^") : QString(c));
    return {};
}

QString checkFoundName(const QString& name)
{
    if (name.isEmpty()) return QCoreApplication::translate("ProjectServices", "Имя не задано.");
    if (name == "." || name == "..") return QCoreApplication::translate("ProjectServices", "Имя «%1» недопустимо.").arg(name);
    if (name.contains('/') || name.contains(QChar(0)))
        return QCoreApplication::translate("ProjectServices", "Имя содержит недопустимый символ «%1».").arg(name.contains('/') ? QStringLiteral("/") : QStringLiteral("^"));
    // Measured in encoded bytes, because that is what the file system limits. A Cyrillic letter
    // takes two bytes in UTF-8, so a name of 100 such letters counts as 200.
    if (fio_encodeName(name).size() > kFioNameMax)
        return QCoreApplication::translate("ProjectServices", "Имя длиннее %1 байт, которые принимает файловая система.").arg(kFioNameMax);
    return {};
}

namespace {
// A group's name becomes a key in qv.ini. A leading "[" would be read back as a section heading
// and a leading ";" as a comment, so the line would be lost as a group.
QString checkGroupName(const QString& name)
{
    QString why = checkName(name, qvsize::GroupName);
    if (why.isEmpty() && (!IniDocument::validName(name, true) || name.startsWith('[') || name.startsWith(';')))
        why = QCoreApplication::translate("ProjectServices", "Имя «%1» недопустимо для группы.").arg(name);
    return why;
}

// Never makes a new qv.ini: without one there is no suite home to register a group in. Callers
// take the FileChangeLock first, so that what is loaded here is still the current content when
// they save it.
bool qvIniForWriting(IniDocument& doc, QString& error)
{
    const QString path = qvIniPath();
    if (!QFileInfo(path).isFile() || !doc.load(path, &error) || !doc.exists()) {
        qv_message("Cannot find qv.ini", path, QString(), kUnit, __LINE__);
        error = QCoreApplication::translate("ProjectServices", "Файл %1 не найден.").arg(path);
        return false;
    }
    return true;
}
} // namespace

namespace {
// The title from the information file `file`, opened relative to the folder dirFd (AT_FDCWD for
// a full path); folder names the project folder for the rare case that needs the slow check.
// One open, one pread and one close for a file that fits the buffer: fstat only when the read
// cannot tell a regular file (nothing read, an error, or more to come).
bool readTitleAt(int dirFd, const char* file, const QString& folder, QString& title)
{
    title.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a pipe.
    const int fd = ::openat(dirFd, file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Missing means no project. After another error, such as a file without read permission, the
    // folder can still be a project; the stat in qvproj_IsProject finds that out, and the title
    // stays empty.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? false : qvproj_IsProject(folder) != 0;
    char buffer[4096];
    ssize_t n;
    do n = ::pread(fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    QByteArray bytes;
    // A 300-byte file gives n = 300 and is finished without fstat. A file of exactly 4096 bytes
    // fills the buffer and takes the other branch, where the size shows that nothing more is to
    // come. fromRawData does not copy, so bytes may not outlive buffer.
    if (n > 0 && size_t(n) < sizeof buffer) {
        // A short first read at offset 0 is the whole of a regular file: pipes refuse pread
        // (ESPIPE), folders refuse reading (EISDIR).
        bytes = QByteArray::fromRawData(buffer, qsizetype(n));
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;   // not a file: no project
        }
        // An empty or oversized regular file is still a project: bytes stays empty, and the answer
        // is true with an empty title.
        if (n > 0 && st.st_size <= IniDocument::maxFileSize) {
            // The file may have shrunk between the read and fstat. Taking the larger number leaves
            // room for the n bytes that are copied next; the truncate below then cuts the array to
            // what was really read.
            bytes.resize(std::max(qsizetype(st.st_size), qsizetype(n)));
            std::memcpy(bytes.data(), buffer, size_t(n));
            qsizetype got = n;
            while (got < bytes.size()) {
                const ssize_t more = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
                if (more < 0 && errno == EINTR) continue;
                if (more <= 0) break;
                got += more;
            }
            bytes.truncate(got);
        }
    }
    ::close(fd);
    const platform::DecodedText decoded = platform::decodeLegacyText(bytes);
    title = cut(IniDocument::valueInText(decoded.text, kProjectSectionName, u"Titel").value_or(QString()),
                qvsize::Title);
    return true;
}
} // namespace

bool readProjectTitle(const QString& folder, QString& title)
{
    title.clear();
    if (folder.trimmed().isEmpty()) return false;
    return readTitleAt(AT_FDCWD, QFile::encodeName(cleanFolder(folder) + '/' + kProjectFile).constData(), folder, title);
}

// For lists that hold the group folder open: the file is found relative to groupFd, without
// walking the whole path for each project. name is the raw bytes from the folder, so names that
// are not UTF-8 work too.
bool readProjectTitleAt(int groupFd, const QByteArray& name, const QString& folder, QString& title)
{
    title.clear();
    if (name.isEmpty()) return false;
    QByteArray file;
    file.reserve(name.size() + 1 + qsizetype(std::strlen(kProjectFile)));
    file.append(name).append('/').append(kProjectFile);
    return readTitleAt(groupFd, file.constData(), folder, title);
}

bool readProjectInfo(const QString& group, const QString& project, ProjectInfo& info)
{
    QString folder;
    return projectFolder(group, project, folder) && loadProject(folder, info);
}

// info.record.name selects the project, so a rename is not possible this way. The section mask in
// info is ignored: the stored one is worked out from the folders, and a caller cannot claim a
// section that does not exist. The checks come before the first write.
bool writeProjectInfo(const QString& group, const ProjectInfo& info, QString& error)
{
    error.clear();
    QString folder;
    if (!projectFolder(group, info.record.name, folder) || !qvproj_IsProject(folder)) {
        error = QCoreApplication::translate("ProjectServices", "Проект %1 в группе %2 не найден.").arg(fio_displayName(info.record.name), group);
        return false;
    }
    if (!writable(folder, error)) return false;
    error = checkInfo(info);
    if (!error.isEmpty()) return false;
    quint32 stored = 0;
    storedMaskOf(folder, stored);
    return saveProject(folder, info, sectionMaskOf(folder, stored), error);
}

bool createProject(const QString& group, const ProjectInfo& info, QString& error)
{
    error.clear();
    const QString& name = info.record.name;
    const QString why = checkName(name, qvsize::ProjectName);
    if (!why.isEmpty()) {
        error = QCoreApplication::translate("ProjectServices", "Недопустимое имя проекта «%1»: %2").arg(name, why);
        return false;
    }
    QString base;
    if (!groupFolder(group, base)) {
        error = QCoreApplication::translate("ProjectServices", "Группа %1 не найдена.").arg(group);
        return false;
    }
    if (!isDirectory(base)) {
        error = QCoreApplication::translate("ProjectServices", "Папка группы %1 не найдена.").arg(fio_displayName(base));
        return false;
    }
    if (!writable(base, error)) return false;
    error = checkInfo(info);
    if (!error.isEmpty()) return false;
    const QString folder = base + '/' + name;
    if (fio_check_path(folder) != FioPathOk) {
        error = QCoreApplication::translate("ProjectServices", "Путь %1 длиннее, чем принимает файловая система.").arg(folder);
        return false;
    }
    // Any entry of that name stops the creation, even a link that points nowhere.
    if (existsOrLink(folder)) {
        error = qvproj_IsProject(folder) ? QCoreApplication::translate("ProjectServices", "Проект %1 уже есть в группе %2.").arg(name, group)
                                         : QCoreApplication::translate("ProjectServices", "Папка %1 уже существует.").arg(folder);
        return false;
    }
    // mkdir also fails when another program made the folder after the test above. From here on the
    // folder is known to be this call's own, which is what allows removing the whole tree on
    // failure.
    if (!QDir().mkdir(folder)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(folder);
        return false;
    }
    // The information file comes last: until it is there the folder is no project.
    if (!makeSections(folder, info.record.sectionMask, error)
        || !saveProject(folder, info, sectionMaskOf(folder, info.record.sectionMask), error)) {
        removeTree(folder);
        return false;
    }
    return true;
}

bool readGroupFile(const QString& folder, QString& name, QString& note)
{
    name.clear();
    note.clear();
    QByteArray bytes;
    if (!readWholeFile(cleanFolder(folder) + '/' + kGroupFile, bytes)) return false;
    const IniDocument doc = IniDocument::fromBytes(bytes);
    // A group file without a name counts as no group file, since registerGroupFolder would have
    // nothing to register.
    name = doc.value(kGroupInfoSection, "Name").value_or(QString());   // a cut name could be another group's
    if (name.isEmpty()) return false;
    note = cut(doc.value(kGroupInfoSection, "Info").value_or(QStringLiteral("   ")), qvsize::GroupNote);
    return true;
}

bool createGroup(const QString& folder, const QString& name, const QString& note, QString& error)
{
    error = checkGroupName(name);
    if (!error.isEmpty()) return false;
    const QString dir = cleanFolder(folder);
    // The test for a full path uses the text as given, because cleanFolder has already made dir
    // absolute from the working folder.
    if (dir.isEmpty() || !QDir::isAbsolutePath(folder.trimmed()) || dir.size() >= qvsize::GroupPath) {
        error = QCoreApplication::translate("ProjectServices", "Папка группы должна быть задана полным путём короче %1 символов.").arg(qvsize::GroupPath);
        return false;
    }
    if (singleLine(note).size() >= qvsize::GroupNote) {
        error = QCoreApplication::translate("ProjectServices", "Описание группы длиннее %1 символов.").arg(qvsize::GroupNote - 1);
        return false;
    }
    // Held until the function returns, so that loading qv.ini, the tests for duplicates and the
    // save form one step against other programs.
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    QList<QvGroupEntry> groups;
    registeredGroups(groups);
    for (const QvGroupEntry& g : groups) {
        if (g.name.compare(name, Qt::CaseInsensitive) == 0) {
            error = QCoreApplication::translate("ProjectServices", "Группа %1 уже есть.").arg(g.name);
            return false;
        }
        if (g.folder == dir) {
            error = QCoreApplication::translate("ProjectServices", "Папка %1 уже зарегистрирована как группа %2.").arg(dir, g.name);
            return false;
        }
    }
    QString existingName, existingNote;
    // A folder that already has a group file may be taken over only under the same name, apart
    // from case. This also lets a creation be repeated that wrote the group file but failed at
    // qv.ini.
    if (readGroupFile(dir, existingName, existingNote) && existingName.compare(name, Qt::CaseInsensitive) != 0) {
        error = QCoreApplication::translate("ProjectServices", "Папка %1 уже принадлежит группе %2.").arg(dir, existingName);
        return false;
    }
    if (!QDir().mkpath(dir)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(dir);
        return false;
    }
    IniDocument groupFile;
    const QString groupPath = dir + '/' + kGroupFile;
    if (!groupFile.load(groupPath, &error)) return false;
    groupFile.setValue(kGroupInfoSection, "Name", name);
    groupFile.setValue(kGroupInfoSection, "Info", singleLine(note));
    if (!groupFile.save(groupPath, &error)) return false;
    // qv.ini is written last, so a group becomes visible only when its folder and file are
    // complete. The path goes in through sharedPath, and groupRegistry takes it out again through
    // localPath.
    qv.setValue(kGroupsSection, name, sharedPath(dir));
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Cann't add group", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

// Registers a folder under the name in its own group file, which is handed back in name. The same
// name for another folder is an error, while the same name for the same folder is success without
// a write.
bool registerGroupFolder(const QString& folder, QString& name, QString& error)
{
    error.clear();
    QString note;
    const QString dir = cleanFolder(folder);
    if (!readGroupFile(dir, name, note)) {
        error = QCoreApplication::translate("ProjectServices", "В папке %1 нет файла группы.").arg(dir);
        return false;
    }
    if (!checkGroupName(name).isEmpty()) {
        error = checkGroupName(name);
        return false;
    }
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    QList<QvGroupEntry> groups;
    registeredGroups(groups);
    for (const QvGroupEntry& g : groups) {
        if (g.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (g.folder != dir) {
            error = QCoreApplication::translate("ProjectServices", "Группа %1 уже есть (папка %2).").arg(g.name, g.folder);
            return false;
        }
        return true;   // registered so already: its line stays as the Windows installations wrote it
    }
    qv.setValue(kGroupsSection, name, sharedPath(dir));
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Cann't add group", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

// Takes only the line out of qv.ini. The group's folder, its group file and its projects stay, so
// registerGroupFolder can bring it back.
bool unregisterGroup(const QString& name, QString& error)
{
    error.clear();
    const suite::FileChangeLock qvLock(qvIniPath());   // no other change of qv.ini in between
    IniDocument qv;
    if (!qvIniForWriting(qv, error)) return false;
    if (!qv.removeKey(kGroupsSection, name.trimmed())) {
        error = QCoreApplication::translate("ProjectServices", "Группа %1 не зарегистрирована.").arg(name);
        return false;
    }
    if (!qv.saveCached(qvIniPath(), &error)) {
        qv_message("Bad removing ", name, error, kUnit, __LINE__);
        return false;
    }
    return true;
}

bool foreignLockIn(const QString& folder, QString& holder) { return ::foreignLockIn(folder, holder); }

// An empty answer means merely that no mapping is missing; it does not show that the group or its
// folder exists. The reason is non-empty for a registered group without a mapping or for a Windows
// path that cannot be mapped.
QString groupUnreachable(const QString& group)
{
    const QString g = group.trimmed();
    QvGroupEntry entry;
    if (findRegistered(g, entry)) return entry.unreachable;
    bool unmapped = false;
    if (isWindowsPath(g)) localPath(g, &unmapped);
    return unmapped ? noPathMappingReason() : QString();
}

namespace {
// Appends what the folder (open as dirFd, shown as rel) holds, by the bytes of the names.
void listProjectFiles(int dirFd, const QString& rel, QStringList& files, int depth)
{
    for (const QByteArray& name : namesIn(dirFd)) {
        // The lock and the open marks speak of the holders of the source. Copied along, they would
        // make the new project look locked or open.
        if (name == ProjectLock::fileName || name == suite::OpenMark::folderName) continue;
        const QString path = rel + fio_decodeName(name);
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Because of AT_SYMLINK_NOFOLLOW a link to a folder lands here as a plain entry. It is
        // copied as a link and not entered, so a link to a parent folder cannot cause an endless
        // walk.
        if (!S_ISDIR(st.st_mode)) {
            files.append(path);
            continue;
        }
        files.append(path + '/');
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || depth > 256) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        listProjectFiles(fd, path + '/', files, depth + 1);
        ::close(fd);
    }
}

// Copies one entry of a project: a folder is made, a link gets the same text (a relative link in
// the copy points into the copy, as in the source into the source), a file its content, mode and
// modification time. Pipes and devices are no project data and are left out.
bool copyEntry(const QString& from, const QString& to, bool isFolder)
{
    const QByteArray source = fio_encodeName(from);
    const QByteArray target = fio_encodeName(to);
    if (isFolder) return ::mkdir(target.constData(), 0777) == 0 || (errno == EEXIST && isDirectory(to));
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the link's text, so that a text which has grown since the lstat fills
        // the buffer and is noticed. A link of 10 bytes gets 11; readlink answering 10 is good,
        // answering 11 is refused. Some file systems report size 0 for a link, hence the larger
        // default.
        QByteArray text(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(source.constData(), text.data(), size_t(text.size()));
        if (n < 0 || n >= text.size()) return false;
        text.truncate(n);
        return ::symlink(text.constData(), target.constData()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        qv_message("Not copied: no regular file", from, QString(), kUnit, __LINE__);
        return true;
    }
    // The entry could have been replaced since the lstat: a link is then refused, and a pipe does
    // not block the open.
    const int in = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL insists on a new file, so an existing one is not overwritten. The umask may take bits
    // from this mode, which is why fchmod sets it once more at the end.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // write may take fewer bytes than offered, so the rest is offered again until the block is
        // through.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // Set after the last write, since writing would change the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);   // the lists show the files' times
    ::fchmod(out, st.st_mode & 07777);
    // A file system may report a failed write only at close, above all on a network, so its result
    // counts. close stands first so that the descriptor is freed even when ok is already false.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}
} // namespace

QStringList projectFiles(const QString& folder)
{
    QStringList files;
    const int fd = ::open(fio_encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return files;
    listProjectFiles(fd, QString(), files, 0);
    ::close(fd);
    // Sorting puts a folder before its content, as a shorter text sorts before a longer one that
    // begins with it: "Docs/" comes before "Docs/a.txt". The copy depends on this to have each
    // folder made before its files.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {
// The copy of a project, built in a private folder; `prepare` may change the copy there before it
// is renamed into place (false with error: nothing appears).
using PrepareCopy = std::function<bool(const QString& stagingFolder, QString& error)>;
bool copyProjectStaged(const QString& group, const QString& project, const QString& targetGroup,
                       const QString& targetProject, QString& error, const CopyProgress& progress,
                       const PrepareCopy& prepare);
} // namespace

bool copyProject(const QString& group, const QString& project, const QString& targetGroup,
                 const QString& targetProject, QString& error, const CopyProgress& progress)
{
    return copyProjectStaged(group, project, targetGroup, targetProject, error, progress, {});
}

namespace {
bool copyProjectStaged(const QString& group, const QString& project, const QString& targetGroup,
                       const QString& targetProject, QString& error, const CopyProgress& progress,
                       const PrepareCopy& prepare)
{
    error.clear();
    QString source;
    if (!projectFolder(group, project, source) || !qvproj_IsProject(source)) {
        error = QCoreApplication::translate("ProjectServices", "Проект %1 в группе %2 не найден.").arg(fio_displayName(project), group);
        return false;
    }
    const QString why = checkName(targetProject, qvsize::ProjectName);
    if (!why.isEmpty()) {
        error = QCoreApplication::translate("ProjectServices", "Недопустимое имя проекта «%1»: %2").arg(targetProject, why);
        return false;
    }
    QString base;
    if (!groupFolder(targetGroup, base) || !isDirectory(base)) {
        error = QCoreApplication::translate("ProjectServices", "Папка группы %1 не найдена.").arg(targetGroup);
        return false;
    }
    if (!writable(base, error)) return false;
    const QString target = base + '/' + targetProject;
    if (existsOrLink(target)) {
        error = QCoreApplication::translate("ProjectServices", "Папка %1 уже существует.").arg(target);
        return false;
    }
    if (fio_check_path(target) != FioPathOk) {
        error = QCoreApplication::translate("ProjectServices", "Путь %1 длиннее, чем принимает файловая система.").arg(target);
        return false;
    }
    struct stat sourceStat {}, baseStat {};
    if (!statOf(source, sourceStat) || !statOf(base, baseStat)) {
        error = QCoreApplication::translate("ProjectServices", "Проект %1 в группе %2 не найден.").arg(fio_displayName(project), group);
        return false;
    }
    // Into itself: the target group is the project folder or lies in it (links followed).
    char* real = ::realpath(fio_encodeName(base).constData(), nullptr);
    const QString resolvedBase = real ? fio_decodeName(QByteArray(real)) : base;
    std::free(real);
    // Walks from the resolved target group up to the root and compares device and inode with the
    // source. For source /g/P and target group /g/P/sub the second step meets /g/P and refuses.
    // Otherwise the staging folder would lie inside the source and be listed as part of it.
    for (QString up = resolvedBase; !up.isEmpty();) {
        struct stat st {};
        if (statOf(up, st) && st.st_dev == sourceStat.st_dev && st.st_ino == sourceStat.st_ino) {
            error = QCoreApplication::translate("ProjectServices", "Проект нельзя копировать в свою же папку.");
            return false;
        }
        const QString parent = QFileInfo(up).path();
        if (parent == up) break;
        up = parent;
    }
    suite::recoverInterruptedWork(base);
    // Copy into a private folder and rename it into place at the end: the copy appears whole or
    // not at all, and a copy cut short is removed at the next start.
    PrivateFolder work;
    if (!work.create(base, "copy", targetProject)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку в %1.").arg(base);
        return false;
    }
    const QString staging = work.path() + '/' + targetProject;
    if (!makeFolder(staging)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку в %1.").arg(base);
        return false;
    }
    const QStringList files = projectFiles(source);
    int done = 0;
    for (const QString& rel : files) {
        const bool isFolder = rel.endsWith('/');
        const QString from = source + '/' + (isFolder ? rel.chopped(1) : rel);
        const QString to = staging + '/' + (isFolder ? rel.chopped(1) : rel);
        if (!copyEntry(from, to, isFolder)) {
            error = QCoreApplication::translate("ProjectServices", "Не удалось скопировать %1.").arg(fio_displayName(from));
            return false;
        }
        ++done;
        suite::killPoint("copy-partly-done");
        // Called after each entry with the number done and the total. A false answer cancels the
        // copy, which then disappears like a failed one.
        if (progress && !progress(done, int(files.size()))) {
            error = QCoreApplication::translate("ProjectServices", "Копирование прервано.");
            return false;
        }
    }
    // The last moment to change the copy unseen; after the rename other programs can open it.
    if (prepare && !prepare(staging, error)) return false;
    if (fio_rename(staging, target) != 0) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(target);
        return false;
    }
    return true;
}
} // namespace

QString templatesFolder() { return suiteRoot() + "/Vorlagen"; }

// A project is a template by its place, directly in the templates folder, or by its mark. The mark
// must be exactly "1" apart from blanks; any other value, "true" included, does not count.
bool isTemplateProject(const QString& folder)
{
    if (!qvproj_IsProject(folder)) return false;
    if (cleanFolder(QFileInfo(folder).path()) == cleanFolder(templatesFolder())) return true;
    QByteArray bytes;
    if (!readWholeFile(folder + '/' + kProjectFile, bytes)) return false;
    return IniDocument::fromBytes(bytes).value(kProjectSection, kTemplateKey).value_or(QString()).trimmed() == "1";
}

bool setTemplateMark(const QString& projectFolder, bool on, QString& error)
{
    error.clear();
    IniDocument doc;
    const QString path = projectFolder + '/' + kProjectFile;
    if (!qvproj_IsProject(projectFolder) || !doc.load(path, &error)) {
        if (error.isEmpty()) error = QStringLiteral("Проект %1 не найден.").arg(fio_displayName(projectFolder));
        return false;
    }
    // Switching the mark off removes the key instead of writing 0, so the file looks like that of
    // a project that never was a template.
    if (on) doc.setValue(kProjectSection, kTemplateKey, "1");
    else doc.removeKey(kProjectSection, kTemplateKey);
    if (doc.save(path, &error)) return true;
    if (error.isEmpty()) error = QStringLiteral("Не удалось записать %1.").arg(path);
    return false;
}

QList<ProjectTemplate> listProjectTemplates()
{
    QList<ProjectTemplate> templates;
    const auto add = [&](const QString& group, const QString& folder) {
        QList<QvProjectRecord> projects;
        if (!qvproj_GetGroupInfoSort(folder, projects)) return;
        for (const QvProjectRecord& p : projects) {
            const QString projectFolder = folder + '/' + p.name;
            if (isTemplateProject(projectFolder)) templates.append({group, p.name, projectFolder, p.title});
        }
    };
    // The templates folder needs no registration: its path stands in for a group name. Should it
    // be registered as a group as well, the loop below leaves it out, so that its templates are
    // not listed twice.
    if (isDirectory(templatesFolder())) add(templatesFolder(), templatesFolder());
    QList<QvGroupEntry> groups;
    qvproj_GetGroupListSort(groups);
    for (const QvGroupEntry& g : groups)
        if (g.unreachable.isEmpty() && cleanFolder(g.folder) != cleanFolder(templatesFolder())) add(g.name, g.folder);
    return templates;
}

bool findProjectTemplate(const QString& groupAndProject, ProjectTemplate& found, QString& error)
{
    // Splits at the last slash, because the group may itself be a path: "/srv/g/P1" gives group
    // "/srv/g" and project "P1". "P1", "/P1" and "G/" are refused, since one half would be
    // missing.
    const qsizetype slash = groupAndProject.lastIndexOf('/');
    if (slash <= 0 || slash == groupAndProject.size() - 1) {
        error = QStringLiteral("Шаблон задаётся как ГРУППА/ПРОЕКТ: %1").arg(groupAndProject);
        return false;
    }
    const QString group = groupAndProject.left(slash);
    const QString project = groupAndProject.mid(slash + 1);
    QString folder;
    // A registered group wins, but only if it contains such a project. Otherwise the name of the
    // templates folder is tried, so a group that happens to have the same name does not hide it.
    if (qvproj_GetGroupPath(group, folder) && groupUnreachable(group).isEmpty() && isDirectory(folder + '/' + project)) {
        // a registered group (or a folder given by its path)
    } else if (group == QFileInfo(templatesFolder()).fileName() || cleanFolder(group) == cleanFolder(templatesFolder())) {
        folder = templatesFolder();
    } else {
        error = QStringLiteral("Группа %1 не найдена.").arg(group);
        return false;
    }
    const QString projectFolder = folder + '/' + project;
    if (!checkFoundName(project).isEmpty() || !isTemplateProject(projectFolder)) {
        error = QStringLiteral("Проект %1 в группе %2 не является шаблоном.").arg(fio_displayName(project), group);
        return false;
    }
    QvProjectRecord record;
    qvproj_GetProjInfo(folder, project, record);
    found = {folder == templatesFolder() ? templatesFolder() : group, project, projectFolder, record.title};
    return true;
}

bool createProjectFromTemplate(const QString& group, const ProjectInfo& info, const ProjectTemplate& from,
                               QString& error, const CopyProgress& progress)
{
    error.clear();
    const QString& name = info.record.name;
    if (const QString why = checkName(name, qvsize::ProjectName); !why.isEmpty()) {
        error = QStringLiteral("Недопустимое имя проекта «%1»: %2").arg(name, why);
        return false;
    }
    error = checkInfo(info);
    if (!error.isEmpty()) return false;
    // The template's group is passed as a folder path, not by name. This also works for the
    // templates folder, which need not be registered.
    const QString templateGroup = QFileInfo(from.folder).path();
    // The copy gets the new name's information and loses the template's mark before it appears.
    return copyProjectStaged(templateGroup, from.project, group, name, error, progress,
                             [&](const QString& staging, QString& why) {
                                 // The staged copy still has the template's information file, so
                                 // this is the template's mask. It is merged with the requested
                                 // one: the new project keeps the template's sections and gets the
                                 // additional ones.
                                 quint32 stored = 0;
                                 storedMaskOf(staging, stored);
                                 if (!makeSections(staging, info.record.sectionMask & QvSubfolderTypes, why)) return false;
                                 if (!saveProject(staging, info, sectionMaskOf(staging, stored | info.record.sectionMask), why))
                                     return false;
                                 IniDocument doc;
                                 const QString path = staging + '/' + kProjectFile;
                                 if (!doc.load(path, &why)) return false;
                                 // saveProject keeps keys it does not know, so the copied mark has
                                 // to be taken out here, or the new project would itself be
                                 // offered as a template. The file is written again only if the
                                 // key was there.
                                 if (doc.removeKey(kProjectSection, kTemplateKey) && !doc.save(path, &why)) {
                                     if (why.isEmpty()) why = QStringLiteral("Не удалось записать %1.").arg(path);
                                     return false;
                                 }
                                 return true;
                             });
}

QString privateName(const QString& folder, const QString& what, const QString& name)
{
    // Folder "/g", what "copy", name "P1" and the random number 0x1a2b give
    // "/g/.#copy-P1-00001a2b". The ".#" hides the folder from the project lists, the word tells
    // recovery how to treat it, and the number keeps parallel jobs apart.
    return folder + QStringLiteral("/.#%1-%2-%3").arg(what, name).arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
}

// ---- private work folders and their recovery -----------------------------------------------------

namespace {

// Lies in each private folder and is locked with flock for as long as its process works there. The
// system drops the lock when the process ends, which is how recovery recognises abandoned work.
constexpr char kWorkLock[] = ".lock";
constexpr char kSwapRecord[] = ".swap";   // a replacement without RENAME_EXCHANGE: target and new folder
constexpr char kOldAside[] = "old";      // the old folder while the new one is moved in

QByteArray local(const QString& path) { return fio_encodeName(path); }

QString journalFolder()
{
    const QString folder = userStateFolder() + QStringLiteral("/unfinished");
    QDir().mkpath(folder);
    return folder;
}

// A rename or removal is lasting only when the folder that holds the name has been written out.
// This is done as far as possible: a failure is not reported, because the change itself has
// already succeeded.
void syncFolder(const QString& folder)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool sameFile(int fd, const QString& path)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::lstat(local(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An exclusive lock on the file at path (made when create): -1 when another holder has it, or the
// file went away meanwhile (its owner removed it while finishing).
int lockAt(const QString& path, bool create)
{
    // The caller owns the descriptor and holds the lock until it is closed. With create the file
    // must not exist yet, so a new lock file cannot be shared with an earlier owner.
    const int fd = ::open(local(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0), 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without locks (some network mounts): the file still marks the work, and
        // nobody can take it for abandoned.
        if (!create || errno == EWOULDBLOCK) {
            ::close(fd);
            return -1;
        }
    }
    // Between the open and the flock the former owner may have deleted the file. The lock would
    // then be on a file without a name, and a second process could lock a new one of the same
    // name.
    if (!sameFile(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A private folder's content first, its lock file last, then the folder: until then its lock
// keeps others away.
bool removeWorkFolder(const QString& path)
{
    // Listed as bytes: what a work folder holds may bear any name a project can have.
    const int fd = ::open(local(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool ok = true;
    for (const QByteArray& name : namesIn(fd))
        if (name != kWorkLock) ok = removeTreeAt(fd, name) && ok;
    ::close(fd);
    // The lock file stays when some content could not be removed, so a later recovery still
    // recognises the folder as locked work and tries again.
    if (!ok) return false;
    ::unlink(local(path + '/' + kWorkLock).constData());
    return ::rmdir(local(path).constData()) == 0 || errno == ENOENT;
}

// The name that a private folder of an older version stood in for: ".#what-NAME-xxxxxxxx".
QString nameBehind(const QString& privateFolderName, const QString& prefix)
{
    // Cuts at the last dash, since a project name may contain dashes itself:
    // ".#replaced-P-1-0a1b2c3d" leaves "P-1-0a1b2c3d" after the prefix and gives "P-1". Without a
    // dash the answer is empty, and the caller leaves the folder alone.
    QString name = privateFolderName.mid(prefix.size());
    const qsizetype dash = name.lastIndexOf('-');
    return dash > 0 ? name.left(dash) : QString();
}

// What an older version of the services left: private folders without a lock file.
bool recoverUnlocked(const QString& path)
{
    // The prefix decides what the content is worth. A partial copy, a deleted project and an
    // unfinished restore can go, whereas a replaced one may be the only copy of the user's data.
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String(".#copy-")) || name.startsWith(QLatin1String(".#deleted-"))
        || name.startsWith(QLatin1String(".#restore-")))
        return QDir(path).removeRecursively();
    if (name.startsWith(QLatin1String(".#replaced-"))) {
        // The old project or section of a replacement: put back when the new one never arrived.
        const QString behind = nameBehind(name, QStringLiteral(".#replaced-"));
        if (behind.isEmpty()) return false;
        const QString target = QFileInfo(path).absolutePath() + '/' + behind;
        struct stat st {};
        if (::lstat(local(target).constData(), &st) != 0 && errno == ENOENT)
            return ::rename(local(path).constData(), local(target).constData()) == 0;
        return QDir(path).removeRecursively();
    }
    return false;
}

// A restore's private folder whose process ended: without the old folder aside in it, the new
// project never replaced anything, or RENAME_EXCHANGE already put the old one here: removing it
// is the whole recovery. With it, the record tells whether the new one reached the target.
bool recoverRestore(const QString& path)
{
    const QString old = path + '/' + kOldAside;
    struct stat st {};
    if (::lstat(local(old).constData(), &st) != 0) return removeWorkFolder(path);
    QFile record(path + '/' + kSwapRecord);
    const QList<QByteArray> lines = record.open(QIODevice::ReadOnly) ? record.readAll().split('\n') : QList<QByteArray>();
    // The record consists of the target path, the device and the inode of the new folder, one to a
    // line. Without all three nobody can tell where the old folder belongs, so it is kept and
    // reported.
    if (lines.size() < 3) {
        qv_message("An interrupted restore left its old folder without a record", QDir::toNativeSeparators(old), QString(), kUnit, __LINE__);
        return false;
    }
    const QString target = fio_decodeName(lines[0]);
    struct stat now {};
    // No entry at the target means that the process ended between the two renames, so the old
    // folder goes back to its name. Any other error leaves things as they are, because the target
    // may well be there.
    if (::lstat(lines[0].constData(), &now) != 0) {
        if (errno != ENOENT || ::rename(local(old).constData(), lines[0].constData()) != 0) {
            qv_message("The old folder of an interrupted restore could not be put back", QDir::toNativeSeparators(old),
                       QDir::toNativeSeparators(target), kUnit, __LINE__);
            return false;
        }
        syncFolder(QFileInfo(target).absolutePath());
        return removeWorkFolder(path);
    }
    // A rename keeps device and inode, so a match proves that the folder at the target is the new
    // one from the record. The old one is then no longer needed.
    if (quint64(now.st_dev) == lines[1].toULongLong() && quint64(now.st_ino) == lines[2].toULongLong())
        return removeWorkFolder(path);   // the new folder is in place
    // Something else took the name meanwhile: keep the old data where it is.
    qv_message("An interrupted restore's old folder was kept: its place is taken", QDir::toNativeSeparators(old),
               QDir::toNativeSeparators(target), kUnit, __LINE__);
    return false;
}

// True when nothing is left of the private folder at path (also when it never was there).
bool recoverWorkFolder(const QString& path)
{
    struct stat st {};
    // The answer tells recoverInterruptedWork whether the journal entry can go. False keeps the
    // entry, so the folder is tried again at a later start.
    if (::lstat(local(path).constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
    const QString lockPath = path + '/' + kWorkLock;
    if (::lstat(local(lockPath).constData(), &st) != 0) {
        if (errno != ENOENT) return false;
        // rmdir succeeds only on an empty folder, so it separates the case of a process that ended
        // right after mkdir from a folder with content.
        if (::rmdir(local(path).constData()) == 0) return true;   // made, never used
        return recoverUnlocked(path);
    }
    const int fd = lockAt(lockPath, false);
    if (fd < 0) return false;   // its process still works in it
    // The lock descriptor stays open during the recovery, so a second program that finds the same
    // folder gets no lock and keeps out.
    const bool gone = QFileInfo(path).fileName().startsWith(QLatin1String(".#restore-")) ? recoverRestore(path)
                                                                                          : removeWorkFolder(path);
    ::close(fd);
    if (gone) qv_message("Unfinished work of an ended process recovered", QDir::toNativeSeparators(path), QString(), kUnit, __LINE__);
    return gone;
}

// Only the four prefixes made by this suite count. Other names beginning with ".#" are left alone,
// as they may be the user's own.
bool isWorkFolderName(const char* name)
{
    static const char* const prefixes[] = {".#copy-", ".#deleted-", ".#restore-", ".#replaced-"};
    for (const char* prefix : prefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// A project folder made directly at folder (the restore's new project), the information file last.
bool makeProjectAt(const QString& folder, const QString& project, quint32 mask, QString& error)
{
    if (!QDir().mkdir(folder)) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(folder);
        return false;
    }
    suite::ProjectInfo info;
    info.record.name = project;
    info.record.sectionMask = mask;
    return makeSections(folder, mask, error) && saveProject(folder, info, sectionMaskOf(folder, mask), error);
}

} // namespace

// Every way out of a function that holds a PrivateFolder cleans up through here. What should
// outlast it must be renamed out first.
PrivateFolder::~PrivateFolder() { remove(); }

bool PrivateFolder::create(const QString& parent, const QString& what, const QString& name, QString* error)
{
    // An object can be used again: the folder of an earlier create is removed first. A new random
    // name is tried up to eight times when the name is taken or the folder's lock cannot be had.
    remove();
    const QString journal = journalFolder();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = privateName(parent, what, name);
        // The journal entry first: whatever exists of the folder is then listed.
        const QString entry = journal + QStringLiteral("/%1.work").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
        m_journalFd = lockAt(entry, true);
        // The journal is a help and no condition: if the entry cannot be made or written to disk,
        // the folder is created all the same. recoverInterruptedWork can still find it by its name
        // in the group folder.
        if (m_journalFd >= 0) {
            const QByteArray text = local(path) + '\n';
            if (::write(m_journalFd, text.constData(), size_t(text.size())) != qsizetype(text.size()) || ::fsync(m_journalFd) != 0) {
                ::close(m_journalFd);
                m_journalFd = -1;
                ::unlink(local(entry).constData());
            } else {
                m_journalEntry = entry;
            }
        }
        if (::mkdir(local(path).constData(), 0777) != 0) {
            // Saved before remove, whose system calls may change errno. That call drops the
            // journal entry of the folder that was not made.
            const int why = errno;
            remove();
            if (why == EEXIST) continue;
            if (error) *error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
            return false;
        }
        // From the lock on the folder counts as in use. Until then another program's recovery may
        // take it for abandoned and remove it, and m_path is therefore set only after the lock is
        // held.
        m_lockFd = lockAt(path + '/' + kWorkLock, true);
        if (m_lockFd >= 0) {
            m_path = path;
            return true;
        }
        // Taken for abandoned by a recovery in that instant (or the lock file could not be made):
        // start again under another name.
        removeWorkFolder(path);
        remove();
    }
    if (error) *error = QCoreApplication::translate("ProjectServices", "Не удалось создать рабочую папку в %1.").arg(parent);
    return false;
}

void PrivateFolder::remove()
{
    // Can be called repeatedly: without a folder there is nothing to delete, and the handles are
    // closed only when open. If create failed half way, m_path is still empty and only the journal
    // entry is cleared.
    bool gone = true;
    if (!m_path.isEmpty()) {
        gone = removeWorkFolder(m_path);
        if (gone) syncFolder(QFileInfo(m_path).absolutePath());
        else qv_message("A private work folder could not be removed", QDir::toNativeSeparators(m_path), QString(), kUnit, __LINE__);
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
    // What could not be removed stays listed for the next start.
    if (gone && !m_journalEntry.isEmpty()) ::unlink(local(m_journalEntry).constData());
    // Closed after the entry was unlinked. In the other order a recovery could lock the entry in
    // between and work on a folder that has just been dealt with.
    if (m_journalFd >= 0) ::close(m_journalFd);
    m_journalFd = -1;
    m_journalEntry.clear();
    m_path.clear();
}

// Works in two passes: the journal first, which knows private folders wherever they lie, then the
// names in groupFolder, which also finds work that has no entry in this journal. An empty
// groupFolder runs the first pass alone. Work that is still locked is skipped in both.
void recoverInterruptedWork(const QString& groupFolder)
{
    const QString journal = journalFolder();
    const QDir journalDir(journal);
    for (const QString& name : journalDir.entryList({QStringLiteral("*.work")}, QDir::Files | QDir::Hidden)) {
        const QString entry = journal + '/' + name;
        const int fd = lockAt(entry, false);
        if (fd < 0) continue;   // its process still runs
        QFile file;
        QByteArray path;
        // DontCloseHandle leaves the descriptor open when file is closed. It carries the lock on
        // the entry, which must hold until the recovery is over.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) path = file.readAll().trimmed();
        file.close();
        // create writes the path before it makes the folder, so an empty entry means that the
        // process ended before there was any folder, and the entry can simply go.
        if (path.isEmpty() || recoverWorkFolder(fio_decodeName(path))) ::unlink(local(entry).constData());
        ::close(fd);
    }
    if (groupFolder.isEmpty()) return;
    DIR* dir = ::opendir(local(cleanFolder(groupFolder)).constData());
    if (!dir) return;
    // The names are collected first, because the recovery renames and deletes entries of the very
    // folder that is being read.
    QStringList found;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] == '.' && e->d_name[1] == '#' && isWorkFolderName(e->d_name))
            found << cleanFolder(groupFolder) + '/' + fio_decodeName(e->d_name);
    ::closedir(dir);
    for (const QString& path : found) recoverWorkFolder(path);
}

bool RestoreStaging::replaces() const
{
    struct stat st {};
    return !m_target.isEmpty() && ::lstat(local(m_target).constData(), &st) == 0;
}

// Builds a complete new project in a private folder, even when only one section is restored, and
// sets m_fresh to the part to be filled. The target is not touched before commit. A second begin
// drops what the first one had staged.
bool RestoreStaging::begin(const QString& group, const QString& project, quint32 type, quint32 mask, QString& error)
{
    error.clear();
    m_work.remove();
    m_group = group;
    m_project = project;
    m_type = type;
    // The restored section's own bit is added, so that its folder is made even if the caller's
    // mask leaves it out.
    m_mask = mask | (type & QvSubfolderTypes);
    QString groupPath;
    QString projectDir;
    if (!groupFolder(group, groupPath) || !QFileInfo(groupPath).isDir()) {
        error = QCoreApplication::translate("ProjectServices", "Папка группы %1 не найдена.").arg(group);
        return false;
    }
    if (!projectFolder(group, project, projectDir)) {
        error = QCoreApplication::translate("ProjectServices", "Недопустимое имя проекта «%1».").arg(project);
        return false;
    }
    m_target = type == QvTypeProject ? projectDir : sectionFolder(projectDir, type);
    if (m_target.isEmpty()) {
        error = QCoreApplication::translate("ProjectServices", "Тип раздела %1 неизвестен.").arg(type);
        return false;
    }
    recoverInterruptedWork(groupPath);
    // The new folder must be renamed onto the old one: the same file system. A project folder that
    // is a mount point of its own takes the private folder of its section.
    QString parent = groupPath;
    struct stat g {};
    struct stat p {};
    if (type != QvTypeProject && ::stat(local(groupPath).constData(), &g) == 0 && ::stat(local(projectDir).constData(), &p) == 0
        && S_ISDIR(p.st_mode) && g.st_dev != p.st_dev)
        parent = projectDir;
    if (!m_work.create(parent, QStringLiteral("restore"), project, &error)) return false;
    const QString fresh = m_work.path() + '/' + project;
    // The whole project is needed because the target project may not exist: commit then moves all
    // of it into place and not just the section.
    if (!makeProjectAt(fresh, project, m_mask, error)) {
        m_work.remove();
        return false;
    }
    // No position list: the archive brings its own, or it is built from the restored files.
    const QString calc = sectionFolder(fresh, QvTypeCalc);
    if (!calc.isEmpty()) ::unlink(local(calc + QStringLiteral("/projekt.ini")).constData());
    m_fresh = type == QvTypeProject ? fresh : sectionFolder(fresh, type);
    if (!QFileInfo(m_fresh).isDir()) {
        error = QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1.").arg(m_fresh);
        m_work.remove();
        return false;
    }
    return true;
}

RestoreStaging::Result RestoreStaging::commit(QString& error, QString* holder)
{
    error.clear();
    if (!m_work.isValid()) {
        error = QCoreApplication::translate("ProjectServices", "Нет ничего для замены.");
        return Result::Failed;
    }
    const QByteArray target = local(m_target);
    const QString targetParent = QFileInfo(m_target).absolutePath();
    // Takes the reason from errno, so nothing that changes errno may stand between the failed call
    // and this one. That is why errno is saved around the rename that puts the old folder back.
    auto failed = [&](const QString& what) {
        error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    };
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        QString who;
        // Asked here and not only at the start, since filling the new folder can take long and
        // somebody may have opened the target meanwhile.
        if (foreignLockIn(m_target, who)) {
            if (holder) *holder = who;
            error = QCoreApplication::translate("ProjectServices", "Папка %1 заблокирована: %2.").arg(m_target, who);
            // Nothing has been changed and the staged folder is kept, so commit can be called
            // again once the lock is gone.
            return Result::Locked;
        }
        const QByteArray fresh = local(m_fresh);
        const bool exchange = !suite::testHook("no-rename-exchange");
        // Swaps the two names in one step, so at no moment is the target missing. The old folder
        // then lies at m_fresh inside the private folder and goes with it at the end.
        if (exchange && ::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            suite::killPoint("restore-exchanged");
        } else {
            // Only the errors that mean "not supported here" lead to the way in two steps. Any
            // other one, such as a missing permission, would hit the plain renames too and is
            // reported at once.
            if (exchange && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return failed(QCoreApplication::translate("ProjectServices", "Не удалось заменить %1").arg(m_target));
            // No exchange on this file system: the old folder goes into the private folder first,
            // with a record from which recovery can tell whether the new one got in.
            struct stat f {};
            if (::lstat(fresh.constData(), &f) != 0) return failed(m_fresh);
            const QByteArray record = target + '\n' + QByteArray::number(quint64(f.st_dev)) + '\n'
                                      + QByteArray::number(quint64(f.st_ino)) + '\n';
            QString why;
            // The record has to be there before the old folder moves. A process that ended in
            // between would otherwise leave an old folder that recoverRestore cannot assign to a
            // target.
            if (!writeFileAtomically(m_work.path() + '/' + kSwapRecord, record, &why)) {
                error = why;
                return Result::Failed;
            }
            const QByteArray old = local(m_work.path() + '/' + kOldAside);
            if (::rename(target.constData(), old.constData()) != 0) return failed(QCoreApplication::translate("ProjectServices", "Не удалось заменить %1").arg(m_target));
            suite::killPoint("restore-old-aside");
            // For a moment the target name does not exist. If the new folder cannot be moved in,
            // the old one is renamed back at once, and the error reported is that of the first
            // rename.
            if (fio_rename(m_fresh, m_target) != 0) {
                const int why = errno;
                ::rename(old.constData(), target.constData());
                errno = why;
                return failed(QCoreApplication::translate("ProjectServices", "Не удалось заменить %1").arg(m_target));
            }
        }
    } else {
        // Nothing there: the new folder is moved in; into a project that does not exist, the whole
        // new project.
        QString projectDir;
        projectFolder(m_group, m_project, projectDir);
        // A section restored into a project that does not exist cannot be moved in alone, as its
        // parent folder is missing. The staged project goes in whole, with its information file
        // and the other sections of the mask.
        const bool wholeNew = m_type != QvTypeProject && !QFileInfo(projectDir).isDir();
        const QString from = wholeNew ? m_work.path() + '/' + m_project : m_fresh;
        const QString to = wholeNew ? projectDir : m_target;
        if (fio_rename(from, to) != 0) return failed(QCoreApplication::translate("ProjectServices", "Не удалось создать папку %1").arg(to));
    }
    syncFolder(targetParent);
    if (m_type != QvTypeProject) {
        QString why;
        // An existing project knows nothing of the new section yet: this makes the missing
        // sections of the mask and updates the stored one. A failure is only reported, because the
        // restored data is already in place.
        if (!qvproj_EditProject(m_group, m_project, m_mask, 0, why))
            qv_message("The restored project did not get all its sections", m_project, why, kUnit, __LINE__);
    }
    m_work.remove();   // the old project or section with it
    return Result::Done;
}

} // namespace suite
