/*
 * Shows the positions of a view either as detailed lines under a column header or as names wrapped
 * into several columns. The rows and the selection belong to the view's models; the list adds
 * layout, painting and input, and passes actions such as Enter, double click and column clicks
 * back to the view. The header's section sizes are the one source of column widths: painting, row
 * size and scrolling all follow them. A change of widths, of form or of name width therefore has
 * to end in UpdateItemSize.
 */
#include "sections/ui/PosList.h"

#include "sections/Lnprdoc.h"
#include "sections/Projview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QHash>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Paints a row of the detailed form as the view's line; short rows as names.
class CPosLineDelegate : public QStyledItemDelegate {
public:
    explicit CPosLineDelegate(CPosList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CProjView* view = m_list->view();
        if (!view || !view->DrawLine()) return;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        // A selection is filled with the selection colours only in the active window; elsewhere
        // the row keeps normal colours and gets the dotted frame below.
        const bool active = m_list->IsInActiveWindow();
        if (m_list->IsDetailed()) {
            // The cells are one buffer reused for every row, so they are sized and filled again
            // before each drawing.
            m_cells.Resize(view->ColumnCount());
            view->PrepareDrawLine(CProjView::kListId, view->model()->RecordAt(index.row()), m_cells);
            const QList<int> widths = m_list->ColumnWidths();
            const int state = selected && active ? CDrawLine::StateSelected : CDrawLine::StateNormal;
            view->DrawLine()->DrawRow(*painter, option.rect, m_cells, state, widths, option.palette);
        } else {
            QColor text, background;
            CDrawLine::StateColours(selected && active ? CDrawLine::StateSelected : CDrawLine::StateNormal,
                                    option.palette, text, background);
            painter->fillRect(option.rect, background);
            painter->setPen(text);
            painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data().toString());
        }
        // The frame marks the focused row, and in an inactive window every selected row, which
        // would otherwise look unselected.
        if (focused || (selected && !active)) {
            painter->save();
            QPen pen(option.palette.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    // A detailed row is as wide as all columns together: widths 100, 60 and 40 with a line height
    // of 18 give 200x18. That width is what makes the horizontal scroll bar appear. The minimum of
    // 1 keeps the size valid when there are no columns.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        if (m_list->IsDetailed()) {
            const QList<int> widths = m_list->ColumnWidths();
            int total = 0;
            for (int w : widths) total += w;
            return {std::max(total, 1), m_list->LineHeight()};
        }
        return {std::max(m_list->NameColumnWidth(), 1), m_list->fontMetrics().height() + 2};
    }

private:
    CPosList* m_list;
    // Mutable because paint is const.
    mutable CLineCells m_cells;
};

} // namespace

CPosListHeader::CPosListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    // The line's own widths count, also a picture column's narrow one.
    setMinimumSectionSize(4);
    // The signal also comes for widths set by code; only those changed while the left button is
    // down count as a drag.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        if (m_bPressed) m_bResized = true;
    });
}

void CPosListHeader::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = event->button() == Qt::LeftButton;
    m_bResized = false;
    QHeaderView::mousePressEvent(event);
}

void CPosListHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes first, while m_bPressed still stands, so a resize it makes on
    // release is counted too.
    QHeaderView::mouseReleaseEvent(event);
    // Widths that a drag changed are saved once, when the button is let go.
    const bool resized = m_bPressed && m_bResized;
    m_bPressed = m_bResized = false;
    if (resized) emit dividerDragEnded();
}

CPosList::CPosList(CProjView* view, QWidget* parent) : QListView(parent), m_pView(view)
{
    setObjectName("PosList");
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new CPosLineDelegate(this));
    // No drag flags means that rows cannot be dragged at all. With any flag the list only starts
    // drags; drops are left to the window around it.
    const int dragFlags = view ? view->Params().dragFlags : 0;
    setDragEnabled(dragFlags != 0);
    setDragDropMode(dragFlags ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    if (view) {
        // setModel installs a selection model of its own, so the view's shared one must be set
        // after it.
        setModel(view->model());
        setSelectionModel(view->selectionModel());
    }

    m_pHeader = new CPosListHeader(this);
    // The header has a small model of its own that holds only column titles, apart from the rows'
    // model.
    m_pColumns = new QStandardItemModel(this);
    m_pHeader->setModel(m_pColumns);
    m_pHeader->setSectionsClickable(view && view->HeaderClickable());
    connect(m_pHeader, &QHeaderView::sectionResized, this, [this] { OnSectionResized(); });
    connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_pView) m_pView->OnColumnClick(column);
    });
    connect(m_pHeader, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { OnDividerDoubleClicked(column); });
    connect(m_pHeader, &CPosListHeader::dividerDragEnded, this, [this] {
        if (m_pView) m_pView->SaveColumnWidths();
    });
    InsertColumns();
    SetForm(true);
}

CPosList::~CPosList()
{
    // The rows belong to the view; the list lets go of them before it goes.
    setModel(nullptr);
}

// Builds the header anew from the view's draw line; without a view or a draw line it stays empty.
// If the view gives fewer widths than there are columns, the remaining ones keep the header's
// default size.
void CPosList::InsertColumns()
{
    m_pColumns->clear();
    if (!m_pView || !m_pView->DrawLine()) return;
    const CDrawLine* line = m_pView->DrawLine();
    m_pColumns->setColumnCount(line->ColumnCount());
    QList<int> widths = m_pView->InitialColumnWidths();
    for (int column = 0; column < line->ColumnCount(); ++column) {
        const CDrawColumnInfo info = line->GetColumnInfo(column);
        auto* item = new QStandardItem(info.title);
        item->setTextAlignment(info.align | Qt::AlignVCenter);
        m_pColumns->setHorizontalHeaderItem(column, item);
    }
    // A picture is narrower than its column's title: at its own width the title would be cut.
    for (int column = 0; column < widths.size() && column < line->ColumnCount(); ++column)
        if (line->IsImageColumn(column) && widths[column] == line->GetColumnInfo(column).width)
            widths[column] = std::max(widths[column], m_pHeader->TitleWidth(column));
    // Unblocked, each resizeSection would run OnSectionResized and lay out all rows again; one
    // UpdateItemSize at the end does it for all columns.
    const QSignalBlocker block(m_pHeader);
    for (int column = 0; column < widths.size(); ++column) m_pHeader->resizeSection(column, widths[column]);
    UpdateItemSize();
}

QList<int> CPosList::ColumnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < m_pHeader->count(); ++column) widths.append(m_pHeader->sectionSize(column));
    return widths;
}

// Also the step for sideways scrolling during a drag, so it must not be zero; without a draw line
// the font's height serves.
int CPosList::LineHeight() const
{
    const CDrawLine* line = m_pView ? m_pView->DrawLine() : nullptr;
    return line ? std::max(line->Height(), 1) : fontMetrics().height();
}

// Inside an MDI area the nearest sub window decides, and one that is in no area counts as active.
// Outside any sub window the top-level window's state is used.
bool CPosList::IsInActiveWindow() const
{
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w))
            return !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub;
    return isActiveWindow();
}

// The detailed form is a single column of rows under the header; the short form wraps its rows
// into further columns and hides the header. Both end in the same three calls, because the item
// size and the room kept for the header depend on m_bDetailed.
void CPosList::SetForm(bool detailed)
{
    m_bDetailed = detailed;
    if (detailed) {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setResizeMode(QListView::Fixed);
        m_pHeader->show();
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        m_pHeader->hide();
    }
    UpdateItemSize();
    updateGeometries();
    viewport()->update();
}

void CPosList::SizeNameColumn()
{
    // Only the short form uses the name width, so it has to be measured after switching to that
    // form.
    if (m_bDetailed || !m_pView) return;
    const QFontMetrics metrics = fontMetrics();
    const QFontMetricsF exact(font());
    // Measuring every name exactly stalls a list of 100,000 rows. The sum of a name's character
    // advances is its width before kerning, which only narrows Latin and Cyrillic names: names
    // are measured from the widest sum down until no sum can beat the widest found.
    QHash<QChar, qreal> advances;
    std::vector<std::pair<qreal, int>> estimates;   // sum of advances, row
    const int rows = m_pView->RowCount();
    estimates.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        qreal sum = 0;
        for (const QChar ch : m_pView->RowName(row)) {
            auto it = advances.constFind(ch);
            // Each distinct character is measured once; later uses come from the hash.
            if (it == advances.constEnd()) it = advances.insert(ch, exact.horizontalAdvance(ch));
            sum += *it;
        }
        estimates.emplace_back(sum, row);
    }
    std::sort(estimates.begin(), estimates.end(), std::greater<>());
    qreal widestExact = -1;
    int widestRow = -1;
    for (const auto& [estimate, row] : estimates) {
        // With sums 120, 110 and 90, a first name that measures 112 ends the search, as 110 cannot
        // beat it. The start value of -1 makes sure that the first name is measured, and the small
        // tolerance absorbs rounding in the sums.
        if (estimate <= widestExact + 1e-6) break;
        const qreal width = exact.horizontalAdvance(m_pView->RowName(row));
        if (width > widestExact) {
            widestExact = width;
            widestRow = row;
        }
    }
    // With no rows the width is 0, and the column is then as wide as the one "W" added as spacing.
    const int widest = widestRow >= 0 ? metrics.horizontalAdvance(m_pView->RowName(widestRow)) : 0;
    m_nNameWidth = widest + metrics.horizontalAdvance(QLatin1Char('W'));
    UpdateItemSize();
}

// In the detailed form an empty grid size lets the delegate's size hint count. In the short form a
// fixed grid does: a name width of 120 and a font height of 16 give cells of 124x18.
void CPosList::UpdateItemSize()
{
    // Uniform rows: the layout asks the delegate again only when the size hint changes.
    if (m_bDetailed)
        setGridSize(QSize());
    else
        setGridSize(QSize(std::max(m_nNameWidth, 1) + 4, fontMetrics().height() + 2));
    // A new size hint for every row at once.
    if (model()) doItemsLayout();
}

void CPosList::OnSectionResized()
{
    UpdateItemSize();
    viewport()->update();
}

// Fits the column to its contents, a picture column to no less than its title. Without a usable
// width, or when the width is right already, nothing is changed or saved.
void CPosList::OnDividerDoubleClicked(int column)
{
    if (!m_pView) return;
    int width = m_pView->OptimalColumnWidth(column);
    if (width > 0 && m_pView->DrawLine() && m_pView->DrawLine()->IsImageColumn(column))
        width = std::max(width, m_pHeader->TitleWidth(column));
    if (width <= 0 || width == m_pHeader->sectionSize(column)) return;
    m_pHeader->resizeSection(column, width);
    // dividerDragEnded comes only after a drag, so this width is saved here.
    m_pView->SaveColumnWidths();
}

// The header sits in a margin above the viewport. With a header 22 high the viewport starts 22
// lower and the header fills that strip; in the short form both are 0. The margin is set before
// the base class works out its scroll ranges, and the header is placed after, from the final
// viewport.
void CPosList::updateGeometries()
{
    const int headerHeight = m_bDetailed ? m_pHeader->sizeHint().height() : 0;
    setViewportMargins(0, headerHeight, 0, 0);
    QListView::updateGeometries();
    const QRect vg = viewport()->geometry();
    m_pHeader->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    m_pHeader->setOffset(horizontalScrollBar()->value());
}

void CPosList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The header is no part of the scrolled area, so it has to follow sideways to stay above its
    // columns.
    m_pHeader->setOffset(horizontalScrollBar()->value());
}

// Skipping the base class is possible for one row because all rows share one size. A longer name
// does not widen the name column here; SizeNameColumn does that.
void CPosList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // One changed position repaints its own row, never the whole list.
    if (topLeft.isValid() && topLeft == bottomRight) {
        viewport()->update(visualRect(topLeft));
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void CPosList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Consumed also when nothing is focused.
        event->accept();
        const QModelIndex current = currentIndex();
        if (m_pView && current.isValid())
            if (CProjPos* record = m_pView->model()->RecordAt(current.row()))
                m_pView->OnDefaultAction(current.row(), record);
        return;
    }
    QListView::keyPressEvent(event);
}

void CPosList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles the click first; a double click on empty space then starts no action.
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (!m_pView || !hit.isValid()) return;
    if (CProjPos* record = m_pView->model()->RecordAt(hit.row())) m_pView->OnDefaultAction(hit.row(), record);
}

void CPosList::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->globalPos());
    // Accepted, so that the parent widgets do not get the request as well.
    event->accept();
}

void CPosList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (m_pView) m_pView->OnListFocus();
}

// Packs the selected positions' names for a drag; null when there is nothing to drag. The caller
// owns the result.
QMimeData* CPosList::DragData() const
{
    if (!m_pView) return nullptr;
    QStringList names;
    for (int row : m_pView->SelectedRows())
        if (const CProjPos* record = m_pView->model()->RecordAt(row)) names.append(record->m_szName);
    if (names.isEmpty()) return nullptr;
    // The record names the sending process and view; the receiving side checks both.
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The view's address means something only inside this process, hence the process id before it.
    // Readers must take the values in this order and with these types: process id, view, section
    // folder, names.
    out << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(m_pView.data()))
        << (m_pView->GetDocument() ? m_pView->GetDocument()->m_szSectionDir : QString()) << names;
    auto* data = new QMimeData;
    data->setData(kDragMimeType, payload);
    return data;
}

// Replaces the base class version, which would remove the selected rows from the model after a
// move. The result of exec is not used, so the drop side alone changes the positions.
void CPosList::startDrag(Qt::DropActions)
{
    if (!m_pView || !m_pView->Params().dragFlags) return;
    QMimeData* data = DragData();
    if (!data) return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // Moving inside the list (reordering) or to another window; copying to another window.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}
