#pragma once
// Draws one row of the project tree: tree lines, the node's picture and its text.
#include <QStyledItemDelegate>

class CPictureStrip;

class CBrowseDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CBrowseDelegate(const CPictureStrip* strip, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The larger of the font's text height and the picture height.
    int rowHeight(const QFontMetrics& metrics) const;

private:
    const CPictureStrip* m_strip;
};
