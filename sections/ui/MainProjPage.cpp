#include "sections/ui/MainProjPage.h"

#include "sections/Mainprdoc.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
struct FieldDef {
    int id;
    const char* label;
    bool multiLine;
};
constexpr FieldDef kFields[] = {
    {CMainProjPage::IdTitle, "Название", false},
    {CMainProjPage::IdFolder, "Папка", false},
    {CMainProjPage::IdAuthor, "Исполнитель", false},
    {CMainProjPage::IdDescription, "Описание проекта", true},
    {CMainProjPage::IdCode1, "Код 1", false},
    {CMainProjPage::IdCode2, "Код 2", false},
    {CMainProjPage::IdDate, "Дата", false},
    {CMainProjPage::IdArchitect, "Архитектор", true},
    {CMainProjPage::IdBuilder, "Застройщик", true},
    {CMainProjPage::IdFooter, "Сноска в документах", false},
};
} // namespace

CMainProjPage::CMainProjPage(CMainProjView& view, QWidget* parent) : QScrollArea(parent), m_view(&view)
{
    // Scrolls vertically over the form; the form takes the window's width.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    m_tabs = new QTabBar(form);
    m_tabs->setObjectName(QString::number(IdTabs));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_controls.insert(IdTabs, m_tabs);
    column->addWidget(m_tabs);
    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const FieldDef& def : kFields) {
        QWidget* edit = nullptr;
        if (def.multiLine) {
            auto* text = new QPlainTextEdit(form);
            text->setReadOnly(true);
            text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            text->setFixedHeight(text->fontMetrics().lineSpacing() * 4 + 12);
            edit = text;
        } else {
            auto* line = new QLineEdit(form);
            line->setReadOnly(true);
            edit = line;
        }
        edit->setObjectName(QString::number(def.id));
        m_controls.insert(def.id, edit);
        fields->addRow(QString::fromUtf8(def.label), edit);
    }
    column->addLayout(fields);
    column->addStretch();
    setWidget(form);

    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!m_view || index < 0 || index >= m_tabTypes.size()) return;
        const quint32 type = m_tabTypes[index];
        // The page stays the selected tab; the section opens in its own window.
        QMetaObject::invokeMethod(this, [this] { if (m_tabs->count()) m_tabs->setCurrentIndex(0); },
                                  Qt::QueuedConnection);
        m_view->OnSelectTab(type);
    });
    connect(&view, &CMainProjView::fieldsChanged, this, [this] {
        ShowFields();
        ShowTabs();
    });
    connect(&view, &CMainProjView::tabsChanged, this, &CMainProjPage::ShowTabs);
    ShowFields();
    ShowTabs();
}

QString CMainProjPage::fieldText(int id) const
{
    QWidget* w = control(id);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
    return QString();
}

void CMainProjPage::ShowFields()
{
    if (!m_view) return;
    const CProjectPageFields& f = m_view->fields();
    const std::pair<int, QString> values[] = {
        {IdTitle, f.title},   {IdFolder, f.folder},       {IdAuthor, f.author},   {IdDescription, f.description},
        {IdCode1, f.code1},   {IdCode2, f.code2},         {IdDate, f.date},       {IdArchitect, f.architect},
        {IdBuilder, f.builder}, {IdFooter, f.footer},
    };
    for (const auto& [id, value] : values) {
        QWidget* w = control(id);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setText(value);
            line->setCursorPosition(0);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            // The stored lines end in CR LF; the field shows them as lines.
            QString shown = value;
            shown.replace("\r\n", "\n");
            if (shown.endsWith('\n')) shown.chop(1);
            text->setPlainText(shown);
        }
    }
}

void CMainProjPage::ShowTabs()
{
    if (!m_view) return;
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count()) m_tabs->removeTab(0);
    m_tabTypes.clear();
    for (const CSectionTab& tab : ProjectSectionTabs(m_view->fields().sectionMask)) {
        m_tabs->addTab(tab.text);
        m_tabTypes.append(tab.type);
    }
    m_tabs->setCurrentIndex(0);
    m_tabs->setMinimumHeight(m_tabs->sizeHint().height());
}
