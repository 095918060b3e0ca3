#pragma once
// The position list control of a section view: one QListView over the view's rows, no widget per
// row. The detailed form paints each row as a CDrawLine through its delegate, under a header with
// the line's columns; the short form shows the names in columns of equal width.
#include <QHeaderView>
#include <QListView>
#include <QPointer>

#include "sections/Projview.h"

class CProjView;
class QMimeData;
class QStandardItemModel;

class CPosListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CPosListHeader(QWidget* parent);
    // The width that shows a column's title whole, as this header draws it.
    int TitleWidth(int column) const { return sectionSizeFromContents(column).width(); }

signals:
    // A divider drag ended (the widths are saved then).
    void dividerDragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_bPressed = false;
    bool m_bResized = false;
};

class CPosList : public QListView {
    Q_OBJECT
public:
    static constexpr const char* kDragMimeType = "application/x-qv-dossier-dragndrop";

    CPosList(CProjView* view, QWidget* parent);
    ~CPosList() override;

    CProjView* view() const { return m_pView; }
    CPosListHeader* header() const { return m_pHeader; }
    bool IsDetailed() const { return m_bDetailed; }

    // The columns of the view's line, with the saved widths where there are any.
    void InsertColumns();
    void SetForm(bool detailed);
    void SizeNameColumn();
    int NameColumnWidth() const { return m_nNameWidth; }
    QList<int> ColumnWidths() const;
    int LineHeight() const;
    // Whether the window that holds the list is the active section window (selected rows are
    // drawn highlighted only then).
    bool IsInActiveWindow() const;
    // What a drag of the selected rows carries: the sending process, the view, the section folder
    // and the names; null when no selected row holds a record.
    QMimeData* DragData() const;

signals:
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnSectionResized();
    void OnDividerDoubleClicked(int column);
    void UpdateItemSize();

    QPointer<CProjView> m_pView;
    CPosListHeader* m_pHeader = nullptr;
    QStandardItemModel* m_pColumns = nullptr;
    bool m_bDetailed = true;
    int m_nNameWidth = 0;
};
