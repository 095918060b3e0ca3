#pragma once
// One settings file held as its lines, so that a rewrite keeps order, comments, blank lines,
// unknown entries and line endings byte for byte except for what was changed.
//
// Windows INI semantics: "[name]" starts a section (the name lies between the first "[" and the
// last "]"), "key=value" is an entry (key up to the first "="), ";" starts a comment; names
// and values are trimmed; section and key names compare without case; on reading, the first
// occurrence wins. Lines before the first section form the section with the empty name.
// CR LF and LF read alike; lines added take the file's own line ending (LF for a new file).
// Files are UTF-8, or Windows-1251 when not valid UTF-8; they are written back UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace suite {

struct IniLine {
    enum Kind { Blank, Comment, Section, Entry, Other };
    Kind kind = Blank;
    QString text;      // the line without its ending
    QString ending;    // "\n", "\r\n" or empty (last line without one)
    QString name;      // section name or key, trimmed
    QString value;     // entry value, trimmed
    qsizetype valueStart = 0;   // where the value begins in text (after "=" and blanks)

    static IniLine parse(const QString& text, const QString& ending);
};

class IniDocument {
public:
    IniDocument() = default;

    // Splits decoded text into lines.
    static std::vector<IniLine> splitLines(const QString& text);
    static IniDocument fromBytes(const QByteArray& bytes);
    // What value() of a document of this decoded text gives, without building its lines: for a
    // reader of one value from each of many files.
    static std::optional<QString> valueInText(QStringView text, QStringView section, QStringView key);

    // A missing file gives an empty document and true (exists() false). False when the path
    // exists but cannot be read as a file (a folder, no permission, larger than maxFileSize).
    bool load(const QString& path, QString* error = nullptr);
    // Atomic. False (old file untouched) when it cannot be written.
    bool save(const QString& path, QString* error = nullptr) const;

    // Shared, read-only copy of the file, parsed again only when the file changed (path, inode,
    // size and modification time). Null when the file cannot be read.
    static std::shared_ptr<const IniDocument> loadCached(const QString& path, QString* error = nullptr);
    // Saves and updates the cache with this content.
    bool saveCached(const QString& path, QString* error = nullptr) const;

    QByteArray toBytes() const;
    bool exists() const { return m_exists; }
    bool wasUtf8() const { return m_utf8; }
    const std::vector<IniLine>& lines() const { return m_lines; }
    QString lineEnding() const;   // the ending new lines get

    bool hasSection(const QString& section) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    QStringList sectionNames() const;                  // first spelling of each, in file order
    QStringList keys(const QString& section) const;    // of its first section (the one read), first of each
    // The entries of the first section of the name, the first of each key, in file order: what
    // value() gives for each of keys(), in one pass.
    std::vector<std::pair<QString, QString>> entries(const QString& section) const;

    // False when a name or the value cannot be stored in a line (line breaks; "=" in a key,
    // an empty key). Creates the section at the end when missing.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);   // every occurrence; true when changed
    bool removeSection(const QString& section);                    // every occurrence; true when changed
    void addSection(const QString& section);                       // an empty section when missing

    static bool validName(const QString& name, bool isKey);
    static bool validValue(const QString& value);
    static constexpr qint64 maxFileSize = 256ll * 1024 * 1024;

private:
    qsizetype findSection(const QString& section) const;   // index of header line; -1: top area only
    qsizetype sectionEnd(qsizetype header) const;          // one past the section's last line
    void appendLine(const QString& text);

    std::vector<IniLine> m_lines;
    bool m_exists = false;
    bool m_utf8 = true;
    bool m_bom = false;
};

} // namespace suite
