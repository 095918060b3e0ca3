#pragma once
// The pictures of the project tree: 8 rows (by node kind) and 2 columns (closed, opened), drawn
// at run time on the window colour so that they blend with the list.
#include <QColor>
#include <QPixmap>

class CPictureStrip {
public:
    static constexpr int Rows = 8;
    static constexpr int Columns = 2;
    // Picture rows.
    enum Row { Drive = 0, Group = 1, FailedDrive = 2, FailedGroup = 3, Folder = 4, Project = 5, Section = 6, DrivesRoot = 7 };

    explicit CPictureStrip(const QColor& background, int pictureSize = 16);

    void rebuild(const QColor& background);
    int pictureWidth() const { return m_strip.width() / Columns; }
    int pictureHeight() const { return m_strip.height() / Rows; }
    QPixmap picture(int row, int column) const;
    const QPixmap& strip() const { return m_strip; }
    // The picture row of a node kind; -1 for a kind without picture.
    static int rowOfKind(int kind);

private:
    int m_size;
    QPixmap m_strip;
};
