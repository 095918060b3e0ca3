/*
 * Copies, replaces, renames, deletes, measures and describes models kept as loose entries of a
 * folder. A model is whatever shares a base name: input files, result folders and a ".ds"
 * descriptor with its state and title. Operations list the folder afresh through readModel, then
 * work suffix by suffix. New content is built under a random private base name and renamed into
 * place, with the descriptor last, so that a failure can be undone. The remaining functions turn
 * descriptor data into the columns, cells and state pictures of a model list.
 */
#include "suite/positions/FemLibrary.h"

#include "base/CodePage.h"
#include "base/Diagnostics.h"
#include "base/IniDocument.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <atomic>
#include <climits>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kUnit[] = "DEDaDoVu";
constexpr char kDescriptorExtension[] = "ds";
// Upper bound of one kernel copy call, 64 MiB. Progress is reported and cancelling is possible
// between two such calls.
constexpr qint64 kChunk = qint64(64) << 20;

// Both switches hold for the whole process. They are atomic, so one thread may set them while
// another reads; removeEntry reads g_useTrash anew for each entry.
std::atomic<bool> g_initFails{false};
std::atomic<int> g_useTrash{1};

QString join(const QString& folder, const QString& name) { return folder + '/' + name; }
QByteArray native(const QString& path) { return fio_encodeName(path); }

// Links have kinds of their own so that copying can report and leave them out while renaming and
// deleting still handle them as part of the model.
enum class Kind { File, Folder, FileLink, FolderLink, Other };

struct Entry {
    QString suffix;   // what follows the base name: "", ".ds", ".erg", ...
    Kind kind = Kind::Other;
};

// A snapshot of the folder at the time of reading; nothing keeps it in step with later changes.
// The descriptor is also one of the entries, so a loop that treats it apart has to skip its index.
struct Model {
    QList<Entry> entries;
    int descriptor = -1;   // index in entries
    bool listed = false;   // the folder could be read

    bool empty() const { return entries.isEmpty(); }
    // The descriptor is left out because deletion handles it separately, after everything else.
    QStringList suffixes(bool (*take)(Kind)) const
    {
        QStringList out;
        for (int i = 0; i < entries.size(); ++i)
            if (i != descriptor && take(entries[i].kind)) out.append(entries[i].suffix);
        return out;
    }
};

bool isInput(Kind k) { return k == Kind::File || k == Kind::FileLink; }
bool isResult(Kind k) { return k == Kind::Folder || k == Kind::FolderLink; }

// lstat looks at the entry itself; stat is asked only to see where a link leads. A link whose
// target is missing therefore counts as FileLink, and a path that cannot be examined counts as
// Other.
Kind kindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return Kind::Other;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        return ::stat(native(path).constData(), &target) == 0 && S_ISDIR(target.st_mode) ? Kind::FolderLink
                                                                                          : Kind::FileLink;
    }
    return Kind::Other;
}

bool isDescriptorSuffix(const QString& suffix)
{
    // ".ds" and ".DS" pass; ".ds1" fails on the length and "ds" without its dot fails too.
    return suffix.size() == 3 && suffix[0] == '.' && suffix.mid(1).compare(kDescriptorExtension, Qt::CaseInsensitive) == 0;
}

// The names of folder (no "." and ".."); false when it cannot be read.
bool listNames(const QString& folder, QStringList& names)
{
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        names.append(fio_decodeName(name));
    }
    ::closedir(dir);
    // readdir gives no fixed order. Sorting makes the entry order repeatable, and with it the
    // choice between two descriptors: "T1.DS" sorts before "T1.ds" and wins.
    names.sort();
    return true;
}

// Takes the entry named exactly like the model and those that go on with a dot: "T1" owns "T1",
// "T1.ds" and "T1.erg" but not "T10.ds". An empty name or an unreadable folder gives an empty
// model with listed false, which differs from a folder that was read and holds no such model.
Model readModel(const QString& folder, const QString& name)
{
    Model model;
    QStringList names;
    if (name.isEmpty() || !listNames(folder, names)) return model;
    model.listed = true;
    const QString prefix = name + '.';
    for (const QString& n : names) {
        if (n != name && !n.startsWith(prefix)) continue;
        Entry entry{n.mid(name.size()), kindOf(join(folder, n))};
        if (entry.kind == Kind::Other) continue;
        // Only a regular file can be the descriptor. A link or folder named ".ds", or a second
        // descriptor, stays an ordinary entry.
        if (entry.kind == Kind::File && model.descriptor < 0 && isDescriptorSuffix(entry.suffix))
            model.descriptor = int(model.entries.size());
        model.entries.append(entry);
    }
    return model;
}

// Draws eight random letters until no name in the folder begins with the result. Comparing
// beginnings covers every suffix that may be attached later. The name is not reserved, so two
// calls in a row without creating a file could in principle return the same one.
QString temporaryBase(const QString& folder)
{
    QStringList names;
    listNames(folder, names);
    for (;;) {
        QString base = QStringLiteral(".#dossier-");
        for (int i = 0; i < 8; ++i) base += QChar('a' + QRandomGenerator::global()->bounded(26));
        bool used = false;
        for (const QString& n : names)
            if (n.startsWith(base)) used = true;
        if (!used) return base;
    }
}

// Callback of nftw: a non-zero answer stops the walk, so deletion ends at the first entry that
// cannot be removed.
int removeTreeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP || type == FTW_D) return ::rmdir(path) == 0 ? 0 : -1;
    return ::unlink(path) == 0 ? 0 : -1;
}

// Deletes path; a folder with all it holds, links as links.
bool deleteEntry(const QString& path)
{
    struct stat st {};
    // An entry that is gone already counts as deleted.
    if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(native(path).constData()) == 0;
    // FTW_DEPTH reports the content before its folder, without which rmdir would meet folders that
    // are not empty. FTW_PHYS reports links themselves instead of walking into their targets.
    return ::nftw(native(path).constData(), removeTreeEntry, 32, FTW_DEPTH | FTW_PHYS) == 0;
}

// Removes path by the trash setting; a link is only ever unlinked.
bool removeEntry(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
    // When the trash refuses the entry, control falls through to permanent deletion, so true means
    // that the entry is gone, not that it can be restored.
    if (g_useTrash.load() && !S_ISLNK(st.st_mode) && fio_isExactName(path)) {
        if (QFile::moveToTrash(path)) return true;
        qv_message("The trash cannot take it; deleted:", path, QString(), kUnit, __LINE__);
    }
    if (deleteEntry(path)) return true;
    qv_message("Cannot delete:", path, QString::fromLocal8Bit(strerror(errno)), kUnit, __LINE__);
    return false;
}

// One object serves one whole model copy: the byte count runs on across all its files, so the
// progress callback sees a growing total. The callback is held by reference and must outlive the
// object.
class Copier {
public:
    explicit Copier(const FemProgress& progress) : m_progress(progress) {}

    bool copyFile(const QString& from, const QString& to)
    {
        // O_NOFOLLOW matters although links were sorted out before: the entry may have been
        // replaced by a link since it was listed.
        const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0) return fail("Cannot read:", from);
        struct stat st {};
        ::fstat(in, &st);
        // O_EXCL makes the copy fail rather than write into an existing file. The permission bits
        // of the source are passed on, less what the umask takes away.
        const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
        if (out < 0) {
            ::close(in);
            return fail("Cannot write:", to);
        }
        bool ok = true;
        bool plain = false;
        QByteArray buffer;
        for (;;) {
            ssize_t n = -1;
            if (!plain) {
                n = ::copy_file_range(in, nullptr, out, nullptr, size_t(kChunk), 0);
                // These errors mean that the kernel cannot copy between these two files, so the
                // loop changes to read and write. Both ways move the descriptors' own offsets, so
                // the plain copy goes on where the kernel copy stopped.
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    plain = true;
                    continue;
                }
            } else {
                if (buffer.isEmpty()) buffer.resize(1 << 20);
                n = ::read(in, buffer.data(), size_t(buffer.size()));
                // write may take fewer bytes than offered, so the rest is offered again. Setting n
                // to -1 sends a write failure through the same error path as a failed read.
                for (ssize_t done = 0; n > 0 && done < n;) {
                    const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
                    if (w <= 0) {
                        n = -1;
                        break;
                    }
                    done += w;
                }
            }
            if (n < 0) {
                ok = fail("Cannot copy:", from);
                break;
            }
            if (n == 0) break;
            m_bytes += n;
            // A false answer from the callback cancels without an error message; the partly
            // written target is removed below like after any failure.
            if (m_progress && !m_progress(m_bytes)) {
                ok = false;
                m_cancelled = true;
                break;
            }
        }
        ::close(in);
        // Some file systems report a write error only at close, so a copy counts as good after
        // that. The test of ok keeps an earlier failure from being reported twice.
        if (::close(out) != 0 && ok) ok = fail("Cannot write:", to);
        if (!ok) ::unlink(native(to).constData());
        return ok;
    }

    // Recursive copy that stops at the first failure and leaves what it has made so far; makeCopy
    // then deletes the partial tree.
    bool copyFolder(const QString& from, const QString& to)
    {
        struct stat st {};
        if (::lstat(native(from).constData(), &st) != 0) return fail("Cannot read:", from);
        // The owner's rights are added because a copy of a read-only folder could not be filled
        // otherwise.
        if (::mkdir(native(to).constData(), (st.st_mode & 07777) | S_IRWXU) != 0) return fail("Cannot write:", to);
        QStringList names;
        if (!listNames(from, names)) return fail("Cannot read:", from);
        for (const QString& n : names) {
            const QString source = join(from, n);
            switch (kindOf(source)) {
            case Kind::File:
                if (!copyFile(source, join(to, n))) return false;
                break;
            case Kind::Folder:
                if (!copyFolder(source, join(to, n))) return false;
                break;
            case Kind::FileLink:
            case Kind::FolderLink: skippedLink(source); break;
            // FIFOs, sockets and devices are left out without a message.
            case Kind::Other: break;
            }
        }
        return true;
    }

    void skippedLink(const QString& path) { qv_message("Symbolic link not copied:", path, QString(), kUnit, __LINE__); }
    bool cancelled() const { return m_cancelled; }

private:
    // Reads errno, so it has to be called before anything else can change it. It returns false so
    // that callers can report and leave in one statement.
    bool fail(const char* what, const QString& path)
    {
        qv_message(what, path, QString::fromLocal8Bit(strerror(errno)), kUnit, __LINE__);
        return false;
    }

    const FemProgress& m_progress;
    qint64 m_bytes = 0;
    bool m_cancelled = false;
};

// The state without results: Status := StatusOhneErgebnisse (when named), the shown text with it.
bool dropResultState(const QString& descriptor)
{
    EnvHandle tree = env_open(0);
    if (env_read_file(descriptor, tree) != 0) {
        env_close(tree);
        qv_message("Failed to read: ", descriptor, QString(), kUnit, __LINE__);
        return false;
    }
    QString fallback;
    bool ok = true;
    // Without a StatusOhneErgebnisse value the descriptor stays as it is and the call still
    // succeeds. With "Eingabe" there, Status becomes "Eingabe" and StatusText "Ввод". For a state
    // without a known text the old StatusText is deleted, since it would go on describing the
    // former state; dsfe_GetViewLine then shows the bare status.
    if (env_get_string(tree, "Menu", "StatusOhneErgebnisse", 1, fallback) >= 0 && !fallback.isEmpty()) {
        env_put_string(tree, "Menu", "Status", 1, fallback);
        const QString text = dsfe_KnownStateText(fallback);
        if (!text.isEmpty())
            env_put_string(tree, "Menu", "StatusText", 1, text);
        else
            env_delete(tree, "Menu", "StatusText", 0);
        // The date of a calculation whose results went is no longer shown.
        env_delete(tree, "Modell", "Datum", 0);
        ok = env_write_file(descriptor, tree) == 0;
        if (!ok) qv_message("Failed to write: ", descriptor, QString(), kUnit, __LINE__);
    }
    env_close(tree);
    return ok;
}

// Renames base+suffix to newBase+suffix in folder, in the order given; `done` gets each renamed suffix.
bool renameAll(const QString& folder, const QString& base, const QString& newBase, const QStringList& suffixes,
               QStringList& done)
{
    // Stops at the first failure. As done follows the order of suffixes, it tells the caller
    // exactly which entries carry the new name and have to be undone.
    for (const QString& s : suffixes) {
        if (fio_rename(join(folder, base + s), join(folder, newBase + s)) != 0) {
            qv_message("Failed to rename:", join(folder, base + s), newBase + s, kUnit, __LINE__);
            return false;
        }
        done.append(s);
    }
    return true;
}

// Takes its names in the same order as renameAll but renames from newBase to base, last entry
// first. A failure is reported and the remaining entries are still tried.
void renameBack(const QString& folder, const QString& base, const QString& newBase, const QStringList& done)
{
    for (auto it = done.crbegin(); it != done.crend(); ++it)
        if (fio_rename(join(folder, newBase + *it), join(folder, base + *it)) != 0)
            qv_message("Failed to restore:", join(folder, base + *it), newBase + *it, kUnit, __LINE__);
}

// Deletes for good, whatever the trash setting, and ignores failures; it clears away copies made
// by the running call.
void deleteAll(const QString& folder, const QString& base, const QStringList& suffixes)
{
    for (const QString& s : suffixes) deleteEntry(join(folder, base + s));
}

// The suffixes in renaming order: everything else first, the descriptor last.
QStringList renamingOrder(const Model& model, bool withResults)
{
    // With the descriptor last, a model gets its descriptor under the final name once all its
    // other parts are there. Links are left out because they are not copied, and result folders
    // are left out unless withResults is set.
    QStringList order;
    for (int i = 0; i < model.entries.size(); ++i) {
        const Kind k = model.entries[i].kind;
        if (i == model.descriptor || k == Kind::FileLink || k == Kind::FolderLink) continue;
        if (k == Kind::Folder && !withResults) continue;
        order.append(model.entries[i].suffix);
    }
    if (model.descriptor >= 0) order.append(model.entries[model.descriptor].suffix);
    return order;
}

// The copy of the model under a private base name in dstDir; its suffixes in renaming order.
bool makeCopy(const QString& srcDir, const QString& src, const Model& model, const QString& dstDir,
              const QString& base, bool all, const FemProgress& progress, QStringList& made)
{
    Copier copier(progress);
    // Reports the links that will be missing from the copy. A link to a folder counts as a result,
    // so it is mentioned only when results were asked for.
    for (const Entry& e : model.entries) {
        const QString from = join(srcDir, src + e.suffix);
        if (e.kind == Kind::FileLink || (all && e.kind == Kind::FolderLink)) copier.skippedLink(from);
    }
    for (const QString& s : renamingOrder(model, all)) {
        const QString from = join(srcDir, src + s);
        const QString to = join(dstDir, base + s);
        const bool folder = kindOf(from) == Kind::Folder;
        if (!(folder ? copier.copyFolder(from, to) : copier.copyFile(from, to))) {
            // The failed piece is not in made yet, so it is deleted on its own before the finished
            // ones. Clearing made tells the caller that nothing is left.
            deleteEntry(to);
            deleteAll(dstDir, base, made);
            made.clear();
            return false;
        }
        made.append(s);
    }
    // A copy without results must not claim to be calculated. made.last() is the descriptor here,
    // because renamingOrder puts it at the end.
    if (!all && model.descriptor >= 0 && !dropResultState(join(dstDir, base + made.last()))) {
        deleteAll(dstDir, base, made);
        made.clear();
        return false;
    }
    return true;
}

bool validNames(const QString& a, const QString& b)
{
    // The names are joined to folder paths, where a "/" would point into another folder.
    return !a.isEmpty() && !b.isEmpty() && !a.contains('/') && !b.contains('/');
}
} // namespace

int dsfe_Init() { return g_initFails.load() ? 0 : 1; }
void dsfe_SetInitFailure(bool fail) { g_initFails = fail; }

void dsfe_SetUseRecycleBin(int use) { g_useTrash = use ? 1 : 0; }
int dsfe_GetUseRecycleBin() { return g_useTrash.load(); }

// Answers 1 for success and 0 for failure. The whole copy is made under a private base name in the
// target folder first, so dst shows up only through renames within one folder.
int dsfe_CopyPosition(const QString& srcDir, const QString& src, const QString& dstDir, const QString& dst, int all,
                      const FemProgress& progress)
{
    if (!validNames(src, dst)) return 0;
    const Model model = readModel(srcDir, src);
    if (model.empty()) {
        qv_message("Model not found:", srcDir, src, kUnit, __LINE__);
        return 0;
    }
    const Model target = readModel(dstDir, dst);
    // Tells a folder that cannot be read from one where the name is free; both give an empty
    // model.
    if (!target.listed) {
        qv_message("Cannot read folder:", dstDir, QString(), kUnit, __LINE__);
        return 0;
    }
    if (!target.empty()) {
        qv_message("Model exists already:", dstDir, dst, kUnit, __LINE__);
        return 0;
    }
    const QString base = temporaryBase(dstDir);
    QStringList made;
    if (!makeCopy(srcDir, src, model, dstDir, base, all != 0, progress, made)) return 0;
    QStringList renamed;
    // After a failure part of the copy has the final name and the rest still the private one. If
    // the third of three renames fails, renamed holds two suffixes, which are deleted under dst,
    // and made.mid(2) gives the one left under base.
    if (!renameAll(dstDir, base, dst, made, renamed)) {
        deleteAll(dstDir, dst, renamed);
        deleteAll(dstDir, base, made.mid(renamed.size()));
        return 0;
    }
    return 1;
}

// Needs three steps: a complete private copy of the source, the old model renamed aside, the copy
// renamed to dst. The old model is untouched until the copy is finished, and is removed after the
// new one is in place.
int dsfe_ReplacePosition(const QString& srcDir, const QString& src, const QString& dstDir, const QString& dst,
                         int all, const FemProgress& progress)
{
    if (!validNames(src, dst)) return 0;
    const Model old = readModel(dstDir, dst);
    // With nothing to replace this is a plain copy, which also reports a target folder that cannot
    // be read.
    if (old.empty()) return dsfe_CopyPosition(srcDir, src, dstDir, dst, all, progress);
    const Model model = readModel(srcDir, src);
    if (model.empty()) {
        qv_message("Model not found:", srcDir, src, kUnit, __LINE__);
        return 0;
    }
    const QString fresh = temporaryBase(dstDir);
    QStringList made;
    if (!makeCopy(srcDir, src, model, dstDir, fresh, all != 0, progress, made)) return 0;
    // Chosen after the copy exists, so that the folder listing shows the copy's base name as
    // taken.
    const QString aside = temporaryBase(dstDir);
    QStringList oldOrder;
    // The old descriptor goes aside first, so that the old model stops listing before it changes.
    if (old.descriptor >= 0) oldOrder.append(old.entries[old.descriptor].suffix);
    for (int i = 0; i < old.entries.size(); ++i)
        if (i != old.descriptor) oldOrder.append(old.entries[i].suffix);
    QStringList putAside;
    QStringList placed;
    // The second renaming runs only if the first succeeded; otherwise the copy would meet names
    // the old model still uses.
    if (!renameAll(dstDir, dst, aside, oldOrder, putAside) || !renameAll(dstDir, fresh, dst, made, placed)) {
        // The order matters: the new entries leave dst first, which frees the names for the old
        // ones. If putting aside had failed already, placed is empty and this call does nothing.
        renameBack(dstDir, fresh, dst, placed);
        renameBack(dstDir, dst, aside, putAside);
        deleteAll(dstDir, fresh, made);
        return 0;
    }
    // The new model is in place by now, so an old entry that cannot be removed is reported by
    // removeEntry and does not change the answer.
    for (const QString& s : putAside) removeEntry(join(dstDir, aside + s));
    return 1;
}

int dsfe_DeletePosition(const QString& dir, const QString& name, int whole)
{
    const Model model = readModel(dir, name);
    if (model.empty()) {
        qv_message("Model not found:", dir, name, kUnit, __LINE__);
        return 0;
    }
    bool ok = true;
    // removeEntry stands before "&& ok" so that every result is tried even after one has failed.
    for (const QString& s : model.suffixes(isResult)) ok = removeEntry(join(dir, name + s)) && ok;
    if (whole) {
        // If a result could not be removed, the input files and the descriptor stay, and the model
        // can still be found and deleted again.
        if (!ok) return 0;
        for (const QString& s : model.suffixes(isInput)) ok = removeEntry(join(dir, name + s)) && ok;
        // The descriptor goes last, and only when all the rest is gone.
        if (ok && model.descriptor >= 0) ok = removeEntry(join(dir, name + model.entries[model.descriptor].suffix));
        return ok ? 1 : 0;
    }
    // When only the results were to go, the model lives on and its descriptor is set back to the
    // state without results.
    if (ok && model.descriptor >= 0) ok = dropResultState(join(dir, name + model.entries[model.descriptor].suffix));
    return ok ? 1 : 0;
}

int dsfe_RenamePosition(const QString& dir, const QString& oldName, const QString& newName)
{
    if (!validNames(oldName, newName) || oldName == newName) return 0;
    const Model model = readModel(dir, oldName);
    if (model.empty() || !readModel(dir, newName).empty()) return 0;
    // Every entry is renamed, links and result folders included, unlike renamingOrder, which
    // leaves links out. The descriptor comes last here too.
    QStringList order;
    for (int i = 0; i < model.entries.size(); ++i)
        if (i != model.descriptor) order.append(model.entries[i].suffix);
    if (model.descriptor >= 0) order.append(model.entries[model.descriptor].suffix);
    QStringList done;
    // renameBack gets just the suffixes that were renamed, so entries still under the old name are
    // not touched.
    if (!renameAll(dir, oldName, newName, order, done)) {
        renameBack(dir, oldName, newName, done);
        return 0;
    }
    return 1;
}

// Appends to list without clearing it, links included. The answer is the number of names added, 0
// when the model is missing or the folder cannot be read.
int dsfe_GetPositionFileList(const QString& dir, const QString& name, int, QStringList& list)
{
    const Model model = readModel(dir, name);
    for (const Entry& e : model.entries) list.append(name + e.suffix);
    return int(model.entries.size());
}

namespace {
// Adds up file lengths, not occupied disk blocks. Links, special files and whatever cannot be
// examined count as 0, so links are not followed out of the tree.
qint64 treeBytes(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return st.st_size;
    if (!S_ISDIR(st.st_mode)) return 0;
    qint64 sum = 0;
    QStringList names;
    listNames(path, names);
    for (const QString& n : names) sum += treeBytes(join(path, n));
    return sum;
}
} // namespace

qint64 dsfe_GetPositionSize(const QString& dir, const QString& name, int all)
{
    const Model model = readModel(dir, name);
    qint64 sum = 0;
    // Result folders count only when all is set; files count in both cases.
    for (const Entry& e : model.entries)
        if (e.kind == Kind::File || (all && e.kind == Kind::Folder)) sum += treeBytes(join(dir, name + e.suffix));
    return sum;
}

QString dsfe_DescriptorName(const QString& dir, const QString& name)
{
    const Model model = readModel(dir, name);
    return model.descriptor >= 0 ? name + model.entries[model.descriptor].suffix : QString();
}

// ---- the model line ------------------------------------------------------------------------------

int dsfe_GetViewLineElemCount() { return 7; }

// Sets up the seven columns. Their order is tied to the cell indexes in dsfe_GetViewLine and their
// number to dsfe_GetViewLineElemCount, so a new column has to be added in all three.
void dsfe_InitViewLine(QList<FemColumn>& columns)
{
    columns.clear();
    auto text = [&](const char* title, int width, int sort) {
        FemColumn c;
        c.kind = 0;
        c.width = width;
        c.title = QCoreApplication::translate("FemLibrary", title);
        c.sortType = sort;
        columns.append(c);
    };
    text(QT_TRANSLATE_NOOP("FemLibrary", "Модель"), 10, 3);
    FemColumn picture;
    picture.kind = 1;
    picture.bitmap = kFemStateBitmap;
    // Has to match the number of pictures in the strip that dsfe_Bitmap draws.
    picture.images = 4;
    picture.module = 1;
    picture.sortType = 1;
    columns.append(picture);
    text(QT_TRANSLATE_NOOP("FemLibrary", "Состояние"), 12, 2);
    text(QT_TRANSLATE_NOOP("FemLibrary", "Название"), 24, 2);
    text(QT_TRANSLATE_NOOP("FemLibrary", "Узлы"), 7, 3);
    text(QT_TRANSLATE_NOOP("FemLibrary", "Элементы"), 7, 3);
    text(QT_TRANSLATE_NOOP("FemLibrary", "Расчёт"), 10, 4);
}

// The answer is the position of the picture in the strip of dsfe_Bitmap, counted from the top.
// "Neu" and any unknown status get 0, the empty sheet.
int dsfe_StatePicture(const QString& status)
{
    if (status == QLatin1String("Eingabe")) return 1;
    if (status == QLatin1String("Berechnet")) return 2;
    if (status == QLatin1String("Fehler")) return 3;
    return 0;
}

// Returns the untranslated source text, as QT_TRANSLATE_NOOP merely marks it for the translation
// files. It is stored in descriptors this way, and dsfe_GetViewLine translates it for display. The
// comparison is exact in case.
QString dsfe_KnownStateText(const QString& status)
{
    if (status == QLatin1String("Neu")) return QString::fromUtf8(QT_TRANSLATE_NOOP("FemLibrary", "Новая"));
    if (status == QLatin1String("Eingabe")) return QString::fromUtf8(QT_TRANSLATE_NOOP("FemLibrary", "Ввод"));
    if (status == QLatin1String("Berechnet")) return QString::fromUtf8(QT_TRANSLATE_NOOP("FemLibrary", "Рассчитана"));
    if (status == QLatin1String("Fehler")) return QString::fromUtf8(QT_TRANSLATE_NOOP("FemLibrary", "Ошибка"));
    return QString();
}

void dsfe_GetViewLine(const QString& name, const FemModelData* data, QList<FemCell>& cells)
{
    cells.clear();
    cells.resize(7);
    for (FemCell& c : cells) c.kind = 0;
    cells[1].kind = 1;
    cells[0].text = name;
    // Without data the line still shows the model's name, with all other texts empty.
    if (!data) return;
    cells[1].image = dsfe_StatePicture(data->status);
    // A descriptor without StatusText shows its raw status. A stored text that has no translation
    // comes back from translate unchanged.
    cells[2].text = data->statusText.isEmpty() ? data->status : QCoreApplication::translate("FemLibrary", data->statusText.toUtf8().constData());
    cells[3].text = data->title;
    // A negative count stands for "not known" and leaves the cell empty, while 0 is shown as a
    // number.
    if (data->nodes >= 0) cells[4].text = QString::number(data->nodes);
    if (data->elements >= 0) cells[5].text = QString::number(data->elements);
    cells[6].text = data->calculatedAt;
}

QImage dsfe_Bitmap(int bitmapId)
{
    if (bitmapId != kFemStateBitmap) return QImage();
    // Four pictures of 16 by 16 pixels lie one below the other. Each translate call adds to the
    // one before, so the pictures start at y = 0, 16, 32 and 48 and can all use coordinates from 0
    // to 16.
    QImage strip(16, 64, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // New: an empty sheet.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // The half-pixel offsets put the one pixel wide pen on pixel centres, so antialiasing does not
    // blur the edges.
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    // Input: a sheet with lines.
    p.translate(0, 16);
    p.setBrush(QColor(255, 236, 140));
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    // Draws three lines, at y = 5.5, 8.5 and 11.5.
    for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
    // Calculated: a green tick.
    p.translate(0, 16);
    p.setPen(QPen(QColor(20, 140, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(3, 8.5);
    tick.lineTo(6.5, 12);
    tick.lineTo(13, 4);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    // Error: a red cross.
    p.translate(0, 16);
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    p.end();
    return strip;
}

// Fills the same fields as dsfe_ReadDescriptor, but from a tree that is open already and stays the
// caller's. Missing entries keep the defaults, and the answer is 0 only for a null tree.
int dsfe_ReadPositionData(EnvHandle tree, FemModelData& data)
{
    data = FemModelData();
    if (!tree) return 0;
    env_get_string(tree, "Menu", "Status", 1, data.status);
    env_get_string(tree, "Menu", "StatusText", 1, data.statusText);
    env_get_string(tree, "Menu", "StatusOhneErgebnisse", 1, data.statusWithoutResults);
    env_get_string(tree, "Modell", "Titel", 1, data.title);
    env_get_string(tree, "Modell", "Programm", 1, data.program);
    long n = 0;
    // long can be wider than int, so a larger number is dropped here instead of being cut down to
    // a wrong one.
    if (env_get_long(tree, "Modell", "Knoten", 1, n) == 0 && n >= 0 && n <= INT_MAX) data.nodes = int(n);
    if (env_get_long(tree, "Modell", "Elemente", 1, n) == 0 && n >= 0 && n <= INT_MAX) data.elements = int(n);
    QString date;
    if (env_get_string(tree, "Modell", "Datum", 1, date) >= 0 && !date.isEmpty()) {
        const QDateTime at = QDateTime::fromString(date, Qt::ISODate);
        // "2024-03-05T14:30:00" becomes "05.03.2024 14:30"; a text that is no ISO date is shown as
        // it stands.
        data.calculatedAt = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : date;
    }
    return 1;
}

namespace {
// Takes over one "key=value" line. Keys are compared without regard to case, unknown ones are
// ignored, and when a key is repeated the later line wins.
void setData(FemModelData& data, bool menu, QStringView key, const QString& value, bool* hasStatus)
{
    auto is = [&](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (menu) {
        if (is("Status")) {
            data.status = value;
            if (hasStatus) *hasStatus = true;
        } else if (is("StatusText")) {
            data.statusText = value;
        } else if (is("StatusOhneErgebnisse")) {
            data.statusWithoutResults = value;
        }
        return;
    }
    bool ok = false;
    if (is("Titel")) {
        data.title = value;
    } else if (is("Programm")) {
        data.program = value;
    } else if (is("Knoten")) {
        const int n = value.toInt(&ok);
        // toInt fails on text such as "12a" and on numbers beyond int; the field then keeps its
        // value.
        if (ok && n >= 0) data.nodes = n;
    } else if (is("Elemente")) {
        const int n = value.toInt(&ok);
        if (ok && n >= 0) data.elements = n;
    } else if (is("Datum") && !value.isEmpty()) {
        const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
        data.calculatedAt = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : value;
    }
}
} // namespace

// Parses the descriptor line by line without building a data tree. Answers 0 when it was read, -2
// when it does not exist and -3 when it cannot be opened, is no regular file or is too large.
// hasStatus tells a missing Status line from an empty one.
int dsfe_ReadDescriptor(const QString& path, FemModelData& data, bool* hasStatus)
{
    data = FemModelData();
    if (hasStatus) *hasStatus = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG check then refuses. A
    // link is followed here.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? -2 : -3;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > suite::IniDocument::maxFileSize) {
        ::close(fd);
        return -3;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    // If the file shrank after fstat, fewer bytes arrived than were allotted; the uninitialised
    // rest must not reach the decoder.
    bytes.truncate(done);
    const QString text = platform::decodeLegacyText(bytes).text;
    enum { Other, Menu, Modell } section = Other;
    for (QStringView line : QStringView(text).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // For "[Menu]" the bracket is found at 5, so four characters from index 1 are taken.
            const QStringView name = line.mid(1, line.indexOf(']') - 1).trimmed();
            section = name.compare(QLatin1String("Menu"), Qt::CaseInsensitive) == 0     ? Menu
                      : name.compare(QLatin1String("Modell"), Qt::CaseInsensitive) == 0 ? Modell
                                                                                         : Other;
            continue;
        }
        if (section == Other) continue;
        const qsizetype eq = line.indexOf('=');
        // Skips lines without "=" and lines with nothing before it. Only the first "=" separates,
        // so "Titel = a=b" gives the title "a=b".
        if (eq <= 0) continue;
        setData(data, section == Menu, line.left(eq).trimmed(), line.mid(eq + 1).trimmed().toString(), hasStatus);
    }
    return 0;
}

// Writes a descriptor for each model that has results or an ".inp" file but no descriptor yet.
// Answers how many were written, or -1 when the folder cannot be read; made receives the base
// names.
int dsfe_BuildDsFiles(const QString& folder, QStringList* made)
{
    QStringList names;
    if (!listNames(folder, names)) {
        qv_message("Cannot read folder:", folder, QString(), kUnit, __LINE__);
        return -1;
    }
    struct Base {
        bool descriptor = false, results = false, input = false;
    };
    QMap<QString, Base> bases;
    for (const QString& n : names) {
        // The base ends at the first dot: "T1.inp" gives "T1" and ".inp", while "T1.v2.inp" gives
        // "T1" and ".v2.inp", which does not count as an input file.
        const qsizetype dot = n.indexOf('.');
        if (dot <= 0) continue;   // no extension, or a dot name (our private copies among them)
        const QString base = n.left(dot);
        const QString suffix = n.mid(dot);
        const Kind kind = kindOf(join(folder, n));
        Base& b = bases[base];
        if (kind == Kind::File && isDescriptorSuffix(suffix)) b.descriptor = true;
        if (kind == Kind::Folder) b.results = true;
        if (kind == Kind::File && suffix.compare(QLatin1String(".inp"), Qt::CaseInsensitive) == 0) b.input = true;
    }
    int written = 0;
    for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
        const Base& b = it.value();
        if (b.descriptor || !(b.results || b.input)) continue;
        // Results outweigh input: a model with both is entered as calculated.
        const QString status = b.results ? QStringLiteral("Berechnet") : QStringLiteral("Eingabe");
        EnvHandle tree = env_open(0);
        env_put_string(tree, "Menu", "Status", 1, status);
        env_put_string(tree, "Menu", "StatusText", 1, dsfe_KnownStateText(status));
        env_put_string(tree, "Menu", "StatusOhneErgebnisse", 1, QStringLiteral("Eingabe"));
        env_put_string(tree, "Modell", "Titel", 1, it.key());
        const QString target = join(folder, it.key() + '.' + kDescriptorExtension);
        const QString temp = join(folder, temporaryBase(folder) + ".ds");
        // The rename runs only after a complete write, so a half-written descriptor does not
        // appear under the final name.
        const bool ok = env_write_file(temp, tree) == 0 && fio_rename(temp, target) == 0;
        env_close(tree);
        if (!ok) {
            ::unlink(native(temp).constData());
            qv_message("Cannot write descriptor:", target, QString(), kUnit, __LINE__);
            // One failed descriptor does not end the run; it is just missing from the count and
            // from made.
            continue;
        }
        ++written;
        if (made) made->append(it.key());
    }
    return written;
}
