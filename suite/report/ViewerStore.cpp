/*
 * Keeps the finished output files of a project in one folder, with an INI index that describes
 * them, and opens a file with the desktop's program. Adding and removing each read the whole
 * index, change the list in memory and write it back while holding a lock file. Listing reads the
 * index without that lock. Registration may take two steps: vwrapi_SetImportance parks a record in
 * process memory, and vwrapi_CommitImportance later finds it by its four keys and passes the file
 * on to vwrapi_AddOutput.
 */
#include "suite/report/ViewerStore.h"

#include "base/AtomicFile.h"
#include "base/IniDocument.h"
#include "suite/projects/ProjectServices.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace suite::report {
namespace {

// flock on ausgabe.ini.lck while the index changes; the system drops it when the process ends.
class StoreLock {
public:
    // Waits until any other holder lets go. O_CLOEXEC matters because a started program that
    // inherited the descriptor would keep the lock alive. If opening or locking fails, m_fd is -1
    // and held() answers false.
    explicit StoreLock(const QString& folder)
    {
        m_fd = ::open(QFile::encodeName(folder + "/ausgabe.ini.lck").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~StoreLock()
    {
        // Closing the descriptor releases the lock. The lock file itself stays, because deleting
        // it could let two processes lock different files under the same name.
        if (m_fd >= 0) ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Registrations waiting for their file. They live in memory only and are gone when the process
// ends.
QList<PendingRegistration>& pending()
{
    static QList<PendingRegistration> list;
    return list;
}

// An index that cannot be loaded gives an empty list, and missing keys give empty texts or
// importance 0.
QList<ViewerEntry> readIndex(const QString& folder)
{
    QList<ViewerEntry> list;
    IniDocument doc;
    if (!doc.load(folder + "/ausgabe.ini")) return list;
    for (const QString& s : doc.sectionNames()) {
        if (!s.startsWith("Eintrag")) continue;
        ViewerEntry e;
        e.section = doc.value(s, "Bereich").value_or(QString());
        e.position = doc.value(s, "Position").value_or(QString());
        e.output = doc.value(s, "Ausgabe").value_or(QString());
        e.importance = doc.value(s, "Wichtigkeit").value_or("0").toInt();
        e.file = doc.value(s, "Datei").value_or(QString());
        e.time = doc.value(s, "Zeit").value_or(QString());
        // A name that would lead out of the store is not one of its files.
        if (e.file.isEmpty() || e.file.contains('/') || e.file == "." || e.file == "..") continue;
        // The full path is not stored in the index but rebuilt from the folder, so entries still
        // hold after the project has moved.
        e.path = folder + '/' + e.file;
        list.append(e);
    }
    return list;
}

// Builds the index anew from the list, numbering from 1: if the second of three entries was
// removed, the former Eintrag3 is written as Eintrag2. Anything in the old index that ViewerEntry
// does not carry is dropped.
bool writeIndex(const QString& folder, const QList<ViewerEntry>& list, QString& error)
{
    IniDocument doc;
    int n = 0;
    for (const ViewerEntry& e : list) {
        const QString s = QStringLiteral("Eintrag%1").arg(++n);
        doc.setValue(s, "Bereich", e.section);
        doc.setValue(s, "Position", e.position);
        doc.setValue(s, "Ausgabe", e.output);
        doc.setValue(s, "Wichtigkeit", QString::number(e.importance));
        doc.setValue(s, "Datei", e.file);
        doc.setValue(s, "Zeit", e.time);
    }
    return doc.save(folder + "/ausgabe.ini", &error);
}

// Control characters become spaces, so a line break inside a value cannot start a new line in the
// index.
QString oneLine(const QString& t)
{
    QString out = t;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c == QChar(0x7f)) c = ' ';
    return out.trimmed();
}

} // namespace

// An empty result means there is no store. The project folder must exist, but the store folder
// inside it may not yet; vwrapi_AddOutput creates it.
QString viewerStoreFolder(const QString& group, const QString& project)
{
    QString folder;
    if (project.isEmpty() || !qvproj_GetProjectDir(group, project, 0x8000, folder) || folder.isEmpty()) return QString();
    if (!QFileInfo(folder).isDir()) return QString();
    return folder + "/.ausgabe";
}

// Makes a file name that is free in the folder: "Pos 1/2" with "pdf" gives "Pos 1_2.pdf", or "Pos
// 1_2 (2).pdf" when that is taken. The name is only tested, not reserved, so the caller should
// hold the store lock until the file exists.
QString storeFileName(const QString& folder, const QString& text, const QString& extension)
{
    QString base;
    for (QChar c : text) {
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c == QChar(0x7f) || c == ':' || c == '*' || c == '?'
            || c == '"' || c == '<' || c == '>' || c == '|')
            base += '_';
        else
            base += c;
    }
    base = base.trimmed();
    while (base.startsWith('.')) base.remove(0, 1);
    // Trimmed once more because the cut at 100 characters can leave a space at the end.
    base = base.left(100).trimmed();
    if (base.isEmpty()) base = QStringLiteral("Ausgabe");
    const QString ext = extension.isEmpty() ? QString() : '.' + extension;
    QString name = base + ext;
    // The two INI names are refused in any letter case even when no such file exists, so an output
    // can never take the place of the index.
    for (int n = 2; QFileInfo::exists(folder + '/' + name) || name.compare("ausgabe.ini", Qt::CaseInsensitive) == 0
                    || name.compare("vwrout.ini", Qt::CaseInsensitive) == 0;
         ++n)
        name = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
    return name;
}

// Answers 0 when the project has no store and 1 otherwise, even for an empty list. An empty
// section selects all entries; the two unnamed numbers are ignored.
int vwrapi_GetList(const QString& group, const QString& project, const QString& section, int, int, QList<ViewerEntry>& out)
{
    out.clear();
    const QString folder = viewerStoreFolder(group, project);
    if (folder.isEmpty()) return 0;
    for (const ViewerEntry& e : readIndex(folder))
        if (section.isEmpty() || e.section == section) out.append(e);
    // Highest importance first, then latest time. Times are compared as text, which works for ISO
    // times of the same form; equal entries keep their index order.
    std::stable_sort(out.begin(), out.end(), [](const ViewerEntry& a, const ViewerEntry& b) {
        if (a.importance != b.importance) return a.importance > b.importance;
        return a.time > b.time;
    });
    return 1;
}

bool vwrapi_AddOutput(const QString& group, const QString& project, ViewerEntry entry, const QString& file, QString& error)
{
    const QString folder = viewerStoreFolder(group, project);
    if (folder.isEmpty()) {
        error = QStringLiteral("no project %1 (%2)").arg(project, group);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // The folder has to exist by now, as the lock file lies in it. The lock is held until the
    // function returns, so no other holder can change the index between the read and the write.
    StoreLock lock(folder);
    if (!lock.held()) {
        error = QStringLiteral("cannot lock %1/ausgabe.ini.lck").arg(folder);
        return false;
    }
    const QFileInfo source(file);
    if (!source.isFile()) {
        error = QStringLiteral("%1 is no file").arg(file);
        return false;
    }
    QString name;
    QList<ViewerEntry> list = readIndex(folder);
    // A file already inside the store is only registered, not copied onto itself.
    if (QDir::cleanPath(source.absolutePath()) == QDir::cleanPath(folder)) {
        name = source.fileName();
    } else {
        // The same output registered again (a position calculated again) replaces the one before.
        for (const ViewerEntry& e : list)
            if (e.section == oneLine(entry.section) && e.position == oneLine(entry.position) && e.output == oneLine(entry.output)
                && QFileInfo(e.path).suffix() == source.suffix() && !entry.output.isEmpty())
                name = e.file;
        // A replaced output keeps its file name, and its old file must go first because
        // QFile::copy does not overwrite. A new one is named after position and output, so "B3"
        // and "Statik" with suffix "pdf" give "B3 Statik.pdf".
        const QString stem = entry.output.isEmpty() ? source.completeBaseName() : entry.position + ' ' + entry.output;
        if (name.isEmpty()) name = storeFileName(folder, stem, source.suffix());
        else QFile::remove(folder + '/' + name);
        if (!QFile::copy(file, folder + '/' + name)) {
            error = QStringLiteral("cannot copy %1 into %2").arg(file, folder);
            return false;
        }
    }
    // Stored texts are cleaned the same way as in the comparison above, otherwise a repeated
    // registration would not find its predecessor.
    entry.section = oneLine(entry.section);
    entry.position = oneLine(entry.position);
    entry.output = oneLine(entry.output);
    entry.importance = std::clamp(entry.importance, 0, 2);
    entry.file = name;
    if (entry.time.isEmpty()) entry.time = QDateTime::currentDateTime().toString(Qt::ISODate);
    // Keeps one entry per file: any older entry for this name goes before the new one is appended.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ViewerEntry& e) { return e.file == name; }), list.end());
    list.append(entry);
    return writeIndex(folder, list, error);
}

bool vwrapi_RemoveOutput(const QString& group, const QString& project, const QString& file, QString& error)
{
    const QString folder = viewerStoreFolder(group, project);
    // The name is joined to the folder for deletion below, so it must not lead out of it.
    if (folder.isEmpty() || file.contains('/') || file == "." || file == "..") {
        error = QStringLiteral("no such output");
        return false;
    }
    StoreLock lock(folder);
    QList<ViewerEntry> list = readIndex(folder);
    const qsizetype before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ViewerEntry& e) { return e.file == file; }), list.end());
    if (list.size() == before) {
        error = QStringLiteral("no output %1").arg(file);
        return false;
    }
    // The index is written first: if that fails, both the file and its entry remain.
    if (!writeIndex(folder, list, error)) return false;
    QFile::remove(folder + '/' + file);
    return true;
}

// Keeps one waiting record per group, project, application and document; a later one replaces the
// earlier. The group and project arguments override those in the record.
void vwrapi_SetImportance(const QString& group, const QString& project, const PendingRegistration& record)
{
    PendingRegistration r = record;
    r.group = group;
    r.project = project;
    auto& list = pending();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const PendingRegistration& p) {
                   return p.group == group && p.project == project && p.application == r.application && p.document == r.document;
               }),
               list.end());
    list.append(r);
}

bool vwrapi_CommitImportance(const QString& group, const QString& project, const QString& application,
                             const QString& document, const QString& file, QString& error)
{
    auto& list = pending();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A copy, since removeAt would invalidate a reference. The record is used up here even if
        // adding the file then fails, so another attempt needs a new vwrapi_SetImportance.
        const PendingRegistration p = list[i];
        if (p.group != group || p.project != project || p.application != application || p.document != document) continue;
        list.removeAt(i);
        ViewerEntry e;
        e.section = p.application;
        e.position = p.document;
        e.output = p.shortName;
        e.importance = p.importance;
        return vwrapi_AddOutput(group, project, e, file, error);
    }
    error = QStringLiteral("no registration");
    return false;
}

void vwrapi_DropPending() { pending().clear(); }

bool openWithDesktop(const QString& file, QString& why)
{
    const QString mime = QMimeDatabase().mimeTypeForFile(file).name();
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {"query", "default", mime});
        // Empty output means no default program is set for the type. If the query does not finish
        // within 5 seconds, the check is passed over and opening is still tried.
        if (query.waitForFinished(5000) && query.readAllStandardOutput().trimmed().isEmpty()) {
            why = QStringLiteral("no program is set to open %1").arg(mime);
            return false;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        why = QStringLiteral("no desktop to open it on");
        return false;
    }
    // xdg-open without a shell; Qt's own road where it is missing.
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (!xdgOpen.isEmpty()) {
        // The file is a separate argument, so spaces in its name need no quoting. True means only
        // that xdg-open started, not that the file was shown.
        if (!QProcess::startDetached(xdgOpen, {file})) {
            why = QStringLiteral("xdg-open could not be started");
            return false;
        }
        return true;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        why = QStringLiteral("the desktop could not open it");
        return false;
    }
    return true;
}

} // namespace suite::report
