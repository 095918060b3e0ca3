/*
 * Keeps an INI file as a list of lines with their original text and endings, so that an edit
 * changes only the lines it concerns and toBytes gives the others back as they were read.
 * splitLines and IniLine::parse build the list; findSection and sectionEnd then mark out the range
 * that lookups and setValue work on. Names compare without regard to case. Reading uses the first
 * section of a name, while removeKey and removeSection treat all sections of that name. loadCached
 * and saveCached share parsed documents through a process-wide cache guarded by a mutex and
 * checked against the file's stamp.
 */
#include "base/IniDocument.h"

#include "base/CodePage.h"
#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <sys/stat.h>

namespace suite {
namespace {
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}
} // namespace

// Expects one line without its line break. The untouched text is kept beside the parsed parts, so
// lines of kind Other, which no lookup matches, still survive a save.
IniLine IniLine::parse(const QString& text, const QString& ending)
{
    IniLine line;
    line.text = text;
    line.ending = ending;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        line.kind = Blank;
    } else if (trimmed.startsWith(QLatin1Char(';'))) {
        line.kind = Comment;
    } else if (trimmed.startsWith(QLatin1Char('['))) {
        // The last bracket closes the header: "[a]b] x" gives the name "a]b", and what follows the
        // bracket is ignored. The line's own text still keeps it.
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        } else {
            line.kind = Other;
        }
    } else {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0) {
            line.kind = Other;
        } else {
            line.kind = Entry;
            line.name = text.left(eq).trimmed();
            qsizetype start = eq + 1;
            while (start < text.size() && text.at(start).isSpace()) ++start;
            // For "Key = abc" the equals sign is at 4 and valueStart is 6. setValue keeps the text
            // left of this position, so the blanks around the sign survive a change.
            line.valueStart = start;
            line.value = text.mid(start).trimmed();
        }
    }
    return line;
}

// Only the last line can have an empty ending. "a\r\nb" gives "a" with CR LF and "b" with none; a
// final line break adds no empty line after it, and a CR without LF stays inside the text.
std::vector<IniLine> IniDocument::splitLines(const QString& text)
{
    std::vector<IniLine> lines;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
        QString ending;
        qsizetype end;
        if (nl < 0) {
            end = size;
            nl = size;
        } else if (nl > pos && text.at(nl - 1) == QLatin1Char('\r')) {
            end = nl - 1;
            ending = QStringLiteral("\r\n");
        } else {
            end = nl;
            ending = QStringLiteral("\n");
        }
        lines.push_back(IniLine::parse(text.mid(pos, end - pos), ending));
        pos = nl + 1;
    }
    return lines;
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    platform::DecodedText decoded = platform::decodeLegacyText(bytes);
    doc.m_utf8 = decoded.utf8;
    doc.m_bom = decoded.bom;
    doc.m_lines = splitLines(decoded.text);
    doc.m_exists = true;
    return doc;
}

// Answers one lookup straight from the text, without building a line list. It has to give the same
// result as value() on the parsed document, so a change to the parsing rules belongs in both
// places.
std::optional<QString> IniDocument::valueInText(QStringView text, QStringView sectionName, QStringView keyName)
{
    // The rules of IniLine::parse, findSection and value(); a CR before the LF goes with the
    // trimming.
    const QStringView section = sectionName.trimmed(), key = keyName.trimmed();
    bool inside = section.isEmpty();   // the area before the first section
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
        if (nl < 0) nl = text.size();
        const QStringView line = text.sliced(pos, nl - pos);
        pos = nl + 1;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
            if (close <= 0) continue;   // no header, and no entry either
            if (inside) return std::nullopt;   // only the first section of the name is read
            inside = trimmed.sliced(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.first(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.sliced(eq + 1).trimmed().toString();
    }
    return std::nullopt;
}

bool IniDocument::load(const QString& path, QString* error)
{
    *this = IniDocument();
    const QFileInfo info(path);
    // A missing file counts as success and leaves an empty document, whose m_exists is not set by
    // fromBytes.
    if (!info.exists()) return true;
    if (info.isDir()) {
        if (error) *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    if (!info.isFile()) {   // a pipe or a device could block or never end
        if (error) *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    if (info.size() > maxFileSize) {
        if (error) *error = QStringLiteral("%1 is too large for a settings file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Checked again because the file may have grown between the size query and the read.
    if (bytes.size() > maxFileSize) {
        if (error) *error = QStringLiteral("%1 is too large for a settings file").arg(path);
        return false;
    }
    *this = fromBytes(bytes);
    return true;
}

// The first line that has an ending decides for every line added later, so a CR LF file stays CR
// LF.
QString IniDocument::lineEnding() const
{
    for (const IniLine& line : m_lines)
        if (!line.ending.isEmpty()) return line.ending;
    return QStringLiteral("\n");
}

QByteArray IniDocument::toBytes() const
{
    QString text;
    qsizetype size = 0;
    for (const IniLine& line : m_lines) size += line.text.size() + line.ending.size();
    text.reserve(size);
    for (const IniLine& line : m_lines) {
        text += line.text;
        text += line.ending;
    }
    // Written as UTF-8 whatever was read: a document that came from Windows-1251 text changes its
    // encoding on the first save. A byte order mark is put back only if the file had one.
    QByteArray bytes = text.toUtf8();
    if (m_bom) bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool IniDocument::save(const QString& path, QString* error) const
{
    return writeFileAtomically(path, toBytes(), error);
}

namespace {
// Identifies one state of a file. A replacement by rename normally shows in the inode, and the
// change time reveals an edit in place even when size and modification time were kept.
struct CacheStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const CacheStamp&) const = default;
};

std::optional<CacheStamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    CacheStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

// The document is const and shared: callers may go on using it after the entry has been replaced
// or dropped.
struct CacheEntry {
    CacheStamp stamp;
    std::shared_ptr<const IniDocument> doc;
};

QMutex& cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, CacheEntry>& cache()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

constexpr qsizetype kCacheLimit = 64;

void remember(const QString& path, const CacheStamp& stamp, std::shared_ptr<const IniDocument> doc)
{
    QMutexLocker lock(&cacheMutex());
    // When 64 paths are held, a new one empties the whole cache instead of choosing an entry to
    // evict; a path already present just replaces its own entry.
    if (cache().size() >= kCacheLimit && !cache().contains(path)) cache().clear();
    cache().insert(path, CacheEntry{stamp, std::move(doc)});
}
} // namespace

// Returns null only when the load fails; a missing file gives an empty document that is not
// remembered. The mutex is not held while reading, so two threads may parse the same file at once,
// and the later one's entry stays.
std::shared_ptr<const IniDocument> IniDocument::loadCached(const QString& path, QString* error)
{
    const std::optional<CacheStamp> stamp = stampOf(path);
    if (stamp) {
        QMutexLocker lock(&cacheMutex());
        const auto it = cache().constFind(path);
        // A stamp that differs in any field counts as a miss, and the file is read again.
        if (it != cache().constEnd() && it->stamp == *stamp) return it->doc;
    }
    auto doc = std::make_shared<IniDocument>();
    if (!doc->load(path, error)) return nullptr;
    // Remember only what is known to be unchanged since the stamp was taken.
    if (stamp && doc->exists() && stampOf(path) == stamp) remember(path, *stamp, doc);
    return doc;
}

bool IniDocument::saveCached(const QString& path, QString* error) const
{
    if (!save(path, error)) {
        QMutexLocker lock(&cacheMutex());
        // After a failed save the entry is dropped, so the next loadCached reads the file itself.
        cache().remove(path);
        return false;
    }
    if (const std::optional<CacheStamp> stamp = stampOf(path))
        remember(path, *stamp, std::make_shared<IniDocument>(*this));
    return true;
}

qsizetype IniDocument::findSection(const QString& sectionName) const
{
    const QString section = sectionName.trimmed();
    if (section.isEmpty()) return -1;
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i)
        if (m_lines[i].kind == IniLine::Section && sameName(m_lines[i].name, section)) return i;
    return -2;
}

// The end is exclusive: the index of the next header, or the number of lines. It also accepts -1
// for the top area.
qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < qsizetype(m_lines.size()) && m_lines[i].kind != IniLine::Section) ++i;
    return i;
}

bool IniDocument::hasSection(const QString& section) const { return findSection(section) != -2; }

std::optional<QString> IniDocument::value(const QString& section, const QString& keyName) const
{
    const QString key = keyName.trimmed();
    const qsizetype header = findSection(section);
    if (header == -2) return std::nullopt;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].kind == IniLine::Entry && sameName(m_lines[i].name, key)) return m_lines[i].value;
    return std::nullopt;
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    // Repeated sections are listed once, in the spelling of the first.
    for (const IniLine& line : m_lines)
        if (line.kind == IniLine::Section && !names.contains(line.name, Qt::CaseInsensitive)) names << line.name;
    return names;
}

QStringList IniDocument::keys(const QString& sectionName) const
{
    QStringList names;
    for (auto& entry : entries(sectionName)) names << std::move(entry.first);
    return names;
}

std::vector<std::pair<QString, QString>> IniDocument::entries(const QString& sectionName) const
{
    // Only the first section of the name, which is the one value() reads.
    std::vector<std::pair<QString, QString>> out;
    const qsizetype header = findSection(sectionName);
    if (header == -2) return out;
    QSet<QString> seen;   // case-folded, as sameName compares
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const IniLine& line = m_lines[i];
        if (line.kind != IniLine::Entry) continue;
        const QString folded = line.name.toCaseFolded();
        // The first of several equal keys wins, as in value(), so the listed value is the one a
        // lookup returns.
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        out.emplace_back(line.name, line.value);
    }
    return out;
}

// Refuses names that would not parse back as written: "a=b" would be split at its first equals
// sign, and a leading ";" or "[" would turn the entry into a comment or a header. An empty section
// name is allowed, since it means the top area.
bool IniDocument::validName(const QString& name, bool isKey)
{
    if (hasLineBreak(name)) return false;
    if (!isKey) return true;
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('=')) && !trimmed.startsWith(QLatin1Char(';'))
        && !trimmed.startsWith(QLatin1Char('['));
}

bool IniDocument::validValue(const QString& value) { return !hasLineBreak(value); }

void IniDocument::appendLine(const QString& text)
{
    const QString ending = lineEnding();
    // A last line without a line break gets one first, or the new text would run on in the same
    // line.
    if (!m_lines.empty() && m_lines.back().ending.isEmpty()) m_lines.back().ending = ending;
    m_lines.push_back(IniLine::parse(text, ending));
}

void IniDocument::addSection(const QString& section)
{
    if (hasSection(section)) return;
    // A blank line before a new section, as the Windows profile functions leave the files.
    if (!m_lines.empty() && m_lines.back().kind != IniLine::Blank) appendLine(QString());
    appendLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
}

// False means only that a name or the value was refused, and then nothing has changed. True also
// covers a value that was already set. Blanks around the value are dropped, because parsing would
// trim them anyway.
bool IniDocument::setValue(const QString& sectionName, const QString& keyName, const QString& value)
{
    const QString section = sectionName.trimmed(), key = keyName.trimmed();
    if (!validName(section, false) || !validName(key, true) || !validValue(value)) return false;
    const QString newValue = value.trimmed();
    qsizetype header = findSection(section);
    if (header == -2) {
        addSection(section);
        // addSection puts the header at the very end, so the last line is the new section.
        header = qsizetype(m_lines.size()) - 1;
    }
    const qsizetype end = sectionEnd(header);
    // Starting at the header makes a section without entries take its first key right below it.
    qsizetype lastEntry = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        IniLine& line = m_lines[i];
        if (line.kind != IniLine::Entry) continue;
        lastEntry = i;
        if (!sameName(line.name, key)) continue;
        if (line.value == newValue) return true;
        // Keep the key's spelling and the blanks around "="; only the value changes.
        line = IniLine::parse(line.text.left(line.valueStart) + newValue, line.ending);
        return true;
    }
    // A new key goes after the section's last entry (right after the header when it has none),
    // so that the blank lines and comments before the next section stay where they are.
    const QString text = key.trimmed() + QLatin1Char('=') + newValue;
    // With the lines "[A]", "x=1", "" and "[B]", a new key for A has header 0, end 3 and lastEntry
    // 1, so it goes in at 2, ahead of the blank line.
    qsizetype at = lastEntry + 1;
    if (header < 0 && lastEntry < 0) {
        // The top area without entries: at its end, before the blank lines ahead of the first section.
        at = sectionEnd(-1);
        while (at > 0 && m_lines[at - 1].kind == IniLine::Blank) --at;
    }
    const QString ending = lineEnding();
    // Inserting behind an unterminated last line needs a break there first. The new entry always
    // has an ending itself.
    if (at > 0 && m_lines[at - 1].ending.isEmpty()) m_lines[at - 1].ending = ending;
    m_lines.insert(m_lines.begin() + at, IniLine::parse(text, ending));
    m_exists = true;
    return true;
}

// Removes every occurrence in every section of the name. If only the first went, a later duplicate
// in the section would become the value that value() returns.
bool IniDocument::removeKey(const QString& sectionName, const QString& keyName)
{
    const QString section = sectionName.trimmed(), key = keyName.trimmed();
    bool changed = false;
    bool inside = section.isEmpty();
    for (qsizetype i = 0; i < qsizetype(m_lines.size());) {
        const IniLine& line = m_lines[i];
        // The empty test keeps a "[]" header from being taken for the top area, which ends at the
        // first section.
        if (line.kind == IniLine::Section) inside = !section.isEmpty() && sameName(line.name, section);
        if (inside && line.kind == IniLine::Entry && sameName(line.name, key)) {
            const bool last = i == qsizetype(m_lines.size()) - 1;
            // Copied before the erase, which invalidates the reference to the line.
            const QString ending = line.ending;
            m_lines.erase(m_lines.begin() + i);
            // Keeps a file without a final line break that way: removing b from "a=1\nb=2" leaves
            // "a=1".
            if (last && !m_lines.empty() && ending.isEmpty()) m_lines.back().ending.clear();
            changed = true;
            continue;
        }
        ++i;
    }
    return changed;
}

bool IniDocument::removeSection(const QString& sectionName)
{
    const QString section = sectionName.trimmed();
    bool changed = false;
    if (section.isEmpty()) {
        // The top area: its entries go, comments stay.
        for (qsizetype i = 0; i < qsizetype(m_lines.size()) && m_lines[i].kind != IniLine::Section;) {
            if (m_lines[i].kind == IniLine::Entry) {
                m_lines.erase(m_lines.begin() + i);
                changed = true;
            } else {
                ++i;
            }
        }
        return changed;
    }
    // The search starts afresh after each erase because the indexes have shifted. Each pass
    // removes at least the header it found, so the loop ends; comments and blank lines up to the
    // next header go with the section.
    for (qsizetype header = findSection(section); header >= 0; header = findSection(section)) {
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
        changed = true;
    }
    return changed;
}

} // namespace suite
