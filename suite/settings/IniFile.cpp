/*
 * Reads and changes single entries of an INI file. Reads go through lookup, which asks the shared
 * document cache; writes and deletions go through modify, which locks the path, edits a private
 * copy and saves it when the callback reports a change. Numbers and number lists travel as text
 * through the same two routes. The public functions return 0 or 1, and a read that returns 1
 * leaves the caller's output variable untouched.
 */
#include "suite/settings/IniFile.h"

#include "base/FileChangeLock.h"
#include "base/IniDocument.h"
#include "suite/settings/SuiteHome.h"

#include <QRegularExpression>

#include <functional>

using suite::IniDocument;

namespace {
QString resolved(const QString& file) { return file.isEmpty() ? suite::qvIniPath() : file; }

// An empty key, a document that cannot be loaded and a missing entry all end in nullopt, so
// callers cannot tell them apart.
std::optional<QString> lookup(const QString& file, const QString& section, const QString& key)
{
    if (key.isEmpty()) return std::nullopt;
    const std::shared_ptr<const IniDocument> doc = IniDocument::loadCached(resolved(file));
    if (!doc) return std::nullopt;
    return doc->value(section, key);
}

// Reads the file, applies the change and writes it back when something changed. A file that
// exists but cannot be read is never replaced.
int modify(const QString& file, const std::function<bool(IniDocument&, bool& changed)>& change)
{
    const QString path = resolved(file);
    // Another process (dossier-cli, a second window of the suite) may change the file meanwhile.
    const suite::FileChangeLock lock(path);
    if (!lock.held()) return 1;
    // Loaded after the lock is held: a document fetched earlier could lack another process's
    // change, and saving it would undo that change.
    const std::shared_ptr<const IniDocument> cached = IniDocument::loadCached(path);
    if (!cached) return 1;
    // The cached document is shared and const, so the edit works on a copy; when the change or the
    // save fails, other holders have seen nothing of it.
    IniDocument doc = *cached;
    bool changed = false;
    if (!change(doc, changed)) return 1;
    if (!changed) return 0;
    return doc.saveCached(path) ? 0 : 1;
}

// Leading decimal number as strtol reads it: blanks, a sign, digits; false when there are none.
bool parseLong(QStringView text, long& value)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype digits = i;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        magnitude = magnitude * 10 + (text[i].unicode() - '0');
        if (magnitude > limit) magnitude = limit;   // saturate as strtol does
        ++i;
    }
    // "-" or "abc" has no digit and fails with value untouched, while "12abc" gives 12.
    if (i == digits) return false;
    value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
    return true;
}
} // namespace

int ini_read_string(const QString& file, const QString& section, const QString& key, QString& value, int capacity)
{
    const std::optional<QString> found = lookup(file, section, key);
    if (!found) return 1;
    // With capacity 4, "Projekt" comes back as "Pro"; 0 or a negative capacity means no cut.
    value = capacity > 0 ? found->left(capacity - 1) : *found;
    return 0;
}

int ini_read_long(const QString& file, const QString& section, const QString& key, long& value)
{
    const std::optional<QString> found = lookup(file, section, key);
    if (!found) return 1;
    long parsed = 0;
    if (!parseLong(*found, parsed)) return 1;
    value = parsed;
    return 0;
}

int ini_read_longs(const QString& file, const QString& section, const QString& key, QList<long>& values,
                   int maxCount)
{
    const std::optional<QString> found = lookup(file, section, key);
    if (!found) return 1;
    values.clear();
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = found->split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (maxCount > 0 && values.size() >= maxCount) break;
        long number = 0;
        if (!parseLong(part, number)) break;   // the numbers up to the first that is none
        values.append(number);
    }
    // An entry that exists but starts with no number still returns 0, with an empty list: "10, 20
    // x 30" gives 10 and 20, "x" gives nothing.
    return 0;
}

int ini_write_string(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return modify(file, [&](IniDocument& doc, bool& changed) {
        const std::optional<QString> old = doc.value(section, key);
        // The stored text is compared with the trimmed new one, so " 5 " over "5" causes no
        // rewrite. The value is still validated, so that a refused one fails here as well.
        if (old && *old == value.trimmed()) return IniDocument::validValue(value);
        changed = true;
        return doc.setValue(section, key, value);
    });
}

int ini_write_long(const QString& file, const QString& section, const QString& key, long value)
{
    return ini_write_string(file, section, key, QString::number(value));
}

// The list 1, 2, 3 is stored as "1,2,3"; an empty list stores an empty value and does not delete
// the entry.
int ini_write_longs(const QString& file, const QString& section, const QString& key, const QList<long>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const long v : values) parts << QString::number(v);
    return ini_write_string(file, section, key, parts.join(QLatin1Char(',')));
}

int ini_delete_entry(const QString& file, const QString& section, const QString& key)
{
    return modify(file, [&](IniDocument& doc, bool& changed) {
        changed = doc.removeKey(section, key);
        // Deleting a missing entry counts as done: changed stays false and modify returns 0
        // without saving.
        return true;
    });
}

int ini_delete_section(const QString& file, const QString& section)
{
    return modify(file, [&](IniDocument& doc, bool& changed) {
        changed = doc.removeSection(section);
        return true;
    });
}
