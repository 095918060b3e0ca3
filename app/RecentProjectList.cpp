/*
 * Keeps a fixed number of entry texts, newest first, with empty strings filling the unused slots
 * behind the used ones. Adding and removing shift texts within that length, so indexes stay valid
 * for the list's whole life. ReadList replaces the content from the profile and WriteList puts it
 * back; entries pass through LocalSectionEntry on the way in and SharedSectionEntry on the way
 * out.
 */
#include "app/RecentProjectList.h"

#include "sections/SectionEntry.h"
#include "suite/settings/IniFile.h"

CRecentProjectList::CRecentProjectList(int size, const QString& section, const QString& entryFormat,
                                       int /*maxDisplayLength: the menu shows whole entries*/)
    : m_strSection(section), m_strEntryFormat(entryFormat)
{
    for (int i = 0; i < size; ++i) m_entries.append(QString());
}

QString CRecentProjectList::operator[](int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index] : QString();
}

QStringList CRecentProjectList::entries() const
{
    QStringList used;
    for (const QString& e : m_entries)
        if (!e.isEmpty()) used.append(e);
    return used;
}

void CRecentProjectList::Add(const QString& text)
{
    if (text.isEmpty() || m_entries.isEmpty()) return;
    // One removal and one prepend keep the length. From A, B, C, adding "b" sets at to 1 and gives
    // b, A, C, in the new spelling; adding "D" leaves at at 2, and C is lost.
    qsizetype at = m_entries.size() - 1;   // without an equal entry the last one falls out
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].compare(text, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    m_entries.removeAt(at);
    m_entries.prepend(text);
}

void CRecentProjectList::Remove(int index)
{
    if (index < 0 || index >= m_entries.size()) return;
    m_entries.removeAt(index);
    m_entries.append(QString());
}

void CRecentProjectList::RemoveEntry(const QString& text)
{
    if (m_entries.isEmpty() || m_entries.first().isEmpty()) return;
    const qsizetype at = m_entries.indexOf(text);
    if (at >= 0) Remove(int(at));
}

QString CRecentProjectList::MenuItemText(int index, const QString& text)
{
    QString shown = text;
    shown.replace('&', "&&");
    return '&' + QString::number((index + 1) % 10) + ' ' + shown;
}

QStringList CRecentProjectList::UpdateMenu() const
{
    QStringList items;
    // Stopping at the first empty slot loses nothing, as used entries stand in front; an item's
    // position is thus its entry's index.
    for (int i = 0; i < m_entries.size() && !m_entries[i].isEmpty(); ++i)
        items.append(MenuItemText(i, m_entries[i]));
    return items;
}

void CRecentProjectList::ReadList(const QString& profile)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        QString value;
        if (ini_read_string(profile, m_strSection, m_strEntryFormat.arg(i + 1), value, 1024) != 0) value.clear();
        m_entries[i] = LocalSectionEntry(value.trimmed());
    }
    // Gaps in a hand-edited file close up: entry 0 is the current project.
    QStringList used = entries();
    while (used.size() < m_entries.size()) used.append(QString());
    m_entries = used;
}

void CRecentProjectList::WriteList(const QString& profile) const
{
    if (profile.isEmpty()) return;
    // Only used entries are written below, so without this the higher numbers of a longer earlier
    // list would come back at the next ReadList.
    ini_delete_section(profile, m_strSection);
    for (int i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].isEmpty())
            ini_write_string(profile, m_strSection, m_strEntryFormat.arg(i + 1), SharedSectionEntry(m_entries[i]));
}
