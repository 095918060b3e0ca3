/*
 * Loads a section's position switches and comment lines into a data tree, lets callers read and
 * change them there, and saves the tree back. OpenContent takes the lock in Edit mode, parses the
 * file into m_hEnv and fills m_entries, the index through which the other methods find a
 * position's entry. Edits stay in memory until Rewrite, which CloseContent(true) calls, puts them
 * on disk. Close releases tree, index and lock together, and each failure in OpenContent passes
 * through it, so a failed open leaves nothing held. With nothing open, reads give no lines and
 * every position as enabled.
 */
#include "Vt_8/VT8ProjContent.h"

#include "base/AtomicFile.h"
#include "base/Diagnostics.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr auto kUnit = "VT8ProjContent";
constexpr auto kDocUnit = "Vt8prjdc";

QString groupName(bool before, int n)
{
    const QString base = before ? QStringLiteral("Before") : QStringLiteral("After");
    // The first group has no number: n = 1 gives "Before", n = 2 gives "Before@2". Reading and
    // writing both build their names here, so they must keep agreeing.
    return n <= 1 ? base : QStringLiteral("%1@%2").arg(base).arg(n);
}

// Cells are single-line and trimmed: what is seen is what is stored.
QString cell(const QString& text)
{
    QString out = text;
    // Each line break or tab becomes one blank before trimming, so " Slab\nroof " is stored as
    // "Slab roof" and a value cannot spill onto a second line of the file.
    for (QChar& c : out)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return out.trimmed().left(CVT8ProjContent::kMaxText);
}

void tellNotCreated(const QString& path)
{
    platform::ShowMessage(CVT8ProjContent::kNotCreatedMessage, {path}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}
} // namespace

CVT8ProjContent::~CVT8ProjContent() { Close(); }

bool CVT8ProjContent::IsStorableName(const QString& name)
{
    // A name becomes a section header such as [A1\Before], so a backslash would read as a step
    // into a sub-tree and a bracket would end the header early. " A1" and "A=1" are refused too.
    if (name.isEmpty() || name != name.trimmed()) return false;
    for (QChar c : name)
        if (c == '\\' || c == '[' || c == ']' || c == '=' || c.unicode() < 0x20) return false;
    return true;
}

bool CVT8ProjContent::OpenContent(const QString& sectionFolder, Mode mode)
{
    Close();
    m_mode = mode;
    m_path = QDir(sectionFolder).filePath(QString::fromLatin1(kFileName));
    if (mode == Mode::Edit) {
        // The lock sits on a file of its own because an atomic rewrite replaces content.ini, and a
        // lock on the replaced file would no longer keep a second editor out.
        const QByteArray lockPath = QFile::encodeName(m_path + ".lck");
        m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // LOCK_NB makes a second editor fail at once instead of waiting. Close then also closes
        // the descriptor that was opened but not locked.
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            Close();
            tellNotCreated(m_path);
            return false;
        }
    }
    // Stays empty when the file is missing, so the parser meets the end at once and the tree has
    // no entries.
    QByteArray bytes;
    const QFileInfo info(m_path);
    if (info.exists()) {
        QFile file(m_path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            Close();
            tellNotCreated(m_path);
            return false;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            Close();
            tellNotCreated(m_path);
            return false;
        }
    } else if (mode == Mode::Edit) {
        QString why;
        if (!suite::writeFileAtomically(m_path, QByteArray(), &why)) {
            Close();
            tellNotCreated(m_path);
            return false;
        }
    }
    m_hEnv = env_open(0);
    qsizetype at = 0;
    // Feeds the parser one byte at a time and -1 at the end. The cast to unsigned char keeps a
    // 0xFF byte at 255 instead of letting it pass for that end mark.
    const int rc = env_read(
        [&]() -> int {
            while (at < bytes.size() && bytes[at] == '\r') ++at;
            return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1;
        },
        m_hEnv);
    if (rc != 0) {
        qv_message("env_read failed.", m_path, QString(), kUnit, __LINE__);
        Close();
        tellNotCreated(m_path);
        return false;
    }
    // One walk over the top level: the entry of each exact name.
    QString key, value;
    EnvCursor cursor;
    for (int kind = env_get_first(m_hEnv, QString(), key, value, cursor); kind != EnvNone;
         kind = env_get_next(m_hEnv, QString(), key, value, cursor)) {
        if (kind != EnvSubtree) continue;
        if (!m_entries.contains(key)) m_entries.insert(key, env_cursor_subenv(cursor));
    }
    return true;
}

void CVT8ProjContent::Close()
{
    if (m_hEnv) env_close(m_hEnv);
    m_hEnv = nullptr;
    // The handles in the index point into the tree just closed, so they must go with it.
    m_entries.clear();
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

bool CVT8ProjContent::Rewrite()
{
    if (!m_hEnv || m_mode != Mode::Edit) return false;
    QByteArray bytes;
    // A negative character is the writer's end mark and adds nothing. The whole text is collected
    // in memory first, so a failed env_write never reaches the file.
    const int rc = env_write(
        [&](int c) {
            if (c < 0) return 0;
            if (c == '\n') bytes.append('\r');
            bytes.append(char(c));
            return 0;
        },
        m_hEnv);
    QString why;
    const bool ok = rc == 0 && suite::writeFileAtomically(m_path, bytes, &why);
    if (!ok) qv_error("content.ini not written", m_path, why, kUnit, __LINE__);
    return ok;
}

bool CVT8ProjContent::CloseContent(bool rewrite)
{
    bool ok = true;
    if (m_hEnv && rewrite && m_mode == Mode::Edit) ok = Rewrite();
    Close();   // the lock goes after the rename
    return ok;
}

EnvHandle CVT8ProjContent::Entry(const QString& position) const { return m_entries.value(position, nullptr); }

EnvHandle CVT8ProjContent::MakeEntry(const QString& position)
{
    // An existing entry is reused, so switch and comments of a position share one sub-tree; a new
    // one goes into the index at once for later calls to find.
    if (EnvHandle h = Entry(position)) return h;
    if (!m_hEnv || !IsStorableName(position)) return nullptr;
    EnvHandle h = env_create_subenv(m_hEnv, QString(), position);
    if (!h) return nullptr;
    m_entries.insert(position, h);
    return h;
}

int CVT8ProjContent::ReadContentLines(const QString& position, QList<CVT8ContentLine>& lines, bool before) const
{
    lines.clear();
    EnvHandle entry = Entry(position);
    if (!entry) return 0;
    // Counts up until a group is missing, so the numbering must have no gaps: with "Before" and
    // "Before@3" alone, only the first is read.
    for (int n = 1;; ++n) {
        EnvHandle h = env_open_subenv(entry, QString(), groupName(before, n), 1);
        if (!h) break;
        CVT8ContentLine line;
        env_get_string(h, QString(), "C1", 1, line.c1, kMaxText + 1);
        env_get_string(h, QString(), "C2", 1, line.c2, kMaxText + 1);
        env_get_string(h, QString(), "C3", 1, line.c3, kMaxText + 1);
        long enabled = 1;
        // Without a readable Enable value the line keeps its default of 1.
        if (env_get_long(h, QString(), "Enable", 1, enabled) == 0) line.enabled = int(enabled);
        env_close(h);
        lines.append(line);
    }
    return int(lines.size());
}

bool CVT8ProjContent::WriteContentLines(const QString& position, const QList<CVT8ContentLine>& lines, bool before)
{
    // Returns before MakeEntry, so a position without comments gets no empty entry. Lines already
    // stored are not removed here; that is the work of DeletePosContent.
    if (lines.isEmpty()) return true;
    EnvHandle entry = MakeEntry(position);
    if (!entry) {
        qv_error("can't create subenv.", position, m_path, kDocUnit, __LINE__);
        return false;
    }
    int n = 0;
    for (const CVT8ContentLine& line : lines) {
        EnvHandle h = env_create_subenv(entry, QString(), groupName(before, ++n));
        if (!h) {
            qv_error("can't create subenv.", position, groupName(before, n), kDocUnit, __LINE__);
            return false;
        }
        env_put_long(h, QString(), "Enable", 1, line.enabled);
        env_put_string(h, QString(), "C1", 1, cell(line.c1));
        env_put_string(h, QString(), "C2", 1, cell(line.c2));
        env_put_string(h, QString(), "C3", 1, cell(line.c3));
        env_close(h);
    }
    return true;
}

int CVT8ProjContent::IsPosEnabled(const QString& position) const
{
    EnvHandle entry = Entry(position);
    long value = 1;
    if (!entry || env_get_long(entry, QString(), "Enable", 1, value) != 0) return 1;
    return int(value);
}

bool CVT8ProjContent::SetPosEnabled(const QString& position, int value)
{
    EnvHandle entry = MakeEntry(position);
    return entry && env_put_long(entry, QString(), "Enable", 1, value) == 0;
}

void CVT8ProjContent::DeletePosContent(const QString& position)
{
    EnvHandle entry = m_hEnv ? Entry(position) : nullptr;
    if (!entry) return;
    // Leaves the index before the sub-tree is deleted, so that Entry cannot hand out a dead
    // handle.
    m_entries.remove(position);
    env_delete_subenv(entry);
}
