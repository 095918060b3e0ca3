/*
 * Turns list text into records and back, and keeps parsed records in memory beside a hash from
 * name to list index. The readers of a whole list share one line walker, walkLines, and take what
 * follows the first "=" as the fields; findEntry instead searches for the bytes a name would be
 * written as and decodes just the line it hits. Both routes apply the same escape and name rules,
 * so they agree on what an entry is. m_records and m_index must change together: append and rename
 * patch the hash, remove and reorder rebuild it.
 */
#include "suite/positions/PositionList.h"

#include <QByteArrayMatcher>
#include <QByteArrayView>

#include <cstring>

namespace suite {
namespace {
// parseEntry gives the ninth field the whole remainder of the line, so a stray tab in the title
// does not start a tenth field.
constexpr int kFieldCount = 9;
// Counted in UTF-16 units of the decoded name, not in bytes of the file.
constexpr int kNameMax = 79;

// Working byte by byte is sound because the bytes of a multi-byte UTF-8 character are all 0x80 or
// above and cannot equal one of the four escaped characters. findEntry builds its search text with
// this function too, so a changed escape must be changed in unescaped as well.
void appendEscaped(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

QString unescaped(QByteArrayView field)
{
    // An empty view may have a null data pointer, which must not reach memchr.
    if (field.isEmpty()) return QString();
    if (!std::memchr(field.data(), '\\', size_t(field.size()))) return QString::fromUtf8(field);
    QByteArray plain;
    plain.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash that ends the field has no partner and is kept as it is.
        if (c != '\\' || i + 1 == field.size()) {
            plain += c;
            continue;
        }
        const char next = field[++i];
        // An unknown escape yields its second character, which also turns a doubled backslash into
        // one: "\x" becomes "x".
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return QString::fromUtf8(plain);
}

// Tests the decoded name. A name written with an escaped tab is therefore refused on reading,
// although the escape itself is valid in other fields.
bool acceptableName(const QString& name)
{
    if (name.isEmpty() || name.size() > kNameMax) return false;
    // control characters (Unicode class Cc): C0, DEL and C1
    for (const QChar c : name)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) return false;
    return true;
}
// The fields of one entry, after its "N=". False when it has no usable name.
bool parseEntry(QByteArrayView rest, PositionRecord& r, int& count, bool& badFileName)
{
    // Views into the caller's content; text is copied first by unescaped, so the content must
    // outlive this call.
    QByteArrayView fields[kFieldCount];
    count = 0;
    while (count < kFieldCount) {
        // With eight fields taken (count 8) the search for a tab is skipped and the rest becomes
        // field nine. A short line such as "A1<TAB>a1.vt8" ends with count 2, and the later
        // members of r keep their defaults.
        const qsizetype tab = count + 1 < kFieldCount ? rest.indexOf('\t') : -1;
        if (tab < 0) {
            fields[count++] = rest;
            break;
        }
        fields[count++] = rest.first(tab);
        rest = rest.sliced(tab + 1);
    }
    r.name = unescaped(fields[0]);
    // On this return r and badFileName are not fit for use, so callers pass in fresh locals and
    // drop them.
    if (!acceptableName(r.name)) return false;
    badFileName = false;
    if (count > 1) {
        r.fileName = unescaped(fields[1]);
        // An empty file name is accepted without a mark. One with a separator is cleared, so it
        // cannot be joined to a folder, while the rest of the entry is kept.
        if (!r.fileName.isEmpty() && !isPlainFileName(r.fileName)) {
            badFileName = true;
            r.fileName.clear();
        }
    }
    if (count > 2) r.program = unescaped(fields[2]);
    // toInt gives 0 for unreadable text, so a damaged number does not make the entry fail.
    if (count > 3) r.state = fields[3].toInt();
    if (count > 4) r.access = fields[4].toInt();
    if (count > 5) r.user = unescaped(fields[5]);
    if (count > 6) r.holder = unescaped(fields[6]);
    if (count > 7) r.page = unescaped(fields[7]);
    if (count > 8) r.title = unescaped(fields[8]);
    return true;
}
} // namespace

bool PositionList::findEntry(const QByteArray& content, const QString& name, PositionRecord& record)
{
    if (!acceptableName(name)) return false;
    // The leading line break ties the header to a line start. A file whose very first line is
    // "[Positionen]" is therefore not found here and is left to the whole parse.
    static const QByteArray header = "\n[Positionen]";
    const qsizetype section = content.indexOf(header);
    if (section < 0) return false;
    // Another section after the entries: a file that only a whole parse reads right.
    for (const char *p = content.constData() + section + header.size(), *end = content.constData() + content.size();
         (p = static_cast<const char*>(std::memchr(p, '[', size_t(end - p)))); ++p)
        if (p[-1] == '\n') return false;
    // The name A1 gives the needle "=A1", which also hits inside "7=A10" or in a title; the tests
    // in the loop sort those out.
    QByteArray needle = "=";
    appendEscaped(needle, name);
    const QByteArrayMatcher matcher(needle);
    for (qsizetype at = matcher.indexIn(content, section + header.size()); at >= 0;
         at = matcher.indexIn(content, at + 1)) {
        const qsizetype end = at + needle.size();
        // The name must end at a tab, a line end or the end of the content: for "=A1" the hit in
        // "7=A10" is followed by "0" and is passed over.
        if (end < content.size() && content[end] != '\t' && content[end] != '\r' && content[end] != '\n') continue;
        // The line's first "=" must be this one, and the line no comment.
        const qsizetype lineStart = content.lastIndexOf('\n', at) + 1;
        const QByteArrayView key(content.constData() + lineStart, at - lineStart);
        // A hit in a later field, as in "3=B2<TAB>...=A1", has an earlier "=" in its key. The "["
        // test covers text that follows the section header on its own line.
        if (key.contains('=') || key.startsWith(';') || key.startsWith('[')) continue;
        qsizetype lineEnd = content.indexOf('\n', at);
        if (lineEnd < 0) lineEnd = content.size();
        // Starts one byte after the "=", where parseEntry expects the name to begin.
        QByteArrayView rest(content.constData() + at + 1, lineEnd - at - 1);
        if (rest.endsWith('\r')) rest.chop(1);
        PositionRecord r;
        int count = 0;
        bool badFileName = false;
        // The decoded name has the last word. Hits come in file order, so of two equal names the
        // first is returned, as append keeps the first in a whole parse.
        if (!parseEntry(rest, r, count, badFileName) || r.name != name) continue;
        record = std::move(r);
        return true;
    }
    return false;
}

// Both separators are refused on every platform, also where a backslash would be an ordinary
// character in a file name.
bool isPlainFileName(const QString& fileName)
{
    return !fileName.isEmpty() && fileName != "." && fileName != ".." && !fileName.contains('/')
        && !fileName.contains('\\') && !fileName.contains(QChar(0));
}

// Stops at the first known section line, so a list written by serialize is recognised at its first
// line; content without one is walked to its end. One of the two headers is enough, and entries
// need not follow.
bool PositionList::isListText(QByteArrayView content)
{
    if (content.trimmed().isEmpty()) return true;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) end = content.size();
        const QByteArrayView line = content.sliced(start, end - start);
        start = end + 1;
        // As parse reads them: a section line starts with "[" and is compared trimmed.
        if (!line.startsWith('[')) continue;
        if (line.trimmed() == QByteArrayView("[Projekt]") || line.trimmed() == QByteArrayView("[Positionen]"))
            return true;
    }
    return false;
}

// The order of the fields here must match the field numbers in parseEntry, and the free text goes
// through appendEscaped so that a tab or line break in it cannot split the line.
QByteArray PositionList::serialize(const QList<PositionRecord>& records)
{
    QByteArray out;
    // A first guess at the size; longer records simply make the array grow.
    out.reserve(64 + records.size() * 64);
    out += "[Projekt]\nFormat=1\nAnzahl=" + QByteArray::number(records.size()) + "\n[Positionen]\n";
    int n = 0;
    for (const PositionRecord& r : records) {
        // Numbers restart at 1 on each call, so they mirror the list order. Readers ignore what
        // stands before the "=" and take the order from the lines.
        out += QByteArray::number(++n);
        out += '=';
        appendEscaped(out, r.name);
        out += '\t';
        appendEscaped(out, r.fileName);
        out += '\t';
        appendEscaped(out, r.program);
        out += '\t';
        out += QByteArray::number(r.state);
        out += '\t';
        out += QByteArray::number(r.access);
        out += '\t';
        appendEscaped(out, r.user);
        out += '\t';
        appendEscaped(out, r.holder);
        out += '\t';
        appendEscaped(out, r.page);
        out += '\t';
        appendEscaped(out, r.title);
        out += '\n';
    }
    return out;
}

namespace {
// Walks the lines of a list file as every reader must: comments and blank lines skipped, the
// entries of "[Positionen]" handed to `onEntry(line, lineStart, lineNo)` (line without its end),
// the header's "Anzahl" to `onCount`. Answers the number of lines.
template <typename OnEntry, typename OnCount>
int walkLines(const QByteArray& content, OnEntry&& onEntry, OnCount&& onCount)
{
    // Both flags start false and an unknown section clears both, so lines outside the two known
    // sections reach neither callback.
    bool inPositions = false;
    bool inHeader = false;
    qsizetype start = 0;
    int lineNo = 0;
    while (start < content.size()) {
        const qsizetype lineStart = start;
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) end = content.size();
        QByteArrayView line(content.constData() + start, end - start);
        // Moved on before the skips below, so that a "continue" cannot read the same line again.
        start = end + 1;
        ++lineNo;
        if (line.endsWith('\r')) line.chop(1);
        // A comment needs its ";" in the first column; an indented one inside "[Positionen]" is
        // handed on as an entry line.
        if (line.trimmed().isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            inPositions = line.trimmed() == QByteArrayView("[Positionen]");
            inHeader = line.trimmed() == QByteArrayView("[Projekt]");
            continue;
        }
        if (inHeader && line.startsWith("Anzahl=")) {
            bool ok = false;
            // 7 is the length of "Anzahl=". An unreadable number is passed on as -1, which parse
            // treats as nothing announced.
            const int announced = line.sliced(7).trimmed().toInt(&ok);
            onCount(ok ? announced : -1);
        }
        if (inPositions) onEntry(line, lineStart, lineNo);
    }
    return lineNo;
}
} // namespace

PositionList PositionList::parse(const QByteArray& content, QStringList* problems)
{
    PositionList list;
    // Line breaks plus one for a last line without a break: an upper bound for the entries, so
    // neither the list nor the hash has to grow while parsing.
    qsizetype lines = 1;
    for (const char* p = content.constData(), *end = p + content.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++lines;
    list.m_records.reserve(lines);
    list.m_index.reserve(lines);
    auto report = [problems](int line, const QString& what) {
        if (problems) problems->append(QStringLiteral("line %1: %2").arg(line).arg(what));
    };
    int announced = -1;   // "Anzahl": tells a list cut short from a whole one
    const int lineNo = walkLines(
        content,
        [&](QByteArrayView line, qsizetype, int lineNo) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0) {
                report(lineNo, QStringLiteral("not an entry"));
                return;
            }
            PositionRecord r;
            int count = 0;
            bool badFileName = false;
            if (!parseEntry(line.sliced(eq + 1), r, count, badFileName)) {
                report(lineNo, QStringLiteral("no usable position name"));
                return;
            }
            // Reported but kept: "5=A1" gives a record named A1 with defaults in its other
            // members.
            if (count < kFieldCount) report(lineNo, QStringLiteral("position %1 is incomplete").arg(r.name));
            if (badFileName) report(lineNo, QStringLiteral("position %1 has an unusable file name").arg(r.name));
            if (!list.append(r)) report(lineNo, QStringLiteral("position %1 is listed twice").arg(r.name));
        },
        [&](int count) { announced = count; });
    // Checked after the walk against the accepted entries. "Anzahl=3" with one name listed twice
    // reports both the repetition and "3 positions announced, 2 found".
    if (announced >= 0 && announced != list.size())
        report(lineNo, QStringLiteral("%1 positions announced, %2 found").arg(announced).arg(list.size()));
    return list;
}

// Applies the tests of parse but decodes just the name field, the one that decides whether parse
// accepts a line. Lines without "=" or without a usable name are passed over silently.
void PositionList::forEachEntry(const QByteArray& content,
                                const std::function<void(const QString& name, qsizetype lineStart)>& onEntry)
{
    walkLines(
        content,
        [&](QByteArrayView line, qsizetype lineStart, int) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0) return;
            QByteArrayView rest = line.sliced(eq + 1);
            const qsizetype tab = rest.indexOf('\t');
            const QString name = unescaped(tab < 0 ? rest : rest.first(tab));
            if (acceptableName(name)) onEntry(name, lineStart);
        },
        [](int) {});
}

void PositionList::forEachHeld(const QByteArray& content, const std::function<void(const PositionRecord&)>& onHeld)
{
    walkLines(
        content,
        [&](QByteArrayView line, qsizetype, int) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0) return;
            const QByteArrayView rest = line.sliced(eq + 1);
            // The access (field 4) and the holder (field 6) only: most entries are held by nobody.
            qsizetype tabs[7];
            int found = 0;
            // Fields count from 0, so tabs[3] stands before the access and tabs[4] after it,
            // tabs[5] before the holder and tabs[6] after it.
            for (qsizetype from = 0; found < 7;) {
                const qsizetype tab = rest.indexOf('\t', from);
                if (tab < 0) break;
                tabs[found++] = tab;
                from = tab + 1;
            }
            // With fewer than four tabs the line ends before the access field, and so before the
            // holder too.
            if (found < 4) return;
            const qsizetype accessEnd = found > 4 ? tabs[4] : rest.size();
            const int access = rest.sliced(tabs[3] + 1, accessEnd - tabs[3] - 1).toInt();
            // True when at least one byte lies between the tabs: with tabs[5] at 20, a tabs[6] of
            // 21 means an empty holder and 22 a holder of one byte.
            const bool holder = found >= 6 && (found > 6 ? tabs[6] : rest.size()) > tabs[5] + 1;
            // 3 covers the reservation and calculation bits. A batch mark alone (access 4, 4 & 3 =
            // 0) does not count as held.
            if (!(access & 3) && !holder) return;
            PositionRecord r;
            int count = 0;
            bool badFileName = false;
            if (parseEntry(rest, r, count, badFileName)) onHeld(r);
        },
        [](int) {});
}

// Knows nothing of sections, so the caller must know that the line lies in "[Positionen]": the
// header line "Format=1" would be read as a position named "1".
bool PositionList::parseEntryLine(QByteArrayView line, PositionRecord& record)
{
    // The line feed goes first, so that a carriage return before it is then at the end and goes
    // too.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty() || line.startsWith(';') || line.startsWith('[')) return false;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    PositionRecord r;
    int count = 0;
    bool badFileName = false;
    if (!parseEntry(line.sliced(eq + 1), r, count, badFileName)) return false;
    record = std::move(r);
    return true;
}

// The pointer leads into m_records and is good until the list is next changed.
const PositionRecord* PositionList::find(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_records[i];
}

PositionRecord* PositionList::find(const QString& name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_records[i];
}

bool PositionList::append(const PositionRecord& record)
{
    if (m_index.contains(record.name)) return false;
    // The size before the append is the index the new record gets: with three records it is 3.
    // Inserted after the append, it would point one too far.
    m_index.insert(record.name, int(m_records.size()));
    m_records.append(record);
    return true;
}

bool PositionList::remove(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0) return false;
    m_records.removeAt(i);
    // Each record behind the removed one moved down by one, so their stored indexes are out of
    // date until the rebuild.
    rebuildIndex();
    return true;
}

// The record keeps its place, so one hash entry is exchanged and no rebuild is needed. The name
// rules are not checked here; the caller has to.
bool PositionList::rename(const QString& from, const QString& to)
{
    const int i = indexOf(from);
    if (i < 0 || (from != to && m_index.contains(to))) return false;
    m_index.remove(from);
    m_records[i].name = to;
    m_index.insert(to, i);
    return true;
}

// With A, B, C, D in the list, the names C, X, C, A give C, A, B, D. No record is lost or doubled,
// because taken marks those already moved.
void PositionList::reorder(const QStringList& names)
{
    QList<PositionRecord> ordered;
    ordered.reserve(m_records.size());
    QList<bool> taken(m_records.size(), false);
    for (const QString& name : names) {
        // m_index still describes the old order, which holds because m_records is not replaced
        // before the end.
        const int i = indexOf(name);
        if (i < 0 || taken[i]) continue;
        taken[i] = true;
        ordered.append(m_records[i]);
    }
    for (int i = 0; i < m_records.size(); ++i)
        if (!taken[i]) ordered.append(m_records[i]);
    m_records = std::move(ordered);
    rebuildIndex();
}

// Relies on unique names, which append and rename keep up; of two equal names the later would win
// here.
void PositionList::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_records.size());
    for (int i = 0; i < m_records.size(); ++i) m_index.insert(m_records[i].name, i);
}

} // namespace suite
