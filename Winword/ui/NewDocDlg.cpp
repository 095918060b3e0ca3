/*
 * Lets the user choose a template or a registered document type and a name, then makes the
 * document in the section folder. The sheet holds one page per template group and a last page for
 * other types. OK runs the active page's CheckForOk, which checks the input and stores the
 * accepted values in the page; CreateDocument reads them there, so it belongs after an accepted
 * dialog. wizardMemory carries the tab, the rows, the title and the author from one dialog to the
 * next.
 */
#include "Winword/ui/NewDocDlg.h"

#include "Winword/Wwprjdc.h"
#include "platform/MessageService.h"
#include "platform/WaitCursor.h"
#include "suite/runtime/Indicator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace winword::ui {
namespace {

QTreeWidget* makeList(QWidget* parent, int id, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::number(id));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(headers);
    list->setUniformRowHeights(true);
    return list;
}

// Keeps the columns at their shares of the list's width (shares in thirds).
class ColumnShares : public QObject {
public:
    // The list is the parent of this object and deletes it, so callers make one with new and keep
    // no pointer. The last column stretches and takes whatever the others leave.
    ColumnShares(QTreeWidget* list, QList<int> thirds) : QObject(list), m_list(list), m_thirds(std::move(thirds))
    {
        list->header()->setStretchLastSection(true);
        list->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const int width = m_list->viewport()->width();
            // The last column is left out of the loop. With shares {1, 2} and a viewport 300 wide,
            // the first column gets 300 * 1 / 3 = 100 and the stretched one the remaining 200.
            for (int i = 0; i + 1 < m_thirds.size(); ++i) m_list->setColumnWidth(i, width * m_thirds[i] / 3);
        }
        // Only watches: returning false lets the viewport handle the resize as usual.
        return false;
    }

private:
    QTreeWidget* m_list;
    QList<int> m_thirds;
};

QLineEdit* makeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

void showError(const QString& text)
{
    if (!text.isEmpty()) platform::ShowMessageText(0, text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

} // namespace

// ---- template page ---------------------------------------------------------------------------

CNewWordDocPage::CNewWordDocPage(const QString& folder, TemplatePage page, QWidget* parent)
    : CNewDocPage(parent), m_szCaption(page.caption), m_szFolder(folder), m_page(std::move(page))
{
    const platform::WaitCursor wait;
    auto* form = new QFormLayout;
    m_pName = makeEdit(this, IdName);
    m_pTitle = makeEdit(this, IdTitle);
    m_pAuthor = makeEdit(this, IdAuthor);
    form->addRow(QCoreApplication::translate("NewDocDlg", "&Имя:"), m_pName);
    form->addRow(QCoreApplication::translate("NewDocDlg", "&Заголовок:"), m_pTitle);
    form->addRow(QCoreApplication::translate("NewDocDlg", "&Автор:"), m_pAuthor);
    m_pList = makeList(this, IdList, {platform::messageText(129), platform::messageText(130)});
    new ColumnShares(m_pList, {1, 2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pList, 1);

    // Row i of the list stands for templates[i]. The title reading, RequiredExtension and
    // CheckForOk all index by row, so the list must keep this order and must not be sorted.
    for (TemplateRecord& record : m_page.templates) {
        auto* item = new QTreeWidgetItem(m_pList, {record.fileName, QString()});
        item->setToolTip(0, record.fullPath);
    }
    // The titles are read when a row first shows.
    const auto fillTitles = [this] {
        for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = m_pList->topLevelItem(row);
            const QRect r = m_pList->visualItemRect(item);
            // Skips rows wholly above or below the viewport, so opening the page does not read
            // every template. In a viewport 200 high a row from 190 to 207 is filled, one from 210
            // to 227 waits for scrolling.
            if (!r.isValid() || r.bottom() < 0 || r.top() > m_pList->viewport()->height()) continue;
            if (m_page.templates[size_t(row)].titlePending) item->setText(1, m_page.templates[size_t(row)].Title());
        }
    };
    connect(m_pList->verticalScrollBar(), &QScrollBar::valueChanged, this, fillTitles);
    // Queued, so that the first run comes after the constructor, when control is back in the event
    // loop; the rows' places are not settled while the page is still being built.
    QMetaObject::invokeMethod(this, fillTitles, Qt::QueuedConnection);

    WizardMemory& memory = wizardMemory();
    // The default author is fetched once and then remembered. The flag, not an empty text, marks
    // the first time, so an author field the user has cleared stays empty in the next dialog.
    if (!memory.authorSet) {
        memory.author = DefaultAuthor();
        memory.authorSet = true;
    }
    m_pTitle->setText(memory.title);
    m_pAuthor->setText(memory.author);
    const int rows = m_pList->topLevelItemCount();
    // The remembered row may lie beyond the end when there are fewer templates now; the first row
    // is taken then.
    if (rows > 0) m_pList->setCurrentItem(m_pList->topLevelItem(memory.templateRow < rows ? memory.templateRow : 0));

    connect(m_pName, &QLineEdit::textChanged, this, [this] { CheckName(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { CheckName(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { emit okRequested(); });
    setFocusProxy(m_pName);
}

QTreeWidgetItem* CNewWordDocPage::FirstSelected() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The extension follows from the selected template, and an empty path is passed on when none is
// selected. The name check and the final file name both use it, so they agree.
QString CNewWordDocPage::RequiredExtension() const
{
    QTreeWidgetItem* item = FirstSelected();
    return ExtensionForTemplate(item ? m_page.templates[size_t(m_pList->indexOfTopLevelItem(item))].fullPath : QString());
}

// Runs on each change of name or template and only keeps m_szError up to date. The verdict that
// counts is made again in CheckForOk.
void CNewWordDocPage::CheckName()
{
    CheckNewDocumentName(m_pName->text(), RequiredExtension(), m_szFolder, m_szError);
}

void CNewWordDocPage::FocusName() { m_pName->setFocus(); }

// An empty text means that the page is accepted. Only then are the result fields and the wizard
// memory written, so a refused OK leaves both unchanged. Without a selected row the template path
// is empty, and row 0 is remembered instead of -1.
QString CNewWordDocPage::CheckForOk()
{
    const QString extension = RequiredExtension();
    if (CheckNewDocumentName(m_pName->text(), extension, m_szFolder, m_szError) != 0) return m_szError;
    m_szFileName = NewDocumentFileName(m_pName->text(), extension);
    m_szFullPath = m_szFolder + '/' + m_szFileName;
    QTreeWidgetItem* item = FirstSelected();
    const int row = item ? m_pList->indexOfTopLevelItem(item) : -1;
    m_szTemplate = row >= 0 ? m_page.templates[size_t(row)].fullPath : QString();
    m_szTitle = m_pTitle->text();
    m_szAuthor = m_pAuthor->text();
    WizardMemory& memory = wizardMemory();
    memory.templateRow = qMax(0, row);
    memory.title = m_szTitle;
    memory.author = m_szAuthor;
    return {};
}

// ---- other types page ------------------------------------------------------------------------

CNewOtherDocPage::CNewOtherDocPage(const QString& folder, QWidget* parent)
    : CNewDocPage(parent), m_szFolder(folder), m_types(OtherDocumentTypes())
{
    auto* form = new QFormLayout;
    m_pName = makeEdit(this, IdName);
    form->addRow(QCoreApplication::translate("NewDocDlg", "&Имя:"), m_pName);
    m_pList = makeList(this, IdList, {platform::messageText(61307), platform::messageText(61308)});
    new ColumnShares(m_pList, {2, 1});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pList, 1);
    // Rows are added in the order of m_types, which CheckForOk relies on when it turns the row
    // into a type.
    for (const auto& type : m_types) new QTreeWidgetItem(m_pList, {type->m_szName, type->m_szExtension});
    const int rows = int(m_types.size());
    // With no types there is nothing to choose, so name and list are switched off. CheckForOk then
    // finds no selection and answers with message 132.
    if (rows == 0) {
        m_pName->setEnabled(false);
        m_pList->setEnabled(false);
    } else {
        const int row = wizardMemory().typeRow < rows ? wizardMemory().typeRow : 0;
        m_pList->setCurrentItem(m_pList->topLevelItem(row));
    }
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { emit okRequested(); });
    setFocusProxy(m_pName);
}

void CNewOtherDocPage::FocusName() { m_pName->setFocus(); }

QString CNewOtherDocPage::CheckForOk()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty()) return platform::messageText(132);
    const int row = m_pList->indexOfTopLevelItem(selected.first());
    CShellNewCommand* type = m_types[size_t(row)].get();
    QString extension = type->m_szExtension;
    // Types may carry their extension with or without the dot; the name check gets it with one, so
    // "txt" is passed as ".txt".
    if (!extension.startsWith('.')) extension.prepend('.');
    QString error;
    if (CheckNewDocumentName(m_pName->text(), extension, m_szFolder, error) != 0) return error;
    // A plain pointer to an entry that m_types owns, valid as long as the page lives.
    m_pChosen = type;
    m_szName = m_pName->text();
    wizardMemory().typeRow = row;
    return {};
}

// ---- the sheet -------------------------------------------------------------------------------

CNewDocDlg::CNewDocDlg(const QString& folder, QWidget* parent) : QDialog(parent), m_szFolder(folder)
{
    setWindowTitle(platform::messageText(78));
    m_pTabs = new QTabWidget(this);
    for (TemplatePage& page : BuildTemplatePages()) {
        // Copied before the move on the next line, which hands the page's contents to the widget;
        // the tab still needs the caption afterwards.
        const QString caption = page.caption;
        auto* widget = new CNewWordDocPage(folder, std::move(page), m_pTabs);
        m_pTabs->addTab(widget, caption);
    }
    auto* other = new CNewOtherDocPage(folder, m_pTabs);
    m_pTabs->addTab(other, QCoreApplication::translate("NewDocDlg", "Зарегистрированные типы документов"));
    // OK and Cancel only: nothing is applied before OK.
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    m_pButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CNewDocDlg::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CNewDocDlg::reject);
    for (int i = 0; i < m_pTabs->count(); ++i)
        connect(static_cast<CNewDocPage*>(m_pTabs->widget(i)), &CNewDocPage::okRequested, this, &CNewDocDlg::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addWidget(m_pButtons);
    resize(560, 420);
    const int page = wizardMemory().page;
    // The remembered tab is checked against the present count, since the number of template pages
    // can differ from the last time. It is set before currentChanged is connected, so the focus is
    // placed by the explicit call at the end.
    m_pTabs->setCurrentIndex(page >= 0 && page < m_pTabs->count() ? page : 0);
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this] {
        if (CNewDocPage* p = ActivePage()) p->FocusName();
    });
    if (CNewDocPage* p = ActivePage()) p->FocusName();
}

// The cast holds because only CNewDocPage classes are added as tabs; a tab of another class would
// break it.
CNewDocPage* CNewDocDlg::ActivePage() const { return static_cast<CNewDocPage*>(m_pTabs->currentWidget()); }

// Closes the sheet only when the active page accepts its input. Otherwise the focus goes to the
// name field, the message is shown and the sheet stays open. The other pages are not checked.
void CNewDocDlg::accept()
{
    CNewDocPage* page = ActivePage();
    if (!page) return;
    const QString error = page->CheckForOk();
    if (!error.isEmpty()) {
        page->FocusName();
        showError(error);
        return;
    }
    wizardMemory().page = m_pTabs->currentIndex();
    QDialog::accept();
}

// Works on the page that was active at OK, using the values its CheckForOk stored. Returns true
// with the bare file name in fileName when a document is there, which lets the caller find its
// position in the list.
bool CNewDocDlg::CreateDocument(QString& fileName)
{
    CNewDocPage* page = ActivePage();
    if (auto* other = qobject_cast<CNewOtherDocPage*>(page)) {
        if (!other->m_pChosen) return false;
        QString target;
        const platform::WaitCursor wait;
        if (!other->m_pChosen->CreateDocument(m_szFolder, other->m_szName, &target, parentWidget())) {
            // A failed opening leaves a made file: it still is listed.
            if (target.isEmpty() || !QFileInfo(target).isFile()) return false;
        }
        fileName = QFileInfo(target).fileName();
        return true;
    }
    auto* word = qobject_cast<CNewWordDocPage*>(page);
    if (!word) return false;
    const IndicatorHandle indicator = indicator_OpenWait(this, platform::messageText(78));
    const bool made = CreateWordDocument(m_szFolder, word->m_szFileName, word->m_szTemplate, word->m_szTitle,
                                         word->m_szAuthor);
    // Closed before the result is looked at, so the wait indicator goes away after a failure as
    // well.
    indicator_Close(indicator);
    if (made) fileName = word->m_szFileName;
    return made;
}

void installNewDocumentWizard()
{
    // Each call builds a new dialog, so its lists are read afresh. Cancel returns false and leaves
    // fileName untouched.
    CWordProjDoc::setNewDocumentWizard([](CWordProjDoc& document, QString& fileName) {
        CNewDocDlg dialog(document.m_szSectionDir, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        return dialog.CreateDocument(fileName);
    });
}

} // namespace winword::ui
