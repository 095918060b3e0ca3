/*
 * Turns the position list and the contents file into one flat list of rows and writes changed
 * blocks back. The rows of a position stand together around its own line, which also carries the
 * change marks for the whole block. Open fills the rows, the editing calls alter them and mark the
 * block, and Save passes marked blocks to m_content and changed pages to the position service.
 * Close hands over no rows itself, so Save has to run before Close(true) for the edits to reach
 * the file.
 */
#include "Vt_8/ContentEdit.h"

#include "Vt_8/Vt8prjdc.h"
#include "base/Diagnostics.h"
#include "platform/MessageService.h"
#include "suite/positions/Naming.h"
#include "suite/positions/PositionService.h"

#include <algorithm>

namespace {
constexpr auto kUnit = "VT_8\\ContentEdit";
constexpr int kPageRefused = 61272, kPageCut = 61271;

void exclaim(int id) { platform::ShowMessage(id, {}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation); }

// One line of a cell: line breaks become blanks, at most the file's length.
QString singleLine(QString text)
{
    // Each break character becomes its own blank, so "a\r\nb" turns into "a", two blanks and "b";
    // the cut to kMaxText comes after that.
    for (QChar& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text.left(CVT8ProjContent::kMaxText);
}
} // namespace

CContentEdit::CContentEdit(CVT8ProjDoc& document, QObject* parent) : QAbstractTableModel(parent), m_doc(document) {}

CContentEdit::~CContentEdit() { m_content.CloseContent(false); }

bool CContentEdit::Open()
{
    // The file is opened before the model reset starts, so a failure leaves the rows as they were.
    if (!m_content.OpenContent(m_doc.m_szSectionDir, CVT8ProjContent::Mode::Edit)) return false;
    beginResetModel();
    m_rows.clear();
    m_bModified = false;
    QList<CVT8ContentLine> lines;
    // Appends what the latest ReadContentLines left in lines; kind keeps its default, Comment. The
    // calls around the position's own row therefore decide whether lines stand before or after it.
    const auto addLines = [&](const QString& name) {
        for (const CVT8ContentLine& l : lines) {
            ContentRow row;
            row.position = name;
            row.enabled = l.enabled ? 1 : 0;
            row.text[0] = l.c1;
            row.text[1] = l.c2;
            row.text[2] = l.c3;
            m_rows.append(row);
        }
    };
    for (CProjPos* p = m_doc.m_pFirstPos; p; p = p->m_pNext) {
        const auto* pos = dynamic_cast<const CVT8ProjPos*>(p);
        // Entries of another position type get no rows.
        if (!pos) continue;
        m_content.ReadContentLines(pos->m_szName, lines, true);
        addLines(pos->m_szName);
        ContentRow own;
        own.kind = ContentRow::Position;
        own.position = pos->m_szName;
        own.enabled = m_content.IsPosEnabled(pos->m_szName) ? 1 : 0;
        own.text[0] = pos->m_szName;
        own.text[1] = pos->m_szTitle;
        own.text[2] = pos->m_szPage;
        m_rows.append(own);
        m_content.ReadContentLines(pos->m_szName, lines, false);
        addLines(pos->m_szName);
    }
    endResetModel();
    return true;
}

// Finds the position line by searching down to the end of the block, then up to its start. In a
// block of rows 3 to 5 with the position line at 4, row 3 finds it going down and row 5 going up.
// This needs the rows of a position to stay adjacent. A row outside the list gives -1.
int CContentEdit::AnchorOf(int row) const
{
    if (row < 0 || row >= m_rows.size()) return -1;
    const QString& name = m_rows[row].position;
    for (int i = row; i < m_rows.size() && m_rows[i].position == name; ++i)
        if (m_rows[i].kind == ContentRow::Position) return i;
    for (int i = row; i >= 0 && m_rows[i].position == name; --i)
        if (m_rows[i].kind == ContentRow::Position) return i;
    return -1;
}

// Sets the mark on the position line because saving works by whole positions. The row must be in
// the list when this is called, since its position is looked up there.
void CContentEdit::MarkModified(int row)
{
    m_bModified = true;
    const int anchor = AnchorOf(row);
    if (anchor >= 0) m_rows[anchor].modified = true;
}

void CContentEdit::Toggle(int row)
{
    if (row < 0 || row >= m_rows.size()) return;
    m_rows[row].enabled = m_rows[row].enabled ? 0 : 1;
    MarkModified(row);
    emit headerDataChanged(Qt::Vertical, row, row);
}

void CContentEdit::SetAll(bool on)
{
    if (m_rows.isEmpty()) return;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i].enabled = on ? 1 : 0;
        // Positions are marked even where the switches already stood as asked, so the next Save
        // writes all of them.
        MarkModified(i);
    }
    emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

int CContentEdit::Add()
{
    if (m_rows.isEmpty()) return -1;
    ContentRow row;
    // The row goes to the end of the list, so it becomes an After line of the last position. With
    // 5 rows it is inserted at index 5, and 5 is returned.
    row.position = m_rows.last().position;
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
    MarkModified(at);
    return at;
}

int CContentEdit::Insert(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        exclaim(MsgNoRow);
        return -1;
    }
    ContentRow added;
    // The new row goes in front of the given one and takes its position. In front of a position
    // line it becomes a Before line; in front of the first After line it still follows the
    // position line.
    added.position = m_rows[row].position;
    beginInsertRows({}, row, row);
    m_rows.insert(row, added);
    endInsertRows();
    MarkModified(row);
    return row;
}

int CContentEdit::Delete(int row)
{
    if (row < 0 || row >= m_rows.size()) {
        exclaim(MsgNoRow);
        return -1;
    }
    if (m_rows[row].kind == ContentRow::Position) {
        exclaim(MsgNotComment);
        return -1;
    }
    // Marked before the removal: afterwards this index may belong to the next position or lie past
    // the end.
    MarkModified(row);
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    // The focus goes to the row that moved up, or to the new last row: deleting row 4 of rows 0 to
    // 4 gives 3. Position lines cannot be deleted, so the list does not become empty here.
    return row < m_rows.size() ? row : int(m_rows.size()) - 1;
}

bool CContentEdit::Edit(int row, int column, const QString& typed)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount) return false;
    ContentRow& r = m_rows[row];
    const bool positionLine = r.kind == ContentRow::Position;
    if (positionLine && column != ColPage) return false;
    QString text = singleLine(typed);
    if (positionLine) {
        // A start page as the properties dialog takes it: at most 8 letters and digits.
        const int answer = adnam_check_pos_name_ex(text);
        // Answer -1 is told but not refused: the text goes on as the check left it. Answer -3
        // refuses the edit and the cell keeps its value.
        if (answer == -1) exclaim(kPageCut);
        if (answer == -3) {
            exclaim(kPageRefused);
            return false;
        }
    }
    // Compared after cleaning and checking, so confirming a cell without a real change marks
    // nothing and causes no write.
    if (text == r.text[column]) return true;
    r.text[column] = text;
    if (positionLine) r.pageChanged = true;
    MarkModified(row);
    emit dataChanged(index(row, column), index(row, column));
    return true;
}

// Works in two passes. The first checks the given rows and sorts them into blocks without touching
// m_rows, so an answer of -1 leaves the editor unchanged. The second compares block by block and
// swaps the new rows in at once.
int CContentEdit::Apply(const QList<ContentRow>& given, QString& error)
{
    // The blocks of rows per position, as the editor has them and as given.
    QStringList order;
    QHash<QString, QList<ContentRow>> mine, theirs;
    for (const ContentRow& r : m_rows) {
        if (r.kind == ContentRow::Position) order.append(r.position);
        mine[r.position].append(r);
    }
    // next is the index in order of the position whose line is due; last names the position whose
    // After lines may still follow.
    qsizetype next = 0;
    QString last;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const ContentRow& r = given[i];
        const QString where = QStringLiteral("row %1: ").arg(i + 1);
        if (!mine.contains(r.position)) {
            error = where + QStringLiteral("no position %1 in the section").arg(r.position);
            return -1;
        }
        // With order A, B and the given rows A, B, comment of A, the third row is refused: last is
        // B by then and next is 2, past the end of order. A second line for A fails in the same
        // way, because a position line never counts as an After line.
        const bool after = r.kind == ContentRow::Comment && r.position == last;
        if (!after && (next >= order.size() || order[next] != r.position)) {
            error = where + QStringLiteral("%1 out of the order of the list").arg(r.position);
            return -1;
        }
        if (r.kind == ContentRow::Position) {
            QString page = singleLine(r.text[ColPage]);
            const int answer = page.isEmpty() ? 0 : adnam_check_pos_name_ex(page);
            // Stricter than Edit: answer -1, which Edit takes with a message, is refused here. An
            // empty page is accepted without a check.
            if (answer != 0 && answer != -2) {
                error = where + QStringLiteral("the page of %1 is not a first page number").arg(r.position);
                return -1;
            }
            last = order[next++];
        } else if (!after) {
            // A Before line of the next position ends the After lines of the previous one; a later
            // comment of that one is out of order.
            last.clear();
        }
        theirs[r.position].append(r);
    }
    if (next != order.size()) {
        error = QStringLiteral("no row for position %1").arg(order[next]);
        return -1;
    }
    QList<ContentRow> rows;
    int changed = 0;
    for (const QString& name : order) {
        const QList<ContentRow>& old = mine[name];
        QList<ContentRow> block = theirs[name];
        bool differs = block.size() != old.size();
        for (ContentRow& r : block) {
            r.modified = r.pageChanged = false;
            for (QString& t : r.text) t = singleLine(t);
            if (r.kind == ContentRow::Position) {
                // The search cannot come up empty: order was filled from position lines, so each
                // block named there has one.
                const ContentRow& own = *std::find_if(old.begin(), old.end(), [](const ContentRow& o) { return o.kind == ContentRow::Position; });
                r.text[ColName] = own.text[ColName];
                r.text[ColTitle] = own.text[ColTitle];
                r.pageChanged = r.text[ColPage] != own.text[ColPage];
            }
        }
        // Compares row by row at equal index, which needs blocks of equal size; a different size
        // already counts as a change. The switches are compared as on or off, not by their
        // numbers.
        for (qsizetype i = 0; !differs && i < block.size(); ++i)
            differs = block[i].kind != old[i].kind || (block[i].enabled != 0) != (old[i].enabled != 0)
                      || block[i].text[0] != old[i].text[0] || block[i].text[1] != old[i].text[1]
                      || block[i].text[2] != old[i].text[2];
        if (differs) {
            ++changed;
            m_bModified = true;
            for (ContentRow& r : block)
                if (r.kind == ContentRow::Position) r.modified = true;
        }
        rows += block;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    return changed;
}

// Expects row at the first row of a block. Unmarked blocks are skipped, but row still moves on, so
// the loop in Save comes to its end.
bool CContentEdit::WritePosition(int& row)
{
    const QString name = m_rows[row].position;
    int end = row;
    while (end < m_rows.size() && m_rows[end].position == name) ++end;
    const int anchor = AnchorOf(row);
    bool ok = true;
    if (anchor >= 0 && m_rows[anchor].modified) {
        // Collects the comment lines of a half-open range. For a block of rows 4 to 7 with the
        // position line at 5, Before is row 4, After is rows 6 and 7, and end is 8.
        const auto linesOf = [&](int from, int to) {
            QList<CVT8ContentLine> lines;
            for (int i = from; i < to; ++i)
                if (m_rows[i].kind == ContentRow::Comment)
                    lines.append({m_rows[i].text[0], m_rows[i].text[1], m_rows[i].text[2], m_rows[i].enabled});
            return lines;
        };
        // The stored lines of the position are dropped first, because both groups are written anew
        // from the rows.
        m_content.DeletePosContent(name);
        if (!m_content.WriteContentLines(name, linesOf(row, anchor), true))
            qv_message("WriteContentLines() failed", name, QString(), kUnit, __LINE__);
        ContentRow& own = m_rows[anchor];
        bool pageKept = true;
        if (own.pageChanged) {
            // A position removed meanwhile keeps its lines; its page has nobody to go to.
            if (m_doc.FindPosition(name)) {
                if (atlsrv_SetPosStartPageNum(m_doc.m_szGroup, m_doc.m_szProject, name, own.text[ColPage])) {
                    m_sentPages.append(name);
                } else {
                    pageKept = false;
                    platform::ShowMessageText(kPageRefused, platform::messageText(kPageRefused) + QStringLiteral("\n") + name,
                                              platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
                }
            }
            if (pageKept) own.pageChanged = false;
        }
        m_content.SetPosEnabled(name, own.enabled);
        if (!m_content.WriteContentLines(name, linesOf(anchor + 1, end), false))
            qv_message("WriteContentLines() failed", name, QString(), kUnit, __LINE__);
        // After a refused page both marks stay set, so the next Save writes this block again and
        // sends the page again.
        own.modified = !pageKept;
        ok = pageKept;
    }
    row = end;
    return ok;
}

bool CContentEdit::Save()
{
    // m_bModified stays set after saving; Close reads it to decide whether the file has to be
    // rewritten.
    if (!m_bModified || !m_content.IsOpen()) return true;
    bool ok = true;
    // Goes on after a refusal, so one refused page does not hold back the positions behind it.
    for (int row = 0; row < m_rows.size();)
        if (!WritePosition(row)) ok = false;
    return ok;
}

bool CContentEdit::Close(bool rewrite)
{
    if (rewrite && m_bModified && m_content.IsOpen()) {
        if (!m_content.Rewrite()) {
            platform::ShowMessage(MsgWriteFailed, {m_content.FilePath()}, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return false;
        }
        // Cleared only after a successful rewrite, so a failed Close can be repeated.
        m_bModified = false;
    }
    m_content.CloseContent(false);
    return true;
}

QVariant CContentEdit::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const ContentRow& r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.text[index.column()];
    case Qt::TextAlignmentRole:
        return int((index.column() == ColPage ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default: return {};
    }
}

bool CContentEdit::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid()) return false;
    // Edits from a view pass through Edit, which checks the text, marks the block and emits
    // dataChanged.
    return Edit(index.row(), index.column(), value.toString());
}

Qt::ItemFlags CContentEdit::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Has to match what Edit accepts: all columns of a comment line, but just the page of a
    // position line.
    if (m_rows[index.row()].kind == ContentRow::Comment || index.column() == ColPage) f |= Qt::ItemIsEditable;
    return f;
}

QVariant CContentEdit::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // The three column titles are consecutive messages, 61252 for the name to 61254 for the
        // page.
        if (role == Qt::DisplayRole) return platform::messageText(61252 + section);
        return {};
    }
    if (section < 0 || section >= m_rows.size()) return {};
    if (role == Qt::CheckStateRole) return m_rows[section].enabled ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) return QString();
    return {};
}
