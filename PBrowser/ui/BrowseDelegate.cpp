/*
 * Measures and paints one row of the tree from the data roles of its index. A row runs from left
 * to right: a 2 pixel margin, one picture width for each level, the picture, then the text.
 * sizeHint and paint each compute this layout, so a change to one must be made in the other. The
 * pictures come from the strip given to the constructor; the delegate only borrows it, so it must
 * stay alive while rows are measured or painted.
 */
#include "PBrowser/ui/BrowseDelegate.h"

#include "PBrowser/ProjectTree.h"
#include "PBrowser/ui/PictureStrip.h"
#include "base/Diagnostics.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {
constexpr const char* kUnit = "Pbrowse";
}

CBrowseDelegate::CBrowseDelegate(const CPictureStrip* strip, QObject* parent) : QStyledItemDelegate(parent), m_strip(strip) {}

int CBrowseDelegate::rowHeight(const QFontMetrics& metrics) const
{
    return std::max(metrics.height(), m_strip->pictureHeight());
}

QSize CBrowseDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int level = index.data(ProjectTree::LevelRole).toInt();
    const int pw = m_strip->pictureWidth();
    // Level 2 with pictures 16 wide and a text of 50 pixels gives 2 + 3 * 16 + 1 + 50 + 2 = 103.
    // The single 1 is the text's left inset in paint.
    const int width = 2 + (level + 1) * pw + 1 + option.fontMetrics.horizontalAdvance(index.data().toString()) + 2;
    return {width, rowHeight(option.fontMetrics)};
}

void CBrowseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const int kind = index.data(ProjectTree::KindRole).toInt();
    const int pictureRow = CPictureStrip::rowOfKind(kind);
    // The painter is still untouched here, so this early return needs no restore.
    if (pictureRow < 0) {
        qv_switch_error(kind, kUnit, __LINE__);
        return;
    }
    const QRect r = option.rect;
    const int level = index.data(ProjectTree::LevelRole).toInt();
    const quint32 lines = index.data(ProjectTree::LinesRole).toUInt();
    const bool opened = index.data(ProjectTree::OpenedRole).toBool();
    const int pw = m_strip->pictureWidth();
    const int ph = m_strip->pictureHeight();
    const QPalette& pal = option.palette;

    painter->save();
    painter->fillRect(r, pal.color(QPalette::Base));
    if (level > 0) {
        painter->setPen(QPen(pal.color(QPalette::Text), 1));
        const int middle = r.top() + r.height() / 2;
        // Bit i of lines asks for a full-height line in column i. The mask has 32 bits and a shift
        // by 32 or more is undefined, hence the second bound.
        for (int i = 0; i < level && i < 32; ++i) {
            const int x = r.left() + pw / 2 + 2 + i * pw;
            if (lines & (1u << i)) painter->drawLine(x, r.top(), x, r.bottom());
            // The node's own column gets its upper half and the stub even when its bit is clear: a
            // corner then, a tee with the bit set. With pw 16 and level 2 the line stands at left
            // + 26 and the stub ends at left + 34, exactly where the picture starts.
            if (i == level - 1) {
                painter->drawLine(x, r.top(), x, middle);
                painter->drawLine(x, middle, x + pw / 2, middle);
            }
        }
    }
    const int pictureX = r.left() + level * pw + 2;
    painter->drawPixmap(pictureX, r.top() + (r.height() - ph) / 2, m_strip->picture(pictureRow, opened ? 1 : 0));

    const bool selected = option.state & QStyle::State_Selected;
    const int textX = pictureX + pw;
    // Names that share a long beginning differ at their end: a text wider than the row loses its middle.
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, r.right() - textX - 2);
    QRect textRect(textX, r.top(), option.fontMetrics.horizontalAdvance(text) + 2, r.height());
    // In a narrow row this keeps the highlight, the clipping and the focus frame inside the row.
    textRect = textRect.intersected(r);
    painter->fillRect(textRect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->setClipRect(textRect);
    painter->drawText(textRect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->setClipping(false);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = textRect;
        focus.state = option.state;
        focus.backgroundColor = pal.color(selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
