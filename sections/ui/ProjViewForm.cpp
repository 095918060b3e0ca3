/*
 * Arranges the parts of a section view's window and carries requests between them and the view.
 * The view drives the form through the CProjViewWnd methods, while tab clicks go back to it
 * through SwitchToSectionTab. The list exists only after CreateList, so the methods that use it
 * check for it first; the tab strip and status line exist from the constructor on. Whatever
 * changes the tabs, the form of the list or the size ends in Layout. The context menu and the
 * viewer sub-menu are found by their position in the main window's menu bar.
 */
#include "sections/ui/ProjViewForm.h"

#include "sections/Lnprdoc.h"
#include "sections/Projview.h"
#include "sections/SectionHost.h"
#include "sections/ui/PosList.h"
#include "sections/ui/RenameDlg.h"
#include "platform/MessageService.h"
#include "sections/Protokoll.h"
#include "suite/report/ViewerStore.h"

#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

namespace {

// Copies the actions of source from index `from` into target; sub-menus become sub-menus of
// their own with the same actions.
void copyItems(QMenu* target, const QList<QAction*>& items)
{
    // The QAction objects themselves are shared, not cloned, so an entry in the copy has the same
    // enabled state and triggers the same slots as in the menu bar. Separators are actions too and
    // come along.
    for (QAction* action : items) {
        if (QMenu* sub = action->menu()) {
            QMenu* copy = target->addMenu(sub->title());
            copyItems(copy, sub->actions());
        } else {
            target->addAction(action);
        }
    }
}

QMenu* topLevelPopup(QMenuBar* bar, int index)
{
    // The index counts from zero, so 2 is the third popup. A missing bar, too few entries or an
    // entry without a sub-menu all give null.
    const QList<QAction*> items = bar ? bar->actions() : QList<QAction*>();
    return index < items.size() ? items[index]->menu() : nullptr;
}

} // namespace

CStatusLineButton::CStatusLineButton(CProjView* view, QWidget* parent) : QPushButton(parent), m_pView(view)
{
    setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
}

void CStatusLineButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The button is disabled only so that it takes no input: its line is drawn in the normal colours.
    QPalette colours = palette();
    // A disabled widget's palette reads from the Disabled group by default; switching the copy to
    // Active gives the line its normal colours.
    colours.setCurrentColorGroup(QPalette::Active);
    QColor text, background;
    CDrawLine::StateColours(CDrawLine::StateStatus, colours, text, background);
    painter.fillRect(rect(), background);
    // The dialog frame around the line.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Background and frame are already painted here, so with no view, line or focused record the
    // strip shows empty instead of keeping old text.
    if (!m_pView || !m_pView->DrawLine()) return;
    const int row = m_pView->FocusedRow();
    CProjPos* record = m_pView->model()->RecordAt(row);
    if (!record) return;
    CLineCells cells(m_pView->ColumnCount());
    m_pView->PrepareDrawLine(CProjView::kStatusButtonId, record, cells);
    QList<int> widths;
    for (int i = 0; i < m_pView->ColumnCount(); ++i) widths.append(1);
    // The clip keeps the cells off the frame: with a frame of 1, a button of 200 x 20 leaves 198 x
    // 18 for the line.
    const QRect line = rect().adjusted(frame, frame, -frame, -frame);
    painter.setClipRect(line);
    m_pView->DrawLine()->DrawRow(painter, line, cells, CDrawLine::StateStatus, widths, colours);
}

CProjViewForm::CProjViewForm(CProjView* view, QWidget* parent) : QWidget(parent), m_pView(view)
{
    setObjectName("ProjViewForm");
    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName("Tab1");
    m_pTabs->setExpanding(false);
    m_pTabs->setDrawBase(true);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar also emits currentChanged while ShowSectionTabs removes and adds tabs; the flag
        // keeps those signals from switching sections.
        if (m_bUpdatingTabs || !m_pView) return;
        // The strip shows this window's own section again whatever opens.
        QPointer<CProjView> view = m_pView;
        view->SwitchToSectionTab(index);
    });
    m_pStatus = new CStatusLineButton(view, this);
    m_pStatus->hide();
    // Comes last because the view may use this window from now on, and ShowSectionTabs and
    // RepaintStatusLine use the strip and the status line without a null check.
    if (view) view->SetViewWnd(this);
}

CProjViewForm::~CProjViewForm()
{
    // The view may have been given another window since, and that one must stay registered. If the
    // view was destroyed first, the guarded pointer is null.
    if (m_pView && m_pView->ViewWnd() == this) m_pView->SetViewWnd(nullptr);
}

namespace {
QList<std::pair<const QMetaObject*, CProjViewForm::FormFactory>>& registeredForms()
{
    // Being local to the function, the list is built on first use, so a registration made during
    // static initialisation finds it ready.
    static QList<std::pair<const QMetaObject*, CProjViewForm::FormFactory>> forms;
    return forms;
}
} // namespace

void CProjViewForm::RegisterForm(const QMetaObject& viewClass, FormFactory factory)
{
    auto& forms = registeredForms();
    // Classes are compared by the address of their meta-object; registering one again replaces its
    // factory, so a class has at most one entry.
    for (auto& entry : forms)
        if (entry.first == &viewClass) {
            entry.second = factory;
            return;
        }
    forms.append({&viewClass, factory});
}

QWidget* CProjViewForm::CreateViewWidget(CDocView* view, QWidget* parent)
{
    if (auto* projView = qobject_cast<CProjView*>(view)) {
        // Entries are tried in order of registration and the first match wins. When a class and
        // its base are both registered, the derived one must therefore be registered first to get
        // its own form.
        for (const auto& [viewClass, factory] : registeredForms())
            if (factory && projView->metaObject()->inherits(viewClass)) return factory(projView, parent);
        return new CProjViewForm(projView, parent);
    }
    auto* list = new QListView(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    if (view) {
        list->setModel(view->model());
        // Must follow setModel, which installs a fresh selection model and would discard this one.
        list->setSelectionModel(view->selectionModel());
    }
    return list;
}

void CProjViewForm::CreateList()
{
    // A repeated call keeps the existing list and its connections.
    if (m_pList) return;
    m_pList = new CPosList(m_pView, this);
    setFocusProxy(m_pList);
    connect(m_pList, &CPosList::contextMenuRequested, this, &CProjViewForm::OnContextMenu);
    // Tied to the selection model the list has at this moment; replacing that model later would
    // leave the status line without repaints.
    connect(m_pList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RepaintStatusLine(); });
    m_pList->show();
    Layout();
}

void CProjViewForm::ShowSectionTabs(const QStringList& tabs, int current)
{
    m_bUpdatingTabs = true;
    while (m_pTabs->count() > 0) m_pTabs->removeTab(0);
    for (const QString& text : tabs) m_pTabs->addTab(text);
    // With an index outside the strip, the tab that QTabBar chose by itself stays current.
    if (current >= 0 && current < m_pTabs->count()) m_pTabs->setCurrentIndex(current);
    m_bUpdatingTabs = false;
    // The strip's height is taken from its first tab, so new tabs can move the list.
    Layout();
}

void CProjViewForm::ShowListForm(bool detailed)
{
    if (m_pList) m_pList->SetForm(detailed);
    // Must precede Layout, which reserves room for the status line only if it is not hidden.
    m_pStatus->setVisible(!detailed);
    Layout();
}

void CProjViewForm::SizeNameColumn()
{
    if (m_pList) m_pList->SizeNameColumn();
}

void CProjViewForm::SetListRedraw(bool on)
{
    if (m_pList) m_pList->setUpdatesEnabled(on);
}

void CProjViewForm::ScrollToRow(int row)
{
    // Scrolls no further than needed to make the row visible, unlike SetTopRow, which puts it at
    // the upper edge.
    if (m_pList && row >= 0 && m_pView) m_pList->scrollTo(m_pView->model()->index(row));
}

int CProjViewForm::TopRow() const
{
    if (!m_pList) return -1;
    // Asks for the item just inside the viewport's corner; an empty list has none there and gives
    // -1, which SetTopRow ignores.
    const QModelIndex top = m_pList->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : -1;
}

void CProjViewForm::SetTopRow(int row)
{
    if (m_pList && row >= 0 && m_pView && row < m_pView->model()->rowCount())
        m_pList->scrollTo(m_pView->model()->index(row), QAbstractItemView::PositionAtTop);
}

void CProjViewForm::RepaintList()
{
    if (m_pList) m_pList->viewport()->update();
}

void CProjViewForm::RepaintStatusLine()
{
    if (!m_pStatus->isHidden()) m_pStatus->update();
}

QList<int> CProjViewForm::ListColumnWidths() const { return m_pList ? m_pList->ColumnWidths() : QList<int>(); }

bool CProjViewForm::AskNewName(const QString& oldName, NameCheck check, int maxChars, QString& newName)
{
    // newName is written only after OK; on cancel the caller's string stays as it was.
    CRenameDlg dialog(oldName, check, maxChars, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    newName = dialog.name();
    return true;
}

void CProjViewForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CProjViewForm::Layout()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const QRect first = m_pTabs->count() > 0 ? m_pTabs->tabRect(0) : QRect(0, 0, 10, 10);
    // QRect::bottom() is the last row inside, hence the + 1. A tab 24 high with a frame of 1 gives
    // 23 + 1 + 2 - 1 = 25; without tabs a height of 10 stands in.
    const int tabHeight = first.bottom() + 1 + 2 * frame - 1;
    m_pTabs->setGeometry(0, 0, width(), tabHeight);
    int bottom = height();
    // isHidden() rather than isVisible(): before the form is first shown its children are not
    // visible, yet the status line must already get its place.
    if (!m_pStatus->isHidden() && m_pList) {
        const int lineHeight = m_pView && m_pView->DrawLine() ? m_pView->DrawLine()->Height() : fontMetrics().height();
        const int statusHeight = lineHeight + 2 * frame + 2;
        m_pStatus->setGeometry(0, height() - statusHeight, width(), statusHeight);
        // For a form 400 high, a line of 16 and a frame of 1, the status line is 20 high at y =
        // 380 and the list ends at 379, leaving a gap of one frame.
        bottom = height() - statusHeight - frame;
    }
    // The lower bound of 0 covers a form too low for the strip and the status line together.
    if (m_pList) m_pList->setGeometry(0, tabHeight, width(), std::max(0, bottom - tabHeight));
}

QMenu* CProjViewForm::BuildContextMenu()
{
    auto* mainWindow = qobject_cast<QMainWindow*>(window());
    QMenuBar* bar = mainWindow ? mainWindow->menuBar() : nullptr;
    if (!bar) return nullptr;
    auto* menu = new QMenu(mainWindow);
    // The third popup up to its second separator (the first kept), then the second popup up to
    // and including its first separator.
    if (QMenu* third = topLevelPopup(bar, 2)) {
        QList<QAction*> items;
        int separators = 0;
        for (QAction* action : third->actions()) {
            // The separator is counted before anything is appended, so A, separator, B, separator,
            // C yields A, separator, B.
            if (action->isSeparator() && ++separators == 2) break;
            items.append(action);
        }
        copyItems(menu, items);
    }
    if (QMenu* second = topLevelPopup(bar, 1)) {
        QList<QAction*> items;
        for (QAction* action : second->actions()) {
            // Appended before the test, so the closing separator is included.
            items.append(action);
            if (action->isSeparator()) break;
        }
        copyItems(menu, items);
    }
    return menu;
}

void CProjViewForm::OnContextMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu();
    if (!menu) return;
    // The main window that holds this form enables the items by its command route.
    if (CSectionHostFrame* frame = CSectionHost::frame(); frame && frame->windowObject() == window())
        frame->UpdateMenu(menu);
    // Moves the popup left by its own width so that its right edge meets the given point: x = 500
    // with a width of 180 opens at 320.
    menu->exec(globalPos - QPoint(menu->sizeHint().width(), 0));
    // The entries taken from the menu bar are not owned by this menu and outlive it.
    delete menu;
}

void CProjViewForm::UpdateViewerMenu()
{
    auto* mainWindow = qobject_cast<QMainWindow*>(window());
    QMenu* second = topLevelPopup(mainWindow ? mainWindow->menuBar() : nullptr, 1);
    if (!second) return;
    const QList<QAction*> items = second->actions();
    // Searches from the last entry and never looks at the first; the first match found ends the
    // method.
    for (int i = int(items.size()) - 1; i >= 1; --i) {
        QMenu* sub = items[i]->menu();
        if (!sub || items[i]->text() != QLatin1String("Viewer")) continue;
        // The outputs of this section kept in the project's dossier; each opens with the
        // desktop's program for its type.
        sub->clear();
        const CProjDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
        QList<suite::report::ViewerEntry> entries;
        if (doc)
            suite::report::vwrapi_GetList(doc->m_szGroup, doc->m_szProject,
                                          sections::SectionTypeName(doc->GetSectionType()), 0, 0, entries);
        for (const suite::report::ViewerEntry& e : entries) {
            QString text = e.position + QStringLiteral(": ") + e.output;
            // A single & would be taken as a shortcut mark, so "A&B" is passed as "A&&B" and shown
            // with one &.
            QAction* action = sub->addAction(text.replace('&', QStringLiteral("&&")));
            // Captured by value, because the entries are gone by the time the user picks one.
            const QString path = e.path;
            QObject::connect(action, &QAction::triggered, sub, [path] {
                QString why;
                if (!suite::report::openWithDesktop(path, why))
                    platform::ShowMessage(61831, {why, path}, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
            });
        }
        // With no outputs the entry is greyed out, so no empty sub-menu opens.
        items[i]->setEnabled(!sub->actions().isEmpty());
        return;
    }
}
