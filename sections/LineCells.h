#pragma once
// The cells of one position line as PrepareDrawLine fills them: a text cell holds a text of at
// most 255 characters, an image cell the index of its picture.
#include <QList>
#include <QString>

class CLineCells {
public:
    static constexpr int kTextChars = 255;

    explicit CLineCells(int columns = 0) : m_cells(columns) {}

    int Count() const { return int(m_cells.size()); }
    void Resize(int columns) { m_cells.resize(columns); }
    // Every text empty and every picture 0.
    void Clear() { m_cells.fill(Cell()); }

    void SetText(int column, const QString& text)
    {
        if (column < 0 || column >= Count()) return;
        m_cells[column].text = text.left(kTextChars);
    }
    void SetImage(int column, int index)
    {
        if (column < 0 || column >= Count()) return;
        m_cells[column].image = index;
    }
    QString Text(int column) const { return column >= 0 && column < Count() ? m_cells[column].text : QString(); }
    int Image(int column) const { return column >= 0 && column < Count() ? m_cells[column].image : 0; }

private:
    struct Cell {
        QString text;
        int image = 0;
    };
    QList<Cell> m_cells;
};
