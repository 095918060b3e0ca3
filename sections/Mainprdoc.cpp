#include "sections/Mainprdoc.h"

#include "sections/Prdoctmp.h"
#include "sections/SectionHost.h"
#include "suite/projects/ProjectServices.h"
#include <QCoreApplication>


namespace {
constexpr int kInfoLineBytes = 256;
}

QString JoinInfoLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) text += line + "\r\n";
    return text;
}

namespace {
QString infoBlock(const QString& group, const QString& project, const QString& block)
{
    const int count = qvproj_GetInfLineNumber(group, project, block);
    if (count <= 0) return QString();
    QStringList lines;
    if (!qvproj_GetInfStrings(group, project, block, count, lines)) return QString();
    for (QString& line : lines) line = line.left(kInfoLineBytes - 1);
    return JoinInfoLines(lines);
}
} // namespace

CProjectPageFields ReadProjectPage(const QString& group, const QString& project, const QString& folder)
{
    CProjectPageFields page;
    QvProjectRecord record;
    if (qvproj_GetProjInfo(group, project, record)) {
        page.title = record.title;
        page.author = record.author;
        page.code1 = record.code1;
        page.code2 = record.code2;
        page.date = record.date;
        page.sectionMask = record.sectionMask;
    }
    page.folder = folder;
    page.description = infoBlock(group, project, "Allgemein");
    page.architect = infoBlock(group, project, "Architekt");
    page.builder = infoBlock(group, project, "Bauherr");
    qvproj_GetProjectFooter(group, project, page.footer);
    return page;
}

// ---- document ------------------------------------------------------------------------------------

int CMainProjDoc::OnDossierDDE(int code, const QString&)
{
    switch (code) {
    case 10:
        if (CSectionHost* host = CSectionHost::instance()) host->RemoveRecentEntry(GetTitle());
        SetModifiedFlag(false);
        PostCloseFrame();
        return 1;
    case 11:
        UpdateProjectTabs();
        return 1;
    default:
        return 0;
    }
}

int CMainProjDoc::UpdateProjectTabs()
{
    if (auto* page = qobject_cast<CMainProjView*>(GetFirstView())) page->FillFields();
    return CProjDoc::UpdateProjectTabs();
}

int CMainProjDoc::PrintContents(CContentsReport& report)
{
    // The project information as a list of labelled lines.
    const CProjectPageFields page = ReadProjectPage(m_szGroup, m_szProject, m_szSectionDir);
    const auto add = [&](const char* label, const QString& text) {
        const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        if (lines.isEmpty()) {
            report.AddLine(QCoreApplication::translate("Mainprdoc", label) + ": ");
            return;
        }
        report.AddLine(QCoreApplication::translate("Mainprdoc", label) + ": " + lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i) report.AddLine("    " + lines[i]);
    };
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Проект"), m_szProject);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Группа"), m_szGroup);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Название"), page.title);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Папка"), page.folder);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Исполнитель"), page.author);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Описание проекта"), page.description);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Код 1"), page.code1);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Код 2"), page.code2);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Дата"), page.date);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Архитектор"), page.architect);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Застройщик"), page.builder);
    add(QT_TRANSLATE_NOOP("Mainprdoc", "Сноска в документах"), page.footer);
    return 1;
}

// ---- view ----------------------------------------------------------------------------------------

void CMainProjView::FillFields()
{
    const CProjDoc* doc = GetDocument();
    if (!doc) return;
    m_fields = ReadProjectPage(doc->m_szGroup, doc->m_szProject, doc->m_szSectionDir);
    Q_EMIT fieldsChanged();
}

void CMainProjView::OnInitialUpdate()
{
    CProjView::OnInitialUpdate();
    FillFields();
}

std::unique_ptr<CSectionTemplate> makeMainProjDocTemplate()
{
    return std::make_unique<CProjDocTemplate>(
        82, int(QvTypeProject), [] { return std::unique_ptr<CProjDoc>(new CMainProjDoc); },
        [](CProjDoc& doc) -> CDocView* { return new CMainProjView(&doc); });
}
