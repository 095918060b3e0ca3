/*
 * Runs the tree dialog: a list over ProjectTree, an info line and a column of buttons that derived
 * dialogs extend. The first show calls OnInitDialog, which builds the tree and turns the preset
 * fields into a current row. Mouse and keys then act through openNode, closeNode and OnOK, while
 * UpdateButtons follows the current row. TakeSelection writes the chosen row into the same fields,
 * so they are both input and result. With m_bBrowse false no tree is built and OK accepts at once.
 */
#include "PBrowser/ui/ProjectBrowser.h"

#include "PBrowser/ui/OpenGroupWatcher.h"

#include "PBrowser/ui/BrowseDelegate.h"
#include "PBrowser/ui/PictureStrip.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ui/HelpKey.h"
#include "platform/WaitCursor.h"
#include "base/Diagnostics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kUnit = "Pbrowse";
}

// The strip is made before the body runs because the delegate takes a bare pointer to it. It
// belongs to the dialog, not to the delegate.
CProjectBrowser::CProjectBrowser(int resource, QWidget* parent, quint32 showMask, quint32 acceptMask)
    : QDialog(parent),
      m_nResource(resource),
      m_nShowMask(showMask),
      m_nAcceptMask(acceptMask),
      m_strip(std::make_unique<CPictureStrip>(palette().color(QPalette::Base)))
{
    m_tree = new ProjectTree(showMask, this);
    m_list = new QListView(this);
    m_delegate = new CBrowseDelegate(m_strip.get(), this);
    m_list->setModel(m_tree);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);   // rows of fixed height; many thousand stay quick
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees the list's keys before the list does, which lets the dialog redefine Enter,
    // + and -.
    m_list->installEventFilter(this);
    m_groupWatcher = new COpenGroupWatcher(m_tree, this);
    m_info = new QLabel(this);
    m_info->setTextFormat(Qt::PlainText);
    m_info->setFrameShape(QFrame::StyledPanel);
    m_info->setMinimumHeight(m_info->fontMetrics().height() + 6);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QCoreApplication::translate("ProjectBrowser", "Отмена"), this);
    auto* help = new QPushButton(QCoreApplication::translate("ProjectBrowser", "Справка"), this);
    platform::setHelpPage(this, platform::help::kBrowser);
    platform::ui::connectHelpButton(help, this);

    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_info);
    m_side = new QVBoxLayout;
    m_side->addWidget(m_ok);
    m_side->addWidget(cancel);
    m_side->addWidget(help);
    auto* side = new QVBoxLayout;
    side->addLayout(m_side);
    side->addStretch(1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(side);

    addControl(IdList, m_list);
    addControl(IdInfo, m_info);
    addControl(IdOk, m_ok);
    addControl(IdCancel, cancel);
    addControl(IdHelp, help);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListView::doubleClicked, this, [this] { OnDblclk(); });
    // setModel creates the selection model, so this connection has to come after it; another
    // setModel call would leave it tied to the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
    // A reset clears the current index without a currentChanged signal, so the buttons need this
    // second trigger.
    connect(m_tree, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    resize(520, 380);
}

CProjectBrowser::~CProjectBrowser()
{
    // The list goes before the delegate and the pictures it paints with.
    delete m_list;
    // Signals may still arrive while the other children are destroyed; currentRow and
    // UpdateButtons take null as the sign that the list is gone.
    m_list = nullptr;
}

int CProjectBrowser::currentRow() const
{
    const QModelIndex i = m_list ? m_list->currentIndex() : QModelIndex();
    return i.isValid() ? i.row() : -1;
}

void CProjectBrowser::selectRow(int row)
{
    const QModelIndex i = m_tree->index(row);
    // A row outside the tree, such as -1 or row 0 of an empty tree, leaves the current row as it
    // is.
    if (!i.isValid()) return;
    m_list->setCurrentIndex(i);
    m_list->scrollTo(i);
}

void CProjectBrowser::showEvent(QShowEvent* event)
{
    // Initialisation waits for the first show because OnInitDialog is virtual and reads fields
    // that the caller sets after construction. A dialog that is hidden and shown again keeps its
    // tree and its current row.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CProjectBrowser::OnInitDialog()
{
    if (!m_bBrowse) {
        m_list->hide();
        m_info->hide();
        UpdateButtons();
        // Gives up the size set in the constructor, which was meant for the visible list.
        adjustSize();
        return;
    }
    platform::WaitCursor wait;
    m_tree->build();
    // Row 0 is the fallback: it stays current when preselect finds nothing and returns a negative
    // row.
    selectRow(0);
    const int row = m_tree->preselect({m_nSectionType, m_szFolder, m_szProject, m_szGroup});
    if (row >= 0) selectRow(row);
    UpdateButtons();
}

void CProjectBrowser::UpdateButtons()
{
    if (!m_list) return;
    const BrowseItem* node = m_bBrowse ? m_tree->item(currentRow()) : nullptr;
    const auto enable = [this](int id, bool on) {
        // The ids 1025 to 1027 belong to buttons that only some derived dialogs add; an id without
        // a control is passed over.
        if (QWidget* w = control(id)) w->setEnabled(on);
    };
    if (!m_bBrowse) {
        m_ok->setEnabled(true);
        return;
    }
    // One common bit is enough: a node of type 4 passes a mask of 6, a node of type 1 does not.
    enable(IdOk, node && (node->m_nType & m_nAcceptMask));
    enable(1025, node && node->m_nKind == BrowseItem::KindFolder && node->m_bGroupFile);
    enable(1026, node && node->m_nKind == BrowseItem::KindGroup && node->m_nLevel == 0);
    // 1027 converts the data of a folder or project into a section of a chosen type.
    enable(1027, m_tree->acceptable(currentRow(), QvTypeProject | QvTypeFolder));
    m_info->setText(node ? node->m_szInfo : QString());
}

// The result is the count from ProjectTree::open. OnDblclk reads a negative count as a failure and
// 0 as nothing opened; an invalid row or a node already open also gives 0.
int CProjectBrowser::openNode(int row)
{
    const BrowseItem* node = m_tree->item(row);
    if (!node || node->m_bOpened) return 0;
    // Taken before the rows are inserted, since afterwards the same spot may show another row.
    // Updates stay off until the scrolling is done, so the steps in between are not seen.
    const int firstVisible = m_list->indexAt(QPoint(1, 1)).row();
    m_list->setUpdatesEnabled(false);
    const int count = m_tree->open(row);
    // The index is fetched after open(), because inserting rows can make an older one stale.
    const QModelIndex i = m_tree->index(row);
    m_list->setCurrentIndex(i);
    if (firstVisible >= 0 && row < firstVisible) m_list->scrollTo(i, QAbstractItemView::PositionAtTop);
    m_list->setUpdatesEnabled(true);
    UpdateButtons();
    return count;
}

int CProjectBrowser::closeNode(int row)
{
    if (!m_tree->item(row)) return 0;
    m_list->setUpdatesEnabled(false);
    const int removed = m_tree->close(row);
    // The current row may have been among the removed ones, so the closed node itself becomes
    // current.
    m_list->setCurrentIndex(m_tree->index(row));
    m_list->setUpdatesEnabled(true);
    UpdateButtons();
    return removed;
}

void CProjectBrowser::OnDblclk()
{
    const int row = currentRow();
    const BrowseItem* node = m_tree->item(row);
    if (!node) return;
    int changed = 0;
    if (!node->m_bOpened) {
        changed = openNode(row);
        if (changed < 0) return;   // reported; a folder that cannot be read is no choice
    } else {
        changed = closeNode(row);
    }
    // A node with nothing to show or hide is taken as the choice. If opening adds 3 rows, changed
    // is 3 and the dialog stays open; the next double click closes the node, again with 3. With 0
    // rows the first double click already confirms.
    if (changed == 0) OnOK();
}

bool CProjectBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = currentRow();
        const BrowseItem* node = m_tree->item(row);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnOK();
            // The key ends here; passed on, it could also reach the default button and run OnOK a
            // second time.
            return true;
        }
        // Comparing the text and not the key code covers both the main keys and the keypad. The
        // key is consumed even when nothing changes, so it does not start the list's search by
        // typing.
        if (key->text() == "+" || key->text() == "-") {
            if (node && node->m_nKind != BrowseItem::KindSection) {
                if (key->text() == "+" && !node->m_bOpened) openNode(row);
                else if (key->text() == "-" && node->m_bOpened) closeNode(row);
            }
            return true;
        }
    }
    // Row heights come from the font through sizeHint, so a new font needs a new layout.
    if (watched == m_list && event->type() == QEvent::FontChange) m_list->doItemsLayout();
    return QDialog::eventFilter(watched, event);
}

void CProjectBrowser::changeEvent(QEvent* event)
{
    // The background colour is painted into the pictures, so a new palette means drawing them
    // again and then repainting the rows.
    if (event->type() == QEvent::PaletteChange && m_strip) {
        m_strip->rebuild(palette().color(QPalette::Base));
        if (m_list) m_list->viewport()->update();
    }
    QDialog::changeEvent(event);
}

void CProjectBrowser::TakeSelection(int row)
{
    const BrowseSelection s = m_tree->selectionOf(row);
    m_nSectionType = s.type;
    m_szFolder = s.folder;
    m_szProject = s.project;
    m_szGroup = s.group;
}

void CProjectBrowser::OnOK()
{
    if (!m_bBrowse) {
        accept();
        return;
    }
    const int row = currentRow();
    // Enter and a double click get here even while the OK button is disabled, so the row is tested
    // again.
    if (!m_tree->acceptable(row, m_nAcceptMask)) return;
    TakeSelection(row);
    accept();
}

void CProjectBrowser::OnRegisterGroup()
{
    const int row = currentRow();
    const BrowseItem* node = m_tree->item(row);
    if (!node || !(node->m_nKind == BrowseItem::KindDrive || (node->m_nKind == BrowseItem::KindFolder && node->m_bGroupFile))) {
        qv_message("BAd item in list", QString(), QString(), kUnit, __LINE__);
        return;
    }
    // Copied out of the node, because insertGroup changes the tree that the pointer leads into.
    const QString folder = node->m_szPath;
    QString name, error;
    if (!ProjectTree::registerGroup(folder, name, error)) {
        qv_message("Cann't add group", folder, error, kUnit, __LINE__);
        // The user pressed a button: say why nothing happened.
        if (!error.isEmpty()) platform::ShowMessageText(0, error, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    QString note;
    qvproj_GetGroupNote(name, note);
    selectRow(m_tree->insertGroup(name, folder, note));
    m_list->setFocus();
    UpdateButtons();
}

void CProjectBrowser::OnRemoveGroup()
{
    const int row = currentRow();
    const BrowseItem* node = m_tree->item(row);
    if (!node || node->m_nKind != BrowseItem::KindGroup) {
        qv_message("BAd item in list", QString(), QString(), kUnit, __LINE__);
        return;
    }
    QString name = node->m_szName;
    if (node->m_nType != QvTypeGroup) qvproj_GetGroupName(node->m_szPath, name);   // a group met below a drive
    QString error;
    // The registration goes first and the row after it, so a failed removal leaves the tree as it
    // was.
    if (!ProjectTree::removeGroup(name, error)) {
        qv_message("Bad removing ", name, error, kUnit, __LINE__);
        return;
    }
    m_tree->removeRowAt(row);
    // The row number now belongs to the node that followed. Removing row 4 of 5 single rows leaves
    // 4, and min(4, 3) picks the new last one; an emptied tree gives -1, which selectRow ignores.
    selectRow(std::min(row, m_tree->rowCount() - 1));
    UpdateButtons();
}
