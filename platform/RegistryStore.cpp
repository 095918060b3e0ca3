/*
 * Keeps a tree of registry-like keys and string values in one INI file. A key path and a value
 * name are first turned into an escaped section name and entry name, and the listing calls turn
 * them back. Reads look straight into the shared cached document. The calls that modify the store
 * check that document first and return early when there is nothing to do; otherwise they hand an
 * edit to change(), which applies it to a copy under a file lock and saves it.
 */
#include "platform/RegistryStore.h"

#include "base/FileChangeLock.h"
#include "base/IniDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <functional>

// Layout: one INI section per key, named by the hive and the key path
// ("HKEY_CURRENT_USER\Software\Vireon"), holding that key's values; the default value is stored under the name "@". Parent keys
// exist implicitly through their sub-keys. Characters that the INI syntax would take for its own
// are written as %XX (UTF-8 bytes), so names and values may hold anything.

namespace platform {
namespace {
using suite::IniDocument;

const QString kDefaultValueName = QStringLiteral("@");

QString hiveName(RegistryHive hive)
{
    switch (hive) {
    case RegistryHive::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryHive::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    }
    // Reached only by an enum value outside the two cases, which then counts as the current user's
    // hive.
    return QStringLiteral("HKEY_CURRENT_USER");
}

// Writes each UTF-8 byte of the character as its own escape: "=" gives "%3D", a no-break space
// (U+00A0) gives "%C2%A0".
QString percent(QChar c)
{
    QString out;
    const QByteArray bytes = QString(c).toUtf8();
    for (const char b : bytes) out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

// The range test must come first, since isxdigit is undefined for values that do not fit an
// unsigned char.
bool isHex(QChar c) { return c.unicode() < 0x80 && isxdigit(c.unicode()); }

// `special` lists the characters to escape anywhere; blanks are escaped at both ends (the INI
// reader trims them), control characters always, and "%" where it would read as an escape
// ("%1" in a command line stays as it is).
QString escape(const QString& text, QStringView special)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool edge = (i == 0 || i == text.size() - 1) && c.isSpace();
        // A surrogate pair is copied whole, because percent() sees one UTF-16 unit at a time and
        // half a pair has no UTF-8 form.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // Keeps the round trip exact: the literal text "%41" is stored as "%2541" and read back as
        // "%41", where an unescaped "%41" would come back as "A".
        const bool readsAsEscape =
            c == QLatin1Char('%') && i + 2 < text.size() && isHex(text.at(i + 1)) && isHex(text.at(i + 2));
        if (readsAsEscape || c.unicode() < 0x20 || c.unicode() == 0x7F || edge || special.contains(c))
            out += percent(c);
        else
            out += c;
    }
    return out;
}

// Works on bytes rather than characters, so that a character spread over several escapes, such as
// "%C2%A0", is joined again before the final UTF-8 decoding. Decoded output is not scanned a
// second time, and a "%" without two hex digits after it stays as it is.
QString unescape(const QString& text)
{
    if (!text.contains(QLatin1Char('%'))) return text;
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size() && isxdigit(static_cast<unsigned char>(utf8[i + 1]))
            && isxdigit(static_cast<unsigned char>(utf8[i + 2]))) {
            bytes.append(static_cast<char>(utf8.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
            continue;
        }
        bytes.append(utf8[i]);
    }
    return QString::fromUtf8(bytes);
}

// The empty name stands for the default value and becomes "@". A real name that begins with "@"
// gets "%40" in its place, so a value actually called "@" cannot collide with the default one.
QString escapeValueName(const QString& name)
{
    if (name.isEmpty()) return kDefaultValueName;
    QString out = escape(name, u"=[];");
    if (out.startsWith(QLatin1Char('@'))) out = QStringLiteral("%40") + out.mid(1);
    return out;
}

QString unescapeValueName(const QString& stored)
{
    return stored == kDefaultValueName ? QString() : unescape(stored);
}

// Leading, trailing and doubled backslashes are dropped, so "\Software\\Vireon\" gives the two
// parts Software and Vireon. An empty list means the hive itself, which the modifying calls
// refuse.
QStringList keyParts(const QString& key)
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts;
}

// Each part is escaped on its own before joining, so blanks at the ends of a part in the middle of
// the path are protected too.
QString sectionFor(RegistryHive hive, const QStringList& parts)
{
    QString section = hiveName(hive);
    for (const QString& part : parts) section += QLatin1Char('\\') + escape(part, u"[]");
    return section;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The backslash test keeps siblings apart: "Software\Vireon2" starts with "Software\Vireon" but is
// not below it.
bool isAtOrBelow(const QString& section, const QString& keySection)
{
    if (sameName(section, keySection)) return true;
    return section.size() > keySection.size() && section.at(keySection.size()) == QLatin1Char('\\')
        && sameName(section.left(keySection.size()), keySection);
}

std::shared_ptr<const IniDocument> load(const QString& path) { return IniDocument::loadCached(path); }
} // namespace

RegistryStore::RegistryStore() : m_path(defaultFilePath()) {}

RegistryStore::RegistryStore(const QString& filePath) : m_path(filePath) {}

// The generic location does not depend on the application's name, so programs with different names
// reach the same file.
QString RegistryStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vireon/registry.ini");
}

// On false, `value` keeps what the caller put there.
bool RegistryStore::readString(RegistryHive hive, const QString& key, const QString& valueName, QString& value) const
{
    const auto doc = load(m_path);
    if (!doc) return false;
    const std::optional<QString> stored = doc->value(sectionFor(hive, keyParts(key)), escapeValueName(valueName));
    if (!stored) return false;
    value = unescape(*stored);
    return true;
}

namespace {
// An edit that returns false abandons the change without saving. The result is true only when the
// file was saved.
bool change(const QString& path, const std::function<bool(IniDocument&)>& edit)
{
    // The program and dossier-cli may change the store at the same time: one change at a time,
    // each on the content the one before left.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const suite::FileChangeLock lock(path);
    if (!lock.held()) return false;
    const auto cached = load(path);
    if (!cached) return false;
    // The cached document is shared and const, so the edit goes to a copy and other holders never
    // see a half-made change.
    IniDocument doc = *cached;
    if (!edit(doc)) return false;
    return doc.saveCached(path);
}
} // namespace

bool RegistryStore::writeString(RegistryHive hive, const QString& key, const QString& valueName, const QString& value)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty()) return false;
    const QString section = sectionFor(hive, parts);
    const QString name = escapeValueName(valueName);
    const QString stored = escape(value, u"");
    {
        // An unchanged value needs neither the lock nor a rewrite of the file. A missing value
        // compares unequal even to an empty text, so writing "" still creates the entry.
        const auto doc = load(m_path);
        if (doc && doc->value(section, name) == stored) return true;
    }
    return change(m_path, [&](IniDocument& doc) { return doc.setValue(section, name, stored); });
}

bool RegistryStore::createKey(RegistryHive hive, const QString& key)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty()) return false;
    // This also holds for a key that exists only through its sub-keys, which then gets no section
    // of its own.
    if (keyExists(hive, key)) return true;
    const QString section = sectionFor(hive, parts);
    return change(m_path, [&](IniDocument& doc) {
        doc.addSection(section);
        return true;
    });
}

bool RegistryStore::keyExists(RegistryHive hive, const QString& key) const
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty()) return true;   // the hive itself
    const auto doc = load(m_path);
    if (!doc) return false;
    const QString section = sectionFor(hive, parts);
    // A section below the key is proof enough: "Software\Vireon" alone makes "Software" exist.
    for (const QString& name : doc->sectionNames())
        if (isAtOrBelow(name, section)) return true;
    return false;
}

QStringList RegistryStore::subKeys(RegistryHive hive, const QString& key) const
{
    QStringList result;
    const auto doc = load(m_path);
    if (!doc) return result;
    const QString section = sectionFor(hive, keyParts(key));
    for (const QString& name : doc->sectionNames()) {
        // Equal length after the first test means the key's own section, which is not its own
        // child.
        if (!isAtOrBelow(name, section) || name.size() == section.size()) continue;
        // Takes the first part after the separator: below "Software", the section
        // "Software\Vireon\Recent" yields "Vireon", even if "Software\Vireon" has no section
        // itself. Several sections under one child list it once, in the spelling met first.
        const QString rest = name.mid(section.size() + 1);
        const QString child = unescape(rest.section(QLatin1Char('\\'), 0, 0));
        if (!child.isEmpty() && !result.contains(child, Qt::CaseInsensitive)) result << child;
    }
    return result;
}

// The default value appears in the list as an empty name, the same form that readString and
// deleteValue accept for it.
QStringList RegistryStore::valueNames(RegistryHive hive, const QString& key) const
{
    QStringList result;
    const auto doc = load(m_path);
    if (!doc) return result;
    for (const QString& stored : doc->keys(sectionFor(hive, keyParts(key)))) result << unescapeValueName(stored);
    return result;
}

bool RegistryStore::deleteValue(RegistryHive hive, const QString& key, const QString& valueName)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty()) return false;
    const QString section = sectionFor(hive, parts);
    const QString name = escapeValueName(valueName);
    {
        const auto doc = load(m_path);
        if (!doc) return false;
        // A value that is already absent counts as deleted; only a store that cannot be loaded or
        // saved gives false.
        if (!doc->value(section, name)) return true;
    }
    return change(m_path, [&](IniDocument& doc) {
        doc.removeKey(section, name);
        return true;
    });
}

bool RegistryStore::deleteKeyTree(RegistryHive hive, const QString& key)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty()) return false;
    const QString section = sectionFor(hive, parts);
    const auto doc = load(m_path);
    if (!doc) return false;
    // Gathers the key's own section and those of its whole subtree, since removing the key's
    // section alone would leave it existing through its sub-keys.
    QStringList doomed;
    for (const QString& name : doc->sectionNames())
        if (isAtOrBelow(name, section)) doomed << name;
    if (doomed.isEmpty()) return true;
    // Deepest keys first, so that an interrupted change never leaves a sub-key without its parent.
    std::sort(doomed.begin(), doomed.end(),
              [](const QString& a, const QString& b) { return a.count(QLatin1Char('\\')) > b.count(QLatin1Char('\\')); });
    return change(m_path, [&](IniDocument& edit) {
        for (const QString& name : doomed) edit.removeSection(name);
        return true;
    });
}

} // namespace platform
