/*
 * Runs the contents editor: a grid over m_model, a header that draws each row's switch, and
 * buttons that change the model and then set the focus. Open() has to succeed before the dialog is
 * executed, since it loads the rows. Typed text reaches the model through the delegate, and
 * accept() commits a cell still being edited before it saves. Column widths and window size are
 * read from the profile in the constructor and written back in the destructor.
 */
#include "Vt_8/ui/ContentDlg.h"

#include "Vt_8/Vt8prjdc.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "platform/ui/HelpKey.h"
#include "sections/SectionHost.h"
#include "suite/settings/IniFile.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <qdrawutil.h>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The switch column first, then the three grid columns: the same order as the stored
// "ColumnWidths" list.
constexpr long kDefaultWidths[] = {20, 70, 350, 47};
constexpr long kMaxWidth = 4000;
// Ties a widget to its numeric id, so that button() can find it without a member for each button.
const char kIdProperty[] = "dossierControlId";

QString text(const char* source) { return QCoreApplication::translate("ContentDlg", source); }
} // namespace

// ---- the switch column ----------------------------------------------------------------------------

CContentHeader::CContentHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // A header created by hand is not clickable by default, and without this sectionClicked would
    // not arrive and a click could not flip a switch.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

void CContentHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The grid passes itself as parent, which is how the header learns the current row.
    const auto* view = qobject_cast<const QTableView*>(parent());
    const bool focused = view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex;
    painter->save();
    painter->fillRect(rect, palette().button());
    qDrawShadePanel(painter, rect, palette(), focused, 1);
    QStyleOptionViewItem check;
    check.initFrom(this);
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    check.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The switch state comes from the model's vertical header data; a missing value converts to 0,
    // which is Unchecked, and draws as off.
    const bool on = model() && model()->headerData(logicalIndex, Qt::Vertical, Qt::CheckStateRole).toInt() == Qt::Checked;
    check.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, this);
    painter->restore();
}

// ---- the cell editor ------------------------------------------------------------------------------

QWidget* CContentDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setMaxLength(CVT8ProjContent::kMaxText);
    edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    // A pasted line break: QLineEdit keeps only the first line; blanks keep the whole text.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains('\n') && !text.contains('\r')) return;
        QString flat = text;
        flat.replace('\r', ' ').replace('\n', ' ');
        // setText does not emit textEdited, so this handler is not entered again. Each break
        // character becomes one blank: a carriage return plus line feed gives two.
        edit->setText(flat);
    });
    return edit;
}

// Takes Enter, from the main keys or the number pad, before the base class does. Returning true
// ends the event here, so the cell is not committed a second time and the key does not travel on
// to the dialog.
bool CContentDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* editor = qobject_cast<QWidget*>(object);
            // The text must be taken while the editor still exists, hence commit, then close, and
            // only then the signal that moves to the next cell.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- the grid -------------------------------------------------------------------------------------

CContentGridCtrl::CContentGridCtrl(QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new CContentHeader(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With CurrentChanged a cell opens its editor as soon as it becomes current, provided the
    // model lets it be edited. MoveOnEnter and the dialog's Focus rely on this to let the user
    // type on at once.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    setTabKeyNavigation(true);
    auto* delegate = new CContentDelegate(this);
    setItemDelegate(delegate);
    // Queued because the signal is sent from inside the old editor's key event; the move, which
    // may open the next editor, waits until that event is finished.
    connect(delegate, &CContentDelegate::enterPressed, this, &CContentGridCtrl::MoveOnEnter, Qt::QueuedConnection);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CContentGridCtrl::ColumnResized);
}

// With three columns, Enter in row 4, column 2 leads to row 5, column 0. Without a model or a
// current cell nothing moves.
void CContentGridCtrl::MoveOnEnter()
{
    if (!model()) return;
    QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    int row = at.row(), column = at.column() + 1;
    if (column >= model()->columnCount()) {
        column = 0;
        ++row;
    }
    if (row >= model()->rowCount()) return;   // the last cell stays focused
    const QModelIndex next = model()->index(row, column);
    setCurrentIndex(next);
    scrollTo(next);
}

// Finds the open editor as the widget with the focus. Nothing happens when no cell is being edited
// or the focus lies outside the grid.
void CContentGridCtrl::CommitEdit()
{
    if (state() != EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Handles Enter only while no cell is being edited; during editing the delegate's filter takes the
// key and reaches MoveOnEnter through its signal.
void CContentGridCtrl::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        MoveOnEnter();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Spreads the difference between viewport and column widths evenly, the first columns taking the
// remainder. With 10 spare pixels and three columns the shares are 4, 3 and 3. The existing
// proportions are thus shifted, not scaled.
void CContentGridCtrl::FitColumns()
{
    QHeaderView* header = horizontalHeader();
    const int columns = header->count();
    if (columns == 0) return;
    int used = 0;
    for (int c = 0; c < columns; ++c) used += header->sectionSize(c);
    const int extra = viewport()->width() - used;
    if (extra == 0) return;
    // resizeSection reports back through sectionResized at once; the flag stops ColumnResized from
    // passing each share on to the neighbour.
    m_bResizing = true;
    for (int c = 0; c < columns; ++c) {
        const int share = extra / columns + (c < extra % columns ? 1 : 0);
        header->resizeSection(c, std::max(0, header->sectionSize(c) + share));
    }
    m_bResizing = false;
}

// Keeps the total width when a border is dragged: widening column 0 from 70 to 90 takes 20 from
// column 1, say from 350 to 330. The last column has no right neighbour to take the room, so
// narrowing it is undone.
void CContentGridCtrl::ColumnResized(int column, int oldWidth, int newWidth)
{
    if (m_bResizing) return;
    QHeaderView* header = horizontalHeader();
    // The resize below triggers this slot again; the flag makes that inner call return.
    m_bResizing = true;
    if (column + 1 < header->count()) {
        const int next = column + 1;
        header->resizeSection(next, std::max(0, header->sectionSize(next) - (newWidth - oldWidth)));
    } else if (newWidth < oldWidth) {
        header->resizeSection(column, oldWidth);
    }
    m_bResizing = false;
}

// When the focus comes back while the current cell is scrolled out of sight, the topmost visible
// row becomes current in the same column, so that typing does not go to an unseen cell.
void CContentGridCtrl::focusInEvent(QFocusEvent* event)
{
    const QModelIndex at = currentIndex();
    if (at.isValid() && model()) {
        const QRect cell = visualRect(at);
        if (!viewport()->rect().intersects(cell)) {
            const int top = rowAt(0);
            if (top >= 0) setCurrentIndex(model()->index(top, at.column()));
        }
    }
    QTableView::focusInEvent(event);
}

void CContentGridCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

// ---- the dialog -----------------------------------------------------------------------------------

CContentDlg::CContentDlg(CVT8ProjDoc& document, QWidget* parent)
    : QDialog(parent), m_model(document), m_pGrid(new CContentGridCtrl(this))
{
    setWindowTitle(text("Содержание"));
    platform::setHelpPage(this, "calc#contents");
    // Without a host the path is empty: the default size and widths apply, and the destructor
    // writes nothing.
    m_profile = CSectionHost::instance() ? CSectionHost::instance()->profilePath() : QString();
    m_pGrid->setProperty(kIdProperty, int(CContentGridCtrl::IdGrid));
    m_pGrid->setModel(&m_model);

    const auto makeButton = [this](int id, const char* label) {
        auto* b = new QPushButton(text(label), this);
        b->setProperty(kIdProperty, id);
        // Dialog buttons are auto-default in Qt, and Enter could then press one of them instead of
        // walking through the cells.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* output = makeButton(IdOutput, "Вывод");
    QPushButton* close = makeButton(IdClose, "Закрыть");
    QPushButton* insert = makeButton(IdInsert, "&Вставить");
    QPushButton* add = makeButton(IdAdd, "&Добавить");
    QPushButton* remove = makeButton(IdDelete, "&Удалить");
    QPushButton* toggle = makeButton(IdToggle, "в&кл/выкл");
    QPushButton* allOn = makeButton(IdAllOn, "вкл. все");
    QPushButton* allOff = makeButton(IdAllOff, "выкл. все");
    QPushButton* help = makeButton(IdHelp, "Помощь");

    auto* lines = new QGroupBox(text("Доп. строки"), this);
    auto* linesBox = new QVBoxLayout(lines);
    for (QPushButton* b : {insert, add, remove}) linesBox->addWidget(b);
    auto* switches = new QGroupBox(text("Вывод строк"), this);
    auto* switchesBox = new QVBoxLayout(switches);
    for (QPushButton* b : {toggle, allOn, allOff}) switchesBox->addWidget(b);

    auto* side = new QVBoxLayout;
    side->addWidget(output);
    side->addWidget(close);
    side->addWidget(lines);
    side->addWidget(switches);
    side->addStretch();
    side->addWidget(help);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pGrid, 1);
    layout->addLayout(side);

    connect(output, &QPushButton::clicked, this, &CContentDlg::accept);
    connect(close, &QPushButton::clicked, this, &CContentDlg::reject);
    connect(insert, &QPushButton::clicked, this, &CContentDlg::OnInsert);
    connect(add, &QPushButton::clicked, this, &CContentDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CContentDlg::OnDelete);
    connect(toggle, &QPushButton::clicked, this, [this] {
        const QModelIndex at = m_pGrid->currentIndex();
        if (at.isValid()) m_model.Toggle(at.row());
        // The click may have taken the focus; giving it back lets the user go on in the grid with
        // the keyboard.
        m_pGrid->setFocus();
    });
    connect(allOn, &QPushButton::clicked, this, [this] { m_model.SetAll(true); });
    connect(allOff, &QPushButton::clicked, this, [this] { m_model.SetAll(false); });
    platform::ui::connectHelpButton(help, this);
    // A click on a row's switch flips it and leaves the focus where it was.
    connect(m_pGrid->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { m_model.Toggle(row); });
    // The header paints the current row sunken, so it has to be redrawn whenever another cell
    // becomes current.
    connect(m_pGrid->selectionModel(), &QItemSelectionModel::currentChanged, m_pGrid->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));

    // 432 by 223 dialog units, or the size it had last.
    QSize size(648, 362);
    // The stored size counts only as a pair: a width of 100 with a height of 300 is dropped as a
    // whole, and 648 by 362 stays.
    QList<long> saved;
    if (!m_profile.isEmpty() && ini_read_longs(m_profile, kIniSection, "Size", saved, 2) && saved.size() == 2
        && saved[0] >= 200 && saved[0] <= 8000 && saved[1] >= 150 && saved[1] <= 8000)
        size = QSize(int(saved[0]), int(saved[1]));
    resize(size);
    const QList<long> widths = ReadColumnWidths(m_profile);
    m_pGrid->verticalHeader()->setFixedWidth(int(widths[0]));
    for (int c = 0; c < CContentEdit::ColumnCount; ++c) m_pGrid->horizontalHeader()->resizeSection(c, int(widths[c + 1]));
}

CContentDlg::~CContentDlg()
{
    if (m_profile.isEmpty()) return;
    // The switch column goes first, as ReadColumnWidths expects it.
    QList<long> widths{m_pGrid->verticalHeader()->width()};
    for (int c = 0; c < CContentEdit::ColumnCount; ++c) widths.append(m_pGrid->horizontalHeader()->sectionSize(c));
    ini_write_longs(m_profile, kIniSection, "ColumnWidths", widths);
    ini_write_longs(m_profile, kIniSection, "Size", {width(), height()});
}

// Returns four widths in any case, replacing each bad value on its own. From 25, -3 and 5000 come
// 25, 70, 350 and 47: the second is negative, the third exceeds kMaxWidth and the fourth is
// absent.
QList<long> CContentDlg::ReadColumnWidths(const QString& profile)
{
    QList<long> values;
    if (!profile.isEmpty()) ini_read_longs(profile, kIniSection, "ColumnWidths", values, 4);
    QList<long> widths;
    for (int i = 0; i < 4; ++i) {
        const long v = i < values.size() ? values[i] : -1;
        widths.append(v >= 0 && v <= kMaxWidth ? v : kDefaultWidths[i]);
    }
    return widths;
}

// Searches nested children too, because the layouts move six of the buttons into the group boxes.
// Null when no button has the id.
QPushButton* CContentDlg::button(int id) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property(kIdProperty).toInt() == id) return b;
    return nullptr;
}

// On false the dialog must not be executed. An empty list is no failure: it just leaves no current
// cell, and the row buttons then work with row -1 or do nothing.
bool CContentDlg::Open()
{
    const platform::WaitCursor wait;
    if (!m_model.Open()) return false;
    m_pGrid->FitColumns();
    if (m_model.rowCount() > 0) Focus(0, 0);
    return true;
}

void CContentDlg::Focus(int row, int column)
{
    if (row < 0 || row >= m_model.rowCount()) return;
    const QModelIndex at = m_model.index(row, column);
    // The focus is set first because focusInEvent may itself change the current cell; the index
    // set afterwards is the one that stays.
    m_pGrid->setFocus();
    m_pGrid->setCurrentIndex(at);
    m_pGrid->scrollTo(at);
}

// Without a current cell the model gets -1 and decides what that means; a negative result leaves
// the focus alone.
void CContentDlg::OnInsert()
{
    const QModelIndex at = m_pGrid->currentIndex();
    const int row = m_model.Insert(at.isValid() ? at.row() : -1);
    if (row >= 0) Focus(row, 0);
}

void CContentDlg::OnAdd()
{
    const int row = m_model.Add();
    if (row >= 0) Focus(row, 0);
}

void CContentDlg::OnDelete()
{
    const QModelIndex at = m_pGrid->currentIndex();
    // Remembered before the deletion, which may change the current cell, so that repeated
    // deletions stay in the same column.
    const int column = at.isValid() ? at.column() : 0;
    const int row = m_model.Delete(at.isValid() ? at.row() : -1);
    if (row >= 0) Focus(row, column);
}

// The order matters: Save must see the text of the open cell, and Close(true) runs only after a
// successful Save. If either fails, the dialog stays open.
void CContentDlg::accept()
{
    m_pGrid->CommitEdit();
    if (!m_model.Save() || !m_model.Close(true)) return;   // told; the edits stay
    QDialog::accept();
}

// Cancel, or a failed save after Yes, keeps the dialog open. After Yes with a successful save the
// result is still Rejected, so the caller refreshes the start pages but prints no contents.
void CContentDlg::reject()
{
    if (m_model.IsChanged()) {
        const int answer = platform::ShowMessage(CContentEdit::MsgChanged, {}, platform::MsgButtons::YesNoCancel,
                                                 platform::MsgIcon::Question);
        if (answer == platform::IdCancel) return;
        if (answer == platform::IdYes && (!m_model.Save() || !m_model.Close(true))) return;
    }
    m_model.Close(false);
    QDialog::reject();
}
