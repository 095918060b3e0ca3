#include "sections/PositionSort.h"

#include "sections/DrawElemDesc.h"
#include "sections/LineCells.h"
#include "base/Diagnostics.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

namespace sections {
namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiAlnum(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Code point order of UTF-16 units: the units of characters above U+FFFF (surrogates) come after
// every other unit. Never 0 for a unit other than 0, and one value for one unit.
inline unsigned orderOf(char16_t unit)
{
    return unit >= 0xE000 ? unit - 0x800u : (unit >= 0xD800 ? unit + 0x2000u : unit);
}

inline int compareUnits(const char16_t* a, size_t na, const char16_t* b, size_t nb)
{
    const size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return orderOf(a[i]) < orderOf(b[i]) ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Appends the text with simple case folding, one code unit for one: the positions of the folded
// text are those of the original, so tokens found in one hold in the other.
void appendFolded(QStringView text, std::vector<char16_t>& out)
{
    const char16_t* s = text.utf16();
    const size_t n = size_t(text.size());
    const size_t base = out.size();
    out.insert(out.end(), s, s + n);
    char16_t* d = out.data() + base;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 128) {
            if (c >= u'A' && c <= u'Z') d[i] = char16_t(c + 32);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, d[i + 1]));
            if (QChar::requiresSurrogates(f)) {
                d[i] = QChar::highSurrogate(f);
                d[i + 1] = QChar::lowSurrogate(f);
            }
            ++i;
        } else if (!QChar::isSurrogate(c)) {
            const char32_t f = QChar::toCaseFolded(char32_t(c));
            if (!QChar::requiresSurrogates(f)) d[i] = char16_t(f);
        }
    }
}

// The texts of many rows in one buffer, each with its first four units packed into one number
// that orders like the units: most comparisons end there.
class TextKeys {
public:
    TextKeys(size_t rows, bool folded) : m_bFolded(folded)
    {
        m_offsets.reserve(rows + 1);
        m_prefixes.reserve(rows);
        m_offsets.push_back(0);
    }
    void add(QStringView text)
    {
        if (m_bFolded) appendFolded(text, m_text);
        else m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
        const size_t from = m_offsets.back(), length = m_text.size() - from;
        quint64 prefix = 0;
        for (size_t i = 0; i < 4; ++i) prefix = (prefix << 16) | (i < length ? orderOf(m_text[from + i]) : 0u);
        m_prefixes.push_back(prefix);
        m_offsets.push_back(m_text.size());
    }
    void reserveText(size_t units) { m_text.reserve(units); }
    QStringView view(size_t row) const
    {
        return QStringView(m_text.data() + m_offsets[row], qsizetype(m_offsets[row + 1] - m_offsets[row]));
    }
    int compare(size_t a, size_t b) const
    {
        if (m_prefixes[a] != m_prefixes[b]) return m_prefixes[a] < m_prefixes[b] ? -1 : 1;
        return compareUnits(m_text.data() + m_offsets[a], m_offsets[a + 1] - m_offsets[a],
                            m_text.data() + m_offsets[b], m_offsets[b + 1] - m_offsets[b]);
    }

private:
    bool m_bFolded;
    std::vector<char16_t> m_text;
    std::vector<size_t> m_offsets;
    std::vector<quint64> m_prefixes;
};

int compareTexts(const QString& a, const QString& b, bool folded)
{
    TextKeys keys(2, folded);
    keys.add(a);
    keys.add(b);
    return keys.compare(0, 1);
}

// ---- designation order --------------------------------------------------------------------------

// Designations of many rows, folded, cut into tokens once.
class DesignationKeys {
public:
    explicit DesignationKeys(size_t rows)
    {
        m_firstToken.reserve(rows + 1);
        m_firstToken.push_back(0);
        m_heads.reserve(rows);
    }
    void reserveText(size_t units) { m_text.reserve(units); }
    void add(QStringView text);
    int compare(size_t a, size_t b) const;
    // All rows in a stable sort by this order: the sort that a comparison pair by pair takes, with
    // the packed first tokens moved along so that most comparisons read no other memory.
    std::vector<int> stableOrder(bool negate) const;

private:
    struct Token {
        size_t start = 0;            // in m_text
        uint32_t length = 0;         // without the trailing separator
        uint32_t prefixLength = 0;   // before the trailing digit run
        uint32_t digitsFrom = 0;     // the digit run without its leading zeros, from start
        bool endsInDigit = false;
    };
    int compareRange(size_t a, uint32_t from, uint32_t to, size_t b, uint32_t from2, uint32_t to2) const
    {
        return compareUnits(m_text.data() + a + from, to - from, m_text.data() + b + from2, to2 - from2);
    }
    // The first token of a row packed into numbers, when it is short enough: a token without its
    // separator is ASCII letters and digits only, so nine of them fit in 63 bits (7 each, the
    // first highest, 0 after the end) and the numbers order like the texts.
    struct Head {
        quint64 whole = 0;
        quint64 prefix = 0;
        quint64 number = 0;
        bool endsInDigit = false;
        bool packed = false;
    };
    static int compareHeads(const Head& a, const Head& b)
    {
        auto order = [](quint64 x, quint64 y) { return x == y ? 0 : (x < y ? -1 : 1); };
        if (!a.endsInDigit || !b.endsInDigit || a.prefix != b.prefix) return order(a.whole, b.whole);
        return order(a.number, b.number);
    }
    int compareFrom(size_t a, size_t b, size_t firstToken) const;

    std::vector<char16_t> m_text;
    std::vector<Token> m_tokens;
    std::vector<size_t> m_firstToken;
    std::vector<Head> m_heads;
};

void DesignationKeys::add(QStringView text)
{
    const size_t base = m_text.size();
    appendFolded(text, m_text);
    const char16_t* s = m_text.data();
    const size_t n = m_text.size();
    size_t pos = base;
    while (pos < n) {
        size_t end = pos;
        while (end < n && isAsciiAlnum(s[end])) ++end;
        Token token;
        token.start = pos;
        token.length = uint32_t(end - pos);
        if (end < n) {
            // The separator belongs to the token; a character of two code units is one separator.
            end += (QChar::isHighSurrogate(s[end]) && end + 1 < n && QChar::isLowSurrogate(s[end + 1])) ? 2 : 1;
        }
        const size_t last = pos + token.length;
        token.endsInDigit = token.length > 0 && isAsciiDigit(s[last - 1]);
        size_t digits = last;
        while (digits > pos && isAsciiDigit(s[digits - 1])) --digits;
        token.prefixLength = uint32_t(digits - pos);
        while (digits < last && s[digits] == u'0') ++digits;
        token.digitsFrom = uint32_t(digits - pos);
        m_tokens.push_back(token);
        pos = end;
    }
    Head head;
    if (m_tokens.size() > m_firstToken.back()) {
        const Token& t = m_tokens[m_firstToken.back()];
        const uint32_t digits = t.length - t.digitsFrom;
        if (t.length <= 9 && digits <= 19) {
            head.packed = true;
            head.endsInDigit = t.endsInDigit;
            for (uint32_t i = 0; i < 9; ++i) {
                const quint64 unit = i < t.length ? s[t.start + i] : 0;
                head.whole = (head.whole << 7) | unit;
                head.prefix = (head.prefix << 7) | (i < t.prefixLength ? unit : 0);
            }
            for (uint32_t i = t.digitsFrom; i < t.length; ++i) head.number = head.number * 10 + (s[t.start + i] - u'0');
        }
    }
    m_heads.push_back(head);
    m_firstToken.push_back(m_tokens.size());
}

int DesignationKeys::compare(size_t a, size_t b) const
{
    const Head& ha = m_heads[a];
    const Head& hb = m_heads[b];
    if (ha.packed && hb.packed) {
        if (const int r = compareHeads(ha, hb)) return r;
        return compareFrom(a, b, 1);
    }
    return compareFrom(a, b, 0);
}

std::vector<int> DesignationKeys::stableOrder(bool negate) const
{
    struct Item {
        Head head;
        size_t row;
    };
    std::vector<Item> items;
    items.reserve(m_heads.size());
    for (size_t row = 0; row < m_heads.size(); ++row) items.push_back({m_heads[row], row});
    std::stable_sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
        int r = 0;
        if (x.head.packed && y.head.packed) {
            r = compareHeads(x.head, y.head);
            if (r == 0) r = compareFrom(x.row, y.row, 1);
        } else {
            r = compareFrom(x.row, y.row, 0);
        }
        return (negate ? -r : r) < 0;
    });
    std::vector<int> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = int(items[i].row);
    return order;
}

int DesignationKeys::compareFrom(size_t a, size_t b, size_t firstToken) const
{
    const size_t countA = m_firstToken[a + 1] - m_firstToken[a], countB = m_firstToken[b + 1] - m_firstToken[b];
    for (size_t i = firstToken;; ++i) {
        const bool aDone = i >= countA, bDone = i >= countB;
        // A used-up string has an empty token (and an empty string is all used up): it comes first.
        if (aDone || bDone) return aDone == bDone ? 0 : (aDone ? -1 : 1);
        const Token& ta = m_tokens[m_firstToken[a] + i];
        const Token& tb = m_tokens[m_firstToken[b] + i];
        if (!ta.endsInDigit || !tb.endsInDigit) {
            if (const int r = compareRange(ta.start, 0, ta.length, tb.start, 0, tb.length)) return r;
            continue;
        }
        if (compareRange(ta.start, 0, ta.prefixLength, tb.start, 0, tb.prefixLength) != 0)
            return compareRange(ta.start, 0, ta.length, tb.start, 0, tb.length);
        // The digit runs as integers of any length: the longer number without leading zeros is larger.
        const uint32_t la = ta.length - ta.digitsFrom, lb = tb.length - tb.digitsFrom;
        if (la != lb) return la < lb ? -1 : 1;
        if (const int r = compareRange(ta.start, ta.digitsFrom, ta.length, tb.start, tb.digitsFrom, tb.length))
            return r;
    }
}

// ---- date and time order ------------------------------------------------------------------------

using DateKey = std::array<int, 6>;   // year, month, day, hour, minute, second

bool isDateSeparator(QChar c) { return c == u'.' || c == u' ' || c == u':'; }

// Like atoi: blanks before, a sign, the leading digits; no digits give 0. Kept far from overflow.
int leadingInteger(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i].isSpace()) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) negative = field[i++] == u'-';
    long long value = 0;
    for (; i < field.size() && isAsciiDigit(field[i].unicode()); ++i)
        value = std::min<long long>(value * 10 + (field[i].unicode() - u'0'), 999999999);
    return int(negative ? -value : value);
}

DateKey dateKey(const QString& text)
{
    int fields[6] = {0, 0, 0, 0, 0, 0};   // day, month, year, hour, minute, second
    int count = 0;
    const QStringView s(text);
    qsizetype i = 0;
    while (i < s.size() && count < 6) {
        while (i < s.size() && isDateSeparator(s[i])) ++i;
        if (i >= s.size()) break;
        qsizetype j = i;
        while (j < s.size() && !isDateSeparator(s[j])) ++j;
        fields[count++] = leadingInteger(s.mid(i, j - i));
        i = j;
    }
    int year = fields[2];
    if (year >= 80) year -= 100;   // 80 to 99 are 19xx and come before 00 to 79
    return {year, fields[1], fields[0], fields[3], fields[4], fields[5]};
}

int compareDateKeys(const DateKey& a, const DateKey& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Picture indexes by difference, kept inside the range whose negation is defined.
int compareImages(int a, int b)
{
    const long long difference = (long long)a - b;
    return int(std::clamp<long long>(difference, -INT_MAX, INT_MAX));
}

bool isKnownKind(int kind) { return kind >= 1 && kind <= 4; }

QList<int> identityOrder(int count)
{
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Rows sorted by a total order: equal keys get one rank, the distinct keys are sorted once, and
// the rows by rank and, among equal keys, by row (the stable order). Lists hold many equal texts
// (titles, dates, programs), so the costly comparisons run on far fewer keys than rows.
// hash(row), equal(row, row) and compare(row, row) look at the rows' keys.
template <typename Hash, typename Equal, typename Compare>
std::vector<int> orderByRanks(size_t rows, Hash hash, Equal equal, Compare compare, bool negate)
{
    // Open addressing over a power-of-two table, at most half full: no allocation per key.
    size_t capacity = 16;
    while (capacity < rows * 2) capacity *= 2;
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<uint32_t> table(capacity, kEmpty);   // ids of distinct keys
    std::vector<uint32_t> idOfRow;
    std::vector<size_t> distinct;   // the first row of each key
    idOfRow.reserve(rows);
    for (size_t row = 0; row < rows; ++row) {
        size_t slot = size_t(hash(row)) & (capacity - 1);
        while (table[slot] != kEmpty && !equal(distinct[table[slot]], row)) slot = (slot + 1) & (capacity - 1);
        if (table[slot] == kEmpty) {
            table[slot] = uint32_t(distinct.size());
            distinct.push_back(row);
        }
        idOfRow.push_back(table[slot]);
    }
    std::vector<uint32_t> byKey(distinct.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t x, uint32_t y) {
        const int r = compare(distinct[x], distinct[y]);
        return (negate ? -r : r) < 0;
    });
    std::vector<uint32_t> rankOfId(distinct.size());
    for (uint32_t rank = 0; rank < byKey.size(); ++rank) rankOfId[byKey[rank]] = rank;
    std::vector<quint64> ranked(rows);
    for (size_t row = 0; row < rows; ++row) ranked[row] = (quint64(rankOfId[idOfRow[row]]) << 32) | row;
    std::sort(ranked.begin(), ranked.end());
    std::vector<int> order(rows);
    for (size_t i = 0; i < rows; ++i) order[i] = int(ranked[i] & 0xFFFFFFFFu);
    return order;
}


// Dates whose fields lie in the usual ranges packed into one number that orders like the key; the
// rows sorted by it and, among equal dates, by row. False (nothing done) when a field is outside.
bool orderByPackedDates(const std::vector<DateKey>& keys, bool negate, std::vector<int>& order)
{
    struct Packed {
        quint64 key;
        uint32_t row;
    };
    std::vector<Packed> packed;
    packed.reserve(keys.size());
    for (size_t row = 0; row < keys.size(); ++row) {
        const DateKey& k = keys[row];
        if (k[0] < -100 || k[0] > 9999) return false;
        quint64 value = quint64(k[0] + 100);
        for (size_t i = 1; i < k.size(); ++i) {
            if (k[i] < 0 || k[i] > 127) return false;
            value = (value << 7) | quint64(k[i]);
        }
        packed.push_back({negate ? ~value : value, uint32_t(row)});
    }
    std::sort(packed.begin(), packed.end(),
              [](const Packed& a, const Packed& b) { return a.key != b.key ? a.key < b.key : a.row < b.row; });
    order.resize(keys.size());
    for (size_t i = 0; i < packed.size(); ++i) order[i] = int(packed[i].row);
    return true;
}

size_t totalLength(const std::vector<QString>& texts)
{
    size_t units = 0;
    for (const QString& t : texts) units += size_t(t.size());
    return units;
}

// Texts of all rows sorted by a comparison kind 1 to 4, each text turned into its key once.
QList<int> sortTexts(int kind, const std::vector<QString>& texts, bool negate)
{
    std::vector<int> order;
    switch (kind) {
    case CompareKindBytes:
    case CompareKindNoCase: {
        TextKeys keys(texts.size(), kind == CompareKindNoCase);
        keys.reserveText(totalLength(texts));
        for (const QString& t : texts) keys.add(t);
        order = orderByRanks(
            texts.size(), [&](size_t row) { return size_t(qHash(keys.view(row))); },
            [&](size_t x, size_t y) { return keys.view(x) == keys.view(y); },
            [&](size_t x, size_t y) { return keys.compare(x, y); }, negate);
        break;
    }
    case CompareKindDesignation: {
        // Not transitive in every case (A2 < A10 < A1B < A2): the rows take the same stable sort as
        // a comparison of lines pair by pair, so they come out alike.
        DesignationKeys keys(texts.size());
        keys.reserveText(totalLength(texts));
        for (const QString& t : texts) keys.add(t);
        order = keys.stableOrder(negate);
        break;
    }
    default: {
        std::vector<DateKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts) keys.push_back(dateKey(t));
        if (orderByPackedDates(keys, negate, order)) break;
        order = orderByRanks(
            keys.size(), [&](size_t row) { return size_t(qHashRange(keys[row].begin(), keys[row].end())); },
            [&](size_t x, size_t y) { return keys[x] == keys[y]; },
            [&](size_t x, size_t y) { return compareDateKeys(keys[x], keys[y]); }, negate);
        break;
    }
    }
    return QList<int>(order.begin(), order.end());
}

} // namespace

int CompareBytewise(const QString& a, const QString& b) { return compareTexts(a, b, false); }

int CompareNoCase(const QString& a, const QString& b) { return compareTexts(a, b, true); }

int CompareDesignations(const QString& a, const QString& b)
{
    DesignationKeys keys(2);
    keys.add(a);
    keys.add(b);
    return keys.compare(0, 1);
}

int CompareDateTimes(const QString& a, const QString& b) { return compareDateKeys(dateKey(a), dateKey(b)); }

int CompareByKind(int kind, const QString& a, const QString& b)
{
    switch (kind) {
    case CompareKindBytes: return CompareBytewise(a, b);
    case CompareKindNoCase: return CompareNoCase(a, b);
    case CompareKindDesignation: return CompareDesignations(a, b);
    case CompareKindDateTime: return CompareDateTimes(a, b);
    default: qv_switch_error(kind, "Poslist", __LINE__); return 0;
    }
}

int HeaderClickSortCode(int sortCode, int column)
{
    const int code = column + 2;
    return sortCode == code ? -code : code;
}

int EffectiveSortCode(int activeSortCode, int sortStyle)
{
    if (activeSortCode != 0) return activeSortCode;
    if (sortStyle & SortStyleAscending) return 1;
    if (sortStyle & SortStyleDescending) return -1;
    return 0;
}

int NameSortToggleStyle(int activeSortCode, int sortStyle)
{
    return EffectiveSortCode(activeSortCode, sortStyle) == -1 ? SortStyleAscending : SortStyleDescending;
}

int NameSortMenuTextId(int effectiveSortCode) { return effectiveSortCode > 0 ? 28 : 29; }

int CompareItems(int effectiveSortCode, std::span<const CSortColumn> columns, const CLineSource& source, int row1,
                 int row2)
{
    const int magnitude = effectiveSortCode < 0 ? -effectiveSortCode : effectiveSortCode;
    if (magnitude > 1) {
        const int column = magnitude - 2;
        if (column >= int(columns.size())) {
            qv_message(QStringLiteral("Wrong column to sort"), QString::number(column), QString(), "Projview", __LINE__);
            return 0;
        }
        CLineCells line1(int(columns.size())), line2(int(columns.size()));
        source.PrepareLine(row1, line1);
        source.PrepareLine(row2, line2);
        const CSortColumn& c = columns[size_t(column)];
        const int r = c.image ? compareImages(line1.Image(column), line2.Image(column))
                              : CompareByKind(c.compareKind, line1.Text(column), line2.Text(column));
        return effectiveSortCode < 0 ? -r : r;
    }
    const int kind = columns.empty() ? int(CompareKindBytes) : columns.front().compareKind;
    return CompareByKind(kind, source.RowName(row1), source.RowName(row2));
}

QList<int> SortRows(int effectiveSortCode, std::span<const CSortColumn> columns, const CLineSource& source,
                    bool cacheKeys)
{
    const int count = std::max(0, source.RowCount());
    if (!cacheKeys) {
        std::vector<int> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return CompareItems(effectiveSortCode, columns, source, x, y) < 0;
        });
        return QList<int>(order.begin(), order.end());
    }

    const int magnitude = effectiveSortCode < 0 ? -effectiveSortCode : effectiveSortCode;
    if (magnitude <= 1) {
        const int kind = columns.empty() ? int(CompareKindBytes) : columns.front().compareKind;
        if (!isKnownKind(kind)) {
            qv_switch_error(kind, "Poslist", __LINE__);
            return identityOrder(count);
        }
        std::vector<QString> names;
        names.reserve(size_t(count));
        for (int row = 0; row < count; ++row) names.push_back(source.RowName(row));
        return sortTexts(kind, names, false);
    }

    const int column = magnitude - 2;
    if (column >= int(columns.size())) {
        qv_message(QStringLiteral("Wrong column to sort"), QString::number(column), QString(), "Projview", __LINE__);
        return identityOrder(count);
    }
    const CSortColumn& c = columns[size_t(column)];
    if (!c.image && !isKnownKind(c.compareKind)) {
        qv_switch_error(c.compareKind, "Poslist", __LINE__);
        return identityOrder(count);
    }
    const bool negate = effectiveSortCode < 0;
    CLineCells line(int(columns.size()));
    if (c.image) {
        std::vector<int> images;
        images.reserve(size_t(count));
        for (int row = 0; row < count; ++row) {
            source.PrepareLine(row, line);
            images.push_back(line.Image(column));
        }
        std::vector<int> order(images.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int x, int y) {
            const int a = images[size_t(x)], b = images[size_t(y)];
            return a != b ? (negate ? a > b : a < b) : x < y;
        });
        return QList<int>(order.begin(), order.end());
    }
    std::vector<QString> texts;
    texts.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        source.PrepareLine(row, line);
        texts.push_back(line.Text(column));
    }
    return sortTexts(c.compareKind, texts, negate);
}

} // namespace sections
