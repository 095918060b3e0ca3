#pragma once
// The recently opened sections, newest first, as the profile keeps them ("Recent Datei",
// "Datei1" ...). Entries are section entry texts, not paths: they are compared as texts.
#include <QString>
#include <QStringList>

class CRecentProjectList {
public:
    explicit CRecentProjectList(int size = 10, const QString& section = "Recent Datei",
                                const QString& entryFormat = "Datei%1", int maxDisplayLength = 256);

    int GetSize() const { return int(m_entries.size()); }
    // Entry index, empty when unused; entry 0 is the current project of the application commands.
    QString operator[](int index) const;
    QStringList entries() const;   // the used entries in order

    // Text becomes entry 0; an entry equal to it ignoring case goes first, the last one falls out.
    void Add(const QString& text);
    void Remove(int index);
    // The first entry equal to text (case-sensitive) goes; nothing happens while entry 0 is empty.
    void RemoveEntry(const QString& text);

    // The item texts of the menu: "&1 " ... "&9 ", "&0 " and the entry with every "&" doubled.
    QStringList UpdateMenu() const;
    static QString MenuItemText(int index, const QString& text);

    void ReadList(const QString& profile);
    void WriteList(const QString& profile) const;

private:
    QStringList m_entries;   // always GetSize() long
    QString m_strSection;
    QString m_strEntryFormat;
};
