#include "suite/settings/EnvTree.h"

#include "base/CodePage.h"
#include "base/AtomicFile.h"
#include "base/IniDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// Text form. Plain entries of the top level stand before the first section; "[A]" holds the
// plain entries of the top-level sub-tree A, "[A\B]" those of B inside A. A sub-tree takes its
// place among its parent's entries where its section (or the first section below it) appears,
// that is after the parent's plain entries. Where a sub-tree stands before a plain entry of
// its parent, the parent's section holds a marker line ";@sub B" at the sub-tree's place; to an
// INI reader it is a comment, so the ini_ calls see the same sections and keys.
//
// Reading keeps every line as it was (comments, blank lines, unknown lines, spelling and blanks
// of names, line ends) and the order of the sections; writing reproduces them and writes new or
// changed entries in the plain form. Should the layout read no longer express the tree (after
// unusual changes), the tree is written in the plain layout instead: each level's section,
// followed by the sections of its sub-trees.

struct EnvItem;

struct EnvNode {
    QString name;   // key of this sub-tree in its parent; empty for a root
    EnvNode* parent = nullptr;
    std::vector<std::unique_ptr<EnvItem>> items;

    // As read: whether the level has a section header of its own, the header line (empty when
    // it is to be made), the section's place among the sections read (-1 when made by the calls).
    bool headed = false;
    QString headerText;
    QString headerEnding;
    qint64 seq = -1;
    bool marked = false;   // as read: placed by a marker line, which keeps it even when empty

    // Roots only.
    int mode = 0;
    QString eol = QStringLiteral("\n");
    bool bom = false;
};

struct EnvItem {
    enum Kind { Plain, Subtree, Trivia };
    Kind kind = Trivia;
    QString key;      // plain key or sub-tree name
    QString value;    // plain value
    std::unique_ptr<EnvNode> node;
    QString text;     // the line as read (plain entry, trivia, or the marker of a sub-tree)
    QString ending;
    qsizetype valueStart = 0;   // where the value begins in text
    bool raw = false;      // text still says what key and value say
    bool marker = false;   // a sub-tree placed by a marker line
};

namespace {
const QString kDelimiter = QStringLiteral("\\");
const QString kMarker = QStringLiteral(";@sub ");
// Deeper levels are refused (a header that deep is kept as an unknown line), so that no input
// can exhaust the stack of the recursive walks.
constexpr qsizetype kMaxDepth = 64;

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringList splitPath(const QString& path)
{
    QStringList parts;
    for (const QString& part : path.split(kDelimiter, Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) parts << trimmed;
    }
    return parts;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool validSubtreeName(const QString& name)
{
    return !name.isEmpty() && !hasLineBreak(name) && !name.contains(kDelimiter);
}

bool validKey(const QString& key) { return suite::IniDocument::validName(key, true) && !key.contains(kDelimiter); }

std::unique_ptr<EnvItem> makeSubtree(EnvNode* parent, const QString& name)
{
    auto item = std::make_unique<EnvItem>();
    item->kind = EnvItem::Subtree;
    item->key = name;
    item->node = std::make_unique<EnvNode>();
    item->node->name = name;
    item->node->parent = parent;
    return item;
}

EnvNode* findChild(const EnvNode* level, const QString& name, int occurrence = 1)
{
    int seen = 0;
    for (const auto& item : level->items)
        if (item->kind == EnvItem::Subtree && sameName(item->key, name) && ++seen == occurrence) return item->node.get();
    return nullptr;
}

// Where an entry added to a level goes: after its last entry, so that the blank lines and
// comments before the next section stay before it.
size_t insertionPoint(const EnvNode* level)
{
    size_t at = level->items.size();
    while (at > 0 && level->items[at - 1]->kind == EnvItem::Trivia) --at;
    if (at == 0) {
        at = level->items.size();
        while (at > 0 && level->items[at - 1]->text.trimmed().isEmpty()) --at;
    }
    return at;
}

EnvNode* appendChild(EnvNode* level, const QString& name)
{
    auto item = makeSubtree(level, name);
    EnvNode* node = item->node.get();
    node->headed = true;   // a level made by the calls always gets its section
    level->items.insert(level->items.begin() + qsizetype(insertionPoint(level)), std::move(item));
    return node;
}

int depthOf(const EnvNode* node)
{
    int depth = 0;
    for (; node->parent; node = node->parent) ++depth;
    return depth;
}

EnvNode* descend(EnvNode* level, const QStringList& parts, bool create)
{
    if (create && level && depthOf(level) + parts.size() > kMaxDepth) return nullptr;
    for (const QString& part : parts) {
        if (!level) return nullptr;
        EnvNode* next = findChild(level, part);
        if (!next && create) next = appendChild(level, part);
        level = next;
    }
    return level;
}

// ---- reading -------------------------------------------------------------------------------

struct Reader {
    explicit Reader(EnvNode* into) : root(into) {}

    EnvNode* root;
    qint64 seq = 0;

    // Per level and name (folded case): the sub-trees still waiting for their header, the first
    // one, and the one whose header was read last.
    using Slot = QPair<const EnvNode*, QString>;
    QHash<Slot, std::deque<EnvNode*>> waiting;
    QHash<Slot, EnvNode*> first;
    QHash<Slot, EnvNode*> lastHeaded;

    static Slot slot(const EnvNode* level, const QString& name) { return {level, name.toCaseFolded()}; }

    EnvNode* add(EnvNode* level, const QString& name, std::unique_ptr<EnvItem> item = nullptr)
    {
        if (!item) item = makeSubtree(level, name);
        EnvNode* node = item->node.get();
        level->items.push_back(std::move(item));
        const Slot key = slot(level, name);
        waiting[key].push_back(node);
        if (!first.contains(key)) first.insert(key, node);
        return node;
    }

    // A parent named in a header: the occurrence whose section was read last.
    EnvNode* resolveParent(EnvNode* level, const QString& name)
    {
        const Slot key = slot(level, name);
        if (EnvNode* node = lastHeaded.value(key)) return node;
        if (EnvNode* node = first.value(key)) return node;
        return add(level, name);
    }

    void read(const QString& text)
    {
        EnvNode* current = root;
        bool eolSet = false;
        for (suite::IniLine& line : suite::IniDocument::splitLines(text)) {
            if (!eolSet && !line.ending.isEmpty()) {
                root->eol = line.ending;
                eolSet = true;
            }
            const QStringList path = line.kind == suite::IniLine::Section ? splitPath(line.name) : QStringList();
            if (!path.isEmpty() && path.size() <= kMaxDepth) {
                EnvNode* parent = root;
                for (qsizetype i = 0; i + 1 < path.size(); ++i) parent = resolveParent(parent, path[i]);
                const Slot key = slot(parent, path.last());
                std::deque<EnvNode*>& queue = waiting[key];
                if (queue.empty()) add(parent, path.last());
                EnvNode* node = queue.front();
                queue.pop_front();
                node->headed = true;
                node->headerText = line.text;
                node->headerEnding = line.ending;
                node->seq = seq++;
                lastHeaded.insert(key, node);
                current = node;
                continue;
            }
            auto item = std::make_unique<EnvItem>();
            item->text = line.text;
            item->ending = line.ending;
            item->raw = true;
            const QString trimmed = line.text.trimmed();
            if (line.kind == suite::IniLine::Entry) {
                item->kind = EnvItem::Plain;
                item->key = line.name;
                item->value = line.value;
                item->valueStart = line.valueStart;
            } else if (line.kind == suite::IniLine::Comment && trimmed.startsWith(kMarker)
                       && validSubtreeName(trimmed.mid(kMarker.size()).trimmed()) && depthOf(current) < kMaxDepth) {
                item->kind = EnvItem::Subtree;
                item->key = trimmed.mid(kMarker.size()).trimmed();
                item->marker = true;
                item->node = std::make_unique<EnvNode>();
                item->node->name = item->key;
                item->node->parent = current;
                item->node->marked = true;
                const QString name = item->key;
                add(current, name, std::move(item));
                continue;
            }
            current->items.push_back(std::move(item));
        }
    }
};

// Forgets the layout read (for a tree moved to another place, or read below a root).
void forgetLayout(EnvNode* node)
{
    node->seq = -1;
    node->headerText.clear();
    node->headed = true;
    for (auto& item : node->items)
        if (item->node) forgetLayout(item->node.get());
}

int readInto(EnvHandle handle, const QByteArray& bytes)
{
    if (!handle) return -1;
    const platform::DecodedText decoded = platform::decodeLegacyText(bytes);
    if (!handle->parent && handle->items.empty()) {
        handle->bom = decoded.bom;
        Reader(handle).read(decoded.text);
        return 0;
    }
    EnvNode scratch;
    Reader(&scratch).read(decoded.text);
    for (auto& item : scratch.items) {
        if (item->node) {
            item->node->parent = handle;
            forgetLayout(item->node.get());
        }
        handle->items.push_back(std::move(item));
    }
    return 0;
}

// ---- writing -------------------------------------------------------------------------------

QString pathOf(const EnvNode* node, const EnvNode* base)
{
    QStringList parts;
    for (; node && node != base; node = node->parent) parts.prepend(node->name);
    return parts.join(kDelimiter);
}

struct Writer {
    const EnvNode* base;
    QString eol;
    bool faithful;
    QString out;
    QString pendingEnding;   // the ending of the last line, written when another line follows
    bool any = false;
    bool lastBlank = false;

    void line(const QString& text, const QString& ending)
    {
        if (any) out += pendingEnding.isEmpty() ? eol : pendingEnding;
        out += text;
        pendingEnding = ending;
        any = true;
        lastBlank = text.trimmed().isEmpty();
    }

    void finish()
    {
        if (any) out += pendingEnding;
    }

    void items(const EnvNode* level, const std::function<bool(const EnvNode*)>& placedLater)
    {
        size_t lastPlain = 0;
        bool anyPlain = false;
        for (size_t i = 0; i < level->items.size(); ++i)
            if (level->items[i]->kind == EnvItem::Plain) {
                lastPlain = i;
                anyPlain = true;
            }
        for (size_t i = 0; i < level->items.size(); ++i) {
            const bool plainFollows = anyPlain && i < lastPlain;
            const EnvItem& item = *level->items[i];
            switch (item.kind) {
            case EnvItem::Trivia: line(item.text, item.ending); break;
            case EnvItem::Plain:
                if (item.raw && faithful) line(item.text, item.ending);
                else line(item.key + QLatin1Char('=') + item.value, eol);
                break;
            case EnvItem::Subtree:
                if (item.marker && faithful) line(item.text, item.ending);
                else if (item.marker || (plainFollows && placedLater(item.node.get())))
                    line(kMarker + item.key, eol);
                break;
            }
        }
    }

    void header(const EnvNode* node)
    {
        if (faithful && !node->headerText.isEmpty()) {
            line(node->headerText, node->headerEnding);
            return;
        }
        if (any && !lastBlank) line(QString(), eol);   // a new section stands apart, as in the INI files
        line(QLatin1Char('[') + pathOf(node, base) + QLatin1Char(']'), eol);
    }

    static bool needsHeader(const EnvNode* node)
    {
        if (node->headed) return true;
        bool children = false;
        for (const auto& item : node->items) {
            if (item->kind != EnvItem::Subtree || item->marker) return true;
            children = true;
        }
        // An empty level without a header of its own still needs one to exist, unless its
        // marker line (always written) stands for it.
        return !children && !node->marked;
    }
};

void collect(const EnvNode* node, std::vector<const EnvNode*>& order)
{
    for (const auto& item : node->items)
        if (item->node) {
            order.push_back(item->node.get());
            collect(item->node.get(), order);
        }
}

// The sections in the order read; a level made by the calls follows the one before it in the tree.
QString writeFaithful(const EnvNode* root)
{
    std::vector<const EnvNode*> dfs;
    collect(root, dfs);
    std::vector<std::pair<qint64, size_t>> keys(dfs.size());
    qint64 previous = -1;
    for (size_t i = 0; i < dfs.size(); ++i) {
        if (dfs[i]->seq >= 0) previous = dfs[i]->seq;
        keys[i] = {previous, i};
    }
    std::vector<size_t> order(dfs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    Writer writer{root, root->eol, true, {}, {}, false};
    std::vector<const EnvNode*> written;
    for (size_t index : order)
        if (Writer::needsHeader(dfs[index])) written.push_back(dfs[index]);
    QHash<const EnvNode*, qsizetype> places;
    for (size_t i = 0; i < written.size(); ++i) places.insert(written[i], qsizetype(i));
    auto placeOf = [&](const EnvNode* node) { return places.value(node, qsizetype(written.size())); };
    // A sub-tree appears where its first section stands; it needs a marker when that is after
    // its parent's own section and a plain entry of the parent follows it.
    std::function<qsizetype(const EnvNode*)> firstPlace = [&](const EnvNode* node) {
        qsizetype best = Writer::needsHeader(node) ? placeOf(node) : qsizetype(written.size());
        for (const auto& item : node->items)
            if (item->node) best = std::min(best, firstPlace(item->node.get()));
        return best;
    };
    auto levelPlace = [&](const EnvNode* level) { return level == root ? qsizetype(-1) : placeOf(level); };

    writer.items(root, [&](const EnvNode* child) { return firstPlace(child) > levelPlace(root); });
    for (const EnvNode* node : written) {
        writer.header(node);
        writer.items(node, [&](const EnvNode* child) { return firstPlace(child) > levelPlace(node); });
    }
    writer.finish();
    return writer.out;
}

void writePlainLevel(Writer& writer, const EnvNode* node)
{
    writer.header(node);
    writer.items(node, [](const EnvNode*) { return true; });
    for (const auto& item : node->items)
        if (item->node) writePlainLevel(writer, item->node.get());
}

QString writePlain(const EnvNode* base)
{
    const EnvNode* root = base;
    while (root->parent) root = root->parent;
    Writer writer{base, root->eol, false, {}, {}, false};
    writer.items(base, [](const EnvNode*) { return true; });
    for (const auto& item : base->items)
        if (item->node) writePlainLevel(writer, item->node.get());
    writer.finish();
    return writer.out;
}

bool sameTree(const EnvNode* a, const EnvNode* b)
{
    auto next = [](const EnvNode* level, size_t& i) -> const EnvItem* {
        while (i < level->items.size() && level->items[i]->kind == EnvItem::Trivia) ++i;
        return i < level->items.size() ? level->items[i++].get() : nullptr;
    };
    size_t i = 0, j = 0;
    for (;;) {
        const EnvItem* x = next(a, i);
        const EnvItem* y = next(b, j);
        if (!x || !y) return x == y;
        if (x->kind != y->kind || x->key != y->key) return false;
        if (x->kind == EnvItem::Plain && x->value != y->value) return false;
        if (x->kind == EnvItem::Subtree && !sameTree(x->node.get(), y->node.get())) return false;
    }
}

QByteArray serialize(const EnvNode* handle)
{
    QString text;
    if (!handle->parent) {
        text = writeFaithful(handle);
        EnvNode check;
        Reader(&check).read(text);
        if (!sameTree(&check, handle)) text = writePlain(handle);
    } else {
        text = writePlain(handle);
    }
    QByteArray bytes = text.toUtf8();
    if (!handle->parent && handle->bom) bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

// ---- lookup --------------------------------------------------------------------------------

// The level that `subtree` and the path part of `key` name, and the key's last part.
EnvNode* levelFor(EnvHandle handle, const QString& subtree, const QString& key, QString& leaf, bool create)
{
    if (!handle) return nullptr;
    QStringList parts = splitPath(subtree);
    const QStringList keyParts = splitPath(key);
    if (keyParts.isEmpty()) {
        leaf = key.trimmed();
        return descend(handle, parts, create);
    }
    leaf = keyParts.last();
    parts += keyParts.mid(0, keyParts.size() - 1);
    return descend(handle, parts, create);
}

EnvItem* findPlain(EnvNode* level, const QString& key, int occurrence)
{
    if (!level) return nullptr;
    int seen = 0;
    for (const auto& item : level->items)
        if (item->kind == EnvItem::Plain && sameName(item->key, key) && ++seen == occurrence) return item.get();
    return nullptr;
}

EnvItem* plainEntry(EnvHandle handle, const QString& subtree, const QString& key, int occurrence)
{
    if (occurrence < 1) return nullptr;
    QString leaf;
    if (EnvItem* item = findPlain(levelFor(handle, subtree, key, leaf, false), leaf, occurrence)) return item;
    // A key written with the delimiter in it as one name, as INI files may hold it ("Calc\Titel=").
    if (key.contains(kDelimiter)) return findPlain(descend(handle, splitPath(subtree), false), key.trimmed(), occurrence);
    return nullptr;
}

bool parseLong(const QString& text, long& value)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('+') || trimmed[end] == QLatin1Char('-'))) ++end;
    const qsizetype digits = end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 0x80) ++end;
    if (end == digits) return false;
    bool ok = false;
    const long parsed = trimmed.left(end).toLong(&ok);
    value = ok ? parsed : (trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<long>::min()
                                                                 : std::numeric_limits<long>::max());
    return true;
}

// A changed value keeps the key's spelling and the blanks around "=" of the line read.
void setValue(EnvItem& item, const QString& value)
{
    if (item.value == value) return;
    item.value = value;
    if (item.raw) item.text = item.text.left(item.valueStart) + value;
}

int entryAt(EnvNode* level, int position, QString& key, QString& value)
{
    if (!level || position < 1) return EnvNone;
    int seen = 0;
    for (const auto& item : level->items) {
        if (item->kind == EnvItem::Trivia || ++seen != position) continue;
        key = item->key;
        value = item->kind == EnvItem::Plain ? item->value : QString();
        return item->kind == EnvItem::Plain ? EnvPlain : EnvSubtree;
    }
    return EnvNone;
}
} // namespace

// ---- the calls -----------------------------------------------------------------------------

EnvHandle env_open(int mode)
{
    auto* root = new EnvNode;
    root->mode = mode;
    return root;
}

void env_close(EnvHandle handle, int)
{
    if (handle && !handle->parent) delete handle;
}

int env_read_file(const QString& path, EnvHandle handle)
{
    if (!handle) return -1;
    const QFileInfo info(path);
    if (!info.exists()) return -2;
    if (!info.isFile() || info.size() > suite::IniDocument::maxFileSize) return -3;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -3;
    const QByteArray bytes = file.readAll();
    if (bytes.size() > suite::IniDocument::maxFileSize) return -3;
    return readInto(handle, bytes);
}

int env_write_file(const QString& path, EnvHandle handle)
{
    if (!handle) return -1;
    return suite::writeFileAtomically(path, serialize(handle)) ? 0 : -2;
}

int env_read(const std::function<int()>& reader, EnvHandle handle)
{
    if (!handle || !reader) return -1;
    QByteArray bytes;
    for (;;) {
        const int c = reader();
        if (c < 0) break;
        if (c > 255) return -2;
        if (bytes.size() >= suite::IniDocument::maxFileSize) return -3;
        bytes.append(static_cast<char>(c));
    }
    return readInto(handle, bytes);
}

int env_write(const std::function<int(int)>& writer, EnvHandle handle)
{
    if (!handle || !writer) return -1;
    const QByteArray bytes = serialize(handle);
    for (const char c : bytes)
        if (writer(static_cast<unsigned char>(c)) < 0) return -2;
    return writer(-1) < 0 ? -2 : 0;
}

QString env_get_delimiter() { return kDelimiter; }

EnvHandle env_open_subenv(EnvHandle handle, const QString& subtree, const QString& key, int occurrence)
{
    if (occurrence < 1) return nullptr;
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, false);
    if (!level) return nullptr;
    if (leaf.isEmpty()) return occurrence == 1 ? level : nullptr;
    return findChild(level, leaf, occurrence);
}

EnvHandle env_create_subenv(EnvHandle handle, const QString& subtree, const QString& key)
{
    const QStringList keyParts = splitPath(key);
    if (keyParts.isEmpty() || !validSubtreeName(keyParts.last())) return nullptr;
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, true);
    if (!level) return nullptr;
    return appendChild(level, leaf);
}

int env_create_path(EnvHandle handle, const QString& path)
{
    if (!handle) return -1;
    const QStringList parts = splitPath(path);
    for (const QString& part : parts)
        if (!validSubtreeName(part)) return -1;
    return descend(handle, parts, true) ? 0 : -1;
}

int env_get(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, QByteArray& value)
{
    const EnvItem* item = plainEntry(handle, subtree, key, occurrence);
    if (!item) return -1;
    value = item->value.toUtf8();
    return int(std::min<qsizetype>(value.size(), std::numeric_limits<int>::max()));
}

int env_get_string(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, QString& value,
                   int capacity)
{
    const EnvItem* item = plainEntry(handle, subtree, key, occurrence);
    if (!item) return -1;
    value = capacity > 0 ? item->value.left(capacity - 1) : item->value;
    return int(std::min<qsizetype>(value.size(), std::numeric_limits<int>::max()));
}

int env_get_long(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, long& value)
{
    const EnvItem* item = plainEntry(handle, subtree, key, occurrence);
    if (!item) return -1;
    long parsed = 0;
    if (!parseLong(item->value, parsed)) return -2;
    value = parsed;
    return 0;
}

const QString* env_get_reference(EnvHandle handle, const QString& subtree, const QString& key, int occurrence)
{
    const EnvItem* item = plainEntry(handle, subtree, key, occurrence);
    return item ? &item->value : nullptr;
}

int env_put_string(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, const QString& value)
{
    if (!handle || occurrence < 1 || hasLineBreak(value)) return -1;
    const QString stored = value.trimmed();
    if (key.contains(kDelimiter)) {
        // A key read as one name with the delimiter in it stays that entry.
        if (EnvItem* item = findPlain(descend(handle, splitPath(subtree), false), key.trimmed(), occurrence)) {
            setValue(*item, stored);
            return 0;
        }
    }
    QStringList levels = splitPath(subtree);
    const QStringList keyParts = splitPath(key);
    if (!keyParts.isEmpty()) levels += keyParts.mid(0, keyParts.size() - 1);
    for (const QString& part : levels)
        if (!validSubtreeName(part)) return -1;
    if (!validKey(keyParts.isEmpty() ? key.trimmed() : keyParts.last())) return -1;   // refused before any level is made
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, true);
    if (!level || !validKey(leaf)) return -1;
    int seen = 0;
    for (const auto& item : level->items) {
        if (item->kind != EnvItem::Plain || !sameName(item->key, leaf) || ++seen != occurrence) continue;
        setValue(*item, stored);
        return 0;
    }
    if (occurrence != seen + 1) return -1;
    auto item = std::make_unique<EnvItem>();
    item->kind = EnvItem::Plain;
    item->key = leaf;
    item->value = stored;
    level->items.insert(level->items.begin() + qsizetype(insertionPoint(level)), std::move(item));
    return 0;
}

int env_put(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, const QByteArray& value)
{
    return env_put_string(handle, subtree, key, occurrence, platform::decodeLegacyText(value).text);
}

int env_put_long(EnvHandle handle, const QString& subtree, const QString& key, int occurrence, long value)
{
    return env_put_string(handle, subtree, key, occurrence, QString::number(value));
}

int env_delete(EnvHandle handle, const QString& subtree, const QString& key, int occurrence)
{
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, false);
    if (!level || leaf.isEmpty()) return -1;
    bool deleted = false;
    int seen = 0;
    for (size_t i = 0; i < level->items.size();) {
        const EnvItem& item = *level->items[i];
        if (item.kind != EnvItem::Trivia && sameName(item.key, leaf) && (occurrence < 1 || ++seen == occurrence)) {
            level->items.erase(level->items.begin() + qsizetype(i));
            deleted = true;
            if (occurrence >= 1) break;
            continue;
        }
        ++i;
    }
    return deleted ? 0 : -1;
}

int env_delete_subenv(EnvHandle subtree)
{
    if (!subtree || !subtree->parent) return -1;
    auto& items = subtree->parent->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->kind == EnvItem::Subtree && items[i]->node.get() == subtree) {
            items.erase(items.begin() + qsizetype(i));
            return 0;
        }
    return -1;
}

int env_exist(EnvHandle handle, const QString& subtree, const QString& key, int occurrence)
{
    if (occurrence < 1) return EnvNone;
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, false);
    if (level && !leaf.isEmpty()) {
        int seen = 0;
        for (const auto& item : level->items)
            if (item->kind != EnvItem::Trivia && sameName(item->key, leaf) && ++seen == occurrence)
                return item->kind == EnvItem::Plain ? EnvPlain : EnvSubtree;
    }
    return plainEntry(handle, subtree, key, occurrence) ? EnvPlain : EnvNone;
}

int env_count_elements(EnvHandle handle, const QString& subtree, const QString& key)
{
    QString leaf;
    EnvNode* level = levelFor(handle, subtree, key, leaf, false);
    if (!level) return 0;
    int count = 0;
    for (const auto& item : level->items)
        if (item->kind != EnvItem::Trivia && (leaf.isEmpty() || sameName(item->key, leaf))) ++count;
    return count;
}

int env_get_first(EnvHandle handle, const QString& subtree, QString& key, QString& value, EnvCursor& cursor)
{
    cursor = EnvCursor{};
    cursor.level = descend(handle, splitPath(subtree), false);
    return env_get_next(handle, subtree, key, value, cursor);
}

int env_get_next(EnvHandle handle, const QString& subtree, QString& key, QString& value, EnvCursor& cursor)
{
    if (!cursor.level) {
        if (cursor.index != 0) return EnvNone;
        cursor.level = descend(handle, splitPath(subtree), false);
        if (!cursor.level) return EnvNone;
    }
    const auto& items = cursor.level->items;
    while (cursor.index >= 0 && size_t(cursor.index) < items.size()) {
        const EnvItem& item = *items[size_t(cursor.index++)];
        if (item.kind == EnvItem::Trivia) continue;
        key = item.key;
        value = item.kind == EnvItem::Plain ? item.value : QString();
        return item.kind == EnvItem::Plain ? EnvPlain : EnvSubtree;
    }
    return EnvNone;
}

EnvHandle env_cursor_subenv(const EnvCursor& cursor)
{
    if (!cursor.level || cursor.index < 1 || size_t(cursor.index) > cursor.level->items.size()) return nullptr;
    const EnvItem& item = *cursor.level->items[size_t(cursor.index - 1)];
    return item.kind == EnvItem::Subtree ? item.node.get() : nullptr;
}

int env_get_pos(EnvHandle handle, const QString& subtree, QString& key, QString& value, int position)
{
    return entryAt(descend(handle, splitPath(subtree), false), position, key, value);
}
