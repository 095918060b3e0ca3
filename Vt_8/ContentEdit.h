#pragma once
// The contents editor's logic: one row per line of the printed contents of a calculation section,
// in list order per position its "Before" comment lines, its own line and its "After" comment
// lines, each with its switch. A table model of three columns (name, title, page; comment lines:
// their three texts); the switch is the vertical header's check state. Edits stay in the rows
// until Save, which writes the positions that changed into the contents file (kept open and
// locked from Open to Close) and sends changed start pages to the position service.
//
// Rows carry the position's name, never its record: notifications served while the editor is open
// may free records. A position gone meanwhile keeps its lines in the file; its page is not sent.
#include "Vt_8/VT8ProjContent.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class CVT8ProjDoc;

struct ContentRow {
    enum Kind { Position, Comment };
    Kind kind = Comment;
    int enabled = 1;
    QString position;            // the name of the position the row belongs to
    QString text[3];             // position line: name, title, page; comment line: its texts
    bool modified = false;       // position line: some row of this position changed
    bool pageChanged = false;    // position line: the start page was edited
};

class CContentEdit : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColName = 0, ColTitle = 1, ColPage = 2, ColumnCount = 3 };
    enum { MsgNoRow = 61256, MsgNotComment = 61257, MsgChanged = 61289, MsgWriteFailed = 61297 };
    static constexpr int kMaxPageChars = 8;

    explicit CContentEdit(CVT8ProjDoc& document, QObject* parent = nullptr);
    ~CContentEdit() override;

    // Opens the contents file for changes and fills the rows; false after message 79.
    bool Open();
    // Writes what changed; false when something was refused (told; the rows keep their state).
    bool Save();
    // Closes the file, rewriting it when asked and changed; false after message 61297 (the file
    // stays open and the edits stay).
    bool Close(bool rewrite);
    bool IsOpen() const { return m_content.IsOpen(); }
    bool IsChanged() const { return m_bModified; }

    // The operations; each answers the row and column to focus (-1: leave the focus).
    void Toggle(int row);
    void SetAll(bool on);
    int Add();                      // the new row, -1 without rows
    int Insert(int row);            // -1 after 61256 (row < 0)
    int Delete(int row);            // the row to focus; -1 after 61256 / 61257
    // An edit of a cell: false when it is refused (read-only, or a page after 61272).
    bool Edit(int row, int column, const QString& text);

    // Takes rows from outside (dossier-cli), in the order the editor shows them: each position
    // line with its name, in list order, its Before lines in front of it and its After lines after
    // it, all naming it. Only the positions whose rows differ are marked; names and titles of
    // position lines are not taken. The number of positions changed, or -1 with the reason.
    int Apply(const QList<ContentRow>& rows, QString& error);

    const ContentRow& Row(int row) const { return m_rows[row]; }
    QList<ContentRow> Rows() const { return m_rows; }
    // The positions whose page went to the service since Open.
    QStringList SentPages() const { return m_sentPages; }
    CVT8ProjContent& Content() { return m_content; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int AnchorOf(int row) const;      // the position line of the row's position
    void MarkModified(int row);
    bool WritePosition(int& row);     // one position from its first row; row moves past it
    CVT8ProjDoc& m_doc;
    CVT8ProjContent m_content;
    QList<ContentRow> m_rows;
    QStringList m_sentPages;
    bool m_bModified = false;
};
