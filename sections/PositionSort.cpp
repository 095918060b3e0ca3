#include "sections/PositionSort.h"

#include "sections/DrawElemDesc.h"
#include "sections/LineCells.h"
#include "suite/Diagnostics.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <climits>
#include <numeric>
#include <vector>

namespace sections {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiAlnum(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Simple case folding, one code unit for one: the positions of a folded text are those of the
// original, so tokens found in one hold in the other.
QString fold(const QString& text)
{
    QString folded = text;
    char16_t* d = reinterpret_cast<char16_t*>(folded.data());
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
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
    return folded;
}

int compareViews(QStringView a, QStringView b) { return sign(a.compare(b, Qt::CaseSensitive)); }

// ---- designation order --------------------------------------------------------------------------

struct DesignationToken {
    qsizetype start = 0;
    qsizetype length = 0;        // without the trailing separator
    qsizetype prefixLength = 0;  // before the trailing digit run
    qsizetype digitsFrom = 0;    // the digit run without its leading zeros
    bool endsInDigit = false;
};

struct DesignationKey {
    QString folded;
    std::vector<DesignationToken> tokens;
};

DesignationKey designationKey(const QString& text)
{
    DesignationKey key;
    key.folded = fold(text);
    const char16_t* s = reinterpret_cast<const char16_t*>(key.folded.constData());
    const qsizetype n = key.folded.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && isAsciiAlnum(s[end])) ++end;
        DesignationToken token;
        token.start = pos;
        token.length = end - pos;
        if (end < n) {
            // The separator belongs to the token; a character of two code units is one separator.
            end += (QChar::isHighSurrogate(s[end]) && end + 1 < n && QChar::isLowSurrogate(s[end + 1])) ? 2 : 1;
        }
        const qsizetype last = token.start + token.length;
        token.endsInDigit = token.length > 0 && isAsciiDigit(s[last - 1]);
        qsizetype digits = last;
        while (digits > token.start && isAsciiDigit(s[digits - 1])) --digits;
        token.prefixLength = digits - token.start;
        while (digits < last && s[digits] == u'0') ++digits;
        token.digitsFrom = digits;
        key.tokens.push_back(token);
        pos = end;
    }
    return key;
}

int compareDesignationKeys(const DesignationKey& a, const DesignationKey& b)
{
    const QStringView fa(a.folded), fb(b.folded);
    for (size_t i = 0;; ++i) {
        const bool aDone = i >= a.tokens.size(), bDone = i >= b.tokens.size();
        // A used-up string has an empty token (and an empty string is all used up): it comes first.
        if (aDone || bDone) return aDone == bDone ? 0 : (aDone ? -1 : 1);
        const DesignationToken& ta = a.tokens[i];
        const DesignationToken& tb = b.tokens[i];
        const QStringView wa = fa.mid(ta.start, ta.length), wb = fb.mid(tb.start, tb.length);
        if (!ta.endsInDigit || !tb.endsInDigit) {
            if (const int r = compareViews(wa, wb)) return r;
            continue;
        }
        if (compareViews(fa.mid(ta.start, ta.prefixLength), fb.mid(tb.start, tb.prefixLength)) != 0)
            return compareViews(wa, wb);
        // The digit runs as integers of any length: the longer number without leading zeros is larger.
        const qsizetype la = ta.start + ta.length - ta.digitsFrom, lb = tb.start + tb.length - tb.digitsFrom;
        if (la != lb) return la < lb ? -1 : 1;
        if (const int r = compareViews(fa.mid(ta.digitsFrom, la), fb.mid(tb.digitsFrom, lb))) return r;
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

template <typename Key, typename Compare>
QList<int> stableOrder(const std::vector<Key>& keys, Compare compare, bool negate)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int r = compare(keys[size_t(x)], keys[size_t(y)]);
        return (negate ? -r : r) < 0;
    });
    return QList<int>(order.begin(), order.end());
}

QList<int> identityOrder(int count)
{
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Texts of all rows sorted by a comparison kind 1 to 4, each text turned into its key once.
QList<int> sortTexts(int kind, const std::vector<QString>& texts, bool negate)
{
    switch (kind) {
    case CompareKindBytes: return stableOrder(texts, CompareBytewise, negate);
    case CompareKindNoCase: {
        std::vector<QString> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts) keys.push_back(fold(t));
        return stableOrder(keys, [](const QString& a, const QString& b) { return compareViews(a, b); }, negate);
    }
    case CompareKindDesignation: {
        std::vector<DesignationKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts) keys.push_back(designationKey(t));
        return stableOrder(keys, compareDesignationKeys, negate);
    }
    default: {
        std::vector<DateKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts) keys.push_back(dateKey(t));
        return stableOrder(keys, compareDateKeys, negate);
    }
    }
}

} // namespace

int CompareBytewise(const QString& a, const QString& b) { return compareViews(a, b); }

int CompareNoCase(const QString& a, const QString& b) { return compareViews(fold(a), fold(b)); }

int CompareDesignations(const QString& a, const QString& b)
{
    return compareDesignationKeys(designationKey(a), designationKey(b));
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

int CompareItems(int effectiveSortCode, std::span<const CSortColumn> columns, const CSortSource& source, int row1,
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
        source.SortPrepareLine(row1, line1);
        source.SortPrepareLine(row2, line2);
        const CSortColumn& c = columns[size_t(column)];
        const int r = c.image ? compareImages(line1.Image(column), line2.Image(column))
                              : CompareByKind(c.compareKind, line1.Text(column), line2.Text(column));
        return effectiveSortCode < 0 ? -r : r;
    }
    const int kind = columns.empty() ? int(CompareKindBytes) : columns.front().compareKind;
    return CompareByKind(kind, source.SortName(row1), source.SortName(row2));
}

QList<int> SortRows(int effectiveSortCode, std::span<const CSortColumn> columns, const CSortSource& source,
                    bool cacheKeys)
{
    const int count = std::max(0, source.SortRowCount());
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
        for (int row = 0; row < count; ++row) names.push_back(source.SortName(row));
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
            source.SortPrepareLine(row, line);
            images.push_back(line.Image(column));
        }
        return stableOrder(images, compareImages, negate);
    }
    std::vector<QString> texts;
    texts.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        source.SortPrepareLine(row, line);
        texts.push_back(line.Text(column));
    }
    return sortTexts(c.compareKind, texts, negate);
}

} // namespace sections
