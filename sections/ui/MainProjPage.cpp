/*
 * Shows a project's information as a scrolling form of read-only fields under a strip of section
 * tabs. A static table drives the building of the form, and a hash from control id to widget lets
 * the filling and reading code find a field without a member for it. The data comes from the view:
 * its fieldsChanged signal refills the fields, and a change of tab goes back to it as a section
 * switch. The page registers itself as the view's window on construction and withdraws on
 * destruction.
 */
#include "sections/ui/MainProjPage.h"

#include "sections/Mainprdoc.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
struct FieldDef {
    int id;
    const char* label;
    bool multiLine;
};
// The order here is the order of the rows on the form. The labels are only marked for translation;
// the constructor translates them. A field added here also needs its value in ShowFields, or it
// stays empty.
constexpr FieldDef kFields[] = {
    {CMainProjPage::IdTitle, QT_TRANSLATE_NOOP("MainProjPage", "Название"), false},
    {CMainProjPage::IdFolder, QT_TRANSLATE_NOOP("MainProjPage", "Папка"), false},
    {CMainProjPage::IdAuthor, QT_TRANSLATE_NOOP("MainProjPage", "Исполнитель"), false},
    {CMainProjPage::IdDescription, QT_TRANSLATE_NOOP("MainProjPage", "Описание проекта"), true},
    {CMainProjPage::IdCode1, QT_TRANSLATE_NOOP("MainProjPage", "Код 1"), false},
    {CMainProjPage::IdCode2, QT_TRANSLATE_NOOP("MainProjPage", "Код 2"), false},
    {CMainProjPage::IdDate, QT_TRANSLATE_NOOP("MainProjPage", "Дата"), false},
    {CMainProjPage::IdArchitect, QT_TRANSLATE_NOOP("MainProjPage", "Архитектор"), true},
    {CMainProjPage::IdBuilder, QT_TRANSLATE_NOOP("MainProjPage", "Застройщик"), true},
    {CMainProjPage::IdFooter, QT_TRANSLATE_NOOP("MainProjPage", "Сноска в документах"), false},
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
            // Four text lines and 12 pixels more: a line spacing of 16 gives a height of 76.
            // Longer text scrolls inside the field.
            text->setFixedHeight(text->fontMetrics().lineSpacing() * 4 + 12);
            edit = text;
        } else {
            auto* line = new QLineEdit(form);
            line->setReadOnly(true);
            edit = line;
        }
        edit->setObjectName(QString::number(def.id));
        m_controls.insert(def.id, edit);
        fields->addRow(QCoreApplication::translate("MainProjPage", def.label), edit);
    }
    column->addLayout(fields);
    column->addStretch();
    setWidget(form);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_bUpdatingTabs || !m_view) return;
        // The strip shows "Проект" again whatever opens.
        QPointer<CMainProjView> view = m_view;
        view->SwitchToSectionTab(index);
    });
    connect(&view, &CMainProjView::fieldsChanged, this, &CMainProjPage::ShowFields);
    view.SetViewWnd(this);
    // The signal reports only later changes, so the first fill is done here.
    ShowFields();
    ShowSectionTabs(view.SectionTabs(), view.CurrentTab());
}

CMainProjPage::~CMainProjPage()
{
    // The view may be gone already, or another window may have registered with it since; that
    // registration must stay.
    if (m_view && m_view->ViewWnd() == this) m_view->SetViewWnd(nullptr);
}

// An unknown id and the id of the tab strip both give an empty string, since neither leads to one
// of the two text widgets.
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
            // setText leaves the cursor at the end, which would show the tail of a value longer
            // than the field.
            line->setCursorPosition(0);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            // The stored lines end in CR LF; the field shows them as lines.
            QString shown = value;
            shown.replace("\r\n", "\n");
            // Only one final break goes: "a\r\nb\r\n" becomes "a\nb", while a blank line stored at
            // the end still shows.
            if (shown.endsWith('\n')) shown.chop(1);
            text->setPlainText(shown);
        }
    }
}

void CMainProjPage::ShowSectionTabs(const QStringList& tabs, int current)
{
    // Adding the first tab to an empty strip makes it current and emits currentChanged; without
    // the flag that would be passed to the view as a section switch.
    m_bUpdatingTabs = true;
    while (m_tabs->count()) m_tabs->removeTab(0);
    for (const QString& text : tabs) m_tabs->addTab(text);
    // An index out of range leaves the first tab current.
    if (current >= 0 && current < m_tabs->count()) m_tabs->setCurrentIndex(current);
    m_bUpdatingTabs = false;
    m_tabs->setMinimumHeight(m_tabs->sizeHint().height());
}
