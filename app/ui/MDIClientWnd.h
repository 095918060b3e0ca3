#pragma once
// The MDI client area's background: a picture drawn in tiles from the top left corner, with the
// picture's own background colour (its top left pixel) shown in the workspace colour. The option
// "BMP" of "dossier.ini" switches it on and off.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>

class QMdiArea;

class CMDIClientWnd : public QObject {
    Q_OBJECT
public:
    explicit CMDIClientWnd(QMdiArea& area);

    // Subclasses the area: its viewport's background is painted here from now on.
    void SubclassWindow();
    // Reads "Optionen"/"BMP" with the given default and repaints.
    void ReloadOption(const QString& profile, long defaultValue);
    bool showsPicture() const { return m_bShowPicture; }
    const QImage& picture() const { return m_picture; }

    // The tiles of a picture of size `tile` that meet `update`, row by row, column by column,
    // starting at the client's top left corner.
    static QList<QRect> TileRects(QSize tile, QSize client, const QRect& update);
    // Every pixel of the colour of the top left one becomes `workspace`.
    static QImage ReplaceBackground(const QImage& picture, const QColor& workspace);
    // The program's own background picture.
    static QImage BackgroundPicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea& m_area;
    QImage m_picture;
    QPixmap m_tile;
    bool m_bShowPicture = true;
};
