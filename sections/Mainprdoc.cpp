/*
 * Gathers the project's information page from the project services, for the window and for
 * printing. ReadProjectPage builds the whole set of fields, and CMainProjView keeps it and signals
 * when it has been replaced. A refresh request reaches the view through UpdateProjectTabs.
 * Printing does not use the view's copy: it reads the services again and formats the text blocks
 * in its own way.
 */
#include "sections/Mainprdoc.h"

#include "sections/Prdoctmp.h"
#include "sections/Protokoll.h"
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
    // Each line is cut to 255 characters before joining, so the carriage return and line feed come
    // on top: a line of 300 characters ends up as 257.
    for (QString& line : lines) line = line.left(kInfoLineBytes - 1);
    return JoinInfoLines(lines);
}
} // namespace

CProjectPageFields ReadProjectPage(const QString& group, const QString& project, const QString& folder)
{
    CProjectPageFields page;
    QvProjectRecord record;
    // When the project record cannot be read, its fields stay empty and sectionMask stays 0, but
    // the folder, the text blocks and the footer are still filled in below.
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
        // Cleared before the close is posted, so the closing frame meets an unmodified document.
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
    // The page is filled before the base class updates the tabs; without a page view as the first
    // view only the tabs are updated.
    if (auto* page = qobject_cast<CMainProjView*>(GetFirstView())) page->FillFields();
    return CProjDoc::UpdateProjectTabs();
}

bool CMainProjDoc::PrintContents(PROTO_STREAM stream)
{
    if (!sections::PrintBookmark(stream, 0x8000, m_szGroup, m_szProject)) return false;
    if (!proto_stream_set_format(stream, "Info.Inhalt")) return false;
    QvProjectRecord record;
    qvproj_GetProjInfo(m_szGroup, m_szProject, record);
    // A block's lines joined with line breaks; a single blank when there are none, and a short
    // text gets one blank appended.
    const auto block = [&](const QString& name) {
        QStringList lines;
        const int count = qvproj_GetInfLineNumber(m_szGroup, m_szProject, name);
        if (count > 0) qvproj_GetInfStrings(m_szGroup, m_szProject, name, count, lines);
        QString text = lines.isEmpty() ? QStringLiteral(" ") : lines.join('\n');
        // The limit is tested before the blank is added: a text of 30 characters becomes 31, one
        // of 31 stays as it is. The placeholder blank is left out so that it does not become two.
        if (text.size() <= 30 && text != " ") text += ' ';
        return text;
    };
    // The strings are sent without any field names, so their order alone tells them apart; keep it
    // in step with the Info.Inhalt format.
    const QString texts[] = {record.title, m_szSectionDir, record.author, block("Allgemein"), record.code1,
                             record.date, record.code2, block("Architekt"), block("Bauherr")};
    for (const QString& text : texts)
        if (!proto_stream_print_string(stream, text)) return false;
    return true;
}

// ---- view ----------------------------------------------------------------------------------------

void CMainProjView::FillFields()
{
    const CProjDoc* doc = GetDocument();
    if (!doc) return;
    // The old fields are replaced as a whole before the signal, so a receiver that calls fields()
    // gets the new values.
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
